#pragma once

#include "CodeHighlighter.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class QThread;

namespace tessaly {

// The program's highlight.js, run on a thread of its own: loading the library
// (about a fifth of a second) and building a language's grammars on its first
// use never hold the thread that asks. The asking thread (the main thread)
// gets plain values back, guesses and runs, through a callback called on its
// own thread; the script engine and its values never leave the worker.
//
// The worker starts with start(), which the program calls once its first
// window shows, or with the first question. Questions are answered in the
// order asked. An answer whose receiver was destroyed meanwhile is dropped.
// When the library cannot be loaded every question is answered with none.
//
// stop() (also on the application's quit and at its end) interrupts a load
// or a question in progress, drops the questions not yet answered and waits
// for the worker; questions asked later are answered with none.
//
// The asking side is one thread: the one this object lives on.
class CodeHighlightService : public QObject {
    Q_OBJECT
public:
    using GuessAnswer = std::function<void(const std::optional<CodeHighlighter::Guess> &)>;
    using HighlightAnswer = std::function<void(const std::optional<CodeHighlighter::Highlighted> &)>;

    static CodeHighlightService &shared();

    explicit CodeHighlightService(QObject *parent = nullptr);
    // Stops the worker.
    ~CodeHighlightService() override;

    // Starts the worker, which loads the library at once. Does nothing when
    // the worker runs or was stopped.
    void start();
    void stop();
    // Whether the worker's thread runs (started and not stopped).
    bool isRunning() const;

    // highlight.js's automatic detection over all of its languages
    // (CodeHighlighter::highlightAuto). The answer is called on this object's
    // thread, unless a receiver was given and is gone by then.
    void guess(const QString &code, QObject *receiver, GuessAnswer answer);
    // The code highlighted in the named theme (CodeHighlighter::setTheme,
    // then highlight).
    void highlight(const QString &code, const std::optional<QString> &language, const QString &theme,
                   QObject *receiver, HighlightAnswer answer);

    // Holds the calling thread until every question asked so far, and every
    // question their answers asked in turn, has been answered, calling the
    // answers. For tools and tests that need the colours and languages of
    // what they show at once; the windows never wait.
    void waitForAnswers();

    // Questions asked and not answered yet.
    qsizetype pendingCount() const { return qsizetype(m_waiting.size()); }
    // Questions asked since this object was made, for checking caches.
    qint64 questionCount() const { return m_questionCount; }

private:
    struct Question {
        quint64 id = 0;
        bool isGuess = false;
        QString code;
        std::optional<QString> language;
        QString theme;
    };
    struct Answer {
        quint64 id = 0;
        std::optional<CodeHighlighter::Guess> guess;
        std::optional<CodeHighlighter::Highlighted> highlighted;
    };
    struct Waiter {
        QPointer<QObject> receiver;
        bool hasReceiver = false;
        GuessAnswer guessAnswer;
        HighlightAnswer highlightAnswer;
    };

    void ask(Question question, QObject *receiver, Waiter waiter);
    // The worker's thread: loads the library, then answers questions until
    // stopped.
    void work();
    Answer answer(CodeHighlighter &highlighter, const Question &question) const;
    // Calls the answers that have come back.
    void deliver();

    std::unique_ptr<QThread> m_thread;
    bool m_stopped = false;
    quint64 m_nextId = 1;
    qint64 m_questionCount = 0;
    // Asking side only.
    std::unordered_map<quint64, Waiter> m_waiting;

    // Shared with the worker, under m_mutex.
    mutable QMutex m_mutex;
    QWaitCondition m_questionAsked;
    QWaitCondition m_answerReady;
    std::deque<Question> m_questions;
    std::deque<Answer> m_answers;
    bool m_stopping = false;
    bool m_workerDone = false;
    CodeHighlighter *m_highlighter = nullptr;
};

} // namespace tessaly

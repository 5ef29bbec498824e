/*
 * Passes highlighting questions to one worker thread and brings the answers back to the thread
 * that asked. ask() keeps the callback in m_waiting under a fresh id and queues only the question;
 * work() answers it into m_answers, and deliver(), posted to the event loop, finds the callback
 * again by that id. The mutex guards both queues, m_stopping and m_highlighter, while m_waiting
 * stays with the asking thread and needs no lock. Stopping is final: start() then makes no new
 * worker.
 */
#include "CodeHighlightService.h"

#include <QCoreApplication>
#include <QThread>

namespace tessaly {

namespace {

// qAddPostRoutine takes a plain function pointer, so the call to the instance is wrapped here.
void stopShared() { CodeHighlightService::shared().stop(); }

} // namespace

CodeHighlightService &CodeHighlightService::shared()
{
    static CodeHighlightService *instance = [] {
        static CodeHighlightService service;
        // The worker must be gone before the application is: stopped when
        // the event loop ends, and at the latest when the application object
        // is destroyed (programs that never run the loop).
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, &service, &CodeHighlightService::stop);
            qAddPostRoutine(stopShared);
        }
        return &service;
    }();
    return *instance;
}

CodeHighlightService::CodeHighlightService(QObject *parent) : QObject(parent) {}

CodeHighlightService::~CodeHighlightService() { stop(); }

void CodeHighlightService::start()
{
    if (m_thread || m_stopped)
        return;
    m_thread.reset(QThread::create([this] { work(); }));
    m_thread->setObjectName(QStringLiteral("highlight.js"));
    m_thread->start(QThread::LowPriority);
}

// Can run several times, from both hooks of shared() and the destructor: a later call finds no
// thread and only drops what was queued since.
void CodeHighlightService::stop()
{
    m_stopped = true;
    if (m_thread) {
        {
            // Under the lock the worker has either published m_highlighter, which is then
            // interrupted, or will see m_stopping before it does. The lock must be released before
            // wait(), since the worker takes it again to finish.
            QMutexLocker lock(&m_mutex);
            m_stopping = true;
            if (m_highlighter)
                m_highlighter->interrupt();
            m_questionAsked.wakeAll();
        }
        m_thread->wait();
        m_thread.reset();
    }
    QMutexLocker lock(&m_mutex);
    m_questions.clear();
    m_answers.clear();
    m_waiting.clear();
}

bool CodeHighlightService::isRunning() const { return m_thread && m_thread->isRunning(); }

void CodeHighlightService::guess(const QString &code, QObject *receiver, GuessAnswer answer)
{
    Question question;
    question.isGuess = true;
    question.code = code;
    Waiter waiter;
    waiter.guessAnswer = std::move(answer);
    ask(std::move(question), receiver, std::move(waiter));
}

void CodeHighlightService::highlight(const QString &code, const std::optional<QString> &language,
                                     const QString &theme, QObject *receiver, HighlightAnswer answer)
{
    Question question;
    question.code = code;
    question.language = language;
    question.theme = theme;
    Waiter waiter;
    waiter.highlightAnswer = std::move(answer);
    ask(std::move(question), receiver, std::move(waiter));
}

void CodeHighlightService::ask(Question question, QObject *receiver, Waiter waiter)
{
    ++m_questionCount;
    question.id = m_nextId++;
    waiter.receiver = receiver;
    // A QPointer is null both when no receiver was given and when it was destroyed; the flag tells
    // deliver() which, and only the second drops the answer.
    waiter.hasReceiver = receiver != nullptr;
    m_waiting.emplace(question.id, std::move(waiter));
    start();

    QMutexLocker lock(&m_mutex);
    if (!m_stopped) {
        m_questions.push_back(std::move(question));
        m_questionAsked.wakeOne();
        return;
    }
    // Stopped: the answer is none, called from the event loop like any.
    const bool first = m_answers.empty();
    m_answers.push_back(Answer{question.id, std::nullopt, std::nullopt});
    lock.unlock();
    if (first)
        QMetaObject::invokeMethod(this, &CodeHighlightService::deliver, Qt::QueuedConnection);
}

void CodeHighlightService::work()
{
    // Created, used and destroyed on this thread only.
    CodeHighlighter highlighter{CodeHighlighter::Deferred{}};
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping)
            return;
        m_highlighter = &highlighter;
    }
    // Loaded without the lock, so that questions can be queued and stop() can interrupt meanwhile.
    highlighter.load();
    for (;;) {
        Question question;
        {
            QMutexLocker lock(&m_mutex);
            while (m_questions.empty() && !m_stopping)
                m_questionAsked.wait(&m_mutex);
            if (m_stopping)
                break;
            question = std::move(m_questions.front());
            m_questions.pop_front();
        }
        Answer made = answer(highlighter, question);
        bool first = false;
        {
            QMutexLocker lock(&m_mutex);
            // Only an answer put into an empty list posts a delivery: if three come back before
            // the event loop turns, the first posts and one deliver() takes all three.
            first = m_answers.empty();
            m_answers.push_back(std::move(made));
            m_answerReady.wakeAll();
        }
        // One delivery takes every answer that has come back by then.
        if (first)
            QMetaObject::invokeMethod(this, &CodeHighlightService::deliver, Qt::QueuedConnection);
    }
    // Cleared before the highlighter is destroyed at the end of this function, so stop() never
    // interrupts one that is gone.
    QMutexLocker lock(&m_mutex);
    m_highlighter = nullptr;
}

CodeHighlightService::Answer CodeHighlightService::answer(CodeHighlighter &highlighter, const Question &question) const
{
    Answer made;
    made.id = question.id;
    if (question.isGuess) {
        made.guess = highlighter.highlightAuto(question.code);
    } else {
        highlighter.setTheme(question.theme);
        made.highlighted = highlighter.highlight(question.code, question.language);
    }
    return made;
}

void CodeHighlightService::deliver()
{
    std::deque<Answer> answers;
    {
        QMutexLocker lock(&m_mutex);
        // Emptying the list makes the next answer post its own delivery. The callbacks run after
        // the lock is released, as they may call ask(), which takes it.
        answers.swap(m_answers);
    }
    for (const Answer &answer : answers) {
        // An answer may ask again or stop the service: the waiter is taken
        // out before it is called.
        const auto found = m_waiting.find(answer.id);
        // Happens when an earlier callback of this batch called stop(), which clears m_waiting.
        if (found == m_waiting.end())
            continue;
        const Waiter waiter = std::move(found->second);
        m_waiting.erase(found);
        if (waiter.hasReceiver && !waiter.receiver)
            continue;
        if (waiter.guessAnswer)
            waiter.guessAnswer(answer.guess);
        else if (waiter.highlightAnswer)
            waiter.highlightAnswer(answer.highlighted);
    }
}

void CodeHighlightService::waitForAnswers()
{
    while (!m_waiting.empty()) {
        {
            QMutexLocker lock(&m_mutex);
            while (m_answers.empty() && !m_stopped)
                m_answerReady.wait(&m_mutex);
            // Still empty here means stopped: no worker is left to add an answer, and waiting on
            // would never end.
            if (m_answers.empty())
                return;
        }
        deliver();
    }
}

} // namespace tessaly

#include "moc_CodeHighlightService.cpp"

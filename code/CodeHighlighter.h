#pragma once

#include "CodeStyleSheet.h"

#include <QHash>
#include <QJSValue>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class QJSEngine;

namespace tessaly {

// The process's one instance of highlight.js, run in a script engine. It is
// created on first use from the copy compiled into the program; when that
// fails it stays unavailable for the life of the process and every question
// gets no answer.
//
// Qt 6.4's engine needs the library adjusted before it runs: object literals
// with "__proto__: null" would get an own property of that name, the engine
// has no Unicode property escapes (two grammars use them), and its
// Array.prototype.sort is neither stable nor correct after unshift, which
// makes automatic detection always answer "plaintext". See load().
//
// Code is coloured in the current theme, one of highlight.js's style sheets
// compiled into the program (see CodeStyleSheet).
//
// One thread only, the one that created it: the engine and its values are
// not thread-safe. The program runs its highlighter on a thread of its own
// (CodeHighlightService); interrupt() alone may be called from elsewhere.
class CodeHighlighter {
public:
    struct Guess {
        QString language; // empty when highlight.js found none
        int relevance = 0;
    };

    // A stretch of code in one style. The runs of a highlighted text follow
    // one another from its start to its end.
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        CodeStyle style;
        bool operator==(const Run &other) const = default;
    };
    struct Highlighted {
        QList<Run> runs;
        bool operator==(const Highlighted &other) const = default;
    };

    // One highlighter for code that may hold its thread while the library
    // loads: tools and tests. The windows ask CodeHighlightService.
    static CodeHighlighter &shared();

    // Loads the library at once.
    CodeHighlighter();
    // Loads it only when load() is called, so that another thread can
    // interrupt the load.
    struct Deferred {};
    explicit CodeHighlighter(Deferred);
    ~CodeHighlighter();
    CodeHighlighter(const CodeHighlighter &) = delete;
    CodeHighlighter &operator=(const CodeHighlighter &) = delete;

    // Loads the library into a new engine; false, and unavailable for good,
    // when that fails or was interrupted. Once only.
    bool load();
    // Aborts the script running now and every later one, from any thread:
    // a load in progress fails, and every later question gets no answer.
    void interrupt();

    bool isAvailable() const { return m_hljs.isObject(); }
    // The library object ("hljs"); undefined when unavailable.
    QJSValue hljs() const { return m_hljs; }
    // The engine the library runs in; null when unavailable.
    QJSEngine *engine() const { return m_engine.get(); }

    // highlight.js's automatic detection over all of its languages: the best
    // guess with its relevance (JavaScript ToInt32 of the answer's
    // "relevance"). None when the library is unavailable or the call failed.
    std::optional<Guess> highlightAuto(const QString &code);
    // How often highlightAuto reached the library, for checking caches.
    qint64 autoDetectionCount() const { return m_autoDetectionCount; }

    // Makes a compiled-in theme current; false, and the theme unchanged,
    // for a name the program does not carry. Before any theme is set code
    // is highlighted without colours.
    bool setTheme(const QString &name);
    const QString &theme() const { return m_themeName; }

    // The code in the current theme's colours, highlighted as a language
    // (any name or alias highlight.js knows, in any case) or, without one,
    // as plain text in the theme's own text colour. None when the library
    // is unavailable, does not know the language, or fails.
    std::optional<Highlighted> highlight(const QString &code, const std::optional<QString> &language);
    qint64 highlightCount() const { return m_highlightCount; }

private:
    bool loadLibrary();
    // The runs of highlight.js's HTML answer, the code's root being of
    // these classes.
    Highlighted runsOf(const QString &html, const QStringList &rootClasses);
    const CodeStyle &styleOf(const QList<QStringList> &scopes);

    std::unique_ptr<QJSEngine> m_engine;
    // Guards m_engine's creation against interrupt() and m_interrupted.
    std::mutex m_engineMutex;
    bool m_interrupted = false;
    bool m_loadTried = false;
    QJSValue m_hljs;
    qint64 m_autoDetectionCount = 0;
    qint64 m_highlightCount = 0;
    QString m_themeName;
    const CodeStyleSheet *m_sheet = nullptr;
    // Styles by the class names of the spans they were found for, for the
    // current theme.
    QHash<QString, CodeStyle> m_styles;
};

} // namespace tessaly

#pragma once

#include "CodeStyleSheet.h"

#include <QHash>
#include <QJSValue>
#include <QList>
#include <QString>

#include <memory>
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
// Main thread only: the engine is not thread-safe.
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

    static CodeHighlighter &shared();

    CodeHighlighter();
    ~CodeHighlighter();
    CodeHighlighter(const CodeHighlighter &) = delete;
    CodeHighlighter &operator=(const CodeHighlighter &) = delete;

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
    bool load();
    // The runs of highlight.js's HTML answer, the code's root being of
    // these classes.
    Highlighted runsOf(const QString &html, const QStringList &rootClasses);
    const CodeStyle &styleOf(const QList<QStringList> &scopes);

    std::unique_ptr<QJSEngine> m_engine;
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

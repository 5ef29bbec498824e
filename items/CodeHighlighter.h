#pragma once

#include <QJSValue>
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
// Main thread only: the engine is not thread-safe.
class CodeHighlighter {
public:
    struct Guess {
        QString language; // empty when highlight.js found none
        int relevance = 0;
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

private:
    bool load();

    std::unique_ptr<QJSEngine> m_engine;
    QJSValue m_hljs;
    qint64 m_autoDetectionCount = 0;
};

} // namespace tessaly

#pragma once

#include "CodeHighlighter.h"

#include <QCache>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tessaly {

// Guesses the language of a code block that names none, with highlight.js's
// automatic detection. Answers, failures included, are kept for the life of
// the process so that each distinct text is looked at once per run.
//
// The guess is made on the highlighter's own thread (CodeHighlightService):
// detect() answers at once from the cache, and for a text not seen yet
// answers none, asks, and signals detected() once the guess is kept. A text
// asked for again while its guess is on the way is not asked twice.
//
// The cache is keyed by the whole text (no hash that two texts could share)
// and bounded by the total length of its keys, standing in for a cache the
// system may trim under memory pressure.
//
// Detection runs every grammar over the text and in Qt 6.4's engine costs
// about 40 ms plus 0.3 ms per character (measured: 1.7 s for a 6,000-
// character block): only the first `maxDetectedLength` UTF-16 units, cut back
// to a line end, are given to the library. The language of a block shows in
// its first lines.
//
// Used from the thread it was made on.
class CodeLanguageDetector : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxDetectedLength = 300;
    // The least relevance (exclusive) at which a guess is believed.
    static constexpr int minimumRelevance = 4;

    static CodeLanguageDetector &shared();

    // Called with highlight.js's guess (highlightAuto), or none, when it is
    // made; a guesser may answer within the call or later, on this thread.
    using GuessAnswer = std::function<void(const std::optional<CodeHighlighter::Guess> &)>;
    // Asks for the guess of a text; answers unless the receiver is gone.
    using Guesser = std::function<void(const QString &code, QObject *receiver, GuessAnswer answer)>;

    // Over the shared highlight service.
    CodeLanguageDetector();
    explicit CodeLanguageDetector(Guesser guesser);

    // The language kept for the text. None for a text of 7 characters or
    // fewer (without looking at the cache), whenever highlight.js is
    // unavailable, fails, or guesses with a relevance of 4 or less, and while
    // the guess is on its way.
    std::optional<QString> detect(const QString &code);
    // Whether the text's guess has been asked for and not come back yet.
    bool isPending(const QString &code) const { return m_asked.contains(code); }

    // The part of a text that detection looks at.
    static QString detectedPart(const QString &code);

Q_SIGNALS:
    // The guess for the text has come back and is kept: detect() answers it.
    void detected(const QString &code);

private:
    Guesser m_guesser;
    QCache<QString, std::optional<QString>> m_cache;
    QSet<QString> m_asked;
};

// CodeLanguageDetector::shared().detect(code).
std::optional<QString> detectCodeLanguage(const QString &code);

} // namespace tessaly

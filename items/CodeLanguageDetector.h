#pragma once

#include "CodeHighlighter.h"

#include <QCache>
#include <QString>

#include <functional>
#include <optional>

namespace tessaly {

// Guesses the language of a code block that names none, with highlight.js's
// automatic detection. Answers, failures included, are kept for the life of
// the process so that each distinct text is looked at once per run.
//
// The cache is keyed by the whole text (no hash that two texts could share)
// and bounded by the total length of its keys, standing in for a cache the
// system may trim under memory pressure.
//
// Detection runs every grammar over the text, on the main thread, and in
// Qt 6.4's engine costs about 40 ms plus 0.3 ms per character (measured:
// 1.7 s for a 6,000-character block): only the first `maxDetectedLength`
// UTF-16 units, cut back to a line end, are given to the library. The
// language of a block shows in its first lines.
class CodeLanguageDetector {
public:
    static constexpr qsizetype maxDetectedLength = 300;
    // The least relevance (exclusive) at which a guess is believed.
    static constexpr int minimumRelevance = 4;

    static CodeLanguageDetector &shared();

    // What answers the detection: highlight.js's highlightAuto, or none.
    using Guesser = std::function<std::optional<CodeHighlighter::Guess>(const QString &)>;

    // Over the shared highlighter.
    CodeLanguageDetector();
    explicit CodeLanguageDetector(Guesser guesser);

    // None for a text of 7 characters or fewer (without looking at the cache),
    // and whenever highlight.js is unavailable, fails, or guesses with a
    // relevance of 4 or less.
    std::optional<QString> detect(const QString &code);

    // The part of a text that detection looks at.
    static QString detectedPart(const QString &code);

private:
    Guesser m_guesser;
    QCache<QString, std::optional<QString>> m_cache;
};

// CodeLanguageDetector::shared().detect(code).
std::optional<QString> detectCodeLanguage(const QString &code);

} // namespace tessaly

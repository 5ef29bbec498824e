#include "CodeLanguageDetector.h"

#include "TessalyCore/Graphemes.h"

namespace tessaly {

namespace {
// Total key length the cache holds, in UTF-16 units (about 16 MB).
constexpr qsizetype cacheCapacity = 8 * 1024 * 1024;
constexpr qsizetype shortestDetectedText = 8; // characters
} // namespace

CodeLanguageDetector &CodeLanguageDetector::shared()
{
    static CodeLanguageDetector instance;
    return instance;
}

// The highlighter is created at the first detection, not before: a note
// without code never starts the script engine.
CodeLanguageDetector::CodeLanguageDetector()
    : CodeLanguageDetector([](const QString &code) { return CodeHighlighter::shared().highlightAuto(code); })
{
}

CodeLanguageDetector::CodeLanguageDetector(Guesser guesser)
    : m_guesser(std::move(guesser))
    , m_cache(cacheCapacity)
{
}

QString CodeLanguageDetector::detectedPart(const QString &code)
{
    if (code.size() <= maxDetectedLength)
        return code;
    const qsizetype lineEnd = code.lastIndexOf(QLatin1Char('\n'), maxDetectedLength);
    if (lineEnd > 0)
        return code.left(lineEnd);
    // One long line: cut it, but never inside a surrogate pair.
    qsizetype cut = maxDetectedLength;
    if (code.at(cut).isLowSurrogate())
        --cut;
    return code.left(cut);
}

std::optional<QString> CodeLanguageDetector::detect(const QString &code)
{
    // Only the first eight characters are counted: a long text needs no scan.
    qsizetype position = 0;
    for (qsizetype n = 0; n < shortestDetectedText; ++n) {
        if (position >= code.size())
            return std::nullopt;
        position = Graphemes::next(code, position);
    }
    if (const std::optional<QString> *cached = m_cache.object(code))
        return *cached;

    std::optional<QString> language;
    if (const auto guess = m_guesser(detectedPart(code));
        guess && guess->relevance > minimumRelevance && !guess->language.isEmpty())
        language = guess->language;
    m_cache.insert(code, new std::optional<QString>(language), std::max<qsizetype>(code.size(), 1));
    return language;
}

std::optional<QString> detectCodeLanguage(const QString &code) { return CodeLanguageDetector::shared().detect(code); }

} // namespace tessaly

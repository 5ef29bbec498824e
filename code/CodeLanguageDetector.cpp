#include "CodeLanguageDetector.h"

#include "CodeHighlightService.h"

#include "TessalyCore/Graphemes.h"

#include <algorithm>

namespace tessaly {

namespace {
// Total key length the cache holds, in UTF-16 units (about 16 MB).
constexpr qsizetype languageCacheCapacity = 8 * 1024 * 1024;
constexpr qsizetype shortestDetectedText = 8; // characters
} // namespace

CodeLanguageDetector &CodeLanguageDetector::shared()
{
    static CodeLanguageDetector instance;
    return instance;
}

CodeLanguageDetector::CodeLanguageDetector()
    : CodeLanguageDetector([](const QString &code, QObject *receiver, GuessAnswer answer) {
        CodeHighlightService::shared().guess(code, receiver, std::move(answer));
    })
{
}

CodeLanguageDetector::CodeLanguageDetector(Guesser guesser)
    : m_guesser(std::move(guesser))
    , m_cache(languageCacheCapacity)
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
    if (m_asked.contains(code))
        return std::nullopt;

    m_asked.insert(code);
    m_guesser(detectedPart(code), this, [this, code](const std::optional<CodeHighlighter::Guess> &guess) {
        m_asked.remove(code);
        std::optional<QString> language;
        if (guess && guess->relevance > minimumRelevance && !guess->language.isEmpty())
            language = guess->language;
        // Never above the capacity, which the cache would refuse: a text
        // whose answer is not kept would be asked for again at every look.
        m_cache.insert(code, new std::optional<QString>(language), std::clamp<qsizetype>(code.size(), 1, languageCacheCapacity));
        Q_EMIT detected(code);
    });
    // A guesser may have answered within the call.
    if (const std::optional<QString> *cached = m_cache.object(code))
        return *cached;
    return std::nullopt;
}

std::optional<QString> detectCodeLanguage(const QString &code) { return CodeLanguageDetector::shared().detect(code); }

} // namespace tessaly

#include "moc_CodeLanguageDetector.cpp"

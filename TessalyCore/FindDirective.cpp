/*
 * Turns a find line's content into a directive, and rewrites an item's text with a list of such
 * directives. The constructor peels the content from the right: location, then replacement, then a
 * kind prefix on what is left as the term. applyReplacements runs the directives in list order
 * over one growing result, asking FindMatcher which of them apply and where their terms occur. The
 * length cap is fixed from the item's own text before the first of them runs.
 */
#include "FindDirective.h"

#include "FindMatcher.h"
#include "Graphemes.h"
#include "InlineFormatter.h"
#include "LineText.h"
#include "PrefixMapping.h"

namespace tessaly {

namespace {

QString trimmedString(QStringView text)
{
    return LineText::trimmedSpacesAndTabs(text).toString();
}

// Decodes a surrogate pair first, so the test sees a whole scalar and not half of one.
bool startsWithSpaceScalar(QStringView text)
{
    if (text.isEmpty())
        return false;
    const char16_t unit = text[0].unicode();
    if (QChar::isHighSurrogate(unit) && text.size() > 1 && text[1].isLowSurrogate())
        return QChar::isSpace(QChar::surrogateToUcs4(unit, text[1].unicode()));
    return QChar::isSpace(unit);
}

// Every occurrence of the term in the text, replaced; none when there is
// none, or when the text would grow longer than the limit.
std::optional<QString> replaceAll(const QString &text, const FindMatcher &matcher, const QString &term,
                                  const QString &replacement, qsizetype limit)
{
    const QList<InlineFormat::Range> found = matcher.occurrences(term);
    if (found.isEmpty())
        return std::nullopt;
    // Measured first: a text past the limit is never built.
    qsizetype length = text.size();
    // For "a-a" with "a" replaced by "xy", the length goes 3, 4, 5.
    for (const InlineFormat::Range &range : found)
        length += replacement.size() - range.length;
    if (length > limit)
        return std::nullopt;
    QString out;
    out.reserve(length);
    qsizetype copied = 0;
    // Relies on the ranges being ascending and disjoint: each step copies the gap since the last
    // match, then the replacement.
    for (const InlineFormat::Range &range : found) {
        out += QStringView(text).sliced(copied, range.location - copied);
        out += replacement;
        copied = range.end();
    }
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

FindDirective::FindDirective(const QString &content, const PrefixMapping &prefixMapping, int lineNumber,
                             bool inlineFormattingDisabled)
    : lineNumber(lineNumber)
{
    static const QString locationSeparator = QStringLiteral(" @ ");
    static const QString replacementSeparator = QStringLiteral(" | ");

    QString rest = content;
    // The last separator counts, so an earlier " @ " stays in the term or replacement. An empty
    // location leaves the content whole.
    const qsizetype at = content.lastIndexOf(locationSeparator);
    if (at >= 0) {
        const QString location = trimmedString(QStringView(content).mid(at + locationSeparator.size()));
        if (!location.isEmpty()) {
            rest = content.left(at);
            const QStringView first = Graphemes::first(location);
            // A location sets either a type, with an optional block name, or a heading, never
            // both.
            if (const auto kind = prefixMapping.type(first)) {
                locationType = kind;
                const QString name = trimmedString(QStringView(location).mid(first.size()));
                if (!name.isEmpty())
                    locationBlockName = name;
            } else {
                locationHeading = location;
            }
        }
    }

    // "a | b | c" gives the term "a | b" and the replacement "c". With either side empty the bar
    // stays part of the term.
    const qsizetype bar = rest.lastIndexOf(replacementSeparator);
    searchTerm = trimmedString(rest);
    if (bar >= 0) {
        const QString term = trimmedString(QStringView(rest).left(bar));
        const QString with = trimmedString(QStringView(rest).mid(bar + replacementSeparator.size()));
        if (!term.isEmpty() && !with.isEmpty()) {
            searchTerm = term;
            replacement = with;
        }
    }

    // Match the text as the user sees it, without its markers; the
    // replacement is inserted as written.
    if (!inlineFormattingDisabled)
        searchTerm = InlineFormatter::stripMarkers(searchTerm);

    // Tested after stripping, since a leading marker would hide the prefix. A term that is a
    // single character stays a term.
    const QStringView first = Graphemes::first(searchTerm);
    if (!first.isEmpty() && first.size() < searchTerm.size()) {
        const auto kind = prefixMapping.type(first);
        // A space after the prefix makes it ordinary text to search for.
        if (kind && !startsWithSpaceScalar(QStringView(searchTerm).mid(first.size()))) {
            targetType = kind;
            searchTerm = searchTerm.mid(first.size());
        }
    }
}

QString FindDirective::applyReplacements(const QString &text, const QList<FindDirective> &directives,
                                         std::optional<ItemType> itemType, int itemLineNumber,
                                         const std::optional<QString> &itemSectionHeading,
                                         const std::optional<QString> &itemBlockName)
{
    QString result = text;
    const qsizetype limit = maximumShownLength(text.size());
    std::optional<FindMatcher> keyed;
    for (const FindDirective &d : directives) {
        if (!d.replacement
            || !FindMatcher::appliesTo(d, itemType, itemLineNumber, itemSectionHeading, itemBlockName))
            continue;
        // Built only once a directive applies, and kept while the text is unchanged.
        if (!keyed)
            keyed.emplace(result);
        if (auto replaced = replaceAll(result, *keyed, d.searchTerm, *d.replacement, limit)) {
            result = std::move(*replaced);
            // The matcher's ranges belong to the old text, so the next directive needs a new one.
            keyed.reset();
        }
    }
    return result;
}

// For a one-unit text the limit is 4112: "a | a a" reaches 4095 units after eleven rounds, and the
// twelfth, needing 8191, is refused.
qsizetype FindDirective::maximumShownLength(qsizetype textLength)
{
    // Sixteen times the text, and 4,096 units besides: far beyond what
    // spelling out abbreviations asks for, while a chain of doublings stops
    // after a dozen or so.
    constexpr qsizetype growth = 16;
    constexpr qsizetype room = 4096;
    return growth * textLength + room;
}

} // namespace tessaly

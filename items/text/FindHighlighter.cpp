/*
 * Lays find directives over a copy of one item's styled text. Each directive that applies is
 * searched for in the stretches no earlier directive replaced; its hits then either gain a
 * background range or become splices that StyledTextSplicer puts in. The result carries state
 * between rounds: a splice also shifts the links, highlights and earlier replacements, so their
 * positions fit the current text when the next directive searches it. The replacements must stay
 * ascending, because the search walks the gaps between them.
 */
#include "items/text/FindHighlighter.h"

#include "items/text/AttributedTextBuilder.h"
#include "items/text/StyledTextSplicer.h"

#include "TessalyCore/FindMatcher.h"
#include "TessalyCore/InlineFormatter.h"

#include <algorithm>

namespace tessaly {

namespace {

// The replacement as it is shown: in the base font and the replacement
// colour, its own inline formats laid on unless formatting is off.
TextSplice replacementText(const QString &replacement, const QFont &baseFont, const QColor &color,
                           bool inlineFormattingDisabled)
{
    TextSplice splice;
    QList<InlineFormat> formats;
    if (inlineFormattingDisabled) {
        splice.text = replacement;
    } else {
        InlineFormatResult parsed = InlineFormatter::parse(replacement);
        splice.text = std::move(parsed.text);
        formats = std::move(parsed.formats);
    }
    QTextLayout::FormatRange base;
    base.start = 0;
    base.length = int(splice.text.size());
    base.format.setFont(baseFont);
    base.format.setForeground(color);
    // The base range goes in first and spans the whole replacement. The inline ranges after it set
    // only a font, so the replacement colour comes from this one.
    splice.formats.push_back(base);
    for (const InlineFormat &format : std::as_const(formats)) {
        // A format reaching outside the parsed text is dropped, so no range points past the
        // characters it is laid on.
        if (format.range.location < 0 || format.range.end() > splice.text.size())
            continue;
        QTextLayout::FormatRange range;
        range.start = int(format.range.location);
        range.length = int(format.range.length);
        range.format.setFont(AttributedTextBuilder::inlineFont(baseFont, format.style));
        splice.formats.push_back(range);
    }
    return splice;
}

// The hits of a term in the stretches between the replaced ones.
QList<DrawnRange> hitsOutside(const QString &text, const QList<DrawnRange> &replaced, const QString &term)
{
    QList<DrawnRange> hits;
    int from = 0;
    const auto searchUpTo = [&](int to) {
        if (to > from) {
            // Each gap gets its own matcher, so a hit cannot straddle replaced text. Matches count
            // from the gap's start, hence the added `from`: a match at 3 in a gap beginning at 7
            // is a hit at 10.
            const FindMatcher matcher(text.sliced(from, to - from));
            for (const InlineFormat::Range &range : matcher.occurrences(term))
                hits.push_back({from + int(range.location), int(range.length)});
        }
    };
    for (const DrawnRange &range : replaced) {
        searchUpTo(range.start);
        from = std::max(from, range.start + range.length);
    }
    searchUpTo(int(text.size()));
    return hits;
}

} // namespace

FindHighlighter::Result FindHighlighter::apply(const AttributedText &text, const QList<FindDirective> &directives,
                                               const Item &item, const Colors &colors,
                                               bool inlineFormattingDisabled)
{
    Result result{text, {}, {}};
    StyledText &styled = result.text.styled;
    for (const FindDirective &directive : directives) {
        if (!FindMatcher::appliesTo(directive, item.type, item.lineNumber, item.sectionHeading, item.blockName))
            continue;
        const QList<DrawnRange> hits = hitsOutside(styled.text, result.replacements, directive.searchTerm);
        if (hits.isEmpty())
            continue;
        if (!directive.replacement) {
            for (const DrawnRange &hit : hits) {
                QTextLayout::FormatRange background;
                background.start = hit.start;
                background.length = hit.length;
                background.format.setBackground(colors.highlight);
                styled.formats.push_back(background);
            }
            result.highlights.append(hits);
            continue;
        }
        // Parsed once per directive and copied for each hit; the copies differ only in start and
        // length.
        const TextSplice shown = replacementText(*directive.replacement, result.text.baseFont, colors.replacement,
                                                 inlineFormattingDisabled);
        QList<TextSplice> splices;
        splices.reserve(hits.size());
        for (const DrawnRange &hit : hits) {
            TextSplice splice = shown;
            splice.start = hit.start;
            splice.length = hit.length;
            splices.push_back(std::move(splice));
        }
        QList<DrawnRange> inserted;
        inserted.reserve(hits.size());
        // The lists moved here hold earlier results only. The new stretches join them afterwards,
        // already in final positions; listed sooner, they would be shifted twice.
        StyledTextSplicer::apply(styled, splices, StyledTextSplicer::Formats::keepOwn, &result.text.links,
                                 {&result.highlights, &result.replacements});
        // Where the new text went: each hit moved by the hits before it.
        int offset = 0;
        // With hits of length 3 at 2 and 10 and a replacement of 5 characters, the first lands at
        // 2 and the second at 12, since the first added 2.
        for (const DrawnRange &hit : hits) {
            inserted.push_back({hit.start + offset, int(shown.text.size())});
            offset += int(shown.text.size()) - hit.length;
        }
        QList<DrawnRange> merged;
        merged.reserve(result.replacements.size() + inserted.size());
        // Both lists are ascending and in positions of the new text, so a merge keeps the order
        // hitsOutside needs in the next round.
        std::merge(result.replacements.cbegin(), result.replacements.cend(), inserted.cbegin(), inserted.cend(),
                   std::back_inserter(merged),
                   [](const DrawnRange &a, const DrawnRange &b) { return a.start < b.start; });
        result.replacements = std::move(merged);
    }
    return result;
}

bool FindHighlighter::fadesIn(const QList<FindDirective> &previous, const QList<FindDirective> &current)
{
    // Only the new list is asked for a replacement: dropping the last replacing directive changes
    // the list but does not fade.
    return previous != current && std::any_of(current.cbegin(), current.cend(), [](const FindDirective &directive) {
               return directive.replacement.has_value();
           });
}

} // namespace tessaly

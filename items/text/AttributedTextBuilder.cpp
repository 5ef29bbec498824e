#include "items/text/AttributedTextBuilder.h"

#include "items/LinkDetector.h"
#include "items/text/StyledTextSplicer.h"

#include "TessalyCore/Graphemes.h"
#include "TessalyCore/InlineFormatter.h"
#include "rendered/TextStylizer.h"
#include "rendered/TypographyLocale.h"
#include "rendered/widgets/RenderCache.h"
#include "themes/TextStyles.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>

namespace tessaly {

namespace {

constexpr qsizetype maxLabelCharacters = 50;

QTextLayout::FormatRange fontRange(qsizetype start, qsizetype length, const QFont &font, bool isStrikethrough)
{
    QTextLayout::FormatRange range;
    range.start = int(start);
    range.length = int(length);
    range.format.setFont(font);
    // setFont carries every property of the font, strike-out included: the
    // item's strikethrough has to be said again over each run.
    if (isStrikethrough)
        range.format.setFontStrikeOut(true);
    return range;
}

// The last `count` user-perceived characters of a text.
QStringView lastCharacters(QStringView text, qsizetype count)
{
    QList<qsizetype> starts;
    for (qsizetype at = 0; at < text.size(); at = Graphemes::next(text, at))
        starts.push_back(at);
    if (count <= 0)
        return text.sliced(text.size());
    if (count >= starts.size())
        return text;
    return text.sliced(starts[starts.size() - count]);
}

} // namespace

QFont::Weight AttributedTextBuilder::fontWeight(const std::optional<QString> &name)
{
    if (!name)
        return QFont::Normal;
    // Lightest first: "ultraLight" is lighter than "thin".
    static const QList<std::pair<QString, QFont::Weight>> weights = {
        {QStringLiteral("ultraLight"), QFont::Thin},   {QStringLiteral("thin"), QFont::ExtraLight},
        {QStringLiteral("light"), QFont::Light},       {QStringLiteral("regular"), QFont::Normal},
        {QStringLiteral("medium"), QFont::Medium},     {QStringLiteral("semibold"), QFont::DemiBold},
        {QStringLiteral("bold"), QFont::Bold},         {QStringLiteral("heavy"), QFont::ExtraBold},
        {QStringLiteral("black"), QFont::Black},
    };
    for (const auto &[weightName, weight] : weights) {
        if (*name == weightName)
            return weight;
    }
    return QFont::Normal;
}

QFont AttributedTextBuilder::baseFont(const QString &family, const std::optional<QString> &weight, qreal size,
                                      bool isItalic)
{
    QFont font;
    if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
        font = QFont(family);
        font.setPixelSize(qMax(1, qRound(size)));
        // A named family keeps its own face: of all weights only bold is
        // honoured.
        font.setWeight(weight && *weight == QStringLiteral("bold") ? QFont::Bold : QFont::Normal);
    } else {
        font = TextStyles::font(qMax<qreal>(1, size), fontWeight(weight));
    }
    if (isItalic)
        font.setItalic(true);
    return font;
}

QFont AttributedTextBuilder::inlineFont(const QFont &base, InlineStyle style)
{
    QFont font = base;
    switch (style) {
    case InlineStyle::italic:
        font.setItalic(true);
        break;
    case InlineStyle::bold:
        font.setBold(true);
        break;
    case InlineStyle::boldItalic:
        font.setBold(true);
        font.setItalic(true);
        break;
    case InlineStyle::code:
        font = TextStyles::font(base.pixelSize() > 0 ? base.pixelSize() : base.pointSizeF(), QFont::Normal, true);
        break;
    }
    return font;
}

QString AttributedTextBuilder::insertBreakOpportunities(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        out.append(c);
        if (c == u'_' || c == u'-')
            out.append(QChar(0x200B));
    }
    return out;
}

std::optional<QString> AttributedTextBuilder::linkDisplayText(const QUrl &url, const QString &matched)
{
    QStringView s = matched;
    if (matched.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        s = s.sliced(8);
    else if (matched.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        s = s.sliced(7);
    if (const qsizetype query = s.indexOf(u'?'); query >= 0)
        s = s.first(query);
    if (const qsizetype fragment = s.indexOf(u'#'); fragment >= 0)
        s = s.first(fragment);
    if (s.endsWith(u'/'))
        s.chop(1);
    if (s == QStringView(matched))
        return std::nullopt;
    if (Graphemes::count(s) <= maxLabelCharacters)
        return insertBreakOpportunities(s.toString());
    QString label = url.host() + QStringLiteral("/\u2026");
    const qsizetype room = maxLabelCharacters - Graphemes::count(label);
    if (room > 0)
        label += lastCharacters(s, room);
    return insertBreakOpportunities(label);
}

namespace {

RenderCacheEntry makeEntry(const AttributedTextRequest &request)
{
    RenderCacheEntry entry;
    entry.cleanText = request.text;
    if (!request.inlineFormattingDisabled) {
        entry.formatResult = InlineFormatter::parse(request.text);
        entry.cleanText = entry.formatResult->text;
    }
    entry.displayText = entry.cleanText;
    if (request.smartTypography) {
        entry.stylizationResult = TextStylizer::stylize(entry.cleanText, TypographyLocale());
        entry.displayText = entry.stylizationResult->text;
        if (entry.formatResult && !entry.formatResult->formats.isEmpty()) {
            QList<InlineFormat> moved = entry.formatResult->formats;
            for (InlineFormat &format : moved)
                format.range = entry.stylizationResult->rangeMap.map(format.range);
            entry.remappedFormats = std::move(moved);
        }
    }
    return entry;
}

RenderCacheEntryKey entryKey(const AttributedTextRequest &request)
{
    return {request.text, request.smartTypography, request.inlineFormattingDisabled};
}

std::optional<quint64> colorKey(const std::optional<QColor> &color)
{
    if (!color || !color->isValid())
        return std::nullopt;
    return color->rgba64();
}

AttributedTextKey attributedTextKey(const AttributedTextRequest &request)
{
    return {request.text,       request.smartTypography,         request.inlineFormattingDisabled,
            request.fontFamily, request.fontSize,                colorKey(request.foregroundColor),
            colorKey(request.renderedTextColor), request.fontWeight, request.isItalic,
            request.isStrikethrough};
}

AttributedText buildFrom(const AttributedTextRequest &request, const RenderCacheEntry &entry);

} // namespace

std::shared_ptr<const AttributedText> AttributedTextBuilder::make(const AttributedTextRequest &request)
{
    RenderCache &cache = RenderCache::shared();
    const AttributedTextKey key = attributedTextKey(request);
    if (std::shared_ptr<const AttributedText> hit = cache.attributedText(key))
        return hit;
    // Everything stored, keys and the texts made from them, shares one copy
    // of the text that holds nothing else of its note.
    AttributedTextRequest own = request;
    own.text = RenderCache::ownText(request.text);
    const RenderCacheEntryKey textKey = entryKey(own);
    std::shared_ptr<const RenderCacheEntry> entry = cache.entry(textKey);
    if (!entry) {
        entry = std::make_shared<const RenderCacheEntry>(makeEntry(own));
        cache.storeEntry(textKey, entry);
    }
    auto text = std::make_shared<const AttributedText>(buildFrom(own, *entry));
    cache.storeAttributedText(attributedTextKey(own), text);
    return text;
}

AttributedText AttributedTextBuilder::build(const AttributedTextRequest &request)
{
    return buildFrom(request, makeEntry(request));
}

namespace {

// The links of the text as written, each with the stretch of the display
// text it became. The typography is for reading: run over an address it
// makes another one (an em dash of "--" cuts "user--x@example.com" to
// "x@example.com", a "->" arrow or curly quotes become part of a path, an
// en dash between digits, a multiplication sign or a fraction glyph change
// it), and where it changes what counts as a link at all, the text would
// link differently with the typography on and off. So the links are found
// in the written text (inline markers gone), their addresses taken from it,
// and only where each is shown comes from the display text.
//
// Inline markers are left out of the text the links are found in, so that
// "*https://example.com*" links its address in italics; but markers inside
// an address would change it ("a*b*c" would open "abc", a mail to
// "user*x*@example.com" would go to "userx@..."). A link across a place
// where the markers took something out is none: every address opened is
// one piece of the text as written, as with the inline formatting off.
QList<LinkDetector::Match> linksAsWritten(const RenderCacheEntry &entry)
{
    QList<LinkDetector::Match> links = LinkDetector::shared().find(entry.cleanText);
    if (entry.formatResult && !entry.formatResult->gaps.isEmpty()) {
        const QList<qsizetype> &gaps = entry.formatResult->gaps;
        links.removeIf([&gaps](const LinkDetector::Match &link) {
            const auto after = std::upper_bound(gaps.cbegin(), gaps.cend(), qsizetype(link.start));
            return after != gaps.cend() && *after < link.start + link.length;
        });
    }
    if (!entry.stylizationResult || entry.stylizationResult->rangeMap.shifts.isEmpty())
        return links;
    const RangeMap &map = entry.stylizationResult->rangeMap;
    const qsizetype size = entry.displayText.size();
    QList<LinkDetector::Match> shown;
    shown.reserve(links.size());
    qsizetype previousEnd = 0;
    for (const LinkDetector::Match &link : std::as_const(links)) {
        const Utf16Range range = map.mapCharacters(Utf16Range{link.start, link.length});
        // A change that straddles an end could make two neighbours touch
        // the same display characters; each keeps its own.
        const qsizetype start = std::clamp<qsizetype>(range.location, previousEnd, size);
        const qsizetype end = std::clamp<qsizetype>(range.end(), start, size);
        if (end == start)
            continue;
        shown.push_back({int(start), int(end - start), link.url});
        previousEnd = end;
    }
    return shown;
}

AttributedText buildFrom(const AttributedTextRequest &request, const RenderCacheEntry &entry)
{
    const QString &displayText = entry.displayText;
    const QList<InlineFormat> formats = entry.remappedFormats ? *entry.remappedFormats
                                        : entry.formatResult  ? entry.formatResult->formats
                                                              : QList<InlineFormat>{};

    AttributedText result;
    result.baseFont = AttributedTextBuilder::baseFont(request.fontFamily, request.fontWeight, request.fontSize, request.isItalic);
    const QColor label = TextStyles::primaryText(false);
    if (request.foregroundColor && request.foregroundColor->isValid())
        result.baseColor = *request.foregroundColor;
    else if (request.renderedTextColor && request.renderedTextColor->isValid())
        result.baseColor = *request.renderedTextColor;
    else
        result.baseColor = label;

    StyledText &styled = result.styled;
    styled.text = displayText;
    QTextLayout::FormatRange base = fontRange(0, displayText.size(), result.baseFont, request.isStrikethrough);
    base.format.setForeground(result.baseColor);
    styled.formats.push_back(base);

    QColor codeBackground =
        request.renderedTextColor && request.renderedTextColor->isValid() ? *request.renderedTextColor : label;
    codeBackground.setAlphaF(0.06f);
    for (const InlineFormat &format : std::as_const(formats)) {
        if (format.range.location < 0 || format.range.end() > displayText.size())
            continue;
        QTextLayout::FormatRange range =
            fontRange(format.range.location, format.range.length,
                      AttributedTextBuilder::inlineFont(result.baseFont, format.style), request.isStrikethrough);
        if (format.style == InlineStyle::code)
            range.format.setBackground(codeBackground);
        range.format.setProperty(AttributedText::inlineStyleProperty, int(format.style));
        styled.formats.push_back(range);
    }

    // Swatches insert two characters after each colour code; the links,
    // found in the text without them, are moved past them. A swatch whose
    // code is part of a link goes with the link.
    QList<Utf16Range> swatchCodes;
    if (entry.stylizationResult) {
        QFont markFont = result.baseFont;
        markFont.setStrikeOut(request.isStrikethrough);
        StylizationMarks::applyAnnotations(entry.stylizationResult->annotations, styled, markFont);
        for (const StylizationAnnotation &annotation : entry.stylizationResult->annotations) {
            if (annotation.kind == StylizationAnnotation::Kind::colorSwatch && annotation.range.location >= 0
                && annotation.range.length >= 0 && annotation.range.end() <= displayText.size())
                swatchCodes.push_back(annotation.range);
        }
        std::sort(swatchCodes.begin(), swatchCodes.end(),
                  [](const Utf16Range &a, const Utf16Range &b) { return a.end() < b.end(); });
    }
    const qsizetype unitsPerSwatch = StylizationMarks::swatchText().size();
    // Links come in ascending order, so the swatches before each one are
    // counted on from the previous link.
    qsizetype swatchesBefore = 0;
    const auto shiftedRange = [&](qsizetype start, qsizetype end) {
        while (swatchesBefore < swatchCodes.size() && swatchCodes[swatchesBefore].end() <= start)
            ++swatchesBefore;
        qsizetype within = 0;
        for (qsizetype i = swatchesBefore; i < swatchCodes.size() && swatchCodes[i].end() <= end; ++i) {
            if (swatchCodes[i].end() < end || swatchCodes[i].location >= start)
                ++within;
        }
        return std::pair{start + unitsPerSwatch * swatchesBefore, end + unitsPerSwatch * (swatchesBefore + within)};
    };

    // Links, shown under their labels; the label takes the formats in force
    // at the start of the link.
    QList<TextSplice> labels;
    for (const LinkDetector::Match &match : linksAsWritten(entry)) {
        const auto [start, end] = shiftedRange(match.start, match.start + match.length);
        result.links.push_back({int(start), int(end - start), match.url});
        const QString matched = displayText.sliced(match.start, match.length);
        if (const std::optional<QString> label = AttributedTextBuilder::linkDisplayText(match.url, matched))
            labels.push_back({int(start), int(end - start), *label, {}});
    }
    StyledTextSplicer::apply(styled, labels, StyledTextSplicer::Formats::extendFromStart, &result.links);
    return result;
}

} // namespace

} // namespace tessaly

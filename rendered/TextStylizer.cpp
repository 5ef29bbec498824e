/*
 * Turns plain text into typeset text through a chain of passes, each reading what the one before
 * it wrote. transform() runs the chain for both stylize() and stylizeText(); the first also hands
 * it a RangeMapRecorder, to which a pass reports wherever it changes the length of the text, while
 * swaps of one unit for one go unreported. stylize() then searches the finished text for capitals
 * and colour codes, so that their ranges fit the result. annotationsHTML() is a separate step that
 * splices such marks as spans into HTML made from the same text.
 */
#include "TextStylizer.h"

#include "HtmlTextPositions.h"
#include "RangeMapRecorder.h"

#include "TessalyCore/Graphemes.h"
#include "TessalyCore/Utf16Scan.h"

#include <QRegularExpression>

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tessaly {

namespace {

// The patterns are constants: one that does not compile is a mistake in
// this file, and the process stops saying so.
QRegularExpression compiled(const char *pattern)
{
    // The Unicode option makes \d, \s and \b follow Unicode properties: digits of other scripts
    // count for the sign patterns, and an accented letter touching a run of capitals is part of
    // the word, so \b does not match between them.
    QRegularExpression expression(QString::fromLatin1(pattern), QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid())
        qFatal("TextStylizer.cpp: the pattern %s does not compile: %s", pattern,
               qPrintable(expression.errorString()));
    expression.optimize();
    return expression;
}

// The four patterns, compiled together on first use and shared by every call.
enum class Pattern { times, minus, capitals, color };

const QRegularExpression &pattern(Pattern which)
{
    // The enum value is the index, so the order here must be that of Pattern.
    static const std::array<QRegularExpression, 4> patterns{
        compiled(R"((\d)\s*x\s*(\d))"),
        compiled(R"((\d) - (\d))"),
        compiled(R"(\b[A-Z]{3,}\b)"),
        compiled(R"(#[0-9A-Fa-f]{6}\b|#[0-9A-Fa-f]{3}\b)"),
    };
    return patterns[size_t(which)];
}

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

// The character (grapheme cluster) at `i` is a blank of its own: a blank
// followed by a combining mark is not.
bool isBlankCharacter(QStringView text, qsizetype i, qsizetype end) { return end == i + 1 && isBlank(text[i].unicode()); }

char32_t scalarAt(QStringView text, qsizetype i)
{
    // A surrogate pair gives one scalar; half a pair comes back as its bare unit.
    const char16_t unit = text[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[i + 1].unicode());
    return unit;
}

// The scalar that ends just before `i`.
char32_t scalarBefore(QStringView text, qsizetype i)
{
    // `i` must be at least 1, as the unit before it is read without a check;
    // replaceNumericHyphens() ensures this by starting its search at 1.
    const char16_t unit = text[i - 1].unicode();
    if (QChar::isLowSurrogate(unit) && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2].unicode(), unit);
    return unit;
}

// Numeric_Type other than None: digits of any script, numerals such as
// Han "三", vulgar fractions, circled numbers.
bool hasNumericType(char32_t c)
{
    if (c < 0x80)
        return c >= '0' && c <= '9';
    // Half a surrogate pair, which scalarAt() and scalarBefore() hand on as it is, counts as no
    // number.
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhiteSpaceScalar(char32_t c)
{
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_isUWhiteSpace(UChar32(c));
}

bool isAlphabeticScalar(char32_t c)
{
    // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 0x61, while '@'
    // (0x40) becomes 0x60 and '[' (0x5B) becomes 0x7B, both just outside the range.
    if (c < 0x80)
        return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return u_isUAlphabetic(UChar32(c));
}

// Steps 1 and 2 -----------------------------------------------------------

QString collapseBlankRuns(const QString &text, RangeMapRecorder *map)
{
    // Two blank units in a row are the least a run needs.
    bool twoInARow = false;
    // Text without such a pair is returned as it came, which spares the walk by clusters. A pair
    // is only a hint: when the second blank carries a combining mark, the walk finds no run and
    // leaves both.
    for (qsizetype i = 1; i < text.size() && !twoInARow; ++i)
        twoInARow = isBlank(text[i].unicode()) && isBlank(text[i - 1].unicode());
    if (!twoInARow)
        return text;

    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        qsizetype end = Graphemes::next(text, i);
        if (!isBlankCharacter(text, i, end)) {
            out.append(text.constData() + i, end - i);
            i = end;
            continue;
        }
        qsizetype count = 1;
        while (end < size) {
            const qsizetype next = Graphemes::next(text, end);
            if (!isBlankCharacter(text, end, next))
                break;
            ++count;
            end = next;
        }
        // With "a", three blanks and "b", count is 3 and `out` holds one unit, so the change
        // recorded is -2 at position 2, just after the space that stays.
        if (count >= 2) {
            // The run's first blank stays (as a space); the change begins
            // at its second.
            if (map)
                map->record(out.size() + 1, 1 - count);
            out.append(QLatin1Char(' '));
        } else {
            // A single blank is copied as it is, so a lone tab stays a tab.
            out.append(text[i]);
        }
        i = end;
    }
    return out;
}

QString removeTrailingBlanks(const QString &text, RangeMapRecorder *map)
{
    if (text.isEmpty() || !isBlank(text.back().unicode()))
        return text;
    // Where the last run of blank characters starts; a combining mark on a
    // blank, or a prepended mark before one, makes it no blank character.
    qsizetype runStart = -1;
    // Clusters are stepped through forwards, so the walk starts at the beginning. Any other
    // character resets runStart, which therefore ends up at the run that touches the end of the
    // text, or at -1.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = Graphemes::next(text, i);
        if (isBlankCharacter(text, i, end)) {
            if (runStart < 0)
                runStart = i;
        } else {
            runStart = -1;
        }
        i = end;
    }
    if (runStart < 0)
        return text;
    // Everything from runStart on goes: "ab " records -1 at position 2, and text made only of
    // blanks becomes empty.
    if (map)
        map->record(runStart, runStart - text.size());
    return text.first(runStart);
}

// Steps 3 to 5 --------------------------------------------------------------

struct Replacement {
    QString pattern;
    char16_t glyph;
};

// Replaced in this order, so an arrow must come before the shorter ones it contains. If "->" went
// first, "<->" would end as "<" and a right arrow.
const std::array<Replacement, 5> arrows{{
    {QStringLiteral("<=>"), u'\u21D4'},
    {QStringLiteral("<->"), u'\u2194'},
    {QStringLiteral("=>"), u'\u21D2'},
    {QStringLiteral("->"), u'\u2192'},
    {QStringLiteral("<-"), u'\u2190'},
}};

const std::array<Replacement, 6> symbols{{
    {QStringLiteral("(tm)"), u'\u2122'},
    {QStringLiteral("(TM)"), u'\u2122'},
    {QStringLiteral("(c)"), u'\u00A9'},
    {QStringLiteral("(C)"), u'\u00A9'},
    {QStringLiteral("(r)"), u'\u00AE'},
    {QStringLiteral("(R)"), u'\u00AE'},
}};

// "1/2" -> "½" and the rest, from the table of common fractions.
const std::vector<Replacement> &fractions()
{
    static const std::vector<Replacement> replacements = [] {
        std::vector<Replacement> all;
        for (const TextStylizer::CommonFraction &fraction : TextStylizer::commonFractions())
            all.push_back({QStringLiteral("%1/%2").arg(fraction.numerator).arg(fraction.denominator), fraction.glyph});
        return all;
    }();
    return replacements;
}

// Replaces every occurrence of the pattern, searching on after each kept
// occurrence and after each glyph written. `keep(out, text, at)` is asked
// with the text written so far (the current text up to the occurrence).
template <typename Keep>
QString replaceEach(const QString &text, const Replacement &replacement, Qt::CaseSensitivity sensitivity,
                    RangeMapRecorder *map, Keep keep)
{
    // A glyph is one unit, so each replacement shortens the text by length - 1. Positions are
    // counted in the output: in "a => b", `out` is "a " when the arrow is met, which records -1 at
    // 2.
    const qsizetype length = replacement.pattern.size();
    qsizetype found = text.indexOf(replacement.pattern, 0, sensitivity);
    if (found < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (found >= 0) {
        out.append(text.constData() + from, found - from);
        if (keep(std::as_const(out), text, found)) {
            out.append(text.constData() + found, length);
        } else {
            if (map)
                map->record(out.size(), 1 - length);
            out.append(QChar(replacement.glyph));
        }
        from = found + length;
        found = text.indexOf(replacement.pattern, from, sensitivity);
    }
    out.append(text.constData() + from, text.size() - from);
    return out;
}

// An arrow stays when "://" lies in the ten units of the current text that
// start five before it: it is part of a link.
bool nearLink(const QString &written, const QString &text, qsizetype at)
{
    const qsizetype start = std::max<qsizetype>(0, written.size() - 5);
    const qsizetype fromWritten = written.size() - start;
    QString window = written.sliced(start);
    window.append(QStringView(text).sliced(at).left(10 - fromWritten));
    return window.contains(QLatin1String("://"));
}

bool isDecimalDigitUnit(char16_t unit) { return !QChar::isSurrogate(unit) && QChar::isDigit(unit); }

QString replaceArrows(QString text, RangeMapRecorder *map)
{
    // Four of the arrows contain ">" and the fifth is "<-", so this test misses none; an arrow
    // added without either needs a wider test.
    if (!text.contains(QLatin1Char('>')) && !text.contains(QLatin1String("<-")))
        return text;
    for (const Replacement &arrow : arrows)
        text = replaceEach(text, arrow, Qt::CaseSensitive, map, nearLink);
    return text;
}

QString replaceSymbols(QString text, RangeMapRecorder *map)
{
    if (!text.contains(QLatin1Char('(')))
        return text;
    for (const Replacement &symbol : symbols)
        text = replaceEach(text, symbol, Qt::CaseInsensitive, map, [](const QString &, const QString &, qsizetype) {
            return false;
        });
    return text;
}

QString replaceFractions(QString text, RangeMapRecorder *map)
{
    if (!text.contains(QLatin1Char('/')))
        return text;
    for (const Replacement &fraction : fractions()) {
        text = replaceEach(text, fraction, Qt::CaseSensitive, map,
                           [](const QString &written, const QString &current, qsizetype at) {
                               // Each fraction in the table has one-digit numbers and so is three
                               // units long; a longer one would need another offset here. The
                               // digit test on both sides keeps "11/2" and "1/20" as they are.
                               const qsizetype after = at + 3;
                               return (!written.isEmpty() && isDecimalDigitUnit(written.back().unicode()))
                                   || (after < current.size() && isDecimalDigitUnit(current[after].unicode()));
                           });
    }
    return text;
}

// Steps 6 and 7 -------------------------------------------------------------

void replaceNumericHyphens(QString &text)
{
    // The search starts at the second unit and stops before the last, so a hyphen at either edge
    // stays and both neighbours exist.
    for (qsizetype at = text.indexOf(QLatin1Char('-'), 1); at > 0 && at < text.size() - 1;
         at = text.indexOf(QLatin1Char('-'), at + 1)) {
        // Fraction glyphs are numeric too, so "1/2-3", by now a glyph, a hyphen and "3", gets its
        // en dash. In "1--2" each hyphen has another hyphen beside it, so both are left for
        // punctuate().
        if (hasNumericType(scalarBefore(text, at)) && hasNumericType(scalarAt(text, at + 1)))
            text[at] = QChar(u'\u2013');
    }
}

void replaceSigns(QString &text)
{
    if (text.contains(QLatin1Char('x'))) {
        QRegularExpressionMatchIterator matches = pattern(Pattern::times).globalMatch(text);
        // The positions are gathered before the first sign is written. Each sign replaces one unit
        // by one, so the positions stay right and the range map needs no entry.
        QList<qsizetype> at;
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // The white space around the "x" varies in length, so the sign is looked for from the
            // end of the first digit.
            at.push_back(text.indexOf(QLatin1Char('x'), match.capturedEnd(1)));
        }
        for (const qsizetype x : std::as_const(at))
            text[x] = QChar(u'\u00D7');
    }
    if (text.contains(QLatin1String(" - "))) {
        QRegularExpressionMatchIterator matches = pattern(Pattern::minus).globalMatch(text);
        QList<qsizetype> at;
        // Group 1 ends right after the digit and a space follows, so the sign is one further: in
        // "5 - 3" the group ends at 1 and the sign is at 2.
        while (matches.hasNext())
            at.push_back(matches.next().capturedEnd(1) + 1);
        for (const qsizetype minus : std::as_const(at))
            text[minus] = QChar(u'\u2212');
    }
}

// Step 8 --------------------------------------------------------------------

bool isCharacter(QStringView text, qsizetype start, qsizetype end, char16_t unit)
{
    // The whole cluster must be that one unit: a quote or hyphen that carries a combining mark is
    // another character, and punctuate() copies it unchanged.
    return end == start + 1 && text[start].unicode() == unit;
}

QString punctuate(const QString &text, const TypographyLocale &locale, RangeMapRecorder *map)
{
    using Special = Utf16Scan::AnyOf<u'.', u'-', u'"', u'\''>;
    if (Utf16Scan::indexOf<Special>(text) < 0)
        return text;

    const qsizetype size = text.size();
    QString out;
    out.reserve(size);
    // The character before the current one in this pass's input.
    qsizetype previousStart = -1;
    qsizetype previousEnd = -1;
    // Decides the side of a quote from the character before it: at the start of the text, after an
    // opening bracket, a dash glyph or white space it opens, otherwise it closes. The dash glyphs
    // matter because replaceNumericHyphens() may have written an en dash by now.
    const auto opens = [&] {
        if (previousStart < 0)
            return true;
        if (previousEnd - previousStart == 1) {
            switch (text[previousStart].unicode()) {
            case u'(':
            case u'[':
            case u'{':
            case u'\u2014':
            case u'\u2013':
                return true;
            default:
                break;
            }
        }
        return isWhiteSpaceScalar(scalarAt(text, previousStart));
    };

    qsizetype i = 0;
    while (i < size) {
        const qsizetype end = Graphemes::next(text, i);
        qsizetype consumedEnd = end;
        // Three full stops shrink to one unit, hence the change of -2. The walk goes on after the
        // third, so "...." gives the ellipsis and one full stop.
        if (isCharacter(text, i, end, u'.')) {
            const qsizetype second = Graphemes::next(text, end);
            const qsizetype third = end < size ? Graphemes::next(text, second) : end;
            if (end < size && isCharacter(text, end, second, u'.') && second < size
                && isCharacter(text, second, third, u'.')) {
                if (map)
                    map->record(out.size(), -2);
                out.append(QChar(u'\u2026'));
                previousStart = second;
                previousEnd = third;
                i = third;
                continue;
            }
            out.append(QLatin1Char('.'));
        } else if (isCharacter(text, i, end, u'-')) {
            // A pair is joined only when no third hyphen follows. In "---" the first hyphen is
            // therefore copied alone, and the next turn of the loop meets the other two as a pair.
            const qsizetype second = end < size ? Graphemes::next(text, end) : end;
            if (end < size && isCharacter(text, end, second, u'-')) {
                const qsizetype third = second < size ? Graphemes::next(text, second) : second;
                if (second < size && isCharacter(text, second, third, u'-')) {
                    // Of a run of three or more, the last two become the dash.
                    out.append(QLatin1Char('-'));
                } else {
                    if (map)
                        map->record(out.size(), -1);
                    out.append(QChar(u'\u2014'));
                    consumedEnd = second;
                    previousStart = end;
                    previousEnd = second;
                    i = consumedEnd;
                    continue;
                }
            } else {
                out.append(QLatin1Char('-'));
            }
        } else if (isCharacter(text, i, end, u'"')) {
            // No change is recorded for quotes: the marks that TypographyLocale sets are one unit
            // long, like the straight quote. A longer mark, such as one with a space, would need
            // an entry in the map.
            out.append(opens() ? locale.openDoubleQuote : locale.closeDoubleQuote);
        } else if (isCharacter(text, i, end, u'\'')) {
            // A letter on both sides makes an apostrophe, as in "don't", whatever the language.
            // The first scalar of the previous character is tested, so a letter followed by a
            // combining accent still counts as a letter.
            if (previousStart >= 0 && end < size && isAlphabeticScalar(scalarAt(text, previousStart))
                && isAlphabeticScalar(scalarAt(text, end)))
                out.append(QChar(u'\u2019'));
            else
                out.append(opens() ? locale.openSingleQuote : locale.closeSingleQuote);
        } else {
            out.append(text.constData() + i, end - i);
        }
        previousStart = i;
        previousEnd = end;
        i = consumedEnd;
    }
    return out;
}

QString transform(const QString &source, const TypographyLocale &locale, RangeMapRecorder *map)
{
    // The order matters. Arrows go before punctuate(), or "-->" would become an em dash and ">"
    // instead of a hyphen and an arrow. Fractions go before the numeric hyphens, which then see a
    // fraction as one numeric character.
    QString text = collapseBlankRuns(source, map);
    text = removeTrailingBlanks(text, map);
    text = replaceArrows(std::move(text), map);
    text = replaceSymbols(std::move(text), map);
    text = replaceFractions(std::move(text), map);
    if (text.contains(QLatin1Char('-')))
        replaceNumericHyphens(text);
    replaceSigns(text);
    return punctuate(text, locale, map);
}

// Three ASCII capitals in a row: the least a small-capitals mark needs.
bool hasCapitalRun(const QString &text)
{
    // Lets stylize() skip the regular expression for most text. Word boundaries are ignored here,
    // so "ABCd" passes this test and is then turned down by the pattern.
    int run = 0;
    for (const QChar c : text) {
        run = c.unicode() >= u'A' && c.unicode() <= u'Z' ? run + 1 : 0;
        if (run == 3)
            return true;
    }
    return false;
}

quint32 hexValue(QStringView digits)
{
    quint32 value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        // Expects hex digits only, which the colour pattern ensures. Letters are folded to small
        // ones first: 'B' becomes 'b' and gives 11.
        const quint32 digit = u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

const std::array<TextStylizer::CommonFraction, 15> &TextStylizer::commonFractions()
{
    static constexpr std::array<CommonFraction, 15> table{{
        {1, 2, u'\u00BD'}, {1, 4, u'\u00BC'}, {3, 4, u'\u00BE'}, {1, 3, u'\u2153'}, {2, 3, u'\u2154'},
        {1, 5, u'\u2155'}, {2, 5, u'\u2156'}, {3, 5, u'\u2157'}, {4, 5, u'\u2158'}, {1, 6, u'\u2159'},
        {5, 6, u'\u215A'}, {1, 8, u'\u215B'}, {3, 8, u'\u215C'}, {5, 8, u'\u215D'}, {7, 8, u'\u215E'},
    }};
    return table;
}

StylizationResult TextStylizer::stylize(const QString &text, const TypographyLocale &locale)
{
    StylizationResult result;
    RangeMapRecorder map;
    result.text = transform(text, locale, &map);
    result.rangeMap = map.result();

    if (hasCapitalRun(result.text)) {
        QRegularExpressionMatchIterator matches = pattern(Pattern::capitals).globalMatch(result.text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            result.annotations.push_back(
                StylizationAnnotation::smallCaps({match.capturedStart(), match.capturedLength()}));
        }
    }
    if (result.text.contains(QLatin1Char('#'))) {
        QRegularExpressionMatchIterator matches = pattern(Pattern::color).globalMatch(result.text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const QStringView digits = match.capturedView().sliced(1);
            quint32 rgb = hexValue(digits);
            if (digits.size() == 3) {
                // "abc" stands for "aabbcc".
                const quint32 r = (rgb >> 8) & 0xF, g = (rgb >> 4) & 0xF, b = rgb & 0xF;
                // Multiplying by 17 writes a hex digit twice, since 17 is 0x11. "#f80" gives r =
                // 15, g = 8, b = 0 and so 0xFF8800.
                rgb = (r * 17) << 16 | (g * 17) << 8 | b * 17;
            }
            result.annotations.push_back(
                StylizationAnnotation::colorSwatch({match.capturedStart(), match.capturedLength()}, rgb));
        }
    }
    return result;
}

QString TextStylizer::stylizeText(const QString &text, const TypographyLocale &locale)
{
    // With no recorder the passes skip their reports, and the text is the same as that of
    // stylize().
    return transform(text, locale, nullptr);
}

QString TextStylizer::annotationsHTML(const QString &html, const QString &plainText,
                                      const QList<StylizationAnnotation> &annotations)
{
    if (annotations.isEmpty())
        return html;

    struct Insertion {
        qsizetype at;
        int order; // at one place: closing tags, then swatches, then opening tags
        QString text;
    };
    // All places are offsets into the unchanged `html`. They are collected first and written in
    // one sweep, so no insertion shifts the place of a later one.
    QList<Insertion> insertions;
    const HtmlTextPositions positions(html, plainText);
    for (const StylizationAnnotation &annotation : annotations) {
        // Empty marks and marks outside the text are dropped before their place in the fragment is
        // asked for.
        if (annotation.range.location < 0 || annotation.range.length <= 0
            || annotation.range.end() > plainText.size())
            continue;
        const auto span = positions.span(annotation.range);
        if (!span)
            continue;
        if (annotation.kind == StylizationAnnotation::Kind::smallCaps) {
            // Small capitals are drawn for lower-case letters only, so the style also lowers the
            // capitals; without that they would show at full size.
            insertions.push_back(
                {span->location, 2, QStringLiteral("<span style=\"font-variant:small-caps;text-transform:lowercase\">")});
            insertions.push_back({span->end(), 0, QStringLiteral("</span>")});
        } else {
            // The swatch has no text of its own, so it needs inline-block with a width and height
            // to be seen. Sizes in em let it grow with the font.
            insertions.push_back({span->end(), 1,
                                  QStringLiteral("<span style=\"display:inline-block;width:0.7em;height:0.7em;"
                                                 "border-radius:50%;background:")
                                      + annotation.colorHex()
                                      + QStringLiteral(";vertical-align:middle;margin-left:0.2em\"></span>")});
        }
    }
    if (insertions.isEmpty())
        return html;
    // When one mark ends where the next begins, the closing tag has to come first, or the second
    // span would open inside the first. The stable sort keeps marks that tie on both keys in the
    // order given.
    std::stable_sort(insertions.begin(), insertions.end(), [](const Insertion &a, const Insertion &b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    QString out;
    qsizetype from = 0;
    // Copies the stretch of `html` up to each place, then the insertion. The sort ensures that
    // `insertion.at - from` is never negative; it is 0 for a second insertion at the same place.
    for (const Insertion &insertion : std::as_const(insertions)) {
        out.append(QStringView(html).sliced(from, insertion.at - from));
        out.append(insertion.text);
        from = insertion.at;
    }
    out.append(QStringView(html).sliced(from));
    return out;
}

} // namespace tessaly

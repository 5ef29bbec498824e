/*
 * Checks the inline marker parser against fixed tables and against its own HTML output on random
 * input. For the random test, coverageFromFormats turns the parsed ranges into a count of open
 * elements per UTF-16 unit, and walkHtml derives the same counts by reading the HTML. Equal counts
 * mean that both outputs style the text alike, even where ranges cross and the HTML has to split
 * an element to stay well nested.
 */
#include "TessalyCore/HtmlEscaped.h"
#include "TessalyCore/InlineFormatter.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

using namespace tessaly;

namespace {

std::string str(const QString &s) { return s.toStdString(); }

// Per UTF-16 unit of the shown text: how many <em>, <strong> and <code>
// elements the formats say cover it.
using Coverage = std::vector<std::map<QString, int>>;

// Counts instead of flags, so two ranges of one style over the same unit differ from one. Bold
// italic adds to both elements, as the HTML has no tag of its own for it.
Coverage coverageFromFormats(const InlineFormatResult &r)
{
    Coverage cover(size_t(r.text.size()));
    for (const InlineFormat &f : r.formats) {
        for (qsizetype i = f.range.location; i < f.range.end(); ++i) {
            auto &at = cover[size_t(i)];
            switch (f.style) {
            case InlineStyle::italic: ++at[QStringLiteral("em")]; break;
            case InlineStyle::bold: ++at[QStringLiteral("strong")]; break;
            case InlineStyle::boldItalic: ++at[QStringLiteral("em")]; ++at[QStringLiteral("strong")]; break;
            case InlineStyle::code: ++at[QStringLiteral("code")]; break;
            }
        }
    }
    return cover;
}

// Walks the HTML: checks that tags are well nested, that the text between
// them is the escaped shown text, and records which elements are open over
// each UTF-16 unit of it.
::testing::AssertionResult walkHtml(const QString &html, const QString &text, Coverage *cover)
{
    static const QRegularExpression tag(QStringLiteral("^<(/?)(em|strong|code)>"));
    std::vector<QString> open;
    std::map<QString, int> counts;
    QString plain;
    cover->assign(size_t(text.size()), {});
    qsizetype unit = 0;
    for (qsizetype i = 0; i < html.size();) {
        const auto m = tag.match(QStringView(html).mid(i));
        if (m.hasMatch()) {
            const QString name = m.captured(2);
            if (m.captured(1).isEmpty()) {
                open.push_back(name);
                ++counts[name];
            } else {
                if (open.empty() || open.back() != name)
                    return ::testing::AssertionFailure() << "badly nested </" << str(name) << "> in " << str(html);
                open.pop_back();
                --counts[name];
            }
            i += m.capturedLength();
            continue;
        }
        // One escaped scalar: an entity or one character (two for a surrogate pair).
        qsizetype length = 1;
        // Relies on a literal ampersand in the text having been escaped to "&amp;", so that any
        // "&" met here opens an entity running to the next semicolon.
        if (html[i] == QLatin1Char('&')) {
            length = html.indexOf(QLatin1Char(';'), i) - i + 1;
        } else if (html[i].isHighSurrogate()) {
            length = 2;
        }
        const QString piece = html.mid(i, length);
        plain += piece;
        qsizetype units = 1;
        // Scalars above U+FFFF take two units in the shown text. For "&#128512;" the digits
        // between "&#" and ";" give 128512, so the entity covers both halves of the pair.
        if (piece.startsWith(QLatin1String("&#")) && piece.mid(2, piece.size() - 3).toUInt() > 0xFFFF)
            units = 2;
        // The bound on unit keeps surplus HTML text from writing past the end of cover; the
        // comparison with the escaped text below then reports the difference.
        for (qsizetype u = 0; u < units && unit < text.size(); ++u, ++unit) {
            for (const auto &[name, n] : counts) {
                // A closed element stays in counts with the value 0. Copying it would make the
                // maps unequal to those from coverageFromFormats, which hold no zero entries.
                if (n > 0)
                    (*cover)[size_t(unit)][name] = n;
            }
        }
        i += length;
    }
    if (!open.empty())
        return ::testing::AssertionFailure() << "unclosed <" << str(open.back()) << "> in " << str(html);
    if (plain != htmlEscaped(text))
        return ::testing::AssertionFailure() << "text differs: " << str(plain) << " vs " << str(htmlEscaped(text));
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(InlineFormatter, ParseTable)
{
    struct Row {
        const char *input;
        const char *text;
        std::vector<InlineFormat> formats;
        // Where the text lost markers or backslashes.
        std::vector<qsizetype> gaps;
    };
    using S = InlineStyle;
    // Ranges and gaps are offsets into the shown text, not the input. In "2*3*4" the stars vanish,
    // leaving "234" with italic at offset 1 and gaps at 1 and 2. Several markers removed at one
    // spot give one gap, as "***x***" shows. Formats are listed in the order they close, so an
    // inner range comes before the one around it. The emoji counts as two units, which puts the
    // "x" after it at 3.
    const Row rows[] = {
        {"", "", {}, {}},
        {"**bold**", "bold", {{{0, 4}, S::bold}}, {0, 4}},
        {"***x***", "x", {{{0, 1}, S::boldItalic}}, {0, 1}},
        {"a ***** b", "a ***** b", {}, {}},
        {"**a*", "**a*", {}, {}},
        {"2*3*4", "234", {{{1, 1}, S::italic}}, {1, 2}},
        {"\\*word\\*", "*word*", {}, {0, 5}},
        {"C:\\dir\\", "C:\\dir\\", {}, {}},
        {"``", "``", {}, {}},
        {"`a\\`b`", "a`b", {{{0, 3}, S::code}}, {0, 1, 3}},
        {"*a **b** c*", "a b c", {{{2, 1}, S::bold}, {{0, 5}, S::italic}}, {0, 2, 3, 5}},
        {"*a `b` c*", "a b c", {{{2, 1}, S::code}, {{0, 5}, S::italic}}, {0, 2, 3, 5}},
        {"\xF0\x9F\x98\x80 *x*", "\xF0\x9F\x98\x80 x", {{{3, 1}, S::italic}}, {3, 4}},
        // The second opener stays on the stack when the first pair closes.
        {"*a **b* c**", "a b c", {{{0, 3}, S::italic}, {{2, 3}, S::bold}}, {0, 2, 3, 5}},
    };
    for (const Row &row : rows) {
        const InlineFormatResult r = InlineFormatter::parse(QString::fromUtf8(row.input));
        EXPECT_EQ(str(r.text), row.text) << row.input;
        EXPECT_EQ(std::vector<InlineFormat>(r.formats.begin(), r.formats.end()), row.formats) << row.input;
        EXPECT_EQ(std::vector<qsizetype>(r.gaps.begin(), r.gaps.end()), row.gaps) << row.input;
        EXPECT_EQ(InlineFormatter::stripMarkers(QString::fromUtf8(row.input)), r.text) << row.input;
    }
}

TEST(InlineFormatter, HtmlEscapedWorksPerScalar)
{
    // UTF-16 literals allow the lone surrogate row, which UTF-8 cannot express. A letter with a
    // combining accent gives one output per scalar, not one per visible character.
    const std::pair<const char16_t *, const char *> rows[] = {
        {u"<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;'"},
        {u"caf\u00e9 \u20ac", "caf&#233; &#8364;"},
        {u"\U0001F600", "&#128512;"},
        {u"e\u0301", "e&#769;"},
        {u"\u007f\u0080", "\x7f&#128;"},
        {u"x\xD800y", "x&#65533;y"}, // a lone surrogate is no scalar
    };
    for (const auto &[input, expected] : rows)
        EXPECT_EQ(str(htmlEscaped(QString::fromUtf16(input))), expected);
}

// Random marker soup: the HTML must be well nested, must hold the shown text
// exactly once, and must style every unit exactly as the parsed ranges say,
// however the ranges nest or cross.
TEST(InlineFormatter, HtmlMatchesParsedRangesOnRandomInput)
{
    const QStringList alphabet = {QStringLiteral("*"), QStringLiteral("**"), QStringLiteral("***"),
                                  QStringLiteral("`"), QStringLiteral("\\"), QStringLiteral("a"),
                                  QStringLiteral("b"), QStringLiteral(" "), QStringLiteral("<"),
                                  QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xC3\xA9")};
    // The fixed seed repeats the same inputs on every run, so a failure can be reproduced.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 3000; ++round) {
        QString input;
        const int pieces = int(random.bounded(1, 24));
        for (int i = 0; i < pieces; ++i)
            input += alphabet[random.bounded(int(alphabet.size()))];
        const InlineFormatResult parsed = InlineFormatter::parse(input);
        // Must come before coverageFromFormats, which indexes by these ranges without a check of
        // its own; ASSERT leaves the test at the first range out of bounds.
        for (const InlineFormat &f : parsed.formats) {
            ASSERT_GE(f.range.location, 0) << str(input);
            ASSERT_LE(f.range.end(), parsed.text.size()) << str(input);
        }
        Coverage fromHtml;
        ASSERT_TRUE(walkHtml(InlineFormatter::toHTML(input), parsed.text, &fromHtml)) << str(input);
        ASSERT_EQ(fromHtml, coverageFromFormats(parsed)) << str(input);
    }
}

// The styled text an item's raw text becomes: fonts, colours, inline
// formats, typography and swatches.

#include "items/text/AttributedTextBuilder.h"

#include "StyledTextProbe.h"

#include "TessalyCore/LineText.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QUuid>

#include <gtest/gtest.h>

using namespace tessaly;
using test::formatAt;
using test::ShownLink;
using test::shownLinks;

namespace {

AttributedTextRequest request(const QString &text)
{
    AttributedTextRequest r;
    r.text = text;
    return r;
}

// A text as written, what it shows and its links.
struct LinkCase {
    const char *text;
    const char *shown;
    QList<ShownLink> links;
};

// A family this machine has that is not the system font.
QString otherFamily()
{
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (const QString &family : QFontDatabase::families()) {
        if (family != system && !QFontDatabase::isPrivateFamily(family))
            return family;
    }
    return {};
}

} // namespace

TEST(AttributedTextBuilder, InlineFormatsBecomeFontsOnTheShownText)
{
    AttributedTextRequest r = request(QStringLiteral("a **bold** *it* ***both*** `code` end"));
    r.renderedTextColor = QColor(10, 20, 30);
    const AttributedText text = AttributedTextBuilder::build(r);
    ASSERT_EQ(text.styled.text, QStringLiteral("a bold it both code end"));

    struct Case {
        const char *word;
        bool bold;
        bool italic;
        bool code;
    };
    const Case cases[] = {
        {"a ", false, false, false}, {"bold", true, false, false}, {"it", false, true, false},
        {"both", true, true, false}, {"code", false, false, true}, {"end", false, false, false},
    };
    const QString monoFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        const int at = int(text.styled.text.indexOf(QLatin1String(c.word)));
        const QTextCharFormat format = formatAt(text, at);
        EXPECT_EQ(format.font().bold(), c.bold);
        EXPECT_EQ(format.font().italic(), c.italic);
        EXPECT_EQ(format.font().family() == monoFamily, c.code);
        EXPECT_EQ(format.hasProperty(QTextFormat::BackgroundBrush), c.code);
        EXPECT_EQ(format.foreground().color(), QColor(10, 20, 30));
    }
    const QColor background = formatAt(text, int(text.styled.text.indexOf(QLatin1String("code")))).background().color();
    EXPECT_EQ(background.rgb(), QColor(10, 20, 30).rgb());
    EXPECT_NEAR(background.alphaF(), 0.06, 0.005);
}

TEST(AttributedTextBuilder, DisabledInlineFormattingKeepsTheMarkers)
{
    AttributedTextRequest r = request(QStringLiteral("a **bold** `code`"));
    r.inlineFormattingDisabled = true;
    const AttributedText text = AttributedTextBuilder::build(r);
    EXPECT_EQ(text.styled.text, r.text);
    EXPECT_FALSE(formatAt(text, 4).font().bold());
    EXPECT_FALSE(formatAt(text, 12).hasProperty(QTextFormat::BackgroundBrush));
}

TEST(AttributedTextBuilder, SmartTypographyMovesFormatsOntoTheStylizedText)
{
    // The arrow shortens the text before the bold word by one unit.
    AttributedTextRequest r = request(QStringLiteral("a -> **b** ... `c`"));
    r.smartTypography = true;
    const AttributedText text = AttributedTextBuilder::build(r);
    ASSERT_EQ(text.styled.text, QStringLiteral("a \u2192 b \u2026 c"));
    EXPECT_TRUE(formatAt(text, 4).font().bold());
    EXPECT_FALSE(formatAt(text, 3).font().bold());
    EXPECT_FALSE(formatAt(text, 5).font().bold());
    EXPECT_TRUE(formatAt(text, 8).hasProperty(QTextFormat::BackgroundBrush));
}

TEST(AttributedTextBuilder, ColourPrecedence)
{
    struct Case {
        std::optional<QColor> foreground;
        std::optional<QColor> rendered;
        QColor expected;
    };
    const QColor red(255, 0, 0), blue(0, 0, 255);
    const QColor label = AttributedTextBuilder::build(request(QStringLiteral("x"))).baseColor;
    ASSERT_TRUE(label.isValid());
    const Case cases[] = {
        {red, blue, red},
        {std::nullopt, blue, blue},
        {QColor(), blue, blue}, // a colour that does not convert
        {std::nullopt, std::nullopt, label},
    };
    for (const Case &c : cases) {
        AttributedTextRequest r = request(QStringLiteral("x"));
        r.foregroundColor = c.foreground;
        r.renderedTextColor = c.rendered;
        const AttributedText text = AttributedTextBuilder::build(r);
        EXPECT_EQ(text.baseColor, c.expected);
        EXPECT_EQ(formatAt(text, 0).foreground().color(), c.expected);
    }
}

TEST(AttributedTextBuilder, FontRules)
{
    struct Case {
        std::optional<QString> weight;
        QFont::Weight systemWeight;
    };
    // Apple's order of names: ultraLight is lighter than thin.
    const Case cases[] = {
        {std::nullopt, QFont::Normal},
        {QStringLiteral("ultraLight"), QFont::Thin},
        {QStringLiteral("thin"), QFont::ExtraLight},
        {QStringLiteral("light"), QFont::Light},
        {QStringLiteral("regular"), QFont::Normal},
        {QStringLiteral("medium"), QFont::Medium},
        {QStringLiteral("semibold"), QFont::DemiBold},
        {QStringLiteral("bold"), QFont::Bold},
        {QStringLiteral("heavy"), QFont::ExtraBold},
        {QStringLiteral("black"), QFont::Black},
        {QStringLiteral("Bold"), QFont::Normal},
    };
    const QString named = otherFamily();
    ASSERT_FALSE(named.isEmpty()) << "no second font family installed";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.weight.value_or(QStringLiteral("(none)")).toStdString());
        const QFont system = AttributedTextBuilder::baseFont(QString(), c.weight, 15, false);
        EXPECT_EQ(system.weight(), c.systemWeight);
        EXPECT_EQ(system.pixelSize(), 15);
        // A family the machine lacks falls back to the system font at the weight.
        const QFont missing = AttributedTextBuilder::baseFont(QStringLiteral("No Such Family 123"), c.weight, 15, false);
        EXPECT_EQ(missing.family(), system.family());
        EXPECT_EQ(missing.weight(), c.systemWeight);
        // A named family honours bold alone.
        const QFont family = AttributedTextBuilder::baseFont(named, c.weight, 15, false);
        EXPECT_EQ(family.family(), named);
        EXPECT_EQ(family.weight(), c.weight == QStringLiteral("bold") ? QFont::Bold : QFont::Normal);
    }
    const QFont italic = AttributedTextBuilder::baseFont(named, QStringLiteral("bold"), 12, true);
    EXPECT_TRUE(italic.italic());
    EXPECT_EQ(italic.weight(), QFont::Bold);
}

TEST(AttributedTextBuilder, StrikethroughCoversFormattedRunsToo)
{
    AttributedTextRequest r = request(QStringLiteral("plain **bold** `code`"));
    r.isStrikethrough = true;
    const AttributedText text = AttributedTextBuilder::build(r);
    for (int at = 0; at < text.styled.text.size(); ++at)
        EXPECT_TRUE(formatAt(text, at).fontStrikeOut()) << at;
    r.isStrikethrough = false;
    const AttributedText plain = AttributedTextBuilder::build(r);
    for (int at = 0; at < plain.styled.text.size(); ++at)
        EXPECT_FALSE(formatAt(plain, at).fontStrikeOut()) << at;
}

TEST(AttributedTextBuilder, ColourCodesGetSwatches)
{
    AttributedTextRequest r = request(QStringLiteral("ink #ff0000 here"));
    r.smartTypography = true;
    const AttributedText text = AttributedTextBuilder::build(r);
    EXPECT_EQ(text.styled.text, QStringLiteral("ink #ff0000 \u25CF here"));
    EXPECT_EQ(formatAt(text, 12).foreground().color(), QColor(255, 0, 0));
    r.smartTypography = false;
    EXPECT_EQ(AttributedTextBuilder::build(r).styled.text, r.text);
}

TEST(AttributedTextBuilder, LinkLabels)
{
    struct Case {
        const char *url;
        const char *matched;
        std::optional<QString> label;
    };
    const QString zw = QStringLiteral("\u200B");
    const Case cases[] = {
        // Scheme, query, fragment and final slash go.
        {"https://example.com/a/b/?q=1#top", "https://example.com/a/b/?q=1#top", QStringLiteral("example.com/a/b")},
        {"https://example.com/", "https://example.com/", QStringLiteral("example.com")},
        {"http://example.com/x", "HTTP://example.com/x", QStringLiteral("example.com/x")},
        // Nothing to take away: no label, however long.
        {"http://example.com/a-b", "example.com/a-b", std::nullopt},
        {"http://example.com/" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         "example.com/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", std::nullopt},
        // Wrapping opportunities after hyphens and underscores.
        {"https://my-site.org/a_b", "https://my-site.org/a_b", "my-" + zw + "site.org/a_" + zw + "b"},
        // Over 50 characters: host, slash, ellipsis and the end, 50 in all.
        {"https://example.com/0123456789/0123456789/0123456789/0123456789",
         "https://example.com/0123456789/0123456789/0123456789/0123456789",
         QStringLiteral("example.com/\u2026") + QStringLiteral("6789/0123456789/0123456789/0123456789")},
        // A host of 48 characters or more leaves no room for the end.
        {"https://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com/path",
         "https://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com/path",
         QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com/\u2026")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.matched);
        const std::optional<QString> label =
            AttributedTextBuilder::linkDisplayText(QUrl(QString::fromUtf8(c.url)), QString::fromUtf8(c.matched));
        EXPECT_EQ(label, c.label);
    }

    // Characters are user-perceived: an accented letter written with a
    // combining mark counts once, and is never cut in two.
    const QString accented = QStringLiteral("e\u0301");
    const QString fits = QStringLiteral("example.com/") + accented.repeated(38);
    EXPECT_EQ(AttributedTextBuilder::linkDisplayText(QUrl(QStringLiteral("https://example.com/")),
                                                     QStringLiteral("https://") + fits + QStringLiteral("/")),
              fits);
    const QString longer = QStringLiteral("example.com/") + accented.repeated(39);
    EXPECT_EQ(AttributedTextBuilder::linkDisplayText(QUrl(QStringLiteral("https://example.com/")),
                                                     QStringLiteral("https://") + longer),
              QStringLiteral("example.com/\u2026") + accented.repeated(37));
}

TEST(AttributedTextBuilder, BreakOpportunities)
{
    EXPECT_EQ(AttributedTextBuilder::insertBreakOpportunities(QStringLiteral("a-b_c--")),
              QStringLiteral("a-\u200Bb_\u200Bc-\u200B-\u200B"));
    EXPECT_EQ(AttributedTextBuilder::insertBreakOpportunities(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(AttributedTextBuilder, LinksAreShownUnderTheirLabels)
{
    struct Case {
        const char *text;
        bool smartTypography;
        const char *shown;
        QList<ShownLink> links;
    };
    const QString zw = QStringLiteral("\u200B");
    const Case cases[] = {
        {"see https://example.com/a/b/?q=1#top now", false, "see example.com/a/b now",
         {{"example.com/a/b", "https://example.com/a/b/?q=1#top"}}},
        {"example.com/long-path stays", false, "example.com/long-path stays",
         {{"example.com/long-path", "http://example.com/long-path"}}},
        // Two links of different lengths, both labelled in place.
        {"https://a.com/ and https://my-site.org/x_y/ end", false,
         "a.com and my-\u200Bsite.org/x_\u200By end",
         {{"a.com", "https://a.com/"}, {"my-\u200Bsite.org/x_\u200By", "https://my-site.org/x_y/"}}},
        {"mail me@example.com", false, "mail me@example.com", {{"me@example.com", "mailto:me@example.com"}}},
        // A swatch before a link: the label and the link stay on the link's
        // own characters.
        {"#ff0000 then https://a.example/x/ ok", true, "#ff0000 \u25CF then a.example/x ok",
         {{"a.example/x", "https://a.example/x/"}}},
        {"#f00 #0f0 https://a.com/x/ #00f https://b.com/", true,
         "#f00 \u25CF #0f0 \u25CF a.com/x #00f \u25CF b.com",
         {{"a.com/x", "https://a.com/x/"}, {"b.com", "https://b.com/"}}},
        // A colour code inside an address goes with the label.
        {"https://a.com/p#ff0000 x", true, "a.com/p x", {{"a.com/p", "https://a.com/p#ff0000"}}},
        {"file:///etc/passwd javascript:alert(1)", false, "file:///etc/passwd javascript:alert(1)", {}},
        // The typography reaches the label, never the address: dashes
        // between digits, a multiplication sign, a fraction glyph.
        {"on https://example.com/2024-01-15/a-1-2?x=3-4 now", true,
         "on example.com/2024\u201301\u201315/a-\u200B1\u20132 now",
         {{"example.com/2024\u201301\u201315/a-\u200B1\u20132", "https://example.com/2024-01-15/a-1-2?x=3-4"}}},
        {"tessaly://open-note?id=1C2B3A4D-1234-5678-9ABC-DEF012345678", true, "tessaly://open-\u200Bnote",
         {{"tessaly://open-\u200Bnote", "tessaly://open-note?id=1C2B3A4D-1234-5678-9ABC-DEF012345678"}}},
        // A label too long to show whole starts with the host as written.
        {"https://v1-2.example.com/docs/reference/chapter/one/two/three/four", true,
         "v1-\u200B2.example.com/\u2026rence/chapter/one/two/three/four",
         {{"v1-\u200B2.example.com/\u2026rence/chapter/one/two/three/four",
           "https://v1-2.example.com/docs/reference/chapter/one/two/three/four"}}},
        {"https://img.example/640x480/1/2/ and (c) 1-2", true, "img.example/640\u00D7480/\u00BD and \u00A9 1\u20132",
         {{"img.example/640\u00D7480/\u00BD", "https://img.example/640x480/1/2/"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        AttributedTextRequest r = request(QString::fromUtf8(c.text));
        r.smartTypography = c.smartTypography;
        r.inlineFormattingDisabled = true;
        const AttributedText text = AttributedTextBuilder::build(r);
        EXPECT_EQ(text.styled.text, QString::fromUtf8(c.shown));
        EXPECT_EQ(shownLinks(text), c.links);
    }
}

TEST(AttributedTextBuilder, ALinkOpensTheAddressAsWrittenWhateverTheTypographyShows)
{
    // Each text with the typography on: what it shows and its links as the
    // characters they cover and the address they open. The same text with
    // the typography off opens exactly the same addresses.
    const LinkCase cases[] = {
        // An em dash or an en dash inside a mail address cuts it nowhere:
        // the mail goes to the person written.
        {"mail user--x@example.com now", "mail user\u2014x@example.com now",
         {{"user\u2014x@example.com", "mailto:user--x@example.com"}}},
        {"mail a-1-2@example.com now", "mail a-1\u20132@example.com now",
         {{"a-1\u20132@example.com", "mailto:a-1-2@example.com"}}},
        {"x --x@example.com", "x \u2014x@example.com", {{"\u2014x@example.com", "mailto:--x@example.com"}}},
        // Curly quotes and arrows never enter a path: a straight quote, "<"
        // and ">" end an address as written.
        {"see https://example.com/\"q\"/x now", "see example.com\u201Dq\u201D/x now",
         {{"example.com", "https://example.com/"}}},
        {"see https://example.com/a->b now", "see example.com/a\u2192b now",
         {{"example.com/a", "https://example.com/a-"}}},
        {"see https://example.com/a<-b now", "see example.com/a\u2190b now",
         {{"example.com/a", "https://example.com/a"}}},
        {"see https://example.com/a=>b now", "see example.com/a\u21D2b now",
         {{"example.com/a", "https://example.com/a="}}},
        {"x->y@example.com", "x\u2192y@example.com", {{"y@example.com", "mailto:y@example.com"}}},
        {"it's https://a.com/don't", "it\u2019s a.com/don\u2019t", {{"a.com/don\u2019t", "https://a.com/don't"}}},
        // Typography before, after and between links moves them whole.
        {"(c)x@example.com", "\u00A9x@example.com", {{"x@example.com", "mailto:x@example.com"}}},
        {"a   https://a.com/x--y/ b", "a a.com/x\u2014y b", {{"a.com/x\u2014y", "https://a.com/x--y/"}}},
        {"https://a.com/1-2 -> https://b.com/x--y", "a.com/1\u20132 \u2192 b.com/x\u2014y",
         {{"a.com/1\u20132", "https://a.com/1-2"}, {"b.com/x\u2014y", "https://b.com/x--y"}}},
        {"#f00 -> https://a.com/a--b/ \"q\"", "#f00 \u25CF \u2192 a.com/a\u2014b \u201Cq\u201D",
         {{"a.com/a\u2014b", "https://a.com/a--b/"}}},
        {"Mail \"me@example.com\" (c) 2024", "Mail \u201Cme@example.com\u201D \u00A9 2024",
         {{"me@example.com", "mailto:me@example.com"}}},
        {"me@example.com...", "me@example.com\u2026", {{"me@example.com", "mailto:me@example.com"}}},
        // Every kind of link: hosts with and without "www.", a port, the
        // program's own addresses.
        {"www.example.org/a--b/1-2 ok", "www.example.org/a\u2014b/1\u20132 ok",
         {{"www.example.org/a\u2014b/1\u20132", "http://www.example.org/a--b/1-2"}}},
        {"example.com:8080/x-1-2 ok", "example.com:8080/x-1\u20132 ok",
         {{"example.com:8080/x-1\u20132", "http://example.com:8080/x-1-2"}}},
        {"tessaly://x-callback-url/add-text?title=Plan--2&text=1/2",
         "tessaly://x-\u200Bcallback-\u200Burl/add-\u200Btext",
         {{"tessaly://x-\u200Bcallback-\u200Burl/add-\u200Btext",
           "tessaly://x-callback-url/add-text?title=Plan--2&text=1/2"}}},
        // What the typography makes look like a link is none as written.
        {"...example.com", "\u2026example.com", {}},
        {"example.com--foo", "example.com\u2014foo", {}},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.text);
        AttributedTextRequest r = request(QString::fromUtf8(c.text));
        r.inlineFormattingDisabled = true;
        r.smartTypography = true;
        const AttributedText text = AttributedTextBuilder::build(r);
        EXPECT_EQ(text.styled.text, QString::fromUtf8(c.shown));
        EXPECT_EQ(shownLinks(text), c.links);

        r.smartTypography = false;
        QStringList plain;
        for (const ShownLink &link : shownLinks(AttributedTextBuilder::build(r)))
            plain.push_back(link.url);
        QStringList expected;
        for (const ShownLink &link : c.links)
            expected.push_back(link.url);
        EXPECT_EQ(plain, expected);
    }

    // Inline markers go before the links are found, and the formats and
    // the typography both move them.
    AttributedTextRequest formatted = request(QStringLiteral("**mail** user--x@example.com *or* https://a.com/a->b"));
    formatted.smartTypography = true;
    const AttributedText text = AttributedTextBuilder::build(formatted);
    EXPECT_EQ(text.styled.text, QStringLiteral("mail user\u2014x@example.com or a.com/a\u2192b"));
    EXPECT_EQ(shownLinks(text), (QList<ShownLink>{{"user\u2014x@example.com", "mailto:user--x@example.com"},
                                                  {"a.com/a", "https://a.com/a-"}}));
}

TEST(AttributedTextBuilder, InlineMarkersInsideAnAddressMakeNoLinkToAnotherOne)
{
    // Each text with the inline formatting on: what it shows and its links.
    // An address is opened as written or not at all; markers around a link
    // still format it.
    const LinkCase cases[] = {
        {"mail user*x*@example.com now", "mail userx@example.com now", {}},
        {"see https://example.com/a*b*c now", "see https://example.com/abc now", {}},
        {"see https://example.com/`x`/y now", "see https://example.com/x/y now", {}},
        {"see https://example.com/a**b** now", "see https://example.com/ab now", {}},
        {"see https://example.com/a\\*b now", "see https://example.com/a*b now", {}},
        {"see https://example.com/a*b now", "see example.com/a*b now",
         {{"example.com/a*b", "https://example.com/a*b"}}},
        {"mail *me@example.com* or **https://example.com/x**", "mail me@example.com or example.com/x",
         {{"me@example.com", "mailto:me@example.com"}, {"example.com/x", "https://example.com/x"}}},
        {"*a* https://example.com/b *c*", "a example.com/b c", {{"example.com/b", "https://example.com/b"}}},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.text);
        for (const bool typography : {false, true}) {
            AttributedTextRequest r = request(QString::fromUtf8(c.text));
            r.smartTypography = typography;
            const AttributedText text = AttributedTextBuilder::build(r);
            EXPECT_EQ(text.styled.text, QString::fromUtf8(c.shown));
            EXPECT_EQ(shownLinks(text), c.links);
        }
    }
}

TEST(AttributedTextBuilder, LabelsTakeTheFormatAtTheStartOfTheLink)
{
    AttributedTextRequest r = request(QStringLiteral("*https://example.com/x/?a=1* after"));
    const AttributedText text = AttributedTextBuilder::build(r);
    ASSERT_EQ(text.styled.text, QStringLiteral("example.com/x after"));
    for (int at = 0; at < 13; ++at)
        EXPECT_TRUE(formatAt(text, at).font().italic()) << at;
    EXPECT_FALSE(formatAt(text, 14).font().italic());
    // The base range still covers the whole, shorter text.
    EXPECT_EQ(text.styled.formats.first().start + text.styled.formats.first().length, text.styled.text.size());
}

TEST(AttributedTextBuilder, RepeatsComeFromTheCache)
{
    AttributedTextRequest r = request(QStringLiteral("cached **text** -> %1").arg(QUuid::createUuid().toString()));
    r.smartTypography = true;
    const auto first = AttributedTextBuilder::make(r);
    EXPECT_EQ(AttributedTextBuilder::make(r), first);
    // Another size is another text, but shares the parse.
    r.fontSize = 20;
    const auto larger = AttributedTextBuilder::make(r);
    EXPECT_NE(larger, first);
    EXPECT_EQ(larger->styled.text, first->styled.text);
    EXPECT_EQ(larger->baseFont.pixelSize(), 20);
    // Equal colours made differently are one key; -0 is the size 0.
    r.renderedTextColor = QColor(1, 2, 3);
    const auto coloured = AttributedTextBuilder::make(r);
    r.renderedTextColor = QColor::fromRgbF(1 / 255.f, 2 / 255.f, 3 / 255.f);
    EXPECT_EQ(AttributedTextBuilder::make(r), coloured);
    r.fontSize = 0.0;
    const auto zero = AttributedTextBuilder::make(r);
    r.fontSize = -0.0;
    EXPECT_EQ(AttributedTextBuilder::make(r), zero);
    // Switching a setting never serves the old text.
    r.smartTypography = false;
    r.inlineFormattingDisabled = true;
    EXPECT_TRUE(AttributedTextBuilder::make(r)->styled.text.contains(QStringLiteral("**text**")));
}

TEST(AttributedTextBuilder, LongLinesOfManyLinksAndHostileCharacters)
{
    // Thousands of labelled links on one line, each over its own label.
    QString line;
    for (int i = 0; i < 3000; ++i)
        line += QStringLiteral("#%1 https://a%2.com/p/ ").arg(i % 2 ? QStringLiteral("fff") : QStringLiteral("x"))
                    .arg(i);
    AttributedTextRequest r = request(line);
    r.smartTypography = true;
    const AttributedText text = AttributedTextBuilder::build(r);
    ASSERT_EQ(text.links.size(), 3000);
    for (int i = 0; i < 3000; ++i) {
        const TextLink &link = text.links[i];
        ASSERT_EQ(text.styled.text.sliced(link.start, link.length), QStringLiteral("a%1.com/p").arg(i)) << i;
        ASSERT_EQ(link.url, QUrl(QStringLiteral("https://a%1.com/p/").arg(i)));
    }

    // Lone surrogates, controls and right-to-left marks: no crash, ranges
    // inside the text.
    const QString hostile = QString(QChar(char16_t(0xDC00))) + QStringLiteral("**\u202Ehttps://a.com/\u0000x**")
                            + QChar(char16_t(0xD800)) + QStringLiteral("`") + QStringLiteral("x").repeated(100000);
    for (const bool inlineOff : {false, true}) {
        AttributedTextRequest h = request(hostile);
        h.smartTypography = true;
        h.inlineFormattingDisabled = inlineOff;
        const AttributedText built = AttributedTextBuilder::build(h);
        for (const QTextLayout::FormatRange &range : built.styled.formats) {
            ASSERT_GE(range.start, 0);
            ASSERT_LE(range.start + range.length, built.styled.text.size());
        }
        ASSERT_EQ(built.links.size(), 1);
        EXPECT_EQ(built.styled.text.sliced(built.links[0].start, built.links[0].length), QStringLiteral("a.com"));
    }
}

TEST(AttributedTextBuilder, CachedTextsKeepNothingElseOfTheirNote)
{
    // The parser cuts a note's lines from shared blocks of its text; the
    // caches must not keep a block alive through one of its lines.
    struct Case {
        const char *name;
        QString line;
        bool inlineFormattingDisabled;
        bool smartTypography;
    };
    const QString unique = QUuid::createUuid().toString();
    const Case cases[] = {
        {"plain words", QStringLiteral("plain words ") + unique, false, false},
        {"inline formats", QStringLiteral("some *bold* and `code` ") + unique, false, false},
        {"markers kept", QStringLiteral("some *bold* ") + unique, true, false},
        {"smart typography", QStringLiteral("\"quoted\" -- words ") + unique, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString block = c.line + QStringLiteral("\nthe next line of the note\n") + QString(2000, QLatin1Char('z'));
        block.detach();
        std::shared_ptr<const AttributedText> made;
        {
            AttributedTextRequest r = request(LineText::sharedSlice(block, 0, c.line.size()));
            r.inlineFormattingDisabled = c.inlineFormattingDisabled;
            r.smartTypography = c.smartTypography;
            ASSERT_FALSE(block.isDetached()); // the line shares the block
            made = AttributedTextBuilder::make(r);
        }
        EXPECT_TRUE(block.isDetached());

        // The stored copy still answers for the same text.
        AttributedTextRequest again = request(QString(c.line));
        again.inlineFormattingDisabled = c.inlineFormattingDisabled;
        again.smartTypography = c.smartTypography;
        EXPECT_EQ(AttributedTextBuilder::make(again).get(), made.get());
    }
}

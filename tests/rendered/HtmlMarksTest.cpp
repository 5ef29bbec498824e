// Marks of the stylizer placed into an item's HTML fragment by position.

#include "rendered/HtmlTextPositions.h"
#include "rendered/TextStylizer.h"

#include "TessalyCore/HtmlEscaped.h"
#include "TessalyCore/InlineFormatter.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

const QString smallCapsOpen = QStringLiteral("<span style=\"font-variant:small-caps;text-transform:lowercase\">");
const QString spanClose = QStringLiteral("</span>");

QString swatch(const char *hex)
{
    return QStringLiteral("<span style=\"display:inline-block;width:0.7em;height:0.7em;border-radius:50%;"
                          "background:%1;vertical-align:middle;margin-left:0.2em\"></span>")
        .arg(QLatin1String(hex));
}

// The fragment of a stylized text as the rendered HTML makes it, with its
// marks.
QString markedHTML(const QString &source, bool inlineFormatting)
{
    const StylizationResult result = TextStylizer::stylize(source, TypographyLocale(QLocale(QLocale::English)));
    const QString html = inlineFormatting ? InlineFormatter::toHTML(result.text) : htmlEscaped(result.text);
    return TextStylizer::annotationsHTML(html, result.text, result.annotations);
}

} // namespace

TEST(HtmlMarks, EachMarkWrapsItsOwnCharacters)
{
    const struct {
        const char *name;
        const char *source;
        bool inlineFormatting;
        QString expected;
    } cases[] = {
        {"no marks: the fragment as it is", "a & b", false, QStringLiteral("a &amp; b")},
        // The swatch after "#189" must not land in the reference of "½".
        {"a code whose digits occur in a reference", "Mix #189 and 1/2 cup", false,
         QStringLiteral("Mix #189") + swatch("#118899") + QStringLiteral(" and &#189; cup")},
        {"a code in the digits of a quotation mark's reference", "\"#822\" and \"x\"", false,
         QStringLiteral("&#8220;#822") + swatch("#882222") + QStringLiteral("&#8221; and &#8220;x&#8221;")},
        {"the same word twice: each occurrence its own span", "NASA and NASA", false,
         smallCapsOpen + QStringLiteral("NASA") + spanClose + QStringLiteral(" and ") + smallCapsOpen
             + QStringLiteral("NASA") + spanClose},
        {"one code, both marks, well nested", "#ABCDEF", false,
         QStringLiteral("#") + smallCapsOpen + QStringLiteral("ABCDEF") + spanClose + swatch("#ABCDEF")},
        {"escaped characters before the mark", "<a> & \"q\" NASA", false,
         QStringLiteral("&lt;a&gt; &amp; &#8220;q&#8221; ") + smallCapsOpen + QStringLiteral("NASA") + spanClose},
        {"a character beyond the BMP before the mark", "\xF0\x9F\x98\x80 #fff", false,
         QStringLiteral("&#128512; #fff") + swatch("#FFFFFF")},
        {"inside formatting: the span goes inside the tags", "**NASA** now", true,
         QStringLiteral("<strong>") + smallCapsOpen + QStringLiteral("NASA") + spanClose
             + QStringLiteral("</strong> now")},
        {"marks after formatted text keep their places", "*a* #f00 NASA", true,
         QStringLiteral("<em>a</em> #f00") + swatch("#FF0000") + QStringLiteral(" ") + smallCapsOpen
             + QStringLiteral("NASA") + spanClose},
        {"a literal reference in the note is text", "&#189;", false,
         QStringLiteral("&amp;#189") + swatch("#118899") + QStringLiteral(";")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markedHTML(QString::fromUtf8(c.source), c.inlineFormatting), c.expected);
    }
}

TEST(HtmlMarks, MarksBeyondTheTextOrMissingFromTheFragmentAreLeftOut)
{
    const QString plain = QStringLiteral("ABC def");
    const QList<StylizationAnnotation> marks{
        StylizationAnnotation::smallCaps({0, 3}),
        StylizationAnnotation::smallCaps({5, 9}),                  // past the end
        StylizationAnnotation::colorSwatch({4, 0}, 0xFF0000),      // empty
        StylizationAnnotation::colorSwatch({-1, 2}, 0xFF0000),     // before the start
    };
    EXPECT_EQ(TextStylizer::annotationsHTML(htmlEscaped(plain), plain, marks),
              smallCapsOpen + QStringLiteral("ABC") + spanClose + QStringLiteral(" def"));
    // A fragment that lacks the text (the caller changed it) takes no mark.
    EXPECT_EQ(TextStylizer::annotationsHTML(QStringLiteral("xyz"), plain, marks), QStringLiteral("xyz"));

    // Inline formatting split the marked text with a tag, or removed a
    // marker inside it: that mark is left out, the others stay.
    const QString formatted = QStringLiteral("NA*SA* XYZ");
    const QList<StylizationAnnotation> split{StylizationAnnotation::smallCaps({0, 6}),
                                             StylizationAnnotation::smallCaps({0, 2}),
                                             StylizationAnnotation::smallCaps({7, 3})};
    EXPECT_EQ(TextStylizer::annotationsHTML(InlineFormatter::toHTML(formatted), formatted, split),
              smallCapsOpen + QStringLiteral("NA") + spanClose + QStringLiteral("<em>SA</em> ") + smallCapsOpen
                  + QStringLiteral("XYZ") + spanClose);
}

TEST(HtmlMarks, PositionsCountReferencesAsCharactersAndTagsAsNothing)
{
    // "a&b😀c" as escaped and tagged HTML.
    const QString plain = QStringLiteral("a&b\U0001F600c");
    const QString html = QStringLiteral("<p>a&amp;<em>b</em>&#128512;c</p>");
    const HtmlTextPositions positions(html, plain);
    EXPECT_EQ(positions.span({1, 1}), (Utf16Range{4, 5}));   // "&amp;"
    EXPECT_EQ(positions.span({3, 2}), (Utf16Range{19, 9}));  // the emoji's reference, both units
    EXPECT_EQ(positions.span({3, 3}), (Utf16Range{19, 10})); // emoji and "c"
    EXPECT_FALSE(positions.span({1, 2}));                   // "&b": a tag between
    EXPECT_FALSE(positions.span({0, 0}));
    EXPECT_FALSE(positions.span({5, 2}));
    // A lone surrogate is escaped as the replacement character.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("AB");
    EXPECT_EQ(HtmlTextPositions(htmlEscaped(lone), lone).span({1, 2}), (Utf16Range{8, 2}));
}

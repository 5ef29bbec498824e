// HTML and Markdown rendering of a whole note: the page well nested, and no
// element or attribute other than the renderer's own, whatever the note holds.

#include "FuzzCheck.h"
#include "HtmlShape.h"

#include "TessalyCore/PrefixMapping.h"
#include "TessalyCore/TessalyRenderer.h"

// Turns one fuzz input into note text, renders it as an HTML page and checks the shape read back
// from that page, then puts the same text through the Markdown renderer. Only the two constant
// name sets outlive a call.
const QStringList tessaly::fuzz::seedCommands{QStringLiteral("render-html"), QStringLiteral("render-md"),
                                              QStringLiteral("rendered-html"), QStringLiteral("rendered-markdown"),
                                              QStringLiteral("html-page")};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tessaly;
    const std::optional<QString> text = fuzz::textOf(data, size);
    if (!text)
        return 0;
    // Built on the first call that gets this far and kept for later ones. An element newly written
    // by the renderer has to be added here, or the subset check below fails.
    static const QSet<QString> elements{
        QStringLiteral("html"),   QStringLiteral("head"), QStringLiteral("meta"),       QStringLiteral("title"),
        QStringLiteral("style"),  QStringLiteral("body"), QStringLiteral("article"),    QStringLiteral("h1"),
        QStringLiteral("h2"),     QStringLiteral("h3"),   QStringLiteral("p"),          QStringLiteral("div"),
        QStringLiteral("span"),   QStringLiteral("s"),    QStringLiteral("ul"),         QStringLiteral("ol"),
        QStringLiteral("li"),     QStringLiteral("pre"),  QStringLiteral("code"),       QStringLiteral("blockquote"),
        QStringLiteral("hr"),     QStringLiteral("img"),  QStringLiteral("figure"),     QStringLiteral("table"),
        QStringLiteral("tr"),     QStringLiteral("td"),   QStringLiteral("th"),         QStringLiteral("em"),
        QStringLiteral("strong"), QStringLiteral("br"),   QStringLiteral("script")};
    static const QSet<QString> attributes{QStringLiteral("alt"),     QStringLiteral("charset"), QStringLiteral("class"),
                                          QStringLiteral("content"), QStringLiteral("lang"),    QStringLiteral("name"),
                                          QStringLiteral("src"),     QStringLiteral("style")};
    // The first line, or the whole text when it has no line feed: "a\nb" gives "a". Note text thus
    // reaches the renderer as the title too.
    const QString title = text->section(QLatin1Char('\n'), 0, 0);
    const fuzz::HtmlShape shape =
        fuzz::htmlShape(TessalyRenderer::renderHTML(*text, PrefixMapping::defaults(), title));
    FUZZ_CHECK(shape.wellNested);
    // Given a set, contains() asks for a subset: {p, em} passes, {p, a} fails because "a" is not
    // listed.
    FUZZ_CHECK(elements.contains(shape.elements));
    FUZZ_CHECK(attributes.contains(shape.attributes));
    // The result is dropped, so this run can only show a crash or a failed assertion.
    TessalyRenderer::renderMarkdown(*text, PrefixMapping::defaults(), QStringLiteral("media"));
    return 0;
}

/*
 * Wraps an HTML fragment in a complete page whose head carries its style sheet inline. The page is
 * built as a list of parts that are joined at the end. Nothing is kept between calls, so the
 * result depends only on the two arguments and the constant style sheet.
 */
#include "HtmlPage.h"

#include "TessalyCore/HtmlEscaped.h"

#include <QStringList>

namespace tessaly {

namespace {

// Plain ASCII, which is why fromLatin1() reads it unchanged. It is placed between the style tags
// unescaped, so it must not contain a closing style tag.
const char styleSheet[] = "body {\n"
                          "    font-family: -apple-system, BlinkMacSystemFont, 'Helvetica Neue', sans-serif;\n"
                          "    font-size: 15px;\n"
                          "    line-height: 1.5;\n"
                          "    color: #1D1D1F;\n"
                          "    max-width: 680px;\n"
                          "    margin: 0 auto;\n"
                          "    padding: 16px;\n"
                          "}\n"
                          "h1 { font-size: 1.6em; margin: 1em 0 0.4em; border-bottom: 1px solid #E0E0E0; "
                          "padding-bottom: 4px; }\n"
                          "h2 { font-size: 1.3em; margin: 0.9em 0 0.3em; border-bottom: 1px solid #E0E0E0; "
                          "padding-bottom: 3px; }\n"
                          "h3 { font-size: 1.1em; margin: 0.8em 0 0.2em; }\n"
                          "p { margin: 0.4em 0; }\n"
                          "ul, ol { margin: 0.4em 0; padding-left: 1.5em; }\n"
                          "li { margin: 0.2em 0; }\n"
                          "pre {\n"
                          "    background-color: #F5F5F5;\n"
                          "    padding: 10px 14px;\n"
                          "    font-family: 'SF Mono', Menlo, monospace;\n"
                          "    font-size: 0.88em;\n"
                          "    white-space: pre-wrap;\n"
                          "    margin: 0.5em 0;\n"
                          "}\n"
                          "code { font-family: 'SF Mono', Menlo, monospace; font-size: 0.88em; }\n"
                          "table { border-collapse: collapse; margin: 0.5em 0; width: 100%; }\n"
                          "th { background-color: #F0F0F0; text-align: left; padding: 6px 10px; border: 1px solid "
                          "#E8E8E8; font-weight: 600; }\n"
                          "td { padding: 6px 10px; border: 1px solid #E8E8E8; }\n"
                          "img { max-width: 100%; }";

} // namespace

// The title is taken as text and the body as markup: only the title is escaped, so a caller
// holding plain text for the body has to escape it first.
QString HtmlPage::htmlDocument(const QString &title, const QString &body)
{
    // Two parts to begin with. An empty title ends in four parts and three line feeds, any other
    // title in five parts and four.
    QStringList parts{QStringLiteral("<!DOCTYPE html>"),
                      QStringLiteral("<html><head><meta charset=\"utf-8\"><style>") + QString::fromLatin1(styleSheet)
                          + QStringLiteral("</style></head><body>")};
    if (!title.isEmpty())
        parts.push_back(QStringLiteral("<h1>") + htmlEscaped(title) + QStringLiteral("</h1>"));
    // Added even when empty, which then leaves a blank line before the closing tags.
    parts.push_back(body);
    parts.push_back(QStringLiteral("</body></html>"));
    return parts.join(QLatin1Char('\n'));
}

} // namespace tessaly

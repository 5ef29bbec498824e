/*
 * Builds a complete HTML document as text and makes CSS colour texts from numeric components. The
 * two public functions share no state: a caller can turn its colours into text with hexColor and
 * pass them to buildHTML, which places them in the style sheet. Of the four inputs only the title
 * is escaped; the body and both colours go in exactly as given.
 */
#include "PrintPage.h"

#include <QStringList>

namespace tessaly {

namespace {

// Takes the title by value because replace() edits the string in place; the caller's copy stays as
// it was. Quotes are left alone, since the result stands between tags and not inside an attribute.
QString escapedTitle(QString title)
{
    // The ampersand must go first: "a<b" becomes "a&lt;b", and a later ampersand pass would turn
    // that into "a&amp;lt;b", which shows the entity's letters instead of the sign.
    return title.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

} // namespace

// The body must already be HTML, and each colour must be a valid CSS value, as it lands directly
// before a semicolon in a style rule.
QString PrintPage::buildHTML(const QString &body, const QString &title, const QString &headingColor,
                             const QString &linkColor)
{
    // Each entry is one line of the page, except that a body with line breaks of its own spans
    // several. An empty body leaves an empty line between its tags.
    const QStringList lines = {
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset=\"utf-8\">"),
        QStringLiteral("<title>") + escapedTitle(title) + QStringLiteral("</title>"),
        QStringLiteral("<style>"),
        QStringLiteral("    @page { margin: 0.5in; }"),
        QStringLiteral("    body {"),
        QStringLiteral("        font-family: -apple-system, BlinkMacSystemFont, \"Helvetica Neue\", sans-serif;"),
        QStringLiteral("        font-size: 12pt;"),
        QStringLiteral("        line-height: 1.5;"),
        QStringLiteral("        color: #222222;"),
        QStringLiteral("        background: white;"),
        QStringLiteral("        max-width: 100%;"),
        QStringLiteral("    }"),
        QStringLiteral("    h1, h2, h3, h4 {"),
        QStringLiteral("        color: ") + headingColor + QStringLiteral(";"),
        QStringLiteral("        margin-top: 1em;"),
        QStringLiteral("        margin-bottom: 0.3em;"),
        QStringLiteral("    }"),
        QStringLiteral("    a { color: ") + linkColor + QStringLiteral("; }"),
        QStringLiteral("    pre, code {"),
        QStringLiteral("        font-family: Menlo, Monaco, monospace;"),
        QStringLiteral("        font-size: 10pt;"),
        QStringLiteral("        background: #f5f5f5;"),
        QStringLiteral("        padding: 2px 4px;"),
        QStringLiteral("        border-radius: 3px;"),
        QStringLiteral("    }"),
        QStringLiteral("    pre {"),
        QStringLiteral("        padding: 8px 12px;"),
        QStringLiteral("        overflow-x: auto;"),
        QStringLiteral("    }"),
        QStringLiteral("    blockquote {"),
        QStringLiteral("        border-left: 3px solid #ccc;"),
        QStringLiteral("        margin-left: 0;"),
        QStringLiteral("        padding-left: 12px;"),
        QStringLiteral("        color: #555;"),
        QStringLiteral("    }"),
        QStringLiteral("    img { max-width: 100%; height: auto; }"),
        QStringLiteral("    table {"),
        QStringLiteral("        border-collapse: collapse;"),
        QStringLiteral("        width: 100%;"),
        QStringLiteral("    }"),
        QStringLiteral("    th, td {"),
        QStringLiteral("        border: 1px solid #ddd;"),
        QStringLiteral("        padding: 6px 8px;"),
        QStringLiteral("        text-align: left;"),
        QStringLiteral("    }"),
        QStringLiteral("    @media print {"),
        QStringLiteral("        body { -webkit-print-color-adjust: exact; }"),
        QStringLiteral("    }"),
        QStringLiteral("</style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        body,
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString PrintPage::hexColor(double red, double green, double blue)
{
    // Padding keeps two digits for small values: 0.02 gives 5.1, cut to 5 and written "05".
    // Without it the colour would have too few digits. Nothing is clamped, so components must
    // already lie between 0 and 1.
    const auto component = [](double value) { return QString::number(int(value * 255), 16).rightJustified(2, QLatin1Char('0')); };
    // For example, 1, 0.5 and 0.02 give "#ff7f05".
    return QLatin1Char('#') + component(red) + component(green) + component(blue);
}

} // namespace tessaly

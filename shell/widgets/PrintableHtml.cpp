#include "PrintableHtml.h"

#include "PrintPictures.h"

#include <QFont>
#include <QFontInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

using Declarations = QHash<QString, QString>;

// Each rule of the page's style sheet by its selector as written ("pre,
// code"), innermost rules only (a rule inside @media counts under its own
// selector).
QHash<QString, Declarations> rulesOf(const QString &styleSheet)
{
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
    QHash<QString, Declarations> rules;
    for (const QRegularExpressionMatch &match : rule.globalMatch(styleSheet)) {
        Declarations &declarations = rules[match.captured(1).simplified()];
        for (const QString &declaration : match.captured(2).split(QLatin1Char(';'))) {
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon > 0)
                declarations.insert(declaration.first(colon).trimmed().toLower(),
                                    declaration.sliced(colon + 1).trimmed());
        }
    }
    return rules;
}

// "8px 12px" and the other CSS shorthands of one to four values as the
// four sides' declarations, top, right, bottom and left.
QString sides(const QString &property, const QString &value)
{
    const QStringList v = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (v.isEmpty() || v.size() > 4)
        return {};
    const QString top = v[0];
    const QString right = v.value(1, top);
    const QString bottom = v.value(2, top);
    const QString left = v.value(3, right);
    return QStringLiteral("%1-top:%2; %1-right:%3; %1-bottom:%4; %1-left:%5;")
        .arg(property, top, right, bottom, left);
}

// "3px solid #ccc" as the width, style and colour of one side's border.
QString border(const QString &side, const QString &value)
{
    QString out;
    static const QStringList styles = {QStringLiteral("none"),   QStringLiteral("solid"), QStringLiteral("dashed"),
                                       QStringLiteral("dotted"), QStringLiteral("double"), QStringLiteral("groove"),
                                       QStringLiteral("ridge"),  QStringLiteral("inset"),  QStringLiteral("outset")};
    for (const QString &token : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString property = styles.contains(token.toLower()) ? QStringLiteral("style")
                                 : token.front().isDigit()         ? QStringLiteral("width")
                                                                   : QStringLiteral("color");
        out += QStringLiteral("border-%1-%2:%3; ").arg(side, property, token);
    }
    return out;
}

// A one-cell table as wide as the page around `content`, its cell styled.
QString oneCellTable(const QString &cellStyle, const QString &content)
{
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" "
                          "style=\"margin-top:12px; margin-bottom:12px;\"><tr><td style=\"")
        + cellStyle.trimmed() + QStringLiteral("\">") + content + QStringLiteral("</td></tr></table>");
}

// Every match of `pattern` in `text` replaced by what `replace` makes of it.
template <typename Replace>
QString replaced(const QString &text, const QRegularExpression &pattern, Replace replace)
{
    QString out;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text)) {
        out += QStringView(text).sliced(copied, match.capturedStart() - copied);
        out += replace(match);
        copied = match.capturedEnd();
    }
    out += QStringView(text).sliced(copied);
    return out;
}

QString withInstalledFamilies(const QString &styleSheet)
{
    static const QRegularExpression fontFamily(QStringLiteral("font-family\\s*:\\s*([^;}]+)"));
    return replaced(styleSheet, fontFamily, [](const QRegularExpressionMatch &match) {
        QStringList families;
        for (const QString &family : match.captured(1).split(QLatin1Char(','))) {
            const QString name = family.trimmed();
            const QString installed = PrintableHtml::installedFamily(name);
            if (!installed.isEmpty())
                families.push_back(QLatin1Char('"') + installed + QLatin1Char('"'));
            families.push_back(name);
        }
        return QStringLiteral("font-family: ") + families.join(QStringLiteral(", "));
    });
}

// The image element as drawn at most `width` CSS pixels wide: a local
// picture wider than that gets a width and height that keep its
// proportions. Others (and all with no width given) stay as they are. The
// picture's size is that of the picture decoded for printing when there is
// one (a refused picture prints as the failure symbol, at its own size);
// without decoded pictures the element stays as it is.
QString fittedPicture(const QString &element, qreal width, const PrintPictures *pictures)
{
    static const QRegularExpression source(QStringLiteral("\\bsrc=\"([^\"]*)\""));
    const QRegularExpressionMatch match = source.match(element);
    if (width <= 0 || !match.hasMatch() || element.contains(QLatin1String(" width=")))
        return element;
    // The renderer writes file URLs, escaped for HTML.
    QString reference = match.captured(1);
    reference.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
    const QUrl url(reference);
    if (!url.isLocalFile())
        return element;
    // Without them no file is read here: pictures are decoded through
    // ImageDecoder only.
    const QSize size = pictures ? pictures->picture(url).size() : QSize();
    if (!size.isValid() || size.width() <= width)
        return element;
    const int fittedWidth = int(width);
    const int fittedHeight = std::max(1, int(std::lround(size.height() * width / size.width())));
    QString fitted = element;
    fitted.insert(4, QStringLiteral(" width=\"%1\" height=\"%2\"").arg(fittedWidth).arg(fittedHeight));
    return fitted;
}

} // namespace

QString PrintableHtml::installedFamily(const QString &generic)
{
    QFont::StyleHint hint;
    if (generic == QLatin1String("monospace"))
        hint = QFont::Monospace;
    else if (generic == QLatin1String("sans-serif"))
        hint = QFont::SansSerif;
    else if (generic == QLatin1String("serif"))
        hint = QFont::Serif;
    else
        return {};
    QFont font(generic);
    font.setStyleHint(hint);
    if (hint == QFont::Monospace)
        font.setFixedPitch(true);
    return QFontInfo(font).family();
}

QString PrintableHtml::forTextDocument(const QString &page, qreal textWidth, const PrintPictures *pictures)
{
    static const QRegularExpression style(QStringLiteral("<style>(.*?)</style>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch sheet = style.match(page);
    if (!sheet.hasMatch())
        return page;
    const QHash<QString, Declarations> rules = rulesOf(sheet.captured(1));
    const Declarations quote = rules.value(QStringLiteral("blockquote"));
    const Declarations pre = rules.value(QStringLiteral("pre"));
    const Declarations preAndCode = rules.value(QStringLiteral("pre, code"));
    const Declarations table = rules.value(QStringLiteral("table"));

    QString quoteCell;
    if (quote.contains(QStringLiteral("border-left")))
        quoteCell += border(QStringLiteral("left"), quote.value(QStringLiteral("border-left")));
    if (quote.contains(QStringLiteral("padding-left")))
        quoteCell += QStringLiteral("padding-left:") + quote.value(QStringLiteral("padding-left")) + QLatin1Char(';');
    if (quote.contains(QStringLiteral("color")))
        quoteCell += QStringLiteral(" color:") + quote.value(QStringLiteral("color")) + QLatin1Char(';');

    QString codeCell;
    const QString background = pre.value(QStringLiteral("background"), preAndCode.value(QStringLiteral("background")));
    if (!background.isEmpty())
        codeCell += QStringLiteral("background-color:") + background + QStringLiteral("; ");
    codeCell += sides(QStringLiteral("padding"),
                      pre.value(QStringLiteral("padding"), preAndCode.value(QStringLiteral("padding"))));

    QString body = page.sliced(sheet.capturedEnd());
    static const QRegularExpression quotation(QStringLiteral("<blockquote>(.*?)</blockquote>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    body = replaced(body, quotation, [&](const QRegularExpressionMatch &match) {
        return oneCellTable(quoteCell, match.captured(1));
    });
    static const QRegularExpression preformatted(QStringLiteral("<pre>(.*?)</pre>"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    body = replaced(body, preformatted, [&](const QRegularExpressionMatch &match) {
        return oneCellTable(codeCell, QStringLiteral("<pre style=\"margin:0;\">") + match.captured(1)
                                          + QStringLiteral("</pre>"));
    });
    // A picture is a line of its own in the body: as a bare image after a
    // paragraph QTextDocument would set it on that paragraph's last line,
    // and it takes a paragraph of its own, one picture high (the page's line
    // height would add half the picture's height of blank paper below it).
    static const QRegularExpression picture(QStringLiteral("^[ \\t]*(<img\\b[^>]*>)[ \\t]*$"),
                                            QRegularExpression::MultilineOption);
    body = replaced(body, picture, [textWidth, pictures](const QRegularExpressionMatch &match) {
        return QStringLiteral("<p style=\"line-height:100%;\">") + fittedPicture(match.captured(1), textWidth, pictures)
            + QStringLiteral("</p>");
    });
    // Small capitals: the word is lower-cased and drawn in small capitals.
    // QTextDocument keeps only one of the two styles (the later one, lower
    // case), so the word goes in lower-cased and keeps the small capitals.
    static const QRegularExpression smallCaps(
        QStringLiteral("<span style=\"font-variant:small-caps;text-transform:lowercase\">([^<]*)</span>"));
    body = replaced(body, smallCaps, [](const QRegularExpressionMatch &match) {
        return QStringLiteral("<span style=\"font-variant:small-caps;\">") + match.captured(1).toLower()
            + QStringLiteral("</span>");
    });
    if (table.contains(QStringLiteral("width")))
        body.replace(QStringLiteral("<table>"),
                     QStringLiteral("<table width=\"") + table.value(QStringLiteral("width")) + QStringLiteral("\">"));

    return page.first(sheet.capturedStart(1)) + withInstalledFamilies(sheet.captured(1))
        + page.sliced(sheet.capturedEnd(1), sheet.capturedEnd() - sheet.capturedEnd(1)) + body;
}

} // namespace tessaly

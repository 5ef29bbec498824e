/*
 * Turns a math row's coloured runs into one rich-text string and shows it in a wrapping label.
 */
#include "PreviewMathView.h"

#include "themes/TextStyles.h"

namespace tessaly {

namespace {

// Writes opaque red as "rgba(255, 0, 0, 1.000)".
QString cssColor(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

} // namespace

PreviewMathView::PreviewMathView(const PreviewRow &row, QWidget *parent) : WrappedTextLabel(QString(), parent)
{
    // The runs are note text: escaped, so that nothing typed is read as markup.
    QString html;
    for (const PreviewRow::TextRun &run : row.mathRuns) {
        // Both values go into one arg call, so a "%1" typed in the note is not taken for a
        // placeholder.
        QString span = QStringLiteral("<span style=\"color: %1; white-space: pre-wrap;\">%2</span>")
                           .arg(cssColor(run.color), run.text.toHtmlEscaped());
        html += run.bold ? QLatin1String("<b>") + span + QLatin1String("</b>") : span;
    }
    setTextFormat(Qt::RichText);
    setText(html);
    setFont(TextStyles::font(14, QFont::Normal, true));
    setContentsMargins(0, 1, 0, 1);
}

} // namespace tessaly

#include "moc_PreviewMathView.cpp"

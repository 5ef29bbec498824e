/*
 * Paints a plain text through DrawnText and LineBands instead of QLabel's own painting, and
 * answers the layout with sizes that match it. The size hints go through heightForWidth(), which
 * adds the margins and room() to the height from linesHeight(), so a change to the vertical
 * placing in paintEvent() needs the same change there. linesHeight() remembers its last result in
 * mutable members because layouts ask again and again; painting lays the text out afresh.
 * takeOver() is separate: it swaps such labels into a message box that already has its texts.
 */
#include "DrawnTextLabel.h"

#include "DrawnText.h"
#include "LineBands.h"

#include "themes/FontRangesHighlighter.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tessaly {

DrawnTextLabel::DrawnTextLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setText(text);
}

void DrawnTextLabel::takeOver(QMessageBox *box)
{
    QLayout *layout = box->layout();
    if (!layout)
        return;
    const struct {
        const char *label;
        const char *drawn;
    } names[] = {{"qt_msgbox_label", "drawnMessageText"}, {"qt_msgbox_informativelabel", "drawnInformativeText"}};
    for (const auto &name : names) {
        auto *label = box->findChild<QLabel *>(QLatin1String(name.label), Qt::FindDirectChildrenOnly);
        if (!label)
            continue;
        auto *drawn = new DrawnTextLabel(label->text(), box);
        drawn->setObjectName(QLatin1String(name.drawn));
        drawn->setFont(label->font());
        drawn->setAlignment(label->alignment());
        drawn->setContentsMargins(label->contentsMargins());
        drawn->setWordWrap(true);
        // replaceWidget() hands back the old label's layout item, which the caller then owns.
        // Deleting the item leaves the label alive as a child of the box, so it has to be hidden
        // as well.
        delete layout->replaceWidget(label, drawn);
        label->hide();
    }
    // The details: the text itself, to select and copy.
    if (auto *details = box->findChild<QTextEdit *>())
        new FontRangesHighlighter(details->document());
}

void DrawnTextLabel::setElideMode(Qt::TextElideMode mode)
{
    // The size hints don't depend on the elide mode, so a repaint is enough and the layout isn't
    // told.
    m_elideMode = mode;
    update();
}

int DrawnTextLabel::room() const
{
    return text().isEmpty() ? 0 : LineBands::markRoom(font());
}

int DrawnTextLabel::linesHeight(int width) const
{
    if (text().isEmpty())
        return 0;
    // Without wrapping the height doesn't depend on the width, so each width shares the key 0. A
    // wrapping width is at least 1 and so never mistaken for that key, even when the margins leave
    // nothing. The initial m_measuredWidth of -1 matches neither, which forces the first
    // measurement.
    const int shownWidth = wordWrap() ? std::max(1, width) : 0;
    if (m_measuredWidth == shownWidth && m_measuredText == text() && m_measuredFont == font().key())
        return m_measuredHeight;
    QTextLayout layout;
    m_measuredHeight = DrawnText::layOut(layout, text(), font(), shownWidth > 0 ? shownWidth : 1e6, wordWrap());
    m_measuredWidth = shownWidth;
    m_measuredText = text();
    m_measuredFont = font().key();
    return m_measuredHeight;
}

bool DrawnTextLabel::hasHeightForWidth() const
{
    return wordWrap();
}

int DrawnTextLabel::heightForWidth(int width) const
{
    // `width` is the whole label's, margins included: at 200 with 10 aside on both sides, the text
    // is measured at 180.
    const QMargins margins = contentsMargins();
    const int aside = margins.left() + margins.right() + 2 * margin();
    const int above = margins.top() + margins.bottom() + 2 * margin();
    return above + room() + linesHeight(width - aside);
}

QSize DrawnTextLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int aside = margins.left() + margins.right() + 2 * margin();
    // Rounded up, so that the text isn't wrapped or cut for a fraction of a pixel.
    int width = int(std::ceil(DrawnText::width(text(), font())));
    // With an average character of 7 pixels the cap is 420: a text 900 wide asks for 420 and the
    // height of its wrapped lines, one 300 wide keeps its 300.
    if (wordWrap())
        width = std::min(width, fontMetrics().averageCharWidth() * widestLine);
    return QSize(width + aside, heightForWidth(width + aside));
}

QSize DrawnTextLabel::minimumSizeHint() const
{
    if (wordWrap())
        return sizeHint();
    // One line, cut to an ellipsis at the least.
    const QSize hint = sizeHint();
    const QMargins margins = contentsMargins();
    const int aside = margins.left() + margins.right() + 2 * margin();
    return QSize(std::min(hint.width(), int(std::ceil(DrawnText::width(QString(DrawnText::ellipsis), font()))) + aside),
                 hint.height());
}

void DrawnTextLabel::paintEvent(QPaintEvent *)
{
    if (text().isEmpty())
        return;
    QPainter painter(this);
    // Active even while the window is inactive, so the text only changes colour when the label is
    // disabled.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const int room = this->room();
    const Qt::Alignment alignment = this->alignment();
    if (!wordWrap()) {
        QRectF box = area.adjusted(0, room, 0, 0);
        if (!(alignment & Qt::AlignTop)) {
            // Centred in the label as long as the marks keep their room
            // above the line, else as near the middle as that allows.
            const QFontMetricsF metrics(font());
            // The gap above a centred line. Where the marks need more, the box loses twice the
            // shortfall at its top, which moves its centre down by the shortfall once. In a height
            // of 20 with a line of 16 the gap is 2; for a room of 5 the box starts 6 lower, and
            // the line centred in the remaining 14 begins at 5.
            const qreal spare = (area.height() - metrics.ascent() - metrics.descent()) / 2;
            box = area.adjusted(0, 2 * std::max<qreal>(0, room - spare), 0, 0);
        }
        DrawnText::drawLine(&painter, box, text(), font(),
                            (alignment & Qt::AlignHorizontal_Mask) | (alignment & Qt::AlignTop ? Qt::AlignTop : Qt::AlignVCenter),
                            QRectF(rect()), m_elideMode);
        return;
    }
    QTextLayout layout;
    const int height = DrawnText::layOut(layout, text(), font(), area.width(), true, alignment);
    // `top` is where the room begins, not the first line: room and lines are aligned as one block.
    // Centred in a height of 100, a room of 4 and lines of 36 give a top of 30 and text from 34 to
    // 70.
    qreal top = area.top();
    if (alignment & Qt::AlignVCenter)
        top += (area.height() - room - height) / 2;
    else if (alignment & Qt::AlignBottom)
        top = area.bottom() - room - height;
    layout.setPosition(QPointF(area.left(), top + room));
    // QRect::bottom() is the last row inside the rectangle, hence the 1 to reach the label's lower
    // edge.
    LineBands::draw(&painter, layout, {}, QRectF(rect()), room, rect().bottom() + 1);
}

} // namespace tessaly

#include "moc_DrawnTextLabel.cpp"

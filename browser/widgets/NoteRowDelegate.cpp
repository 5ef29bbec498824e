/*
 * Sizes, paints and hit-tests the rows of a list from model roles and a state object that belongs
 * to the caller. A row's height is reserved in sizeHint and filled in paint, so the offsets in the
 * two must agree. Drawing and clicking both take the button boxes from buttons(), which keeps what
 * is seen and what reacts in step. Renaming does not write to the model: the editor is filled
 * once, and the key filter reports the outcome as a signal.
 */
#include "NoteRowDelegate.h"

#include "browser/BrowserListModel.h"
#include "browser/RelativeAgeText.h"
#include "browser/SearchQuery.h"
#include "chrome/DrawnText.h"
#include "chrome/DrawnTextField.h"
#include "chrome/LineBands.h"
#include "documents/PreviewStyle.h"
#include "themes/TextStyles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessaly {

namespace {

using Kind = BrowserListModel::Kind;

constexpr int rowPadding = 4;
constexpr int buttonSpacing = 12;
// Between a symbol and the text of its label.
constexpr int symbolSpacing = 4;
constexpr int trashHeaderPadding = 8;
// Where the count starts on the trash header: after the triangle.
constexpr int triangleWidth = 14;

// The cast is unchecked: a missing role reads as 0, and a number outside the enum passes through
// to the switches.
Kind kindOf(const QModelIndex &index) { return Kind(index.data(BrowserListModel::kindRole).toInt()); }

// An invalid id becomes nullopt. Two empty optionals compare equal, so callers test the id itself
// before comparing it with the state.
std::optional<qint64> idOf(const QModelIndex &index)
{
    const QVariant id = index.data(BrowserListModel::noteIdRole);
    return id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

// The badges after a title: a pin, and a clock with a cross for a note that
// deletes itself. Drawn, so that they look the same on every desktop.
void drawPin(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(QPen(color, 1.2));
    p.setBrush(color);
    // In a box 7 wide and 10 high at the origin, the head is centred at (3.5, 3.5) with radius
    // 1.54 and the stem runs down to (3.5, 10).
    const QPointF head(box.center().x(), box.top() + box.height() * 0.35);
    p.drawEllipse(head, box.width() * 0.22, box.width() * 0.22);
    p.drawLine(head, QPointF(box.center().x(), box.bottom()));
    p.restore();
}

void drawTimer(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(QPen(color, 1.2));
    p.setBrush(Qt::NoBrush);
    // Inset by 1 so that the outer half of the 1.2 wide stroke stays within the box.
    const QRectF face = box.adjusted(1, 1, -1, -1);
    p.drawEllipse(face);
    p.drawLine(face.center(), QPointF(face.center().x(), face.top() + 2));
    p.drawLine(face.center(), QPointF(face.right() - 2, face.center().y()));
    p.restore();
}

} // namespace

// Keeps a reference to the state, not a copy: changes made by the caller show at the next call,
// and the state must outlive the delegate. The clock gives UTC until setNow replaces it.
NoteRowDelegate::NoteRowDelegate(const State &state, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_state(state)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
}

QFont NoteRowDelegate::titleFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(14);
    return font;
}

int NoteRowDelegate::titleTop()
{
    return std::max(rowPadding, LineBands::markRoom(titleFont()));
}

QFont NoteRowDelegate::captionFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    return font;
}

// The boxes are measured from this text, so measuring and drawing must pass the same two flags or
// a label will not fit its box.
QString NoteRowDelegate::buttonText(Button button, bool pinned, bool confirming)
{
    switch (button) {
    case Button::pin:
        return pinned ? tr("Unpin") : tr("Pin");
    case Button::rename:
        return tr("Rename");
    case Button::save:
        return tr("Save");
    case Button::remove:
        return confirming ? tr("Sure?") : tr("Delete");
    case Button::restore:
        return tr("Restore");
    case Button::emptyTrash:
        return tr("Empty Trash");
    }
    return {};
}

// An empty string means no symbol. A button that gains one also needs the extra width in
// buttons(), which adds it by hand for restore.
QString NoteRowDelegate::buttonSymbol(Button button)
{
    return button == Button::restore ? QStringLiteral("arrow.uturn.backward") : QString();
}

QRect NoteRowDelegate::trashHeaderLine(const QRect &rect)
{
    return rect.adjusted(horizontalPadding, trashHeaderPadding, -horizontalPadding, -trashHeaderPadding);
}

QRect NoteRowDelegate::trashSymbolRect(const QRect &rect)
{
    // The line is one caption high; the symbol is a square of that side.
    const QRect line = trashHeaderLine(rect);
    return QRect(line.left() + triangleWidth, line.top(), line.height(), line.height());
}

// Derives the boxes afresh from the row's kind and the current state; an empty list means the row
// has nothing to press. Callers must pass the same rectangle the row is painted in.
QList<std::pair<NoteRowDelegate::Button, QRect>> NoteRowDelegate::buttons(const QRect &rect,
                                                                          const QModelIndex &index) const
{
    QList<std::pair<Button, QRect>> result;
    const QFontMetrics caption(captionFont());
    const std::optional<qint64> id = idOf(index);
    const int height = caption.height();
    switch (kindOf(index)) {
    case Kind::note: {
        // Without the first test, a note with no id would match an empty highlight and show
        // buttons.
        if (!id || id != m_state.highlighted)
            return result;
        const bool pinned = index.data(BrowserListModel::pinnedRole).toBool();
        const bool confirming = id == m_state.confirmingDelete;
        int x = rect.left() + horizontalPadding;
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. In a row from 0 to
        // 59 with a caption 14 high, y is 42 and the text ends at 55, leaving 4 below.
        const int y = rect.bottom() - rowPadding - height + 1;
        for (Button button : {Button::pin, Button::rename, Button::save, Button::remove}) {
            const int width = caption.horizontalAdvance(buttonText(button, pinned, confirming));
            result.push_back({button, QRect(x, y, width, height)});
            // Boxes follow each other by label width: from 24, widths of 20 and 40 put the next
            // two at 56 and 108. A change from "Pin" to "Unpin" therefore shifts the buttons after
            // it.
            x += width + buttonSpacing;
        }
        return result;
    }
    case Kind::trashedNote: {
        // The symbol, a square one caption high, then the text.
        const int width = height + symbolSpacing + caption.horizontalAdvance(buttonText(Button::restore, false, false));
        // Right-aligned, with the + 1 for the inclusive right edge: in a row from 0 to 299, a
        // width of 60 gives a left of 216 and a last column of 275, which leaves 24 free.
        result.push_back({Button::restore, QRect(rect.right() - horizontalPadding - width + 1,
                                                 rect.center().y() - height / 2, width, height)});
        return result;
    }
    case Kind::trashHeader: {
        // A collapsed trash offers no button, so a click on its header counts as a click on the
        // row.
        if (!m_state.trashExpanded)
            return result;
        // On the header's line, level with the count.
        const QRect line = trashHeaderLine(rect);
        const int width = caption.horizontalAdvance(buttonText(Button::emptyTrash, false, false));
        result.push_back({Button::emptyTrash, QRect(line.right() - width + 1, line.top(), width, line.height())});
        return result;
    }
    case Kind::sectionHeader:
        return result;
    }
    // Reached only by a kind outside the enum.
    return result;
}

// The numbers mirror the offsets in paint; change them together, or text is cut off or gaps
// appear.
QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Asked of every row at each layout: the two heights are measured once.
    static const int caption = QFontMetrics(captionFont()).height();
    static const int titleHeight = QFontMetrics(titleFont()).height();
    static const int titleTop = NoteRowDelegate::titleTop();
    const int width = option.rect.width();
    switch (kindOf(index)) {
    case Kind::sectionHeader:
        return {width, 8 + caption + 2};
    case Kind::trashHeader:
        return {width, 8 + caption + 8};
    case Kind::trashedNote:
        // With a caption 14 high this is 20 without a deletion time and 34 with one, where the
        // second line starts at 18.
        return {width, 2 + caption + 2 + (index.data(BrowserListModel::deletedAtRole).isValid() ? caption : 0) + 2};
    case Kind::note: {
        // With a title top of 4, a title 20 high and a caption 14 high, a plain note takes 28, one
        // with a snippet 44, a highlighted one 46 and one with both 62.
        int height = titleTop + titleHeight + rowPadding;
        if (index.data(BrowserListModel::hasSnippetRole).toBool())
            height += 2 + caption;
        // The highlight changes the height, so the view has to lay the rows out again when it
        // moves.
        if (idOf(index) && idOf(index) == m_state.highlighted)
            height += 4 + caption;
        return {width, height};
    }
    }
    return {width, caption};
}

QColor NoteRowDelegate::bandColor(const QColor &selection)
{
    QColor band = selection;
    // Scales the alpha rather than replacing it: an opaque selection gives 0.3, a half transparent
    // one 0.15.
    band.setAlphaF(float(selection.alphaF() * 0.3));
    return band;
}

void NoteRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QPainter &p = *painter;
    // The view uses one painter for many rows, so font, pen and hints must not leak into the next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const QRect inner = rect.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const QFont caption = captionFont();
    const QFontMetrics captionMetrics(caption);
    const std::optional<qint64> id = idOf(index);
    // The colours the row's texts are drawn in: on the highlighted row's
    // band each is made to read on it as body text must.
    const bool onBand = kindOf(index) == Kind::note && id && id == m_state.highlighted;
    const auto ink = [&](const QColor &color) {
        if (!onBand || !m_state.background.isValid())
            return color;
        // The band is translucent, so the text is judged against the band laid over the list's
        // background, not against the band's own colour.
        return TextStyles::readableOn(color, TextStyles::over(bandColor(m_state.selection), m_state.background),
                                      4.5);
    };
    const QColor titleInk = ink(m_state.text);
    const QColor secondary = ink(m_state.secondary);
    const QColor accent = ink(m_state.accent);
    const QColor destructiveText = ink(m_state.destructive);

    auto drawButtons = [&] {
        for (const auto &[button, box] : buttons(rect, index)) {
            const bool pinned = index.data(BrowserListModel::pinnedRole).toBool();
            // The same test as in buttons(), so the label drawn is the one its box was measured
            // for.
            const bool confirming = id && id == m_state.confirmingDelete;
            const bool destructive = button == Button::remove || button == Button::emptyTrash;
            const QColor color = destructive ? destructiveText : secondary;
            // The text gives up the square and the gap on its left, which buttons() added to the
            // width: at a height of 14 the label starts 18 further right and still fits.
            QRect textBox = box;
            if (const QString symbol = buttonSymbol(button); !symbol.isEmpty()) {
                const int side = box.height();
                p.drawImage(QPoint(box.left(), box.top()),
                            PreviewStyle::symbol(symbol, color, side, p.device()->devicePixelRatioF()));
                textBox.setLeft(box.left() + side + symbolSpacing);
            }
            p.setFont(caption);
            p.setPen(color);
            p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, buttonText(button, pinned, confirming));
        }
    };

    switch (kindOf(index)) {
    case Kind::sectionHeader:
        p.setFont(caption);
        p.setPen(m_state.secondary);
        DrawnText::drawLine(&p, inner.adjusted(0, 8, 0, -2), index.data().toString(), caption,
                            Qt::AlignLeft | Qt::AlignVCenter, rect);
        break;
    case Kind::trashHeader: {
        p.setFont(caption);
        p.setPen(m_state.secondary);
        const QRect line = trashHeaderLine(rect);
        // A disclosure triangle, then the count.
        QPainterPath triangle;
        // Open, the triangle spans 0 to 8 from the line's left edge; closed, 2 to 7. Both end
        // before the symbol, which starts at 14.
        const QPointF c(line.left() + 4, line.center().y());
        if (m_state.trashExpanded) {
            triangle.moveTo(c + QPointF(-4, -2));
            triangle.lineTo(c + QPointF(4, -2));
            triangle.lineTo(c + QPointF(0, 3));
        } else {
            triangle.moveTo(c + QPointF(-2, -4));
            triangle.lineTo(c + QPointF(3, 0));
            triangle.lineTo(c + QPointF(-2, 4));
        }
        p.fillPath(triangle, m_state.secondary);
        // The "trash" symbol, then the count.
        const QRect symbol = trashSymbolRect(rect);
        p.drawImage(symbol.topLeft(),
                    PreviewStyle::symbol(QStringLiteral("trash"), m_state.secondary, symbol.height(),
                                         p.device()->devicePixelRatioF()));
        // Starts the count just past the symbol: with the line at 24 and the symbol's last column
        // at 51, the shift is 32 and the text starts at 56.
        p.drawText(line.adjusted(symbol.right() + 1 + symbolSpacing - line.left(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   index.data().toString());
        // Drawn last, since it changes the pen that the count relies on.
        drawButtons();
        break;
    }
    case Kind::trashedNote: {
        p.setFont(caption);
        p.setPen(m_state.secondary);
        // Keeps the text clear of the button, whose width is worked out as in buttons(). For a
        // caption 14 high and a label 42 wide, 72 is taken off the right: 14 + 4 + 42, and a gap
        // of 12.
        const QRect text = inner.adjusted(
            0, 2, -(captionMetrics.height() + symbolSpacing + captionMetrics.horizontalAdvance(tr("Restore"))) - 12, -2);
        DrawnText::drawLine(&p, QRect(text.left(), text.top(), text.width(), captionMetrics.height()),
                            index.data().toString(), caption, Qt::AlignLeft | Qt::AlignVCenter, rect);
        const QVariant deletedAt = index.data(BrowserListModel::deletedAtRole);
        // The same validity test as in sizeHint, which reserves this second line only when there
        // is a time to show.
        if (deletedAt.isValid()) {
            QColor faded = m_state.secondary;
            faded.setAlphaF(faded.alphaF() * 0.6);
            QFont small = caption;
            small.setPointSizeF(caption.pointSizeF() - 1);
            p.setFont(small);
            p.setPen(faded);
            p.drawText(QRect(text.left(), text.top() + captionMetrics.height() + 2, text.width(), captionMetrics.height()),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       tr("Deleted %1 ago").arg(relativeAgeText(deletedAt.toDateTime(), m_now())));
        }
        drawButtons();
        break;
    }
    case Kind::note: {
        const bool highlighted = id && id == m_state.highlighted;
        // Filled before anything else, or the band would tint the text.
        if (highlighted)
            p.fillRect(rect, bandColor(m_state.selection));
        const QFont title = titleFont();
        const QFontMetrics titleMetrics(title);
        const QString age = relativeAgeText(index.data(BrowserListModel::updatedAtRole).toDateTime(), m_now());
        const int ageWidth = captionMetrics.horizontalAdvance(age);
        const QRect titleLine(inner.left(), rect.top() + titleTop(), inner.width(), titleMetrics.height());
        p.setFont(caption);
        p.setPen(secondary);
        p.drawText(titleLine, Qt::AlignRight | Qt::AlignTop, age);

        const bool pinned = index.data(BrowserListModel::pinnedRole).toBool();
        const bool timed = index.data(BrowserListModel::timeToLiveRole).toBool();
        const int badge = captionMetrics.height();
        const int badges = (pinned ? badge + 4 : 0) + (timed ? badge + 4 : 0);
        // The title gets what the age, a gap of 8 and the badges leave: 300 wide with an age of 40
        // and two badges of 14 leaves 216. The lower bound of 0 keeps a narrow row from giving a
        // negative width.
        const int titleWidth = std::max(0, titleLine.width() - ageWidth - 8 - badges);
        p.setPen(titleInk);
        const qreal drawn =
            DrawnText::drawLine(&p, QRect(titleLine.left(), titleLine.top(), titleWidth, titleLine.height()),
                                index.data().toString(), title, Qt::AlignLeft | Qt::AlignVCenter, rect);
        // The badges follow the width actually drawn, not the width allowed. A title 100 wide
        // starting at 24 puts the first badge at 128 and a second at 146.
        qreal x = titleLine.left() + drawn + 4;
        const qreal badgeTop = titleLine.center().y() - badge / 2.0;
        if (pinned) {
            drawPin(p, QRectF(x, badgeTop, badge * 0.7, badge), secondary);
            x += badge + 4;
        }
        if (timed)
            drawTimer(p, QRectF(x, badgeTop, badge, badge), secondary);

        // The first free row under the title, as bottom() still belongs to it.
        int y = titleLine.bottom() + 1;
        const QVariant snippet = index.data(BrowserListModel::snippetRole);
        if (snippet.isValid()) {
            y += 2;
            const int count = index.data(BrowserListModel::matchCountRole).toInt();
            // Below two matches the text stays empty, takes no width and leaves the whole line to
            // the snippet.
            const QString countText = count >= 2 ? tr(" · %1 matches").arg(count) : QString();
            QFont small = caption;
            small.setPointSizeF(caption.pointSizeF() - 1);
            const int countWidth = QFontMetrics(small).horizontalAdvance(countText);
            // The query comes from a property of the view widget, not from the state; without a
            // widget it is empty.
            const QString query = option.widget ? option.widget->property("searchQuery").toString() : QString();
            qreal sx = inner.left();
            const qreal limit = inner.right() - countWidth;
            QFont bold = caption;
            bold.setBold(true);
            // The runs are laid end to end, each getting the room still left. From 24 to a limit
            // of 224, runs 80, 90 and 60 wide get 200, 120 and 30, so the third is shortened.
            for (const SearchQuery::Run &run : SearchQuery::emphasisRuns(snippet.toString(), query)) {
                const QFont &font = run.emphasised ? bold : caption;
                const qreal room = std::max<qreal>(0, limit - sx);
                const QString piece = DrawnText::elided(run.text, font, room);
                p.setPen(run.emphasised ? accent : secondary);
                sx += DrawnText::drawLine(&p, QRectF(sx, y, room, captionMetrics.height()), piece, font,
                                          Qt::AlignLeft | Qt::AlignTop, rect);
                // A shortened piece means the line is full; going on would put text after the cut.
                if (piece != run.text)
                    break;
            }
            if (!countText.isEmpty()) {
                p.setFont(small);
                p.setPen(secondary);
                // This overload takes the baseline, so the caption's ascent is added to align the
                // smaller count with the snippet, right after its last piece.
                p.drawText(QPointF(sx, y + captionMetrics.ascent()), countText);
            }
        }
        drawButtons();
        break;
    }
    }
    p.restore();
}

// Events answered with false are left to the view's own handling; the base class is not called.
bool NoteRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // Qt sends a press and a release before a double click, so receivers must expect the signal of
    // a single click first.
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            Q_EMIT rowDoubleClicked(index);
            return true;
        }
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    // The slack of 4 on each side leaves 4 free between neighbours 12 apart, so a point never
    // falls in two of a note's boxes.
    for (const auto &[button, box] : buttons(option.rect, index)) {
        // A little slack around the drawn text: the labels are small.
        if (box.adjusted(-4, -3, 4, 3).contains(at)) {
            // A row without an id reports -1, so receivers must not take the number for a note
            // unchecked.
            Q_EMIT buttonClicked(button, idOf(index).value_or(-1));
            return true;
        }
    }
    // Reached only when no box was hit, so a button press is not also reported as a row click.
    Q_EMIT rowClicked(index);
    return true;
}

QWidget *NoteRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *field = new DrawnTextField(parent);
    field->setObjectName(QStringLiteral("renameField"));
    field->setPlaceholderText(tr("Note title"));
    field->setFrame(false);
    field->setFont(titleFont());
    field->setAccessibleName(tr("Note title"));
    // The text is set here because setEditorData does nothing, which also keeps a model update
    // from overwriting what is being typed.
    field->setText(index.data().toString());
    // Without its own fill, the painted row would show through the field.
    field->setAutoFillBackground(true);
    return field;
}

void NoteRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &) const
{
    editor->setGeometry(option.rect.adjusted(horizontalPadding, 0, -horizontalPadding, 0));
}

// Return and Escape are consumed here and only signalled. Nothing in this filter closes the
// editor, so that falls to the receivers.
bool NoteRowDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The rename field commits on Return and cancels on Escape; losing the
    // focus does neither.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto *field = qobject_cast<DrawnTextField *>(object))
                Q_EMIT renameCommitted(field->text());
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Q_EMIT renameCancelled();
            return true;
        }
        // Skips the base class, which would commit and close the editor on Tab; the key goes on to
        // the field.
        return false;
    }
    // The base class would commit and close here.
    if (event->type() == QEvent::FocusOut)
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace tessaly

#include "moc_NoteRowDelegate.cpp"

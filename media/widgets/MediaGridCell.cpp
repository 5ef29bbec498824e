/*
 * Paints one file of the grid and turns clicks on it into calls on the shared model and state. The
 * cell holds only a copy of its item and the colours; whether it is selected, whether its deletion
 * awaits a second click and what its thumbnail is are asked of the model and the state each time.
 * The picture, marks and caption are painted by hand, while the action buttons are real child
 * widgets. heightFor, layoutButtons and paintEvent add up the same insets, spacings and caption
 * height, so a change to one must be made in all three.
 */
#include "MediaGridCell.h"

#include "chrome/DrawnText.h"
#include "chrome/PointingHandCursor.h"
#include "documents/PreviewStyle.h"
#include "media/MediaBrowserViewModel.h"
#include "media/MediaGridState.h"
#include "platform/DesktopServices.h"
#include "themes/TextStyles.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace tessaly {

namespace {

constexpr int actionRowHeight = 18;
constexpr int badgeInset = 4;
constexpr int orphanDot = 8;
constexpr int filmSymbolSize = 28;
constexpr int actionSpacing = 8;

QFont captionFont() { return TextStyles::font(TextStyles::TextStyle::caption2); }

int captionHeight() { return QFontMetrics(captionFont()).height(); }

const QColor orphanOrange(255, 149, 0);

} // namespace

MediaGridCell::MediaGridCell(const MediaFileItem &item, MediaBrowserViewModel &model, MediaGridState &state,
                             const Colors &colors, QWidget *parent)
    : QWidget(parent), m_item(item), m_model(model), m_state(state), m_colors(colors)
{
    setAccessibleName(item.filename);
    m_actions = new QWidget(this);
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(actionSpacing);
    const auto button = [&](const QString &text) {
        auto *b = new QPushButton(text, m_actions);
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(TextStyles::font(TextStyles::TextStyle::caption));
        b->setAccessibleName(text);
        PointingHandCursor::apply(b);
        row->addWidget(b);
        return b;
    };
    row->addStretch();
    m_insert = button(tr("Insert"));
    m_reveal = button(tr("Reveal"));
    m_delete = button(tr("Delete"));
    row->addStretch();
    connect(m_insert, &QPushButton::clicked, this, [this] { Q_EMIT insertRequested(m_item.id); });
    connect(m_reveal, &QPushButton::clicked, this, [this] { reveal(); });
    // Goes through the state's confirmation, which turns the button's text to "Sure?"; the context
    // menu deletes without it.
    connect(m_delete, &QPushButton::clicked, this, [this] { m_state.requestDelete(m_item); });

    // Every cell hears every arrival and repaints only for its own file.
    connect(&state, &MediaGridState::thumbnailArrived, this, [this](const QString &id) {
        if (id == m_item.id)
            QWidget::update();
    });
    // Arming one file's deletion can disarm another's, so each cell checks its button text again.
    connect(&state, &MediaGridState::confirmingDeleteIdChanged, this, [this] { refreshState(false); });
    setColors(colors);
    refreshState(true);
    // Asked for last, after the connection above is made, so that an early arrival is not missed.
    state.loadThumbnail(item);
}

// Asks for no new thumbnail, so the item must be the same file as before, with the same id.
void MediaGridCell::setItem(const MediaFileItem &item)
{
    m_item = item;
    refreshState(false);
}

bool MediaGridCell::isSelected() const { return m_model.selectedItemId() == m_item.id; }

void MediaGridCell::setColors(const Colors &colors)
{
    m_colors = colors;
    for (QPushButton *b : {m_insert, m_reveal, m_delete}) {
        QPalette p = b->palette();
        // Delete keeps its fixed red under every theme.
        p.setColor(QPalette::ButtonText, b == m_delete ? QColor(255, 59, 48) : colors.secondary);
        b->setPalette(p);
    }
    QWidget::update();
}

// At width 120 the square is 112, so the height is 4 + 112 + 4 + 4 = 124 plus the caption;
// selection adds 4 + 18, giving 146 plus the caption. The square never falls below 1, even for a
// width under the two insets.
int MediaGridCell::heightFor(int width, bool selected)
{
    const int square = qMax(1, width - 2 * inset);
    int height = inset + square + spacing + captionHeight() + inset;
    if (selected)
        height += spacing + actionRowHeight;
    return height;
}

// contextMenuEvent picks its entries by index from this list, so the order and the empty separator
// entry must stay in step with it.
QStringList MediaGridCell::contextMenuTexts()
{
    return {tr("Insert"), tr("Show in File Manager"), QString(), tr("Delete")};
}

void MediaGridCell::reveal() const { DesktopServices::current().revealFile(m_item.path); }

void MediaGridCell::select() { m_model.setSelectedItemId(m_item.id); }

// The cell has no connection to the model's selection; the action row follows it when setItem or a
// change of the armed file leads here.
void MediaGridCell::refreshState(bool relayout)
{
    const bool armed = m_state.confirmingDeleteId() == m_item.id;
    const QString text = armed ? tr("Sure?") : tr("Delete");
    m_delete->setText(text);
    m_delete->setAccessibleName(text);
    m_actions->setVisible(isSelected());
    if (relayout)
        layoutButtons();
    QWidget::update();
}

void MediaGridCell::layoutButtons()
{
    const int square = qMax(1, width() - 2 * inset);
    // At width 120 the row starts at 124 plus the caption height and ends 18 lower, which leaves
    // the inset of 4 below it in a selected cell.
    m_actions->setGeometry(inset, inset + square + spacing + captionHeight() + spacing, width() - 2 * inset,
                           actionRowHeight);
}

void MediaGridCell::resizeEvent(QResizeEvent *) { layoutButtons(); }

void MediaGridCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool selected = isSelected();
    if (selected) {
        QPainterPath whole;
        whole.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        p.fillPath(whole, TextStyles::withOpacity(m_colors.selection, 0.3));
    }

    const int side = qMax(1, width() - 2 * inset);
    const QRectF square(inset, inset, side, side);
    QPainterPath clip;
    clip.addRoundedRect(square, cornerRadius, cornerRadius);
    // The rounded clip is for the picture alone; restore() lifts it before the orphan dot and the
    // selection frame are drawn.
    p.save();
    p.setClipPath(clip);
    const QImage thumbnail = m_state.thumbnail(m_item.id);
    if (!thumbnail.isNull()) {
        // Cover the square, the overflow cut off.
        const QSizeF covered = QSizeF(thumbnail.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        // A 400 by 200 picture in a square of 112 grows to 224 by 112 and is centred, so 56 is cut
        // off at the left and at the right.
        const QRectF target(square.center().x() - covered.width() / 2, square.center().y() - covered.height() / 2,
                            covered.width(), covered.height());
        p.drawImage(target, thumbnail);
        if (m_item.isVideo) {
            const qreal size = TextStyles::size(TextStyles::TextStyle::caption2);
            p.drawImage(QPointF(square.left() + badgeInset, square.bottom() - badgeInset - size),
                        PreviewStyle::symbol(QStringLiteral("play.fill"), Qt::white, size));
        }
    } else if (m_item.isVideo) {
        const QImage film = PreviewStyle::symbol(QStringLiteral("film"), m_colors.secondary, filmSymbolSize);
        p.drawImage(QPointF(square.center().x() - filmSymbolSize / 2.0, square.center().y() - filmSymbolSize / 2.0),
                    film);
    } else {
        // The indeterminate progress indicator, at rest.
        const QPointF centre = square.center();
        for (int i = 0; i < 8; ++i) {
            QColor tick = m_colors.secondary;
            // Eight ticks, 45 degrees apart, rise from an opacity of 0.25 to 1. They stay for as
            // long as the state has no thumbnail for the file.
            tick.setAlphaF(0.25 + 0.75 * i / 7.0);
            p.setPen(QPen(tick, 2, Qt::SolidLine, Qt::RoundCap));
            const qreal angle = i * M_PI / 4;
            p.drawLine(centre + QPointF(std::cos(angle), std::sin(angle)) * 5,
                       centre + QPointF(std::cos(angle), std::sin(angle)) * 9);
        }
    }
    p.restore();
    if (m_item.isOrphaned()) {
        p.setPen(Qt::NoPen);
        p.setBrush(orphanOrange);
        p.drawEllipse(QRectF(square.right() - badgeInset - orphanDot, square.top() + badgeInset, orphanDot, orphanDot));
    }
    if (selected) {
        p.setPen(QPen(m_colors.accent, 2));
        // The pen is 2 wide and centred on its path, so the path moves in by 1 to keep the whole
        // frame inside the square.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(square.adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
    }

    // Set anew because the orphan dot leaves no pen and the frame leaves the accent one.
    p.setPen(m_colors.secondary);
    const QRect caption(inset, inset + side + spacing, width() - 2 * inset, captionHeight());
    DrawnText::drawLine(&p, caption, m_item.filename, captionFont(), Qt::AlignHCenter | Qt::AlignVCenter, rect(),
                        Qt::ElideMiddle);
}

void MediaGridCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        select();
    // QWidget's handler ignores the press, so it also reaches the grid behind the cell.
    QWidget::mousePressEvent(event);
}

void MediaGridCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    select();
    Q_EMIT insertRequested(m_item.id);
}

void MediaGridCell::contextMenuEvent(QContextMenuEvent *event)
{
    // No parent: the cell may go away with its file while the menu is open.
    QMenu menu;
    const QStringList texts = contextMenuTexts();
    // With the cell as context, these two connections end if the cell is destroyed while the menu
    // is open.
    menu.addAction(texts[0], this, [this] { Q_EMIT insertRequested(m_item.id); });
    menu.addAction(texts[1], this, [this] { reveal(); });
    menu.addSeparator();
    // Copies: the cell may go away with the file before the menu returns.
    const MediaFileItem item = m_item;
    MediaGridState *state = &m_state;
    QAction *remove = menu.addAction(texts[3]);
    QAction *chosen = menu.exec(event->globalPos());
    // exec() runs its own event loop, so from here on only the local copies are used. A dismissed
    // menu returns null, which never equals the delete action.
    if (chosen == remove)
        state->performDelete(item);
}

} // namespace tessaly

#include "moc_MediaGridCell.cpp"

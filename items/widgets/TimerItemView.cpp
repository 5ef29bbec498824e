/*
 * Shows a timer line as a card with an icon, a countdown, a phase name and dots, or with an error
 * text when the line gives no valid face. setItem parses the text into phases; tick turns the time
 * since the card was first shown into a face, from which painting, measuring and the accessible
 * value are taken. The card is subscribed to the shared tick only while it is visible and has
 * phases, and subscribing and unsubscribing have to stay paired. layoutIn places the parts both
 * for painting and for working out the height of a valid timer.
 */
#include "TimerItemView.h"

#include "ItemAccessibility.h"
#include "ItemViewContext.h"
#include "OutlineCard.h"

#include "documents/PreviewStyle.h"
#include "rendered/RenderSettings.h"
#include "themes/FontCatalog.h"
#include "themes/ItemCuts.h"
#include "themes/TextStyles.h"

#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// rowSpacing follows the icon; liveSpacing parts the countdown, the phase name and the dots.
constexpr int rowSpacing = 6;
constexpr int liveSpacing = 4;
constexpr int dotSize = 7;
constexpr int dotSpacing = 4;
constexpr int dotFadeMs = 200;

// Mixes each channel, alpha included, from the first colour at t 0 to the second at t 1; 0.2 and
// 1.0 at t 0.5 give 0.6.
QColor blend(const QColor &from, const QColor &to, qreal t)
{
    const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

// The height of a text wrapped to a width, at word boundaries where it can
// and anywhere in a word longer than the width.
qreal wrappedHeight(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    ItemCuts::keepCharactersWhole(layout);
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line has its height only once it is broken to a width, so the width is set first. It
        // is kept at 1 or more even when there is no room.
        line.setLineWidth(std::max<qreal>(1, width));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

TimerItemView::TimerItemView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    ItemAccessibility::combineChildren(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // tick works out the time from the clock and does not count its calls, so a missed or extra
    // one does not shift the countdown, and a moved clock can use the same slot.
    connect(&m_context.timerTick(), &TimerTick::ticked, this, &TimerItemView::tick);
    connect(&m_context, &ItemViewContext::clockMoved, this, &TimerItemView::tick);
    connect(&m_context, &ItemViewContext::themeChanged, this, &TimerItemView::restyle);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, &TimerItemView::restyle);
}

TimerItemView::~TimerItemView()
{
    // When QWidget's own destructor runs, this class's hideEvent is no longer reached, so the
    // subscription has to be given back here.
    if (m_subscribed)
        m_context.timerTick().unsubscribe();
}

void TimerItemView::setItem(const NoteItem &item, bool loops)
{
    // Only the text and the looping decide what is shown; other fields of the item are taken over
    // without parsing or repainting.
    const bool changed = !m_hasItem || item.content != m_item.content || loops != m_loops;
    m_item = item;
    m_hasItem = true;
    if (!changed)
        return;
    m_loops = loops;
    // Parsed once per text; every tick reuses the phases.
    m_phases = TimerRun::countablePhases(item.content);
    setAccessibleName((loops ? QStringLiteral("Looping timer: ") : QStringLiteral("Timer: ")) + item.content);
    m_previousDots.clear();
    updateSubscription();
    tick();
    updateGeometry();
    update();
}

void TimerItemView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set at the first show only, so hiding the card and showing it again does not restart the
    // countdown.
    if (!m_start)
        m_start = m_context.clock().now();
    updateSubscription();
    // No ticks were subscribed to while the card was hidden, so its face is brought up to date at
    // once.
    tick();
}

void TimerItemView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateSubscription();
}

void TimerItemView::updateSubscription()
{
    // Only a countdown on screen needs the tick.
    const bool wanted = isVisible() && m_phases.has_value();
    // Calls that change nothing end here, which keeps each subscribe matched by one unsubscribe
    // however often this runs.
    if (wanted == m_subscribed)
        return;
    m_subscribed = wanted;
    if (wanted)
        m_context.timerTick().subscribe();
    else
        m_context.timerTick().unsubscribe();
}

void TimerItemView::tick()
{
    if (!m_hasItem)
        return;
    // Seconds with their fraction, so 90500 ms give 90.5; before the first show no time has
    // passed.
    const double elapsed = m_start ? double(m_start->msecsTo(m_context.clock().now())) / 1000.0 : 0.0;
    TimerRun::Face face = TimerRun::face(m_item.content, m_phases, elapsed, m_loops);
    // A tick that does not alter the face causes no repaint.
    if (face == m_face)
        return;
    // The dots are blended index by index, so they fade only between two valid faces with the same
    // number of dots.
    const bool phaseMoved = m_face.valid && face.valid &&
                            (face.phaseIndex != m_face.phaseIndex || face.finished != m_face.finished) &&
                            face.dots.size() == m_face.dots.size();
    if (phaseMoved) {
        m_previousDots = m_face.dots;
        if (!m_dotFade) {
            m_dotFade = new QVariantAnimation(this);
            m_dotFade->setDuration(dotFadeMs);
            m_dotFade->setEasingCurve(QEasingCurve::InOutQuad);
            m_dotFade->setStartValue(0.0);
            m_dotFade->setEndValue(1.0);
            connect(m_dotFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                m_dotBlend = value.toReal();
                update();
            });
        }
        // A fade still running is cut short, and the new one starts from the dots of the face
        // being left.
        m_dotFade->stop();
        m_dotBlend = 0.0;
        m_dotFade->start();
    }
    // A new phase name may wrap onto more lines or fewer.
    const bool resized = face.valid != m_face.valid || face.phaseName != m_face.phaseName;
    // The old face is lost here, so its dots and the comparisons with it have to be taken before.
    m_face = std::move(face);
    if (resized)
        updateGeometry();
    ItemAccessibility::setValue(this, m_face.accessibleValue);
    update();
}

// Fonts and colours are read from the context at each layout and paint, so only the size and the
// picture need renewing.
void TimerItemView::restyle()
{
    updateGeometry();
    update();
}

QString TimerItemView::shownText() const
{
    if (!m_face.valid)
        return m_face.invalidText;
    return m_face.phaseName ? m_face.countdown + QLatin1Char(' ') + *m_face.phaseName : m_face.countdown;
}

double TimerItemView::fontSize() const
{
    return m_context.renderSettings().renderedFontSize();
}

QFont TimerItemView::invalidFont() const
{
    return TextStyles::font(fontSize());
}

TimerItemView::Layout TimerItemView::layoutIn(const QRectF &content) const
{
    // Icon and countdown keep their sizes. The phase name and the dots share
    // what is left: the name takes its own width, or half of that room when
    // the dots would not fit beside it in one row, and wraps in it; the dots
    // take the rest and wrap into as many rows as they need. So the name
    // always shows and no dot runs past the card's edge, however many
    // phases there are.
    Layout layout;
    const double s = fontSize();
    const qreal iconSize = s * 0.93;
    const qreal middle = content.top() + content.height() / 2.0;
    layout.icon = QRectF(content.left(), middle - iconSize / 2, iconSize, iconSize);
    qreal x = layout.icon.right() + rowSpacing;
    if (!m_face.valid)
        return layout;

    const QFontMetricsF digits(digitsFont());
    layout.countdown = QRectF(x, middle - digits.height() / 2, digits.horizontalAdvance(m_face.countdown), digits.height());
    x = layout.countdown.right() + liveSpacing;
    const qreal room = content.right() - x;
    const int dotCount = int(m_face.dots.size());
    // The room all dots need in one row, with the gap before them: 5 dots take 35 + 16 + 4 = 55,
    // and 20 dots take 140 + 76 + 4 = 220.
    const qreal oneRow = dotCount > 0 ? dotCount * dotSize + (dotCount - 1) * dotSpacing + liveSpacing : 0;
    if (m_face.phaseName) {
        const QFont font = nameFont();
        const qreal natural = QFontMetricsF(font).horizontalAdvance(*m_face.phaseName);
        // In a room of 200, 5 dots leave the name up to 145. 20 dots would leave it -20, so it may
        // take half the room, 100.
        const qreal share = dotCount > 0 ? std::max(room - oneRow, room / 2) : room;
        const qreal width = std::max<qreal>(1, std::min(natural, share));
        const qreal height = wrappedHeight(*m_face.phaseName, font, width);
        layout.name = QRectF(x, middle - height / 2, width, height);
        x = layout.name.right() + liveSpacing;
    }
    // This has to come before the clamp below, whose upper bound must not be less than its lower
    // bound of 1.
    if (dotCount == 0)
        return layout;
    const qreal area = content.right() - x;
    // The last dot in a row needs no gap after it, hence the spacing added to the area. With a
    // name 100 wide in a room of 200, 96 are left, and 100 / 11 gives 9 dots a row. At least one
    // dot is put in each row, however small the area.
    const int perRow = std::clamp(int(std::floor((area + dotSpacing) / (dotSize + dotSpacing))), 1, dotCount);
    // Division rounded up: 20 dots at 9 a row give 28 / 9, that is 3 rows.
    const int rows = (dotCount + perRow - 1) / perRow;
    // Centres the block of rows; 3 rows are 21 + 8 = 29 high and start 14.5 above the middle.
    const qreal top = middle - (rows * dotSize + (rows - 1) * dotSpacing) / 2.0;
    for (int i = 0; i < dotCount; ++i) {
        const int row = i / perRow;
        const int column = i % perRow;
        layout.dots.append(
            QRectF(x + column * (dotSize + dotSpacing), top + row * (dotSize + dotSpacing), dotSize, dotSize));
    }
    return layout;
}

QFont TimerItemView::digitsFont() const
{
    return FontCatalog::namedFont(FontCatalog::timerDigitsFamily, fontSize() * 0.85);
}

QFont TimerItemView::nameFont() const
{
    return FontCatalog::namedFont(FontCatalog::timerLabelFamily, fontSize());
}

// Uses the same content box as paintEvent, so these are the places where the dots are drawn.
QList<QRectF> TimerItemView::dotRects() const
{
    return layoutIn(QRectF(rect().marginsRemoved(OutlineCard::padding()))).dots;
}

QRectF TimerItemView::phaseNameRect() const
{
    return layoutIn(QRectF(rect().marginsRemoved(OutlineCard::padding()))).name;
}

int TimerItemView::contentHeight(int contentWidth) const
{
    const double s = fontSize();
    const int icon = int(std::ceil(s * 0.93));
    if (!m_face.valid) {
        const int textWidth = std::max(1, contentWidth - icon - rowSpacing);
        const QRect bounds = QFontMetrics(invalidFont())
                                 .boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, m_face.invalidText);
        return std::max(icon, bounds.height());
    }
    const int digits = QFontMetrics(digitsFont()).height();
    // The height is still being looked for, so the box has none; the parts are centred on 0 and
    // only their sizes are used.
    const Layout layout = layoutIn(QRectF(0, 0, std::max(1, contentWidth), 0));
    const int name = m_face.phaseName ? int(std::ceil(layout.name.height())) : 0;
    int dots = 0;
    // The dots are listed row by row, so the first lies in the top row and the last in the bottom
    // one.
    if (!layout.dots.isEmpty())
        dots = int(std::ceil(layout.dots.last().bottom() - layout.dots.first().top()));
    return std::max({icon, digits, name, dots});
}

int TimerItemView::heightForWidth(int width) const
{
    const QMargins padding = OutlineCard::padding();
    // The side padding comes off before the text is wrapped, and the top and bottom padding is
    // added to the result.
    return contentHeight(width - padding.left() - padding.right()) + padding.top() + padding.bottom();
}

QSize TimerItemView::sizeHint() const
{
    const int width = this->width() > 1 ? this->width() : 300;
    return QSize(width, heightForWidth(width));
}

QSize TimerItemView::minimumSizeHint() const
{
    // The width may shrink to nothing, but the height asked for is what the content needs at the
    // present width.
    return QSize(0, heightForWidth(std::max(width(), 1)));
}

void TimerItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = m_context.theme();
    const QRectF card(rect());
    OutlineCard::paint(painter, card, theme.color(Theme::timer));

    const QRectF content(rect().marginsRemoved(OutlineCard::padding()));
    const Layout layout = layoutIn(content);
    const QColor iconColor = theme.color(m_face.valid ? Theme::timer : Theme::mathError);
    const QImage icon =
        PreviewStyle::symbol(TimerRun::symbolName(m_loops), iconColor, layout.icon.width(), devicePixelRatioF());
    painter.drawImage(layout.icon.topLeft(), icon);

    if (!m_face.valid) {
        painter.setFont(invalidFont());
        painter.setPen(theme.color(Theme::mathError));
        const qreal x = layout.icon.right() + rowSpacing;
        const QRectF textBox(x, content.top(), std::max<qreal>(1, content.right() - x), content.height());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_face.invalidText);
        return;
    }

    // Nothing of the row is drawn past the card's padding.
    painter.setClipRect(content);
    const QFont digits = digitsFont();
    painter.setFont(digits);
    painter.setPen(theme.color(m_face.countdownRole));
    const QFontMetricsF digitMetrics(digits);
    // Text drawn at a point has its baseline there, so the ascent is added to the top of the box.
    painter.drawText(QPointF(layout.countdown.left(), layout.countdown.top() + digitMetrics.ascent()), m_face.countdown);
    if (m_face.phaseName) {
        painter.setFont(nameFont());
        painter.setPen(theme.color(m_face.phaseNameRole));
        QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
        // The same wrapping as in wrappedHeight; with another mode the lines might not fit the
        // height laid out for them.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        painter.drawText(layout.name, *m_face.phaseName, option);
    }

    painter.setPen(Qt::NoPen);
    const QList<QColor> colors = dotColors();
    for (int i = 0; i < colors.size() && i < layout.dots.size(); ++i) {
        painter.setBrush(colors.at(i));
        painter.drawEllipse(layout.dots.at(i));
    }
}

QList<QColor> TimerItemView::dotColors() const
{
    const Theme &theme = m_context.theme();
    QList<QColor> colors;
    for (int i = 0; i < m_face.dots.size(); ++i) {
        QColor color = theme.color(m_face.dots.at(i));
        // During a fade each dot is mixed from its former colour. Theme roles are kept and not
        // colours, so a theme change in the middle of a fade is followed.
        if (m_dotBlend < 1.0 && i < m_previousDots.size())
            color = blend(theme.color(m_previousDots.at(i)), color, m_dotBlend);
        colors.append(color);
    }
    return colors;
}

} // namespace tessaly

#include "moc_TimerItemView.cpp"

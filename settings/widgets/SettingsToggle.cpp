/*
 * Shows an on/off setting as a row of labels and paints the switch itself, inside the geometry of
 * an empty slot widget that the layout places. A click only emits toggled() with the opposite
 * value; the picture changes when the owner answers with setOn(). That call starts the position
 * animation, whose every change repaints the row. paintEvent() derives the knob's place and the
 * colour blend from that one position, using the colours setTheme() stored.
 */
#include "SettingsToggle.h"

#include "ButtonAccessible.h"

#include "chrome/AnimatedValue.h"
#include "chrome/PointingHandCursor.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessaly {

SettingsToggle::SettingsToggle(const QString &label, const std::optional<QString> &subtitle, const Theme &theme,
                               QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label))
    , m_switchSlot(new QWidget)
    , m_position(new AnimatedValue(0, this))
{
    // Before any accessible name is set: the first event caches the interface.
    ButtonAccessible::enable(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(m_label);
    // Without a subtitle no label is created and m_subtitle stays null, which setTheme() checks
    // for.
    if (subtitle) {
        m_subtitle = new QLabel(*subtitle);
        m_subtitle->setFont(TextStyles::font(TextStyles::TextStyle::caption));
        m_subtitle->setWordWrap(true);
        names->addWidget(m_subtitle);
    }
    // The stretch of 1 gives the names all spare width and so pushes the slot to the end of the
    // row.
    layout->addLayout(names, 1);
    m_switchSlot->setFixedSize(trackWidth, trackHeight);
    // The slot only reserves space; mouse events over it go to the row, which handles the click.
    m_switchSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_switchSlot, 0, Qt::AlignVCenter);
    PointingHandCursor::apply(this);
    setAccessibleName(label);
    setProperty("accessibleValue", QStringLiteral("Off"));
    connect(m_position, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    // Comes after the labels are built, since setTheme() also colours the subtitle.
    setTheme(theme);
}

void SettingsToggle::setOn(bool on)
{
    // Returns only if the animation is heading for the same end too. During a slide the target
    // already matches, so a repeated call doesn't restart it.
    if (on == m_on && m_position->target() == (on ? 1.0 : 0.0))
        return;
    m_on = on;
    setProperty("accessibleValue", on ? QStringLiteral("On") : QStringLiteral("Off"));
    // A hidden row gets a duration of 0, so a value set before the row is shown doesn't slide in
    // later.
    m_position->animateTo(on ? 1.0 : 0.0, isVisible() ? slideMs : 0, AnimatedValue::easeInOut());
    update();
}

double SettingsToggle::knobPosition() const { return m_position->value(); }

void SettingsToggle::setTheme(const Theme &theme)
{
    m_secondary = theme.color(Theme::secondary);
    // The settings page lies on the editor's background.
    m_page = theme.color(Theme::editorBackground);
    // The other colours are composited over the page colour or checked for contrast against it, so
    // it must be opaque and set before m_accent.
    m_page.setAlpha(255);
    // The accent fills the track: as a control's part it must stand 3:1
    // against the page (the plain link colour of a pale theme does not).
    m_accent = TextStyles::readableOn(theme.color(Theme::linkColor), m_page, 3.0);
    if (m_subtitle) {
        QPalette palette = m_subtitle->palette();
        palette.setColor(QPalette::WindowText, TextStyles::withOpacity(m_secondary, 0.6));
        m_subtitle->setPalette(palette);
    }
    update();
}

void SettingsToggle::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release, and only inside the row, so dragging off the row before letting go cancels
    // the click. m_on is not changed here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT toggled(!m_on);
}

// The slot is a direct child of the row, so its geometry is already in the coordinates
// paintEvent() draws in.
QRectF SettingsToggle::trackRect() const { return QRectF(m_switchSlot->geometry()); }

QColor SettingsToggle::trackColor(bool on) const
{
    return on ? m_accent : TextStyles::over(TextStyles::withOpacity(m_secondary, 0.1), m_page);
}

QColor SettingsToggle::knobColor(bool on) const
{
    return on ? m_page : TextStyles::over(TextStyles::withOpacity(m_secondary, 0.4), m_page);
}

void SettingsToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const double t = m_position->value();
    // Lays the on colour at opacity t over the off colour: 0 shows only off, 1 only on, and 0.5 an
    // even mix.
    const auto blend = [t](const QColor &off, const QColor &on) {
        return TextStyles::over(TextStyles::withOpacity(on, t), off);
    };
    const qreal radius = track.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(track, radius, radius);
    p.fillPath(capsule, blend(trackColor(false), trackColor(true)));
    // The off track's edge; the accent needs none.
    p.setPen(QPen(TextStyles::withOpacity(m_secondary, 0.3 * (1 - t)), 1));
    // A 1-pixel pen straddles its path, so the path moves in by half a pixel, and the radius with
    // it, to keep the edge inside the track.
    p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    // Leaves 3 pixels at each end: 36 - 14 - 6 = 16, so the knob's left edge runs from 3 to 19 and
    // its right edge stops at 33. Vertically 3 + 14 + 3 fills the height of 20.
    const qreal travel = track.width() - knob - 6;
    const QRectF circle(track.left() + 3 + travel * t, track.top() + 3, knob, knob);
    p.setPen(Qt::NoPen);
    p.setBrush(blend(knobColor(false), knobColor(true)));
    p.drawEllipse(circle);
}

} // namespace tessaly

#include "moc_SettingsToggle.cpp"

/*
 * Draws a text button whose pill changes strength under the pointer. Hover events start m_fill
 * towards a new opacity, each step of it asks for a repaint, and paintEvent() reads the value of
 * that moment. The theme's two colours are copied in setTheme(), so the theme need not outlive the
 * call.
 */
#include "SettingsResetButton.h"

#include "chrome/AnimatedValue.h"
#include "chrome/PointingHandCursor.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessaly {
namespace {

// The two opacities m_fill moves between; it starts at the resting one.
constexpr double restingFill = 0.08;
constexpr double hoveredFill = 0.1;

} // namespace

SettingsResetButton::SettingsResetButton(const QString &label, const Theme &theme, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_fill(new AnimatedValue(restingFill, this))
{
    QString escaped = label;
    // replace() works in place, hence the copy: "A & B" becomes "A && B" here while m_label keeps
    // the single "&" for drawing and for assistive technologies.
    setText(escaped.replace(QLatin1Char('&'), QStringLiteral("&&")));
    setAccessibleName(label);
    setFont(TextStyles::font(TextStyles::TextStyle::caption, QFont::Medium));
    // Without this attribute Qt sends no hover events and event() would never see the pointer.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    PointingHandCursor::apply(this);
    connect(m_fill, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    setTheme(theme);
}

void SettingsResetButton::setTheme(const Theme &theme)
{
    m_secondary = theme.color(Theme::secondary);
    m_text = theme.color(Theme::editorText);
    update();
}

double SettingsResetButton::fillOpacity() const { return m_fill->value(); }

// The theme's text colour: in its tertiary one, the faintest it has, the
// label read as a disabled button's, and the secondary one is still too
// faint for text this small on the tinted pill.
QColor SettingsResetButton::textColor() const { return m_text; }

QSize SettingsResetButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Leaves 12 pixels left and right and 6 above and below: a label 80 by 14 gives 104 by 26.
    return {metrics.horizontalAdvance(m_label) + 24, metrics.height() + 12};
}

bool SettingsResetButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        // A hidden button gets a duration of 0, as there is nobody to see a fade. The event still
        // goes on to the base class below.
        m_fill->animateTo(m_hovered ? hoveredFill : restingFill, isVisible() ? hoverFadeMs : 0,
                          AnimatedValue::easeInOut());
    }
    return QAbstractButton::event(event);
}

void SettingsResetButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(pill, TextStyles::withOpacity(m_secondary, m_fill->value()));
    p.setPen(textColor());
    p.setFont(font());
    // Draws m_label, not text(), whose doubled "&" would show as two without the mnemonic flag.
    p.drawText(rect(), Qt::AlignCenter, m_label);
}

} // namespace tessaly

#include "moc_SettingsResetButton.cpp"

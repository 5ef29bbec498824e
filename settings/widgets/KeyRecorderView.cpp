#include "KeyRecorderView.h"

#include "ButtonAccessible.h"

#include "chrome/PointingHandCursor.h"
#include "platform/KeyCodes.h"
#include "themes/TextStyles.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessaly {
namespace {

// The X11 key code of a key event: Qt reports it as the native scan code
// on the xcb platform only.
quint32 x11KeyCode(const QKeyEvent &event)
{
    return QGuiApplication::platformName() == QLatin1String("xcb") ? event.nativeScanCode() : 0;
}

} // namespace

KeyRecorderView::KeyRecorderView(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    // Before any accessible name is set: the first event caches the interface.
    ButtonAccessible::enable(this);
    setFixedSize(fieldWidth, fieldHeight);
    setFocusPolicy(Qt::ClickFocus);
    PointingHandCursor::apply(this);
    connect(&m_model, &ShortcutRecorderModel::stateChanged, this, [this] {
        // While recording, the settings view leaves Escape to this field.
        setProperty("capturesKeys", m_model.isRecording());
        updateAccessibility();
        update();
    });
    connect(&m_model, &ShortcutRecorderModel::beep, this, [] { QApplication::beep(); });
    updateAccessibility();
}

void KeyRecorderView::setTheme(const Theme &theme)
{
    m_theme = theme;
    update();
}

void KeyRecorderView::updateAccessibility()
{
    setAccessibleName(m_model.accessibleLabel());
    setProperty("accessibleValue", m_model.accessibleValue());
    if (const int needed = neededWidth(); needed != width())
        setFixedSize(needed, fieldHeight);
}

int KeyRecorderView::neededWidth() const
{
    const QFontMetrics metrics(textFont());
    return std::max(fieldWidth, metrics.horizontalAdvance(m_model.displayText()) + 2 * textPadding);
}

QFont KeyRecorderView::textFont()
{
    return TextStyles::font(12, QFont::Medium);
}

bool KeyRecorderView::event(QEvent *event)
{
    // Accepting the override makes the key come here as a key press instead
    // of triggering the window's shortcut.
    if (event->type() == QEvent::ShortcutOverride && m_model.isRecording()) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool KeyRecorderView::focusNextPrevChild(bool next)
{
    // While recording, Tab is a key to record, not a move of the focus.
    if (m_model.isRecording())
        return false;
    return QWidget::focusNextPrevChild(next);
}

void KeyRecorderView::keyPressEvent(QKeyEvent *event)
{
    if (!m_model.isRecording()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (ShortcutRecorderModel::isModifierKey(event->key()))
        return;
    const quint32 modifiers = KeyCombo::carbonModifiers(event->modifiers());
    m_model.pressKey(KeyCodes::fromKeyEvent(event->key(), x11KeyCode(*event)), modifiers);
    if (!m_model.isRecording())
        clearFocus();
}

void KeyRecorderView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (m_model.isRecording())
        return;
    m_model.click();
    setFocus(Qt::MouseFocusReason);
}

void KeyRecorderView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_model.focusLost();
}

void KeyRecorderView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_theme.isDark();
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    const QRectF field(rect());
    QPainterPath path;
    path.addRoundedRect(field.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    const bool recording = m_model.isRecording();
    p.fillPath(path, recording ? TextStyles::withOpacity(accent, 0.12)
                               : TextStyles::withOpacity(TextStyles::primaryText(dark), 0.1));
    if (recording)
        p.strokePath(path, QPen(TextStyles::withOpacity(accent, 0.5), 1));
    QColor text = TextStyles::primaryText(dark);
    if (recording)
        text = TextStyles::secondaryText(dark);
    else if (!m_model.keyCombo())
        text = TextStyles::withOpacity(TextStyles::primaryText(dark), 0.3);
    p.setPen(text);
    p.setFont(textFont());
    p.drawText(field, Qt::AlignCenter, m_model.displayText());
}

} // namespace tessaly

#include "moc_KeyRecorderView.cpp"

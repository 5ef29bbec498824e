/*
 * Adds two painted layers to a QLineEdit, a rounded fill beneath the text and an error ring above
 * it, and turns its editing and focus events into signals. The owner judges the text and answers
 * through setError(), setFill() and showText(); the field checks nothing itself.
 */
#include "PrefixLineEdit.h"

#include "themes/TextStyles.h"

#include "TessalyCore/SystemColors.h"

#include <QPainter>
#include <QPainterPath>

namespace tessaly {

PrefixLineEdit::PrefixLineEdit(Style style, QWidget *parent)
    : QLineEdit(parent)
    , m_style(style)
{
    setFont(TextStyles::font(13, QFont::Medium, true));
    setAlignment(Qt::AlignCenter);
    // The plain style's text margins take 4 pixels on each side, so 40 leaves 32 between them.
    setFixedWidth(style == Style::plain ? 40 : 32);
    if (style == Style::plain) {
        setFrame(false);
        setTextMargins(4, 2, 4, 2);
        setAttribute(Qt::WA_TranslucentBackground);
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::transparent);
        setPalette(p);
    }
    // textEdited fires for the user's edits but not for setText(), so showText() never comes back
    // as edited().
    connect(this, &QLineEdit::textEdited, this, &PrefixLineEdit::edited);
    connect(this, &QLineEdit::returnPressed, this, [this] { clearFocus(); });
}

void PrefixLineEdit::setError(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    update();
}

void PrefixLineEdit::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void PrefixLineEdit::showText(const QString &shown)
{
    // Setting an equal text would still drop the selection and the undo history.
    if (text() == shown)
        return;
    const int cursor = cursorPosition();
    setText(shown);
    // setText() moves the caret to the end, so the old position is restored, cut to the new
    // length: caret 3 in a text of 1 character becomes 1.
    setCursorPosition(std::min<int>(cursor, int(shown.size())));
}

void PrefixLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT focused();
}

void PrefixLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT left();
}

void PrefixLineEdit::paintEvent(QPaintEvent *event)
{
    // The fill goes first and shows through the transparent Base colour. This painter's scope ends
    // before the base class opens its own on the same widget.
    if (m_style == Style::plain && m_fill.isValid()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.fillPath(path, m_fill);
    }
    QLineEdit::paintEvent(event);
    if (m_error) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        p.setPen(QPen(TextStyles::toQColor(SystemColors::color(SystemColors::red, dark)), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
}

} // namespace tessaly

#include "moc_PrefixLineEdit.cpp"

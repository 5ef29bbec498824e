/*
 * Shows a glyph and a title side by side in one colour. set() restyles both children on each call
 * and keeps no copy of its arguments, so text() and iconName() read back what the children hold.
 */
#include "CalloutHeader.h"

#include "ItemGlyph.h"

#include "chrome/DrawnTextLabel.h"
#include "themes/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace tessaly {

CalloutHeader::CalloutHeader(QWidget *parent)
    : QWidget(parent)
    , m_icon(new ItemGlyph(this))
    , m_title(new DrawnTextLabel(QString(), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    m_title->setTextFormat(Qt::PlainText);
    // Mouse events pass through the header and its children to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CalloutHeader::set(const QString &icon, const QString &title, const QColor &accent, double fontSize)
{
    // Rounded to whole pixels so that the integer line height below equals the symbol's size: a
    // font size of 15 gives 10.05, so 10 for both.
    const qreal iconSize = std::round(fontSize * 0.67);
    m_icon->setSymbol(icon, iconSize);
    m_icon->setLineHeight(int(iconSize));
    m_icon->setColor(accent);
    QFont font = TextStyles::font(fontSize * 0.8, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_title->setFont(font);
    m_title->setText(title.toUpper());
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, accent);
    m_title->setPalette(palette);
}

QString CalloutHeader::text() const
{
    return m_title->text();
}

QString CalloutHeader::iconName() const
{
    return m_icon->symbolName();
}

} // namespace tessaly

#include "moc_CalloutHeader.cpp"

#include "AcknowledgementRow.h"

#include "chrome/PointingHandCursor.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaly {
namespace {

// Button texts take "&" as a mnemonic mark.
QString buttonText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

} // namespace

AcknowledgementRow::AcknowledgementRow(const QString &title, const QString &licenseName, const QString &text,
                                       const Theme &theme, QWidget *parent)
    : QWidget(parent), m_text(text), m_disclosure(new QToolButton), m_license(new QLabel(licenseName))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_disclosure->setText(buttonText(title));
    m_disclosure->setAccessibleName(title);
    m_disclosure->setCheckable(true);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setFont(TextStyles::font(TextStyles::TextStyle::body, QFont::Medium));
    PointingHandCursor::apply(m_disclosure);
    header->addWidget(m_disclosure, 0, Qt::AlignVCenter);
    m_license->setTextFormat(Qt::PlainText);
    m_license->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    header->addWidget(m_license, 0, Qt::AlignVCenter);
    header->addStretch(1);
    layout->addLayout(header);
    connect(m_disclosure, &QToolButton::toggled, this, &AcknowledgementRow::showExpanded);
    setTheme(theme);
}

bool AcknowledgementRow::isExpanded() const { return m_disclosure->isChecked(); }

void AcknowledgementRow::setExpanded(bool expanded) { m_disclosure->setChecked(expanded); }

void AcknowledgementRow::showExpanded(bool expanded)
{
    m_disclosure->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    if (expanded && !m_textLabel) {
        m_textLabel = new QLabel(m_text);
        m_textLabel->setTextFormat(Qt::PlainText);
        m_textLabel->setWordWrap(true);
        m_textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_textLabel->setFont(TextStyles::font(TextStyles::TextStyle::caption));
        m_textLabel->setContentsMargins(0, 4, 0, 0);
        layout()->addWidget(m_textLabel);
        QPalette palette = m_textLabel->palette();
        palette.setColor(QPalette::WindowText, m_secondary);
        m_textLabel->setPalette(palette);
    }
    if (m_textLabel)
        m_textLabel->setVisible(expanded);
}

void AcknowledgementRow::setTheme(const Theme &theme)
{
    m_secondary = theme.color(Theme::secondary);
    QPalette palette = m_disclosure->palette();
    palette.setColor(QPalette::ButtonText, theme.color(Theme::editorText));
    palette.setColor(QPalette::WindowText, theme.color(Theme::editorText));
    palette.setColor(QPalette::Button, m_secondary);
    m_disclosure->setPalette(palette);
    for (QLabel *label : {m_license, m_textLabel}) {
        if (!label)
            continue;
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, m_secondary);
        label->setPalette(p);
    }
}

} // namespace tessaly

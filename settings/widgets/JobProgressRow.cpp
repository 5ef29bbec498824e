/*
 * Sets a small endless progress bar before a line of text; it tracks no job itself, and the
 * wording is passed in through setText.
 */
#include "JobProgressRow.h"

#include "themes/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace tessaly {

JobProgressRow::JobProgressRow(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_busy(new QProgressBar)
    , m_label(new QLabel)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // No range: the bar runs to and fro while the job works.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(48, 6);
    m_busy->setAccessibleName(QStringLiteral("Working"));
    layout->addWidget(m_busy);
    // Plain format stops QLabel from guessing: a text with tags in it is shown as written, not
    // rendered.
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label, 1);
    setTheme(theme);
}

void JobProgressRow::setText(const QString &text) { m_label->setText(text); }

void JobProgressRow::setTheme(const Theme &theme)
{
    // Changing a copy of the label's own palette leaves its other colours as they were.
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, theme.color(Theme::secondary));
    m_label->setPalette(p);
}

} // namespace tessaly

#include "moc_JobProgressRow.cpp"

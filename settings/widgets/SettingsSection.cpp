/*
 * Stacks a title, a thin rule, the content and an optional footer in one vertical layout, which
 * makes the section the owner of them all. Geometry and fonts are fixed in the constructor.
 * Colours go through setTheme(), which the constructor calls last and an owner can call again when
 * the theme changes. The two static helpers use no section state, so code that builds section
 * content can call them before a section exists.
 */
#include "SettingsSection.h"

#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {
namespace {

QWidget *indented(QWidget *widget)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(widget);
    return box;
}

} // namespace

SettingsSection::SettingsSection(const QString &title, QWidget *content, QWidget *footer, const Theme &theme,
                                 QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_titleLabel(new QLabel(title.toUpper()))
    , m_rule(new QWidget)
    , m_footer(footer)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_titleLabel->setFont(TextStyles::font(TextStyles::TextStyle::caption, QFont::Medium));
    // The label shows upper-cased text, so the accessible name keeps the title as it was written.
    m_titleLabel->setAccessibleName(title);
    layout->addWidget(m_titleLabel);
    m_rule->setFixedHeight(1);
    // A plain QWidget paints no background of its own. Auto-fill paints it with the palette's
    // Window role, the role setTheme() sets.
    m_rule->setAutoFillBackground(true);
    layout->addWidget(m_rule);
    layout->addWidget(indented(content));
    if (m_footer) {
        m_footer->setFont(TextStyles::font(TextStyles::TextStyle::caption));
        layout->addWidget(indented(m_footer));
    }
    // Runs last because setTheme() reads the palettes of the label, the rule and the footer.
    setTheme(theme);
}

void SettingsSection::setTheme(const Theme &theme)
{
    const QColor secondary = theme.color(Theme::secondary);
    QPalette title = m_titleLabel->palette();
    title.setColor(QPalette::WindowText, secondary);
    m_titleLabel->setPalette(title);
    QPalette rule = m_rule->palette();
    rule.setColor(QPalette::Window, TextStyles::withOpacity(secondary, 0.08));
    m_rule->setPalette(rule);
    if (m_footer) {
        QPalette footer = m_footer->palette();
        const QColor dimmed = TextStyles::hierarchicalSecondary(theme.isDark());
        footer.setColor(QPalette::WindowText, dimmed);
        // Both roles are set because the footer can be any widget: a label draws with WindowText,
        // a text view with Text.
        footer.setColor(QPalette::Text, dimmed);
        m_footer->setPalette(footer);
    }
}

QString SettingsSection::fieldStyleSheet(const Theme &theme)
{
    const QColor secondary = theme.color(Theme::secondary);
    // Takes the colour by value, so changing the alpha leaves the caller's copy alone. A colour of
    // 100, 110, 120 at 0.08 gives "rgba(100,110,120,0.080)".
    auto rgba = [](QColor color, qreal opacity) {
        color.setAlphaF(float(opacity));
        return QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(QString::number(color.alphaF(), 'f', 3));
    };
    return QStringLiteral("QLineEdit { padding: 4px 8px; border-radius: 4px; background: %1; "
                          "border: 1px solid %2; }")
        .arg(rgba(secondary, 0.08), rgba(secondary, 0.3));
}

QVBoxLayout *SettingsSection::contentColumn(QWidget *box)
{
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

} // namespace tessaly

#include "moc_SettingsSection.cpp"

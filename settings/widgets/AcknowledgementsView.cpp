/*
 * Loads both lists, builds a row for each entry up front and hides them all under one disclosure
 * button. The button's toggled signal drives the visibility of m_content directly, so no separate
 * open flag exists. setTheme passes colours on to the headers and rows recorded during
 * construction, and therefore runs last there.
 */
#include "AcknowledgementsView.h"

#include "AcknowledgementRow.h"

#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaly {

AcknowledgementsView::AcknowledgementsView(const Theme &theme, const QString &root, QWidget *parent)
    : QWidget(parent)
    , m_libraries(Acknowledgement::loadAll(root))
    , m_fonts(FontLicense::loadAll(root))
    , m_disclosure(AcknowledgementRow::disclosureButton(
          QStringLiteral("ACKNOWLEDGEMENTS"), QStringLiteral("Acknowledgements"),
          TextStyles::font(TextStyles::TextStyle::caption, QFont::Medium)))
    , m_content(new QWidget)
    , m_rule(new QWidget)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_disclosure, 0, Qt::AlignLeft);

    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 8, 0, 0);
    content->setSpacing(16);
    // Shows the title in capitals but keeps it as written for the accessible name, and records the
    // label for setTheme.
    auto header = [&](const QString &title) {
        auto *label = new QLabel(title.toUpper());
        label->setAccessibleName(title);
        label->setFont(TextStyles::font(TextStyles::TextStyle::caption));
        content->addWidget(label);
        m_headers.push_back(label);
    };
    // A row added to the layout but not to m_rows would miss later theme changes.
    auto row = [&](const QString &title, const QString &licenseName, const QString &text) {
        auto *r = new AcknowledgementRow(title, licenseName, text, theme);
        content->addWidget(r);
        m_rows.push_back(r);
    };
    if (!m_libraries.isEmpty()) {
        header(QStringLiteral("Libraries"));
        for (const Acknowledgement &library : std::as_const(m_libraries))
            row(library.name, library.license, library.text);
    }
    if (!m_fonts.isEmpty()) {
        header(QStringLiteral("Fonts"));
        for (const FontLicense &font : std::as_const(m_fonts))
            row(font.fontFamily, font.licenseType, font.licenseText);
    }
    // Matches the unchecked button, which sends no signal for its starting state. Closing the
    // block later leaves each row's own open state alone.
    m_content->hide();
    layout->addWidget(m_content);
    m_rule->setFixedHeight(1);
    // A plain child widget does not fill itself with its palette's Window colour unless this is
    // on, and the rule would be invisible.
    m_rule->setAutoFillBackground(true);
    // Added outside m_content, so the rule stays while the block is closed.
    layout->addWidget(m_rule);

    connect(m_disclosure, &QToolButton::toggled, m_content, &QWidget::setVisible);
    setTheme(theme);
}

bool AcknowledgementsView::isExpanded() const { return m_disclosure->isChecked(); }

void AcknowledgementsView::setExpanded(bool expanded) { m_disclosure->setChecked(expanded); }

void AcknowledgementsView::setTheme(const Theme &theme)
{
    const QColor secondary = theme.color(Theme::secondary);
    AcknowledgementRow::styleDisclosure(m_disclosure, secondary);
    for (QLabel *label : std::as_const(m_headers)) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, TextStyles::withOpacity(secondary, 0.6));
        label->setPalette(p);
    }
    for (AcknowledgementRow *r : std::as_const(m_rows))
        r->setTheme(theme);
    QPalette rule = m_rule->palette();
    rule.setColor(QPalette::Window, TextStyles::withOpacity(secondary, 0.08));
    m_rule->setPalette(rule);
}

} // namespace tessaly

#include "moc_AcknowledgementsView.cpp"

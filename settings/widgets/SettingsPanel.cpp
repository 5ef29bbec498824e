/*
 * Keeps one sidebar for its whole life and rebuilds everything to the right of it for each tab. A
 * click runs selectTab(), which records the tab and calls showTab(); that marks the button,
 * deletes the old scroll area with its panel, and builds the new one through factory(). Theme
 * changes go through applyTheme(), which recolours what exists without rebuilding the page. The
 * services are copied, but they hold references and pointers, so the objects behind them must
 * outlive the panel.
 */
#include "SettingsPanel.h"

#include "AboutSettingsPanel.h"
#include "AppearanceSettingsPanel.h"
#include "DataSettingsPanel.h"
#include "DisplaySettingsPanel.h"
#include "PrivacySettingsPanel.h"
#include "ShortcutsSettingsPanel.h"
#include "SidebarTabButton.h"

#include "chrome/ScrollViewConfigurator.h"
#include "chrome/WheelFocusGuard.h"
#include "themes/TextStyles.h"
#include "themes/ThemeManager.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessaly {

// Returns a function rather than a panel, so nothing is built until it is called. The panel it
// makes has no parent yet; the caller must put it in a layout or own it.
SettingsPanel::PanelFactory SettingsPanel::factory(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::appearance:
        return [](SettingsServices &s) { return new AppearanceSettingsPanel(s.settings, s.themes, s.fonts); };
    case SettingsTab::markup:
        return [](SettingsServices &s) { return new DisplaySettingsPanel(s.settings, s.renderedVM, s.themes); };
    case SettingsTab::shortcuts:
        return [](SettingsServices &s) { return new ShortcutsSettingsPanel(s.shortcuts, s.themes); };
    case SettingsTab::data:
        return [](SettingsServices &s) { return new DataSettingsPanel(s.settings, s.themes); };
    case SettingsTab::privacy:
        return [](SettingsServices &s) { return new PrivacySettingsPanel(s.settings, s.updater, s.themes); };
    case SettingsTab::about:
        return [](SettingsServices &s) { return new AboutSettingsPanel(s.themes); };
    }
    // Reached by a value without a case above, which gets an empty widget so that showTab() need
    // not test for null.
    return [](SettingsServices &) { return new QWidget; };
}

SettingsPanel::SettingsPanel(SettingsServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_theme(services.themes.currentTheme())
    , m_divider(new QWidget)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *sidebar = new QWidget;
    sidebar->setFixedWidth(sidebarWidth);
    auto *buttons = new QVBoxLayout(sidebar);
    buttons->setContentsMargins(0, 12, 0, 12);
    buttons->setSpacing(4);
    // Buttons are stored in the order of allCases(). showTab() matches the two lists by index and
    // tabButton() looks up by int(tab), so this order must agree with the tabs' integer values.
    for (const SettingsTab tab : SettingsTab::allCases()) {
        auto *button = new SidebarTabButton(tab.rawValue(), tab.symbolName());
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        buttons->addWidget(button);
        m_buttons.push_back(button);
    }
    buttons->addStretch();
    layout->addWidget(sidebar);
    m_divider->setFixedWidth(1);
    layout->addWidget(m_divider);

    connect(&m_services.themes, &ThemeManager::currentThemeChanged, this, [this] {
        m_theme = m_services.themes.currentTheme();
        applyTheme();
    });
    // Called directly because selectTab() would return at once for the tab that is already the
    // default. applyTheme() follows, so that it also covers the new scroll area.
    showTab();
    applyTheme();
}

void SettingsPanel::selectTab(SettingsTab tab)
{
    if (tab == m_selected)
        return;
    m_selected = tab;
    showTab();
}

void SettingsPanel::showTab()
{
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setSelected(SettingsTab::allCases().at(i) == m_selected);

    // A new scroll area and a new panel: the tab starts at the top, with
    // none of the previous panel's state.
    delete m_scroll;
    // Deleting the old area also deleted its panel, which cleared m_panel, and took its item out
    // of the layout. On the first call the pointer was null and the delete did nothing.
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("settingsContent"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *column = new QHBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 60);
    column->setSpacing(0);
    m_panel = factory(m_selected)(m_services);
    m_panel->setMaximumWidth(columnWidth);
    // The wheel scrolls the page; it changes a slider, spin box or picker
    // only once the user has given that control the focus.
    WheelFocusGuard::install(m_panel);
    // Only the panel has a stretch factor, so it grows first, up to columnWidth; the side
    // stretches share what is left. In a page 760 wide the panel takes 560 and each side 100.
    column->addStretch(0);
    column->addWidget(m_panel, 1, Qt::AlignTop);
    column->addStretch(0);
    // setWidget() takes ownership and turns on the widget's autoFillBackground, so switching that
    // off has to come after it.
    m_scroll->setWidget(content);
    // The scroll area fills what it is given; the column shows the
    // background of the view behind it, as the sidebar does.
    content->setAutoFillBackground(false);
    // The cast holds because the constructor installed a QHBoxLayout. Appending puts the area
    // after the sidebar and the divider each time.
    static_cast<QHBoxLayout *>(layout())->addWidget(m_scroll, 1);
    ScrollViewConfigurator::install(m_scroll, m_theme.color(Theme::scrollbarKnob));
}

void SettingsPanel::applyTheme()
{
    const QColor secondary = m_theme.color(Theme::secondary);
    for (SidebarTabButton *button : std::as_const(m_buttons))
        button->setColor(secondary);
    m_divider->update();
    if (m_scroll)
        ScrollViewConfigurator::install(m_scroll, m_theme.color(Theme::scrollbarKnob));
    // Child widgets inherit these colours unless they set their own, which is how a newly built
    // panel gets them without another applyTheme().
    QPalette p = palette();
    p.setColor(QPalette::WindowText, m_theme.color(Theme::editorText));
    p.setColor(QPalette::Text, m_theme.color(Theme::editorText));
    p.setColor(QPalette::ButtonText, m_theme.color(Theme::editorText));
    p.setColor(QPalette::Window, m_theme.color(Theme::editorBackground));
    setPalette(p);
    update();
}

void SettingsPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The divider widget only reserves its pixel of width and paints nothing; the line is drawn
    // here, beneath it, from its current geometry.
    p.fillRect(m_divider->geometry(), TextStyles::withOpacity(m_theme.color(Theme::secondary), 0.08));
}

} // namespace tessaly

#include "moc_SettingsPanel.cpp"

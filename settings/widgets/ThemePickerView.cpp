/*
 * Shows the theme manager's choices as a checkbox and two grids of tiles, and keeps no selection
 * of its own. A click writes to the manager, whose change signals all lead to refresh(), which
 * reads everything back and updates the checkbox, titles and selected tiles. Changes made
 * elsewhere therefore show up the same way. The manager is held by reference and must outlive the
 * view.
 */
#include "ThemePickerView.h"

#include "SwatchGrid.h"
#include "ThemeSwatchView.h"

#include "themes/TextStyles.h"
#include "themes/ThemeManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {

ThemePickerView::ThemePickerView(ThemeManager &manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_follow(new QCheckBox(QStringLiteral("Follow System Appearance")))
    , m_lightTitle(new QLabel)
    , m_darkTitle(new QLabel)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_follow);
    // The style draws an empty box's edge a shade darker than the window
    // colour, which the settings set to the page's: on a dark page the edge
    // vanished. A mid grey as the box's window colour gives an edge of about
    // #828282, which stands out 3:1 or more from every theme's page.
    // Only that role is the box's own; the rest follows the page.
    QPalette box;
    box.setColor(QPalette::Window, QColor(0xa6, 0xa6, 0xa6));
    m_follow->setPalette(box);
    // Uses clicked, not toggled: refresh() calls setChecked(), which emits toggled but not
    // clicked, so showing the manager's value never writes it back.
    connect(m_follow, &QCheckBox::clicked, this, [this](bool on) { m_manager.setFollowSystem(on); });

    // Builds one titled grid and records its tiles in the list passed in. It captures by
    // reference, which is fine because it runs only within the constructor.
    auto section = [&](QLabel *title, const QList<Theme> &themes, QList<ThemeSwatchView *> &tiles, bool dark) {
        auto *box = new QVBoxLayout;
        box->setSpacing(6);
        title->setFont(TextStyles::font(TextStyles::TextStyle::caption));
        box->addWidget(title);
        auto *grid = new SwatchGrid(ThemeSwatchView::tileHeight());
        for (const Theme &theme : themes) {
            auto *tile = new ThemeSwatchView(theme);
            const QString id = theme.id();
            // This handler outlives the constructor, so it captures the id and the dark flag by
            // value. It asks for followSystem() at click time: when following, the tile's grid
            // decides whether the dark or the light choice is set; otherwise both grids set the
            // single selected theme.
            connect(tile, &QAbstractButton::clicked, this, [this, id, dark] {
                if (!m_manager.followSystem())
                    m_manager.setSelectedThemeId(id);
                else if (dark)
                    m_manager.setDarkThemeId(id);
                else
                    m_manager.setLightThemeId(id);
            });
            grid->addTile(tile);
            tiles.push_back(tile);
        }
        box->addWidget(grid);
        layout->addLayout(box);
    };
    section(m_lightTitle, Theme::lightThemes(), m_lightTiles, false);
    section(m_darkTitle, Theme::darkThemes(), m_darkTiles, true);

    connect(&m_manager, &ThemeManager::followSystemChanged, this, &ThemePickerView::refresh);
    // The loop works because the three signals have the same member-pointer type.
    for (auto signal : {&ThemeManager::selectedThemeIdChanged, &ThemeManager::lightThemeIdChanged,
                        &ThemeManager::darkThemeIdChanged})
        connect(&m_manager, signal, this, &ThemePickerView::refresh);
    // The title colour depends on whether the current theme is dark, so a theme change needs a
    // refresh even if no stored choice changed.
    connect(&m_manager, &ThemeManager::currentThemeChanged, this, &ThemePickerView::refresh);
    // The titles have no text and no tile is marked until this first call.
    refresh();
}

// Sets every widget from the manager's present state, so it can run several times for one change
// with the same result.
void ThemePickerView::refresh()
{
    const bool follow = m_manager.followSystem();
    m_follow->setChecked(follow);
    m_lightTitle->setText(follow ? QStringLiteral("Light Theme") : QStringLiteral("Light"));
    m_darkTitle->setText(follow ? QStringLiteral("Dark Theme") : QStringLiteral("Dark"));
    const bool isDark = m_manager.currentTheme().isDark();
    for (QLabel *title : {m_lightTitle, m_darkTitle}) {
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, TextStyles::secondaryText(isDark));
        title->setPalette(palette);
    }
    // While following, each grid is compared with its own choice, so each can show a selected
    // tile. Otherwise both are compared with the same id, and only the grid holding that theme
    // shows one.
    for (ThemeSwatchView *tile : std::as_const(m_lightTiles))
        tile->setSelected(tile->theme().id() == (follow ? m_manager.lightThemeId() : m_manager.selectedThemeId()));
    for (ThemeSwatchView *tile : std::as_const(m_darkTiles))
        tile->setSelected(tile->theme().id() == (follow ? m_manager.darkThemeId() : m_manager.selectedThemeId()));
}

} // namespace tessaly

#include "moc_ThemePickerView.cpp"

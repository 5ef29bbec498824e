/*
 * Builds the shortcut rows and keeps them matched to the shortcut store and the current theme. A
 * recorded key goes from a row's model to the store, and the store's change signal then runs
 * refresh(), which writes every binding back into the recorders. A theme change replaces the
 * panel's copy of the theme and runs applyTheme(), which ends in refresh(). The store and the
 * theme manager are held by reference and must outlive the panel.
 */
#include "ShortcutsSettingsPanel.h"

#include "KeyRecorderView.h"
#include "SettingsResetButton.h"
#include "SettingsSection.h"

#include "documents/PreviewStyle.h"
#include "keys/ShortcutStore.h"
#include "themes/TextStyles.h"
#include "themes/ThemeManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {

ShortcutsSettingsPanel::ShortcutsSettingsPanel(ShortcutStore &store, ThemeManager &themes, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_themes(themes)
    , m_theme(themes.currentTheme())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(16);
    // Scans all actions once per section, so rows within a section keep the order of allCases(),
    // whatever order the sections come in.
    for (const AppAction::Section section : AppAction::allSections()) {
        auto *rows = new QWidget;
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(6);
        for (const AppAction action : AppAction::allCases()) {
            if (action.section() != section)
                continue;
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *icon = new QLabel;
            icon->setFixedWidth(18);
            icon->setAlignment(Qt::AlignCenter);
            auto *title = new QLabel(action.title());
            auto *recorder = new KeyRecorderView(m_theme);
            connect(&recorder->model(), &ShortcutRecorderModel::recorded, this,
                    [this, action](const std::optional<KeyCombo> &combo) { m_store.setBinding(combo, action); });
            row->addWidget(icon);
            row->addWidget(title, 1);
            row->addWidget(recorder);
            rowsLayout->addLayout(row);
            // Both hashes are keyed by the action's kind, which must be unique per action: a
            // second insert under one kind would replace the first, and that row would no longer
            // be updated.
            m_recorders.insert(action.kind(), recorder);
            m_icons.insert(action.kind(), icon);
        }
        // A null footer tells SettingsSection to leave the footer out.
        QLabel *footer = nullptr;
        if (section == AppAction::Section::global)
            footer = new QLabel(QStringLiteral("Works even when Tessaly is not focused"));
        auto *box = new SettingsSection(AppAction::rawValue(section), rows, footer, m_theme);
        m_sections.push_back(box);
        layout->addWidget(box);
    }
    m_reset = new SettingsResetButton(QStringLiteral("Reset to Defaults"), m_theme);
    // The rows are not touched here; they follow through customBindingsChanged.
    connect(m_reset, &QAbstractButton::clicked, this, [this] { m_store.resetToDefaults(); });
    layout->addWidget(m_reset, 0, Qt::AlignLeft);

    connect(&m_store, &ShortcutStore::customBindingsChanged, this, &ShortcutsSettingsPanel::refresh);
    connect(&m_themes, &ThemeManager::currentThemeChanged, this, [this] {
        // The copy must be renewed first, since applyTheme() reads only m_theme.
        m_theme = m_themes.currentTheme();
        applyTheme();
    });
    // Also gives the new rows their first icons and key combos, which the loop above leaves unset.
    applyTheme();
}

void ShortcutsSettingsPanel::refresh()
{
    for (const AppAction action : AppAction::allCases()) {
        // value() returns null for a kind that has no row, so such an action is skipped.
        if (KeyRecorderView *recorder = m_recorders.value(action.kind()))
            recorder->model().setKeyCombo(m_store.binding(action));
    }
}

void ShortcutsSettingsPanel::applyTheme()
{
    for (SettingsSection *section : std::as_const(m_sections))
        section->setTheme(m_theme);
    m_reset->setTheme(m_theme);
    const QColor secondary = m_theme.color(Theme::secondary);
    for (const AppAction action : AppAction::allCases()) {
        // The colour is part of the rendered pixmap, so a new theme needs new pixmaps, not just a
        // new palette.
        if (QLabel *icon = m_icons.value(action.kind()))
            icon->setPixmap(QPixmap::fromImage(PreviewStyle::symbol(action.symbolName(), secondary, 13, devicePixelRatioF())));
        if (KeyRecorderView *recorder = m_recorders.value(action.kind()))
            recorder->setTheme(m_theme);
    }
    refresh();
}

} // namespace tessaly

#include "moc_ShortcutsSettingsPanel.cpp"

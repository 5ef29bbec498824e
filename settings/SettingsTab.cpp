/*
 * Maps each tab to its title and symbol by switching on the kind, and finds a tab from a stored
 * title by searching the same titles, so the two directions cannot disagree.
 */
#include "SettingsTab.h"

namespace tessaly {

const QList<SettingsTab> &SettingsTab::allCases()
{
    // Built once on first call; the order here is the order callers get.
    static const QList<SettingsTab> tabs{appearance, markup, shortcuts, data, privacy, about};
    return tabs;
}

std::optional<SettingsTab> SettingsTab::fromRawValue(const QString &rawValue)
{
    // The comparison is exact: "Data" finds a tab, "data" gives none.
    for (const SettingsTab tab : allCases()) {
        if (tab.rawValue() == rawValue)
            return tab;
    }
    return std::nullopt;
}

QString SettingsTab::rawValue() const
{
    switch (m_kind) {
    case appearance:
        return QStringLiteral("Appearance");
    case markup:
        return QStringLiteral("Markup");
    case shortcuts:
        return QStringLiteral("Shortcuts");
    case data:
        return QStringLiteral("Data");
    case privacy:
        return QStringLiteral("Privacy");
    case about:
        return QStringLiteral("About");
    }
    // Reached only if m_kind holds none of the listed values.
    return {};
}

QString SettingsTab::symbolName() const
{
    switch (m_kind) {
    case appearance:
        return QStringLiteral("paintbrush");
    case markup:
        return QStringLiteral("number.square");
    case shortcuts:
        return QStringLiteral("keyboard");
    case data:
        return QStringLiteral("externaldrive");
    case privacy:
        return QStringLiteral("hand.raised");
    case about:
        return QStringLiteral("info.circle");
    }
    return {};
}

} // namespace tessaly

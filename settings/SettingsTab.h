#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The tabs of the settings, in sidebar order. The raw value is also the
// tab's title.
class SettingsTab {
public:
    enum Kind : quint8 { appearance, markup, shortcuts, data, privacy, about };

    constexpr SettingsTab(Kind kind = appearance) : m_kind(kind) {}
    constexpr operator Kind() const { return m_kind; }

    static const QList<SettingsTab> &allCases();
    // Exactly one of the six raw values, letter case included.
    static std::optional<SettingsTab> fromRawValue(const QString &rawValue);
    QString rawValue() const;
    // The symbol drawn in the sidebar.
    QString symbolName() const;

private:
    Kind m_kind;
};

} // namespace tessaly

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

class Settings;

// The vault's display defaults, kept in .tessaly/settings.json so that they
// travel with the vault. The strings are category keys: item-type raw names,
// or "callout:" and a callout id.
struct VaultSettings {
    QStringList defaultHiddenCategories;
    QStringList defaultUpliftedCategories;
    QStringList defaultCategoryOrder;

    // Nothing hidden; task, highlight, question and quotation uplifted; no order.
    static VaultSettings defaults();
    // The user's display defaults from the settings keys of the same names,
    // each JSON text of an array of strings; a key that is absent or holds
    // anything else takes its default.
    static VaultSettings fromDefaults(const Settings &settings);
    static VaultSettings fromDefaults();

    // Pretty-printed JSON with the three members sorted by key, empty arrays included.
    QByteArray toJson() const;
    // None unless the bytes are a JSON object with all three members, each an
    // array of strings; other members are ignored.
    static std::optional<VaultSettings> fromJson(const QByteArray &json);
    // The settings file at the path, or defaults() when it is missing,
    // unreadable or not a regular file.
    static VaultSettings readFile(const QString &path);

    friend bool operator==(const VaultSettings &a, const VaultSettings &b) = default;
};

} // namespace tessaly

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaly {

class Settings;

// The one place a note is exported to, as the settings store it: JSON data
// under "exportDestination". Data that is empty, or lacks a required key, or
// holds a value of the wrong type or a transport or format that names
// neither of its cases, is no destination. Keys it does not know are
// ignored. Written as compact JSON with the keys in field order and the
// optional ones left out when none, the way the system's stored JSON is
// written (a solidus escaped).
struct ExportDestination {
    QString id; // the preset's raw value: "obsidian", "iaWriter", "bear", "drafts", "antinote", "customFolder"
    QString displayName;
    QString transport; // "folder" or "urlScheme"
    QString format;    // "markdown" or "html"
    std::optional<QByteArray> folderBookmark;
    std::optional<QString> urlSchemeTemplate;
    QString fileExtension;
    std::optional<QString> vault;
    std::optional<QString> folder;
    std::optional<QString> tags;
    bool includeMedia = true;

    static constexpr QLatin1StringView settingsKey{"exportDestination"};

    static std::optional<ExportDestination> fromJson(const QByteArray &json);
    QByteArray toJson() const;
    // The stored destination, if any decodes.
    static std::optional<ExportDestination> saved(const Settings &settings);
    // The Markdown flavour code of a destination id: "obsidian" 1,
    // "iaWriter" 2, "bear" 3, anything else 0.
    static int markdownFlavor(const QString &id);
    // What the exports render with, read afresh on every call: the stored
    // destination's flavour (0 without one) and its media flag (true
    // without one).
    static int savedMarkdownFlavor(const Settings &settings);
    static bool savedIncludeMedia(const Settings &settings);

    bool operator==(const ExportDestination &other) const = default;
};

} // namespace tessaly

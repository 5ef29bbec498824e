#pragma once

#include <QString>

#include <optional>

namespace tessaly {

class Settings;

// The file each note was last saved to with "Save to File", shared by every
// window: the setting "exportPaths", JSON text of an object from a note id in
// decimal ("42") to the file's path. Entries are added or replaced, never
// removed. An entry that is not a path is skipped on its own: it neither
// hides nor wipes the other notes' entries.
class ExportPaths {
public:
    static constexpr const char *settingsKey = "exportPaths";

    static std::optional<QString> path(const Settings &settings, qint64 noteId);
    static void record(Settings &settings, qint64 noteId, const QString &path);
};

} // namespace tessaly

#pragma once

#include "ExportDestination.h"
#include "ExportPreset.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessaly {

class Settings;

// What the export settings section shows and writes: the chosen preset, its
// few fields, the media switch and the chosen folder. It is the only writer
// of "exportDestination": every change the user commits is turned into a
// whole destination record and stored at once. Typing alone stores nothing;
// Return in a field, the switch, the folder chooser and a preset change do.
//
// Main thread only.
class ExportSettingsModel : public QObject {
    Q_OBJECT
public:
    struct ChosenFolder {
        QString path;
        QByteArray bookmarkData;
    };
    // Shows the folder chooser and answers later, on the main thread, with
    // the chosen folder or none.
    using FolderChooser = std::function<void(std::function<void(std::optional<ChosenFolder>)>)>;

    struct MediaHint {
        bool isWarning = false;
        QString symbol;
        QString text;
    };

    static constexpr const char *noneLabel = "None (clipboard only)";
    static constexpr const char *noFolderText = "No folder selected";

    explicit ExportSettingsModel(Settings &settings, QObject *parent = nullptr);

    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // Whether an external media folder is in use; read when the hint is
    // asked for. Defaults to the process-wide one.
    void setExternalMediaInUse(std::function<bool()> inUse) { m_externalMediaInUse = std::move(inUse); }

    const std::optional<ExportPreset> &selectedPreset() const { return m_selectedPreset; }
    const std::optional<QString> &resolvedPath() const { return m_resolvedPath; }
    const QString &vault() const { return m_vault; }
    const QString &folder() const { return m_folder; }
    const QString &tags() const { return m_tags; }
    QString fieldText(ExportFieldDescriptor::Key key) const;
    bool includeMedia() const { return m_includeMedia; }
    const std::optional<ExportFieldDescriptor::Key> &focusedField() const { return m_focusedField; }

    // Rebuilds the state from what is stored, writing nothing; run each time
    // the section is shown.
    void loadDestination();
    // The picker: a new choice runs presetChanged.
    void setSelectedPreset(const std::optional<ExportPreset> &preset);
    // Typing in a field: kept, not stored.
    void setFieldText(ExportFieldDescriptor::Key key, const QString &text);
    void setFocusedField(const std::optional<ExportFieldDescriptor::Key> &key);
    // The media switch: stored at once.
    void setIncludeMedia(bool on);
    // Return in a field: stores, then the field gives up the focus.
    void submitField();
    // The "Choose…" button: asks the chooser and stores the folder chosen.
    void chooseFolder();

    void presetChanged(const std::optional<ExportPreset> &preset);
    // Stores the record of the preset (the selected one when none).
    void saveDestination(const std::optional<ExportPreset> &preset = std::nullopt);

    // What the section shows under the fields for the selected preset.
    bool showsIncludeMediaSwitch() const;
    bool showsFolderRow() const;
    QString folderRowText() const { return m_resolvedPath.value_or(QString::fromLatin1(noFolderText)); }
    std::optional<MediaHint> mediaHint() const;

Q_SIGNALS:
    // Any of the state above changed.
    void changed();

private:
    std::optional<ExportDestination> storedDestination() const;
    ExportDestination buildDestination(ExportPreset preset, const std::optional<QByteArray> &bookmark) const;
    void store(const QByteArray &data);
    void clearFields();
    void takeFields(const ExportDestination &destination);

    Settings &m_settings;
    FolderChooser m_chooseFolder;
    std::function<bool()> m_externalMediaInUse;
    std::optional<ExportPreset> m_selectedPreset;
    std::optional<QString> m_resolvedPath;
    QString m_vault;
    QString m_folder;
    QString m_tags;
    bool m_includeMedia = false;
    std::optional<ExportFieldDescriptor::Key> m_focusedField;
};

} // namespace tessaly

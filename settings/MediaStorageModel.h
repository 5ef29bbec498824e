#pragma once

#include "MediaFolderPass.h"

#include "export/ExportSettingsModel.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessaly {

class FolderJobRunner;
class Settings;

// The "Media Storage" section of the Data settings: keeps media files in an
// external folder the user chose (its "media" subfolder) or in the internal
// media folder, and moves between the two. Four jobs: choose an external
// folder, use internal storage, change the folder, clear internal storage.
//
// The file work of a job runs on the job runner's worker; the section's
// state changes in the same order as if it ran in place (progress shown,
// buttons disabled, result line, then the windows are told). One job at a
// time, across the vault section too.
//
// No job loses a file: copies never overwrite, a different file of the same
// name is reported as a conflict, and clearing removes only internal files of
// which the external folder in use holds an identical copy that is another
// file. A folder that is, holds or lies inside the internal storage (links
// followed) is refused.
//
// Main thread only.
class MediaStorageModel : public QObject {
    Q_OBJECT
public:
    static inline const QString syncingMessage = QStringLiteral("Syncing media files\u2026");
    static inline const QString clearingMessage = QStringLiteral("Clearing media files\u2026");
    static inline const QString accessFailedText = QStringLiteral("Failed to access folder.");
    // A folder whose media files would be the internal ones: clearing the
    // internal storage would then delete the only copy.
    static inline const QString internalFolderText =
        QStringLiteral("Folder not used: it is, holds or lies inside internal storage.");

    enum class Job { chooseExternal, useInternal, changeFolder, clearInternal };

    MediaStorageModel(Settings &settings, FolderJobRunner &runner, QObject *parent = nullptr);

    // The folder chooser; none set: every choose is cancelled.
    void setFolderChooser(ExportSettingsModel::FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // The internal media folder (created when missing); internalMediaDirectory() by default.
    void setInternalFolder(std::function<QString()> folder) { m_internalFolder = std::move(folder); }

    bool isExternalActive() const { return m_active; }
    QString externalPath() const { return m_path; }
    bool isCopying() const { return m_copying; }
    QString progressMessage() const { return m_progress; }
    const std::optional<QString> &result() const { return m_result; }
    bool isConfirmingClear() const { return m_confirming; }
    // Whether the job buttons take a press: no job of this panel or
    // another one is running. "Are you sure?" waits for the same.
    bool jobsEnabled() const;

    // The stored external folder, as the panel loads it when shown; nothing
    // changes when none is stored or it cannot be resolved.
    void load();

    void chooseExternalFolder();
    void useInternalStorage();
    void changeFolder();
    // The clear button: asks for confirmation in place.
    void requestClear();
    // "Are you sure?".
    void confirmClear();

    // The result lines of the jobs.
    static QString copyResultText(Job job, const MediaFolderPass::CopyCounts &counts);
    static std::optional<QString> useInternalResultText(const MediaFolderPass::CopyCounts &counts);
    static QString clearResultText(const MediaFolderPass::ClearCounts &counts);

Q_SIGNALS:
    void stateChanged();
    // The external media folder setting changed: every window sets up its
    // media folder again.
    void mediaStorageChanged();

private:
    bool canStart() const;
    // Whether the chosen folder or its media folder shares files with the
    // internal media folder.
    bool overlapsInternal(const QString &folder) const;
    void chosen(Job job, const ExportSettingsModel::ChosenFolder &folder);
    void startCopy(Job job, const QString &source, const QString &destination, const QString &chosenPath);
    void setResult(std::optional<QString> result);

    Settings &m_settings;
    FolderJobRunner &m_runner;
    ExportSettingsModel::FolderChooser m_chooseFolder;
    std::function<QString()> m_internalFolder;
    bool m_active = false;
    QString m_path;
    bool m_copying = false;
    QString m_progress;
    std::optional<QString> m_result;
    bool m_confirming = false;
};

} // namespace tessaly

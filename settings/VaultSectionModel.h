#pragma once

#include "export/ExportSettingsModel.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessaly {

class AppDatabase;
class FolderJobRunner;
class Settings;

// The "Vault" section of the Data settings: choosing a folder that mirrors
// every note as a file, filling it once from the database, and giving it up
// again (the files stay).
//
// The migration runs on the job runner's worker. A folder is kept as the
// vault ("vaultBookmarkData" stored, the windows told) only when the
// migration went through cleanly, or when it reported failed items and the
// user answered the question with "Use Vault". Until then nothing is stored,
// so a crash while asking leaves no half-made vault chosen.
//
// Main thread only.
class VaultSectionModel : public QObject {
    Q_OBJECT
public:
    static inline const QString accessFailedText = QStringLiteral("Failed to access folder.");
    static inline const QString questionTitle = QStringLiteral("Some items could not be copied to the vault");

    // The question asked after a migration with failed items.
    struct Question {
        QString title;
        QStringList details;
    };

    VaultSectionModel(Settings &settings, FolderJobRunner &runner, QObject *parent = nullptr);

    // The folder chooser; none set: every choose is cancelled.
    void setFolderChooser(ExportSettingsModel::FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // The notes database, asked for when a migration starts;
    // AppDatabase::shared() by default.
    void setDatabase(std::function<AppDatabase &()> database) { m_database = std::move(database); }

    bool isActive() const { return m_active; }
    QString path() const { return m_path; }
    bool isMigrating() const { return m_migrating; }
    const std::optional<QString> &result() const { return m_result; }
    const std::optional<Question> &question() const { return m_question; }
    // Whether "Choose Vault Folder..." takes a press.
    bool chooseEnabled() const;

    // The stored vault folder, as the panel loads it when shown; nothing
    // changes when none is stored or it cannot be resolved.
    void load();
    void choose();
    // The alert's "Disconnect".
    void disconnectVault();
    // The answer to the question: "Use Vault" (true) or "Cancel".
    void answerQuestion(bool useVault);

    static QString migratedText(qint64 notes, qint64 media, qint64 errors);

Q_SIGNALS:
    void stateChanged();
    // The vault setting changed: every window sets up its vault again.
    void vaultChanged();

private:
    struct Outcome {
        bool ok = false;
        QString failure;
        qint64 notesWritten = 0;
        qint64 mediaCopied = 0;
        QStringList errors;
    };

    void chosen(const ExportSettingsModel::ChosenFolder &folder);
    void migrated(const ExportSettingsModel::ChosenFolder &folder, const Outcome &outcome);
    void switchOn(const QString &path, const QByteArray &bookmark, qint64 notes, qint64 media, qint64 errors);

    Settings &m_settings;
    FolderJobRunner &m_runner;
    ExportSettingsModel::FolderChooser m_chooseFolder;
    std::function<AppDatabase &()> m_database;
    bool m_active = false;
    QString m_path;
    bool m_migrating = false;
    std::optional<QString> m_result;
    std::optional<Question> m_question;
    // The folder and counts waiting for the question's answer.
    ExportSettingsModel::ChosenFolder m_pendingFolder;
    Outcome m_pendingOutcome;
};

} // namespace tessaly

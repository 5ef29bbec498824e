/*
 * Runs the choice of a vault folder as a small state machine. A press leads through the folder
 * chooser to chosen, which starts the migration on the runner; its Outcome comes back to migrated.
 * From there a failure ends the attempt, failed items park the folder and counts until
 * answerQuestion, and a clean run goes straight to switchOn. The members m_active, m_migrating and
 * m_question decide, with the runner's busy state, whether a new choice may begin, so they are
 * updated before the signals go out.
 */
#include "VaultSectionModel.h"

#include "FolderJobRunner.h"

#include "database/DatabaseError.h"
#include "platform/FolderBookmark.h"
#include "platform/Settings.h"
#include "platform/VaultConfiguration.h"
#include "storage/AppDatabase.h"
#include "vault/VaultError.h"
#include "vault/NoteFileLedger.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"

#include <QPointer>

namespace tessaly {

VaultSectionModel::VaultSectionModel(Settings &settings, FolderJobRunner &runner, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_runner(runner)
    , m_database([]() -> AppDatabase & { return AppDatabase::shared(); })
{
    // chooseEnabled depends on the runner, so a change of its busy state counts as a state change
    // here.
    connect(&m_runner, &FolderJobRunner::busyChanged, this, &VaultSectionModel::stateChanged);
}

bool VaultSectionModel::chooseEnabled() const { return !m_active && !m_migrating && !m_question && !m_runner.isBusy(); }

void VaultSectionModel::load()
{
    if (const std::optional<VaultConfiguration> configuration = VaultConfiguration::load(m_settings)) {
        m_active = true;
        m_path = configuration->path();
        Q_EMIT stateChanged();
    }
}

void VaultSectionModel::choose()
{
    if (!chooseEnabled() || !m_chooseFolder)
        return;
    // The chooser may answer after this model is gone, so the callback holds a QPointer rather
    // than this. An empty answer changes nothing.
    QPointer<VaultSectionModel> self(this);
    m_chooseFolder([self](std::optional<ExportSettingsModel::ChosenFolder> folder) {
        if (self && folder)
            self->chosen(*folder);
    });
}

void VaultSectionModel::chosen(const ExportSettingsModel::ChosenFolder &folder)
{
    // Checked again because a job may have started on the runner while the chooser was open.
    if (!chooseEnabled())
        return;
    if (!FolderBookmark::startAccessing(folder.path)) {
        // A bookmark left from an earlier folder that no longer resolves
        // goes too: the user chose to replace it.
        m_settings.remove(VaultConfiguration::settingsKey);
        m_result = accessFailedText;
        Q_EMIT stateChanged();
        return;
    }
    m_migrating = true;
    Q_EMIT stateChanged();
    // The database is looked up here, before the job starts. The worker gets only its pointer and
    // a copy of the path, so it touches none of this model's members.
    AppDatabase *database = &m_database();
    const QString path = folder.path;
    m_runner.start<Outcome>(
        this,
        [path, database] {
            Outcome outcome;
            try {
                VaultManager vault(path, std::make_shared<WriteEchoTracker>(database->clock()));
                vault.setLedger(std::make_shared<NoteFileLedger>(*database, path));
                vault.ensureDirectories();
                const VaultMigrator::Result result = VaultMigrator::migrate(vault, *database);
                // Set once migrate returns, so ok means the run reached its end, even with entries
                // in errors; a caught exception leaves it false.
                outcome.ok = true;
                outcome.notesWritten = result.notesWritten;
                outcome.mediaCopied = result.mediaCopied;
                outcome.errors = result.errors;
            } catch (const VaultError &error) {
                outcome.failure = error.message();
            } catch (const DatabaseError &error) {
                outcome.failure = QString::fromUtf8(error.what());
            }
            return outcome;
        },
        [this, folder](Outcome outcome) { migrated(folder, outcome); });
}

void VaultSectionModel::migrated(const ExportSettingsModel::ChosenFolder &folder, const Outcome &outcome)
{
    m_migrating = false;
    if (!outcome.ok) {
        m_result = QStringLiteral("Migration failed: ") + outcome.failure;
        m_settings.remove(VaultConfiguration::settingsKey);
        Q_EMIT stateChanged();
        Q_EMIT vaultChanged();
        return;
    }
    if (!outcome.errors.isEmpty()) {
        // The open question keeps chooseEnabled false, so a second choice cannot overwrite the
        // pending folder and outcome.
        m_pendingFolder = folder;
        m_pendingOutcome = outcome;
        m_question = Question{questionTitle, outcome.errors};
        Q_EMIT stateChanged();
        return;
    }
    switchOn(folder.path, folder.bookmarkData, outcome.notesWritten, outcome.mediaCopied, 0);
}

void VaultSectionModel::answerQuestion(bool useVault)
{
    if (!m_question)
        return;
    // Question and pending values are cleared before any signal, so a slot sees no open question
    // and a second answer returns early.
    m_question.reset();
    const Outcome outcome = std::exchange(m_pendingOutcome, {});
    const ExportSettingsModel::ChosenFolder folder = std::exchange(m_pendingFolder, {});
    if (useVault) {
        switchOn(folder.path, folder.bookmarkData, outcome.notesWritten, outcome.mediaCopied, outcome.errors.size());
        return;
    }
    // The files written so far stay in the folder.
    m_settings.remove(VaultConfiguration::settingsKey);
    m_result = QStringLiteral("Vault not connected: ") + QString::number(outcome.errors.size()) + QStringLiteral(" errors.");
    Q_EMIT stateChanged();
    Q_EMIT vaultChanged();
}

void VaultSectionModel::switchOn(const QString &path, const QByteArray &bookmark, qint64 notes, qint64 media,
                                 qint64 errors)
{
    // The bookmark is stored before vaultChanged goes out, so that listeners find the new setting
    // in place.
    m_settings.setData(VaultConfiguration::settingsKey, bookmark);
    m_active = true;
    m_path = path;
    m_result = migratedText(notes, media, errors);
    Q_EMIT stateChanged();
    Q_EMIT vaultChanged();
}

void VaultSectionModel::disconnectVault()
{
    m_settings.remove(VaultConfiguration::settingsKey);
    m_active = false;
    m_path.clear();
    m_result.reset();
    Q_EMIT stateChanged();
    Q_EMIT vaultChanged();
}

QString VaultSectionModel::migratedText(qint64 notes, qint64 media, qint64 errors)
{
    // For 120 notes, 8 media files and 2 errors this gives "Migrated 120 notes, 8 media files. 2
    // errors."; with 0 errors the last part is left out.
    QString text = QStringLiteral("Migrated ") + QString::number(notes) + QStringLiteral(" notes, ")
                   + QString::number(media) + QStringLiteral(" media files.");
    if (errors > 0)
        text += QLatin1Char(' ') + QString::number(errors) + QStringLiteral(" errors.");
    return text;
}

} // namespace tessaly

#include "moc_VaultSectionModel.cpp"

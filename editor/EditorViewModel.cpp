#include "EditorViewModel.h"

#include "ExportPaths.h"

#include "browser/DefaultNoteTitle.h"
#include "database/DatabaseError.h"
#include "export/ExportService.h"
#include "settings/DisabledPrefixes.h"
#include "storage/AppDatabase.h"
#include "vault/VaultError.h"
#include "vault/VaultFileSystem.h"
#include "vault/VaultManager.h"

#include "platform/Logging.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

namespace tessaly {

EditorViewModel::EditorViewModel(QObject *parent)
    : QObject(parent)
    , m_syncEngine(std::make_unique<SyncEngine>(PrefixMapping::defaults()))
{
    // An edit still waiting for its delay when the program ends is written
    // now rather than lost with the process.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
}

EditorViewModel::EditorViewModel(Settings &settings, QObject *parent)
    : EditorViewModel(parent)
{
    m_settings = &settings;
}

// Waiting jobs hold the view model weakly and do nothing once it is gone.
EditorViewModel::~EditorViewModel() = default;

Settings &EditorViewModel::settings() const { return m_settings ? *m_settings : Settings::shared(); }

void EditorViewModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(m_text);
    scheduleSync();
}

void EditorViewModel::setCursorLine(int line)
{
    if (line == m_cursorLine)
        return;
    m_cursorLine = line;
    Q_EMIT cursorLineChanged(m_cursorLine);
}

void EditorViewModel::setCompletionResults(const QMap<int, bool> &results)
{
    if (results == m_completionResults)
        return;
    m_completionResults = results;
    Q_EMIT completionResultsChanged();
}

void EditorViewModel::setLastProcessedItems(const QList<ProcessedItem> &items)
{
    if (items == m_lastProcessedItems)
        return;
    m_lastProcessedItems = items;
    Q_EMIT lastProcessedItemsChanged();
}

void EditorViewModel::setExternallyModified(bool modified)
{
    if (modified == m_externallyModified)
        return;
    m_externallyModified = modified;
    Q_EMIT externallyModifiedChanged(m_externallyModified);
}

void EditorViewModel::setNoteTitle(const QString &title)
{
    if (title == m_noteTitle)
        return;
    m_noteTitle = title;
    Q_EMIT noteTitleChanged(m_noteTitle);
    if (!m_isLoadingNote) {
        m_titleDebouncer.debounce([self = QPointer<EditorViewModel>(this)] {
            if (self)
                self->saveTitle();
        });
    }
}

void EditorViewModel::setNoteId(std::optional<qint64> id)
{
    if (id == m_noteId)
        return;
    m_noteId = id;
    Q_EMIT noteIdChanged();
}

void EditorViewModel::setAppDatabase(AppDatabase *database)
{
    m_appDatabase = database;
    Q_EMIT appDatabaseChanged();
}

void EditorViewModel::setVaultManager(std::shared_ptr<VaultManager> vaultManager)
{
    m_vaultManager = std::move(vaultManager);
    Q_EMIT vaultManagerChanged();
}

void EditorViewModel::setPrefixMapping(const PrefixMapping &mapping)
{
    if (mapping.rawValue() == m_prefixMapping.rawValue())
        return;
    m_prefixMapping = mapping;
    m_syncEngine = std::make_unique<SyncEngine>(m_prefixMapping);
    Q_EMIT prefixMappingChanged();
    Q_EMIT syncEngineChanged();
    scheduleSync();
}

void EditorViewModel::setLoadingNote(bool loading)
{
    if (loading == m_isLoadingNote)
        return;
    m_isLoadingNote = loading;
    Q_EMIT isLoadingNoteChanged(m_isLoadingNote);
}

void EditorViewModel::setLoadedTitle(const QString &title)
{
    if (title == m_loadedTitle)
        return;
    m_loadedTitle = title;
    Q_EMIT loadedTitleChanged(m_loadedTitle);
}

void EditorViewModel::setLoadedText(const QString &text)
{
    if (text == m_loadedText)
        return;
    m_loadedText = text;
    Q_EMIT loadedTextChanged(m_loadedText);
}

bool EditorViewModel::blocksDisabled() const
{
    return settings().boolValue(QStringLiteral("multiLineBlocksDisabled"), true);
}

bool EditorViewModel::inlineFormattingDisabled() const
{
    return settings().boolValue(QStringLiteral("inlineFormattingDisabled"), true);
}

void EditorViewModel::scheduleSync()
{
    m_debouncer.debounce([self = QPointer<EditorViewModel>(this)] {
        if (self)
            self->performSync();
    });
}

QString EditorViewModel::effectiveTitle() const
{
    const QString trimmed = m_noteTitle.trimmed();
    return trimmed.isEmpty() ? defaultNoteTitle() : trimmed;
}

std::optional<QUrl> EditorViewModel::exportFileURL() const
{
    if (!m_noteId)
        return std::nullopt;
    const std::optional<QString> path = ExportPaths::path(settings(), *m_noteId);
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

void EditorViewModel::recordExportPath(qint64 noteId, const QUrl &url)
{
    recordExportPath(Settings::shared(), noteId, url);
}

void EditorViewModel::recordExportPath(Settings &settings, qint64 noteId, const QUrl &url)
{
    ExportPaths::record(settings, noteId, url.toLocalFile());
}

SyncEngine::Result EditorViewModel::syncText(qint64 noteId, const QString &text)
{
    return m_syncEngine->sync(noteId, text, loadDisabledPrefixes(settings()), blocksDisabled(),
                              inlineFormattingDisabled());
}

// Stores the row, with the derived items when they changed. When that write
// fails the engine forgets its hash of them, so that the next pass writes the
// items again instead of taking them for stored.
static void storeRow(AppDatabase &database, SyncEngine &engine, Note &row, const SyncEngine::Result &result)
{
    if (!result.changed) {
        database.saveNote(row);
        return;
    }
    try {
        database.saveNoteWithItems(row, result.items);
    } catch (...) {
        engine.forget(*row.id);
        throw;
    }
}

void EditorViewModel::performSync()
{
    if (!m_noteId || !m_appDatabase)
        return;
    const qint64 id = *m_noteId;
    const SyncEngine::Result result = syncText(id, m_text);
    setCompletionResults(result.completionResults);
    setLastProcessedItems(result.processedItems);
    try {
        if (std::optional<Note> row = m_appDatabase->fetchNote(id)) {
            m_storedTitle = row->title;
            row->rawText = m_text;
            storeRow(*m_appDatabase, *m_syncEngine, *row, result);
            m_syncedText = m_text;
        }
    } catch (const DatabaseError &error) {
        qCWarning(log::editorViewModel, "Sync error: %s", qUtf8Printable(error.description()));
    }
    armVaultWrite();
    Q_EMIT syncPassFinished();
}

void EditorViewModel::saveTitle()
{
    if (!m_noteId || !m_appDatabase)
        return;
    QString renamedFrom;
    QString title;
    bool renamed = false;
    try {
        std::optional<Note> row = m_appDatabase->fetchNote(*m_noteId);
        if (!row)
            return;
        const QString storedTitle = row->title;
        title = availableTitle(effectiveTitle(), *row);
        if (title != storedTitle) {
            // The files move first: when they cannot, the note keeps the
            // title its files go by rather than getting a second file.
            renamed = renameVaultFiles(storedTitle, title);
            if (!renamed)
                title = storedTitle;
            renamedFrom = storedTitle;
        }
        row->title = title;
        m_appDatabase->saveNote(*row);
        m_storedTitle = title;
        m_savedTitle = effectiveTitle();
    } catch (const DatabaseError &error) {
        qCWarning(log::editorViewModel, "Title save error: %s", qUtf8Printable(error.description()));
        if (renamed)
            renameVaultFiles(title, renamedFrom);
        return;
    }
    Q_EMIT titleSaveFinished();
}

bool EditorViewModel::flush()
{
    // The sync and the title save are done below, with the title and text
    // as they are now; the vault write, which also keeps the remembered
    // export file, stays armed until then and runs at once.
    m_debouncer.cancel();
    m_titleDebouncer.cancel();
    if (!m_noteId || !m_appDatabase) {
        m_fileWriteDebouncer.cancel();
        return true;
    }

    const QString title = effectiveTitle();
    const bool titleChanged = title != m_loadedTitle || (m_savedTitle && *m_savedTitle != title);
    const bool textChanged = m_text != m_loadedText || (m_syncedText && *m_syncedText != m_text);
    bool stored = true;
    if (titleChanged || textChanged) {
        stored = flushToDatabase(title, titleChanged, textChanged);
        // What changed reaches the vault now, whether or not a vault write
        // was waiting, so that it is there even when the program ends next.
        if (!m_fileWriteDebouncer.isPending())
            armVaultWrite();
    }
    // A vault write that failed earlier is tried again: until it succeeds
    // the vault file lacks text that the database already has.
    if (!m_vaultWriteSucceeded && !m_fileWriteDebouncer.isPending())
        armVaultWrite();
    m_vaultWriteSucceeded = true;
    m_flushing = true;
    m_fileWriteDebouncer.flush();
    m_flushing = false;
    return stored && m_vaultWriteSucceeded;
}

bool EditorViewModel::flushToDatabase(const QString &title, bool titleChanged, bool textChanged)
{
    const qint64 id = *m_noteId;
    QString storedTitle;
    QString newTitle;
    bool renamed = false;
    try {
        std::optional<Note> row = m_appDatabase->fetchNote(id);
        if (!row)
            return true;
        storedTitle = row->title;
        newTitle = storedTitle;
        if (titleChanged) {
            newTitle = availableTitle(title, *row);
            if (newTitle != storedTitle) {
                renamed = renameVaultFiles(storedTitle, newTitle);
                if (!renamed)
                    newTitle = storedTitle;
            }
        }
        row->rawText = m_text;
        row->title = newTitle;
        if (textChanged) {
            const SyncEngine::Result result = syncText(id, m_text);
            setCompletionResults(result.completionResults);
            setLastProcessedItems(result.processedItems);
            storeRow(*m_appDatabase, *m_syncEngine, *row, result);
        } else {
            m_appDatabase->saveNote(*row);
        }
        m_storedTitle = newTitle;
    } catch (const DatabaseError &error) {
        qCWarning(log::editorViewModel, "Flush error: %s", qUtf8Printable(error.description()));
        if (renamed)
            renameVaultFiles(newTitle, storedTitle);
        return false;
    }
    setLoadedTitle(title);
    setLoadedText(m_text);
    m_syncedText.reset();
    m_savedTitle.reset();
    return true;
}

void EditorViewModel::armVaultWrite()
{
    m_fileWriteDebouncer.debounce([self = QPointer<EditorViewModel>(this)] {
        if (self)
            self->writeVaultFile();
    });
}

void EditorViewModel::writeVaultFile()
{
    // While the banner asks about another program's change of the file, the
    // delayed write leaves it for "Reload" to find; the database holds the
    // editor's text meanwhile. flush (Save, a note switch, quit) still writes.
    if (!m_externallyModified || m_flushing)
        m_vaultWriteSucceeded = writeVaultNote();
    if (const std::optional<QUrl> url = exportFileURL())
        ExportService::writeIfParentExists(m_text, *url);
    Q_EMIT vaultWriteFinished();
}

bool EditorViewModel::writeVaultNote()
{
    if (!m_vaultManager)
        return true;
    const std::optional<QString> title = vaultTitle();
    if (!title)
        return true;
    try {
        m_vaultManager->writeNote(*title, m_text);
    } catch (const VaultError &error) {
        qCWarning(log::editorViewModel, "Vault write error: %s", qUtf8Printable(error.message()));
        return false;
    }
    return true;
}

std::optional<QString> EditorViewModel::vaultTitle()
{
    if (!m_noteId)
        return std::nullopt;
    if (m_appDatabase) {
        try {
            const std::optional<Note> row = m_appDatabase->fetchNote(*m_noteId);
            if (!row || row->deletedAt)
                return std::nullopt;
            m_storedTitle = row->title;
        } catch (const DatabaseError &error) {
            // The text still reaches the vault, under the title last known.
            qCWarning(log::editorViewModel, "Vault write error: %s", qUtf8Printable(error.description()));
        }
    }
    return m_storedTitle;
}

QString EditorViewModel::availableTitle(const QString &title, const Note &row) const
{
    QSet<QString> taken;
    const QList<Note> notes =
        m_appDatabase->dbQueue().read([](Connection &c) { return AppDatabase::fetchLiveNoteList(c); });
    for (const Note &note : notes) {
        if (note.id != row.id)
            taken.insert(VaultManager::fileName(note.title));
    }
    if (m_vaultManager) {
        // A file that no note owns yet (another program just put it there)
        // is not taken over either.
        const QString ownFileName = VaultManager::fileName(row.title);
        try {
            for (const VaultManager::NoteFile &file : m_vaultManager->listNoteFiles()) {
                if (file.title != ownFileName)
                    taken.insert(file.title);
            }
        } catch (const VaultError &error) {
            qCWarning(log::editorViewModel, "Vault listing error: %s", qUtf8Printable(error.message()));
        }
    }
    return VaultManager::uniqueTitle(title, taken);
}

bool EditorViewModel::renameVaultFiles(const QString &from, const QString &to)
{
    if (!m_vaultManager)
        return true;
    try {
        m_vaultManager->renameNoteFile(from, to);
    } catch (const VaultError &error) {
        qCWarning(log::editorViewModel, "Vault rename error: %s", qUtf8Printable(error.message()));
        return false;
    }
    try {
        m_vaultManager->renameMetaFile(from, to);
    } catch (const VaultError &error) {
        qCWarning(log::editorViewModel, "Vault rename error: %s", qUtf8Printable(error.message()));
    }
    return true;
}

void EditorViewModel::loadNote(const Note &note)
{
    if (m_noteId)
        flush();
    setLoadingNote(true);
    setNoteId(note.id);
    setNoteTitle(note.title);
    setText(note.rawText);
    setLoadedTitle(note.title);
    setLoadedText(note.rawText);
    m_storedTitle = note.title;
    m_syncedText.reset();
    m_savedTitle.reset();
    setCursorLine(0);
    setCompletionResults({});
    setExternallyModified(false);
    setLoadingNote(false);
    scheduleSync();
}

std::optional<bool> EditorViewModel::save()
{
    if (m_vaultManager)
        return flush();
    const std::optional<QUrl> url = exportFileURL();
    if (!url)
        return std::nullopt;
    const bool stored = flush();
    const bool written = ExportService::writeIfParentExists(m_text, *url);
    return stored && written;
}

void EditorViewModel::reloadFromVault()
{
    if (!m_vaultManager || !m_noteId || !m_appDatabase)
        return;
    setExternallyModified(false);
    const qint64 id = *m_noteId;
    try {
        std::optional<Note> row = m_appDatabase->fetchNote(id);
        if (!row)
            return;
        QString fileText = row->rawText;
        if (const std::optional<QByteArray> bytes =
                VaultFileSystem::readRegularFile(m_vaultManager->noteFilePath(row->title))) {
            if (const std::optional<QString> decoded = VaultFileSystem::decodeUtf8(*bytes))
                fileText = *decoded;
        }
        setLoadingNote(true);
        setText(fileText);
        setLoadedText(fileText);
        m_syncedText.reset();
        setLoadingNote(false);

        row = m_appDatabase->fetchNote(id);
        if (!row)
            return;
        row->rawText = fileText;
        m_appDatabase->saveNote(*row);
        const SyncEngine::Result result = syncText(id, fileText);
        if (result.changed) {
            try {
                m_appDatabase->replaceItems(id, result.items);
            } catch (...) {
                m_syncEngine->forget(id);
                throw;
            }
        }
    } catch (const DatabaseError &error) {
        qCWarning(log::editorViewModel, "Reload from vault error: %s", qUtf8Printable(error.description()));
    }
}

void EditorViewModel::dismissExternalChange()
{
    setExternallyModified(false);
    writeVaultNote();
}

} // namespace tessaly

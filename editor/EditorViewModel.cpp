#include "EditorViewModel.h"

#include "ExportPaths.h"
#include "TextDiff.h"

#include "browser/DefaultNoteTitle.h"
#include "database/DatabaseError.h"
#include "export/ExportService.h"
#include "storage/ItemSettings.h"
#include "storage/AppDatabase.h"
#include "vault/AppendedLines.h"
#include "vault/VaultError.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"
#include "vault/WindowContext.h"

#include "platform/Logging.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace tessaly {

namespace {

// The items of a long note take tens of milliseconds to free, which the main
// thread need not wait for. A list still shared elsewhere frees nothing.
void releaseOnPoolThread(QList<ProcessedItem> items)
{
    if (items.isEmpty() || !items.isDetached())
        return;
    QThreadPool::globalInstance()->start([items = std::move(items)]() mutable { items = {}; });
}

} // namespace

EditorViewModel::EditorViewModel(WindowContext &context, QObject *parent, const DelayScheduler &delays,
                                 JobRunner *syncJobs)
    : QObject(parent)
    , m_context(context)
    , m_syncEngine(std::make_shared<SyncEngine>(PrefixMapping::defaults()))
    , m_syncWorker(syncJobs)
    , m_debouncer(syncDelay, longestSyncWait, delays)
    // A title typed without a pause reaches the row as the text does.
    , m_titleDebouncer(titleSaveDelay, longestSyncWait, delays)
    , m_fileWriteDebouncer(vaultWriteDelay, longestVaultWriteWait, delays)
    , m_file(context)
{
    connect(&m_syncWorker, &SyncWorker::finished, this, &EditorViewModel::syncJobFinished);
    connect(&m_file, &OpenNoteFile::writeEnded, this, &EditorViewModel::vaultWriteEnded);
    m_storeRetry.setSingleShot(true);
    connect(&m_storeRetry, &QTimer::timeout, this, [this] {
        if (m_noteId && (!databaseHoldsText() || m_itemsBehind))
            scheduleSync();
    });
    connect(&m_file, &OpenNoteFile::changedElsewhereChanged, this, [this](bool changed) {
        if (!changed && !m_reloadProblem.isEmpty()) {
            m_reloadProblem.clear();
            Q_EMIT reloadProblemChanged(m_reloadProblem);
        }
        Q_EMIT externallyModifiedChanged(changed);
    });
    // An edit still waiting for its delay when the program ends is written
    // now rather than lost with the process.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
}

// Waiting jobs hold the view model weakly and do nothing once it is gone. A
// remote media pass in flight goes first, its connection closed and its
// download dropped unapplied.
// A sync job in flight finishes its store (the worker waits for it) and its
// results are dropped; so does a vault write in flight (the open note's
// file waits for it).
EditorViewModel::~EditorViewModel() { delete m_remoteMediaPass; }

AppDatabase &EditorViewModel::database() const { return m_context.database(); }

Settings &EditorViewModel::settings() const { return m_context.settings(); }

void EditorViewModel::report(const char *logLine, const QString &what, const QString &reason)
{
    qCWarning(log::editorViewModel, logLine, qUtf8Printable(reason));
    Q_EMIT failed(what + QStringLiteral(": ") + reason);
}

void EditorViewModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    const QString before = std::exchange(m_text, text);
    Q_EMIT textChanged(m_text);
    // Without a view reporting its edits (as in the tools), the other
    // windows' editors of the note take the change's middle, as a step of
    // its own.
    if (!m_viewReportsEdits && m_reportedText != m_text && !m_isLoadingNote) {
        const TextEdit middle = TextDiff::middleReplacement(before, m_text, {});
        m_reportedText = m_text;
        Q_EMIT editedInView({middle.range.start, middle.range.length, middle.replacement, NoteEdit::Step::opens},
                            m_text);
    }
    scheduleSync();
}

void EditorViewModel::takeTextOfOtherEditor(const QString &text)
{
    // That editor stores it and writes the file: its text in the file is
    // the note's own.
    m_file.stored(text);
    m_sharesText = true;
    m_reportedText = text;
    if (text != m_text)
        Q_EMIT textOfOtherEditorTaken(text);
    setText(text);
}

void EditorViewModel::takeEditOfOtherEditor(const NoteEdit &edit, const QString &text)
{
    m_file.stored(text);
    m_sharesText = true;
    m_reportedText = text;
    Q_EMIT editOfOtherEditor(edit, text);
    setText(text);
}

void EditorViewModel::stepElsewhere(NoteEdit::Step step)
{
    if (m_noteId && !m_isLoadingNote)
        m_context.keeper().stepNote(*m_noteId, step);
}

void EditorViewModel::viewEdited(const NoteEdit &edit, const QString &text)
{
    // Passed on to the open note, which has this editor store it from now
    // on (setStoresNote).
    m_reportedText = text;
    Q_EMIT editedInView(edit, text);
}

void EditorViewModel::appendLines(const QString &markup, bool lastLineTyped)
{
    insertLines(AppendedLines::insertion(m_text, markup, lastLineTyped));
}

bool EditorViewModel::typesOnEmptyLastLine() const
{
    return m_text.endsWith(QLatin1Char('\n')) && m_cursorLine == m_text.count(QLatin1Char('\n'));
}

void EditorViewModel::prependLines(const QString &markup) { insertLines(AppendedLines::insertionBefore(markup)); }

void EditorViewModel::insertLines(const AppendedLines::Insertion &insertion)
{
    Q_EMIT linesAppended(insertion.position, insertion.text, insertion.caretFollows);
    // The view inserted them and reported its text after them: when that is
    // the text with them, the model shares it instead of making its own
    // copy, and the view and the model compare as one text from then on.
    if (m_viewReportsEdits && insertion.madeFrom(m_text, m_reportedText))
        setText(m_reportedText);
    else
        setText(insertion.appliedTo(m_text));
}

void EditorViewModel::takeLinesOfOtherEditor(const QString &markup, bool lastLineTyped)
{
    const AppendedLines::Insertion insertion = AppendedLines::insertion(m_text, markup, lastLineTyped);
    const QString text = insertion.appliedTo(m_text);
    // The view reports the lines it inserts as its own edit: they are that
    // editor's all the same.
    Q_EMIT linesAppended(insertion.position, insertion.text, insertion.caretFollows);
    m_file.stored(text);
    m_sharesText = true;
    m_reportedText = text;
    setText(text);
}

void EditorViewModel::setCursorLine(int line) { m_cursorLine = line; }

void EditorViewModel::setCompletionResults(const QMap<int, bool> &results)
{
    if (results == m_completionResults)
        return;
    m_completionResults = results;
    Q_EMIT completionResultsChanged();
}

void EditorViewModel::setLastProcessedItems(const QList<HighlightItem> &items, const QString &text)
{
    // The text first: it differs after nearly every edit, and comparing the
    // items of a long note costs more.
    if (text == m_lastProcessedText && items == m_lastHighlightItems)
        return;
    m_lastHighlightItems = items;
    m_lastProcessedText = text;
    Q_EMIT lastProcessedItemsChanged();
}

void EditorViewModel::setExternallyModified(bool modified)
{
    if (modified == m_file.isChangedElsewhere())
        return;
    const std::optional<QString> title = m_context.vault() ? vaultTitle() : std::nullopt;
    m_file.setChangedElsewhere(modified, title.value_or(QString()));
}

void EditorViewModel::fileChangedOnDisk()
{
    if (const std::optional<QString> title = m_context.vault() ? vaultTitle() : std::nullopt)
        checkFile(*title);
}

void EditorViewModel::checkFile(const QString &title)
{
    const OpenNoteFile::Reported reported = m_file.fileReported(title, m_text);
    // Why the file cannot be taken shows with the banner at once, not only
    // after a Reload that could not take it.
    if (m_file.isChangedElsewhere() && reported.problem != m_reloadProblem) {
        m_reloadProblem = reported.problem;
        Q_EMIT reloadProblemChanged(m_reloadProblem);
    }
    // A file back at an older text of the note's own takes the newest one.
    if (reported.backInStep)
        armVaultWrite();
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

void EditorViewModel::setPrefixMapping(const PrefixMapping &mapping)
{
    if (mapping.rawValue() == m_prefixMapping.rawValue())
        return;
    m_prefixMapping = mapping;
    m_syncEngine = std::make_shared<SyncEngine>(m_prefixMapping);
    Q_EMIT prefixMappingChanged();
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
}

void EditorViewModel::setLoadedText(const QString &text)
{
    if (text == m_loadedText)
        return;
    m_loadedText = text;
}

bool EditorViewModel::blocksDisabled() const { return loadBlocksDisabled(settings()); }

bool EditorViewModel::inlineFormattingDisabled() const { return loadInlineFormattingDisabled(settings()); }

void EditorViewModel::scheduleSync()
{
    // Re-arming the sync cancels the job, also in its remote media pass.
    cancelRemoteMedia();
    m_debouncer.debounce([self = QPointer<EditorViewModel>(this)] {
        if (self)
            self->performSync();
    });
}

QString EditorViewModel::effectiveTitle() const
{
    const QString trimmed = m_noteTitle.trimmed();
    return trimmed.isEmpty() ? defaultNoteTitle(m_context.clock().now().toLocalTime(), QLocale::system()) : trimmed;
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

void EditorViewModel::setStoresNote(bool stores)
{
    if (stores == std::exchange(m_storesNote, stores))
        return;
    if (!stores) {
        // One delayed write per note: the storing editor's, armed after its
        // own store lands. A retry of a failed store is that editor's too.
        m_fileWriteDebouncer.cancel();
        m_storeRetry.stop();
        return;
    }
    // The text shown may be one this editor never saw stored (the editor
    // that stored it left, having flushed it, or failed to).
    if (m_noteId && !databaseHoldsText())
        scheduleSync();
}

void EditorViewModel::performSync()
{
    if (!m_noteId)
        return;
    const bool store = m_storesNote;
    // Before the store: the row's observation may bring the stored text
    // back before the job's end does.
    if (store)
        m_file.stored(m_text);
    // Asked for now, with the text as it is now: a store of the note asked
    // for later, here or in another window, lands after this one.
    const NoteStoreGate::Ticket ticket = store ? m_storeGate->ask() : 0;
    // One job at a time, so that stores land in order; what was typed
    // meanwhile goes in one job after it, not one job per pause. The job in
    // flight stores the text as it is now in place of its items: with a
    // pass longer than the longest wait, steady typing supersedes every
    // job, and would otherwise reach the row only once the typist pauses.
    if (m_syncWorker.isBusy()) {
        m_syncAgain = true;
        m_syncWorker.supersede(store ? std::optional(SyncWorker::Newer{m_text, ticket}) : std::nullopt);
        return;
    }
    m_syncAgain = false;
    // Nothing typed since the load, or the text was stored alone since (an
    // append's store): the row holds the text.
    const bool textStored = databaseHoldsText();
    m_syncWorker.start(database(), {*m_noteId, m_text, loadDisabledPrefixes(settings()), blocksDisabled(),
                                    inlineFormattingDisabled(), m_syncEngine, store, textStored, m_storeGate, ticket});
}

void EditorViewModel::syncJobFinished()
{
    if (!takeFinishedJob())
        return;
    if (m_syncAgain) {
        // The remote media pass waits for the job of the newest text.
        endSyncPass();
        performSync();
        return;
    }
    // The editor that stores the text downloads its pictures.
    if (!m_storesNote) {
        endSyncPass();
        return;
    }
    downloadRemoteMedia();
}

void EditorViewModel::finishSyncJob()
{
    if (takeFinishedJob())
        endSyncPass();
}

bool EditorViewModel::takeFinishedJob()
{
    const std::shared_ptr<SyncWorker::Outcome> outcome = m_syncWorker.wait();
    if (!outcome)
        return false;
    takeSyncOutcome(*outcome);
    // The file follows the database, never leads it: a text that could not
    // be stored waits for the retry, whose store arms the write. Only the
    // storing editor arms the write, once for every window: a job stored
    // before its editor came to follow another leaves the write to that
    // one, whose store lands after it.
    if (!m_storesNote) {
        // Nothing: the storing editor stores again and writes.
    } else if (outcome->error) {
        retryStore();
    } else if (outcome->job.store || outcome->storedText) {
        m_storeRetryDelay = 0;
        armVaultWrite();
    }
    return true;
}

void EditorViewModel::retryStore()
{
    // A database another process holds, or a full disk, may free up at any
    // moment: the store is tried again soon, then less often.
    constexpr double firstDelay = 0.25;
    constexpr double longestDelay = 2.0;
    m_storeRetryDelay = m_storeRetryDelay <= 0 ? firstDelay : std::min(m_storeRetryDelay * 2, longestDelay);
    m_storeRetry.start(int(m_storeRetryDelay * 1000));
}

void EditorViewModel::takeSyncOutcome(const SyncWorker::Outcome &outcome)
{
    const SyncWorker::Job &job = outcome.job;
    // Every road to another note waits for the job first.
    Q_ASSERT(job.noteId == m_noteId);
    // Results of a text typed over since, or of an engine the mapping
    // replaced, describe other lines; the job of the newest text brings
    // those that fit.
    if (job.engine == m_syncEngine && job.text == m_text) {
        setCompletionResults(outcome.result.completionResults);
        setLastProcessedItems(outcome.highlightItems, job.text);
    }
    if (outcome.error) {
        report("Sync error: %s", tr("The note could not be saved"), *outcome.error);
    } else if (outcome.storedTitle) {
        m_storedTitle = *outcome.storedTitle;
        m_syncedText = outcome.storedText;
        m_itemsBehind = !outcome.itemsStored;
    }
}

QString EditorViewModel::mediaPrefixWithSpace() const
{
    return m_prefixMapping.prefix(ItemType::media) + QLatin1Char(' ');
}

void EditorViewModel::downloadRemoteMedia()
{
    cancelRemoteMedia();
    if (!settings().boolValue(QStringLiteral("allowRemoteMedia"), false)) {
        endSyncPass();
        return;
    }
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    auto *pass = new RemoteMediaPass(*m_noteId, m_text, mediaPrefixWithSpace(), vault ? vault->vaultURL() : QUrl(),
                                     m_remoteMediaLimits, this);
    m_remoteMediaPass = pass;
    connect(pass, &RemoteMediaPass::downloadStarted, this,
            [this](const QString &address) { m_activeDownloads.insert(address); });
    connect(pass, &RemoteMediaPass::downloadEnded, this,
            [this](const QString &address) { m_activeDownloads.remove(address); });
    connect(pass, &RemoteMediaPass::finished, this, [this, pass] { finishRemoteMedia(pass); });
    pass->start();
}

void EditorViewModel::finishRemoteMedia(RemoteMediaPass *pass)
{
    // Forgotten before the text changes: setText re-arms the sync, which
    // would otherwise cancel this pass again.
    if (m_remoteMediaPass == pass)
        m_remoteMediaPass.clear();
    pass->deleteLater();
    if (m_noteId)
        setText(RemoteMediaPass::apply(m_text, *m_noteId, pass->replacements(), mediaPrefixWithSpace()));
    endSyncPass();
}

void EditorViewModel::endSyncPass()
{
    // The pass and the pane's rebuild after it freed what they built; once
    // the typing pauses, those pages go back to the system.
    m_heapRelease.workEnded();
    Q_EMIT syncPassFinished();
}

void EditorViewModel::cancelRemoteMedia()
{
    if (m_remoteMediaPass)
        m_remoteMediaPass->cancel();
}

void EditorViewModel::storeRetitled(Note &row, const QString &title, const std::function<void(Note &)> &store)
{
    const QString from = row.title;
    const QString to = availableTitle(title, row);
    // A file another program deleted before the watcher told: the rename
    // finds nothing to move, and the watcher's report will name a title the
    // note no longer has. The file is checked here instead, as that report
    // would check it: the banner asks, naming the file that was deleted.
    const bool fileGone = to != from && m_context.vault() && row.id == m_noteId && m_file.isSeenGone(from);
    if (to != from && renameVaultFiles(from, to))
        row.title = to;
    try {
        store(row);
    } catch (const DatabaseError &) {
        if (row.title != from)
            renameVaultFiles(row.title, from);
        throw;
    }
    m_storedTitle = row.title;
    m_titleOfRow = row.title;
    if (row.title == to && to != from)
        m_file.retitled(from, to);
    if (fileGone && row.title == to)
        checkFile(from);
}

void EditorViewModel::saveTitle()
{
    if (!m_noteId)
        return;
    // The row is written whole, text included: a sync job's store must not
    // come between its read and its write. The next job waits until then,
    // and a vault write in flight lands before the files move.
    finishSyncJob();
    m_file.finishWrite();
    const bool saved = storeTitle();
    if (m_syncAgain)
        performSync();
    if (saved)
        Q_EMIT titleSaveFinished();
}

bool EditorViewModel::storeTitle()
{
    try {
        bool saved = false;
        // The row is read and written back whole: no store of its text may
        // come between.
        storeGate().hold([&] {
            std::optional<Note> row = database().fetchNote(*m_noteId);
            if (!row)
                return;
            storeRetitled(*row, effectiveTitle(), [this](Note &note) { database().saveNote(note); });
            saved = true;
        });
        if (!saved)
            return false;
        m_savedTitle = effectiveTitle();
    } catch (const DatabaseError &error) {
        report("Title save error: %s", tr("The note could not be renamed"), error.description());
        return false;
    }
    return true;
}

bool EditorViewModel::flush()
{
    // The sync and the title save are done below, with the title and text
    // as they are now; the vault write, which also keeps the remembered
    // export file, stays armed until then and runs at once. A remote media
    // pass in flight ends first, so that what it downloaded is written too.
    cancelRemoteMedia();
    m_debouncer.cancel();
    m_titleDebouncer.cancel();
    // A store of an older text in flight lands first, never after the
    // newest one below, which also takes the place of the next job; so does
    // a vault write in flight, whose failure is tried again below.
    finishSyncJob();
    m_file.finishWrite();
    m_syncAgain = false;
    if (!m_noteId) {
        m_fileWriteDebouncer.cancel();
        return true;
    }

    const QString title = effectiveTitle();
    const bool titleChanged = title != m_loadedTitle || (m_savedTitle && *m_savedTitle != title);
    const bool textChanged = m_text != m_loadedText || (m_syncedText && *m_syncedText != m_text) || m_itemsBehind;
    bool stored = true;
    if (titleChanged || textChanged) {
        stored = flushToDatabase(title, titleChanged, textChanged);
        // What changed reaches the vault now, whether or not a vault write
        // was waiting, so that it is there even when the program ends next.
        if (!m_fileWriteDebouncer.isPending())
            armVaultWrite(true);
    }
    // A vault write that failed earlier is tried again: until it succeeds
    // the vault file lacks text that the database already has.
    if (!m_vaultWriteSucceeded && !m_fileWriteDebouncer.isPending())
        armVaultWrite(true);
    m_vaultWriteSucceeded = true;
    m_flushing = true;
    m_fileWriteDebouncer.flush();
    m_flushing = false;
    return stored && m_vaultWriteSucceeded;
}

NoteTextStore EditorViewModel::askTextStore()
{
    if (!m_noteId || databaseHoldsText())
        return NoteTextStore::done(true);
    const qint64 id = *m_noteId;
    // Before the store: the row's observation may bring the stored text
    // back before the store is told here.
    m_file.stored(m_text);
    // Asked for now, with the text as it is now: a store asked for before,
    // in flight here or in another window, lands first or not at all.
    return NoteTextStore(database(), m_storeGate, m_text, id, this,
                         [this, id](const NoteTextStore::Landed &landed) { textStoreLanded(id, landed); });
}

void EditorViewModel::textStoreLanded(qint64 id, const NoteTextStore::Landed &landed)
{
    // Another note was loaded since: its flush stored this text, or
    // reported why not.
    if (m_noteId != id)
        return;
    if (landed.error) {
        report("Flush error: %s", tr("The note could not be saved"), *landed.error);
        retryStore();
        return;
    }
    if (landed.title)
        m_storedTitle = *landed.title;
    // A store landed since, whose own outcome tells of the row.
    if (!storeGate().isLastLanded(landed.ticket))
        return;
    m_syncedText = landed.text;
    m_itemsBehind = true;
    m_storeRetryDelay = 0;
    // The change scheduled the sync, which stores the items; the file
    // follows the row as after typing.
    armVaultWrite();
}

bool EditorViewModel::flushToDatabase(const QString &title, bool titleChanged, bool textChanged)
{
    const qint64 id = *m_noteId;
    const auto store = [&](Note &row) {
        m_file.stored(m_text);
        if (textChanged) {
            SyncEngine::Result result = syncText(id, m_text);
            setCompletionResults(result.completionResults);
            setLastProcessedItems(HighlightItem::of(result.processedItems), m_text);
            releaseOnPoolThread(std::exchange(result.processedItems, {}));
            m_syncEngine->store(database(), row, result);
        } else {
            row.rawText = m_text;
            database().saveNote(row);
        }
    };
    try {
        bool noRow = false;
        // The newest store of the note: one asked for before, in flight
        // here or in another window, lands first or not at all.
        storeGate().storeNow(m_text, [&] {
            std::optional<Note> row = database().fetchNote(id);
            if (!row) {
                noRow = true;
                return;
            }
            if (titleChanged) {
                storeRetitled(*row, title, store);
            } else {
                store(*row);
                m_storedTitle = row->title;
            }
        });
        if (noRow)
            return true;
    } catch (const DatabaseError &error) {
        report("Flush error: %s", tr("The note could not be saved"), error.description());
        retryStore();
        return false;
    }
    setLoadedTitle(title);
    setLoadedText(m_text);
    m_syncedText.reset();
    m_itemsBehind = false;
    m_savedTitle.reset();
    return true;
}

void EditorViewModel::armVaultWrite(bool asked)
{
    // One delayed write per note: the storing editor's. Another writes
    // only when flushed, at once.
    if (!asked && !m_storesNote)
        return;
    m_fileWriteDebouncer.debounce([self = QPointer<EditorViewModel>(this)] {
        if (self)
            self->writeVaultFile();
    });
}

void EditorViewModel::writeVaultFile()
{
    // The database first, the file after: a text typed since the last
    // store waits for the sync, which arms this write again. So the file
    // never holds a text the database lacks, and after a kill the next start
    // finds the file behind the database, never ahead of it. Typing that
    // goes on here keeps a sync waiting at every moment: the file takes the
    // text the row holds meanwhile rather than wait for the typist to pause.
    QString text = m_text;
    if (!m_flushing && (isSyncPending() || !databaseHoldsText())) {
        if (!isSyncPending() || !m_noteId)
            return;
        text = textOfRow();
    }
    if (const std::optional<QUrl> url = exportFileURL())
        ExportService::writeIfParentExists(text, *url);
    if (!m_flushing && m_context.vault() && m_noteId) {
        // The write in flight (a slow disk) puts this one off by its delay.
        if (m_file.isWriting()) {
            armVaultWrite();
            return;
        }
        // The delayed write leaves a file another program changed alone
        // (the banner asks); vaultWriteEnded follows.
        writeVaultNoteLater(text);
        return;
    }
    // Flush (Save, a note switch, quit) writes now, over another program's
    // text too (kept first).
    m_vaultWriteSucceeded = writeVaultNote(OpenNoteFile::WriteKind::asked, text);
    // The vault's own watcher reads the folder again after the write.
    m_heapRelease.workEnded();
    Q_EMIT vaultWriteFinished();
}

bool EditorViewModel::databaseHoldsText() const
{
    return (m_syncedText ? *m_syncedText : m_loadedText) == m_text;
}

bool EditorViewModel::writeVaultNote(OpenNoteFile::WriteKind kind, const QString &text)
{
    if (!m_context.vault())
        return true;
    const std::optional<QString> title = vaultTitle();
    if (!title)
        return true;
    const OpenNoteFile::Written written = m_file.write(*title, text, m_text, kind);
    if (written.answered)
        Q_EMIT externalChangeAnswered(text);
    // What the write kept aside on the way is told, in every view, once
    // they took the answer.
    if (written.changeKept)
        setExternallyModified(true);
    return takeVaultWrite(written);
}

void EditorViewModel::writeVaultNoteLater(const QString &text)
{
    // The title as the row last had it here, without a read of the
    // database that a sync job's store would keep waiting: the write
    // itself checks that the row still has it.
    const QString title = m_storedTitle.value_or(m_noteTitle);
    const OpenNoteFile::Written written = m_file.writeLater(*m_noteId, title, text, m_text);
    if (m_file.isWriting())
        return;
    // Nothing started (the banner asks).
    vaultWriteEnded(written);
}

void EditorViewModel::vaultWriteEnded(const OpenNoteFile::Written &written)
{
    // The note moved while its write waited (another program renamed its
    // file, and the note followed): the write is asked again for the file
    // it has now, within the usual delay. A note in the trash has none.
    if (written.outcome == OpenNoteFile::Written::Outcome::skipped && written.titleNow) {
        m_storedTitle = *written.titleNow;
        armVaultWrite();
    }
    m_vaultWriteSucceeded = takeVaultWrite(written);
    m_heapRelease.workEnded();
    Q_EMIT vaultWriteFinished();
}

bool EditorViewModel::takeVaultWrite(const OpenNoteFile::Written &written)
{
    // The door found the file deleted (or met another program's change):
    // checked as the watcher's report is, for the banner and its reason.
    if (written.fileChanged)
        fileChangedOnDisk();
    if (written.outcome != OpenNoteFile::Written::Outcome::failed)
        return true;
    if (written.tell)
        report("Vault write error: %s", written.what, written.reason);
    else
        qCWarning(log::editorViewModel, "Vault write error: %s", qUtf8Printable(written.reason));
    return false;
}

std::optional<QString> EditorViewModel::vaultTitle()
{
    if (!m_noteId)
        return std::nullopt;
    try {
        // Without the text, which a long note's row is mostly made of.
        const qint64 id = *m_noteId;
        const std::optional<Note> row =
            database().dbQueue().read([id](Connection &c) { return AppDatabase::fetchListedNote(c, id); });
        if (!row || row->deletedAt)
            return std::nullopt;
        m_storedTitle = row->title;
    } catch (const DatabaseError &error) {
        // Logged only: the text still reaches the vault, under the title
        // last known.
        qCWarning(log::editorViewModel, "Vault title read error: %s", qUtf8Printable(error.description()));
    }
    return m_storedTitle;
}

QString EditorViewModel::availableTitle(const QString &title, const Note &row) const
{
    return VaultMigrator::availableTitle(database(), title, row.id, m_context.vault().get());
}

bool EditorViewModel::renameVaultFiles(const QString &from, const QString &to)
{
    VaultKeeper &keeper = m_context.keeper();
    try {
        keeper.moveNoteFiles([&](VaultManager &vault) { vault.renameNoteFile(from, to); });
    } catch (const VaultError &error) {
        report("Vault rename error: %s", tr("The note's vault file could not be renamed"), error.message());
        return false;
    }
    try {
        keeper.moveNoteFiles([&](VaultManager &vault) { vault.renameMetaFile(from, to); });
    } catch (const VaultError &error) {
        report("Vault rename error: %s", tr("The note's metadata file could not be renamed"), error.message());
    }
    return true;
}

void EditorViewModel::loadNote(const Note &note)
{
    if (m_noteId)
        flush();
    setLoadingNote(true);
    setNoteId(note.id);
    m_storeGate = m_context.keeper().storeGate(*note.id);
    m_loadedAtStore = m_storeGate->newest();
    m_sharesText = false;
    setNoteTitle(note.title);
    setText(note.rawText);
    setLoadedTitle(note.title);
    setLoadedText(note.rawText);
    m_storedTitle = note.title;
    m_titleOfRow = note.title;
    m_syncedText.reset();
    m_itemsBehind = false;
    m_savedTitle.reset();
    setCursorLine(0);
    setCompletionResults({});
    m_file.open(note.title, note.rawText);
    m_shownLive = !note.deletedAt;
    setLoadingNote(false);
    const qint64 id = *note.id;
    m_noteObservation = database().observeNote(id, [this, id](std::optional<Note> row) {
        if (!row || m_noteId != id)
            return;
        if (row->deletedAt) {
            // Once: a note opened from the trash is no news.
            if (std::exchange(m_shownLive, false))
                Q_EMIT shownNoteTrashed(id);
        } else {
            m_shownLive = true;
            takeStoredNote(*row);
        }
    });
    // A note stored with its text alone (a file just opened) gets its items
    // now rather than after the typing pause: a quit right after the open
    // waits for them.
    if (database().takeItemsOwed(id))
        performSync();
    else
        scheduleSync();
}

void EditorViewModel::takeStoredNote(const Note &row)
{
    if (row.id != m_noteId || row.deletedAt)
        return;
    if (row.title != m_titleOfRow && !m_titleDebouncer.isPending()) {
        // Renamed by another road: shown as it is, no rename of ours.
        m_titleOfRow = row.title;
        m_storedTitle = row.title;
        m_noteTitle = row.title;
        Q_EMIT noteTitleChanged(m_noteTitle);
        // The note follows a file another program renamed: that file holds
        // the text it held then, which may be behind the row (a write that
        // met the rename wrote nothing). The storing editor writes the
        // row's text there, as any delayed write, the file checked first.
        armVaultWrite();
    }
    // The storing editor alone judges a row: the others follow the text it
    // shows, and take what it takes of a row (rowTaken). Judged here, a row
    // of an older store still landing would drop keys that editor has not
    // stored yet.
    if (!m_storesNote)
        return;
    if (row.rawText == m_text) {
        // The row holds the text shown, whichever editor stored it (another
        // view's flush, say, while this one's own store waits): a delayed
        // write takes it as the row's, never the older text this editor
        // last stored itself. Its items may be of an older text (a long
        // text is stored ahead of them), so they are stored again.
        m_file.rowSeenAgain(row.rawText);
        if (!databaseHoldsText()) {
            m_syncedText = m_text;
            m_itemsBehind = true;
        }
        return;
    }
    if (m_file.rowSeenAgain(row.rawText) || m_file.storedHere(row.rawText))
        return;
    // Nothing typed here since this editor last stored or loaded the note:
    // it shows that text (a sync still waiting would only have stored what
    // was stored already). Else the banner asks, as for another program's
    // change of the file.
    const QString &stored = m_syncedText ? *m_syncedText : m_loadedText;
    if (m_text != stored) {
        // Typed since: a row with the text of the note's last store, asked
        // for after this editor loaded the note, is no news when the note's
        // views share one text, whichever of their editors stored it. This
        // editor has shown every text of the note since its load (its text
        // descends from that one), but may have come to store the note
        // after that store was asked, and passed on so many keys since that
        // it forgot the text. A row of a store asked before the load (a
        // note shown again from a row read before its flush) is judged as
        // before, and so is one of an editor whose text this one never took.
        if (m_sharesText && m_storeGate->landedSince(m_loadedAtStore, row.rawText))
            return;
        setExternallyModified(true);
        return;
    }
    m_file.stored(row.rawText);
    setLoadingNote(true);
    setText(row.rawText);
    setLoadingNote(false);
    setLoadedText(row.rawText);
    m_syncedText.reset();
    m_itemsBehind = false;
    // The windows that follow this one's text left the row to it.
    m_context.keeper().rowTaken(*m_noteId, row.rawText);
    scheduleSync();
}

std::optional<bool> EditorViewModel::save()
{
    // The user asked: a vault write that fails is told again.
    m_file.userAsked();
    if (m_context.vault())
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
    if (!m_context.vault() || !m_noteId)
        return;
    const qint64 id = *m_noteId;
    // The reloaded text is stored below: an older store in flight lands
    // first, and the text typed since it is replaced.
    finishSyncJob();
    try {
        std::optional<Note> row = database().fetchNote(id);
        if (!row)
            return;
        QString problem;
        const std::optional<QString> read = m_file.read(row->title, &problem);
        if (!read) {
            // Nothing of the file can be taken: the editor keeps its text,
            // the file keeps the other program's, and the banner stays up,
            // saying why, until the user dismisses it or the file changes.
            report("Reload from vault error: %s", tr("The note was not reloaded"), problem);
            if (m_file.isChangedElsewhere() && problem != m_reloadProblem) {
                m_reloadProblem = problem;
                Q_EMIT reloadProblemChanged(m_reloadProblem);
            }
            return;
        }
        const QString &fileText = *read;
        setExternallyModified(false);
        m_syncAgain = false;
        setLoadingNote(true);
        setText(fileText);
        setLoadingNote(false);
        m_file.reloaded(row->title, fileText);
        storeGate().storeNow(fileText, [&] { m_syncEngine->store(database(), *row, syncText(id, fileText)); });
        // Only now: a text that failed to reach the row differs from the
        // loaded one, so that flush still writes it.
        setLoadedText(fileText);
        m_syncedText.reset();
        m_itemsBehind = false;
        Q_EMIT externalChangeAnswered(fileText);
    } catch (const DatabaseError &error) {
        report("Reload from vault error: %s", tr("The reloaded text could not be saved"), error.description());
    }
}

void EditorViewModel::dismissExternalChange()
{
    // The user asked: a failure is told again.
    m_file.userAsked();
    // A file made again by the write answered the banner already; one the
    // write found deleted meanwhile keeps it up, about that delete now, for
    // another answer.
    const bool asking = m_file.isChangedElsewhere();
    if (writeVaultNote(OpenNoteFile::WriteKind::asked, m_text) && (!asking || m_file.isChangedElsewhere())
        && !m_file.isBannerForRemoval()) {
        setExternallyModified(false);
        Q_EMIT externalChangeAnswered(m_text);
    }
}

void EditorViewModel::takeExternalChangeAnswer(const QString &fileText)
{
    if (fileText != m_text)
        takeTextOfOtherEditor(fileText);
    if (const std::optional<QString> title = m_context.vault() ? vaultTitle() : std::nullopt)
        m_file.reloaded(*title, fileText);
    else
        setExternallyModified(false);
}

} // namespace tessaly

#include "moc_EditorViewModel.cpp"

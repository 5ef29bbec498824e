#pragma once

#include "HighlightItem.h"
#include "IdleHeapRelease.h"
#include "RemoteMediaPass.h"
#include "SyncWorker.h"

#include "media/RemoteImageDownload.h"
#include "database/ValueObservation.h"
#include "storage/Debouncer.h"
#include "storage/Note.h"
#include "storage/SyncEngine.h"
#include "vault/AppendedLines.h"
#include "vault/NoteEdit.h"
#include "vault/NoteStoreGate.h"
#include "vault/NoteTextStore.h"
#include "vault/OpenNoteFile.h"

#include "TessalyCore/PrefixMapping.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessaly {

class AppDatabase;
class Settings;
class VaultManager;
class WindowContext;

// The editing state of the note open in one main window, and the road from
// typing to storage: 0.2 s after the last edit the whole text is synced into
// the note row and its item rows, on the sync worker's thread (SyncWorker):
// the main thread only takes the text and, once the job is back, its results
// if they still fit the text shown. Text typed while a job runs goes in the
// next job, started as soon as that one ends. Typing that never pauses for
// 0.2 s is synced all the same, 1 s after its first edit not synced yet, so
// that a kill loses at most the last second of steady typing. A note whose
// sync takes longer than that has each job's text stored all the same: the
// job a newer text superseded stores that text alone, the next job its
// items (SyncWorker). 2.0 s after the last sync (5 s after the first one not
// written, while the typing goes on) the text the row holds is mirrored into
// the vault file, on the vault keeper's writer thread (a long note's file
// takes a while to check and write), and into the file the note was last
// saved to; 0.4 s after the last title edit (1 s after the first one not
// saved, while the typing goes on) the row is retitled and its vault files
// renamed. flush() writes all of it at once, and
// runs by itself before another note is loaded and when the application
// quits, so that no edit waiting for its delay is lost.
//
// One title rule holds for every write: the title as typed, trimmed, or the
// date title when that is blank, numbered ("Plan (2)") when its vault file
// name is another note's or another file's. The vault file is always written
// under the title stored in the note row, so a note never has two vault files
// and never writes over another note's.
//
// Every failure of a database or vault step is logged and reported through
// failed(), with a message the window can show; flush and save also answer
// false. A vault write that keeps failing (a full disk) is reported at its
// first failure only, until one succeeds; the text waits in the database and
// each later write tries again. The window's services come from its
// WindowContext, read at each use: after the window replaces the vault, the
// next write goes to the new one.
//
// With the setting "allowRemoteMedia" on, each sync pass ends with the remote
// media pass (RemoteMediaPass): remote picture lines are downloaded into the
// media folder and rewritten to their local reference through setText, so the
// rewrite is synced and written like an edit. The sync job ends (and
// syncPassFinished is emitted) when that pass ends; re-arming the sync (any
// edit) and flush cancel a pass in flight, which still applies what it
// downloaded before.
//
// Main thread only. Observers are told only of real changes.
class EditorViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr double syncDelay = 0.2;
    static constexpr double longestSyncWait = 1.0;
    static constexpr double titleSaveDelay = 0.4;
    static constexpr double vaultWriteDelay = 2.0;
    static constexpr double longestVaultWriteWait = 5.0;

    // Reads the settings ("multiLineBlocksDisabled", "inlineFormattingDisabled",
    // "disabledPrefixes", "exportPaths") from the context's store at each use.
    // The delays above are waits of `delays`.
    // The sync jobs run on `syncJobs` when given (it must outlive the
    // model), else on a thread of the model's own.
    explicit EditorViewModel(WindowContext &context, QObject *parent = nullptr,
                             const DelayScheduler &delays = DelayScheduler::system(), JobRunner *syncJobs = nullptr);
    ~EditorViewModel() override;

    const QString &text() const { return m_text; }
    // A different text arms the sync pass. The remote media pass changes the
    // text here too: a view bound to the text must apply a textChanged it did
    // not cause itself as one undoable edit of its document (not by resetting
    // the document, which would clear the undo history), keeping the caret.
    void setText(const QString &text);
    // The same text as another window's editor of the note, which that
    // editor stores: setText, and its store is this editor's own. The view
    // shows it with a history starting anew (textOfOtherEditorTaken).
    void takeTextOfOtherEditor(const QString &text);
    // The same for one change that editor made (`text` after it), which
    // the view makes as the same step of the note's history
    // (editOfOtherEditor) before the text is set.
    void takeEditOfOtherEditor(const NoteEdit &edit, const QString &text);
    // The view changed the text (`text` after it), which this editor then
    // stores; for the other windows' editors of the note: editedInView.
    void viewEdited(const NoteEdit &edit, const QString &text);
    // Whether a view reports every change of the text it shows (viewEdited),
    // also of a text set here; without one (as in the tools), setText
    // passes each change on as its changed middle, a step of its own.
    void setViewReportsEdits(bool reports) { m_viewReportsEdits = reports; }
    // The view found no step to undo or redo (step): another window's
    // editor of the note that has it takes it (VaultKeeper::stepNote).
    void stepElsewhere(NoteEdit::Step step);
    // Asked for by another window's editor of the note: the view undoes or
    // redoes its last step (historyStepAsked), as if typed here.
    void stepHistory(NoteEdit::Step step) { Q_EMIT historyStepAsked(step); }
    // Markup another writer adds (a capture, a link, the bus), on lines of
    // its own at the end (AppendedLines::insertion): linesAppended, then
    // setText.
    void appendLines(const QString &markup, bool lastLineTyped);
    // The same lines another window's editor of the note appended
    // (appendLines) and stores: appended here the same way, and that
    // editor's store is this one's (as takeEditOfOtherEditor).
    void takeLinesOfOtherEditor(const QString &markup, bool lastLineTyped);
    // Whether the view's caret is on the text's empty last line (the view
    // tells the caret's line, setCursorLine).
    bool typesOnEmptyLastLine() const;
    // Markup a link prepends, on lines of its own at the start
    // (AppendedLines::insertionBefore): linesAppended, then setText.
    void prependLines(const QString &markup);

    int cursorLine() const { return m_cursorLine; }
    void setCursorLine(int line);

    // From the last sync: for each completion or move line, whether it found
    // its target; and what highlighting reads of its block-grouped items.
    const QMap<int, bool> &completionResults() const { return m_completionResults; }
    const QList<HighlightItem> &lastHighlightItems() const { return m_lastHighlightItems; }
    // The text those items were derived from. The text moves on at every
    // keystroke and the items only at the next sync: items of another text
    // than the one shown describe other lines and must not colour it.
    const QString &lastProcessedText() const { return m_lastProcessedText; }

    // Another program changed the open note's vault file, or another window
    // stored a text while this one was typed into: the banner asks.
    bool externallyModified() const { return m_file.isChangedElsewhere(); }
    void setExternallyModified(bool modified);
    // Why the file under the banner cannot be taken (it is over the text
    // limits, not UTF-8 text, gone), as the last Reload or the watcher's
    // report found; empty otherwise, and once the banner goes.
    const QString &reloadProblem() const { return m_reloadProblem; }
    // The watcher reported a change of the open note's file, or its removal:
    // the banner when it holds a text that is not the note's own or is gone
    // (OpenNoteFile), with why it cannot be reloaded where it cannot.
    void fileChangedOnDisk();

    const QString &noteTitle() const { return m_noteTitle; }
    // A different title arms the title save, except while a note is loading.
    void setNoteTitle(const QString &title);

    std::optional<qint64> noteId() const { return m_noteId; }

    const PrefixMapping &prefixMapping() const { return m_prefixMapping; }
    // A mapping with another text form replaces the sync engine, whose
    // remembered item hashes start empty, and arms the sync pass.
    void setPrefixMapping(const PrefixMapping &mapping);

    bool isLoadingNote() const { return m_isLoadingNote; }
    // The title and text as last loaded or flushed (the text also as reloaded).
    const QString &loadedTitle() const { return m_loadedTitle; }
    const QString &loadedText() const { return m_loadedText; }

    bool blocksDisabled() const;
    bool inlineFormattingDisabled() const;

    // The addresses the remote media pass is downloading right now.
    const QSet<QString> &activeDownloads() const { return m_activeDownloads; }
    // The size cap and timeout of each remote media download.
    void setRemoteMediaLimits(RemoteImageDownload::Limits limits) { m_remoteMediaLimits = limits; }

    // Arms the sync pass, for changes the text does not show (the disabled
    // item types, closing the settings).
    void scheduleSync();
    // Waiting for its delay, or running on the worker.
    bool isSyncPending() const { return m_debouncer.isPending() || m_syncWorker.isBusy(); }
    // A sync job is on the worker, its outcome not yet taken.
    bool isSyncRunning() const { return m_syncWorker.isBusy(); }
    // For tests on a manual runner: each sync job's store runs as a job of
    // its own (SyncWorker::setSplitAtStore).
    void splitSyncJobsAtStore(bool split) { m_syncWorker.setSplitAtStore(split); }
    bool isTitleSavePending() const { return m_titleDebouncer.isPending(); }
    // Waiting for its delay, or running on the keeper's writer thread.
    bool isVaultWritePending() const { return m_fileWriteDebouncer.isPending() || m_file.isWriting(); }
    // The delayed vault write is on the keeper's writer thread, its outcome
    // not yet taken.
    bool isVaultWriteRunning() const { return m_file.isWriting(); }

    // The trimmed typed title, or the date title when that is blank.
    QString effectiveTitle() const;

    // The file the open note was last saved to, if any.
    std::optional<QUrl> exportFileURL() const;

    // Shows the note, after flushing the note shown so far, and arms the sync
    // pass even when the text is the same.
    void loadNote(const Note &note);
    // Writes every pending change at once: the row (and items when the text
    // changed), the vault files and the remembered export file. False when a
    // database or vault write failed (reported).
    bool flush();
    // Asks for the store of the text shown as the row's text alone, through
    // the note's gate, without deriving its items: they follow in the sync
    // job, off the window's thread, and the vault file in the delayed
    // write, as after typing. Whoever added lines to the note (an append, a
    // prepend) lands it (NoteTextStore::land), on its own thread when it has
    // one, so that the window pays neither a pass over every line nor the
    // row's write. Once it landed, the row holds the text (m_syncedText,
    // the file write armed); when it failed, it is reported and tried again
    // as a failed sync is. Nothing to land when the row holds the text (or
    // there is no row).
    NoteTextStore askTextStore();
    // Whether the row holds the text shown, as this editor last stored or
    // loaded it: after a flush, false when its store failed.
    bool databaseHoldsText() const;
    // The Save command: with a vault, flush; else, with a remembered export
    // file, flush and write that file. True when all of it was written, false
    // when something failed, none when there is no target (ask for a file).
    std::optional<bool> save();
    // "Reload": the note's vault file into the editor and the database, the
    // row and its items in one write. A file that cannot be taken (over the
    // text limits, not UTF-8 text, gone) changes nothing: the banner stays
    // with why (reloadProblem), and the failure is reported.
    void reloadFromVault();
    // The open note's row as another window or a vault pass stored it (the
    // model also observes the row itself): a text this editor did not store
    // is shown when nothing was typed here since it last stored or loaded
    // the note, else it raises the banner. While the text shown is the one
    // another window's editor of the note passed on, that editor answers
    // for the row.
    void takeStoredNote(const Note &row);
    // Whether this editor stores the note's text and arms its file write,
    // as the open note decides (OpenNote::storingView): an editor that
    // follows another window's editor of the note derives the items it
    // shows, stores nothing and writes no file unless asked (flush, Save),
    // and leaves every row another road stored to that editor, which
    // passes on what it takes. Without a keeper's word, an editor stores.
    bool storesNote() const { return m_storesNote; }
    // Made to follow, it drops its delayed write (its sync job or write in
    // flight still lands, the gate and the keeper's writer keeping their
    // order); made to store, it stores its text when it knows of no store
    // of it.
    void setStoresNote(bool stores);
    // "Dismiss": keeps the editor's text and writes it over the vault file.
    // When that write fails the banner stays (and the failure is reported).
    void dismissExternalChange();
    // Another editor of the note answered the banner (Reload or Dismiss):
    // the file and the row hold `fileText`, which this editor shows too,
    // and its banner goes.
    void takeExternalChangeAnswer(const QString &fileText);

    static void recordExportPath(qint64 noteId, const QUrl &url);
    static void recordExportPath(Settings &settings, qint64 noteId, const QUrl &url);

Q_SIGNALS:
    void textChanged(const QString &text);
    void editedInView(const tessaly::NoteEdit &edit, const QString &text);
    void editOfOtherEditor(const tessaly::NoteEdit &edit, const QString &text);
    void textOfOtherEditorTaken(const QString &text);
    void historyStepAsked(tessaly::NoteEdit::Step step);
    // Just before the textChanged of appendLines and prependLines: the text
    // inserted at `position`, and whether a caret there moves on with it.
    void linesAppended(qsizetype position, const QString &text, bool caretFollows);
    void completionResultsChanged();
    void lastProcessedItemsChanged();
    void externallyModifiedChanged(bool modified);
    void reloadProblemChanged(const QString &problem);
    void noteTitleChanged(const QString &title);
    void noteIdChanged();
    void prefixMappingChanged();
    void isLoadingNoteChanged(bool loading);

    // The end of each debounced job that ran (for views and tests that follow
    // the road of an edit).
    void syncPassFinished();
    void titleSaveFinished();
    void vaultWriteFinished();

    // A database or vault step failed (already logged): what failed and why,
    // in words the window can show. Emitted once per failed step.
    void failed(const QString &message);
    // Reload or Dismiss went through, or a Save or flush made the file
    // that was gone under the banner again: the file holds `fileText`,
    // which the note's other editors take (takeExternalChangeAnswer).
    void externalChangeAnswered(const QString &fileText);
    // The note shown was moved to the trash by another road (a time to
    // live, a link, the bus): keys must not edit it any longer.
    void shownNoteTrashed(qint64 id);

private:
    AppDatabase &database() const;
    Settings &settings() const;
    // Lines another writer adds, as appendLines and prependLines describe.
    void insertLines(const AppendedLines::Insertion &insertion);
    // The check of fileChangedOnDisk, of the file of the note titled
    // `title`.
    void checkFile(const QString &title);
    // Logs the failure with its log line (a printf format whose one %s is
    // the reason) and emits failed() with what went wrong and why.
    void report(const char *logLine, const QString &what, const QString &reason);

    void setCompletionResults(const QMap<int, bool> &results);
    // Emits lastProcessedItemsChanged when the items or their text changed.
    void setLastProcessedItems(const QList<HighlightItem> &items, const QString &text);
    void setNoteId(std::optional<qint64> id);
    void setLoadingNote(bool loading);
    void setLoadedTitle(const QString &title);
    void setLoadedText(const QString &text);

    SyncEngine::Result syncText(qint64 noteId, const QString &text);
    // The store askTextStore asked for, of note `id`, landed or failed.
    void textStoreLanded(qint64 id, const NoteTextStore::Landed &landed);
    // The gate every store of the note shown goes through, shared with the
    // other windows' editors of it (VaultKeeper::storeGate).
    NoteStoreGate &storeGate() const { return *m_storeGate; }
    // The delayed sync pass: starts the sync job with the text as it is now,
    // or, while a job runs, has the next start once that one ends.
    void performSync();
    // The sync job came back: its outcome is taken, then the next job starts
    // or the pass goes on to the vault write and the remote media pass.
    void syncJobFinished();
    // Waits for the sync job in flight, if any, and takes its outcome, for a
    // store that must land after it; the pass ends there.
    void finishSyncJob();
    // Waits for the job in flight and takes its outcome, arming the vault
    // write; false when no job was in flight.
    bool takeFinishedJob();
    // A store failed: the sync runs again after a short delay, doubled at
    // each failure up to two seconds.
    void retryStore();
    // The job's store and, while they fit the text shown, its results.
    void takeSyncOutcome(const SyncWorker::Outcome &outcome);
    // The last step of the sync job: starts the remote media pass, or ends
    // the job at once when the setting is off.
    void downloadRemoteMedia();
    // Applies what the pass downloaded to the current text and ends the job.
    void finishRemoteMedia(RemoteMediaPass *pass);
    // Cancels the pass in flight, if any (which finishes it at once).
    void cancelRemoteMedia();
    // The end of every sync job, with or without its remote media pass.
    void endSyncPass();
    // The media prefix of the current mapping and one space.
    QString mediaPrefixWithSpace() const;
    void saveTitle();
    // The title into the row, as saveTitle does; false when there was no
    // row or the write failed (reported).
    bool storeTitle();
    bool flushToDatabase(const QString &title, bool titleChanged, bool textChanged);
    // Gives the row `title`, numbered when taken (availableTitle), moving the
    // vault files first; when they cannot move, the row keeps the title its
    // files go by. Then `store` writes the row; when that throws, the files
    // move back and the error passes on. Throws DatabaseError.
    void storeRetitled(Note &row, const QString &title, const std::function<void(Note &)> &store);
    // The delayed write, armed by the storing editor only (storesNote);
    // `asked`: by flush, whichever editor it is, which runs it at once.
    void armVaultWrite(bool asked = false);
    // The job of the vault write: vault file, then export file.
    void writeVaultFile();
    // The note's vault file alone, under its stored title, as the open
    // note's file decides: `text`, with the text shown as the note's own.
    // False when the write failed (reported or logged).
    bool writeVaultNote(OpenNoteFile::WriteKind kind, const QString &text);
    // The same for the delayed write, on the keeper's writer thread under
    // the title the row last had here; vaultWriteEnded follows.
    void writeVaultNoteLater(const QString &text);
    // The outcome of a vault write: false when it failed (reported, or
    // logged once told).
    bool takeVaultWrite(const OpenNoteFile::Written &written);
    // The end of the delayed write started by writeVaultNoteLater.
    void vaultWriteEnded(const OpenNoteFile::Written &written);
    // The text the row holds as this editor stored or loaded it, for the
    // delayed write while typing goes on.
    const QString &textOfRow() const { return m_syncedText ? *m_syncedText : m_loadedText; }

    // The title the open note's vault files go by: the row's title; none when
    // the note is gone or in the trash (writing would bring its file back).
    std::optional<QString> vaultTitle();
    // `title`, or the first numbered form of it whose vault file name no
    // other live note and no other file in the vault uses.
    QString availableTitle(const QString &title, const Note &row) const;
    // Moves the vault files; false (reported) when the note file stayed.
    bool renameVaultFiles(const QString &from, const QString &to);

    WindowContext &m_context;

    QString m_text;
    int m_cursorLine = 0;
    QMap<int, bool> m_completionResults;
    QList<HighlightItem> m_lastHighlightItems;
    QString m_lastProcessedText;
    QString m_noteTitle = QStringLiteral("Untitled");
    std::optional<qint64> m_noteId;
    PrefixMapping m_prefixMapping = PrefixMapping::defaults();
    // Replaced with the mapping; never handed out, as callers would keep a
    // reference to the engine it replaced. Shared with the sync job in
    // flight, which finishes with the engine it started with.
    std::shared_ptr<SyncEngine> m_syncEngine;
    SyncWorker m_syncWorker;
    // The note shown's; taken by loadNote.
    std::shared_ptr<NoteStoreGate> m_storeGate = std::make_shared<NoteStoreGate>();
    // The newest store of the note asked for when it was loaded here.
    NoteStoreGate::Ticket m_loadedAtStore = 0;
    // Another editor of the note passed its text on here since the load:
    // this one is a view of an open note whose views show one text.
    bool m_sharesText = false;
    // The sync pass came due while a job ran: the next job starts once it
    // ends. Set by performSync; cleared when a job starts, and by flush and
    // reloadFromVault, which store the newest text themselves.
    bool m_syncAgain = false;
    Debouncer m_debouncer;
    Debouncer m_titleDebouncer;
    Debouncer m_fileWriteDebouncer;
    IdleHeapRelease m_heapRelease;
    QString m_loadedTitle;
    QString m_loadedText;

    // The state the jobs leave for each other. For each: what holds while
    // it is set, who sets it, who clears it.
    //
    // m_isLoadingNote       the title and text are being replaced, not typed:
    //                       a title change arms no title save.
    //                       Set and cleared by loadNote and reloadFromVault,
    //                       around their own setText/setNoteTitle.
    // m_file                the open note's file: what it holds, who wrote
    //                       it, and the banner (see OpenNoteFile's table).
    //                       Opened by loadNote; told of every store.
    // m_syncedText          the row holds this text, stored by the delayed
    //                       sync since the last load or flush: flush writes
    //                       when the text differs from it, even when it
    //                       equals loadedText (an edit taken back).
    //                       Set when a sync job's store is back, when the
    //                       store askTextStore asked for is told landed
    //                       (unless a store landed after it), and by a row
    //                       that holds the text shown, whoever stored it;
    //                       cleared by loadNote, reloadFromVault and a
    //                       flush that stored. A sync job of the text it
    //                       holds stores no text ahead of the items.
    // m_itemsBehind         the row holds m_syncedText without its items
    //                       (a superseded job or an append's store stored
    //                       the text alone): flush stores them even when
    //                       the text is the row's. Set and cleared with
    //                       each sync job's store, set with m_syncedText by
    //                       askTextStore's landing and by a row that holds
    //                       the text shown; cleared with m_syncedText. A
    //                       store retry stores them.
    // m_savedTitle          the same for the title, stored by saveTitle.
    //                       Set by saveTitle after its store; cleared by
    //                       loadNote and a flush that stored.
    // m_storedTitle         the row's title as last read or written, which
    //                       the vault files go by; used when the database
    //                       cannot be read. Set by every read or write of
    //                       the row and by loadNote; never cleared.
    // !m_vaultWriteSucceeded the last vault write failed: the vault file
    //                       lacks text the database has, so flush writes it
    //                       again and answers false while it keeps failing.
    //                       Set (false) by a failed writeVaultFile; cleared
    //                       by a successful one and at the start of flush's
    //                       own vault write.
    // m_flushing            flush is running the vault write: it writes even
    //                       while the banner is up. Set and cleared by flush
    //                       around that write.
    bool m_isLoadingNote = false;
    // The row's title that the title shown stands for: the one loaded, or
    // given by this editor's own rename. A row that comes back with another
    // title was renamed by another road (another window, the browser), and
    // the title shown follows it unless a title typed here waits for its
    // save.
    QString m_titleOfRow;
    // This editor stores the note (storesNote). Set and cleared by the
    // open note only (setStoresNote), when a view joins or leaves the note
    // or another view edits it.
    bool m_storesNote = true;
    // The text after the last change the view reported or another editor
    // passed on: a text set since that differs is passed on from setText.
    QString m_reportedText;
    bool m_viewReportsEdits = false;
    std::optional<QString> m_syncedText;
    bool m_itemsBehind = false;
    std::optional<QString> m_savedTitle;
    std::optional<QString> m_storedTitle;
    bool m_vaultWriteSucceeded = true;
    bool m_flushing = false;
    // The note shown is live as far as this editor knows: set by loadNote
    // and by each delivery of a live row; cleared when a delivery finds it
    // trashed (shownNoteTrashed).
    bool m_shownLive = false;
    OpenNoteFile m_file;
    QString m_reloadProblem;
    // The open note's row, observed for what other windows store.
    ValueObservation m_noteObservation;

    QSet<QString> m_activeDownloads;
    RemoteImageDownload::Limits m_remoteMediaLimits;
    // The next try of a store that failed, and its delay in seconds (0 after
    // a store that succeeded).
    QTimer m_storeRetry;
    double m_storeRetryDelay = 0;
    // The pass of the sync job in flight; a child, deleted once it ended.
    QPointer<RemoteMediaPass> m_remoteMediaPass;
};

} // namespace tessaly

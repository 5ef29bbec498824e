#include "MainWindowController.h"

#include "TitleBarHover.h"
#include "URLActionBridge.h"
#include "WindowFlash.h"

#include "browser/NoteListViewModel.h"
#include "browser/TTLManager.h"
#include "capture/QuickCaptureService.h"
#include "database/DatabaseError.h"
#include "editor/EditorViewModel.h"
#include "export/ExportDestination.h"
#include "export/URLActionHandler.h"
#include "items/StockPriceService.h"
#include "media/MediaLibrary.h"
#include "platform/FolderBookmark.h"
#include "platform/Logging.h"
#include "platform/QuestionText.h"
#include "platform/MediaStorageConfiguration.h"
#include "platform/Settings.h"
#include "platform/VaultConfiguration.h"
#include "rendered/MarkdownFlavor.h"
#include "rendered/RenderedViewModel.h"
#include "settings/StorageFolderEvents.h"
#include "storage/AppDatabase.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultError.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"
#include "vault/VaultSettings.h"
#include "vault/WindowContext.h"


#include <utility>

namespace tessaly {

namespace {

const QString showRenderedPaneKey = QStringLiteral("showRenderedPane");
const QString showTextPaneKey = QStringLiteral("showTextPane");
const QString windowPinnedOnTopKey = QStringLiteral("windowPinnedOnTop");
const QString applicationTitle = QStringLiteral("Tessaly");

// Runs `handle(before, after)` each time `signal` reports that the value read
// by `read` really changed; the value at this call is the first "before".
// The last value is updated before the handler runs, so that a handler that
// changes the value again sees its own change handled as the next one.
template <typename T, typename Sender, typename Signal, typename Read, typename Handle>
void onChange(QObject *context, Sender *sender, Signal signal, Read read, Handle handle)
{
    QObject::connect(sender, signal, context, [read, handle, last = T(read())]() mutable {
        T now = read();
        if (now == last)
            return;
        T before = std::exchange(last, now);
        handle(before, now);
    });
}

} // namespace

MainWindowController::MainWindowController(AppDatabase &database, Settings &settings, QuickCaptureService &capture,
                                           URLActionHandler &urlActions, QObject *parent)
    : QObject(parent)
    , m_context(std::make_unique<WindowContext>(database, settings))
    , m_windowFlash(std::make_unique<WindowFlash>())
    , m_noteList(std::make_unique<NoteListViewModel>(*m_context))
    , m_editor(std::make_unique<EditorViewModel>(*m_context))
    , m_rendered(std::make_unique<RenderedViewModel>(*m_context))
    , m_urlActionBridge(std::make_unique<URLActionBridge>())
    , m_titleBarHover(std::make_unique<TitleBarHover>())
    , m_capture(capture)
    , m_urlActions(urlActions)
    , m_fileActions(std::make_unique<NoteFileActions>(*m_context, *m_noteList, *m_editor, *m_rendered, *m_windowFlash))
{
    m_fileActions->setOpenNote([this](qint64 id) { selectNoteFromBrowser(id); });
    m_context->setWindowFlash(m_windowFlash.get());
    // One quote service for the whole process: every window shows the same
    // quotes and asks the service no more than once for a ticker.
    m_context->setStockService(&StockPriceService::shared());
    m_rendered->setStockQuoteSource([] { return StockPriceService::shared().cache(); });
    m_minimumWindowSize = minimumWindowSize();

    connect(m_titleBarHover.get(), &TitleBarHover::hoveringChanged, this,
            &MainWindowController::isTitleBarHoveringChanged);
    // The editor has logged what it could not store or write; the window
    // flashes in the failure colour so that the user sees it.
    connect(m_editor.get(), &EditorViewModel::failed, m_windowFlash.get(), [this] { m_windowFlash->flash(false); });
    // Other windows that show the note make every edit made here, as the
    // same step of its history; loading a note is no edit.
    connect(m_editor.get(), &EditorViewModel::editedInView, this, [this](const NoteEdit &edit, const QString &text) {
        if (const std::optional<qint64> id = m_editor->noteId(); id && !m_editor->isLoadingNote())
            m_context->keeper().textEdited(this, *id, edit, text);
    });
    // So do the banner and a Reload or Dismiss of it: the file is the note's,
    // whichever window found another program's text there.
    connect(m_editor.get(), &EditorViewModel::externallyModifiedChanged, this, [this](bool modified) {
        const std::optional<qint64> id = m_editor->noteId();
        if (!id)
            return;
        if (modified)
            m_context->keeper().bannerRaised(this, *id);
        else if (!m_editor->isLoadingNote())
            m_context->keeper().bannerLowered(this, *id); // a note loaded anew is no news
    });
    connect(m_editor.get(), &EditorViewModel::externalChangeAnswered, this, [this](const QString &fileText) {
        if (const std::optional<qint64> id = m_editor->noteId())
            m_context->keeper().externalChangeAnswered(this, *id, fileText);
    });
    connect(m_editor.get(), &EditorViewModel::shownNoteTrashed, this,
            [this](qint64 id) { shownNoteTrashed(m_noteList->nextNoteId(id)); });
    m_context->keeper().attach(this);
    connect(&settings, &Settings::changed, this, [this](const QString &key) {
        if (key != showRenderedPaneKey && key != showTextPaneKey)
            return;
        Q_EMIT paneSettingsChanged();
        const QSize size = minimumWindowSize();
        if (size != m_minimumWindowSize) {
            m_minimumWindowSize = size;
            Q_EMIT minimumWindowSizeChanged(size);
        }
    });
    connect(m_noteList.get(), &NoteListViewModel::notesChanged, this, &MainWindowController::updateDerivedState);
    connect(m_noteList.get(), &NoteListViewModel::notesChanged, this, &MainWindowController::followCurrentNotePin);

    installChangeHandlers();
    buildActions();
    // A change of the folder settings made in any window's settings reaches
    // every window, not only the one that shows the settings.
    connect(&StorageFolderEvents::shared(), &StorageFolderEvents::vaultChanged, this, [this] {
        if (m_hasLoaded)
            m_actions.vaultChanged();
    });
    connect(&StorageFolderEvents::shared(), &StorageFolderEvents::mediaStorageChanged, this, [this] {
        if (m_hasLoaded)
            m_actions.mediaStorageChanged();
    });
}

MainWindowController::~MainWindowController() { closing(); }

void MainWindowController::setMediaBrowserModel(QObject *model, std::function<void()> loadItems)
{
    m_mediaBrowserModel = model;
    m_loadMediaItems = std::move(loadItems);
    updateDerivedState();
}

// Loading ---------------------------------------------------------------

void MainWindowController::load(VaultPass pass)
{
    if (m_hasLoaded)
        return;
    m_hasLoaded = true;
    const bool now = pass == VaultPass::first;
    openVault(true, now);
    setActiveVaultURL(m_context->vaultURL());
    resolveExternalMedia(m_context->settings());
    // A vault another window brought in line needs no pass of its own.
    m_vaultPassPending = !now && m_context->vault() && m_vaultFresh;
    finishLoading(!m_vaultPassPending);
}

void MainWindowController::runVaultPass()
{
    if (!std::exchange(m_vaultPassPending, false) || m_closed)
        return;
    if (const std::shared_ptr<VaultManager> vault = m_context->vault()) {
        reconcileVault(*vault, true);
        followReconciledOpenNote();
        startFileWatcher();
    }
    if (std::exchange(m_firstNotePending, false))
        chooseFirstNote();
}

void MainWindowController::followReconciledOpenNote()
{
    // The note shown before the pass may have taken a newer text from its
    // file. Left alone, the editor would store the text it showed over it.
    const std::optional<qint64> id = m_editor->noteId();
    if (!id || m_noteList->selectedNoteId() != id)
        return;
    std::optional<Note> row;
    try {
        row = m_context->database().fetchNote(*id);
    } catch (const DatabaseError &error) {
        qCWarning(log::contentView, "The open note could not be read after the vault's pass: %s",
                  qUtf8Printable(error.description()));
        return;
    }
    // At once, before the sync that showing the note armed could store the
    // text shown before over it.
    if (row)
        m_editor->takeStoredNote(*row);
}

std::shared_ptr<VaultManager> MainWindowController::openVault(bool atStart, bool reconcile)
{
    Settings &settings = m_context->settings();
    const std::optional<VaultConfiguration> configuration = VaultConfiguration::load(settings);
    // A folder that cannot be reached now (an unmounted drive, a folder
    // renamed for a while) stays chosen: the window runs without it this
    // time, and the next start tries again. Nothing is created where it was.
    const bool reachable = configuration && FolderBookmark::startAccessing(configuration->path());
    if (!reachable) {
        const bool chosen = !settings.dataValue(VaultConfiguration::settingsKey).value_or(QByteArray()).isEmpty();
        if (atStart && chosen)
            qCWarning(log::contentView, "Failed to access vault bookmark");
        m_context->keeper().leaveFolder();
        m_vaultFresh = false;
        return {};
    }

    VaultKeeper &keeper = m_context->keeper();
    bool fresh = false;
    std::shared_ptr<VaultManager> vault = keeper.useFolder(configuration->path(), &fresh);
    // A folder other windows use is in line with the database while its
    // watcher follows it; one nobody watched since may have changed.
    m_vaultFresh = fresh || !keeper.isWatching();
    if (reconcile && m_vaultFresh)
        reconcileVault(*vault, atStart);
    return vault;
}

void MainWindowController::reconcileVault(VaultManager &vault, bool atStart)
{
    try {
        const VaultMigrator::ReconcileResult result = VaultMigrator::reconcile(vault, m_context->database());
        if (atStart) {
            qCInfo(log::contentView, "Vault reconciled: +%lld ~%lld -%lld", qlonglong(result.added),
                   qlonglong(result.updated), qlonglong(result.deleted));
        }
        // Kept where the user would not look: told, once (the hidden files
        // that held them are gone).
        if (!result.keptInTrash.isEmpty())
            Q_EMIT noticeRaised(keptInTrashNotice(result.keptInTrash));
    } catch (const VaultError &error) {
        qCWarning(log::contentView, "Vault reconcile failed: %s", qUtf8Printable(error.message()));
    } catch (const DatabaseError &error) {
        qCWarning(log::contentView, "Vault reconcile failed: %s", qUtf8Printable(error.description()));
    }
}

NextStartNotice::Notice MainWindowController::keptInTrashNotice(const QStringList &titles)
{
    QStringList notes;
    for (const QString &title : titles)
        notes << QuestionText::quoted(title);
    NextStartNotice::Notice notice;
    notice.title = tr("Text Kept in the Trash");
    if (titles.size() == 1) {
        notice.message = tr("When Tessaly last ran, another program changed the note %1 while Tessaly was writing it. "
                            "Its text is kept in the trash as %2 for %3 days.")
                             .arg(notes.first(), QuestionText::quoted(titles.first() + QStringLiteral(" (changed on disk)")))
                             .arg(AppDatabase::trashDays);
        return notice;
    }
    notice.message = tr("When Tessaly last ran, other programs changed the notes %1 while Tessaly was writing them. "
                        "Their texts are kept in the trash, each under its note's title followed by "
                        "\"(changed on disk)\", for %2 days.")
                         .arg(notes.join(QStringLiteral(", ")))
                         .arg(AppDatabase::trashDays);
    return notice;
}

void MainWindowController::resolveExternalMedia(Settings &settings)
{
    const std::optional<MediaStorageConfiguration> configuration = MediaStorageConfiguration::load(settings);
    if (!configuration) {
        setActiveExternalMediaURL({});
        return;
    }
    if (!FolderBookmark::startAccessing(configuration->path())) {
        qCWarning(log::contentView, "Failed to access external media bookmark");
        settings.remove(MediaStorageConfiguration::settingsKey);
        setActiveExternalMediaURL({});
        return;
    }
    setActiveExternalMediaURL(configuration->resolvedURL);
}

void MainWindowController::finishLoading(bool withVaultPass)
{
    const std::shared_ptr<VaultManager> vault = m_context->vault();
    // The editor, the rendered pane and the note list read the database and
    // the vault from the context.
    m_editor->setPrefixMapping(m_context->prefixMapping());
    m_capture.setPrefixMapping(m_context->prefixMapping());
    if (vault)
        m_rendered->setVaultSettings(VaultSettings::readFile(vault->settingsFilePath()));
    if (m_flashColors) {
        const FlashColors colors = m_flashColors();
        m_windowFlash->setSuccessColor(colors.success);
        m_windowFlash->setFailureColor(colors.failure);
    }
    m_noteList->startObserving();
    configureURLActionHandler();
    if (withVaultPass)
        startFileWatcher();
    // A new manager for the new vault: the one it replaces ends its loop.
    m_ttlManager = std::make_unique<TTLManager>(m_context->sharedKeeper());
    m_ttlManager->start();
    // Before the vault's pass, an empty database may only lack the notes the
    // vault is about to bring: a new note would be one too many.
    m_firstNotePending = !withVaultPass && !m_urlActions.pendingNewWindowNoteId() && !hasLiveNote();
    if (!m_firstNotePending)
        chooseFirstNote();
    m_urlActions.openPendingFiles();
}

void MainWindowController::configureURLActionHandler()
{
    m_urlActions.setAppDatabase(&m_context->database());
    m_urlActions.setVaultManager(m_context->vault());
    m_urlActions.setDelegate(m_urlActionBridge.get());
    m_urlActions.setOpenNewWindow(m_openNewWindow);
    m_urlActionBridge->currentNoteIdHandler = [this] { return m_noteList->selectedNoteId(); };
    m_urlActionBridge->exportCurrentNoteHandler = [this](const std::optional<QString> &) {
        // A note a URL asked for and the window has not taken yet is the
        // one to export: it is opened first, and its rendering read now
        // rather than when the observation next delivers.
        consumePendingSelection();
        m_editor->flush();
        m_rendered->reload();
        m_fileActions->exportNote();
    };
    m_urlActionBridge->renderedMarkdownHandler = [this] {
        const std::optional<ExportDestination> destination = ExportDestination::saved(m_context->settings());
        const MarkdownFlavor flavor{destination ? ExportDestination::markdownFlavor(destination->id) : 0};
        return m_rendered->renderedMarkdown(flavor, destination ? destination->includeMedia : true);
    };
    m_urlActionBridge->renderedHTMLHandler = [this] { return m_rendered->renderedHTML(); };
}

void MainWindowController::startFileWatcher()
{
    if (!m_context->vault())
        return;
    // One watcher for every window, and one queue that takes its batches in
    // for all: the keeper's, started by the first window that asks.
    VaultKeeper &keeper = m_context->keeper();
    keeper.setWindowActive(this, m_windowActive);
    keeper.startWatching(m_context->settings(), fileWatcherDelay);
}

void MainWindowController::setWindowActive(bool active)
{
    m_windowActive = active;
    m_context->keeper().setWindowActive(this, active && !m_closed);
}

bool MainWindowController::isCheckingVaultPath() const { return m_context->keeper().isCheckingVaultPath(); }

void MainWindowController::chooseFirstNote()
{
    if (const std::optional<qint64> requested = m_urlActions.pendingNewWindowNoteId()) {
        m_urlActions.setPendingNewWindowNoteId(std::nullopt);
        m_noteList->setSelectedNoteId(requested);
        return;
    }
    showFirstLiveNote("Failed to initialize: %s");
}

void MainWindowController::showFirstLiveNote(const char *failureLine)
{
    std::optional<qint64> first;
    try {
        first = m_context->database().fetchFirstLiveNoteId();
    } catch (const DatabaseError &error) {
        qCWarning(log::contentView, failureLine, qUtf8Printable(error.description()));
        return;
    }
    if (first)
        m_noteList->setSelectedNoteId(first);
    else
        m_noteList->createNote();
}

bool MainWindowController::hasLiveNote()
{
    try {
        return m_context->database().fetchFirstLiveNoteId().has_value();
    } catch (const DatabaseError &) {
        // Choosing the note reports what fails.
        return true;
    }
}

void MainWindowController::reloadVault()
{
    // Typed text still waiting goes to the folder it was typed for.
    m_editor->flush();
    openVault(false);
    if (m_context->vault())
        followReconciledOpenNote();
    setActiveVaultURL(m_context->vaultURL());
    finishLoading();
}

void MainWindowController::reloadMediaStorage()
{
    resolveExternalMedia(m_context->settings());
    m_rendered->reload();
}

void MainWindowController::closing()
{
    if (m_closed)
        return;
    m_closed = true;
    m_editor->flush();
    m_context->keeper().setWindowActive(this, false);
    m_context->keeper().detach(this);
}

// Change handlers --------------------------------------------------------

void MainWindowController::installChangeHandlers()
{
    onChange<bool>(this, this, &MainWindowController::isShowingSettingsChanged,
                   [this] { return m_isShowingSettings; },
                   [this](bool, bool showing) { settingsVisibilityChanged(showing); });
    onChange<std::optional<qint64>>(
        this, m_noteList.get(), &NoteListViewModel::selectedNoteIdChanged,
        [this] { return m_noteList->selectedNoteId(); },
        [this](std::optional<qint64> previous, std::optional<qint64> selected) {
            selectedNoteChanged(previous, selected);
        });
    onChange<std::optional<qint64>>(
        this, &m_urlActions, &URLActionHandler::pendingSelectNoteIdChanged,
        [this] { return m_urlActions.pendingSelectNoteId(); }, [this](auto, auto) { consumePendingSelection(); });
    onChange<std::optional<QString>>(
        this, &m_urlActions, &URLActionHandler::pendingBrowseQueryChanged,
        [this] { return m_urlActions.pendingBrowseQuery(); },
        [this](const auto &, const auto &) { consumePendingBrowseQuery(); });
    onChange<bool>(this, this, &MainWindowController::isBrowsingChanged, [this] { return m_isBrowsing; },
                   [this](bool, bool browsing) { browsingChanged(browsing); });
    onChange<std::optional<qint64>>(
        this, this, &MainWindowController::highlightedNoteIdChanged, [this] { return m_highlightedNoteId; },
        [this](auto, std::optional<qint64> id) { highlightedNoteChanged(id); });
    connect(m_editor.get(), &EditorViewModel::noteIdChanged, this,
            [this] { Q_EMIT windowTitleChanged(windowTitle()); });
    onChange<QString>(this, m_editor.get(), &EditorViewModel::noteTitleChanged, [this] { return m_editor->noteTitle(); },
                      [this](const QString &, const QString &title) { noteTitleChanged(title); });
    onChange<bool>(this, this, &MainWindowController::isShowingCheatSheetChanged,
                   [this] { return m_isShowingCheatSheet; }, [this](bool, bool showing) { cheatSheetChanged(showing); });
    onChange<PrefixMapping>(this, m_context.get(), &WindowContext::prefixMappingChanged,
                            [this] { return m_context->prefixMapping(); },
                            [this](const PrefixMapping &, const PrefixMapping &mapping) {
                                m_editor->setPrefixMapping(mapping);
                                m_capture.setPrefixMapping(mapping);
                            });
}

void MainWindowController::settingsVisibilityChanged(bool showing)
{
    if (showing)
        return;
    m_rendered->reload();
    if (m_wasBrowsingBeforeSettings) {
        m_wasBrowsingBeforeSettings = false;
        setBrowsing(true);
    }
    // Settings that change how the text is read (disabled types, blocks)
    // reach the items at the next sync.
    m_editor->scheduleSync();
}

void MainWindowController::selectedNoteChanged(std::optional<qint64> previous, std::optional<qint64> selected)
{
    if (m_revertingSelection)
        return;
    if (previous && previous == m_editor->noteId() && !m_editor->flush() && !m_editor->databaseHoldsText()) {
        // What was typed could not be stored (already told): the note stays
        // open rather than its text being replaced.
        m_revertingSelection = true;
        m_noteList->setSelectedNoteId(previous);
        m_revertingSelection = false;
        return;
    }
    if (!selected) {
        m_capture.setCurrentNoteTitle(QString());
        return;
    }
    std::optional<Note> note;
    try {
        note = m_context->database().fetchNote(*selected);
    } catch (const DatabaseError &error) {
        qCWarning(log::contentView, "Failed to load note %lld: %s", qlonglong(*selected),
                  qUtf8Printable(error.description()));
        return;
    }
    if (!note)
        return;
    setCurrentNote(*note);
    showInEditor(*note);
    m_rendered->startObserving(*selected);
    m_capture.setCurrentNoteTitle(note->title);
    m_capture.setTargetNoteId(selected);
}

void MainWindowController::showInEditor(const Note &note)
{
    m_editor->loadNote(note);
    // Another window shows the note already, or this one showed it before
    // (OpenNote's table, a note shown again): this one shows the same text,
    // typed there and not stored yet, and its banner.
    m_context->keeper().viewMoved(this);
}

void MainWindowController::consumePendingSelection()
{
    const std::optional<qint64> id = m_urlActions.pendingSelectNoteId();
    if (!id)
        return;
    m_urlActions.setPendingSelectNoteId(std::nullopt);
    if (m_isBrowsing)
        closeBrowser();
    if (m_noteList->selectedNoteId() != id) {
        m_noteList->setSelectedNoteId(id);
        return;
    }
    // The note is already open: what the request changed in the database
    // is shown, from the top, after the editor's own edits are written.
    m_rendered->requestScrollToTop();
    reloadOpenNote(*id);
}

void MainWindowController::consumePendingBrowseQuery()
{
    const std::optional<QString> query = m_urlActions.pendingBrowseQuery();
    if (!query)
        return;
    m_urlActions.setPendingBrowseQuery(std::nullopt);
    m_noteList->setSearchQuery(*query);
    m_noteList->setSearching(!query->isEmpty());
    setBrowsing(true);
}

void MainWindowController::browsingChanged(bool browsing)
{
    if (browsing) {
        setShowingCheatSheet(false);
        setHighlightedNoteId(m_noteList->selectedNoteId());
        if (showPaneIfHidden(showRenderedPaneKey))
            m_renderedPaneWasHidden = true;
        if (showPaneIfHidden(showTextPaneKey))
            m_textPaneWasHidden = true;
        return;
    }
    if (const std::optional<qint64> selected = m_noteList->selectedNoteId())
        reloadOpenNote(*selected);
    hidePaneAgain(m_renderedPaneWasHidden, showRenderedPaneKey);
    hidePaneAgain(m_textPaneWasHidden, showTextPaneKey);
}

void MainWindowController::reloadOpenNote(qint64 id)
{
    // A text that could not be stored stays in the editor.
    if (!m_editor->flush() && !m_editor->databaseHoldsText()) {
        m_rendered->startObserving(id);
        return;
    }
    try {
        if (const std::optional<Note> note = m_context->database().fetchNote(id))
            showInEditor(*note);
    } catch (const DatabaseError &error) {
        // The editor keeps what it shows; the rendered pane still follows.
        qCWarning(log::contentView, "Failed to load note %lld: %s", qlonglong(id),
                  qUtf8Printable(error.description()));
    }
    m_rendered->startObserving(id);
}

void MainWindowController::highlightedNoteChanged(std::optional<qint64> id)
{
    // The rendered pane previews the highlighted row; with none (a search
    // that found nothing) it shows the note open in the editor, whose title
    // the pane shows then.
    if (!m_isBrowsing)
        return;
    if (!id)
        id = m_editor->noteId();
    if (id)
        m_rendered->startObserving(*id);
}

void MainWindowController::noteTitleChanged(const QString &title)
{
    m_capture.setCurrentNoteTitle(title);
    Q_EMIT windowTitleChanged(windowTitle());
}

void MainWindowController::cheatSheetChanged(bool showing)
{
    if (showing) {
        if (showPaneIfHidden(showRenderedPaneKey))
            m_cheatSheetPaneWasHidden = true;
    } else {
        hidePaneAgain(m_cheatSheetPaneWasHidden, showRenderedPaneKey);
    }
}

bool MainWindowController::showPaneIfHidden(const QString &key)
{
    Settings &settings = m_context->settings();
    if (settings.boolValue(key, true))
        return false;
    settings.setBool(key, true);
    return true;
}

void MainWindowController::hidePaneAgain(bool &wasHidden, const QString &key)
{
    if (std::exchange(wasHidden, false))
        m_context->settings().setBool(key, false);
}

// State -----------------------------------------------------------------

void MainWindowController::setCurrentNote(const Note &note)
{
    m_currentNote = note;
    Q_EMIT currentNoteChanged();
}

void MainWindowController::setBrowsing(bool browsing)
{
    if (browsing == m_isBrowsing)
        return;
    m_isBrowsing = browsing;
    Q_EMIT isBrowsingChanged(m_isBrowsing);
    updateDerivedState();
}

void MainWindowController::setMediaBrowsing(bool browsing)
{
    if (browsing == m_isMediaBrowsing)
        return;
    m_isMediaBrowsing = browsing;
    Q_EMIT isMediaBrowsingChanged(m_isMediaBrowsing);
    updateDerivedState();
}

void MainWindowController::setShowingSettings(bool showing)
{
    if (showing == m_isShowingSettings)
        return;
    m_isShowingSettings = showing;
    Q_EMIT isShowingSettingsChanged(m_isShowingSettings);
}

void MainWindowController::setShowingCheatSheet(bool showing)
{
    if (showing == m_isShowingCheatSheet)
        return;
    m_isShowingCheatSheet = showing;
    Q_EMIT isShowingCheatSheetChanged(m_isShowingCheatSheet);
}

void MainWindowController::setSettingsToolbarVisible(bool visible)
{
    if (visible == m_settingsToolbarVisible)
        return;
    m_settingsToolbarVisible = visible;
}

void MainWindowController::setHighlightedNoteId(std::optional<qint64> id)
{
    if (id == m_highlightedNoteId)
        return;
    m_highlightedNoteId = id;
    Q_EMIT highlightedNoteIdChanged();
    updateDerivedState();
}

void MainWindowController::setPendingRenameNoteId(std::optional<qint64> id)
{
    if (id == m_pendingRenameNoteId)
        return;
    m_pendingRenameNoteId = id;
    Q_EMIT pendingRenameNoteIdChanged();
}

void MainWindowController::setPendingDeleteNoteId(std::optional<qint64> id)
{
    if (id == m_pendingDeleteNoteId)
        return;
    m_pendingDeleteNoteId = id;
    Q_EMIT pendingDeleteNoteIdChanged();
}

bool MainWindowController::isTitleBarHovering() const { return m_titleBarHover->isHovering(); }

bool MainWindowController::showRenderedPane() const
{
    return m_context->settings().boolValue(showRenderedPaneKey, true);
}

bool MainWindowController::showTextPane() const { return m_context->settings().boolValue(showTextPaneKey, true); }

QSize MainWindowController::minimumWindowSize() const
{
    const bool bothPanes = showRenderedPane() && showTextPane();
    return QSize(bothPanes ? dualPaneMinimumWidth : singlePaneMinimumWidth, minimumHeight);
}

MainWindowController::LeftPane MainWindowController::leftPane() const
{
    if (m_isMediaBrowsing && m_mediaBrowserModel)
        return LeftPane::mediaBrowser;
    if (m_isBrowsing)
        return LeftPane::noteBrowser;
    return LeftPane::editor;
}

std::optional<QString> MainWindowController::titleOverride() const
{
    if (!m_isBrowsing)
        return std::nullopt;
    for (const Note &note : m_noteList->notes()) {
        if (note.id == m_highlightedNoteId)
            return note.title;
    }
    return std::nullopt;
}

QString MainWindowController::windowTitle() const
{
    // Before its first note the window has only the program's name.
    if (!m_editor->noteId())
        return applicationTitle;
    const QString &title = m_editor->noteTitle();
    return title.isEmpty() ? applicationTitle : title;
}

void MainWindowController::updateDerivedState()
{
    const LeftPane pane = leftPane();
    if (pane != m_leftPane) {
        m_leftPane = pane;
        Q_EMIT leftPaneChanged();
    }
    std::optional<QString> title = titleOverride();
    if (title != m_titleOverride) {
        m_titleOverride = std::move(title);
        Q_EMIT titleOverrideChanged();
    }
}

void MainWindowController::followCurrentNotePin()
{
    // The open note was read when it was selected; pinning it from a menu,
    // the browser or another window reaches it through the list, and what
    // shows the pin state (the menus' Pin items) follows.
    if (!m_currentNote || !m_currentNote->id)
        return;
    for (const Note &note : m_noteList->notes()) {
        if (note.id != m_currentNote->id)
            continue;
        if (note.isPinned != m_currentNote->isPinned) {
            m_currentNote->isPinned = note.isPinned;
            Q_EMIT currentNoteChanged();
        }
        return;
    }
}

// Navigation --------------------------------------------------------------

void MainWindowController::selectNoteFromBrowser(qint64 id)
{
    m_noteList->setSearching(false);
    m_noteList->setSearchQuery(QString());
    m_noteList->setSelectedNoteId(id);
    setBrowsing(false);
}

void MainWindowController::closeBrowser()
{
    if (!m_isBrowsing)
        return;
    m_noteList->setSearching(false);
    m_noteList->setSearchQuery(QString());
    setBrowsing(false);
}

void MainWindowController::openBrowser() { setBrowsing(true); }

void MainWindowController::openSettings()
{
    m_wasBrowsingBeforeSettings = m_isBrowsing;
    closeBrowser();
    closeMediaBrowser();
    setShowingCheatSheet(false);
    setSettingsToolbarVisible(true);
    setShowingSettings(true);
}

void MainWindowController::closeMediaBrowser()
{
    if (!m_isMediaBrowsing)
        return;
    setMediaBrowsing(false);
    hidePaneAgain(m_mediaPaneWasHidden, showRenderedPaneKey);
}

void MainWindowController::openMediaBrowser()
{
    if (m_isMediaBrowsing)
        return;
    closeBrowser();
    setShowingCheatSheet(false);
    m_mediaBrowseCursorLine = m_editor->cursorLine();
    if (m_loadMediaItems)
        m_loadMediaItems();
    setMediaBrowsing(true);
    // The media browser previews the selected file in the rendered pane.
    if (showPaneIfHidden(showRenderedPaneKey))
        m_mediaPaneWasHidden = true;
}

void MainWindowController::swapToNotes()
{
    closeMediaBrowser();
    openBrowser();
}

void MainWindowController::toggleCheatSheet() { setShowingCheatSheet(!m_isShowingCheatSheet); }

// Actions -----------------------------------------------------------------

void MainWindowController::createNoteNow() { m_windowFlash->flash(m_noteList->createNote()); }

void MainWindowController::requestNewNote()
{
    if (m_noteList->pendingNewNote())
        return;
    m_noteList->setPendingNewNote(true);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_noteList->pendingNewNote())
                return;
            m_noteList->setPendingNewNote(false);
            createNoteNow();
        },
        Qt::QueuedConnection);
}

void MainWindowController::toggleRenderedPane()
{
    if (showRenderedPane() && !showTextPane())
        return;
    m_context->settings().setBool(showRenderedPaneKey, !showRenderedPane());
}

void MainWindowController::toggleTextPane()
{
    if (showTextPane() && !showRenderedPane())
        return;
    m_context->settings().setBool(showTextPaneKey, !showTextPane());
}

void MainWindowController::togglePinWindowOnTop()
{
    Settings &settings = m_context->settings();
    settings.setBool(windowPinnedOnTopKey, !settings.boolValue(windowPinnedOnTopKey, false));
}

void MainWindowController::pointerMoved(const QPointF &posInWindow, bool windowActive)
{
    m_titleBarHover->pointerMoved(posInWindow, windowActive);
}

void MainWindowController::buildActions()
{
    m_actions.vaultChanged = [this] {
        QMetaObject::invokeMethod(this, &MainWindowController::reloadVault, Qt::QueuedConnection);
    };
    m_actions.mediaStorageChanged = [this] { reloadMediaStorage(); };
    m_actions.selectedNote = [this] { return m_currentNote; };
    m_actions.appDatabase = &m_context->database();
    m_actions.noteListVM = m_noteList.get();
    m_actions.browseNotes = {[this] { return m_isBrowsing; }, [this](bool browsing) { setBrowsing(browsing); }};
    m_actions.showSettings = {[this] { return m_isShowingSettings; },
                              [this](bool showing) { setShowingSettings(showing); }};
    m_actions.createNote = [this] { requestNewNote(); };
    m_actions.toggleRenderedPane = [this] { toggleRenderedPane(); };
    m_actions.toggleTextPane = [this] { toggleTextPane(); };
    m_actions.pinWindowOnTop = [this] { togglePinWindowOnTop(); };
    m_actions.showCheatSheet = [this] { toggleCheatSheet(); };
    m_actions.browseMedia = [this] { openMediaBrowser(); };
    m_actions.deleteNote = [this] { deleteSelectedNote(); };
    m_actions.pinNote = [this] { togglePinSelectedNote(); };
    m_actions.renameNote = [this] { renameSelectedNote(); };
    m_actions.saveNote = [this] { m_fileActions->saveNote(); };
    m_actions.saveNoteAs = [this] { m_fileActions->saveNoteAs(); };
    m_actions.printNote = [this] { m_fileActions->printNote(); };
    m_actions.copySource = [this] { m_fileActions->copySource(); };
    m_actions.copyRendered = [this] { m_fileActions->copyRendered(); };
    m_actions.exportNote = [this] { m_fileActions->exportNote(); };
}

// Note actions ----------------------------------------------------------

void MainWindowController::deleteSelectedNote()
{
    const std::optional<qint64> target = m_isBrowsing ? m_highlightedNoteId : m_noteList->selectedNoteId();
    if (!target)
        return;
    // The list as it was before the delete, without the target: the
    // observation delivers the new list only on a later turn.
    const std::optional<qint64> next = m_noteList->nextNoteId(*target);
    m_noteList->deleteNote(*target);
    std::optional<Note> row;
    try {
        row = m_context->database().fetchNote(*target);
    } catch (const DatabaseError &error) {
        qCWarning(log::contentView, "Failed to read the deleted note: %s", qUtf8Printable(error.description()));
    }
    if (row && !row->deletedAt) {
        // Stopped (what was typed into it could not be stored; logged): the
        // note stays where it is.
        m_windowFlash->flash(false);
        return;
    }
    if (m_isBrowsing)
        setHighlightedNoteId(next);
    // Every window that showed the note moved on already; a window that
    // showed another note (the highlighted one was deleted) keeps it.
    if (!m_noteList->selectedNoteId()) {
        if (next)
            m_noteList->setSelectedNoteId(next);
        else
            m_noteList->createNote();
    }
    if (m_isBrowsing && !next)
        setHighlightedNoteId(m_noteList->selectedNoteId());
    m_windowFlash->flash(false);
}

void MainWindowController::togglePinSelectedNote()
{
    if (const std::optional<qint64> id = m_noteList->selectedNoteId())
        m_noteList->togglePin(*id);
}

void MainWindowController::renameSelectedNote()
{
    const std::optional<qint64> id = m_noteList->selectedNoteId();
    if (!id)
        return;
    setPendingRenameNoteId(id);
    openBrowser();
}

// Media -----------------------------------------------------------------

QString MainWindowController::textWithMediaLine(const QString &text, int line, const QString &reference)
{
    const QString mediaLine = QStringLiteral("@ ") + reference;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (line >= 0 && line < lines.size()) {
        lines.insert(line, mediaLine);
    } else {
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            lines.append(QString());
        lines.append(mediaLine);
    }
    return lines.join(QLatin1Char('\n'));
}

void MainWindowController::insertMedia(const QString &reference)
{
    m_editor->setText(textWithMediaLine(m_editor->text(), m_mediaBrowseCursorLine, reference));
    closeMediaBrowser();
    m_windowFlash->flash(true);
}

// The note shown, as the keeper reaches it ---------------------------------------

std::optional<qint64> MainWindowController::shownNoteId() const { return m_editor->noteId(); }

QString MainWindowController::shownText() const { return m_editor->text(); }

void MainWindowController::setStoresNote(bool stores) { m_editor->setStoresNote(stores); }

void MainWindowController::noteFileChanged() { m_editor->fileChangedOnDisk(); }

bool MainWindowController::typesOnEmptyLastLine() const { return m_editor->typesOnEmptyLastLine(); }

void MainWindowController::appendToShownNote(const QString &markup, bool lastLineTyped)
{
    m_editor->appendLines(markup, lastLineTyped);
}

void MainWindowController::takeAppendOfOtherView(const QString &markup, bool lastLineTyped)
{
    m_editor->takeLinesOfOtherEditor(markup, lastLineTyped);
}
void MainWindowController::prependToShownNote(const QString &markup) { m_editor->prependLines(markup); }

void MainWindowController::takeEditOfOtherView(const NoteEdit &edit, const QString &text)
{
    m_editor->takeEditOfOtherEditor(edit, text);
}

void MainWindowController::takeTextOfOtherView(const QString &text) { m_editor->takeTextOfOtherEditor(text); }

void MainWindowController::stepShownNote(NoteEdit::Step step) { m_editor->stepHistory(step); }

void MainWindowController::takeBannerOfOtherView() { m_editor->setExternallyModified(true); }

void MainWindowController::takeAnswerOfOtherView(const QString &text) { m_editor->takeExternalChangeAnswer(text); }

bool MainWindowController::storeShownNote() { return m_editor->flush() || m_editor->databaseHoldsText(); }

NoteTextStore MainWindowController::askTextStore() { return m_editor->askTextStore(); }

void MainWindowController::shownNoteTrashed(std::optional<qint64> next)
{
    if (m_isBrowsing && m_highlightedNoteId == m_editor->noteId())
        setHighlightedNoteId(next);
    if (next) {
        m_noteList->setSelectedNoteId(next);
        return;
    }
    // None left in this window's list: the first live note, which another
    // window may have made a moment ago, else a new one.
    showFirstLiveNote("Failed to choose a note after a delete: %s");
}

void MainWindowController::vaultSettingsChanged()
{
    const std::shared_ptr<VaultManager> vault = m_context->vault();
    if (!vault)
        return;
    m_rendered->setVaultSettings(VaultSettings::readFile(vault->settingsFilePath()));
    const std::optional<qint64> id = m_rendered->noteId();
    if (!id)
        return;
    try {
        m_rendered->rebuild(m_context->database().fetchItems(*id));
    } catch (const DatabaseError &error) {
        qCWarning(log::contentView, "The rendered note could not be read: %s", qUtf8Printable(error.description()));
    }
}

} // namespace tessaly

#include "moc_MainWindowController.cpp"

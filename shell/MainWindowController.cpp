#include "MainWindowController.h"

#include "TitleBarHover.h"
#include "URLActionBridge.h"
#include "WindowDialogs.h"
#include "WindowFlash.h"

#include "browser/NoteListViewModel.h"
#include "browser/TTLManager.h"
#include "capture/QuickCaptureService.h"
#include "database/DatabaseError.h"
#include "editor/EditorViewModel.h"
#include "export/ActionFeedback.h"
#include "export/ExportDestination.h"
#include "export/ExportService.h"
#include "export/NoteExport.h"
#include "export/URLActionHandler.h"
#include "items/StockPriceService.h"
#include "media/MediaLibrary.h"
#include "platform/FolderBookmark.h"
#include "platform/Logging.h"
#include "platform/MediaStorageConfiguration.h"
#include "platform/Pasteboard.h"
#include "platform/Settings.h"
#include "platform/VaultConfiguration.h"
#include "rendered/MarkdownFlavor.h"
#include "rendered/RenderedViewModel.h"
#include "settings/DisabledPrefixes.h"
#include "settings/StorageFolderEvents.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"
#include "vault/FileWatcher.h"
#include "vault/NoteMeta.h"
#include "vault/VaultError.h"
#include "vault/VaultFileSystem.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"
#include "vault/VaultSettings.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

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
    , m_vaultWriter(std::make_unique<VaultEventWriter>(
          database, [this](VaultEventWriter::Result result) { vaultNotesWritten(std::move(result)); }))
{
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

    m_vaultEventTimer.setSingleShot(true);
    m_vaultEventTimer.setInterval(0);
    connect(&m_vaultEventTimer, &QTimer::timeout, this, &MainWindowController::processVaultEvents);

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
    m_context->setVault(openVault(true, now));
    setActiveVaultURL(m_context->vaultURL());
    resolveExternalMedia(m_context->settings());
    m_vaultPassPending = !now && m_context->vault();
    finishLoading(!m_vaultPassPending);
    // The first note is in the editor by now (its selection handler has
    // run), so captured text goes into it rather than being replaced by it.
    if (!m_firstNotePending)
        insertPendingCapture();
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
    if (std::exchange(m_firstNotePending, false)) {
        chooseFirstNote();
        insertPendingCapture();
    }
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
    } catch (const DatabaseError &) {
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
        return {};
    }

    auto vault = std::make_shared<VaultManager>(configuration->path(),
                                                std::make_shared<WriteEchoTracker>(m_context->clock()));
    try {
        vault->ensureDirectories();
    } catch (const VaultError &) {
        // The vault is used all the same; each write reports its own failure.
    }
    if (reconcile)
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
    } catch (const VaultError &) {
    } catch (const DatabaseError &) {
    }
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
    m_capture.setVaultManager(vault);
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
    m_ttlManager = std::make_unique<TTLManager>(m_context->database(), vault);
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
        exportNote();
    };
    m_urlActionBridge->renderedMarkdownHandler = [this] {
        const std::optional<ExportDestination> destination = ExportDestination::saved(m_context->settings());
        const MarkdownFlavor flavor{destination ? ExportDestination::markdownFlavor(destination->id) : 0};
        return m_rendered->renderedMarkdown(flavor, destination ? destination->includeMedia : true);
    };
    m_urlActionBridge->renderedHTMLHandler = [this] { return m_rendered->renderedHTML(); };
    m_urlActionBridge->writePendingEditsHandler = [this] { m_editor->flush(); };
}

void MainWindowController::startFileWatcher()
{
    stopFileWatcher();
    const std::shared_ptr<VaultManager> vault = m_context->vault();
    if (!vault)
        return;
    m_fileWatcher = std::make_shared<FileWatcher>(vault->vaultPath(), vault->echoTracker(), fileWatcherDelay);
    connect(m_fileWatcher.get(), &FileWatcher::onEvents, this, &MainWindowController::handleVaultEvents);
    connect(m_fileWatcher.get(), &FileWatcher::onEvents, this, &MainWindowController::vaultEventsReceived);
    m_fileWatcher->start();
}

void MainWindowController::stopFileWatcher()
{
    // What the watcher reported and is still queued names files of the
    // folder being left; what was read of it is written all the same.
    m_vaultEvents.clear();
    m_vaultEventTimer.stop();
    finishVaultWrites();
    m_noteFiles.reset();
    if (!m_fileWatcher)
        return;
    m_fileWatcher->stop();
    m_fileWatcher.reset();
}

void MainWindowController::chooseFirstNote()
{
    if (const std::optional<qint64> requested = m_urlActions.pendingNewWindowNoteId()) {
        m_urlActions.setPendingNewWindowNoteId(std::nullopt);
        m_noteList->setSelectedNoteId(requested);
        return;
    }
    std::optional<qint64> first;
    try {
        first = m_context->database().fetchFirstLiveNoteId();
    } catch (const DatabaseError &error) {
        qCWarning(log::contentView, "Failed to initialize: %s", qUtf8Printable(error.description()));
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
    stopFileWatcher();
    m_context->setVault(openVault(false));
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
    stopFileWatcher();
    m_editor->flush();
}

void MainWindowController::insertPendingCapture()
{
    const std::optional<CapturedContent> pending = m_capture.pendingInsertion();
    // Text set into an editor without a note would be lost at the next load:
    // the request waits for a window with a note open (this one's own set-up
    // looks again once its first note is open).
    if (!pending || !m_editor->noteId())
        return;
    m_capture.setPendingInsertion(std::nullopt);
    m_editor->setText(pending->appendedTo(m_editor->text()));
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
    onChange<std::optional<CapturedContent>>(
        this, &m_capture, &QuickCaptureService::pendingInsertionChanged,
        [this] { return m_capture.pendingInsertion(); }, [this](const auto &, const auto &) { insertPendingCapture(); });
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
    if (previous)
        m_editor->flush();
    if (!selected) {
        m_capture.setEditorAvailable(false);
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
    m_editor->loadNote(*note);
    m_rendered->startObserving(*selected);
    m_capture.setEditorAvailable(true);
    m_capture.setCurrentNoteTitle(note->title);
    m_capture.setTargetNoteId(selected);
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
    m_editor->flush();
    try {
        if (const std::optional<Note> note = m_context->database().fetchNote(id))
            m_editor->loadNote(*note);
    } catch (const DatabaseError &) {
        // The editor keeps what it shows; the rendered pane still follows.
    }
    m_rendered->startObserving(id);
}

void MainWindowController::highlightedNoteChanged(std::optional<qint64> id)
{
    // The rendered pane previews the highlighted row.
    if (m_isBrowsing && id)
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
    Q_EMIT settingsToolbarVisibleChanged(m_settingsToolbarVisible);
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
    m_actions.saveNote = [this] { saveNote(); };
    m_actions.saveNoteAs = [this] { saveNoteAs(); };
    m_actions.printNote = [this] { printNote(); };
    m_actions.copySource = [this] { copySource(); };
    m_actions.copyRendered = [this] { copyRendered(); };
    m_actions.exportNote = [this] { exportNote(); };
}

// Note actions ----------------------------------------------------------

void MainWindowController::deleteSelectedNote()
{
    const std::optional<qint64> target = m_isBrowsing ? m_highlightedNoteId : m_noteList->selectedNoteId();
    if (!target)
        return;
    // The list as it was before the delete, without the target: the
    // observation delivers the new list only on a later turn.
    std::optional<qint64> next;
    for (const Note &note : m_noteList->notes()) {
        if (note.id && *note.id != *target) {
            next = note.id;
            break;
        }
    }
    m_noteList->deleteNote(*target);
    if (m_isBrowsing)
        setHighlightedNoteId(next);
    if (next) {
        m_noteList->setSelectedNoteId(next);
    } else {
        m_noteList->createNote();
        if (m_isBrowsing)
            setHighlightedNoteId(m_noteList->selectedNoteId());
    }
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

// Files -----------------------------------------------------------------

void MainWindowController::saveNote()
{
    const std::optional<bool> saved = m_editor->save();
    if (saved) {
        m_windowFlash->flash(*saved);
        return;
    }
    if (const std::optional<qint64> id = m_editor->noteId())
        saveToChosenFile(*id);
}

void MainWindowController::saveNoteAs()
{
    if (const std::optional<qint64> id = m_editor->noteId())
        saveToChosenFile(*id);
}

void MainWindowController::saveToChosenFile(qint64 noteId)
{
    // The text and title of the moment the user asked, whatever happens
    // while the chooser is up.
    saveToChosenFile(noteId, m_rendered->renderedMarkdown(MarkdownFlavor{}, true), m_editor->noteTitle());
}

void MainWindowController::saveNoteToFile(const Note &note)
{
    // The stored text as it is. A note whose text cannot be read saves
    // nothing: an empty file would stand for it and be remembered as its
    // file.
    const std::optional<QString> text = note.id ? m_noteList->fetchRawText(*note.id) : std::nullopt;
    if (!text) {
        qCWarning(log::contentView, "Save to file failed: the text of \"%s\" could not be read",
                  qUtf8Printable(note.title));
        return;
    }
    saveToChosenFile(note.id, *text, note.title);
}

void MainWindowController::saveToChosenFile(std::optional<qint64> noteId, const QString &text, const QString &title)
{
    if (!m_dialogs)
        return;
    QPointer<MainWindowController> self(this);
    m_dialogs->chooseSaveFile(ExportService::suggestedFileName(title),
                              [self, text, noteId](std::optional<QString> path) {
                                  if (!self || !path)
                                      return;
                                  const std::optional<QUrl> written = ExportService::saveToFile(text, *path);
                                  if (!written || !noteId)
                                      return;
                                  EditorViewModel::recordExportPath(self->m_context->settings(), *noteId, *written);
                                  self->m_windowFlash->flash(true);
                              });
}

void MainWindowController::importFile()
{
    if (!m_dialogs)
        return;
    QPointer<MainWindowController> self(this);
    m_dialogs->chooseImportFile([self](std::optional<QString> path) {
        if (!self || !path)
            return;
        const auto imported = ExportService::importNote(*path, self->m_context->database());
        if (imported && imported->note.id)
            self->selectNoteFromBrowser(*imported->note.id);
    });
}

void MainWindowController::printNote()
{
    if (m_dialogs)
        m_dialogs->print(m_rendered->renderedHTML(), m_editor->noteTitle());
}

// Clipboard -------------------------------------------------------------

void MainWindowController::copySource()
{
    if (!m_pasteboard)
        return;
    m_pasteboard->clearContents();
    m_pasteboard->setString(m_editor->text());
}

void MainWindowController::copyRendered()
{
    if (!m_pasteboard)
        return;
    // Stock values are copied at the window's current quotes.
    m_windowFlash->flash(NoteExport::copyNoteInPreferredFormat(
        m_rendered->sections(), m_rendered->findDirectives(), m_rendered->stockQuotes(), *m_pasteboard,
        m_richTextFonts, m_context->settings(), ActionFeedback::shared()));
}

void MainWindowController::exportNote()
{
    if (!m_pasteboard)
        return;
    m_windowFlash->flash(NoteExport::exportRenderedNote(m_editor->noteTitle(), *m_rendered, *m_pasteboard,
                                                        m_context->settings(), ActionFeedback::shared()));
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

// Edits made by other programs ----------------------------------------------

void MainWindowController::handleVaultEvents(const QList<FileWatcherEvent> &events)
{
    const std::shared_ptr<VaultManager> vault = m_context->vault();
    if (!vault)
        return;
    const std::optional<QString> veto = deletionsVeto(events, *vault);
    if (veto)
        qCWarning(log::contentView, "Vault deletions ignored: %s", qUtf8Printable(*veto));
    for (const FileWatcherEvent &event : events)
        m_vaultEvents.append({event, !veto});
    if (!m_vaultEventTimer.isActive())
        processVaultEvents();
}

bool MainWindowController::hasQueuedVaultEvents() const
{
    return !m_vaultEvents.isEmpty() || !m_waitingStores.isEmpty() || m_vaultWriter->isWriting();
}

void MainWindowController::setVaultNoteWrite(VaultEventWriter::SaveNotes save)
{
    m_vaultWriter->setSaveNotes(std::move(save));
}

bool MainWindowController::isVaultEventRunOver() const
{
    return m_vaultEvents.isEmpty() && m_waitingStores.isEmpty() && !m_vaultWriter->isWriting();
}

void MainWindowController::scheduleVaultEvents()
{
    if (!m_vaultEvents.isEmpty() && !m_vaultEventTimer.isActive())
        m_vaultEventTimer.start();
}

void MainWindowController::processVaultEvents()
{
    m_vaultEventTimer.stop();
    const std::shared_ptr<VaultManager> vault = m_context->vault();
    if (!vault || m_closed) {
        m_vaultEvents.clear();
        return;
    }
    if (!m_noteFiles) {
        // Read once for all the events that follow: the writes hand back
        // the notes as they left them.
        try {
            m_noteFiles = VaultEventWriter::NoteFiles::read(m_context->database());
        } catch (const DatabaseError &error) {
            qCCritical(log::contentView, "External change error: %s", qUtf8Printable(error.description()));
            m_vaultEvents.clear();
            return;
        }
    }
    QElapsedTimer elapsed;
    elapsed.start();
    bool waiting = false;
    while (!m_vaultEvents.isEmpty()) {
        const FileWatcherEvent &next = m_vaultEvents.first().event;
        // A file whose note is still to be written waits for that write (it
        // takes the events up again): its add, change or delete must see
        // the note as stored. The events behind it wait too, in order.
        if (next.kind != FileWatcherEvent::Kind::settingsChanged && m_storeTitles.contains(next.title)) {
            waiting = true;
            break;
        }
        const QueuedVaultEvent queued = m_vaultEvents.takeFirst();
        const FileWatcherEvent &event = queued.event;
        switch (event.kind) {
        case FileWatcherEvent::Kind::added:
            externalAdd(*vault, event.title);
            break;
        case FileWatcherEvent::Kind::modified:
            externalModify(*vault, event.title);
            break;
        case FileWatcherEvent::Kind::deleted:
            if (queued.deletionAllowed)
                externalDelete(event.title);
            break;
        case FileWatcherEvent::Kind::settingsChanged:
            vaultSettingsChanged(*vault);
            break;
        }
        keepWriterBusy();
        if (elapsed.elapsed() >= m_vaultEventSlice.count())
            break;
    }
    writeWaitingStores();
    if (!waiting)
        scheduleVaultEvents();
    if (isVaultEventRunOver())
        m_noteFiles.reset();
}

std::optional<QString> MainWindowController::deletionsVeto(const QList<FileWatcherEvent> &events,
                                                          VaultManager &vault) const
{
    qsizetype deleted = 0;
    qsizetype added = 0;
    for (const FileWatcherEvent &event : events) {
        deleted += event.kind == FileWatcherEvent::Kind::deleted;
        added += event.kind == FileWatcherEvent::Kind::added;
    }
    if (deleted == 0)
        return std::nullopt;
    if (!QFileInfo(vault.vaultPath()).isDir())
        return QStringLiteral("the vault folder %1 is gone").arg(vault.vaultPath());
    if (!QFileInfo(vault.sideFolderPath()).isDir())
        return QStringLiteral("the folder %1 is gone").arg(vault.sideFolderPath());
    qsizetype present = 0;
    try {
        present = vault.listNoteFiles().size();
    } catch (const VaultError &error) {
        return error.message();
    }
    const qsizetype before = present - added + deleted;
    if (VaultManager::isMassDeletion(deleted, before))
        return QStringLiteral("%1 of %2 note files vanished at once").arg(deleted).arg(before);
    return std::nullopt;
}

void MainWindowController::queueStore(VaultStore::Kind kind, const QString &fileTitle, Note note)
{
    SyncEngine engine(m_context->prefixMapping());
    const Settings &settings = m_context->settings();
    const SyncEngine::Result result =
        engine.sync(note.id.value_or(0), note.rawText, loadDisabledPrefixes(settings), m_editor->blocksDisabled(),
                    m_editor->inlineFormattingDisabled());
    m_waitingStores.append({kind, fileTitle, std::move(note), result.items});
    m_storeTitles.insert(fileTitle);
}

qsizetype MainWindowController::storesPerWrite() const
{
    // A write holds the database, which the window's own reads wait for:
    // about a slice's worth at the last write's pace, the rest after it.
    // Before any write was timed, a few.
    qsizetype count = 8;
    if (m_storeMilliseconds && *m_storeMilliseconds > 0)
        count = qsizetype(double(m_vaultEventSlice.count()) / *m_storeMilliseconds);
    return std::max<qsizetype>(count, 1);
}

void MainWindowController::keepWriterBusy()
{
    if (std::optional<VaultEventWriter::Result> written = m_vaultWriter->takeFinished())
        vaultNotesWritten(std::move(*written));
    else if (m_waitingStores.size() >= storesPerWrite())
        writeWaitingStores();
}

void MainWindowController::writeWaitingStores()
{
    if (m_waitingStores.isEmpty() || m_vaultWriter->isWriting())
        return;
    const qsizetype count = std::min(storesPerWrite(), m_waitingStores.size());
    QList<VaultStore> stores = m_waitingStores.first(count);
    m_waitingStores.remove(0, count);
    m_trashedWhileWriting.clear();
    m_vaultWriter->write(std::move(stores), m_noteList->selectedNoteId());
}

void MainWindowController::vaultNotesWritten(VaultEventWriter::Result result)
{
    for (const VaultEventWriter::Written &written : std::as_const(result.stores)) {
        m_storeTitles.remove(written.fileTitle);
        if (written.outcome == VaultEventWriter::Outcome::failed) {
            if (written.kind == VaultStore::Kind::add)
                qCCritical(log::contentView, "External add error: %s", qUtf8Printable(written.error));
            else
                qCCritical(log::contentView, "External modify error: %s", qUtf8Printable(written.error));
        } else if (written.outcome == VaultEventWriter::Outcome::open && written.noteId
                   && m_noteList->selectedNoteId() == written.noteId) {
            // Opened while its change was read: the editor keeps its
            // version until the user reloads.
            m_editor->setExternallyModified(true);
        }
    }
    if (!result.stores.isEmpty())
        m_storeMilliseconds = result.milliseconds / double(result.stores.size());
    if (result.notes) {
        m_noteFiles = std::move(*result.notes);
        for (auto it = m_trashedWhileWriting.cbegin(); it != m_trashedWhileWriting.cend(); ++it)
            m_noteFiles->moveToTrash(it.key(), it.value());
    }
    m_trashedWhileWriting.clear();
    writeWaitingStores();
    scheduleVaultEvents();
    if (isVaultEventRunOver())
        m_noteFiles.reset();
}

void MainWindowController::finishVaultWrites()
{
    for (;;) {
        writeWaitingStores();
        std::optional<VaultEventWriter::Result> result = m_vaultWriter->finish();
        if (!result)
            break;
        vaultNotesWritten(std::move(*result));
    }
}

void MainWindowController::externalAdd(VaultManager &vault, const QString &fileTitle)
{
    // A file whose name pairs with any note, live or trashed, is known.
    if (m_noteFiles->find(fileTitle, true))
        return;
    const QString path = vault.noteFilePath(fileTitle);
    const std::optional<QByteArray> bytes = VaultFileSystem::readRegularFile(path);
    if (!bytes)
        return; // gone again before it could be read
    const std::optional<QString> text = VaultFileSystem::decodeUtf8(*bytes);
    if (!text) {
        // Stored as an empty note, its next write would destroy the file.
        qCWarning(log::contentView, "External add skipped: %s is not UTF-8 text", qUtf8Printable(path));
        return;
    }
    const QString metaPath = vault.metaFilePath(fileTitle);
    const bool hasMeta = VaultFileSystem::isRegularFile(metaPath);
    const NoteMeta meta = hasMeta ? NoteMeta::readFile(metaPath) : NoteMeta::defaultMeta();
    Note note(fileTitle, m_context->clock());
    note.rawText = *text;
    if (hasMeta && meta.createdAt.isValid())
        note.createdAt = meta.createdAt;
    note.isPinned = meta.isPinned;
    note.ttlEnabled = meta.ttlEnabled;
    note.ttlDays = meta.ttlDays;
    queueStore(VaultStore::Kind::add, fileTitle, std::move(note));
}

void MainWindowController::externalModify(VaultManager &vault, const QString &fileTitle)
{
    const std::optional<qint64> selected = m_noteList->selectedNoteId();
    if (selected && m_noteFiles->names.value(*selected) == fileTitle) {
        // The editor keeps its version until the user reloads.
        m_editor->setExternallyModified(true);
        return;
    }
    const std::optional<qint64> id = m_noteFiles->find(fileTitle, true);
    if (!id)
        return;
    const QString path = vault.noteFilePath(fileTitle);
    const std::optional<QByteArray> bytes = VaultFileSystem::readRegularFile(path);
    if (!bytes)
        return; // gone again; its delete follows
    const std::optional<QString> text = VaultFileSystem::decodeUtf8(*bytes);
    if (!text) {
        qCCritical(log::contentView, "External modify error: %s is not UTF-8 text", qUtf8Printable(path));
        return;
    }
    // The note's other fields are read when it is written.
    Note note;
    note.id = id;
    note.rawText = *text;
    queueStore(VaultStore::Kind::modify, fileTitle, std::move(note));
}

void MainWindowController::externalDelete(const QString &fileTitle)
{
    const std::optional<qint64> id = m_noteFiles->find(fileTitle, false);
    if (!id)
        return;
    // The open note's unsaved edits are written first; the note then goes
    // to the trash like any deleted note (a file the write brought back
    // goes to the vault's trash with it).
    if (m_noteList->selectedNoteId() == id)
        m_editor->flush();
    m_noteList->deleteNote(*id);
    m_noteFiles->moveToTrash(fileTitle, *id);
    if (m_vaultWriter->isWriting())
        m_trashedWhileWriting.insert(fileTitle, *id);
}

void MainWindowController::vaultSettingsChanged(VaultManager &vault)
{
    m_rendered->setVaultSettings(VaultSettings::readFile(vault.settingsFilePath()));
    const std::optional<qint64> id = m_rendered->noteId();
    if (!id)
        return;
    try {
        m_rendered->rebuild(m_context->database().fetchItems(*id));
    } catch (const DatabaseError &) {
    }
}

} // namespace tessaly

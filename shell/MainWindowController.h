#pragma once

#include "NoteFileActions.h"
#include "WindowActions.h"

#include "rendered/RtfWriter.h"

#include "TessalyCore/RgbaColor.h"
#include "platform/NextStartNotice.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "vault/OpenNoteView.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tessaly {

class AppDatabase;
class EditorViewModel;
class FileWatcher;
class NoteListViewModel;
class TTLManager;
class Pasteboard;
class QuickCaptureService;
class RenderedViewModel;
class Settings;
class TitleBarHover;
class URLActionBridge;
class URLActionHandler;
class VaultManager;
class WindowContext;
class WindowDialogs;
class WindowFlash;

// Everything one main window knows and does, except drawing: its models, its
// navigation state, its loading, and the handlers that keep models, panes and
// the shared services in step. The window's widgets read the state here,
// follow its signals and forward the user's input to it. The vault folder,
// its watcher and the door to its files are the VaultKeeper's, shared by
// every window over the database; the window is one OpenNoteView of it (the
// keeper reaches the note shown through it), and the keeper's queue takes the
// watcher's batches in for all windows (VaultEventQueue), so that no window's
// close drops any. The open note's file goes through the editor's
// OpenNoteFile, and saving, printing, importing and the clipboard through its
// NoteFileActions.
//
// Lifecycle:
//   1. Created with the window: the models exist but know neither the vault
//      nor the notes; nothing is selected. The window sets the hooks it has
//      (new-window opener, theme flash colours, time-to-live sweeper, media
//      model) and the context's services before it is first shown.
//   2. load(), when the window is first shown (later calls do nothing; see
//      VaultPass for a window that shows its note before the vault's pass):
//      opens the vault folder and reconciles it into the database, resolves
//      the external media folder, hands database, vault and prefix mapping to
//      the models and the shared services, starts the note list, the folder
//      watcher and the sweeper, connects the shared URL handler to this
//      window, opens the first note (the one a URL or file asked a new window
//      for, else the first live note, else a new dated note) and opens files
//      waiting for a window. Text captured or sent for a note reaches it
//      through the keeper (VaultKeeper::append), never by waiting here.
//   3. While open: reloadVault() and reloadMediaStorage() after the folder
//      settings changed; the navigation steps and actions; the change
//      handlers below.
//   4. closing(), when the window closes: writes the editor's pending edits
//      and leaves the keeper. The folder's watcher and its queue of outside
//      changes are the keeper's and go on for the other windows. The
//      destructor does the same when closing() was not called.
//
// Change handlers. Each watched value (the note list's selection, the
// URL handler's pending selection
// and browse query, the browsing flag, the highlighted row, the editor's
// note title, the cheat-sheet flag, the prefix mapping, and the settings
// flag for the settings-closed reaction) has one handler that runs right
// after the new value is stored, before the call that stored it returns,
// with the value before and after. It runs only for a real change, never
// for the value present at creation. So a navigation step that changes
// several values sees each handler's effect before its next step: opening
// the media browser from the note browser first puts back the panes the
// note browser had shown, then decides whether the media browser must show
// the rendered pane itself.
//
// Requests taken from the shared services (pending selection, browse query,
// new-window note) are cleared before they are acted on,
// so that of several windows only the first takes each.
//
// Main thread only.
class MainWindowController : public QObject, private OpenNoteView {
    Q_OBJECT
public:
    enum class LeftPane { editor, noteBrowser, mediaBrowser };

    struct FlashColors {
        RgbaColor success;
        RgbaColor failure;
    };

    static constexpr int dualPaneMinimumWidth = 600;
    static constexpr int singlePaneMinimumWidth = 300;
    static constexpr int minimumHeight = 400;
    static constexpr double fileWatcherDelay = 0.3;

    MainWindowController(AppDatabase &database, Settings &settings, QuickCaptureService &capture,
                         URLActionHandler &urlActions, QObject *parent = nullptr);
    ~MainWindowController() override;

    WindowContext &context() const { return *m_context; }
    NoteListViewModel &noteList() const { return *m_noteList; }
    EditorViewModel &editor() const { return *m_editor; }
    RenderedViewModel &rendered() const { return *m_rendered; }
    WindowFlash &windowFlash() const { return *m_windowFlash; }
    URLActionBridge &urlActionBridge() const { return *m_urlActionBridge; }

    // The window's media browser model and the call that loads its items,
    // run each time the media browser opens. Not owned.
    QObject *mediaBrowserModel() const { return m_mediaBrowserModel; }
    void setMediaBrowserModel(QObject *model, std::function<void()> loadItems);

    // Hooks the window sets before load(). The opener opens a new main
    // window (handed to the URL handler); the flash colours are read from
    // the theme at every set-up; the sweeper is started at every set-up.
    void setOpenNewWindow(std::function<void()> open) { m_openNewWindow = std::move(open); }
    void setFlashColors(std::function<FlashColors()> themeColors) { m_flashColors = std::move(themeColors); }
    // The window's time-to-live sweep, replaced at every set-up; null before.
    TTLManager *timeToLiveManager() const { return m_ttlManager.get(); }
    // The choosers and print dialog, and the clipboard with the fonts of
    // rich-text copies. Not owned; without them the actions that need them
    // do nothing.
    void setDialogs(WindowDialogs *dialogs) { m_fileActions->setDialogs(dialogs); }
    void setPasteboard(Pasteboard *pasteboard, RtfWriter::Fonts richTextFonts = {})
    {
        m_fileActions->setPasteboard(pasteboard, std::move(richTextFonts));
    }

    bool hasLoaded() const { return m_hasLoaded; }
    // When load() brings the database in line with the vault folder and
    // takes the folder watcher's first scan: the work that grows with the
    // number of notes.
    enum class VaultPass {
        // Before the first note is chosen: load() returns with all done.
        first,
        // Left to runVaultPass(), so that a window shows its first note
        // without waiting for it: load() opens the first live note the
        // database holds as it is. When it holds none, choosing the first
        // note waits for the pass too.
        deferred,
    };
    void load(VaultPass pass = VaultPass::first);
    // The pass load(VaultPass::deferred) left; does nothing when there is
    // none waiting or the window has closed.
    void runVaultPass();
    // After load(VaultPass::deferred) found no note to open before the pass.
    bool isFirstNotePending() const { return m_firstNotePending; }
    // After the vault folder setting changed: opens the vault again (a
    // folder that cannot be reached leaves the window without one; nothing
    // is logged and the setting is kept) and runs the set-up's wiring again.
    void reloadVault();
    // After the media folder setting changed.
    void reloadMediaStorage();
    // Makes the stored external media folder the process's folder in use:
    // none when nothing is stored; a stored folder that cannot be accessed
    // is logged and forgotten.
    static void resolveExternalMedia(Settings &settings);
    void closing();
    // Whether the window is the active one. A window behind others or
    // minimised leaves the vault folder's path unchecked (FileWatcher::
    // setPathChecksPaused): it wakes for the folder's notices only. A
    // controller without a window counts as active.
    void setWindowActive(bool active);
    bool isCheckingVaultPath() const;

    // The note open in the editor, as last loaded by a selection.
    const std::optional<Note> &currentNote() const { return m_currentNote; }

    bool isBrowsing() const { return m_isBrowsing; }
    void setBrowsing(bool browsing);
    bool isMediaBrowsing() const { return m_isMediaBrowsing; }
    bool isShowingSettings() const { return m_isShowingSettings; }
    void setShowingSettings(bool showing);
    bool isShowingCheatSheet() const { return m_isShowingCheatSheet; }
    void setShowingCheatSheet(bool showing);
    // The settings start with their toolbar shown; they clear the flag when
    // they appear.
    bool settingsToolbarVisible() const { return m_settingsToolbarVisible; }
    void setSettingsToolbarVisible(bool visible);
    std::optional<qint64> highlightedNoteId() const { return m_highlightedNoteId; }
    void setHighlightedNoteId(std::optional<qint64> id);
    std::optional<qint64> pendingRenameNoteId() const { return m_pendingRenameNoteId; }
    void setPendingRenameNoteId(std::optional<qint64> id);
    std::optional<qint64> pendingDeleteNoteId() const { return m_pendingDeleteNoteId; }
    void setPendingDeleteNoteId(std::optional<qint64> id);
    bool isTitleBarHovering() const;

    // One-shot companions of the flags: set by one step, cleared by its
    // counterpart.
    bool wasBrowsingBeforeSettings() const { return m_wasBrowsingBeforeSettings; }
    bool mediaPaneWasHidden() const { return m_mediaPaneWasHidden; }
    // The editor's cursor line when the media browser opened.
    int mediaBrowseCursorLine() const { return m_mediaBrowseCursorLine; }

    // The settings "showRenderedPane" and "showTextPane" (true by default).
    bool showRenderedPane() const;
    bool showTextPane() const;
    // 600 x 400 with both panes shown, else 300 x 400.
    QSize minimumWindowSize() const;
    // The media browser while it is open (and there is a media model), else
    // the note browser while it is open, else the editor.
    LeftPane leftPane() const;
    // While browsing, the title of the highlighted note, as the note list
    // has it; none otherwise.
    std::optional<QString> titleOverride() const;
    // The open note's title, or "Tessaly" while no note is open or its title is empty.
    QString windowTitle() const;

    // Navigation steps.
    void selectNoteFromBrowser(qint64 id);
    void closeBrowser();
    void openBrowser();
    void openSettings();
    void closeMediaBrowser();
    void openMediaBrowser();
    // Leaves the media browser for the note browser.
    void swapToNotes();
    void toggleCheatSheet();

    // Creates a dated note now and flashes the outcome.
    void createNoteNow();
    // Asks for a new note: several requests before the event loop turns
    // make one note, and a note browser that takes the request first (by
    // clearing the note list's pendingNewNote) makes it instead.
    void requestNewNote();
    // Flip one pane setting without animation; the last shown pane stays.
    void toggleRenderedPane();
    void toggleTextPane();
    void togglePinWindowOnTop();

    // Note actions. Each needs a note and does nothing without one.
    // Trashes the highlighted note while browsing, else the open one, and
    // opens the first note left (a new one when none is left).
    void deleteSelectedNote();
    void togglePinSelectedNote();
    // Opens the note browser with the open note's row being renamed.
    void renameSelectedNote();

    // Saving, importing, printing and the clipboard.
    NoteFileActions &fileActions() const { return *m_fileActions; }

    // Puts the line "@ " + reference into the note at the line the cursor
    // was on when the media browser opened (at the end, after a blank line,
    // when that line is gone), closes the media browser and flashes.
    void insertMedia(const QString &reference);

    // The text with the media line inserted before line `line`.
    static QString textWithMediaLine(const QString &text, int line, const QString &reference);
    // The notice for the notes whose texts of other programs the vault's
    // pass kept in the trash (VaultMigrator::ReconcileResult::keptInTrash),
    // naming each as every notice names a title from outside.
    static NextStartNotice::Notice keptInTrashNotice(const QStringList &titles);

    // The pointer in window coordinates (y down), polled by the window
    // every TitleBarHover::pollInterval, and whether this window is the
    // active one.
    void pointerMoved(const QPointF &posInWindow, bool windowActive);

    const WindowActions &actions() const { return m_actions; }

Q_SIGNALS:
    void currentNoteChanged();
    void isBrowsingChanged(bool browsing);
    void isMediaBrowsingChanged(bool browsing);
    void isShowingSettingsChanged(bool showing);
    void isShowingCheatSheetChanged(bool showing);
    void highlightedNoteIdChanged();
    void pendingRenameNoteIdChanged();
    void pendingDeleteNoteIdChanged();
    void isTitleBarHoveringChanged(bool hovering);
    // "showRenderedPane" or "showTextPane" changed.
    void paneSettingsChanged();
    void minimumWindowSizeChanged(QSize size);
    void leftPaneChanged();
    void titleOverrideChanged();
    // The title of this window (not of whichever window is active).
    void windowTitleChanged(const QString &title);
    // What the user is told once, in a box of its own: the vault's pass
    // kept texts of other programs in the trash (keptInTrashNotice).
    void noticeRaised(const tessaly::NextStartNotice::Notice &notice);

private:
    // What the keeper asks of the note this window shows.
    std::optional<qint64> shownNoteId() const override;
    QString shownText() const override;
    void noteFileChanged() override;
    bool typesOnEmptyLastLine() const override;
    void appendToShownNote(const QString &markup, bool lastLineTyped) override;
    void takeAppendOfOtherView(const QString &markup, bool lastLineTyped) override;
    void prependToShownNote(const QString &markup) override;
    void takeEditOfOtherView(const NoteEdit &edit, const QString &text) override;
    void takeTextOfOtherView(const QString &text) override;
    void setStoresNote(bool stores) override;
    void stepShownNote(NoteEdit::Step step) override;
    void takeBannerOfOtherView() override;
    void takeAnswerOfOtherView(const QString &fileText) override;
    bool storeShownNote() override;
    NoteTextStore askTextStore() override;
    void shownNoteTrashed(std::optional<qint64> next) override;
    void vaultSettingsChanged() override;
    // Shows the first live note, or a new one when there is none; a failed
    // read (logged with `failureLine`, which takes the reason) shows nothing.
    void showFirstLiveNote(const char *failureLine);

    // The vault folder of the settings, in the keeper, and reconciled when
    // no window used it yet; null when none is chosen or it cannot be
    // reached. `atStart` logs what happened.
    std::shared_ptr<VaultManager> openVault(bool atStart, bool reconcile = true);
    void reconcileVault(VaultManager &vault, bool atStart);
    // After a reconcile: shows the open note's new text, or the banner when
    // something was typed into it meanwhile.
    void followReconciledOpenNote();
    void finishLoading(bool withVaultPass = true);
    void configureURLActionHandler();
    void startFileWatcher();
    void chooseFirstNote();
    bool hasLiveNote();

    void installChangeHandlers();
    void settingsVisibilityChanged(bool showing);
    void selectedNoteChanged(std::optional<qint64> previous, std::optional<qint64> selected);
    void consumePendingSelection();
    void consumePendingBrowseQuery();
    void browsingChanged(bool browsing);
    void highlightedNoteChanged(std::optional<qint64> id);
    void noteTitleChanged(const QString &title);
    void cheatSheetChanged(bool showing);

    void setCurrentNote(const Note &note);
    void setMediaBrowsing(bool browsing);
    // Shows a pane that is hidden, for as long as something needs it;
    // true when it had to.
    bool showPaneIfHidden(const QString &key);
    // Hides the pane again when the flag says it was shown only for that,
    // and clears the flag.
    void hidePaneAgain(bool &wasHidden, const QString &key);
    // Writes the editor's pending edits, reads the note again and shows it
    // in the editor (a failed read is ignored), and has the rendered pane
    // observe it.
    void reloadOpenNote(qint64 id);
    // Every road that shows a note in the editor, the same note again
    // included: the editor loads it, and it joins (or catches up with) the
    // note's other views through the keeper.
    void showInEditor(const Note &note);
    void updateDerivedState();
    void followCurrentNotePin();
    void buildActions();

    std::unique_ptr<WindowContext> m_context;
    std::unique_ptr<WindowFlash> m_windowFlash;
    std::unique_ptr<NoteListViewModel> m_noteList;
    std::unique_ptr<EditorViewModel> m_editor;
    std::unique_ptr<RenderedViewModel> m_rendered;
    std::unique_ptr<URLActionBridge> m_urlActionBridge;
    std::unique_ptr<TitleBarHover> m_titleBarHover;
    QuickCaptureService &m_capture;
    URLActionHandler &m_urlActions;

    QPointer<QObject> m_mediaBrowserModel;
    std::function<void()> m_loadMediaItems;
    std::function<void()> m_openNewWindow;
    std::function<FlashColors()> m_flashColors;
    std::unique_ptr<TTLManager> m_ttlManager;
    std::unique_ptr<NoteFileActions> m_fileActions;

    bool m_hasLoaded = false;
    bool m_windowActive = true;
    bool m_vaultPassPending = false;
    bool m_firstNotePending = false;
    bool m_closed = false;
    // The last openVault made the keeper use a folder no window used yet
    // (or one no watcher followed): it is to be brought in line.
    bool m_vaultFresh = false;
    // A selection put back after the note shown could not be stored.
    bool m_revertingSelection = false;
    std::optional<Note> m_currentNote;
    bool m_isBrowsing = false;
    bool m_isMediaBrowsing = false;
    bool m_isShowingSettings = false;
    bool m_isShowingCheatSheet = false;
    bool m_settingsToolbarVisible = false;
    bool m_wasBrowsingBeforeSettings = false;
    bool m_renderedPaneWasHidden = false;
    bool m_textPaneWasHidden = false;
    bool m_cheatSheetPaneWasHidden = false;
    bool m_mediaPaneWasHidden = false;
    int m_mediaBrowseCursorLine = 0;
    std::optional<qint64> m_highlightedNoteId;
    std::optional<qint64> m_pendingRenameNoteId;
    std::optional<qint64> m_pendingDeleteNoteId;

    // Last told values of the derived state.
    LeftPane m_leftPane = LeftPane::editor;
    std::optional<QString> m_titleOverride;
    QSize m_minimumWindowSize;

    WindowActions m_actions;
};

} // namespace tessaly

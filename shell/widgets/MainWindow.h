#pragma once

#include "shell/widgets/MainWindowServices.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace tessaly {

class DesktopWindowDialogs;
class InlineSettingsView;
class MainMenuBar;
class MainWindowController;
class EditorPaneView;
class MarkupTextEditor;
class MarkupTextEditorCoordinator;
class MediaBrowserView;
class MediaBrowserViewModel;
class MediaPreviewView;
class NoteBrowserView;
class CheatSheetView;
class RenderedPaneView;
class SplitPaneView;
class Theme;
class TitleBarOverlay;

// One main window: a frameless top-level with the split pane (the editor on
// the left, the note drawn on the right), the title-bar buttons that appear
// when the pointer rests in its top-left corner, and the flash overlay. All
// it knows and decides lives in its MainWindowController; the window draws
// that state and forwards the user's input.
//
// The window loads its note the first time it is shown, and writes the
// editor's pending edits when it closes (or when the program quits with the
// window still open) before its models go.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The object name starts with "main-": the test that tells main windows
    // from the program's other top-level windows.
    MainWindow(const MainWindowServices &services, int number, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The size a new window opens at: the smallest that shows both panes.
    static constexpr QSize defaultSize{600, 400};

    static bool isMainWindow(const QObject *object);

    MainWindowController &controller() const { return *m_controller; }
    SplitPaneView &splitPane() const { return *m_splitPane; }
    TitleBarOverlay &titleBar() const { return *m_titleBar; }
    MainMenuBar &menuBar() const { return *m_menuBar; }
    InlineSettingsView &settingsView() const { return *m_settingsView; }

    // Writes what the editor still holds; safe to call more than once.
    void finish();

    // Whether the pointer is polled for the title-bar corner: only while it
    // is over the shown window.
    bool isPollingPointer() const { return m_pointerPoll.isActive(); }

Q_SIGNALS:
    // After the window has shown its first note (or found none to show)
    // and brought the notes in line with the vault folder.
    void firstNoteShown();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTheme();
    // Puts the menu bar in the top strip and the panes below it.
    void placeMenuBar();
    void runVaultPass();
    void pollPointer();
    void wireNoteBrowser();
    void wireMediaBrowser();
    // The rendered pane previews the media browser's selected file.
    void updateMediaPreview();
    void showLeftPane();
    // The editor's text while the editor pane is shown, else the pane.
    void focusLeftPane();
    // Puts the cheat sheet in the rendered pane's place, made afresh each
    // time it is shown, or takes it away again.
    void showCheatSheet(bool shown);

    MainWindowServices m_services;
    std::unique_ptr<MainWindowController> m_controller;
    std::unique_ptr<DesktopWindowDialogs> m_dialogs;
    MainMenuBar *m_menuBar = nullptr;
    QVBoxLayout *m_layout = nullptr;
    InlineSettingsView *m_settingsView = nullptr;
    SplitPaneView *m_splitPane = nullptr;
    MarkupTextEditor *m_editor = nullptr;
    EditorPaneView *m_editorPane = nullptr;
    RenderedPaneView *m_rendered = nullptr;
    CheatSheetView *m_cheatSheet = nullptr;
    NoteBrowserView *m_browser = nullptr;
    std::unique_ptr<MediaBrowserViewModel> m_mediaModel;
    MediaBrowserView *m_mediaBrowser = nullptr;
    QPointer<MediaPreviewView> m_mediaPreview;
    std::unique_ptr<MarkupTextEditorCoordinator> m_coordinator;
    TitleBarOverlay *m_titleBar = nullptr;
    QTimer m_pointerPoll;
    bool m_finished = false;
    // Set once the first note is in, until the frame that shows it is painted.
    bool m_firstPaintPending = false;
    bool m_vaultPassDone = false;
    static constexpr int vaultPassFallbackMs = 1000;
    // A left pane's toolbar action switched panes: the pane that comes shows
    // its toolbar at once.
    bool m_toolbarOnTransition = false;
};

} // namespace tessaly

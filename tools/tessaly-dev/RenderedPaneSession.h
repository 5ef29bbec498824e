#pragma once

#include "themes/Theme.h"

#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tessaly {
class AppDatabase;
class Clock;
class EditorViewModel;
class RenderedPaneView;
class RenderedViewModel;
class WindowContext;
} // namespace tessaly

namespace tessaly::dev {

// One note shown in a rendered pane as a main window shows it: stored in a
// database, loaded into an editor view model whose sync derives its items
// with the user's settings ($XDG_CONFIG_HOME), and drawn by a rendered view
// model and pane offscreen.
class RenderedPaneSession {
public:
    enum class Database {
        // The application's database under $XDG_DATA_HOME.
        application,
        // A scratch database that goes with the session.
        scratch,
    };

    // `clock`, when given, is the items' clock from the first view on (a
    // timer's start is read when it is first shown); it must outlive the
    // session.
    RenderedPaneSession(const QString &title, const QString &text, Database database, const Theme &theme,
                        QSize size, const Clock *clock = nullptr);
    ~RenderedPaneSession();

    RenderedPaneView &pane() { return *m_pane; }
    EditorViewModel &editor() { return *m_editor; }
    RenderedViewModel &rendered() { return *m_rendered; }

    // Runs the event loop until the editor's next sync pass has finished
    // and the pane has shown any rebuild it caused, or the time is up.
    // False when no sync pass finished in time.
    bool settleSync(int timeoutMs);

private:
    QTemporaryDir m_scratch;
    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<WindowContext> m_context;
    std::unique_ptr<RenderedViewModel> m_rendered;
    std::unique_ptr<EditorViewModel> m_editor;
    std::unique_ptr<RenderedPaneView> m_pane;
};

} // namespace tessaly::dev

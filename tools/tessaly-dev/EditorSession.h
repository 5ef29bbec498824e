#pragma once

#include "editor/EditorViewModel.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "editor/widgets/MarkupTextEditorCoordinator.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/WindowContext.h"

#include <QTemporaryDir>

#include <memory>

namespace tessaly::dev {

// One note, stored in a scratch database, loaded into an editor view model
// that is bound to the real editor widget, as a main window shows it. The
// database lives in a temporary folder and goes with the session: the
// user's notes are never touched.
class EditorSession {
public:
    enum class SettingsSource {
        // The application's own settings (XDG_CONFIG_HOME), read only.
        application,
        // A new, empty settings file in the scratch folder.
        scratch,
    };
    enum class Vault { none, scratch };

    EditorSession(const QString &title, const QString &text, SettingsSource settings, Vault vault = Vault::none);

    Settings &settings() { return *m_settings; }
    WindowContext &context() { return *m_context; }
    EditorViewModel &model() { return *m_model; }
    MarkupTextEditor &editor() { return *m_editor; }
    MarkupTextEditorCoordinator &coordinator() { return *m_coordinator; }

    // Runs the event loop until the model's first sync pass has finished,
    // then the editor's update that follows it.
    void settleFirstSync();

private:
    QTemporaryDir m_scratch;
    std::unique_ptr<Settings> m_ownSettings;
    Settings *m_settings = nullptr;
    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<WindowContext> m_context;
    std::unique_ptr<EditorViewModel> m_model;
    std::unique_ptr<MarkupTextEditor> m_editor;
    std::unique_ptr<MarkupTextEditorCoordinator> m_coordinator;
};

} // namespace tessaly::dev

/*
 * Assembles a working note editor without a main window and lets a caller wait until its first
 * sync is done. The constructor builds a chain in which each object uses the ones before it:
 * settings, database, context, view model, editor, coordinator. It does not run the event loop, so
 * the sync is still to come when it returns; settleFirstSync then turns the loop until the model
 * signals the end of a pass.
 */
#include "EditorSession.h"

#include "DevCommand.h"

#include "platform/Clock.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

namespace tessaly::dev {

EditorSession::EditorSession(const QString &title, const QString &text, SettingsSource settings, Vault vault)
{
    // The vault folder has to exist before the VaultManager below is given its path.
    if (!m_scratch.isValid() || (vault == Vault::scratch && !QDir(m_scratch.path()).mkdir(QStringLiteral("vault"))))
        throw UsageError(QStringLiteral("cannot create a temporary folder"));
    if (settings == SettingsSource::scratch) {
        m_ownSettings = std::make_unique<Settings>(m_scratch.filePath(QStringLiteral("settings.json")));
        m_settings = m_ownSettings.get();
    } else {
        m_settings = &Settings::shared();
    }
    m_database = std::make_unique<AppDatabase>(m_scratch.filePath(QStringLiteral("db.sqlite")), Clock::system(),
                                               m_settings);
    Note note(title, m_database->clock());
    note.rawText = text;
    m_database->saveNote(note);
    m_context = std::make_unique<WindowContext>(*m_database, *m_settings);
    if (vault == Vault::scratch) {
        m_context->setVault(std::make_shared<VaultManager>(m_scratch.filePath(QStringLiteral("vault")),
                                                           std::make_shared<WriteEchoTracker>()));
    }
    // The window hands its models the user's mapping.
    m_model = std::make_unique<EditorViewModel>(*m_context);
    // Set before loadNote, so that the note is loaded with the mapping already in place.
    m_model->setPrefixMapping(WindowContext::storedPrefixMapping(*m_settings));
    m_model->loadNote(note);
    m_editor = std::make_unique<MarkupTextEditor>();
    // Built last, as it refers to the model, the editor and the context; being the last member, it
    // is also destroyed before them.
    m_coordinator = std::make_unique<MarkupTextEditorCoordinator>(*m_model, *m_editor, *m_context);
}

void EditorSession::settleFirstSync()
{
    bool synced = false;
    const QMetaObject::Connection connection =
        QObject::connect(m_model.get(), &EditorViewModel::syncPassFinished, [&synced] { synced = true; });
    // The sync runs 0.2 s after loading; a minute means it never will.
    const QDeadlineTimer deadline(60'000);
    while (!synced && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The lambda writes to a local variable, so the connection must not outlive this function,
    // whether it returns or throws.
    QObject::disconnect(connection);
    if (!synced)
        throw CommandFailure(QStringLiteral("the note was not synced within a minute"));
    QCoreApplication::processEvents();
    m_coordinator->update();
}

} // namespace tessaly::dev

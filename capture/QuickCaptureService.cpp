#include "QuickCaptureService.h"

#include "database/DatabaseError.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"

namespace tessaly {

QuickCaptureService &QuickCaptureService::shared()
{
    static QuickCaptureService *service = new QuickCaptureService(Settings::shared(), &AppDatabase::shared());
    return *service;
}

QuickCaptureService::QuickCaptureService(Settings &settings, AppDatabase *database, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    const qint64 stored = qint64(m_settings.numberValue(targetSettingsKey, 0));
    if (stored <= 0)
        return;
    setTargetNoteId(stored);
    if (!database)
        return;
    try {
        if (const std::optional<Note> note = database->fetchNote(stored))
            m_currentNoteTitle = note->title;
    } catch (const DatabaseError &) {
        // The title stays empty; the id remains the target.
    }
}

void QuickCaptureService::setPendingInsertion(const std::optional<CapturedContent> &content)
{
    if (content == m_pendingInsertion)
        return;
    m_pendingInsertion = content;
    Q_EMIT pendingInsertionChanged();
}

void QuickCaptureService::setEditorAvailable(bool available)
{
    if (available == m_isEditorAvailable)
        return;
    m_isEditorAvailable = available;
    Q_EMIT editorAvailableChanged(m_isEditorAvailable);
}

void QuickCaptureService::setCurrentNoteTitle(const QString &title)
{
    if (title == m_currentNoteTitle)
        return;
    m_currentNoteTitle = title;
    Q_EMIT currentNoteTitleChanged(m_currentNoteTitle);
}

void QuickCaptureService::setPrefixMapping(const PrefixMapping &mapping)
{
    if (mapping == m_prefixMapping)
        return;
    m_prefixMapping = mapping;
    Q_EMIT prefixMappingChanged();
}

void QuickCaptureService::setVaultManager(std::shared_ptr<VaultManager> vault)
{
    if (vault == m_vaultManager)
        return;
    m_vaultManager = std::move(vault);
    Q_EMIT vaultManagerChanged();
}

void QuickCaptureService::setTargetNoteId(std::optional<qint64> id)
{
    if (id)
        m_settings.setNumber(targetSettingsKey, double(*id));
    else
        m_settings.remove(targetSettingsKey);
    if (id == m_targetNoteId)
        return;
    m_targetNoteId = id;
    Q_EMIT targetNoteIdChanged();
}

} // namespace tessaly

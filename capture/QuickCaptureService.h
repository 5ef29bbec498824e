#pragma once

#include "CapturedContent.h"

#include "TessalyCore/PrefixMapping.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tessaly {

class AppDatabase;
class Settings;
class VaultManager;

// The state that quick capture shares with the main windows: markup waiting
// for the open editor, whether a window has a note open and its title, the
// user's prefix mapping and the vault of the window set up last, and the
// note that captures go to when no editor takes them.
//
// One instance serves the whole process (shared()); the main window that
// ran its set-up last feeds it. Every setter signals only a real change: the
// mapping is compared by its text form, optionals by presence and value.
// The target note is also kept in the setting "quickCaptureTargetNoteId"
// (removed while there is none), written at every assignment.
//
// Main thread only.
class QuickCaptureService : public QObject {
    Q_OBJECT
public:
    static inline const QString targetSettingsKey = QStringLiteral("quickCaptureTargetNoteId");

    // The one service, over Settings::shared() and AppDatabase::shared(),
    // created on first use.
    static QuickCaptureService &shared();

    // Takes the stored target note when it is a positive id (storing it
    // again) and, given a database, that note's title, trashed notes
    // included; a read error or a missing note leaves the title empty.
    explicit QuickCaptureService(Settings &settings, AppDatabase *database = nullptr, QObject *parent = nullptr);

    const std::optional<CapturedContent> &pendingInsertion() const { return m_pendingInsertion; }
    void setPendingInsertion(const std::optional<CapturedContent> &content);

    bool isEditorAvailable() const { return m_isEditorAvailable; }
    void setEditorAvailable(bool available);

    const QString &currentNoteTitle() const { return m_currentNoteTitle; }
    void setCurrentNoteTitle(const QString &title);

    const PrefixMapping &prefixMapping() const { return m_prefixMapping; }
    void setPrefixMapping(const PrefixMapping &mapping);

    const std::shared_ptr<VaultManager> &vaultManager() const { return m_vaultManager; }
    void setVaultManager(std::shared_ptr<VaultManager> vault);

    std::optional<qint64> targetNoteId() const { return m_targetNoteId; }
    void setTargetNoteId(std::optional<qint64> id);

Q_SIGNALS:
    void pendingInsertionChanged();
    void editorAvailableChanged(bool available);
    void currentNoteTitleChanged(const QString &title);
    void prefixMappingChanged();
    void vaultManagerChanged();
    void targetNoteIdChanged();

private:
    Settings &m_settings;
    std::optional<CapturedContent> m_pendingInsertion;
    bool m_isEditorAvailable = false;
    QString m_currentNoteTitle;
    PrefixMapping m_prefixMapping = PrefixMapping::defaults();
    std::shared_ptr<VaultManager> m_vaultManager;
    std::optional<qint64> m_targetNoteId;
};

} // namespace tessaly

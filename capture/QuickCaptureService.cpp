#include "QuickCaptureService.h"

#include "CapturedText.h"

#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"

namespace tessaly {

QuickCaptureService &QuickCaptureService::shared()
{
    static QuickCaptureService *service = new QuickCaptureService(Settings::shared(), &AppDatabase::shared());
    return *service;
}

QuickCaptureService::QuickCaptureService(Settings &settings, AppDatabase *database, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_database(database)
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

void QuickCaptureService::setInputText(const QString &text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    Q_EMIT inputTextChanged(m_inputText);
}

bool QuickCaptureService::capture(const QString &markup)
{
    if (markup.isEmpty())
        return false;
    return route(markup);
}

bool QuickCaptureService::captureTyped(const QString &text, ItemType type)
{
    return captureWithPrefix(text, type.prefix(m_prefixMapping));
}

bool QuickCaptureService::captureWithPrefix(const QString &text, const QString &prefix)
{
    if (text.isEmpty())
        return false;
    return route(wrapCapturedText(text, prefix));
}

bool QuickCaptureService::captureMedia(const QString &path)
{
    return route(ItemType(ItemType::media).prefix(m_prefixMapping) + QLatin1Char(' ') + path);
}

bool QuickCaptureService::submitInput(std::optional<ItemType> type)
{
    const QString text = m_inputText.trimmed();
    if (text.isEmpty())
        return false;
    const bool captured = type ? captureTyped(text, *type) : capture(text);
    if (captured)
        setInputText(QString());
    return captured;
}

bool QuickCaptureService::submitInputWithPrefix(const QString &prefix)
{
    const QString text = m_inputText.trimmed();
    if (text.isEmpty())
        return false;
    const bool captured = captureWithPrefix(text, prefix);
    if (captured)
        setInputText(QString());
    return captured;
}

bool QuickCaptureService::route(const QString &markup)
{
    if (const std::optional<QString> refusal = TextLimit::refusal(markup)) {
        qCCritical(log::quickCaptureService, "Capture refused: %s", qUtf8Printable(TextLimit::message(*refusal)));
        return false;
    }
    if (m_database && m_targetNoteId) {
        // Windows show their notes through the keeper: a window showing the
        // target takes the markup as typed; a note no window shows takes it
        // in storage and its file.
        const std::shared_ptr<VaultKeeper> keeper = VaultKeeper::of(*m_database);
        if (keeper->hasViews()) {
            if (!keeper->appendToOpenNote(*m_targetNoteId, markup))
                return captureDirectly(markup);
            countSuccess(markup);
            return true;
        }
    }
    if (!m_isEditorAvailable)
        return captureDirectly(markup);
    // A value the window has not taken yet is replaced.
    setPendingInsertion(CapturedContent{markup, m_targetNoteId});
    countSuccess(markup);
    return true;
}

bool QuickCaptureService::captureDirectly(const QString &markup)
{
    if (!m_targetNoteId) {
        qCCritical(log::quickCaptureService, "captureDirectly: no targetNoteId set");
        return false;
    }
    const qint64 id = *m_targetNoteId;
    if (!m_database) {
        qCCritical(log::quickCaptureService, "captureDirectly failed: %s", "no database");
        return false;
    }
    std::optional<Note> note;
    // Why the note with the capture would be over the text limit.
    struct TooLarge {
        QString reason;
    };
    try {
        // A note in the trash takes no captures: the panel keeps the text
        // for another note.
        const std::optional<Note> listed =
            m_database->dbQueue().read([id](Connection &c) { return AppDatabase::fetchListedNote(c, id); });
        if (listed && listed->deletedAt) {
            qCCritical(log::quickCaptureService, "captureDirectly: note %lld is in the trash",
                       static_cast<long long>(id));
            return false;
        }
        // One write transaction from the read to the save: no other writer
        // can change the text between them and have its change overwritten.
        note = m_database->updateNote(id, [&](Note &stored) {
            QString joined = CapturedContent{markup, std::nullopt}.appendedTo(stored.rawText);
            // Thrown inside the write: the note stays as it was.
            if (const std::optional<QString> refusal = TextLimit::refusal(joined))
                throw TooLarge{*refusal};
            stored.rawText = std::move(joined);
            // A fresh engine: it has stored nothing for the note, so its
            // items always count as changed.
            SyncEngine engine(m_prefixMapping);
            return engine.sync(id, stored.rawText, {}, false, false).items;
        });
    } catch (const DatabaseError &error) {
        qCCritical(log::quickCaptureService, "captureDirectly failed: %s", qUtf8Printable(error.description()));
        return false;
    } catch (const TooLarge &refused) {
        qCCritical(log::quickCaptureService, "Capture refused: %s", qUtf8Printable(TextLimit::message(refused.reason)));
        return false;
    }
    if (!note) {
        qCCritical(log::quickCaptureService, "captureDirectly: note %lld not found", static_cast<long long>(id));
        return false;
    }
    // Through the vault's one door: a text another program just wrote to
    // the file is kept before the file takes the note's.
    if (m_vaultManager) {
        const VaultKeeper::FileWrite written =
            VaultKeeper::writeNoteFile(*m_database, *m_vaultManager, note->title, note->rawText);
        if (written.outcome == VaultKeeper::FileWrite::Outcome::failed
            || written.outcome == VaultKeeper::FileWrite::Outcome::notKept) {
            qCCritical(log::quickCaptureService, "captureDirectly: vault write failed: %s",
                       qUtf8Printable(written.reason));
        }
    }
    countSuccess(markup);
    qCInfo(log::quickCaptureService, "captureDirectly: appended to note %lld", static_cast<long long>(id));
    return true;
}

void QuickCaptureService::countSuccess(const QString &markup)
{
    ++m_dropSuccessCount;
    Q_EMIT markupCaptured(markup);
    Q_EMIT dropSuccessCountChanged(m_dropSuccessCount);
}

} // namespace tessaly

#include "moc_QuickCaptureService.cpp"

#include "QuickCaptureService.h"

#include "CapturedText.h"

#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"
#include "vault/VaultKeeper.h"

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
    , m_keeper(database ? VaultKeeper::of(*database) : nullptr)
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
    if (!m_targetNoteId) {
        qCCritical(log::quickCaptureService, "captureDirectly: no targetNoteId set");
        return false;
    }
    const qint64 id = *m_targetNoteId;
    if (!m_database || !m_keeper) {
        qCCritical(log::quickCaptureService, "captureDirectly failed: %s", "no database");
        return false;
    }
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
    } catch (const DatabaseError &error) {
        qCCritical(log::quickCaptureService, "captureDirectly failed: %s", qUtf8Printable(error.description()));
        return false;
    }
    const VaultKeeper::Appended appended = m_keeper->append(id, markup, m_prefixMapping);
    switch (appended.outcome) {
    case VaultKeeper::Appended::Outcome::stored:
        if (!appended.fileProblem.isEmpty())
            qCCritical(log::quickCaptureService, "captureDirectly: vault write failed: %s",
                       qUtf8Printable(appended.fileProblem));
        if (appended.note)
            qCInfo(log::quickCaptureService, "captureDirectly: appended to note %lld", static_cast<long long>(id));
        else
            qCInfo(log::quickCaptureService, "Captured into note %lld, open in a window", static_cast<long long>(id));
        break;
    case VaultKeeper::Appended::Outcome::taken:
        // The window shows it and stores it as it stores typing.
        qCWarning(log::quickCaptureService, "Captured into note %lld, not stored yet: %s",
                  static_cast<long long>(id), qUtf8Printable(appended.reason));
        break;
    case VaultKeeper::Appended::Outcome::tooLarge:
        qCCritical(log::quickCaptureService, "Capture refused: %s",
                   qUtf8Printable(TextLimit::message(appended.reason)));
        return false;
    case VaultKeeper::Appended::Outcome::notFound:
        qCCritical(log::quickCaptureService, "captureDirectly: note %lld not found", static_cast<long long>(id));
        return false;
    case VaultKeeper::Appended::Outcome::failed:
        qCCritical(log::quickCaptureService, "captureDirectly failed: %s", qUtf8Printable(appended.reason));
        return false;
    }
    countSuccess(markup);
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

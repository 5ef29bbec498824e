#include "OpenNoteFile.h"

#include "NoteFileLedger.h"
#include "VaultError.h"
#include "VaultFileSystem.h"
#include "VaultManager.h"
#include "VaultMigrator.h"
#include "WindowContext.h"

#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "storage/AppDatabase.h"
#include "storage/Hasher.h"

namespace tessaly {

OpenNoteFile::OpenNoteFile(WindowContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

void OpenNoteFile::open(const QString &storedText)
{
    m_fileText = storedText;
    m_storedTexts = {textHash(storedText)};
    setChangedElsewhere(false);
}

quint64 OpenNoteFile::textHash(const QString &text)
{
    Hasher hasher;
    hasher.addText(text);
    return hasher.finalize();
}

void OpenNoteFile::stored(const QString &text)
{
    const quint64 hash = textHash(text);
    if (m_storedTexts.contains(hash))
        return;
    m_storedTexts.append(hash);
    // Deliveries lag a few stores behind at most.
    constexpr qsizetype kept = 16;
    if (m_storedTexts.size() > kept)
        m_storedTexts.removeFirst();
}

bool OpenNoteFile::storedHere(const QString &text) const { return m_storedTexts.contains(textHash(text)); }

bool OpenNoteFile::isOwn(const QString &title, const QString &text, const QString &shown) const
{
    if (text == m_fileText || text == shown || storedHere(text))
        return true;
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    return vault && vault->ledger() && vault->ledger()->holds(VaultManager::fileName(title), text);
}

void OpenNoteFile::setChangedElsewhere(bool changed)
{
    if (changed == m_changedElsewhere)
        return;
    m_changedElsewhere = changed;
    Q_EMIT changedElsewhereChanged(m_changedElsewhere);
}

bool OpenNoteFile::holdsForeignText(const QString &title, const QString &shown) const
{
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    if (!vault)
        return false;
    // A file that is gone is written again, as ever. The text is compared,
    // not the bytes: a byte-order mark another program wrote is no change.
    const OutsideFile::Bytes read = VaultFileSystem::readFile(vault->noteFilePath(title));
    // Too large to read is another program's text all the same.
    if (read.failure == OutsideFile::Failure::tooLarge)
        return true;
    const std::optional<QByteArray> &bytes = read.bytes;
    if (!bytes)
        return false;
    const std::optional<QString> text = VaultFileSystem::decodeUtf8(*bytes);
    return !text || !isOwn(title, *text, shown);
}

void OpenNoteFile::fileReported(const QString &title, const QString &shown)
{
    if (holdsForeignText(title, shown))
        setChangedElsewhere(true);
}

OpenNoteFile::Written OpenNoteFile::write(const QString &title, const QString &text, const QString &shown,
                                          WriteKind kind)
{
    Written written;
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    if (!vault)
        return written;
    if (kind == WriteKind::delayed) {
        // While the banner asks, the delayed write leaves the file for
        // "Reload" to find; the database holds the editor's text meanwhile.
        // Another program may also have replaced the file a moment ago,
        // before the watcher told the window: writing now would destroy
        // that change, so the banner goes up instead.
        if (m_changedElsewhere || holdsForeignText(title, shown)) {
            setChangedElsewhere(true);
            written.outcome = Written::Outcome::leftAlone;
            return written;
        }
    } else if (QString reason; !keepForeignText(*vault, title, shown, &reason)) {
        // Without a copy of what another program wrote there, nothing goes
        // over it.
        written.outcome = Written::Outcome::failed;
        written.what = tr("The text another program wrote to the note's file could not be kept");
        written.reason = reason;
        written.tell = true;
        return written;
    }
    try {
        vault->writeNote(title, text);
    } catch (const VaultError &error) {
        // The file keeps what it held, the database the text, and the next
        // write tries again. A disk that stays full fails every write after
        // this one: each is logged, the user hears of the first only.
        written.outcome = Written::Outcome::failed;
        written.what = tr("The note's vault file could not be written");
        written.reason = error.message();
        written.tell = !m_failureShown;
        m_failureShown = true;
        return written;
    }
    m_failureShown = false;
    m_fileText = text;
    return written;
}

bool OpenNoteFile::keepForeignText(VaultManager &vault, const QString &title, const QString &shown, QString *reason)
{
    const QString path = vault.noteFilePath(title);
    const OutsideFile::Bytes read = VaultFileSystem::readFile(path);
    if (read.failure == OutsideFile::Failure::tooLarge) {
        // Too large to keep a copy of: it stays where it is.
        *reason = read.error;
        return false;
    }
    const std::optional<QByteArray> &bytes = read.bytes;
    const std::optional<QString> text = bytes ? VaultFileSystem::decodeUtf8(*bytes) : std::nullopt;
    // An empty file has nothing to lose.
    if (!text || text->isEmpty() || isOwn(title, *text, shown))
        return true;
    Note copy(title + QStringLiteral(" (changed on disk)"), m_context.clock());
    copy.rawText = *text;
    try {
        m_context.database().saveNote(copy);
        m_context.database().trashNote(*copy.id, VaultMigrator::trashDays);
    } catch (const DatabaseError &error) {
        *reason = error.description();
        return false;
    }
    qCWarning(log::editorViewModel, "Kept the text another program wrote to %s as \"%s\" in the trash",
              qUtf8Printable(path), qUtf8Printable(copy.title));
    return true;
}

std::optional<QString> OpenNoteFile::read(const QString &title, QString *problem) const
{
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    if (!vault)
        return std::nullopt;
    const QString path = vault->noteFilePath(title);
    const OutsideFile::Bytes read = VaultFileSystem::readFile(path);
    const std::optional<QByteArray> &bytes = read.bytes;
    if (!bytes) {
        *problem = read.failure == OutsideFile::Failure::tooLarge ? tr("%1 is %2").arg(path, read.reason)
                                                                   : tr("%1 could not be read").arg(path);
        return std::nullopt;
    }
    std::optional<QString> text = VaultFileSystem::decodeUtf8(*bytes);
    if (!text)
        *problem = tr("%1 is not UTF-8 text").arg(path);
    return text;
}

void OpenNoteFile::reloaded(const QString &title, const QString &text)
{
    m_fileText = text;
    stored(text);
    setChangedElsewhere(false);
    // The file's text is now the database's: a later start must not take
    // it for another program's.
    if (const std::shared_ptr<VaultManager> vault = m_context.vault(); vault && vault->ledger())
        vault->ledger()->record(VaultManager::fileName(title), text);
}

} // namespace tessaly

#include "moc_OpenNoteFile.cpp"

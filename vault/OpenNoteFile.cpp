#include "OpenNoteFile.h"

#include <QFileInfo>

#include <utility>

#include "NoteFileLedger.h"
#include "VaultFileSystem.h"
#include "NoteFileDoor.h"
#include "VaultKeeper.h"
#include "VaultManager.h"
#include "WindowContext.h"
#include "WriteEchoTracker.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "storage/AppDatabase.h"
#include "storage/Hasher.h"

#include <condition_variable>
#include <mutex>

namespace tessaly {

// The delayed write in flight: what it writes where, and the door's answer
// once the writer thread set it.
struct OpenNoteFile::PendingWrite {
    QString title;
    QString text;
    std::mutex mutex;
    std::condition_variable ended;
    // Set once, by the writer thread.
    std::optional<NoteFileDoor::FileWrite> result;
    bool skipped = false;
    // For a skipped write: the row's title then, none for a note in the
    // trash or gone.
    std::optional<QString> titleNow;

    void end(std::optional<NoteFileDoor::FileWrite> written, std::optional<QString> title = std::nullopt)
    {
        {
            std::lock_guard lock(mutex);
            skipped = !written;
            titleNow = std::move(title);
            result = written.value_or(NoteFileDoor::FileWrite{});
        }
        ended.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return result.has_value(); });
    }
};

OpenNoteFile::OpenNoteFile(WindowContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

OpenNoteFile::~OpenNoteFile()
{
    if (m_pending) {
        m_context.keeper().finishWrites();
        m_pending->wait();
    }
}

void OpenNoteFile::open(const QString &title, const QString &storedText)
{
    finishWrite();
    const QString path = filePath(title);
    m_fileThere = !path.isEmpty() && VaultFileSystem::isRegularFile(path) ? path : QString();
    // A missing file the ledger keeps a record of was there for this
    // program and went (another program moved or deleted it before the
    // watcher told): a write must not make it anew as a new note's, which
    // would put the note's keys into whatever file the watcher finds there
    // next. Whatever text the row holds: an append to the note open
    // nowhere may have stored one the file never held, finding it gone.
    // So was one the program put there in this run and did not take away
    // (another window of the note wrote it, an older text of the note's,
    // before another program deleted it; the watcher not told yet).
    if (m_fileThere.isEmpty() && !path.isEmpty()) {
        const std::shared_ptr<VaultManager> vault = m_context.vault();
        if (vault
            && ((vault->ledger() && vault->ledger()->entry(VaultManager::fileName(title)))
                || (vault->echoTracker() && vault->echoTracker()->isPlaced(path))))
            m_fileThere = path;
    }
    m_fileText = storedText;
    m_writeFoundGone = false;
    m_failedWithoutFile = false;
    m_storedTexts = {textHash(storedText)};
    m_rowText = m_storedTexts.first();
    m_bannerFile.clear();
    showBanner(false);
}

quint64 OpenNoteFile::textHash(const QString &text)
{
    Hasher hasher;
    hasher.addText(text);
    return hasher.finalize();
}

void OpenNoteFile::stored(const QString &text) { remember(textHash(text)); }

void OpenNoteFile::remember(quint64 hash)
{
    if (m_storedTexts.contains(hash))
        return;
    m_storedTexts.append(hash);
    // Deliveries lag a few stores behind at most; but a text another
    // window's editor of the note passes on comes one per key, and that
    // editor's stores deliver any of them.
    constexpr qsizetype kept = 256;
    if (m_storedTexts.size() > kept)
        m_storedTexts.removeFirst();
}

bool OpenNoteFile::storedHere(const QString &text) const { return m_storedTexts.contains(textHash(text)); }

bool OpenNoteFile::rowSeenAgain(const QString &rowText)
{
    const quint64 hash = textHash(rowText);
    return std::exchange(m_rowText, hash) == hash;
}

bool OpenNoteFile::isOwn(const QString &title, const QString &text, const QString &shown) const
{
    return isOwn({m_fileText, shown, m_storedTexts}, m_context.vault().get(), title, text);
}

bool OpenNoteFile::isOwn(const Known &known, const VaultManager *vault, const QString &title, const QString &text)
{
    if (text == known.fileText || text == known.shown || known.storedTexts.contains(textHash(text)))
        return true;
    return vault && vault->ledger() && vault->ledger()->holds(VaultManager::fileName(title), text);
}

void OpenNoteFile::setChangedElsewhere(bool changed, const QString &title)
{
    // A write in flight may find another program's text and raise the
    // banner itself: it comes first.
    finishWrite();
    if (changed == m_changedElsewhere)
        return;
    m_bannerForRemoval = false;
    // Recorded before it shows: a kill right after the banner went up must
    // find it on record.
    if (const std::shared_ptr<VaultManager> vault = m_context.vault(); vault && vault->ledger()) {
        // A rename while the banner was up took its record along.
        const QString fileName = title.isEmpty() ? m_bannerFile : VaultManager::fileName(title);
        if (!fileName.isEmpty()) {
            if (changed)
                vault->ledger()->raiseBanner(fileName);
            else
                vault->ledger()->settleBanner(fileName);
        }
        m_bannerFile = changed ? fileName : QString();
    }
    showBanner(changed);
}

void OpenNoteFile::showBanner(bool shown)
{
    if (shown == m_changedElsewhere)
        return;
    m_bannerForRemoval = false;
    m_changedElsewhere = shown;
    Q_EMIT changedElsewhereChanged(m_changedElsewhere);
}

bool OpenNoteFile::holdsForeignText(const QString &title, const QString &shown) const
{
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    if (!vault)
        return false;
    // A file that is gone is written again, as ever. The text is compared,
    // not the bytes: a byte-order mark another program wrote is no change.
    const OutsideFile::Bytes read = VaultFileSystem::readFileToCompare(vault->noteFilePath(title));
    // Too large to read is another program's text all the same.
    if (read.failure == OutsideFile::Failure::tooLarge)
        return true;
    const std::optional<QByteArray> &bytes = read.bytes;
    if (!bytes)
        return false;
    const std::optional<QString> text = VaultFileSystem::decodeUtf8(*bytes);
    return !text || !isOwn(title, *text, shown);
}

OpenNoteFile::Reported OpenNoteFile::fileReported(const QString &title, const QString &shown)
{
    Reported reported;
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    if (!vault)
        return reported;
    const QString path = vault->noteFilePath(title);
    // A write that found the file gone wrote nothing: a file back by now
    // (moved away and back) takes the note's newest text.
    const bool writeFoundGone = std::exchange(m_writeFoundGone, false);
    if (!VaultFileSystem::exists(path)) {
        // Removed by another program while a window shows the note. The
        // note is not moved to the trash under the keys typed into it: the
        // banner asks, and "Dismiss" writes the file again.
        setChangedElsewhere(true, title);
        m_fileThere.clear();
        // Whatever raised it, the banner is about a file that is gone now:
        // another program's text it was raised for went with the file.
        m_bannerForRemoval = true;
        reported.problem = tr("%1 was deleted").arg(QFileInfo(path).fileName());
        return reported;
    }
    m_fileThere = path;
    if (holdsForeignText(title, shown)) {
        setChangedElsewhere(true, title);
        m_bannerForRemoval = false;
        read(title, &reported.problem);
        return reported;
    }
    if (m_bannerForRemoval && m_changedElsewhere) {
        // Back at a text of the note's own (a sync client, a backup): in
        // step again, behind the note's newest text only.
        setChangedElsewhere(false, title);
        reported.backInStep = true;
    }
    if (writeFoundGone && !m_changedElsewhere)
        reported.backInStep = true;
    return reported;
}

OpenNoteFile::Written OpenNoteFile::write(const QString &title, const QString &text, const QString &shown,
                                          WriteKind kind)
{
    finishWrite();
    // A delayed write of the note another window's editor asked before
    // this one, still waiting for the writer thread, lands first: it would
    // otherwise put its older text over this one's.
    m_context.keeper().finishWrites();
    Written written;
    if (!m_context.vault())
        return written;
    // While the banner asks, the delayed write leaves the file for "Reload"
    // to find; the database holds the editor's text meanwhile.
    if (kind == WriteKind::delayed && m_changedElsewhere) {
        written.outcome = Written::Outcome::leftAlone;
        return written;
    }
    // The delayed write leaves another program's text alone (it may have
    // replaced the file a moment ago, before the watcher told the window:
    // the banner goes up instead); an asked write keeps it first.
    // A file gone under the banner is made again by an asked write: the
    // user was told (here, or in another window of the note, whose banner
    // this one took without looking at the file) and keeps the note's text.
    // Made again so, the file is back at the note's own text: the banner
    // has nothing left to ask, and the delayed writes go on.
    // So does any asked write under a banner about the file's removal that
    // puts the note's text in the file; and one under any banner that kept
    // another program's text aside on the way (a file made anew where the
    // note's was deleted, which a view that took the banner from another
    // never looked at): the banner is answered in every view, whatever it
    // was raised for there, and goes up again, about the copy.
    const bool asking = kind == WriteKind::asked && m_changedElsewhere;
    const bool remakes = asking && !VaultFileSystem::exists(filePath(title));
    const bool aboutRemoval = remakes || (asking && m_bannerForRemoval);
    const NoteFileDoor::FileWrite result = m_context.keeper().writeNoteFile(
        title, text, [&](const QString &found) { return isOwn(title, found, shown); },
        kind == WriteKind::delayed ? NoteFileDoor::ForeignText::leave : NoteFileDoor::ForeignText::keep,
        asking ? NoteFileDoor::MissingFile::create : missingFile(title));
    written = take(result, title, text);
    if (asking && (aboutRemoval || result.changeMet) && result.outcome == NoteFileDoor::FileWrite::Outcome::written) {
        setChangedElsewhere(false, title);
        written.answered = true;
        written.changeKept = result.changeMet;
    }
    return written;
}

OpenNoteFile::Written OpenNoteFile::writeLater(qint64 noteId, const QString &title, const QString &text,
                                               const QString &shown)
{
    finishWrite();
    Written written;
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    if (!vault)
        return written;
    if (m_changedElsewhere) {
        written.outcome = Written::Outcome::leftAlone;
        return written;
    }
    auto pending = std::make_shared<PendingWrite>();
    pending->title = title;
    pending->text = text;
    m_pending = pending;
    // Copies the writer thread reads while this object goes on: the texts
    // are shared, not copied, and the list holds a few hundred numbers.
    const Known known{m_fileText, shown, m_storedTexts};
    const NoteFileDoor::MissingFile missing = missingFile(title);
    AppDatabase &database = m_context.database();
    m_context.keeper().writeLater(
        [pending, known, vault, &database, noteId, missing] {
            // The row's title is read here, where the keeper's moves wait
            // for this write: a note renamed or trashed since it was asked
            // has its file elsewhere, and writing the old name would bring
            // back a file no note has.
            std::optional<Note> row;
            try {
                row = database.dbQueue().read([noteId](Connection &c) { return AppDatabase::fetchListedNote(c, noteId); });
            } catch (const DatabaseError &error) {
                qCWarning(log::vault, "Vault write read error: %s", qUtf8Printable(error.description()));
            }
            if (!row || row->deletedAt || row->title != pending->title) {
                pending->end(std::nullopt, row && !row->deletedAt ? std::optional(row->title) : std::nullopt);
                return;
            }
            pending->end(NoteFileDoor::write(
                database, *vault, pending->title, pending->text,
                [&](const QString &found) { return isOwn(known, vault.get(), pending->title, found); },
                NoteFileDoor::ForeignText::leave, missing));
        },
        this,
        [this, pending] {
            if (m_pending == pending)
                finishWrite();
        });
    return written;
}

QString OpenNoteFile::filePath(const QString &title) const
{
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    return vault ? vault->noteFilePath(title) : QString();
}

bool OpenNoteFile::isSeenGone(const QString &title) const
{
    return missingFile(title) == NoteFileDoor::MissingFile::deleted && !VaultFileSystem::exists(filePath(title));
}

void OpenNoteFile::retitled(const QString &from, const QString &to)
{
    if (!m_fileThere.isEmpty() && m_fileThere == filePath(from))
        m_fileThere = filePath(to);
}

NoteFileDoor::MissingFile OpenNoteFile::missingFile(const QString &title) const
{
    // A file seen here that is not there any more was deleted by another
    // program; one never seen (a new note's, a vault just chosen) is made.
    const QString path = filePath(title);
    if (path.isEmpty())
        return NoteFileDoor::MissingFile::create;
    if (m_fileThere == path)
        return NoteFileDoor::MissingFile::deleted;
    if (m_failedWithoutFile)
        return NoteFileDoor::MissingFile::create;
    // So was one the program put at the note's name and did not take away
    // since, seen here or not: another window of the note renamed the file
    // or wrote it there, or this one did under a title newer than the one
    // it opened the note with (a row read before its flush stored the
    // rename).
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    return vault && vault->echoTracker() && vault->echoTracker()->isPlaced(path) ? NoteFileDoor::MissingFile::deleted
                                                                                : NoteFileDoor::MissingFile::create;
}

void OpenNoteFile::finishWrite()
{
    if (!m_pending)
        return;
    const std::shared_ptr<PendingWrite> pending = std::exchange(m_pending, nullptr);
    // Through the keeper's writer: a runner whose jobs run only when asked
    // runs this one now, rather than have the wait below wait forever.
    m_context.keeper().finishWrites();
    pending->wait();
    Written written;
    if (pending->skipped) {
        written.outcome = Written::Outcome::skipped;
        written.titleNow = pending->titleNow;
    } else {
        written = take(*pending->result, pending->title, pending->text);
    }
    Q_EMIT writeEnded(written);
}

OpenNoteFile::Written OpenNoteFile::take(const NoteFileDoor::FileWrite &result, const QString &title,
                                         const QString &text)
{
    Written written;
    switch (result.outcome) {
    case NoteFileDoor::FileWrite::Outcome::written:
        m_failureShown = false;
        m_failedWithoutFile = false;
        m_fileText = text;
        m_fileThere = filePath(title);
        // Another program's change met the write and is kept in the trash:
        // the banner tells of it.
        if (result.changeMet)
            setChangedElsewhere(true, title);
        return written;
    case NoteFileDoor::FileWrite::Outcome::leftAlone:
        setChangedElsewhere(true, title);
        written.outcome = Written::Outcome::leftAlone;
        return written;
    case NoteFileDoor::FileWrite::Outcome::gone:
        // Deleted by another program: the check that follows raises the
        // banner, as for any delete; a write asked then makes the file again.
        // A file back by then (moved away and back) asks for the text again.
        m_fileThere.clear();
        m_writeFoundGone = true;
        written.outcome = Written::Outcome::leftAlone;
        written.fileChanged = true;
        return written;
    case NoteFileDoor::FileWrite::Outcome::notKept:
    case NoteFileDoor::FileWrite::Outcome::failed:
        break;
    }
    // What is there now is looked at again: a file a failed write found
    // gone (or a folder in its place) is made by the next one, the failure
    // told.
    if (!VaultFileSystem::isRegularFile(filePath(title))) {
        m_fileThere.clear();
        m_failedWithoutFile = true;
    }
    // The file keeps what it held, the database the text, and the next
    // write tries again. A disk that stays full fails every write after
    // this one: each is logged, the user hears of the first only (a text
    // that could not be kept is told every time).
    written.outcome = Written::Outcome::failed;
    written.what = result.what;
    written.reason = result.reason;
    const bool keptNothing = result.outcome == NoteFileDoor::FileWrite::Outcome::notKept;
    written.tell = keptNothing || !m_failureShown;
    if (!keptNothing)
        m_failureShown = true;
    return written;
}

std::optional<QString> OpenNoteFile::read(const QString &title, QString *problem)
{
    finishWrite();
    const std::shared_ptr<VaultManager> vault = m_context.vault();
    if (!vault)
        return std::nullopt;
    const QString path = vault->noteFilePath(title);
    // Named as the user knows it in the vault folder: the message goes under
    // the banner.
    const QString name = QFileInfo(path).fileName();
    const OutsideFile::Bytes read = VaultFileSystem::readFile(path);
    const std::optional<QByteArray> &bytes = read.bytes;
    if (!bytes) {
        *problem = read.failure == OutsideFile::Failure::tooLarge ? tr("%1 is %2").arg(name, read.reason)
                                                                   : tr("%1 could not be read").arg(name);
        return std::nullopt;
    }
    std::optional<QString> text = VaultFileSystem::decodeUtf8(*bytes);
    if (!text)
        *problem = tr("%1 is not UTF-8 text").arg(name);
    return text;
}

void OpenNoteFile::reloaded(const QString &title, const QString &text)
{
    finishWrite();
    m_fileText = text;
    m_fileThere = filePath(title);
    stored(text);
    setChangedElsewhere(false, title);
    // The file's text is now the database's: a later start must not take
    // it for another program's.
    if (const std::shared_ptr<VaultManager> vault = m_context.vault(); vault && vault->ledger())
        vault->ledger()->record(VaultManager::fileName(title), text);
}

} // namespace tessaly

#include "moc_OpenNoteFile.cpp"

#include "VaultManager.h"

#include "VaultError.h"
#include "VaultFileSystem.h"
#include "NoteFileLedger.h"
#include "VaultJson.h"

#include "platform/Logging.h"
#include "platform/QuestionText.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <mutex>

namespace tessaly {

namespace {

const QLatin1String noteExtension(".tessaly");
const QLatin1String sideFolder("/.tessaly");
// Linux file systems limit a whole file name to 255 bytes. The longest name
// the vault gives is the name plus ".meta.json" (10 bytes), so the name keeps
// under 245: a note with a long title still gets its files.
constexpr qsizetype maxNameBytes = VaultManager::maxFileNameBytes;

// Notes are written from the main thread and from automation threads: the
// record of unwritten notes is read, changed and written under this lock.
std::mutex unwrittenLock;

QSet<QString> readUnwritten(const QString &path)
{
    QSet<QString> names;
    const std::optional<QByteArray> bytes = VaultFileSystem::readRegularFile(path);
    if (!bytes)
        return names;
    for (const QJsonValue &value : QJsonDocument::fromJson(*bytes).object().value(QStringLiteral("notes")).toArray()) {
        if (value.isString())
            names.insert(value.toString());
    }
    return names;
}

bool isReplaced(char32_t c)
{
    if (c == U':' || c == U'/' || c == U'\\')
        return true;
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isTrimmed(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Steps of the name rule before the length cut.
QString sanitized(const QString &title)
{
    QString name;
    name.reserve(title.size());
    bool lastWasHyphen = false;
    for (const char32_t c : title.toUcs4()) {
        const bool hyphen = c == U'-' || isReplaced(c);
        if (hyphen) {
            // Runs of hyphens collapse to one, including runs that were in the title.
            if (!lastWasHyphen)
                name += QLatin1Char('-');
        } else {
            name += QString::fromUcs4(&c, 1);
        }
        lastWasHyphen = hyphen;
    }
    qsizetype start = 0, end = name.size();
    while (start < end && isTrimmed(name[start]))
        ++start;
    while (end > start && isTrimmed(name[end - 1]))
        --end;
    name = name.mid(start, end - start);
    // Dots are removed after the trim, which is not repeated.
    qsizetype dots = 0;
    while (dots < name.size() && name[dots] == QLatin1Char('.'))
        ++dots;
    name.remove(0, dots);
    if (name.isEmpty())
        return QStringLiteral("Untitled");
    return name;
}

QString cutToBytes(const QString &name, qsizetype maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype best = 0;
    qsizetype bytes = 0;
    qsizetype previous = 0;
    for (qsizetype boundary = finder.toNextBoundary(); boundary > 0; boundary = finder.toNextBoundary()) {
        bytes += QStringView(name).mid(previous, boundary - previous).toUtf8().size();
        if (bytes > maxBytes)
            break;
        best = boundary;
        previous = boundary;
    }
    return name.left(best);
}

QString dropLastCharacter(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype last = finder.toPreviousBoundary();
    return text.left(last < 0 ? 0 : last);
}

} // namespace

VaultManager::VaultManager(const QString &vaultPath, std::shared_ptr<WriteEchoTracker> echoTracker)
    : m_vaultPath(vaultPath.endsWith(QLatin1Char('/')) && vaultPath.size() > 1 ? vaultPath.chopped(1) : vaultPath),
      m_echoTracker(std::move(echoTracker))
{
}

QString VaultManager::fileName(const QString &title) { return cutToBytes(sanitized(title), maxNameBytes); }

QString VaultManager::uniqueTitle(const QString &title, const QSet<QString> &fileNamesOfOtherNotes)
{
    if (!fileNamesOfOtherNotes.contains(fileName(title)))
        return title;
    // A title with no usable character numbers the name it is filed under.
    // Naming never makes a title longer in UTF-8, so no title longer than a
    // file name can hold fits with its number: cut to that first, the search
    // below costs the same for a title of any length.
    QString base = cutToBytes(title, maxNameBytes);
    if (sanitized(title) == QLatin1String("Untitled"))
        base = QStringLiteral("Untitled");
    for (qint64 n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        QString shortened = base;
        // The number must survive the length cut, or every candidate would
        // give the name that is already taken.
        while (!shortened.isEmpty() && sanitized(shortened + suffix).toUtf8().size() > maxNameBytes)
            shortened = dropLastCharacter(shortened);
        const QString candidate = shortened + suffix;
        if (!fileNamesOfOtherNotes.contains(fileName(candidate)))
            return candidate;
    }
}

QString VaultManager::noteFilePath(const QString &title) const
{
    return m_vaultPath + QLatin1Char('/') + fileName(title) + noteExtension;
}

QString VaultManager::metaFilePath(const QString &title) const
{
    return m_vaultPath + sideFolder + QStringLiteral("/meta/") + fileName(title) + QStringLiteral(".json");
}

QString VaultManager::settingsFilePath() const { return m_vaultPath + sideFolder + QStringLiteral("/settings.json"); }

QString VaultManager::sideFolderPath() const { return m_vaultPath + sideFolder; }

QString VaultManager::unwrittenFilePath() const
{
    return m_vaultPath + sideFolder + QStringLiteral("/unwritten.json");
}

QString VaultManager::trashedNoteFilePath(const QString &title) const
{
    return m_vaultPath + sideFolder + QStringLiteral("/trash/") + fileName(title) + noteExtension;
}

QString VaultManager::trashedMetaFilePath(const QString &title) const
{
    return m_vaultPath + sideFolder + QStringLiteral("/trash/") + fileName(title) + QStringLiteral(".meta.json");
}

void VaultManager::ensureDirectories()
{
    if (!QFileInfo(m_vaultPath).isDir())
        throw VaultError(QStringLiteral("The vault folder %1 is not there").arg(QuestionText::quoted(m_vaultPath)));
    const bool hadSideFolder = VaultFileSystem::exists(sideFolderPath());
    VaultFileSystem::makeDirectory(sideFolderPath());
    if (!hadSideFolder)
        m_createdSideFolder = true;
    VaultFileSystem::makeDirectory(sideFolderPath() + QStringLiteral("/meta"));
    VaultFileSystem::makeDirectory(m_vaultPath + QStringLiteral("/media"));
    VaultFileSystem::makeDirectory(sideFolderPath() + QStringLiteral("/trash"));
}

void VaultManager::writeNote(const QString &title, const QString &content)
{
    const QString target = noteFilePath(title);
    if (VaultFileSystem::isRegularFile(target)) {
        const std::optional<QByteArray> existing = VaultFileSystem::readRegularFile(target);
        if (existing && !VaultFileSystem::decodeUtf8(*existing))
            throw notUtf8Error(target);
    }
    VaultFileSystem::writeAtomically(target, content.toUtf8());
    recordNoteWritten(title, content);
}

VaultError VaultManager::notUtf8Error(const QString &path)
{
    return VaultError(QStringLiteral("Could not write %1: it holds text that is not UTF-8, which is kept")
                          .arg(QuestionText::quoted(path)));
}

void VaultManager::recordNoteWritten(const QString &title, const QString &content)
{
    const QString target = noteFilePath(title);
    m_echoTracker->record(target, content);
    if (m_ledger)
        m_ledger->record(fileName(title), content);
    if (!VaultFileSystem::exists(unwrittenFilePath()))
        return;
    const std::lock_guard lock(unwrittenLock);
    QSet<QString> names = readUnwritten(unwrittenFilePath());
    if (!names.remove(fileName(title)))
        return;
    try {
        writeUnwritten(names);
    } catch (const VaultError &error) {
        // The note's file is there; a name left in the record only spares
        // that note once more should its file go.
        qCWarning(log::vault, "%s", error.what());
    }
}

void VaultManager::markUnwritten(const QString &title)
{
    const std::lock_guard lock(unwrittenLock);
    QSet<QString> names = readUnwritten(unwrittenFilePath());
    names.insert(fileName(title));
    writeUnwritten(names);
}

QSet<QString> VaultManager::unwrittenNotes() const
{
    const std::lock_guard lock(unwrittenLock);
    return readUnwritten(unwrittenFilePath());
}

void VaultManager::writeUnwritten(const QSet<QString> &names)
{
    if (names.isEmpty()) {
        if (VaultFileSystem::exists(unwrittenFilePath()))
            VaultFileSystem::remove(unwrittenFilePath());
        return;
    }
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end());
    VaultJson json;
    json.add(QStringLiteral("notes"), VaultJson::array(sorted));
    VaultFileSystem::writeAtomically(unwrittenFilePath(), json.toBytes());
}

void VaultManager::renameNoteFile(const QString &oldTitle, const QString &newTitle)
{
    const QString source = noteFilePath(oldTitle);
    const QString target = noteFilePath(newTitle);
    if (source == target)
        return;
    if (!VaultFileSystem::isRegularFile(source)) {
        // Nothing to move: a banner left asking about the file another
        // program deleted still asks, about the note's file under its new
        // name (the next start writes it again rather than take the note
        // for deleted).
        if (m_ledger && !VaultFileSystem::exists(source))
            m_ledger->renameBanner(fileName(oldTitle), fileName(newTitle));
        return;
    }
    moveReplacingOrphan(source, target, false);
    m_echoTracker->recordRemoval(source);
    m_echoTracker->recordPlaced(target);
    if (m_ledger)
        m_ledger->rename(fileName(oldTitle), fileName(newTitle));
}

void VaultManager::renameMetaFile(const QString &oldTitle, const QString &newTitle)
{
    const QString source = metaFilePath(oldTitle);
    const QString target = metaFilePath(newTitle);
    if (source == target || !VaultFileSystem::exists(source))
        return;
    const bool targetOwnedByAnotherNote = VaultFileSystem::isRegularFile(noteFilePath(oldTitle))
        && VaultFileSystem::isRegularFile(noteFilePath(newTitle))
        && !VaultFileSystem::isSameFile(noteFilePath(oldTitle), noteFilePath(newTitle));
    moveReplacingOrphan(source, target, !targetOwnedByAnotherNote);
}

void VaultManager::moveReplacingOrphan(const QString &from, const QString &to, bool replaceExisting)
{
    if (VaultFileSystem::exists(to) && !VaultFileSystem::isSameFile(from, to)) {
        if (!replaceExisting)
            throw VaultError(QStringLiteral("Could not move %1 to %2: that file belongs to another note")
                                 .arg(QuestionText::quoted(from), QuestionText::quoted(to)));
        VaultFileSystem::remove(to);
    }
    // Names that differ only in letter case may name the same file; a plain
    // rename then changes the name without losing the file.
    VaultFileSystem::move(from, to);
}

void VaultManager::writeSettings(const VaultSettings &settings)
{
    const QString target = settingsFilePath();
    const QByteArray bytes = settings.toJson();
    VaultFileSystem::writeAtomically(target, bytes);
    m_echoTracker->recordData(target, bytes);
}

void VaultManager::writeMeta(const QString &title, const NoteMeta &meta)
{
    const QString target = metaFilePath(title);
    if (meta.isNonDefault()) {
        VaultFileSystem::writeAtomically(target, meta.toJson());
        return;
    }
    if (VaultFileSystem::exists(target))
        VaultFileSystem::remove(target);
}

void VaultManager::moveToTrash(const QString &title)
{
    if (VaultFileSystem::exists(noteFilePath(title))) {
        moveReplacingOrphan(noteFilePath(title), trashedNoteFilePath(title), true);
        m_echoTracker->recordRemoval(noteFilePath(title));
    }
    // A banner about the file asks nothing of a note in the trash.
    if (m_ledger)
        m_ledger->settleBanner(fileName(title));
    if (VaultFileSystem::exists(metaFilePath(title)))
        moveReplacingOrphan(metaFilePath(title), trashedMetaFilePath(title), true);
}

void VaultManager::restoreFromTrash(const QString &title) { restoreFromTrash(title, title); }

void VaultManager::restoreFromTrash(const QString &title, const QString &restoredTitle)
{
    bool movedNote = false;
    if (VaultFileSystem::exists(trashedNoteFilePath(title))) {
        moveReplacingOrphan(trashedNoteFilePath(title), noteFilePath(restoredTitle), false);
        m_echoTracker->recordPlaced(noteFilePath(restoredTitle));
        movedNote = true;
    }
    if (VaultFileSystem::exists(trashedMetaFilePath(title))) {
        // Metadata under the restored name is an orphan unless another note's file is there.
        const bool ownedByAnotherNote = !movedNote && VaultFileSystem::exists(noteFilePath(restoredTitle));
        moveReplacingOrphan(trashedMetaFilePath(title), metaFilePath(restoredTitle), !ownedByAnotherNote);
    }
}

void VaultManager::deleteFromTrash(const QString &title)
{
    if (VaultFileSystem::exists(trashedNoteFilePath(title)))
        VaultFileSystem::remove(trashedNoteFilePath(title));
    if (VaultFileSystem::exists(trashedMetaFilePath(title)))
        VaultFileSystem::remove(trashedMetaFilePath(title));
}

QList<VaultManager::NoteFile> VaultManager::listNoteFiles() const
{
    const QList<VaultFileSystem::Entry> entries = VaultFileSystem::listNoteFiles(m_vaultPath);
    QList<NoteFile> files;
    files.reserve(entries.size());
    for (const VaultFileSystem::Entry &e : entries)
        files.push_back(NoteFile{e.name.chopped(noteExtension.size()), e.path, e.modified, e.statusChanged});
    return files;
}

} // namespace tessaly

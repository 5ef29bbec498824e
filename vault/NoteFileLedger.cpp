/*
 * Keeps two tables keyed by vault path and file name: the digests of each file's recent texts, and
 * the files whose banner is still up. Every recording ends in the recordAll that takes a
 * connection, which reads a row, puts the new digest first and writes the row back; lookups decode
 * rows through entryOf. Methods that open their own queue access log a DatabaseError and carry on,
 * while those handed a connection let it through, so that it reaches whoever opened the access.
 */
#include "NoteFileLedger.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Row.h"
#include "database/Statement.h"
#include "platform/Logging.h"
#include "storage/AppDatabase.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace tessaly {

namespace {

// SHA-256 cut to 16 bytes: enough to tell texts of one file apart.
constexpr qsizetype digestSize = 16;

// The blob is digests laid end to end with no separator, so position alone tells them apart. A
// tail shorter than one digest is dropped: 40 bytes give the digests at 0 and 16, and the loop
// stops at 32 because 48 is past the end.
QList<QByteArray> splitDigests(const QByteArray &blob)
{
    QList<QByteArray> digests;
    for (qsizetype at = 0; at + digestSize <= blob.size(); at += digestSize)
        digests.append(blob.mid(at, digestSize));
    return digests;
}

// A column that yields no value falls back to an empty list or to 0, so a found row gives an Entry
// even when it holds nothing usable.
NoteFileLedger::Entry entryOf(const Row &row)
{
    NoteFileLedger::Entry entry;
    entry.digests = splitDigests(row.value(QStringLiteral("digests")).blob().value_or(QByteArray()));
    entry.recordedAt = row.value(QStringLiteral("recordedAt")).integer().value_or(0);
    return entry;
}

// One file's record by vault and file name.
QString ledgerEntrySql()
{
    return QStringLiteral("SELECT \"digests\", \"recordedAt\" FROM \"noteFileText\" "
                          "WHERE \"vault\" = ? AND \"fileName\" = ?");
}

// The file's record, inside an access of the caller's.
std::optional<NoteFileLedger::Entry> fetchEntry(Connection &c, const QString &vaultPath, const QString &fileName)
{
    const std::optional<Row> row = c.fetchOne(ledgerEntrySql(), {vaultPath, fileName});
    return row ? std::optional(entryOf(*row)) : std::nullopt;
}

// The word passed as `what` completes the logged sentence, so callers give a participle such as
// "written" or "read".
void logFailure(const char *what, const DatabaseError &error)
{
    qCWarning(log::vault, "Note file record not %s: %s", what, qUtf8Printable(error.description()));
}

} // namespace

// canonicalFilePath is empty for a folder that does not exist, and then the spelling given becomes
// the key. The path is resolved only here, and every query uses the result. The database is held
// by reference and must outlive the ledger.
NoteFileLedger::NoteFileLedger(AppDatabase &database, const QString &vaultPath)
    : m_database(database)
    // One folder reached by two spellings (a link, a trailing slash) keeps
    // one record.
    , m_vaultPath(QFileInfo(vaultPath).canonicalFilePath().isEmpty() ? vaultPath
                                                                      : QFileInfo(vaultPath).canonicalFilePath())
{
}

// The length must stay the one splitDigests cuts by. Another hash or length would leave the rows
// already stored matching no text.
QByteArray NoteFileLedger::digest(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).left(digestSize);
}

void NoteFileLedger::record(const QString &fileName, const QString &text)
{
    recordDigest(fileName, digest(text));
}

void NoteFileLedger::recordDigest(const QString &fileName, const QByteArray &digest)
{
    recordAll({{fileName, digest}});
}

void NoteFileLedger::recordAll(const QList<std::pair<QString, QByteArray>> &digests)
{
    // An empty batch returns before a write access is opened.
    if (digests.isEmpty())
        return;
    try {
        m_database.dbQueue().write([&](Connection &c) { recordAll(c, digests); });
    } catch (const DatabaseError &error) {
        logFailure("written", error);
    }
}

void NoteFileLedger::record(Connection &c, const QString &fileName, const QByteArray &digest) const
{
    recordAll(c, {{fileName, digest}});
}

void NoteFileLedger::recordAll(Connection &c, const QList<std::pair<QString, QByteArray>> &digests) const
{
    if (digests.isEmpty())
        return;
    // Compiled once for the lot: a reconcile records a batch of hundreds of
    // files, and compiling both statements for each cost more than running them.
    Statement fetch = c.prepare(ledgerEntrySql());
    Statement store = c.prepare(QStringLiteral("INSERT OR REPLACE INTO \"noteFileText\" (\"vault\", \"fileName\", "
                                               "\"digests\", \"recordedAt\") VALUES (?, ?, ?, ?)"));
    // One time for the whole batch, so files recorded together carry the same recordedAt.
    const qint64 now = m_database.clock().now().toMSecsSinceEpoch();
    for (const auto &[fileName, digest] : digests) {
        // Read inside the loop, after the stores of earlier pairs: a file name listed twice in one
        // batch keeps both digests, the later one first.
        const std::optional<Row> found = fetch.fetchOne({m_vaultPath, fileName});
        QList<QByteArray> kept = found ? entryOf(*found).digests : QList<QByteArray>();
        // Removing before prepending moves a known digest to the front instead of listing it
        // twice. With A, B, C, D kept, recording C gives C, A, B, D, while recording a new E gives
        // E, A, B, C and D drops out.
        kept.removeAll(digest);
        kept.prepend(digest);
        if (kept.size() > keptTexts)
            kept.resize(keptTexts);
        // join puts nothing between the digests, which is the layout splitDigests reads.
        store.execute({m_vaultPath, fileName, kept.join(), now});
    }
}

void NoteFileLedger::rename(const QString &from, const QString &to)
{
    // Without this return, the DELETE below would remove the very record that is to be kept.
    if (from == to)
        return;
    try {
        m_database.dbQueue().write([&](Connection &c) {
            // The target name's old record goes first, as it describes a file the renamed one
            // replaces. It goes even when `from` has no record to move.
            c.execute(QStringLiteral("DELETE FROM \"noteFileText\" WHERE \"vault\" = ? AND \"fileName\" = ?"),
                      {m_vaultPath, to});
            c.execute(QStringLiteral("UPDATE \"noteFileText\" SET \"fileName\" = ? "
                                     "WHERE \"vault\" = ? AND \"fileName\" = ?"),
                      {to, m_vaultPath, from});
            // Moved in the same write access as the texts, so that both records change name
            // together.
            moveBanner(c, from, to);
        });
    } catch (const DatabaseError &error) {
        logFailure("renamed", error);
    }
}

// Moves the banner alone and leaves the digests under the old name.
void NoteFileLedger::renameBanner(const QString &from, const QString &to)
{
    if (from == to)
        return;
    try {
        m_database.dbQueue().write([&](Connection &c) { moveBanner(c, from, to); });
    } catch (const DatabaseError &error) {
        logFailure("renamed", error);
    }
}

// Clears the target before the update, so callers must have ruled out equal names: with the same
// name twice, the banner would be deleted and the update would find nothing. It opens no access of
// its own, which lets rename run it within its own write.
void NoteFileLedger::moveBanner(Connection &c, const QString &from, const QString &to) const
{
    c.execute(QStringLiteral("DELETE FROM \"noteFileBanner\" WHERE \"vault\" = ? AND \"fileName\" = ?"),
              {m_vaultPath, to});
    c.execute(QStringLiteral("UPDATE \"noteFileBanner\" SET \"fileName\" = ? WHERE \"vault\" = ? AND \"fileName\" = ?"),
              {to, m_vaultPath, from});
}

void NoteFileLedger::raiseBanner(const QString &fileName)
{
    try {
        m_database.dbQueue().write([&](Connection &c) {
            c.execute(QStringLiteral("INSERT OR REPLACE INTO \"noteFileBanner\" (\"vault\", \"fileName\", "
                                     "\"raisedAt\") VALUES (?, ?, ?)"),
                      {m_vaultPath, fileName, m_database.clock().now().toMSecsSinceEpoch()});
        });
    } catch (const DatabaseError &error) {
        logFailure("written", error);
    }
}

void NoteFileLedger::settleBanner(const QString &fileName) { settleBanners({fileName}); }

// One prepared statement serves every name in a single write access. A name without a banner
// matches no row and is no error.
void NoteFileLedger::settleBanners(const QList<QString> &fileNames)
{
    if (fileNames.isEmpty())
        return;
    try {
        m_database.dbQueue().write([&](Connection &c) {
            Statement remove = c.prepare(
                QStringLiteral("DELETE FROM \"noteFileBanner\" WHERE \"vault\" = ? AND \"fileName\" = ?"));
            for (const QString &fileName : fileNames)
                remove.execute({m_vaultPath, fileName});
        });
    } catch (const DatabaseError &error) {
        logFailure("written", error);
    }
}

// A failed read gives an empty set, which the caller cannot tell from no banner being up; only the
// log shows the difference.
QSet<QString> NoteFileLedger::pendingBanners() const
{
    QSet<QString> names;
    try {
        const QList<Row> rows = m_database.dbQueue().read([&](Connection &c) {
            return c.fetchAll(QStringLiteral("SELECT \"fileName\" FROM \"noteFileBanner\" WHERE \"vault\" = ?"),
                              {m_vaultPath});
        });
        for (const Row &row : rows)
            names.insert(row.value(QStringLiteral("fileName")).text().value_or(QString()));
    } catch (const DatabaseError &error) {
        logFailure("read", error);
    }
    return names;
}

// Nothing comes back both for a file without a record and for a failed read.
std::optional<NoteFileLedger::Entry> NoteFileLedger::entry(const QString &fileName) const
{
    try {
        return m_database.dbQueue().read([&](Connection &c) { return fetchEntry(c, m_vaultPath, fileName); });
    } catch (const DatabaseError &error) {
        logFailure("read", error);
    }
    return std::nullopt;
}

// Only the fetch runs inside the read access; the rows are decoded after it has ended. A failed
// read leaves the hash empty.
QHash<QString, NoteFileLedger::Entry> NoteFileLedger::entries() const
{
    QHash<QString, Entry> entries;
    try {
        const QList<Row> rows = m_database.dbQueue().read([&](Connection &c) {
            return c.fetchAll(QStringLiteral("SELECT \"fileName\", \"digests\", \"recordedAt\" FROM \"noteFileText\" "
                                             "WHERE \"vault\" = ?"),
                              {m_vaultPath});
        });
        entries.reserve(rows.size());
        for (const Row &row : rows)
            entries.insert(row.value(QStringLiteral("fileName")).text().value_or(QString()), entryOf(row));
    } catch (const DatabaseError &error) {
        logFailure("read", error);
    }
    return entries;
}

// Reads through the caller's connection, so within a write it also sees what that write has
// recorded so far. It matches any kept digest, not just the newest, and lets a DatabaseError pass.
bool NoteFileLedger::holds(Connection &c, const QString &fileName, const QByteArray &digest) const
{
    const std::optional<Entry> found = fetchEntry(c, m_vaultPath, fileName);
    return found && found->digests.contains(digest);
}

// Opens its own read through entry, so a failed read answers false, as an unknown text does.
bool NoteFileLedger::holds(const QString &fileName, const QString &text) const
{
    const std::optional<Entry> found = entry(fileName);
    return found && found->holds(text);
}

} // namespace tessaly

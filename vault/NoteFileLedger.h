#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace tessaly {

class AppDatabase;
class Connection;

// What the program last wrote to, or took from, each note file of one vault
// folder, kept in the database so that it outlives the process. After a
// kill between storing a typed line and the file's delayed write, the file
// still holds an older text of the program's own: the next start rewrites
// it from the database without asking, while a text no record knows is
// another program's, taken or raised in the banner as ever. A row whose
// text no record knows (typed while the banner asked, then a kill) is kept
// in the trash before the start gives it a newer file's text.
//
// Kept in the local database and never in the vault folder: a vault synced
// between machines must not teach one machine that the other one's texts
// are its own.
//
// Each file keeps the digests of the last few texts it held for the
// program (a write cut off before its record leaves the file at the text
// before) and when the newest was recorded. A text counts when it reached
// the file through the door (NoteFileDoor, which records an in-place
// write's text before it writes it, for the start to tell a whole write
// from a cut one), or when the program stored
// what the file held (reconcile, the watcher, Reload). Files are named by
// their base name, as VaultManager::fileName gives it.
//
// Beside the texts, the files whose "changed on disk" banner is up and not
// answered yet (raiseBanner, settleBanner): the banner asks the user before
// the note's text gives way to the file's, and a kill does not answer it.
// The next start keeps the note's text as a trashed copy before it takes
// such a file's text (VaultMigrator::reconcile). The record goes with a
// renamed file and leaves with a file moved to the trash.
//
// Thread-safe: the database serialises every access. Failures of the
// database are logged and otherwise ignored: a missing record only costs a
// question the user would have been asked anyway.
class NoteFileLedger {
public:
    struct Entry {
        // Newest first; at most keptTexts.
        QList<QByteArray> digests;
        // Milliseconds since the epoch on the database's clock.
        qint64 recordedAt = 0;
        bool holds(const QString &text) const { return digests.contains(digest(text)); }
    };

    static constexpr qsizetype keptTexts = 4;

    NoteFileLedger(AppDatabase &database, const QString &vaultPath);

    // A stable digest of a text (its UTF-8 bytes).
    static QByteArray digest(const QString &text);

    // The file now holds `text`, written or taken by the program.
    void record(const QString &fileName, const QString &text);
    void recordDigest(const QString &fileName, const QByteArray &digest);
    // Several files' texts, by digest, in one transaction.
    void recordAll(const QList<std::pair<QString, QByteArray>> &digests);
    // The same inside a write transaction of the caller's, which takes the
    // database's failures.
    void record(Connection &c, const QString &fileName, const QByteArray &digest) const;
    void recordAll(Connection &c, const QList<std::pair<QString, QByteArray>> &digests) const;
    // The file was renamed: its records go with it.
    void rename(const QString &from, const QString &to);
    // The note of a file another program deleted took another name: a
    // banner left asking about the file goes with it.
    void renameBanner(const QString &from, const QString &to);

    // The banner is up for the file: stored at once, in one write.
    void raiseBanner(const QString &fileName);
    // The banner for the file was answered, or is no longer about it.
    void settleBanner(const QString &fileName);
    void settleBanners(const QList<QString> &fileNames);
    // The files whose banner is up and unanswered.
    QSet<QString> pendingBanners() const;

    // The database the records are kept in.
    AppDatabase &database() const { return m_database; }

    std::optional<Entry> entry(const QString &fileName) const;
    // Every file's record, in one read.
    QHash<QString, Entry> entries() const;
    // Whether the file held `text` for the program.
    bool holds(const QString &fileName, const QString &text) const;
    // The same by digest, inside an access of the caller's.
    bool holds(Connection &c, const QString &fileName, const QByteArray &digest) const;

private:
    void moveBanner(Connection &c, const QString &from, const QString &to) const;

    AppDatabase &m_database;
    const QString m_vaultPath;
};

} // namespace tessaly

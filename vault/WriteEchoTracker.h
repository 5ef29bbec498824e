#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

class Clock;

// Remembers what the program itself has just written into the vault, so that
// the folder watcher can tell those writes from other programs' changes: a
// changed file is an echo when it holds exactly the bytes recorded for its
// path and the record is at most 2.0 s old (inclusive, measured on the wall
// clock; a clock set back counts as fresh).
//
// Writers record only after a successful write. Shared between a window's
// VaultManager and FileWatcher, and used from background threads too, so the
// table is locked; hashing happens outside the lock.
//
// Beside the echoes, which expire, it numbers every file the program put at
// a path (written there, or moved there), for as long as the program does
// not take it away itself: a watcher that never saw such a file in a scan
// (made and deleted between two of them) still learns that it was there,
// and that another program deleted it. A file a write found gone takes a
// number the same way (recordFoundGone): a file moved away and back keeps
// its inode, size and time, so a scan's stamps alone never see it back.
class WriteEchoTracker {
public:
    struct Entry {
        QString contentHash; // SHA-256, 64 lower-case hex digits; empty for a removal
        QDateTime timestamp;
    };

    static constexpr double echoWindowSeconds = 2.0;

    explicit WriteEchoTracker(const Clock &clock);
    WriteEchoTracker();

    void record(const QString &path, const QString &content);
    void recordData(const QString &path, const QByteArray &data);
    bool isEcho(const QString &path, const QString &content);
    bool isEchoData(const QString &path, const QByteArray &data);
    // The program's own move of a file away from the path (to the vault's
    // trash, or to a new name): the watcher would otherwise report it as a
    // file deleted by another program, whose note is then deleted for good.
    // Same window and same entry as the writes: a later write of the path
    // replaces it.
    void recordRemoval(const QString &path);
    bool isRemovalEcho(const QString &path);
    // Another program put a file at the path since (the watcher saw it):
    // the program's own removal from it, if recorded, is over, and a
    // removal of that file is no echo of it.
    void forgetRemoval(const QString &path);
    // Another program deleted the file at the path (the watcher saw it
    // gone): a file back there later is that program's doing, never an
    // echo of a write made before, whatever it holds.
    void forgetWrite(const QString &path);
    // The program's own move of a file to the path (a rename, a restore):
    // no echo, as the text it holds is not read here, but a file put there
    // as a write puts one.
    void recordPlaced(const QString &path);

    // The number of the last file put in place (0: none yet); each write,
    // or move to a path, takes the next one.
    quint64 lastPlacement() const;
    // The paths whose file was put in place after the placement `after`, up
    // to `upTo`, and not taken away by the program since.
    QStringList placedBetween(quint64 after, quint64 upTo) const;
    // Whether the program put a file at the path (written there, or moved
    // there) and did not take it away since.
    bool isPlaced(const QString &path) const;
    // A write found the file at the path gone (NoteFileDoor): the next scan
    // of each watcher looks at the path whatever the stamps it has say, and
    // a file there is reported, never taken for an echo of a write made
    // before. Takes the next placement number.
    void recordFoundGone(const QString &path);
    // Another program made a file anew at the path where one of the
    // program's was deleted, and no scan may have seen it (the last view of
    // the note left it then, VaultKeeper): the next scan of each watcher
    // looks at the path as for recordFoundGone. Takes the next placement
    // number.
    void recordMadeAnew(const QString &path);
    // The paths a write found gone, or found made anew, after the placement
    // `after`, up to `upTo`, and not written by the program since.
    QStringList foundGoneBetween(quint64 after, quint64 upTo) const;

    // The recorded entry, for tests and diagnostics.
    std::optional<Entry> entry(const QString &path) const;

    // The digest's bytes as lower-case hex, two digits each.
    static QString sha256Hex(const QByteArray &digest);
    static QString contentHash(const QByteArray &data);

private:
    // The paths numbered after `after`, up to `upTo`.
    static QStringList numberedBetween(const QHash<QString, quint64> &numbered, quint64 after, quint64 upTo);
    void store(const QString &path, const QString &hash);
    bool matches(const QString &path, const QString &hash);

    const Clock &m_clock;
    mutable QMutex m_lock;
    QHash<QString, Entry> m_entries;
    // The paths the program put a file at and did not take it away from,
    // with the number of that placement; as many as the vault's files the
    // program wrote, with those another program deleted.
    QHash<QString, quint64> m_placed;
    // The paths a write found gone (or made anew), with the number taken
    // then; a write of the path takes it off.
    QHash<QString, quint64> m_foundGone;
    quint64 m_placements = 0;
};

} // namespace tessaly

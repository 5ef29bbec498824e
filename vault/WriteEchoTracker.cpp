/*
 * Keeps, per path, the hash and time of the program's latest write or removal, and answers whether
 * a change seen on disk matches it. The public record and query calls reduce their input to a
 * hash, then meet in store and matches, where an empty hash stands for a removal. A single counter
 * under the same mutex numbers both placements and files found gone, so one pair of bounds can
 * select from either table.
 */
#include "WriteEchoTracker.h"

#include "platform/Clock.h"

#include <QCryptographicHash>

namespace tessaly {

WriteEchoTracker::WriteEchoTracker(const Clock &clock) : m_clock(clock) {}

WriteEchoTracker::WriteEchoTracker() : WriteEchoTracker(Clock::system()) {}

QString WriteEchoTracker::sha256Hex(const QByteArray &digest) { return QString::fromLatin1(digest.toHex()); }

QString WriteEchoTracker::contentHash(const QByteArray &data)
{
    return sha256Hex(QCryptographicHash::hash(data, QCryptographicHash::Sha256));
}

void WriteEchoTracker::record(const QString &path, const QString &content)
{
    // Hashing the UTF-8 bytes lets a text record match a later isEchoData call on the same bytes.
    store(path, contentHash(content.toUtf8()));
}

void WriteEchoTracker::recordData(const QString &path, const QByteArray &data) { store(path, contentHash(data)); }

bool WriteEchoTracker::isEcho(const QString &path, const QString &content)
{
    return matches(path, contentHash(content.toUtf8()));
}

bool WriteEchoTracker::isEchoData(const QString &path, const QByteArray &data)
{
    return matches(path, contentHash(data));
}

void WriteEchoTracker::recordRemoval(const QString &path) { store(path, QString()); }

bool WriteEchoTracker::isRemovalEcho(const QString &path) { return matches(path, QString()); }

// Erases the entry only if its hash is empty, so a write recorded after the removal keeps its
// echo.
void WriteEchoTracker::forgetRemoval(const QString &path)
{
    QMutexLocker lock(&m_lock);
    if (const auto it = m_entries.find(path); it != m_entries.end() && it->contentHash.isEmpty())
        m_entries.erase(it);
}

void WriteEchoTracker::forgetWrite(const QString &path)
{
    QMutexLocker lock(&m_lock);
    if (const auto it = m_entries.find(path); it != m_entries.end() && !it->contentHash.isEmpty())
        m_entries.erase(it);
}

void WriteEchoTracker::recordPlaced(const QString &path)
{
    QMutexLocker lock(&m_lock);
    // A path keeps only its newest number: placed as 4 and again as 7, it is listed for the range
    // 3 to 7 but no longer for 3 to 5.
    m_placed.insert(path, ++m_placements);
}

quint64 WriteEchoTracker::lastPlacement() const
{
    QMutexLocker lock(&m_lock);
    return m_placements;
}

// Takes no lock itself, so the caller must hold m_lock while the table is walked. The paths come
// in the hash's arbitrary order.
QStringList WriteEchoTracker::numberedBetween(const QHash<QString, quint64> &numbered, quint64 after, quint64 upTo)
{
    QStringList paths;
    for (auto it = numbered.cbegin(); it != numbered.cend(); ++it) {
        // Open below and closed above: after 3, up to 5 gives 4 and 5, so back-to-back ranges
        // neither skip nor repeat a number.
        if (it.value() > after && it.value() <= upTo)
            paths.append(it.key());
    }
    return paths;
}

QStringList WriteEchoTracker::placedBetween(quint64 after, quint64 upTo) const
{
    QMutexLocker lock(&m_lock);
    return numberedBetween(m_placed, after, upTo);
}

bool WriteEchoTracker::isPlaced(const QString &path) const
{
    QMutexLocker lock(&m_lock);
    return m_placed.contains(path);
}

void WriteEchoTracker::recordFoundGone(const QString &path)
{
    QMutexLocker lock(&m_lock);
    // Only a write's entry is dropped; a recorded removal stays, and so does the path's placement.
    if (const auto it = m_entries.find(path); it != m_entries.end() && !it->contentHash.isEmpty())
        m_entries.erase(it);
    m_foundGone.insert(path, ++m_placements);
}

void WriteEchoTracker::recordMadeAnew(const QString &path)
{
    QMutexLocker lock(&m_lock);
    m_foundGone.insert(path, ++m_placements);
}

QStringList WriteEchoTracker::foundGoneBetween(quint64 after, quint64 upTo) const
{
    QMutexLocker lock(&m_lock);
    return numberedBetween(m_foundGone, after, upTo);
}

std::optional<WriteEchoTracker::Entry> WriteEchoTracker::entry(const QString &path) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_entries.constFind(path);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

void WriteEchoTracker::store(const QString &path, const QString &hash)
{
    const QDateTime now = m_clock.now();
    QMutexLocker lock(&m_lock);
    m_entries.insert(path, Entry{hash, now});
    // An empty hash is the program's own removal.
    m_foundGone.remove(path);
    // A removal takes no number, so lastPlacement does not move.
    if (hash.isEmpty())
        m_placed.remove(path);
    else
        m_placed.insert(path, ++m_placements);
}

bool WriteEchoTracker::matches(const QString &path, const QString &hash)
{
    const QDateTime now = m_clock.now();
    QMutexLocker lock(&m_lock);
    const auto it = m_entries.find(path);
    if (it == m_entries.end())
        return false;
    const qint64 elapsedMs = it->timestamp.msecsTo(now);
    // An entry 2000 ms old still counts; at 2001 ms it is erased.
    if (elapsedMs > qint64(echoWindowSeconds * 1000)) {
        m_entries.erase(it);
        return false;
    }
    // A match does not use up the entry, so repeated checks within the window get the same answer.
    return it->contentHash == hash;
}

} // namespace tessaly

#pragma once

#include "FuzzyMatcher.h"
#include "NoteItem.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"
#include "TessalyCore/ProcessedItem.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <mutex>

namespace tessaly {

// Turns the text of one note into the NoteItem rows that storage keeps for
// it: sections from headings, everything above the last hard break ignored,
// completion lines matched to earlier open items and move lines to items and
// headings by word prefixes, and a per-note hash that tells whether the items
// differ from those of this engine's previous sync of the note. It never
// touches the database and never fails.
//
// Callers store the items only when `changed` is set. When that store fails
// they must call forget(noteId): the engine has already recorded the new
// hash, and without forgetting it the next sync of the same text would report
// no change and the stale rows would stay.
class SyncEngine {
public:
    struct Result {
        // For each completion or move line that was evaluated: whether it
        // found its target. Lines above the last hard break have no entry.
        QMap<int, bool> completionResults;
        // Each with no id and noteId set to the synced note.
        QList<NoteItem> items;
        bool changed = true;
        QList<ProcessedItem> processedItems;
    };

    explicit SyncEngine(const PrefixMapping &prefixMapping);
    SyncEngine(const SyncEngine &) = delete;
    SyncEngine &operator=(const SyncEngine &) = delete;

    const PrefixMapping &prefixMapping() const { return m_parser.prefixMapping(); }

    // Safe to call from several threads: only the hash table is shared, and
    // it is guarded by its own lock.
    Result sync(qint64 noteId, const QString &text, const QSet<ItemType> &lockedTypes, bool blocksDisabled,
                bool inlineFormattingDisabled);

    // Drops the recorded hash of the note, so that its next sync reports a
    // change. For callers whose store of a changed result failed.
    void forget(qint64 noteId);

private:
    // False when the table already holds exactly this hash for the note;
    // otherwise stores it and returns true. Called with the lock held.
    static bool recordHash(QHash<qint64, quint64> &table, qint64 noteId, quint64 hash);

    MarkupParser m_parser;
    BlockParser m_blockParser;
    FuzzyMatcher m_matcher;
    std::mutex m_hashesMutex;
    QHash<qint64, quint64> m_lastSyncHashes;
};

} // namespace tessaly

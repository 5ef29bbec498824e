#pragma once

#include "FuzzyMatcher.h"
#include "Note.h"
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
#include <optional>

namespace tessaly {

class AppDatabase;

// Turns the text of one note into the NoteItem rows that storage keeps for
// it: sections from headings, everything above the last hard break ignored,
// completion lines matched to earlier open items and move lines to items and
// headings by word prefixes, and a per-note hash of the items this engine
// last stored, which tells whether a sync brings anything new.
//
// The one road from text to rows is sync, then store: sync derives the items
// and records nothing; store writes them and records their hash only once
// its write committed. A store that fails therefore leaves nothing to undo:
// the next sync of the same text still reports a change, and the next store
// writes the items. A caller that syncs and never stores changes nothing.
// The hashes speak only for this engine's own stores: rows that another
// writer replaced are not seen.
//
// Safe to call from several threads. sync shares only the hash table, which
// is guarded by its own lock; stores through one engine run one at a time,
// so the table always holds the hash of the items that the engine's last
// committed store wrote, whatever the order of the threads.
class SyncEngine {
public:
    struct Result {
        // Completion and move lines alike, by line number: whether it found its target.
        // Lines above the last hard break have no entry.
        QMap<int, bool> completionResults;
        // Each with no id and noteId set to the synced note.
        QList<NoteItem> items;
        // Whether the items differ from those this engine last stored for
        // the note (always set before its first store); for callers that
        // skip work when nothing changed. store decides again for itself.
        bool changed = true;
        QList<ProcessedItem> processedItems;
        // The synced text, which store writes as the note's, and the hash of
        // the items, which store records.
        QString text;
        quint64 itemsHash = 0;
    };

    explicit SyncEngine(const PrefixMapping &prefixMapping);
    SyncEngine(const SyncEngine &) = delete;
    SyncEngine &operator=(const SyncEngine &) = delete;

    const PrefixMapping &prefixMapping() const { return m_parser.prefixMapping(); }

    // Never fails and never touches the database.
    Result sync(qint64 noteId, const QString &text, const QSet<ItemType> &lockedTypes, bool blocksDisabled,
                bool inlineFormattingDisabled);

    // Gives `note` the result's text and saves it: with the result's items,
    // in the same transaction, unless they are the ones this engine last
    // stored for the note (a note without an id always gets them). Once the
    // write committed, records the items' hash for the note (its new id for
    // a new note). Throws DatabaseError from the write, and then records
    // nothing, so the next sync of the same text reports a change.
    void store(AppDatabase &database, Note &note, const Result &result);
    // The same for the stored note `noteId`, whose row is read inside the
    // write itself (AppDatabase::saveNoteText): for a store that runs beside
    // other writers of the row, on another thread. The note as saved; none,
    // with nothing written or recorded, when there is no such note.
    std::optional<Note> store(AppDatabase &database, qint64 noteId, const Result &result);

private:
    std::optional<quint64> storedHash(qint64 noteId);

    MarkupParser m_parser;
    BlockParser m_blockParser;
    FuzzyMatcher m_matcher;
    std::mutex m_storeMutex;
    std::mutex m_hashesMutex;
    QHash<qint64, quint64> m_storedHashes;
};

} // namespace tessaly

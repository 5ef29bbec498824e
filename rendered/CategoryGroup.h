#pragma once

#include "BuildIdentity.h"
#include "Chunk.h"

#include "TessalyCore/ItemType.h"
#include "storage/NoteItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The items of one section that the pane shows together: a summary group
// gathers every item of an uplifted category, a run group a stretch of
// same-kind items in note order. Its items are those of its chunks, in
// order: it keeps no list of its own.
struct CategoryGroup {
    ItemType type;
    std::optional<qint64> runIndex;       // run groups: earlier runs of the section with the same key
    std::optional<qint64> sourcePosition; // run groups: position of the first item in the section
    bool isSummary = false;
    std::optional<QString> calloutId;
    QList<Chunk> chunks;
    // Not part of the value: see BuildIdentity.
    BuildIdentity identity = BuildIdentity();

    // Whether any chunk holds an item.
    bool hasItems() const;
    // The items of its chunks gathered in one new list.
    QList<NoteItem> items() const;

    // "callout:" + callout id, else the kind's raw name ("image" for media).
    QString key() const;
    // "callout-" + callout id or the raw name, then "-" + runIndex for a run:
    // "task", "bullet-0", "callout-warn-1".
    QString id() const;

    // By value: all but the identity.
    bool operator==(const CategoryGroup &other) const;
    // Equal: told by the identity when it is the same, else by value.
    bool isSameAs(const CategoryGroup &other) const { return identity == other.identity || *this == other; }
};

} // namespace tessaly

#pragma once

#include "CategoryGroup.h"
#include "Chunk.h"
#include "RenderedSection.h"

#include "storage/NoteItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tessaly {

// The pure passes that turn a note's items into what the rendered pane shows:
// sections by heading, category groups within each section, and chunks
// within each group. They read only their arguments; every pass is linear in
// the items apart from the sort of each section's groups.
class SectionBuilder {
public:
    // A heading text, or none for the part before the first heading.
    using SectionKey = std::optional<QString>;
    using ItemsBySection = std::unordered_map<SectionKey, QList<NoteItem>>;
    using SectionKeys = std::unordered_set<SectionKey>;

    // The note's items in sortOrder, the hidden and uplifted category keys
    // and the order of summary groups; the sections in display order.
    static QList<RenderedSection> buildSections(const QList<NoteItem> &items, const QSet<QString> &hidden,
                                                const QStringList &categoryOrder, const QSet<QString> &uplifted);

    // The group pass for one section; none when the section is dropped.
    static std::optional<RenderedSection> buildSection(const SectionKey &heading, const ItemsBySection &itemsBySection,
                                                       const QSet<QString> &uplifted, const QStringList &categoryOrder,
                                                       const SectionKeys &sectionsWithContent);

    static CategoryGroup summaryGroup(const QString &key, const QList<NoteItem> &items,
                                      const QHash<QString, ItemType> &typeByKey,
                                      const QHash<QString, QString> &calloutIdByKey);

    // Whether group a goes strictly before group b: summary groups first, by
    // the category order (keys missing from it last) and then by the kinds'
    // default display order; then runs in note order.
    static bool groupPrecedes(const CategoryGroup &a, const CategoryGroup &b, const QStringList &categoryOrder);

    static QList<Chunk> buildChunks(const QList<NoteItem> &items);

    // The cells of a table line: split at every "|", empty pieces kept, each
    // trimmed of spaces, tabs and other space separators (not line breaks).
    static QStringList tableCells(const QString &line);
};

} // namespace tessaly

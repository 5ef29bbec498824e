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

#include <functional>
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

    // What one build of a note's sections leaves for the next: each section
    // with the hash of the items it was built from (64 bits, as the rendered
    // build's own test of a changed note; keeping the items themselves cost
    // a copy of every item of the note). A typed line changes one section of
    // a long note; the next build takes every other section from here
    // instead of grouping and chunking all of the note again. The result is
    // that of a build from nothing.
    class Reuse {
    public:
        void clear();
        // Whether it holds no build.
        bool isEmpty() const { return !m_valid; }
        // Keeps the section, as the caller finished it after the build, for
        // the next builds that take it over.
        void update(const RenderedSection &section);

    private:
        friend class SectionBuilder;
        struct Built {
            quint64 itemsHash = 0;
            qsizetype itemCount = 0;
            bool hasContent = false;
            std::optional<RenderedSection> section;
        };
        // What every section's build also depended on.
        QSet<QString> m_hidden;
        QStringList m_categoryOrder;
        QSet<QString> m_uplifted;
        bool m_valid = false;
        std::unordered_map<SectionKey, Built> m_built;
    };
    // Applied to each newly built section (not to those taken from a Reuse,
    // which were finished when built): what the caller adds to a section.
    using Finish = std::function<void(RenderedSection &)>;

    // The note's items in sortOrder, the hidden and uplifted category keys
    // and the order of summary groups; the sections in display order. With
    // `reuse`, sections whose items are those of the last build through it
    // are taken from there, and it then holds this build. Every section's
    // chunks read their items from `items` (shared, not copied): one taken
    // over is rebound to it, so that no older build's list is kept. A
    // section taken over keeps its identities (BuildIdentity); one built
    // anew gets those of the last build's groups it equals, and within a
    // changed group those of the equal leading chunks, so that what is made
    // from them can tell the unchanged ones.
    static QList<RenderedSection> buildSections(const QList<NoteItem> &items, const QSet<QString> &hidden,
                                                const QStringList &categoryOrder, const QSet<QString> &uplifted,
                                                Reuse *reuse = nullptr, const Finish &finish = {});

    // The group pass for one section; none when the section is dropped. Its
    // chunks read the items given.
    static std::optional<RenderedSection> buildSection(const SectionKey &heading, const ItemsBySection &itemsBySection,
                                                       const QSet<QString> &uplifted, const QStringList &categoryOrder,
                                                       const SectionKeys &sectionsWithContent);
    // The same for the section's items; `hasContent` tells whether it has
    // any item but empty lines, hidden ones included.
    static std::optional<RenderedSection> buildSection(const SectionKey &heading, const QList<NoteItem> &items,
                                                       const QSet<QString> &uplifted, const QStringList &categoryOrder,
                                                       bool hasContent);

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

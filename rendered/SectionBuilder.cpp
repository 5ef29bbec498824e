#include "SectionBuilder.h"

#include "rendered/TableSplit.h"
#include "storage/Hasher.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace tessaly {

namespace {

const QString calloutPrefix = QStringLiteral("callout:");

// The key an item is hidden and uplifted under: a callout with an id only
// ever under "callout:" + id.
QString categoryKey(const NoteItem &item)
{
    if (item.type == ItemType::callout && item.calloutId)
        return calloutPrefix + *item.calloutId;
    return item.type.filterCategory().value_or(item.type).rawValue();
}

bool isEmptyPlainText(const NoteItem &item) { return item.type == ItemType::plainText && item.content.isEmpty(); }

using Source = ChunkItems::Source;
using SourcePointer = ChunkItems::SourcePointer;
// Items of a section as their indices in its Source.
using Indices = QList<qint32>;

// A Source over `items`, at `positions` when given; its layout is filled as
// its chunks are made.
QExplicitlySharedDataPointer<Source> sourceOver(const QList<NoteItem> &items, const QList<qint32> &positions = {})
{
    QExplicitlySharedDataPointer<Source> source(new Source);
    source->items = items;
    source->positions = positions;
    return source;
}

// 0, 1, ... count - 1.
Indices allIndices(qsizetype count)
{
    Indices indices(count);
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

// The end of the stretch of `indices` from `start` whose items `belongs`
// accepts, the first item always included.
template <typename Belongs>
qsizetype runEnd(const Source &source, const Indices &indices, qsizetype start, Belongs belongs)
{
    qsizetype end = start + 1;
    while (end < indices.size() && belongs(source.item(indices.at(end))))
        ++end;
    return end;
}

// The chunks of the items at `indices`, their items laid out at the end of
// the source's layout.
QList<Chunk> chunksOf(Source &source, const Indices &indices)
{
    const SourcePointer shared(&source);
    QList<Chunk> chunks;
    qsizetype i = 0;
    while (i < indices.size()) {
        const NoteItem &first = source.item(indices.at(i));
        const auto sameBlockOfType = [&first](ItemType type) {
            return [&first, type](const NoteItem &next) {
                return next.type == type && next.blockGroupId && next.blockGroupId == first.blockGroupId;
            };
        };
        Chunk chunk;
        qsizetype end = i + 1;
        const bool inBlock = first.blockGroupId.has_value();
        switch (first.type) {
        case ItemType::highlight:
        case ItemType::question:
        case ItemType::quotation:
        case ItemType::callout:
        case ItemType::math:
        case ItemType::stock:
            if (inBlock) {
                end = runEnd(source, indices, i, sameBlockOfType(first.type));
                chunk.kind = first.type == ItemType::math    ? Chunk::Kind::mathBlock
                             : first.type == ItemType::stock ? Chunk::Kind::stockBlock
                                                             : Chunk::Kind::calloutBlock;
                chunk.setName(first.blockName);
            }
            break;
        case ItemType::code:
            chunk.kind = Chunk::Kind::codeBlock;
            if (inBlock) {
                end = runEnd(source, indices, i, sameBlockOfType(ItemType::code));
                chunk.setLanguage(first.languageHint);
                chunk.setName(first.blockName);
            }
            break;
        case ItemType::table:
            chunk.kind = Chunk::Kind::tableBlock;
            chunk.setColumns(SectionBuilder::tableCells(first.content));
            if (inBlock) {
                end = runEnd(source, indices, i, sameBlockOfType(ItemType::table));
                chunk.setName(first.blockName);
            } else {
                end = runEnd(source, indices, i, [](const NoteItem &next) {
                    return next.type == ItemType::table && !next.blockGroupId;
                });
            }
            break;
        default:
            break;
        }
        if (chunk.kind == Chunk::Kind::loose && first.blockName) {
            // A named block continues while name and block agree, whatever
            // the kinds of its items.
            chunk.kind = Chunk::Kind::namedBlock;
            chunk.setName(first.blockName);
            end = runEnd(source, indices, i, [&first](const NoteItem &next) {
                return next.blockName == first.blockName && next.blockGroupId == first.blockGroupId;
            });
        }
        const qsizetype place = source.order.size();
        for (qsizetype k = i; k < end; ++k)
            source.order.push_back(indices.at(k));
        chunk.items = ChunkItems(shared, place, end - i);
        chunks.push_back(std::move(chunk));
        i = end;
    }
    return chunks;
}

CategoryGroup summaryGroupOf(Source &source, const QString &key, const Indices &indices,
                             const QHash<QString, ItemType> &typeByKey, const QHash<QString, QString> &calloutIdByKey)
{
    CategoryGroup group;
    const auto type = typeByKey.constFind(key);
    if (type != typeByKey.constEnd())
        group.type = *type;
    else if (!indices.isEmpty())
        group.type = source.item(indices.first()).type;
    group.chunks = chunksOf(source, indices);
    group.isSummary = true;
    const auto calloutId = calloutIdByKey.constFind(key);
    if (calloutId != calloutIdByKey.constEnd())
        group.calloutId = *calloutId;
    return group;
}

// The group pass over the first `count` items of the source, the
// section's.
std::optional<RenderedSection> sectionOf(const SectionBuilder::SectionKey &heading, Source &source,
                                         qsizetype count, const QSet<QString> &uplifted,
                                         const QStringList &categoryOrder, bool hasContent)
{
    std::array<bool, ItemType::count> upliftedTypes{};
    for (const QString &name : uplifted) {
        if (const auto type = ItemType::fromRawValue(name))
            upliftedTypes[type->tag()] = true;
    }

    struct Run {
        ItemType type;
        std::optional<QString> calloutId;
        Indices indices;
        qint64 start = 0;
    };
    std::optional<Run> current;
    QList<Run> runs;
    QStringList summaryKeys; // in order of first appearance
    QHash<QString, ItemType> typeByKey;
    QHash<QString, QString> calloutIdByKey;
    QHash<QString, Indices> summaryIndices;

    const auto finishRun = [&] {
        if (current) {
            runs.push_back(std::move(*current));
            current.reset();
        }
    };

    for (qsizetype position = 0; position < count; ++position) {
        const NoteItem &item = source.item(position);
        if (isEmptyPlainText(item))
            continue; // counts in the positions, joins and ends no run
        const bool idCallout = item.type == ItemType::callout && item.calloutId;
        const bool summary = idCallout ? uplifted.contains(calloutPrefix + *item.calloutId)
                                       : upliftedTypes[item.type.tag()];
        if (summary) {
            finishRun();
            const QString key = idCallout ? calloutPrefix + *item.calloutId : item.type.rawValue();
            if (!summaryIndices.contains(key)) {
                summaryKeys.push_back(key);
                typeByKey.insert(key, item.type);
                if (item.calloutId)
                    calloutIdByKey.insert(key, *item.calloutId);
            }
            summaryIndices[key].push_back(qint32(position));
            continue;
        }
        if (current && current->type == item.type && current->calloutId == item.calloutId) {
            current->indices.push_back(qint32(position));
        } else {
            finishRun();
            current = Run{item.type, item.calloutId, {qint32(position)}, position};
        }
    }
    finishRun();

    QList<CategoryGroup> groups;
    for (const QString &key : summaryKeys)
        groups.push_back(summaryGroupOf(source, key, summaryIndices.take(key), typeByKey, calloutIdByKey));
    QHash<QString, qint64> runsByKey;
    for (Run &run : runs) {
        CategoryGroup group;
        group.type = run.type;
        group.chunks = chunksOf(source, run.indices);
        run.indices = {};
        group.calloutId = run.calloutId;
        group.sourcePosition = run.start;
        group.isSummary = false;
        group.runIndex = runsByKey[group.key()]++;
        groups.push_back(std::move(group));
    }

    std::stable_sort(groups.begin(), groups.end(), [&](const CategoryGroup &a, const CategoryGroup &b) {
        return SectionBuilder::groupPrecedes(a, b, categoryOrder);
    });

    if (!groups.isEmpty())
        return RenderedSection{heading, groups};
    // A heading with nothing under it still shows; one whose content is all
    // hidden does not.
    if (!heading || hasContent)
        return std::nullopt;
    return RenderedSection{heading, {}};
}

// The section, taken over by a build whose items are `items`, the
// section's at `positions`: its chunks read the same places of a new
// Source over them, so that it keeps no older build's list. The items read
// are equal (the section is taken over for their hash); the value and the
// identities are kept.
RenderedSection rebound(const RenderedSection &section, const QList<NoteItem> &items, const QList<qint32> &positions)
{
    const Source *was = nullptr;
    for (const CategoryGroup &group : section.categoryGroups) {
        for (const Chunk &chunk : group.chunks) {
            if ((was = chunk.items.source()))
                break;
        }
        if (was)
            break;
    }
    if (!was || (was->items.constData() == items.constData() && was->positions == positions))
        return section;
    QExplicitlySharedDataPointer<Source> made = sourceOver(items, positions);
    made->order = was->order;
    const SourcePointer source(made.data());
    // New lists of groups and chunks: the section's own may be shown.
    RenderedSection result = section;
    for (CategoryGroup &group : result.categoryGroups) {
        for (Chunk &chunk : group.chunks) {
            if (chunk.items.source() == was)
                chunk.items = chunk.items.rebound(source);
        }
    }
    return result;
}

// Gives the group the identities of `was`, equal to it: its own, and its
// chunks' in order.
void takeIdentities(CategoryGroup &group, const CategoryGroup &was)
{
    group.identity = was.identity;
    for (qsizetype c = 0; c < group.chunks.size(); ++c)
        group.chunks[c].identity = was.chunks.at(c).identity;
}

// Gives every group of a section built anew that equals one of the same
// identity in the last build of the section that group's identity, and in
// the groups that changed every chunk, from the start, equal to the one at
// the same place that chunk's: what is made from them tells them unchanged.
// The values stay the new ones, which read this build's items.
void shareUnchanged(RenderedSection &section, const RenderedSection &last)
{
    QHash<QString, qsizetype> lastById;
    lastById.reserve(last.categoryGroups.size());
    for (qsizetype g = last.categoryGroups.size() - 1; g >= 0; --g)
        lastById.insert(last.categoryGroups.at(g).id(), g); // the first of a repeated identity
    for (CategoryGroup &group : section.categoryGroups) {
        const auto found = lastById.constFind(group.id());
        if (found == lastById.cend())
            continue;
        const CategoryGroup &was = last.categoryGroups.at(*found);
        if (group == was) {
            takeIdentities(group, was);
            continue;
        }
        const qsizetype common = std::min(group.chunks.size(), was.chunks.size());
        for (qsizetype c = 0; c < common && group.chunks.at(c) == was.chunks.at(c); ++c)
            group.chunks[c].identity = was.chunks.at(c).identity;
    }
}

} // namespace

void SectionBuilder::Reuse::clear()
{
    m_valid = false;
    m_built.clear();
}

void SectionBuilder::Reuse::update(const RenderedSection &section)
{
    const auto found = m_built.find(section.heading);
    if (found != m_built.end() && found->second.section)
        found->second.section = section;
}

QList<RenderedSection> SectionBuilder::buildSections(const QList<NoteItem> &items, const QSet<QString> &hidden,
                                                     const QStringList &categoryOrder, const QSet<QString> &uplifted,
                                                     Reuse *reuse, const Finish &finish)
{
    QSet<QString> removedHeadings;
    for (const NoteItem &item : items) {
        if (item.type == ItemType::heading && item.isRemoved)
            removedHeadings.insert(item.content);
    }

    // Each section's items as positions in `items`, which its chunks read.
    using Positions = QList<qint32>;
    std::unordered_map<SectionKey, Positions> bySection;
    QList<SectionKey> order;
    QSet<QString> seenHeadings;
    QSet<QString> pendingHeadings;
    SectionKeys withContent;
    SectionKey lastContentKey;
    bool contentKnown = false;
    std::unordered_map<SectionKey, Positions>::value_type *lastEntry = nullptr;

    for (qsizetype position = 0; position < items.size(); ++position) {
        const NoteItem &item = items.at(position);
        if (item.sectionHeading && removedHeadings.contains(*item.sectionHeading))
            continue;
        if (item.isRemoved)
            continue;
        switch (item.type) {
        case ItemType::heading: {
            seenHeadings.insert(item.content);
            const auto entry = bySection.find(item.content);
            if (entry != bySection.end()) {
                // A repeated heading starts no section of its own; one whose
                // items came first takes its place now.
                if (pendingHeadings.remove(item.content))
                    order.push_back(item.content);
            } else {
                order.push_back(item.content);
                bySection.emplace(item.content, Positions());
            }
            continue;
        }
        case ItemType::completion:
        case ItemType::move:
        case ItemType::comment:
        case ItemType::hardBreak:
        case ItemType::find:
            continue;
        case ItemType::task:
            break; // a completed task stays
        default:
            if (item.isCompleted)
                continue;
        }

        const SectionKey &key = item.sectionHeading;
        // Counted before the hidden test: a section whose items are all
        // hidden disappears instead of showing empty.
        if (!isEmptyPlainText(item) && !(contentKnown && key == lastContentKey)) {
            withContent.insert(key);
            lastContentKey = key;
            contentKnown = true;
        }
        if (!hidden.isEmpty() && hidden.contains(categoryKey(item)))
            continue;

        // Items of one section mostly follow each other: the section found
        // last is tried before the table.
        if (lastEntry && key == lastEntry->first) {
            lastEntry->second.push_back(qint32(position));
            continue;
        }
        const auto entry = bySection.find(key);
        if (entry != bySection.end()) {
            entry->second.push_back(qint32(position));
            lastEntry = &*entry;
        } else if (key && !seenHeadings.contains(*key)) {
            // Before its heading (a moved item): waits for the heading.
            bySection.emplace(key, Positions{qint32(position)});
            pendingHeadings.insert(*key);
        } else {
            order.push_back(key);
            bySection.emplace(key, Positions{qint32(position)});
        }
    }

    // What was built last holds only while everything a section's build
    // reads besides its items is the same.
    if (reuse
        && (!reuse->m_valid || reuse->m_hidden != hidden || reuse->m_categoryOrder != categoryOrder
            || reuse->m_uplifted != uplifted)) {
        reuse->clear();
        reuse->m_hidden = hidden;
        reuse->m_categoryOrder = categoryOrder;
        reuse->m_uplifted = uplifted;
    }
    std::unordered_map<SectionKey, Reuse::Built> built;
    QList<RenderedSection> sections;
    for (const SectionKey &key : order) {
        static const Positions none;
        const auto entry = bySection.find(key);
        const Positions &positions = entry != bySection.end() ? entry->second : none;
        const bool hasContent = withContent.count(key) > 0;
        std::optional<RenderedSection> section;
        bool found = false;
        const RenderedSection *lastSection = nullptr;
        quint64 itemsHash = 0;
        if (reuse) {
            Hasher hasher;
            for (qsizetype p : positions)
                items.at(p).hash(hasher);
            itemsHash = hasher.finalize();
            auto last = reuse->m_built.find(key);
            if (last != reuse->m_built.end() && last->second.section)
                lastSection = &*last->second.section;
            if (last != reuse->m_built.end() && last->second.hasContent == hasContent
                && last->second.itemCount == qsizetype(positions.size()) && last->second.itemsHash == itemsHash) {
                if (last->second.section)
                    last->second.section = rebound(*last->second.section, items, positions);
                section = last->second.section;
                built.emplace(key, std::move(last->second));
                reuse->m_built.erase(last);
                found = true;
            }
        }
        if (!found) {
            const QExplicitlySharedDataPointer<Source> source = sourceOver(items, positions);
            section = sectionOf(key, *source, positions.size(), uplifted, categoryOrder, hasContent);
            if (section && lastSection)
                shareUnchanged(*section, *lastSection);
            if (section && finish)
                finish(*section);
            if (reuse)
                built.emplace(key, Reuse::Built{itemsHash, qsizetype(positions.size()), hasContent, section});
        }
        if (section)
            sections.push_back(std::move(*section));
    }
    if (reuse) {
        reuse->m_built = std::move(built);
        reuse->m_valid = true;
    }
    return sections;
}

std::optional<RenderedSection> SectionBuilder::buildSection(const SectionKey &heading,
                                                            const ItemsBySection &itemsBySection,
                                                            const QSet<QString> &uplifted,
                                                            const QStringList &categoryOrder,
                                                            const SectionKeys &sectionsWithContent)
{
    const auto entry = itemsBySection.find(heading);
    return buildSection(heading, entry != itemsBySection.end() ? entry->second : QList<NoteItem>(), uplifted,
                        categoryOrder, sectionsWithContent.count(heading) > 0);
}

std::optional<RenderedSection> SectionBuilder::buildSection(const SectionKey &heading, const QList<NoteItem> &items,
                                                            const QSet<QString> &uplifted,
                                                            const QStringList &categoryOrder, bool hasContent)
{
    const QExplicitlySharedDataPointer<Source> source = sourceOver(items);
    return sectionOf(heading, *source, items.size(), uplifted, categoryOrder, hasContent);
}

CategoryGroup SectionBuilder::summaryGroup(const QString &key, const QList<NoteItem> &items,
                                           const QHash<QString, ItemType> &typeByKey,
                                           const QHash<QString, QString> &calloutIdByKey)
{
    const QExplicitlySharedDataPointer<Source> source = sourceOver(items);
    return summaryGroupOf(*source, key, allIndices(items.size()), typeByKey, calloutIdByKey);
}

bool SectionBuilder::groupPrecedes(const CategoryGroup &a, const CategoryGroup &b, const QStringList &categoryOrder)
{
    if (a.sourcePosition)
        return b.sourcePosition && *a.sourcePosition < *b.sourcePosition;
    if (b.sourcePosition)
        return true;
    if (!categoryOrder.isEmpty()) {
        const auto rank = [&](const CategoryGroup &group) {
            const qsizetype index = categoryOrder.indexOf(group.key());
            return index < 0 ? std::numeric_limits<qsizetype>::max() : index;
        };
        const qsizetype i = rank(a);
        const qsizetype j = rank(b);
        if (i != j)
            return i < j;
    }
    return a.type.defaultDisplayOrder() < b.type.defaultDisplayOrder();
}

QList<Chunk> SectionBuilder::buildChunks(const QList<NoteItem> &items)
{
    const QExplicitlySharedDataPointer<Source> source = sourceOver(items);
    return chunksOf(*source, allIndices(items.size()));
}

QStringList SectionBuilder::tableCells(const QString &line)
{
    return TableSplit::cells(line);
}

} // namespace tessaly

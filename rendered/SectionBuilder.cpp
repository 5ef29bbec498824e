#include "SectionBuilder.h"

#include "rendered/TableSplit.h"
#include "storage/Hasher.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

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

// The end of the stretch of items from `start` that `belongs` accepts,
// the first item always included.
template <typename Belongs>
qsizetype runEnd(const QList<NoteItem> &items, qsizetype start, Belongs belongs)
{
    qsizetype end = start + 1;
    while (end < items.size() && belongs(items.at(end)))
        ++end;
    return end;
}

// Takes over from the last build of the section every group equal to one of
// the same identity there, and in the groups that changed every chunk, from
// the start, equal to the one at the same place.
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
            group = was;
            continue;
        }
        const qsizetype common = std::min(group.chunks.size(), was.chunks.size());
        for (qsizetype c = 0; c < common && group.chunks.at(c) == was.chunks.at(c); ++c)
            group.chunks[c] = was.chunks.at(c);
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

    // Each section's items as positions in `items`: copied only for the
    // sections that are built anew.
    using Positions = std::vector<qsizetype>;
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
            lastEntry->second.push_back(position);
            continue;
        }
        const auto entry = bySection.find(key);
        if (entry != bySection.end()) {
            entry->second.push_back(position);
            lastEntry = &*entry;
        } else if (key && !seenHeadings.contains(*key)) {
            // Before its heading (a moved item): waits for the heading.
            bySection.emplace(key, Positions{position});
            pendingHeadings.insert(*key);
        } else {
            order.push_back(key);
            bySection.emplace(key, Positions{position});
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
                section = last->second.section;
                built.emplace(key, std::move(last->second));
                reuse->m_built.erase(last);
                found = true;
            }
        }
        if (!found) {
            QList<NoteItem> sectionItems;
            sectionItems.reserve(qsizetype(positions.size()));
            for (qsizetype p : positions)
                sectionItems.push_back(items.at(p));
            section = buildSection(key, sectionItems, uplifted, categoryOrder, hasContent);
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

    std::array<bool, ItemType::count> upliftedTypes{};
    for (const QString &name : uplifted) {
        if (const auto type = ItemType::fromRawValue(name))
            upliftedTypes[type->tag()] = true;
    }

    struct Run {
        ItemType type;
        std::optional<QString> calloutId;
        QList<NoteItem> items;
        qint64 start = 0;
    };
    std::optional<Run> current;
    QList<Run> runs;
    QStringList summaryKeys; // in order of first appearance
    QHash<QString, ItemType> typeByKey;
    QHash<QString, QString> calloutIdByKey;
    QHash<QString, QList<NoteItem>> summaryItems;

    const auto finishRun = [&] {
        if (current) {
            runs.push_back(std::move(*current));
            current.reset();
        }
    };

    for (qsizetype position = 0; position < items.size(); ++position) {
        const NoteItem &item = items.at(position);
        if (isEmptyPlainText(item))
            continue; // counts in the positions, joins and ends no run
        const bool idCallout = item.type == ItemType::callout && item.calloutId;
        const bool summary = idCallout ? uplifted.contains(calloutPrefix + *item.calloutId)
                                       : upliftedTypes[item.type.tag()];
        if (summary) {
            finishRun();
            const QString key = idCallout ? calloutPrefix + *item.calloutId : item.type.rawValue();
            if (!summaryItems.contains(key)) {
                summaryKeys.push_back(key);
                typeByKey.insert(key, item.type);
                if (item.calloutId)
                    calloutIdByKey.insert(key, *item.calloutId);
            }
            summaryItems[key].push_back(item);
            continue;
        }
        if (current && current->type == item.type && current->calloutId == item.calloutId) {
            current->items.push_back(item);
        } else {
            finishRun();
            current = Run{item.type, item.calloutId, {item}, position};
        }
    }
    finishRun();

    QList<CategoryGroup> groups;
    for (const QString &key : summaryKeys)
        groups.push_back(summaryGroup(key, summaryItems.take(key), typeByKey, calloutIdByKey));
    QHash<QString, qint64> runsByKey;
    for (Run &run : runs) {
        CategoryGroup group;
        group.type = run.type;
        group.chunks = buildChunks(run.items);
        run.items = {};
        group.calloutId = run.calloutId;
        group.sourcePosition = run.start;
        group.isSummary = false;
        group.runIndex = runsByKey[group.key()]++;
        groups.push_back(std::move(group));
    }

    std::stable_sort(groups.begin(), groups.end(), [&](const CategoryGroup &a, const CategoryGroup &b) {
        return groupPrecedes(a, b, categoryOrder);
    });

    if (!groups.isEmpty())
        return RenderedSection{heading, groups};
    // A heading with nothing under it still shows; one whose content is all
    // hidden does not.
    if (!heading || hasContent)
        return std::nullopt;
    return RenderedSection{heading, {}};
}

CategoryGroup SectionBuilder::summaryGroup(const QString &key, const QList<NoteItem> &items,
                                           const QHash<QString, ItemType> &typeByKey,
                                           const QHash<QString, QString> &calloutIdByKey)
{
    CategoryGroup group;
    const auto type = typeByKey.constFind(key);
    if (type != typeByKey.constEnd())
        group.type = *type;
    else if (!items.isEmpty())
        group.type = items.first().type;
    group.chunks = buildChunks(items);
    group.isSummary = true;
    const auto calloutId = calloutIdByKey.constFind(key);
    if (calloutId != calloutIdByKey.constEnd())
        group.calloutId = *calloutId;
    return group;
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
    QList<Chunk> chunks;
    qsizetype i = 0;
    while (i < items.size()) {
        const NoteItem &first = items.at(i);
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
                end = runEnd(items, i, sameBlockOfType(first.type));
                chunk.kind = first.type == ItemType::math    ? Chunk::Kind::mathBlock
                             : first.type == ItemType::stock ? Chunk::Kind::stockBlock
                                                             : Chunk::Kind::calloutBlock;
                chunk.setName(first.blockName);
            }
            break;
        case ItemType::code:
            chunk.kind = Chunk::Kind::codeBlock;
            if (inBlock) {
                end = runEnd(items, i, sameBlockOfType(ItemType::code));
                chunk.setLanguage(first.languageHint);
                chunk.setName(first.blockName);
            }
            break;
        case ItemType::table:
            chunk.kind = Chunk::Kind::tableBlock;
            chunk.setColumns(tableCells(first.content));
            if (inBlock) {
                end = runEnd(items, i, sameBlockOfType(ItemType::table));
                chunk.setName(first.blockName);
            } else {
                end = runEnd(items, i, [](const NoteItem &next) {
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
            end = runEnd(items, i, [&first](const NoteItem &next) {
                return next.blockName == first.blockName && next.blockGroupId == first.blockGroupId;
            });
        }
        chunk.items = items.mid(i, end - i);
        chunks.push_back(std::move(chunk));
        i = end;
    }
    return chunks;
}

QStringList SectionBuilder::tableCells(const QString &line)
{
    return TableSplit::cells(line);
}

} // namespace tessaly

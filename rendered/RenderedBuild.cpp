/*
 * Hashes the items first; that hash and the preference hash then pick one of two paths. When both
 * match the last run, the sections shown stay, and are at most put together again from the Reuse
 * so that they read the new item list. Otherwise SectionBuilder makes the sections and the anchors
 * follow from them. The Reuse moves in with the input and comes back in the result on both paths.
 */
#include "RenderedBuild.h"

#include "storage/Hasher.h"

#include <algorithm>

namespace tessaly {

RenderedBuild::Result RenderedBuild::run(Input input)
{
    Result result;
    result.findDirectives = findDirectives(input.items, input.mapping, input.inlineFormattingDisabled);

    Hasher itemsHasher;
    // A non-const loop would detach a shared list, which copies the items and changes the address
    // that readOtherItems compares.
    for (const NoteItem &item : std::as_const(input.items))
        item.hashContent(itemsHasher);
    result.itemsHash = itemsHasher.finalize();
    result.prefHash = input.prefHash;
    if (result.itemsHash == input.lastItemsHash && input.prefHash == input.lastPrefHash) {
        // With an empty Reuse every section would have to be built anew, so an unchanged note then
        // keeps the sections it shows.
        if (!input.reuse.isEmpty() && readOtherItems(input.previous, input.items)) {
            // All taken from the Reuse, so read from these items.
            QList<RenderedSection> sections = SectionBuilder::buildSections(
                input.items, input.hidden, input.categoryOrder, input.uplifted, &input.reuse);
            // Sections that differ are dropped here and rebound stays false, so the caller keeps
            // its own.
            if (sameSections(sections, input.previous)) {
                result.sections = std::move(sections);
                result.rebound = true;
            }
        }
        result.reuse = std::move(input.reuse);
        return result;
    }
    result.rebuilt = true;
    // Only the sections whose items changed are built again; the others are
    // those of the last rebuild.
    result.sections = SectionBuilder::buildSections(
        input.items, input.hidden, input.categoryOrder, input.uplifted, &input.reuse,
        [&result](RenderedSection &section) { result.fresh.insert(section.heading); });
    result.sectionsChanged = !sameSections(result.sections, input.previous);
    result.anchors = anchors(result.sections);
    result.reuse = std::move(input.reuse);
    return result;
}

QList<FindDirective> RenderedBuild::findDirectives(const QList<NoteItem> &items, const PrefixMapping &mapping,
                                                   bool inlineFormattingDisabled)
{
    QList<FindDirective> directives;
    for (const NoteItem &item : items) {
        if (item.type == ItemType::find && !item.isRemoved && !item.content.isEmpty())
            directives.push_back(FindDirective(item.content, mapping, int(item.lineNumber), inlineFormattingDisabled));
    }
    return directives;
}

bool RenderedBuild::readOtherItems(const QList<RenderedSection> &sections, const QList<NoteItem> &items)
{
    for (const RenderedSection &section : sections) {
        for (const CategoryGroup &group : section.categoryGroups) {
            for (const Chunk &chunk : group.chunks) {
                // The first chunk with a source decides for all. Lists that share their data have
                // the same constData address, so this tells sharing, not equal content: an equal
                // list fetched separately counts as another.
                if (const ChunkItems::Source *source = chunk.items.source())
                    return source->items.constData() != items.constData();
            }
        }
    }
    return false;
}

bool RenderedBuild::sameSections(const QList<RenderedSection> &sections, const QList<RenderedSection> &previous)
{
    // Sections taken over are told by their identity, without reading their
    // items again.
    return std::equal(sections.cbegin(), sections.cend(), previous.cbegin(), previous.cend(),
                      [](const RenderedSection &a, const RenderedSection &b) { return a.isSameAs(b); });
}

RenderedBuild::Anchors RenderedBuild::anchors(const QList<RenderedSection> &sections)
{
    Anchors anchors;
    for (const RenderedSection &section : sections) {
        for (const CategoryGroup &group : section.categoryGroups) {
            for (const Chunk &chunk : group.chunks) {
                const qint64 anchor = chunk.firstLine();
                for (const NoteItem &item : chunk.items)
                    anchors.emplace_back(item.lineNumber, anchor);
            }
        }
    }
    // A line shown twice anchors where it was met last.
    std::stable_sort(anchors.begin(), anchors.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Working from the back keeps the entry met last: (3,1), (5,5), (3,7) sort to (3,1), (3,7),
    // (5,5), and the reverse pass leaves (3,7), (5,5) at the tail.
    const auto last = std::unique(anchors.rbegin(), anchors.rend(),
                                  [](const auto &a, const auto &b) { return a.first == b.first; });
    // base() points at the first entry kept, so the leftovers are what lies before it.
    anchors.erase(anchors.begin(), last.base());
    return anchors;
}

} // namespace tessaly

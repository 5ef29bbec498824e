#include "SyncEngine.h"

#include "Hasher.h"

#include "TessalyCore/InlineFormatter.h"

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

using MatchKind = FuzzyMatcher::MatchResult::Kind;

struct Candidate {
    int itemIndex;
    QString content;
    QStringList tokens;
};

struct NamedCandidate {
    QString name;
    QList<int> itemIndices;
    QStringList tokens;
};

// The working tables of one sync, keyed by item kind so that a completion
// line only ever looks at items of its own target kind.
class SyncRun {
public:
    SyncRun(const FuzzyMatcher &matcher, qint64 noteId, bool inlineFormattingDisabled)
        : m_matcher(matcher)
        , m_noteId(noteId)
        , m_inlineFormattingDisabled(inlineFormattingDisabled)
    {
    }

    void run(const QList<ProcessedItem> &processed);

    QList<NoteItem> items;
    QMap<int, bool> completionResults;

private:
    QString displayText(const QString &text) const
    {
        return m_inlineFormattingDisabled ? text : InlineFormatter::parse(text).text;
    }
    QStringList tokens(const QString &text) const { return m_matcher.tokenize(displayText(text)); }
    bool isIgnored(const ProcessedItem &e) const { return m_breakLine && e.lineNumber < *m_breakLine; }
    NoteItem itemFrom(const ProcessedItem &e);
    void addRegularItems(const QList<ProcessedItem> &processed);
    void collectNamedBlocks();
    void resolveLines(const QList<ProcessedItem> &processed);
    bool resolveCompletion(const ProcessedItem &e, const QString &query);
    bool resolveMove(const ProcessedItem &e, const QString &query, const std::optional<QString> &currentSection);
    // The unique match among the entries that pass `keep`; -1 when none or several.
    template <typename Entry, typename Keep>
    int uniqueMatch(const QString &query, const QList<Entry> &entries, Keep keep) const;
    bool isOpenBefore(int index, int line) const
    {
        const NoteItem &i = items[index];
        return !i.isCompleted && !i.isRemoved && i.lineNumber < line;
    }
    bool isNotRemovedBefore(int index, int line) const
    {
        const NoteItem &i = items[index];
        return !i.isRemoved && i.lineNumber < line;
    }

    const FuzzyMatcher &m_matcher;
    const qint64 m_noteId;
    const bool m_inlineFormattingDisabled;
    std::optional<int> m_breakLine;
    qint64 m_sortOrder = 0;
    std::array<QList<Candidate>, ItemType::count> m_candidates;
    std::array<QList<NamedCandidate>, ItemType::count> m_named;
    QSet<QString> m_usedBlockNames;
    QSet<int> m_usedHeadings;
};

NoteItem SyncRun::itemFrom(const ProcessedItem &e)
{
    NoteItem item;
    item.noteId = m_noteId;
    item.type = e.type;
    item.content = e.content;
    item.lineNumber = e.lineNumber;
    item.sortOrder = m_sortOrder++;
    return item;
}

void SyncRun::run(const QList<ProcessedItem> &processed)
{
    for (auto it = processed.crbegin(); it != processed.crend(); ++it) {
        if (it->type == ItemType::hardBreak) {
            m_breakLine = it->lineNumber;
            break;
        }
    }
    addRegularItems(processed);
    collectNamedBlocks();
    resolveLines(processed);
}

void SyncRun::addRegularItems(const QList<ProcessedItem> &processed)
{
    std::optional<QString> section;
    for (const ProcessedItem &e : processed) {
        if (e.isBlockDelimiter)
            continue;
        switch (e.type) {
        case ItemType::heading:
            section = e.content;
            break;
        case ItemType::hardBreak:
            section.reset();
            continue;
        case ItemType::completion:
        case ItemType::move:
        case ItemType::comment:
            continue;
        default:
            break;
        }
        const bool ignored = isIgnored(e);
        if (e.type != ItemType::plainText && !ignored && !e.content.isEmpty())
            m_candidates[e.type.tag()].push_back({int(items.size()), e.content, tokens(e.content)});
        NoteItem item = itemFrom(e);
        item.sectionHeading = section;
        item.isIgnored = ignored;
        item.isBlock = e.isBlock;
        item.blockGroupId = e.blockGroupId;
        item.blockName = e.blockName;
        item.languageHint = e.languageHint;
        item.indentLevel = e.indentLevel;
        item.calloutId = e.calloutId;
        items.push_back(std::move(item));
    }
}

void SyncRun::collectNamedBlocks()
{
    // Blocks of one kind and name anywhere in the note form one candidate.
    std::array<QHash<QString, int>, ItemType::count> positions;
    for (int i = 0; i < items.size(); ++i) {
        const NoteItem &item = items[i];
        std::optional<QString> name = item.blockName;
        if (!name && item.type == ItemType::table)
            name = item.languageHint;
        if (!name || item.isIgnored)
            continue;
        const int kind = item.type.tag();
        const auto found = positions[kind].constFind(*name);
        if (found != positions[kind].constEnd()) {
            m_named[kind][*found].itemIndices.push_back(i);
        } else {
            positions[kind].insert(*name, int(m_named[kind].size()));
            m_named[kind].push_back({*name, {i}, tokens(*name)});
        }
    }
}

template <typename Entry, typename Keep>
int SyncRun::uniqueMatch(const QString &query, const QList<Entry> &entries, Keep keep) const
{
    QList<int> kept;
    QList<QStringList> tokenLists;
    for (int i = 0; i < entries.size(); ++i) {
        if (keep(entries[i])) {
            kept.push_back(i);
            tokenLists.push_back(entries[i].tokens);
        }
    }
    const auto result = m_matcher.bestMatch(query, tokenLists);
    return result.kind == MatchKind::unique ? kept[result.indices.first()] : -1;
}

void SyncRun::resolveLines(const QList<ProcessedItem> &processed)
{
    std::optional<QString> section;
    for (const ProcessedItem &e : processed) {
        if (e.isBlockDelimiter)
            continue;
        if (e.type == ItemType::heading) {
            section = e.content;
            continue;
        }
        if (e.type == ItemType::hardBreak) {
            section.reset();
            continue;
        }
        if (e.type != ItemType::completion && e.type != ItemType::move)
            continue;
        NoteItem item = itemFrom(e);
        item.sectionHeading = section;
        if (isIgnored(e)) {
            item.isIgnored = true;
        } else if (e.content.isEmpty()) {
            item.isIgnored = true;
            completionResults.insert(e.lineNumber, false);
        } else {
            const QString query = displayText(e.content);
            const bool matched = e.type == ItemType::completion ? resolveCompletion(e, query)
                                                                 : resolveMove(e, query, section);
            completionResults.insert(e.lineNumber, matched);
            item.isCompleted = matched;
        }
        items.push_back(std::move(item));
    }
}

bool SyncRun::resolveCompletion(const ProcessedItem &e, const QString &query)
{
    const ItemType target = e.completionTarget.value_or(ItemType::task);
    // Naming a kind, even task, takes the item out rather than ticking it off.
    auto mark = [&](int index) {
        if (e.completionTarget)
            items[index].isRemoved = true;
        else
            items[index].isCompleted = true;
    };
    const int line = e.lineNumber;

    const QList<NamedCandidate> &named = m_named[target.tag()];
    const int block = uniqueMatch(query, named, [&](const NamedCandidate &c) {
        if (m_usedBlockNames.contains(c.name))
            return false;
        return std::any_of(c.itemIndices.begin(), c.itemIndices.end(),
                           [&](int i) { return isOpenBefore(i, line); });
    });
    if (block >= 0) {
        m_usedBlockNames.insert(named[block].name);
        for (int i : named[block].itemIndices)
            mark(i);
        return true;
    }

    const QList<Candidate> &singles = m_candidates[target.tag()];
    const int single = uniqueMatch(query, singles, [&](const Candidate &c) { return isOpenBefore(c.itemIndex, line); });
    if (single < 0)
        return false;
    mark(singles[single].itemIndex);
    return true;
}

bool SyncRun::resolveMove(const ProcessedItem &e, const QString &query, const std::optional<QString> &currentSection)
{
    const QList<Candidate> &headings = m_candidates[ItemType(ItemType::heading).tag()];
    const int line = e.lineNumber;

    std::optional<QString> destination = currentSection;
    if (e.moveDestination) {
        // Any heading may be the destination, also one further down or removed.
        const int found = uniqueMatch(displayText(*e.moveDestination), headings, [](const Candidate &) { return true; });
        if (found < 0)
            return false;
        destination = headings[found].content;
    }

    if (!e.completionTarget) {
        // Section move: the heading's items go under the destination and the
        // heading itself is taken out.
        const int found = uniqueMatch(query, headings, [&](const Candidate &c) {
            return !m_usedHeadings.contains(c.itemIndex) && items[c.itemIndex].lineNumber < line;
        });
        if (found < 0)
            return false;
        const Candidate &heading = headings[found];
        m_usedHeadings.insert(heading.itemIndex);
        for (NoteItem &item : items) {
            if (item.type != ItemType::heading && item.sectionHeading == heading.content)
                item.sectionHeading = destination;
        }
        items[heading.itemIndex].isRemoved = true;
        return true;
    }

    const int kind = e.completionTarget->tag();
    const QList<NamedCandidate> &named = m_named[kind];
    const int block = uniqueMatch(query, named, [&](const NamedCandidate &c) {
        return std::any_of(c.itemIndices.begin(), c.itemIndices.end(),
                           [&](int i) { return isNotRemovedBefore(i, line); });
    });
    if (block >= 0) {
        for (int i : named[block].itemIndices)
            items[i].sectionHeading = destination;
        return true;
    }
    const QList<Candidate> &singles = m_candidates[kind];
    const int single =
        uniqueMatch(query, singles, [&](const Candidate &c) { return isNotRemovedBefore(c.itemIndex, line); });
    if (single < 0)
        return false;
    items[singles[single].itemIndex].sectionHeading = destination;
    return true;
}

} // namespace

SyncEngine::SyncEngine(const PrefixMapping &prefixMapping)
    : m_parser(prefixMapping)
{
}

SyncEngine::Result SyncEngine::sync(qint64 noteId, const QString &text, const QSet<ItemType> &lockedTypes,
                                    bool blocksDisabled, bool inlineFormattingDisabled)
{
    Result result;
    const QList<ParsedLine> parsed = m_parser.parse(text, lockedTypes, blocksDisabled);
    result.processedItems = m_blockParser.process(parsed, lockedTypes, blocksDisabled);

    SyncRun run(m_matcher, noteId, inlineFormattingDisabled);
    run.run(result.processedItems);
    result.items = std::move(run.items);
    result.completionResults = std::move(run.completionResults);

    Hasher hasher;
    for (const NoteItem &item : result.items)
        item.hashContent(hasher);
    const quint64 hash = hasher.finalize();
    {
        std::lock_guard lock(m_hashesMutex);
        result.changed = recordHash(m_lastSyncHashes, noteId, hash);
    }
    return result;
}

void SyncEngine::forget(qint64 noteId)
{
    std::lock_guard lock(m_hashesMutex);
    m_lastSyncHashes.remove(noteId);
}

bool SyncEngine::recordHash(QHash<qint64, quint64> &table, qint64 noteId, quint64 hash)
{
    const auto it = table.constFind(noteId);
    if (it != table.constEnd() && *it == hash)
        return false;
    table.insert(noteId, hash);
    return true;
}

} // namespace tessaly

#include "SyncEngine.h"

#include "AppDatabase.h"
#include "Hasher.h"

#include "TessalyCore/InlineFormatter.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaly {

namespace {

using MatchKind = FuzzyMatcher::MatchResult::Kind;

struct Candidate {
    int itemIndex;
    QString content;
    // Into the token buffer of the candidate's kind; filled on first use.
    std::span<const QStringView> tokens;
};

// All tokens of one kind's candidates in one buffer: thousands of tiny
// strings would cost more to allocate and free than to compare.
struct KindTokens {
    QString buffer;
    std::vector<QStringView> views;
};

// Every token of a kind's candidates, sorted, so that a query only tests the
// candidates holding a token that its rarest word begins. A candidate that
// matches must hold such a token, so the answer is the same as testing them
// all; the editor syncs 5,000-line notes after every pause, and testing every
// task for every completion line grows with their product.
struct TokenIndex {
    bool built = false;
    // The distinct tokens, sorted, with the candidates holding each and a
    // running count of holders. The views point into the candidates' tokens,
    // which stay put for the whole sync.
    std::vector<std::u16string_view> words;
    std::vector<std::vector<int>> holders;
    std::vector<size_t> holdersBefore; // one more entry than words
};

std::u16string_view view(QStringView s) { return {reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size())}; }

struct NamedCandidate {
    QString name;
    QList<int> itemIndices;
    QStringList tokens;
};

template <typename Entry>
void buildIndex(TokenIndex &index, const QList<Entry> &entries)
{
    std::unordered_map<std::u16string_view, size_t> ids;
    std::vector<std::u16string_view> words;
    std::vector<std::vector<int>> holders;
    for (int i = 0; i < entries.size(); ++i) {
        for (const auto &token : entries[i].tokens) {
            const auto [it, added] = ids.try_emplace(view(token), words.size());
            if (added) {
                words.push_back(it->first);
                holders.emplace_back();
            }
            std::vector<int> &list = holders[it->second];
            if (list.empty() || list.back() != i)
                list.push_back(i);
        }
    }
    std::vector<size_t> order(words.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return words[a] < words[b]; });
    index.holdersBefore.push_back(0);
    for (size_t i : order) {
        index.words.push_back(words[i]);
        index.holdersBefore.push_back(index.holdersBefore.back() + holders[i].size());
        index.holders.push_back(std::move(holders[i]));
    }
    index.built = true;
}

// The section each line of a note falls under, followed line by line: a
// heading starts its own section, a hard break ends the current one.
class SectionTracker {
public:
    void follow(const ProcessedItem &e)
    {
        if (e.type == ItemType::heading)
            m_section = e.content;
        else if (e.type == ItemType::hardBreak)
            m_section.reset();
    }
    const std::optional<QString> &current() const { return m_section; }

private:
    std::optional<QString> m_section;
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
        return m_inlineFormattingDisabled ? text : InlineFormatter::stripMarkers(text);
    }
    QStringList tokens(const QString &text) const { return m_matcher.tokenize(displayText(text)); }
    bool isIgnored(const ProcessedItem &e) const { return m_breakLine && e.lineNumber < *m_breakLine; }
    NoteItem itemFrom(const ProcessedItem &e);
    void addRegularItems(const QList<ProcessedItem> &processed);
    void collectNamedBlocks();
    void resolveLines(const QList<ProcessedItem> &processed);
    bool resolveCompletion(const ProcessedItem &e, const QStringList &query);
    bool resolveMove(const ProcessedItem &e, const QStringList &query, const std::optional<QString> &currentSection);
    // The unique match among the entries that pass `keep`; -1 when none or
    // several. With an index, only entries that can match are tested.
    template <typename Entry, typename Keep>
    int uniqueMatch(const QStringList &queryTokens, const QList<Entry> &entries, Keep keep,
                    TokenIndex *index = nullptr) const;
    TokenIndex *indexOf(ItemType kind) { return &m_indexes[kind.tag()]; }
    // The kind's candidates, tokenized on first use: most notes have no
    // completion or move line for most kinds, and then their items are never
    // tokenized at all. Each is tokenized at most once per sync.
    const QList<Candidate> &candidates(ItemType kind)
    {
        QList<Candidate> &list = m_candidates[kind.tag()];
        if (m_tokenized[kind.tag()])
            return list;
        KindTokens &store = m_kindTokens[kind.tag()];
        QList<FuzzyMatcher::Span> spans;
        spans.reserve(list.size() * 8);
        std::vector<qsizetype> first;
        first.reserve(size_t(list.size()) + 1);
        qsizetype length = 0;
        for (const Candidate &c : list)
            length += c.content.size();
        store.buffer.reserve(length);
        for (const Candidate &c : list) {
            first.push_back(spans.size());
            FuzzyMatcher::tokenizeInto(displayText(c.content), store.buffer, spans);
        }
        first.push_back(spans.size());
        // Views only once the buffer is complete: it may move while it grows.
        store.views.reserve(size_t(spans.size()));
        for (const FuzzyMatcher::Span &span : spans)
            store.views.push_back(QStringView(store.buffer).mid(span.start, span.length));
        for (qsizetype i = 0; i < list.size(); ++i)
            list[i].tokens = std::span<const QStringView>(store.views.data() + first[i], size_t(first[i + 1] - first[i]));
        m_tokenized[kind.tag()] = true;
        return list;
    }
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
    std::array<TokenIndex, ItemType::count> m_indexes;
    std::array<bool, ItemType::count> m_tokenized{};
    std::array<KindTokens, ItemType::count> m_kindTokens;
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
    SectionTracker sections;
    for (const ProcessedItem &e : processed) {
        if (e.isBlockDelimiter)
            continue;
        sections.follow(e);
        switch (e.type) {
        case ItemType::hardBreak:
        case ItemType::completion:
        case ItemType::move:
        case ItemType::comment:
            continue;
        default:
            break;
        }
        const bool ignored = isIgnored(e);
        if (e.type != ItemType::plainText && !ignored && !e.content.isEmpty())
            m_candidates[e.type.tag()].push_back({int(items.size()), e.content, {}});
        NoteItem item = itemFrom(e);
        item.sectionHeading = sections.current();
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
int SyncRun::uniqueMatch(const QStringList &queryTokens, const QList<Entry> &entries, Keep keep, TokenIndex *index) const
{
    if (queryTokens.isEmpty())
        return -1;
    int found = -1;
    // False once a second match makes the answer ambiguous.
    auto test = [&](int i) {
        const Entry &entry = entries[i];
        if (std::empty(entry.tokens) || !keep(entry) || !FuzzyMatcher::prefixesInOrder(queryTokens, entry.tokens))
            return true;
        if (found >= 0)
            return false;
        found = i;
        return true;
    };
    if (!index || entries.size() < 16) {
        for (int i = 0; i < entries.size(); ++i) {
            if (!test(i))
                return -1;
        }
        return found;
    }

    if (!index->built)
        buildIndex(*index, entries);
    const auto &words = index->words;
    auto lower = [&](std::u16string_view key) {
        return size_t(std::lower_bound(words.begin(), words.end(), key) - words.begin());
    };
    // Tokens that begin with a word sort together, right from where the word
    // itself would stand; the rarest word gives the fewest entries to test.
    qsizetype rarest = 0;
    size_t fewest = std::numeric_limits<size_t>::max();
    for (qsizetype q = 0; q < queryTokens.size(); ++q) {
        const QString bound = queryTokens[q] + QChar(0xFFFF);
        const size_t count = index->holdersBefore[lower(view(bound))] - index->holdersBefore[lower(view(queryTokens[q]))];
        if (count < fewest) {
            fewest = count;
            rarest = q;
        }
    }
    const std::u16string_view word = view(queryTokens[rarest]);
    std::vector<int> possible;
    for (size_t w = lower(word); w < words.size() && words[w].substr(0, word.size()) == word; ++w)
        possible.insert(possible.end(), index->holders[w].begin(), index->holders[w].end());
    std::sort(possible.begin(), possible.end());
    possible.erase(std::unique(possible.begin(), possible.end()), possible.end());
    for (int i : possible) {
        if (!test(i))
            return -1;
    }
    return found;
}

void SyncRun::resolveLines(const QList<ProcessedItem> &processed)
{
    SectionTracker sections;
    for (const ProcessedItem &e : processed) {
        if (e.isBlockDelimiter)
            continue;
        sections.follow(e);
        if (e.type != ItemType::completion && e.type != ItemType::move)
            continue;
        NoteItem item = itemFrom(e);
        item.sectionHeading = sections.current();
        if (isIgnored(e)) {
            item.isIgnored = true;
        } else if (e.content.isEmpty()) {
            item.isIgnored = true;
            completionResults.insert(e.lineNumber, false);
        } else {
            // Tokenized once for the up to three matches of the line.
            const QStringList query = tokens(e.content);
            const bool matched = e.type == ItemType::completion ? resolveCompletion(e, query)
                                                                 : resolveMove(e, query, sections.current());
            completionResults.insert(e.lineNumber, matched);
            item.isCompleted = matched;
        }
        items.push_back(std::move(item));
    }
}

bool SyncRun::resolveCompletion(const ProcessedItem &e, const QStringList &query)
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

    const QList<Candidate> &singles = candidates(target);
    const int single = uniqueMatch(
        query, singles, [&](const Candidate &c) { return isOpenBefore(c.itemIndex, line); }, indexOf(target));
    if (single < 0)
        return false;
    mark(singles[single].itemIndex);
    return true;
}

bool SyncRun::resolveMove(const ProcessedItem &e, const QStringList &query,
                          const std::optional<QString> &currentSection)
{
    const QList<Candidate> &headings = candidates(ItemType::heading);
    const int line = e.lineNumber;

    std::optional<QString> destination = currentSection;
    if (e.moveDestination) {
        // Any heading may be the destination, also one further down or removed.
        const int found = uniqueMatch(
            tokens(*e.moveDestination), headings, [](const Candidate &) { return true; }, indexOf(ItemType::heading));
        if (found < 0)
            return false;
        destination = headings[found].content;
    }

    if (!e.completionTarget) {
        // Section move: the heading's items go under the destination and the
        // heading itself is taken out.
        const int found = uniqueMatch(
            query, headings,
            [&](const Candidate &c) {
                return !m_usedHeadings.contains(c.itemIndex) && items[c.itemIndex].lineNumber < line;
            },
            indexOf(ItemType::heading));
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
    const QList<Candidate> &singles = candidates(*e.completionTarget);
    const int single = uniqueMatch(
        query, singles, [&](const Candidate &c) { return isNotRemovedBefore(c.itemIndex, line); }, indexOf(*e.completionTarget));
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
    result.text = text;
    result.processedItems = m_blockParser.process(m_parser, text, lockedTypes, blocksDisabled);

    SyncRun run(m_matcher, noteId, inlineFormattingDisabled);
    run.items.reserve(result.processedItems.size());
    run.run(result.processedItems);
    result.items = std::move(run.items);
    result.completionResults = std::move(run.completionResults);

    Hasher hasher;
    hasher.reserve(result.items.size() * 160);
    for (const NoteItem &item : result.items)
        item.hashContent(hasher);
    result.itemsHash = hasher.finalize();
    result.changed = storedHash(noteId) != result.itemsHash;
    return result;
}

void SyncEngine::store(AppDatabase &database, Note &note, const Result &result)
{
    // Held across the write and the recording, so that the recorded hash is
    // that of the last write to commit.
    std::lock_guard storing(m_storeMutex);
    note.rawText = result.text;
    if (!note.id || storedHash(*note.id) != result.itemsHash)
        database.saveNoteWithItems(note, result.items);
    else
        database.saveNote(note);
    std::lock_guard lock(m_hashesMutex);
    m_storedHashes.insert(*note.id, result.itemsHash);
}

std::optional<Note> SyncEngine::store(AppDatabase &database, qint64 noteId, const Result &result)
{
    std::lock_guard storing(m_storeMutex);
    const bool withItems = storedHash(noteId) != result.itemsHash;
    std::optional<Note> saved = database.saveNoteText(noteId, result.text, withItems ? &result.items : nullptr);
    if (saved) {
        std::lock_guard lock(m_hashesMutex);
        m_storedHashes.insert(noteId, result.itemsHash);
    }
    return saved;
}

std::optional<quint64> SyncEngine::storedHash(qint64 noteId)
{
    std::lock_guard lock(m_hashesMutex);
    const auto it = m_storedHashes.constFind(noteId);
    if (it == m_storedHashes.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace tessaly

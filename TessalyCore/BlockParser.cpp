#include "BlockParser.h"

#include "LineText.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <utility>
#include <vector>

namespace tessaly {

namespace {

bool isBlank(const ParsedLine &line) { return LineText::isBlank(LineText::withoutLineEnd(line.rawText)); }

// The items being made, written in place into a list made at its largest
// size: every line gives at most one item (an opener, closer, hard break,
// content line or ordinary line). Appending them one by one took an
// out-of-line call and its checks per item (3 of 38 M instructions for 1 MB
// of notes).
class Items {
public:
    explicit Items(qsizetype lineCount) : m_items(lineCount), m_next(m_items.data()) {}

    ProcessedItem &add()
    {
        Q_ASSERT(m_next < m_items.constData() + m_items.size());
        return *m_next++;
    }
    QList<ProcessedItem> take()
    {
        m_items.resize(m_next - m_items.constData());
        return std::move(m_items);
    }

private:
    QList<ProcessedItem> m_items;
    ProcessedItem *m_next;
};

// The items being made, handed on one at a time: an item is complete when
// the next one is begun or the walk ends. Once the receiver wants no more,
// what follows is made in the one slot and dropped.
class StreamedItems {
public:
    explicit StreamedItems(const BlockParser::ItemSink &take) : m_take(take) {}

    ProcessedItem &add()
    {
        flush();
        m_current = ProcessedItem();
        m_hasCurrent = true;
        return m_current;
    }
    bool stopped() const { return m_stopped; }
    QList<ProcessedItem> take()
    {
        flush();
        return {};
    }

private:
    void flush()
    {
        if (m_hasCurrent && !m_stopped)
            m_stopped = !m_take(std::move(m_current));
        m_hasCurrent = false;
    }

    const BlockParser::ItemSink &m_take;
    ProcessedItem m_current;
    bool m_hasCurrent = false;
    bool m_stopped = false;
};

bool isStopped(const Items &) { return false; }
bool isStopped(const StreamedItems &items) { return items.stopped(); }

// A line that is read no more (an rvalue) gives its texts to the item
// instead of sharing them.
template <class ItemList, class Line>
void appendOrdinaryItem(ItemList &items, Line &&line)
{
    ProcessedItem &item = items.add();
    item.type = line.type;
    item.content = std::forward<Line>(line).content;
    item.lineNumber = line.lineNumber;
    item.completionTarget = line.completionTarget;
    item.isEscaped = line.isEscaped;
    item.moveDestination = std::forward<Line>(line).moveDestination;
    item.indentLevel = line.indentLevel;
    item.calloutId = std::forward<Line>(line).calloutId;
}

// The lines of a whole parsed note, given by the caller.
class ListedLines {
public:
    explicit ListedLines(const QList<ParsedLine> &lines) : m_lines(lines) {}

    qsizetype lineCount() const { return m_lines.size(); }
    bool has(qsizetype index) const { return index < m_lines.size(); }
    const ParsedLine &operator[](qsizetype index) const { return m_lines[index]; }
    const ParsedLine &take(qsizetype index) const { return m_lines[index]; }
    void release(qsizetype) {}

private:
    const QList<ParsedLine> &m_lines;
};

// The lines of a whole note parsed for this grouping alone: a line the walk
// has passed gives its texts to its item. Copying them cost an atomic count
// up and, when the lines went, one down per text (a sixth of all grouping).
class OwnedLines {
public:
    explicit OwnedLines(QList<ParsedLine> &&lines) : m_lines(std::move(lines)), m_data(m_lines.data()) {}

    qsizetype lineCount() const { return m_lines.size(); }
    bool has(qsizetype index) const { return index < m_lines.size(); }
    const ParsedLine &operator[](qsizetype index) const { return m_data[index]; }
    ParsedLine &&take(qsizetype index) { return std::move(m_data[index]); }
    void release(qsizetype) {}

private:
    QList<ParsedLine> m_lines;
    ParsedLine *m_data;
};

// The lines of a text, parsed as the walk first asks for them and dropped
// in runs once it has passed them: a few hundred lines are held, more only
// while a block or the search for a named block's closer spans them.
class ReadLines {
public:
    explicit ReadLines(MarkupParser::Reader &reader) : m_reader(reader)
    {
        m_lines.reserve(size_t(2 * runLength));
    }

    qsizetype lineCount() const { return m_reader.lineCount(); }
    bool has(qsizetype index) { return index < heldEnd() || readUpTo(index); }
    const ParsedLine &operator[](qsizetype index) const { return m_lines[size_t(index - m_first)]; }
    // Line `index`, which the walk reads no more.
    ParsedLine &&take(qsizetype index) { return std::move(m_lines[size_t(index - m_first)]); }
    // The walk reads no line before `index` again.
    void release(qsizetype index)
    {
        // Dropped in runs, so each held line moves at most about once and
        // the walk's step stays a comparison.
        const qsizetype passed = index - m_first;
        if (passed >= runLength && passed * 2 >= qsizetype(m_lines.size())) {
            m_lines.erase(m_lines.begin(), m_lines.begin() + std::min(passed, qsizetype(m_lines.size())));
            m_first = index;
        }
    }

private:
    static constexpr qsizetype runLength = 256;

    qsizetype heldEnd() const { return m_first + qsizetype(m_lines.size()); }
    // Reads lines a run at a time until line `index` is held or the text
    // ends; whether it is held.
    bool readUpTo(qsizetype index)
    {
        while (index >= heldEnd() && !m_reader.atEnd()) {
            for (qsizetype n = 0; n < runLength && !m_reader.atEnd(); ++n)
                m_reader.next(m_lines.emplace_back());
        }
        return index < heldEnd();
    }

    MarkupParser::Reader &m_reader;
    // Lines m_first, m_first + 1, ...; a vector, since the lines come and
    // go in order and it keeps its storage between runs.
    std::vector<ParsedLine> m_lines;
    qsizetype m_first = 0;
};

QString blockGroupId(const ParsedLine &opener, ItemType kind)
{
    static const QList<QString> rawNames = [] {
        QList<QString> names;
        for (ItemType type : ItemType::allCases())
            names.push_back(type.rawValue());
        return names;
    }();
    const QString &name = rawNames[kind.tag()];
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, opener.lineNumber);
    // Written into place: one allocation and no size checks per part.
    constexpr char16_t prefix[] = u"block-";
    constexpr qsizetype prefixLength = std::size(prefix) - 1;
    const qsizetype digitCount = written.ptr - digits;
    QString id(prefixLength + digitCount + 1 + name.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(id.data());
    out = std::copy(prefix, prefix + prefixLength, out);
    out = std::copy(digits, written.ptr, out);
    *out++ = u'-';
    std::copy(name.constBegin(), name.constEnd(), reinterpret_cast<QChar *>(out));
    return id;
}

// What every item of one block shares.
struct Block {
    ItemType kind;
    QString groupId;
    std::optional<QString> name;
    std::optional<QString> languageHint;
    std::optional<QString> calloutId;
};

template <class ItemList>
void appendDelimiterItem(ItemList &items, const Block &block, int lineNumber, const QString &content)
{
    ProcessedItem &item = items.add();
    item.type = block.kind;
    item.content = content;
    item.lineNumber = lineNumber;
    item.isBlock = true;
    item.blockGroupId = block.groupId;
    item.isBlockDelimiter = true;
    item.blockName = block.name;
    item.languageHint = block.languageHint;
    item.calloutId = block.calloutId;
}

// Lines inside a block, from `begin` to before `end`, are taken from their
// raw text, so a prefix written there stays part of the content. Hard breaks
// are items of their own. Code and tables keep every character; other kinds
// are trimmed and lose their blank lines.
template <class ItemList, class Lines>
void appendContentItems(ItemList &items, const Block &block, Lines &lines, qsizetype begin, qsizetype end)
{
    const bool verbatim = block.kind == ItemType::code || block.kind == ItemType::table;
    const bool keepsIndent = block.kind == ItemType::bullet || block.kind == ItemType::numbered;
    for (qsizetype index = begin; index < end; ++index) {
        const ParsedLine &line = lines[index];
        if (line.type == ItemType::hardBreak)
            continue;
        QStringView trimmed = LineText::withoutLineEnd(line.rawText);
        if (!verbatim) {
            trimmed = LineText::trimmedSpacesAndTabs(trimmed);
            if (trimmed.isEmpty())
                continue;
        }
        ProcessedItem &item = items.add();
        item.type = block.kind;
        // A line with nothing to trim gives its whole text, moved where the
        // walk reads the line no more.
        if (trimmed.size() == line.rawText.size())
            item.content = lines.take(index).rawText;
        else
            item.content = LineText::part(line.rawText, trimmed);
        item.lineNumber = line.lineNumber;
        item.isBlock = true;
        item.blockGroupId = block.groupId;
        item.blockName = block.name;
        item.languageHint = block.languageHint;
        item.indentLevel = keepsIndent ? line.indentLevel : 0;
        item.calloutId = block.calloutId;
    }
}

// The closer of the named block that line `opener` would open: the index of
// a lone prefix of the same kind further down, or -1.
//
// The search for a kind stops at the next line of that kind with content, so
// the searches started from lines of one kind never overlap, and grouping a
// note stays linear with at most one pass per block-capable kind.
template <class Lines>
qsizetype namedBlockCloser(Lines &lines, qsizetype opener)
{
    const ItemType kind = lines[opener].type;
    const qsizetype first = opener + 1;
    if (!lines.has(first) || isBlank(lines[first]) || lines[first].isBlockDelimiter)
        return -1;
    for (qsizetype j = first; lines.has(j); ++j) {
        const ParsedLine &line = lines[j];
        if (line.isBlockDelimiter)
            return line.type == kind ? j : -1;
        if (isBlank(line))
            continue;
        if (line.type == ItemType::heading || line.type == ItemType::hardBreak)
            return -1;
        if (line.type == kind && !line.content.isEmpty())
            return -1;
    }
    return -1;
}

} // namespace

bool BlockParser::isBlockCapable(ItemType type)
{
    switch (type.kind()) {
    case ItemType::task:
    case ItemType::highlight:
    case ItemType::question:
    case ItemType::quotation:
    case ItemType::callout:
    case ItemType::code:
    case ItemType::bullet:
    case ItemType::numbered:
    case ItemType::comment:
    case ItemType::timer:
    case ItemType::loopingTimer:
    case ItemType::table:
    case ItemType::math:
    case ItemType::stock:
        return true;
    default:
        return false;
    }
}

namespace {

// One step of the walk over a note's lines: from line `i`, where the walk
// stands between items, the items of that line alone or of the whole block
// it opens; answers the line the walk stands on next. Never looks back at a
// line before `i`.
template <class Lines, class ItemList>
qsizetype groupStep(Lines &lines, ItemList &items, qsizetype i, quint32 locked, bool blocksDisabled)
{
    if (blocksDisabled) {
        appendOrdinaryItem(items, lines.take(i));
        return i + 1;
    }

    const ParsedLine &line = lines[i];

    if (line.isBlockDelimiter) {
        const Block block{line.type, blockGroupId(line, line.type), std::nullopt, line.languageHint, line.calloutId};
        appendDelimiterItem(items, block, line.lineNumber, QString());
        qsizetype j = i + 1;
        bool closed = false;
        for (; lines.has(j); ++j) {
            const ParsedLine &inner = lines[j];
            if (inner.isBlockDelimiter && inner.type == block.kind) {
                appendDelimiterItem(items, block, inner.lineNumber, QString());
                closed = true;
                break;
            }
            if (inner.type == ItemType::hardBreak) {
                ProcessedItem &hardBreak = items.add();
                hardBreak.type = ItemType::hardBreak;
                hardBreak.lineNumber = inner.lineNumber;
            }
        }
        appendContentItems(items, block, lines, i + 1, j);
        return closed ? j + 1 : j;
    }

    const bool canName = BlockParser::isBlockCapable(line.type) && !(locked & (1u << line.type.tag()))
        && !line.content.isEmpty() && !line.isEscaped && !line.completionTarget;
    const qsizetype closer = canName ? namedBlockCloser(lines, i) : -1;
    if (closer >= 0) {
        // `line` still stands: the closer search only adds lines after it.
        const ParsedLine &opener = lines[i];
        const Block block{opener.type, blockGroupId(opener, opener.type), opener.content, opener.languageHint,
                          opener.calloutId};
        appendDelimiterItem(items, block, opener.lineNumber, opener.content);
        appendDelimiterItem(items, block, lines[closer].lineNumber, QString());
        // The closer search stops at hard breaks, so none lies inside.
        appendContentItems(items, block, lines, i + 1, closer);
        return closer + 1;
    }

    appendOrdinaryItem(items, lines.take(i));
    return i + 1;
}

quint32 lockedMask(const QSet<ItemType> &lockedTypes)
{
    quint32 locked = 0;
    for (ItemType type : lockedTypes)
        locked |= 1u << type.tag();
    return locked;
}

// The walk over a note's lines, from first to last.
template <class Lines, class ItemList>
QList<ProcessedItem> grouped(Lines &lines, ItemList &items, const QSet<ItemType> &lockedTypes, bool blocksDisabled)
{
    const quint32 locked = blocksDisabled ? 0 : lockedMask(lockedTypes);
    qsizetype i = 0;
    while (!isStopped(items) && lines.has(i)) {
        i = groupStep(lines, items, i, locked, blocksDisabled);
        lines.release(i);
    }
    return items.take();
}

// The lines of part of a note, asked for one by one as the walk first
// reads them and held from the step's first line on; notes the last line
// the walk asked for.
class SourcedLines {
public:
    SourcedLines(qsizetype lineCount, const std::function<ParsedLine(qsizetype)> &line)
        : m_lineCount(lineCount), m_line(line)
    {
    }

    // Drops the lines before `first`, where the next step begins.
    void beginStep(qsizetype first)
    {
        while (!m_lines.empty() && m_first < first) {
            m_lines.pop_front();
            ++m_first;
        }
        if (m_lines.empty())
            m_first = first;
        m_reach = first;
    }
    qsizetype reach() const { return m_reach; }

    bool has(qsizetype index)
    {
        m_reach = std::max(m_reach, index);
        return index < m_lineCount;
    }
    const ParsedLine &operator[](qsizetype index)
    {
        m_reach = std::max(m_reach, index);
        while (m_first + qsizetype(m_lines.size()) <= index)
            m_lines.push_back(m_line(m_first + qsizetype(m_lines.size())));
        return m_lines[size_t(index - m_first)];
    }
    const ParsedLine &take(qsizetype index) { return (*this)[index]; }
    void release(qsizetype) {}

private:
    const qsizetype m_lineCount;
    const std::function<ParsedLine(qsizetype)> &m_line;
    // Lines m_first, m_first + 1, ...; a deque, so that a line handed out
    // stays where it is while later ones are added.
    std::deque<ParsedLine> m_lines;
    qsizetype m_first = 0;
    qsizetype m_reach = 0;
};

// The items of one step, in the walk's order, written into the list the
// step hands on: cleared for each step, it keeps its storage.
class StepItems {
public:
    explicit StepItems(QList<ProcessedItem> &items) : m_items(items) {}

    ProcessedItem &add() { return m_items.emplace_back(); }
    void clear() { m_items.clear(); }

private:
    QList<ProcessedItem> &m_items;
};

} // namespace

QList<ProcessedItem> BlockParser::process(const QList<ParsedLine> &lines, const QSet<ItemType> &lockedTypes,
                                          bool blocksDisabled) const
{
    ListedLines listed(lines);
    Items items(listed.lineCount());
    return grouped(listed, items, lockedTypes, blocksDisabled);
}

QList<ProcessedItem> BlockParser::process(const MarkupParser &parser, const QString &text,
                                          const QSet<ItemType> &lockedTypes, bool blocksDisabled) const
{
    MarkupParser::Reader reader(parser, text, lockedTypes, blocksDisabled);
    if (reader.lineCount() <= linesListedWhole) {
        OwnedLines lines(reader.allLines());
        Items items(lines.lineCount());
        return grouped(lines, items, lockedTypes, blocksDisabled);
    }
    ReadLines lines(reader);
    Items items(lines.lineCount());
    return grouped(lines, items, lockedTypes, blocksDisabled);
}

void BlockParser::forEachItem(const MarkupParser &parser, const QString &text, const QSet<ItemType> &lockedTypes,
                              bool blocksDisabled, const ItemSink &take) const
{
    MarkupParser::Reader reader(parser, text, lockedTypes, blocksDisabled);
    ReadLines lines(reader);
    StreamedItems items(take);
    grouped(lines, items, lockedTypes, blocksDisabled);
}

void BlockParser::walkFrom(qsizetype lineCount, const std::function<ParsedLine(qsizetype)> &line, qsizetype from,
                           const QSet<ItemType> &lockedTypes, bool blocksDisabled,
                           const std::function<bool(const Step &)> &take) const
{
    SourcedLines lines(lineCount, line);
    Step step;
    StepItems items(step.items);
    const quint32 locked = blocksDisabled ? 0 : lockedMask(lockedTypes);
    for (qsizetype i = from; i < lineCount;) {
        lines.beginStep(i);
        items.clear();
        step.first = i;
        step.next = groupStep(lines, items, i, locked, blocksDisabled);
        step.reach = lines.reach();
        if (!take(step))
            return;
        i = step.next;
    }
}

} // namespace tessaly

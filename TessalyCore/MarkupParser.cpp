#include "MarkupParser.h"

#include "Graphemes.h"
#include "LineText.h"
#include "Utf16Scan.h"

#include <algorithm>

namespace tessaly {

namespace {

// The kinds whose prefix is compared by its first character, in the order in
// which their rules are tried.
constexpr std::array<ItemType::Kind, 10> firstCharacterKinds = {
    ItemType::hardBreak, ItemType::heading, ItemType::completion, ItemType::move, ItemType::math,
    ItemType::timer, ItemType::loopingTimer, ItemType::find, ItemType::table, ItemType::stock,
};

// Where a kind stands in firstCharacterKinds, and so in m_firstCharacters.
constexpr size_t firstCharacterSlot(ItemType::Kind kind)
{
    return size_t(std::find(firstCharacterKinds.begin(), firstCharacterKinds.end(), kind) - firstCharacterKinds.begin());
}

bool opensThroughWholeValue(ItemType type)
{
    return type != ItemType::completion && type != ItemType::move && type != ItemType::hardBreak
        && type != ItemType::stock;
}

bool isWhiteSpace(char16_t unit) { return LineText::isWhiteSpace(unit); }

// A character whose first scalar is white space.
bool startsWithWhiteSpace(QStringView text) { return !text.isEmpty() && isWhiteSpace(text[0].unicode()); }

// Line feeds, eight units at a time where the processor can; Qt's count() and
// indexOf() for a single unit cost about ten times as much on note text (8.7
// and 4.5 M of 75 M instructions for 1 MB of notes).
using LineFeed = Utf16Scan::AnyOf<u'\n'>;

// Whether the trimmed line holds white space other than plain spaces, which
// the body turns into plain spaces. A plain space followed by a possible
// combining mark is looked at more closely too: the pair is one character
// that starts with white space, and it becomes one plain space.
//
// Every line is checked, so the units are compared eight at a time where
// the processor can, each with the unit before it: only such white space and
// units from U+0300 up right after a plain space are looked at one by one.
// Stopping at every unit from U+0080 up (accented letters, CJK, emoji) and
// asking about it took a sixth of all parsing.
bool needsSpaceNormalisation(QStringView text)
{
    using OtherWhiteSpace = Utf16Scan::Union<Utf16Scan::Range<0x09, 0x0D>, Utf16Scan::Range<0x2000, 0x200A>,
                                             Utf16Scan::AnyOf<0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000>>;
    using MayJoin = Utf16Scan::Range<0x300, 0xFFFF>;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    // Unit k, one of those above: whether it is white space or joins the
    // space before it into one character.
    const auto hinges = [text, units](qsizetype k) {
        const char16_t u = units[k];
        return (u != u' ' && isWhiteSpace(u)) || Graphemes::mayContinueCharacter(text, k);
    };
    const auto candidate = [units](qsizetype k) {
        const char16_t u = units[k];
        return OtherWhiteSpace::contains(u) || (k > 0 && MayJoin::contains(u) && units[k - 1] == u' ');
    };
    qsizetype k = 0;
#ifdef __SSE2__
    if (n >= 9) {
        if (candidate(0) && hinges(0))
            return true;
        const __m128i space = _mm_set1_epi16(qint16(u' '));
        for (k = 1; k + 8 <= n; k += 8) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + k));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + k - 1));
            const __m128i lanes = _mm_or_si128(OtherWhiteSpace::contains(block),
                                               _mm_and_si128(MayJoin::contains(block), _mm_cmpeq_epi16(before, space)));
            for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128()))); mask;
                 mask &= mask - 1) {
                if (hinges(k + qCountTrailingZeroBits(mask)))
                    return true;
            }
        }
    }
#endif
    for (; k < n; ++k) {
        if (candidate(k) && hinges(k))
            return true;
    }
    return false;
}

// Every character that starts with white space becomes one plain space.
// White space only ever starts a character (nothing joins onto a space from
// before, prepended marks aside), so only those are measured as characters.
QString normalisedSpaces(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (!isWhiteSpace(text[i].unicode())) {
            ++i;
            continue;
        }
        out += text.sliced(copied, i - copied);
        out += QLatin1Char(' ');
        i = Graphemes::next(text, i);
        copied = i;
    }
    out += text.sliced(copied);
    return out;
}

} // namespace

MarkupParser::MarkupParser(const PrefixMapping &prefixMapping) : m_mapping(prefixMapping)
{
    for (size_t i = 0; i < firstCharacterKinds.size(); ++i)
        m_firstCharacters[i] = m_mapping.prefixChar(firstCharacterKinds[i]).value_or(QString());
    m_codeCharacter = m_mapping.prefixChar(ItemType::code).value_or(QString());
    for (char16_t c = 0; c < 128; ++c)
        m_ascii[c] = computeLookup(QStringView(&c, 1));

    // Only the kinds' own keys and the callout keys can type a line.
    const auto isAscii = [](const QString &value) { return value.size() == 1 && value[0].unicode() < 128; };
    for (ItemType type : ItemType::allCases()) {
        const QString value = m_mapping.prefix(type);
        if (!value.isEmpty() && !isAscii(value))
            m_onlyAsciiPrefixes = false;
    }
    for (const QString &key : m_mapping.calloutKeys()) {
        const auto value = m_mapping.prefixForCalloutId(PrefixMapping::calloutIdOfKey(key));
        if (value && !value->isEmpty() && !isAscii(*value))
            m_onlyAsciiPrefixes = false;
    }
}

MarkupParser::Lookup MarkupParser::computeLookup(QStringView character) const
{
    Lookup result;
    for (size_t i = 0; i < firstCharacterKinds.size(); ++i) {
        if (!m_firstCharacters[i].isEmpty() && character == m_firstCharacters[i]) {
            result.firstCharacterKind = firstCharacterKinds[i];
            break;
        }
    }
    result.isCodePrefix = !m_codeCharacter.isEmpty() && character == m_codeCharacter;
    const auto type = m_mapping.type(character);
    if (type && opensThroughWholeValue(*type)) {
        result.blockKind = type;
        if (*type == ItemType::callout)
            result.calloutId = m_mapping.calloutId(character);
    }
    return result;
}

const MarkupParser::Lookup &MarkupParser::lookup(QStringView character, Lookup &scratch) const
{
    if (character.size() == 1 && character[0].unicode() < 128)
        return m_ascii[character[0].unicode()];
    scratch = m_onlyAsciiPrefixes ? Lookup() : computeLookup(character);
    return scratch;
}

quint32 MarkupParser::lockedMask(const QSet<ItemType> &lockedTypes)
{
    quint32 mask = 0;
    for (ItemType type : lockedTypes)
        mask |= 1u << type.tag();
    return mask;
}

int MarkupParser::indentLevel(QStringView line)
{
    int count = 0;
    for (const QChar c : line) {
        if (!isWhiteSpace(c.unicode()) || count >= 10)
            break;
        count += c == u'\t' ? 2 : 1;
    }
    return std::min(count / 2, 5);
}

QList<ParsedLine> MarkupParser::parse(const QString &text, const QSet<ItemType> &lockedTypes,
                                      bool blocksDisabled) const
{
    return Reader(*this, text, lockedTypes, blocksDisabled).allLines();
}

QList<ParsedLine> MarkupParser::Reader::allLines()
{
    Q_ASSERT(m_lineNumber == 0 && !m_atEnd);
    // One counting pass is far cheaper than the moves of a growing list.
    // The lines are made all at once and filled in place: appending them one
    // by one took an out-of-line call and its checks per line (3 of 38 M
    // instructions for 1 MB of notes).
    QList<ParsedLine> lines(m_lineCount);
    for (ParsedLine &line : lines)
        next(line);
    Q_ASSERT(m_atEnd);
    return lines;
}

MarkupParser::Reader::Reader(const MarkupParser &parser, const QString &text, const QSet<ItemType> &lockedTypes,
                             bool blocksDisabled)
    : m_parser(parser)
    , m_text(text)
    , m_locked(lockedMask(lockedTypes))
    , m_blocksDisabled(blocksDisabled)
{
    // About one line feed in 40 units in notes; the list grows past that.
    m_feeds.reserve(size_t(text.size() / 40 + 16));
    Utf16Scan::forEach<LineFeed>(text, [this](qsizetype at) { m_feeds.push_back(at); });
    m_lineCount = qsizetype(m_feeds.size()) + 1;
}

void MarkupParser::Reader::next(ParsedLine &line)
{
    Q_ASSERT(!m_atEnd);
    // The lines' raw texts are cut from shared blocks of whole lines
    // (LineText::sharedSlice), each line feed turned into the null that ends
    // its line, instead of each line getting a buffer of its own: one
    // allocation per block of lines rather than per line, whose allocation
    // and release took a quarter of all parsing (14 of 55 M instructions for
    // 1 MB of notes). A line kept alone keeps its block alive, so blocks stay
    // small. Each block is a private copy that only its lines hold once the
    // reader is gone.
    constexpr qsizetype blockUnits = 2048;
    const QString &text = m_text;
    const qsizetype start = m_start;
    const auto feeds = m_feeds.cbegin() + m_lineNumber;
    const qsizetype feed = feeds == m_feeds.cend() ? -1 : *feeds;
    const qsizetype end = feed < 0 ? text.size() : feed;
    if (end == start) {
        line.rawText = text.mid(start, 0);
    } else {
        if (end > m_blockEnd) {
            // The next block runs to the end of the line that reaches its
            // size, line feed included, or to the end of the text, whose
            // last line ends with the string's own null.
            const qsizetype wanted = std::min(text.size(), start + blockUnits);
            const auto reaching = wanted <= end ? feeds : std::lower_bound(feeds, m_feeds.cend(), wanted - 1);
            const qsizetype last = reaching == m_feeds.cend() ? -1 : *reaching;
            m_blockStart = start;
            m_blockEnd = last < 0 ? text.size() : last + 1;
            m_block = QString(text.constData() + m_blockStart, m_blockEnd - m_blockStart);
        }
        line.rawText = LineText::sharedSlice(m_block, start - m_blockStart, end - start);
    }
    line.lineNumber = m_lineNumber++;
    m_parser.parseInto(line, m_locked, m_blocksDisabled);
    if (feed < 0)
        m_atEnd = true;
    else
        m_start = feed + 1;
}

ParsedLine MarkupParser::parseLine(const QString &line, int lineNumber, const QSet<ItemType> &lockedTypes,
                                   bool blocksDisabled) const
{
    ParsedLine parsed;
    parsed.rawText = line;
    parsed.lineNumber = lineNumber;
    parseInto(parsed, lockedMask(lockedTypes), blocksDisabled);
    return parsed;
}

// The line being typed: what every rule reads of it, and the three ways a
// rule ends, setting the kind, content and indent. Lives on parseInto()'s
// stack; `body` may point into `normalised`, so it is never copied.
struct MarkupParser::Line {
    Line(ParsedLine &parsed, quint32 lockedKinds, bool blocksOff)
        : out(parsed)
        , locked(lockedKinds)
        , blocksDisabled(blocksOff)
        , indent(indentLevel(parsed.rawText))
        , body(LineText::trimmedSpacesAndTabs(LineText::withoutLineEnd(parsed.rawText)))
    {
        if (needsSpaceNormalisation(body)) {
            normalised = normalisedSpaces(body);
            body = normalised;
        }
        if (body.isEmpty())
            return;
        firstEnd = Graphemes::next(body, 0);
        lone = firstEnd == body.size();
        secondEnd = lone ? firstEnd : Graphemes::next(body, firstEnd);
        spaced = !lone && secondEnd == firstEnd + 1 && body[firstEnd] == u' ';
    }
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;

    bool isLocked(ItemType type) const { return (locked & (1u << type.tag())) != 0; }
    QStringView first() const { return body.first(firstEnd); }
    // Part of the body as content. Content that runs to the line's end
    // shares the raw line's text, which is the case for most lines.
    QString part(QStringView view) const { return LineText::part(out.rawText, view); }
    QString text(qsizetype from) const { return part(body.sliced(from)); }

    void typed(ItemType type, QString content, int indentLevel) const
    {
        out.type = type;
        out.content = std::move(content);
        out.indentLevel = indentLevel;
    }
    void plain() const { typed(ItemType::plainText, text(0), indent); }
    void delimiter(ItemType type) const
    {
        out.isBlockDelimiter = true;
        typed(type, QString(), 0);
    }

    ParsedLine &out;
    const quint32 locked;
    const bool blocksDisabled;
    const int indent; // the raw line's indent level
    QString normalised;
    QStringView body;        // the line trimmed, its white space made plain spaces where needed
    qsizetype firstEnd = 0;  // the first character is body[0, firstEnd)
    qsizetype secondEnd = 0; // the second is body[firstEnd, secondEnd); firstEnd when lone
    bool lone = false;       // the first character is the whole body
    bool spaced = false;     // the second character is a plain space
};

// The rules, in the order in which they are tried; the first that applies
// types the line:
//   1. A blank line is plain text without content.
//   2. A line that starts with a backslash is plain text, escaped.
//   3-7. A prefix compared by its first character (the table
//      firstCharacterKinds gives the order when two kinds share one):
//      3. hard breaks, 4. headings, 5. completion and move lines,
//      6. math, timers, stock and tables (lines or blocks), 7. find lines.
//   8. A lone prefix of a kind found through its whole value opens or
//      closes a block.
//   9. The code prefix followed by a word names a block's language.
//   10. A whole-value prefix followed by a space types the rest of the line.
//   11. Anything else is plain text.
// A locked kind's line, or one a rule turns down, is plain text. Fills in a
// line whose raw text and number are set; parse() builds each line in place
// in its list.
void MarkupParser::parseInto(ParsedLine &out, quint32 locked, bool blocksDisabled) const
{
    const Line line(out, locked, blocksDisabled);
    if (line.body.isEmpty())
        return typeBlank(line); // 1.
    if (line.firstEnd == 1 && line.body[0] == u'\\')
        return typeEscaped(line); // 2.

    Lookup scratch;
    const Lookup &found = lookup(line.first(), scratch);
    if (found.firstCharacterKind) { // 3-7.
        const ItemType kind = *found.firstCharacterKind;
        switch (kind.kind()) {
        case ItemType::hardBreak: return typeHardBreak(line, kind);
        case ItemType::heading: return typeHeading(line, kind);
        case ItemType::completion:
        case ItemType::move: return typeCompletionOrMove(line, kind);
        case ItemType::math:
        case ItemType::timer:
        case ItemType::loopingTimer:
        case ItemType::stock:
        case ItemType::table: return typeLineOrBlock(line, kind);
        case ItemType::find: return typeFind(line, kind);
        default: break;
        }
    }
    if (line.lone && found.blockKind)
        return typeDelimiter(line, found); // 8.
    if (found.isCodePrefix && !line.lone && (line.isLocked(ItemType::code) || !line.spaced))
        return typeCodeLanguage(line); // 9.
    if (found.blockKind && !line.lone)
        return typePrefixed(line, found); // 10.
    return line.plain(); // 11.
}

// 1.
void MarkupParser::typeBlank(const Line &line) { line.typed(ItemType::plainText, QString(), line.indent); }

// 2. The backslash and one white space character after it are left out.
void MarkupParser::typeEscaped(const Line &line)
{
    line.out.isEscaped = true;
    qsizetype from = 1;
    if (startsWithWhiteSpace(line.body.sliced(from)))
        from = Graphemes::next(line.body, from);
    line.typed(ItemType::plainText, line.text(from), line.indent);
}

// 3. The rest of the line, whatever it is, is left out.
void MarkupParser::typeHardBreak(const Line &line, ItemType kind)
{
    if (line.isLocked(kind))
        return line.plain();
    line.typed(kind, QString(), line.indent);
}

// 4. Any number of heading characters, then one white space character.
void MarkupParser::typeHeading(const Line &line, ItemType kind) const
{
    if (line.isLocked(kind))
        return line.typed(ItemType::plainText, line.text(0), 0);
    const QString &mark = m_firstCharacters[firstCharacterSlot(ItemType::heading)];
    const QStringView body = line.body;
    qsizetype from = 0;
    while (from < body.size()) {
        const qsizetype end = Graphemes::next(body, from);
        if (body.sliced(from, end - from) != mark)
            break;
        from = end;
    }
    if (startsWithWhiteSpace(body.sliced(from)))
        from = Graphemes::next(body, from);
    line.typed(kind, line.text(from), line.indent);
}

// 5. A lone prefix, or the prefix, a space, and optionally the whole-value
// prefix of the kind it targets; a move line may end in " | " and its
// destination.
void MarkupParser::typeCompletionOrMove(const Line &line, ItemType kind) const
{
    if (line.isLocked(kind))
        return line.plain();
    if (line.lone)
        return line.typed(kind, QString(), line.indent);
    if (!line.spaced)
        return line.plain();
    ParsedLine &out = line.out;
    QStringView rest = line.body.sliced(line.secondEnd);
    if (!rest.isEmpty()) {
        const QStringView targetMark = Graphemes::first(rest);
        Lookup scratch;
        const Lookup &target = lookup(targetMark, scratch);
        if (target.blockKind) {
            out.completionTarget = target.blockKind;
            rest = rest.sliced(targetMark.size());
        }
    }
    if (kind == ItemType::completion) {
        if (out.completionTarget && line.isLocked(*out.completionTarget)) {
            out.completionTarget.reset();
            return line.plain();
        }
        return line.typed(kind, line.part(rest), line.indent);
    }
    const qsizetype bar = rest.lastIndexOf(u" | ");
    if (bar >= 0) {
        const QStringView before = rest.first(bar);
        const QStringView after = rest.sliced(bar + 3);
        if (!LineText::isBlank(before) && !LineText::isBlank(after)) {
            out.moveDestination = line.part(after);
            return line.typed(kind, before.toString(), line.indent);
        }
    }
    line.typed(kind, line.part(rest), line.indent);
}

// 6. A lone prefix opens or closes a block; followed by a space it types
// the line. A table's prefix directly followed by a word names the table,
// with or without blocks.
void MarkupParser::typeLineOrBlock(const Line &line, ItemType kind)
{
    if (line.isLocked(kind))
        return line.plain();
    if (line.lone)
        return line.blocksDisabled ? line.plain() : line.delimiter(kind);
    if (line.spaced)
        return line.typed(kind, line.text(line.secondEnd), line.indent);
    if (kind == ItemType::table)
        return typeNamed(line, kind, true);
    line.plain();
}

// 7. Only the prefix followed by a space; find lines open no block.
void MarkupParser::typeFind(const Line &line, ItemType kind)
{
    if (!line.isLocked(kind) && line.spaced)
        return line.typed(kind, line.text(line.secondEnd), line.indent);
    line.plain();
}

// 8.
void MarkupParser::typeDelimiter(const Line &line, const Lookup &found)
{
    const ItemType kind = *found.blockKind;
    if (line.isLocked(kind) || line.blocksDisabled)
        return line.plain();
    if (kind == ItemType::callout)
        line.out.calloutId = found.calloutId;
    line.delimiter(kind);
}

// 9. Followed by a space the code prefix is an ordinary prefixed line (10),
// unless code is locked.
void MarkupParser::typeCodeLanguage(const Line &line)
{
    if (line.isLocked(ItemType::code))
        return line.plain();
    // Without blocks a code line names no language.
    typeNamed(line, ItemType::code, !line.blocksDisabled);
}

// 6 and 9: the prefix directly followed by a word. A word alone opens or
// closes a block with that name (without blocks the line is plain text); a
// word and more types the rest as a line of the kind, the word kept as the
// line's name when `keepsName`.
void MarkupParser::typeNamed(const Line &line, ItemType kind, bool keepsName)
{
    const QStringView rest = line.body.sliced(line.firstEnd);
    const qsizetype space = rest.indexOf(u' ');
    if (space < 0) {
        if (line.blocksDisabled)
            return line.plain();
        line.out.languageHint = line.part(rest);
        return line.delimiter(kind);
    }
    if (keepsName)
        line.out.languageHint = rest.first(space).toString();
    line.typed(kind, line.part(rest.sliced(space + 1)), line.indent);
}

// 10. Bullets and numbered lines keep their indent; other kinds have none.
void MarkupParser::typePrefixed(const Line &line, const Lookup &found)
{
    const ItemType kind = *found.blockKind;
    if (line.isLocked(kind) || !line.spaced)
        return line.plain();
    if (kind == ItemType::callout)
        line.out.calloutId = found.calloutId;
    const bool keepsIndent = kind == ItemType::bullet || kind == ItemType::numbered;
    line.typed(kind, line.text(line.secondEnd), keepsIndent ? line.indent : 0);
}

} // namespace tessaly

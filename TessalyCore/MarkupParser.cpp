#include "MarkupParser.h"

#include "Graphemes.h"
#include "LineText.h"

#include <QtAlgorithms>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessaly {

namespace {

// The kinds whose prefix is compared by its first character, in the order in
// which their rules are tried.
constexpr std::array<ItemType::Kind, 10> firstCharacterKinds = {
    ItemType::hardBreak, ItemType::heading, ItemType::completion, ItemType::move, ItemType::math,
    ItemType::timer, ItemType::loopingTimer, ItemType::find, ItemType::table, ItemType::stock,
};

bool opensThroughWholeValue(ItemType type)
{
    return type != ItemType::completion && type != ItemType::move && type != ItemType::hardBreak
        && type != ItemType::stock;
}

bool isWhiteSpace(char16_t unit) { return LineText::isWhiteSpace(unit); }

// A character whose first scalar is white space.
bool startsWithWhiteSpace(QStringView text) { return !text.isEmpty() && isWhiteSpace(text[0].unicode()); }

#ifdef __SSE2__
// One bit for each of eight UTF-16 units whose lane in `lanes` is all ones.
unsigned laneMask(__m128i lanes) { return unsigned(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128()))); }

__m128i loadUnits(const char16_t *units) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(units)); }
#endif

// Whether the trimmed line holds white space other than plain spaces, which
// the body turns into plain spaces. A plain space followed by a possible
// combining mark is looked at more closely too: the pair is one character
// that starts with white space, and it becomes one plain space.
//
// Every line is checked, so eight units are tested at once for the only units
// the answer can hinge on (the controls from tab to carriage return, and
// units from U+0080 up), and only those are looked at one by one. A seventh
// of all parsing went into the plain unit-by-unit loop (7.7 of 75 M
// instructions for 1 MB of notes).
bool needsSpaceNormalisation(QStringView text)
{
    const qsizetype n = text.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.data());
    const auto hingesOn = [&](qsizetype k) {
        const char16_t u = units[k];
        if (u >= 0x300 && k > 0 && units[k - 1] == u' ' && Graphemes::mayContinueCharacter(text, k))
            return true;
        return u != u' ' && isWhiteSpace(u);
    };
#ifdef __SSE2__
    if (n >= 8) {
        const __m128i tab = _mm_set1_epi16(0x09);
        const __m128i controlSpan = _mm_set1_epi16(0x0D - 0x09);
        const __m128i highBits = _mm_set1_epi16(qint16(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        for (qsizetype i = 0; i < n; i += 8) {
            const qsizetype at = std::min(i, n - 8); // the last block overlaps the one before
            const __m128i block = loadUnits(units + at);
            // unit - tab <= 4 (unsigned): a control from tab to carriage return.
            const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, tab), controlSpan), zero);
            const __m128i plainAscii = _mm_andnot_si128(control, _mm_cmpeq_epi16(_mm_and_si128(block, highBits), zero));
            for (unsigned mask = laneMask(plainAscii) ^ 0xFF; mask; mask &= mask - 1) {
                if (hingesOn(at + qCountTrailingZeroBits(mask)))
                    return true;
            }
        }
        return false;
    }
#endif
    for (qsizetype k = 0; k < n; ++k) {
        if (hingesOn(k))
            return true;
    }
    return false;
}

// Line feeds, eight units at a time where the processor can; Qt's count() and
// indexOf() for a single unit cost about ten times as much on note text (8.7
// and 4.5 M of 75 M instructions for 1 MB of notes).
qsizetype countLineFeeds(QStringView text)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    qsizetype count = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i feed = _mm_set1_epi16(u'\n');
    for (; i + 8 <= n; i += 8) {
        for (unsigned mask = laneMask(_mm_cmpeq_epi16(loadUnits(units + i), feed)); mask; mask &= mask - 1)
            ++count;
    }
#endif
    for (; i < n; ++i)
        count += units[i] == u'\n';
    return count;
}

// The index of the first line feed from `from`, or -1.
qsizetype indexOfLineFeed(QStringView text, qsizetype from)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i feed = _mm_set1_epi16(u'\n');
    for (; i + 8 <= n; i += 8) {
        if (const unsigned mask = laneMask(_mm_cmpeq_epi16(loadUnits(units + i), feed)))
            return i + qCountTrailingZeroBits(mask);
    }
#endif
    for (; i < n; ++i) {
        if (units[i] == u'\n')
            return i;
    }
    return -1;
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
        const auto value = m_mapping.prefixForCalloutId(key.mid(8));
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
    const quint32 locked = lockedMask(lockedTypes);
    QList<ParsedLine> lines;
    // One counting pass is far cheaper than the moves of a growing list.
    lines.reserve(countLineFeeds(text) + 1);

    // The lines' raw texts are cut from shared blocks of whole lines, each
    // line feed turned into the null that ends its line, instead of each
    // line getting a buffer of its own: one allocation per block of lines
    // rather than per line, whose allocation and release took a quarter of
    // all parsing (14 of 55 M instructions for 1 MB of notes). A line kept
    // alone keeps its block alive, so blocks stay small.
    constexpr qsizetype blockUnits = 2048;
    QString block;
    qsizetype blockStart = 0;
    qsizetype blockEnd = 0; // the text's units [blockStart, blockEnd) are in block
    qsizetype start = 0;
    int lineNumber = 0;
    for (;;) {
        const qsizetype feed = indexOfLineFeed(text, start);
        const qsizetype end = feed < 0 ? text.size() : feed;
        ParsedLine &line = lines.emplaceBack();
        if (end == start) {
            line.rawText = text.mid(start, 0);
        } else {
            if (end > blockEnd) {
                // The next block runs to the end of the line that reaches its
                // size, line feed included, or to the end of the text, whose
                // last line ends with the string's own null.
                const qsizetype wanted = std::min(text.size(), start + blockUnits);
                const qsizetype last = wanted <= end ? feed : indexOfLineFeed(text, wanted - 1);
                blockStart = start;
                blockEnd = last < 0 ? text.size() : last + 1;
                block = QString(text.constData() + blockStart, blockEnd - blockStart);
            }
            QString::DataPointer shared = block.data_ptr(); // a second reference
            char16_t *units = shared.data() + (start - blockStart);
            // The block is not out of this function yet, and no line holds
            // the unit after its own end.
            if (feed >= 0)
                units[end - start] = u'\0';
            shared.setBegin(units);
            shared.size = end - start;
            line.rawText = QString(std::move(shared));
        }
        line.lineNumber = lineNumber++;
        parseInto(line, locked, blocksDisabled);
        if (feed < 0)
            break;
        start = feed + 1;
    }
    return lines;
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

// Fills in a line whose raw text and number are set; parse() builds each
// line in place in its list.
void MarkupParser::parseInto(ParsedLine &out, quint32 locked, bool blocksDisabled) const
{
    const QString &raw = out.rawText;
    const int lineIndent = indentLevel(raw);
    const auto isLocked = [locked](ItemType type) { return (locked & (1u << type.tag())) != 0; };

    const QStringView trimmed = LineText::trimmedSpacesAndTabs(raw);
    QString normalised;
    QStringView body = trimmed;
    if (needsSpaceNormalisation(trimmed)) {
        normalised = normalisedSpaces(trimmed);
        body = normalised;
    }
    const qsizetype size = body.size();

    // Content taken from the body shares the raw line's text when it runs to
    // the line's end, which is the case for most lines.
    const auto text = [&](qsizetype from) { return LineText::part(raw, body.sliced(from)); };
    // Each rule ends by setting the kind, content and indent with one of these.
    const auto plain = [&](int indent) {
        out.type = ItemType::plainText;
        out.content = text(0);
        out.indentLevel = indent;
    };
    const auto typed = [&](ItemType type, QString content, int indent) {
        out.type = type;
        out.content = std::move(content);
        out.indentLevel = indent;
    };
    const auto delimiter = [&](ItemType type) {
        out.isBlockDelimiter = true;
        return typed(type, QString(), 0);
    };

    if (size == 0)
        return typed(ItemType::plainText, QString(), lineIndent);

    const qsizetype firstEnd = Graphemes::next(body, 0);
    const QStringView first = body.first(firstEnd);
    const bool lone = firstEnd == size;
    const qsizetype secondEnd = lone ? firstEnd : Graphemes::next(body, firstEnd);
    const bool spaced = !lone && secondEnd == firstEnd + 1 && body[firstEnd] == u' ';

    // An escaped line.
    if (firstEnd == 1 && body[0] == u'\\') {
        out.isEscaped = true;
        qsizetype from = 1;
        if (startsWithWhiteSpace(body.sliced(from)))
            from = Graphemes::next(body, from);
        return typed(ItemType::plainText, text(from), lineIndent);
    }

    Lookup scratch;
    const Lookup &found = lookup(first, scratch);

    if (found.firstCharacterKind) {
        const ItemType kind = *found.firstCharacterKind;
        switch (kind.kind()) {
        case ItemType::hardBreak:
            if (isLocked(kind))
                return plain(lineIndent);
            return typed(kind, QString(), lineIndent);

        case ItemType::heading: {
            if (isLocked(kind))
                return plain(0);
            const QString &mark = m_firstCharacters[1];
            qsizetype from = 0;
            while (from < size) {
                const qsizetype end = Graphemes::next(body, from);
                if (body.sliced(from, end - from) != mark)
                    break;
                from = end;
            }
            if (startsWithWhiteSpace(body.sliced(from)))
                from = Graphemes::next(body, from);
            return typed(kind, text(from), lineIndent);
        }

        case ItemType::completion:
        case ItemType::move: {
            if (isLocked(kind))
                return plain(lineIndent);
            if (lone)
                return typed(kind, QString(), lineIndent);
            if (!spaced)
                return plain(lineIndent);
            QStringView rest = body.sliced(secondEnd);
            if (!rest.isEmpty()) {
                const QStringView targetMark = Graphemes::first(rest);
                Lookup targetScratch;
                const Lookup &target = lookup(targetMark, targetScratch);
                if (target.blockKind) {
                    out.completionTarget = target.blockKind;
                    rest = rest.sliced(targetMark.size());
                }
            }
            if (kind == ItemType::completion) {
                if (out.completionTarget && isLocked(*out.completionTarget)) {
                    out.completionTarget.reset();
                    return plain(lineIndent);
                }
                return typed(kind, LineText::part(raw, rest), lineIndent);
            }
            const qsizetype bar = rest.lastIndexOf(u" | ");
            if (bar >= 0) {
                const QStringView before = rest.first(bar);
                const QStringView after = rest.sliced(bar + 3);
                if (!LineText::isBlank(before) && !LineText::isBlank(after)) {
                    out.moveDestination = LineText::part(raw, after);
                    return typed(kind, before.toString(), lineIndent);
                }
            }
            return typed(kind, LineText::part(raw, rest), lineIndent);
        }

        case ItemType::math:
        case ItemType::timer:
        case ItemType::loopingTimer:
        case ItemType::stock:
            if (isLocked(kind))
                return plain(lineIndent);
            if (lone)
                return blocksDisabled ? plain(lineIndent) : delimiter(kind);
            if (spaced)
                return typed(kind, text(secondEnd), lineIndent);
            return plain(lineIndent);

        case ItemType::find:
            if (!isLocked(kind) && spaced)
                return typed(kind, text(secondEnd), lineIndent);
            return plain(lineIndent);

        case ItemType::table: {
            if (isLocked(kind))
                return plain(lineIndent);
            if (lone)
                return blocksDisabled ? plain(lineIndent) : delimiter(kind);
            if (spaced)
                return typed(kind, text(secondEnd), lineIndent);
            const QStringView rest = body.sliced(firstEnd);
            const qsizetype space = rest.indexOf(u' ');
            if (space < 0) {
                if (blocksDisabled)
                    return plain(lineIndent);
                out.languageHint = LineText::part(raw, rest);
                return delimiter(kind);
            }
            // A named table line is a table line with or without blocks.
            out.languageHint = rest.first(space).toString();
            return typed(kind, LineText::part(raw, rest.sliced(space + 1)), lineIndent);
        }

        default:
            break;
        }
    }

    // A lone prefix of a kind found through its whole value opens or closes
    // a block.
    if (lone && found.blockKind) {
        const ItemType kind = *found.blockKind;
        if (isLocked(kind) || blocksDisabled)
            return plain(lineIndent);
        if (kind == ItemType::callout)
            out.calloutId = found.calloutId;
        return delimiter(kind);
    }

    // The code prefix followed by a word names the block's language; followed
    // by a space it is an ordinary prefixed line, handled below.
    if (found.isCodePrefix && !lone) {
        const ItemType code = ItemType::code;
        if (isLocked(code))
            return plain(lineIndent);
        if (!spaced) {
            const QStringView rest = body.sliced(firstEnd);
            const qsizetype space = rest.indexOf(u' ');
            if (space < 0) {
                if (blocksDisabled)
                    return plain(lineIndent);
                out.languageHint = LineText::part(raw, rest);
                return delimiter(code);
            }
            if (!blocksDisabled)
                out.languageHint = rest.first(space).toString();
            return typed(code, LineText::part(raw, rest.sliced(space + 1)), lineIndent);
        }
    }

    if (found.blockKind && !lone) {
        const ItemType kind = *found.blockKind;
        if (isLocked(kind) || !spaced)
            return plain(lineIndent);
        if (kind == ItemType::callout)
            out.calloutId = found.calloutId;
        const bool keepsIndent = kind == ItemType::bullet || kind == ItemType::numbered;
        return typed(kind, text(secondEnd), keepsIndent ? lineIndent : 0);
    }

    return plain(lineIndent);
}

} // namespace tessaly

#include "MarkupParser.h"

#include "Graphemes.h"
#include "LineText.h"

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

// White space by the Unicode White_Space property, one UTF-16 unit (every
// such character is in the BMP).
bool isWhiteSpace(char16_t unit) { return QChar::isSpace(char32_t(unit)); }

// A character whose first scalar is white space.
bool startsWithWhiteSpace(QStringView text) { return !text.isEmpty() && isWhiteSpace(text[0].unicode()); }

// Whether the trimmed line holds white space other than plain spaces, which
// the body turns into plain spaces. A plain space followed by a possible
// combining mark is looked at more closely too: the pair is one character
// that starts with white space, and it becomes one plain space.
bool needsSpaceNormalisation(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u == u' ') {
            if (i + 1 < n && text[i + 1].unicode() >= 0x300)
                return true;
        } else if (u < 0x20) {
            if (u >= 0x09 && u <= 0x0D)
                return true;
        } else if (u >= 0x80 && isWhiteSpace(u)) {
            return true;
        }
    }
    return false;
}

QString normalisedSpaces(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = Graphemes::next(text, i);
        if (isWhiteSpace(text[i].unicode()))
            out += QLatin1Char(' ');
        else
            out += text.sliced(i, end - i);
        i = end;
    }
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
    scratch = computeLookup(character);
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
    lines.reserve(text.count(u'\n') + 1);
    qsizetype start = 0;
    int lineNumber = 0;
    for (;;) {
        const qsizetype feed = text.indexOf(u'\n', start);
        const qsizetype end = feed < 0 ? text.size() : feed;
        lines.push_back(parseLine(text.mid(start, end - start), lineNumber++, locked, blocksDisabled));
        if (feed < 0)
            break;
        start = feed + 1;
    }
    return lines;
}

ParsedLine MarkupParser::parseLine(const QString &line, int lineNumber, const QSet<ItemType> &lockedTypes,
                                   bool blocksDisabled) const
{
    return parseLine(line, lineNumber, lockedMask(lockedTypes), blocksDisabled);
}

ParsedLine MarkupParser::parseLine(const QString &raw, int lineNumber, quint32 locked, bool blocksDisabled) const
{
    ParsedLine out;
    out.rawText = raw;
    out.lineNumber = lineNumber;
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

    // Content taken from the body shares the raw line's text when the body is
    // the whole line, which is the case for most plain lines.
    const auto text = [&](qsizetype from) {
        if (from == 0 && body.data() == raw.constData() && size == raw.size())
            return raw;
        return body.sliced(from).toString();
    };
    const auto plain = [&](int indent) {
        out.type = ItemType::plainText;
        out.content = text(0);
        out.indentLevel = indent;
        return out;
    };
    const auto typed = [&](ItemType type, QString content, int indent) {
        out.type = type;
        out.content = std::move(content);
        out.indentLevel = indent;
        return out;
    };
    const auto delimiter = [&](ItemType type) {
        out.isBlockDelimiter = true;
        return typed(type, QString(), 0);
    };

    // Rule 1: an empty body.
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
                return typed(kind, rest.toString(), lineIndent);
            }
            const qsizetype bar = rest.lastIndexOf(u" | ");
            if (bar >= 0) {
                const QStringView before = rest.first(bar);
                const QStringView after = rest.sliced(bar + 3);
                if (!LineText::isBlank(before) && !LineText::isBlank(after)) {
                    out.moveDestination = after.toString();
                    return typed(kind, before.toString(), lineIndent);
                }
            }
            return typed(kind, rest.toString(), lineIndent);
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
                out.languageHint = rest.toString();
                return delimiter(kind);
            }
            // A named table line is a table line with or without blocks.
            out.languageHint = rest.first(space).toString();
            return typed(kind, rest.sliced(space + 1).toString(), lineIndent);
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
                out.languageHint = rest.toString();
                return delimiter(code);
            }
            if (!blocksDisabled)
                out.languageHint = rest.first(space).toString();
            return typed(code, rest.sliced(space + 1).toString(), lineIndent);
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

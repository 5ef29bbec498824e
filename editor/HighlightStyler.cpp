/*
 * Turns the lines of a note into one LineStyle each. HighlightStyler::styles() first settles which
 * item belongs to each line, from the sync's items or from a fresh parse, and reduces either kind
 * to a LineItem; LineRules then picks the style line by line. lineStyle() puts a single line
 * through the same rules when the caller already holds its item, so both ways agree. The parser
 * kept between calls is the only state, and styles() needs it only when it is given no items.
 */
#include "HighlightStyler.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/Graphemes.h"
#include "TessalyCore/LineText.h"

#include <vector>

namespace tessaly {

namespace {

using Font = LineStyle::Font;

// A length of zero or less gives the default LineStyle, so an empty line under a whole-line rule
// ends up equal to an unstyled one.
LineStyle inRole(int start, int length, ThemeRoles::Role role, Font font = Font::none)
{
    if (length <= 0)
        return {};
    return LineStyle{start, length, role, font, QString()};
}

LineStyle inCalloutColor(int start, int length, const QString &paletteColorId, Font font = Font::none)
{
    if (length <= 0)
        return {};
    return LineStyle{start, length, ThemeRoles::editorText, font, paletteColorId};
}

// What the rules read of a line's item.
struct LineItem {
    ItemType type;
    bool isEscaped = false;
    bool isBlock = false;
    bool isBlockDelimiter = false;
    // Points into the item's own optional, so no text is copied for each line.
    const QString *calloutId = nullptr; // none without a callout id

    // Of a ProcessedItem or a HighlightItem, which it must not outlive.
    template <typename Item>
    static LineItem of(const Item &item)
    {
        return {item.type, item.isEscaped, item.isBlock, item.isBlockDelimiter,
                item.calloutId ? &*item.calloutId : nullptr};
    }
    // The item block grouping makes of a line when blocks are disabled.
    static LineItem ordinary(const ParsedLine &line)
    {
        return {line.type, line.isEscaped, false, false, line.calloutId ? &*line.calloutId : nullptr};
    }
};

// The rules of one line; the line's text is only looked at for its length
// and its prefix character.
class LineRules {
public:
    LineRules(const HighlightStyler::Rules &rules, const QMap<int, bool> &completionResults)
        : m_rules(rules), m_completionResults(completionResults)
    {
    }

    LineStyle style(QStringView line, int lineNumber, const LineItem &item) const
    {
        const int whole = int(line.size());
        const ItemType type = item.type;
        const QString *calloutId = item.calloutId;

        // Tested before isBlock, so an item with both flags set gets the delimiter's italic.
        if (item.isBlockDelimiter) {
            if (type == ItemType::callout && calloutId) {
                if (const auto color = calloutColor(*calloutId))
                    return inCalloutColor(0, whole, *color, Font::italic);
                return inRole(0, whole, ThemeRoles::delimiter, Font::italic);
            }
            // A callout delimiter without an id also ends here, while one whose id has no
            // definition took `delimiter` above.
            return inRole(0, whole, ThemeRoles::roleFor(type).value_or(ThemeRoles::delimiter), Font::italic);
        }

        if (item.isBlock) {
            if (type == ItemType::callout) {
                if (calloutId) {
                    if (const auto color = calloutColor(*calloutId))
                        return inCalloutColor(0, whole, *color);
                }
                return {};
            }
            if (const auto role = ThemeRoles::roleFor(type))
                return inRole(0, whole, *role);
            // Returns instead of going on to the prefix rules: inside a block, a first character
            // that happens to be a mapped prefix gets no colour of its own.
            return {};
        }

        switch (type.kind()) {
        case ItemType::heading:
            return inRole(0, whole, ThemeRoles::heading, Font::heading);
        case ItemType::code:
        case ItemType::math:
        case ItemType::timer:
        case ItemType::loopingTimer:
        case ItemType::table:
            // The role is dereferenced without a test, so a type added to this group must have one
            // in ThemeRoles::roleFor().
            return inRole(0, whole, *ThemeRoles::roleFor(type));
        case ItemType::comment:
            return inRole(0, whole, ThemeRoles::comment, Font::italic);
        case ItemType::hardBreak:
            return inRole(0, whole, ThemeRoles::delimiter, Font::italic);
        default:
            break;
        }

        const auto [prefixStart, prefixLength] = prefixCharacter(line);

        // A callout without an id passes on to the rules below and may still be coloured through
        // the prefix mapping.
        if (type == ItemType::callout && calloutId) {
            if (const auto color = calloutColor(*calloutId))
                return inCalloutColor(prefixStart, prefixLength, *color);
            return {};
        }

        if (type == ItemType::completion || type == ItemType::move) {
            // Searched with constFind because false is a result of its own, shown as failure, and
            // must be told apart from having no result.
            const auto result = m_completionResults.constFind(lineNumber);
            if (result != m_completionResults.cend())
                return inRole(0, whole, *result ? ThemeRoles::completionSuccess : ThemeRoles::completionFailure);
            if (const auto role = ThemeRoles::roleFor(type))
                return inRole(prefixStart, prefixLength, *role);
            return {};
        }

        // Comes before the mapping lookup, so the escape character is not itself taken for a
        // prefix.
        if (item.isEscaped)
            return inRole(prefixStart, prefixLength, ThemeRoles::delimiter, Font::italic);

        if (prefixLength == 0)
            return {};
        // The colour follows the character on the line, not item.type: even a plain text item gets
        // a coloured prefix if the mapping knows the character and its type is not locked.
        const auto mapped = m_rules.prefixMapping.type(line.sliced(prefixStart, prefixLength));
        if (!mapped || m_rules.lockedTypes.contains(*mapped))
            return {};
        if (const auto role = ThemeRoles::roleFor(*mapped))
            return inRole(prefixStart, prefixLength, *role);
        return {};
    }

private:
    // The first character after leading spaces and tabs, as start and length;
    // length 0 on a blank line.
    static std::pair<int, int> prefixCharacter(QStringView line)
    {
        qsizetype start = 0;
        while (start < line.size() && LineText::isSpaceOrTab(line[start].unicode()))
            ++start;
        if (start == line.size())
            return {int(start), 0};
        // Counted in UTF-16 units: "  - a" gives start 2 and length 1, while an emoji made of a
        // surrogate pair gives length 2, so it is never coloured by half.
        return {int(start), int(Graphemes::next(line, start) - start)};
    }

    // The palette colour id of the callout's definition; none without one.
    std::optional<QString> calloutColor(const QString &calloutId) const
    {
        if (const auto definition = m_rules.callouts.definition(calloutId))
            return definition->paletteColorId();
        return std::nullopt;
    }

    // Both are references, so a LineRules must not outlive the call whose arguments it was made
    // from.
    const HighlightStyler::Rules &m_rules;
    const QMap<int, bool> &m_completionResults;
};

} // namespace

QList<LineStyle> HighlightStyler::styles(const QString &text, const QMap<int, bool> &completionResults,
                                         const QList<HighlightItem> &items, const Rules &rules)
{
    // One more than the line feeds: "a\n" has two lines, the second empty.
    const qsizetype lineCount = text.count(u'\n') + 1;
    std::vector<LineItem> itemOfLine(static_cast<size_t>(lineCount));
    // A LineItem has no value that means "none", so presence is kept apart.
    std::vector<bool> hasItem(size_t(lineCount), false);
    // Declared out here, not in the branch that fills them, because the LineItems point at callout
    // ids inside these lists until the last line is styled.
    QList<ParsedLine> parsed;
    QList<ProcessedItem> grouped;
    const auto take = [&](qsizetype line, const LineItem &item) {
        if (line >= 0 && line < lineCount) {
            itemOfLine[size_t(line)] = item;
            hasItem[size_t(line)] = true;
        }
    };
    if (!items.isEmpty()) {
        for (const HighlightItem &item : items)
            take(item.lineNumber, LineItem::of(item));
    } else {
        parsed = parser(rules.prefixMapping).parse(text, rules.lockedTypes, rules.blocksDisabled);
        if (rules.blocksDisabled) {
            // Without blocks, grouping makes one ordinary item of each line:
            // the lines serve as they are, without a list of items.
            for (const ParsedLine &line : parsed)
                take(line.lineNumber, LineItem::ordinary(line));
        } else {
            grouped = BlockParser().process(parsed, rules.lockedTypes, rules.blocksDisabled);
            for (const ProcessedItem &item : grouped)
                take(item.lineNumber, LineItem::of(item));
        }
    }

    const LineRules lineRules(rules, completionResults);
    QList<LineStyle> result;
    result.reserve(lineCount);
    const QStringView all(text);
    qsizetype start = 0;
    for (int line = 0; line < lineCount; ++line) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        result.append(hasItem[size_t(line)] ? lineRules.style(all.sliced(start, end - start), line, itemOfLine[size_t(line)])
                                            : LineStyle());
        start = end + 1;
    }
    return result;
}

LineStyle HighlightStyler::lineStyle(QStringView line, int lineNumber, const ProcessedItem *item,
                                     const QMap<int, bool> &completionResults, const Rules &rules)
{
    if (!item)
        return {};
    return LineRules(rules, completionResults).style(line, lineNumber, LineItem::of(*item));
}

const MarkupParser &HighlightStyler::parser(const PrefixMapping &mapping)
{
    QString raw = mapping.rawValue();
    // Replacing the parser destroys the old one, so a reference answered earlier is valid only
    // until another mapping is asked for.
    if (!m_parser || raw != m_parserMapping) {
        m_parser.emplace(mapping);
        m_parserMapping = std::move(raw);
    }
    return *m_parser;
}

} // namespace tessaly

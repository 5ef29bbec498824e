/*
 * Checks which part of each line HighlightStyler styles, and with which role, font and palette
 * colour. Most checks are rows of one table: a row's text goes through a new styler under
 * baseRules(), altered by the row where needed, and the answer is compared with a full list of
 * line styles built from the few lines the row names. Two further tests cover what the table does
 * not: processed items handed in by the caller, and a styler used again after its mapping changed.
 */
#include "editor/HighlightStyler.h"

#include "LineStylePrinting.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessaly;

namespace {

using Font = LineStyle::Font;
using R = ThemeRoles;

struct Expected {
    int line;
    LineStyle style;
};

// Start and length count UTF-16 units from the start of the line, so the prefix U+1F600, a
// surrogate pair, is expected as range(0, 2).
LineStyle range(int start, int length, R::Role role, Font font = Font::none)
{
    return {start, length, role, font, QString()};
}

// A callout has no role of its own: it carries editorText, and the palette colour id is what sets
// it apart from a plain range.
LineStyle callout(int start, int length, const char *paletteColorId, Font font = Font::none)
{
    return {start, length, R::editorText, font, QString::fromLatin1(paletteColorId)};
}

// Adds "warn" in red to the built-in callouts. Cases compare against that palette id, so changing
// the colour here means changing their expected "red" too.
CalloutStore storeWithWarn()
{
    CalloutStore store = CalloutStore::defaultStore();
    store.add(CalloutDefinition(QStringLiteral("warn"), QStringLiteral("Warning"),
                                QStringLiteral("exclamationmark.triangle"), QStringLiteral("red"),
                                QStringLiteral("regular"), false, false));
    return store;
}

// The parse result is dereferenced without a check, so the JSON must be a mapping that
// fromRawValue() accepts.
PrefixMapping mappingFrom(const char *json)
{
    return *PrefixMapping::fromRawValue(QString::fromUtf8(json));
}

// One row of the table. The last two fields have defaults, so a row that needs neither completion
// results nor other rules can end after its expected styles.
struct StyleCase {
    const char *name;
    const char *text;
    QList<Expected> expected; // lines not listed stay unstyled
    QMap<int, bool> completionResults = {};
    // Unless changed here: nothing locked, blocks enabled, the default
    // mapping and the built-in callouts plus "warn" in red.
    std::function<void(HighlightStyler::Rules &)> adjust = {};
};

// Builds a new value on each call, so a case can alter its rules without affecting the next one.
HighlightStyler::Rules baseRules()
{
    return {QSet<ItemType>(), false, PrefixMapping::defaults(), storeWithWarn()};
}

// Needed by the callout cases because the default mapping gives "|" no type: without it "|
// careful" is plain text.
const char *const warnMapping = R"({"callout:warn":"|"})";

// A prefix alone on its line can delimit a block, so "|", "inside", "|" gives two italic
// delimiters around styled content, while in "| careful" just the prefix is coloured. With blocks
// disabled a lone "+" is plain text, yet still takes the task colour its prefix maps to. The list
// is built on the first call and shared by reference afterwards.
const QList<StyleCase> &cases()
{
    static const QList<StyleCase> all{
        {"heading: whole line, heading font", "# Title\nbody",
         {{0, range(0, 7, R::heading, Font::heading)}}},
        {"task: only its prefix character", "+ buy milk", {{0, range(0, 1, R::task)}}},
        {"prefixes are found after leading spaces and tabs", "  + a\n\t* b\n \t! c",
         {{0, range(2, 1, R::task)}, {1, range(1, 1, R::bullet)}, {2, range(2, 1, R::highlight)}}},
        {"a carriage return belongs to its line", "# T\r\n= 1", {{0, range(0, 4, R::heading, Font::heading)},
                                                                   {1, range(0, 3, R::math)}}},
        {"code, math, timer, loopingTimer and table colour the whole line", "` let x\n= 2+2\n: 5m\n; 1m\n& a | b",
         {{0, range(0, 7, R::code)},
          {1, range(0, 5, R::math)},
          {2, range(0, 4, R::timer)},
          {3, range(0, 4, R::timer)},
          {4, range(0, 7, R::table)}}},
        {"comment and hard break: whole line, italic", "/ aside\n~",
         {{0, range(0, 7, R::comment, Font::italic)}, {1, range(0, 1, R::delimiter, Font::italic)}}},
        {"callout with a defined id: its prefix in the palette colour", "| careful\n  | indented",
         {{0, callout(0, 1, "red")}, {1, callout(2, 1, "red")}},
         {},
         [](HighlightStyler::Rules &r) { r.prefixMapping = mappingFrom(warnMapping); }},
        {"callout whose definition was removed stays unstyled", "| careful", {}, {},
         [](HighlightStyler::Rules &r) {
             r.prefixMapping = mappingFrom(warnMapping);
             // The mapping still names "warn" but the built-in callouts do not define it, so there
             // is no palette colour to use and the prefix stays plain.
             r.callouts = CalloutStore::defaultStore();
         }},
        {"callout block: delimiters italic and content in the palette colour", "|\ninside\n|",
         {{0, callout(0, 1, "red", Font::italic)}, {1, callout(0, 6, "red")}, {2, callout(0, 1, "red", Font::italic)}},
         {},
         [](HighlightStyler::Rules &r) { r.prefixMapping = mappingFrom(warnMapping); }},
        {"callout block without a definition: delimiters in delimiter, content plain", "|\ninside\n|",
         {{0, range(0, 1, R::delimiter, Font::italic)}, {2, range(0, 1, R::delimiter, Font::italic)}},
         {},
         [](HighlightStyler::Rules &r) {
             r.prefixMapping = mappingFrom(warnMapping);
             // With an empty store the block is still recognised: its delimiters fall back to the
             // delimiter role, and only the content loses its colour.
             r.callouts = CalloutStore();
         }},
        {"a delimiter of a type without a role is in delimiter", "|\ninside\n|",
         {{0, range(0, 1, R::delimiter, Font::italic)}, {2, range(0, 1, R::delimiter, Font::italic)}},
         {},
         [](HighlightStyler::Rules &r) { r.prefixMapping = mappingFrom(R"({"callout":"|"})"); }},
        {"code block: italic delimiters, content in code keeping its font", "`\nlet x\n\n`",
         {{0, range(0, 1, R::code, Font::italic)}, {1, range(0, 5, R::code)}, {3, range(0, 1, R::code, Font::italic)}}},
        {"question block content takes the question role", "?\nIs it up?\n?",
         {{0, range(0, 1, R::question, Font::italic)},
          {1, range(0, 9, R::question)},
          {2, range(0, 1, R::question, Font::italic)}}},
        {"completion and move lines follow their completion results", "- done\n> moved | Later\n- open\n> away",
         {{0, range(0, 6, R::completionSuccess)}, {1, range(0, 15, R::completionFailure)}, {3, range(0, 1, R::move)}},
         {{0, true}, {1, false}}},
        {"an escaped line: its backslash italic in delimiter", "\\+ not a task\n  \\# no",
         {{0, range(0, 1, R::delimiter, Font::italic)}, {1, range(2, 1, R::delimiter, Font::italic)}}},
        {"a locked type's line parses as plain text and its prefix stays plain", "+ a\n= 1\n* b",
         {{2, range(0, 1, R::bullet)}},
         {},
         [](HighlightStyler::Rules &r) { r.lockedTypes = {ItemType::task, ItemType::math}; }},
        {"plain text takes the colour of the type its prefix maps to", "+\n%",
         {{0, range(0, 1, R::task)}, {1, range(0, 1, R::bullet)}},
         {},
         [](HighlightStyler::Rules &r) { r.blocksDisabled = true; }},
        {"blank lines and unmapped first characters stay plain", "\n   \nhello\n@photo.png",
         {{3, range(0, 1, R::media)}}},
        {"a prefix of several UTF-16 units is coloured whole", "\U0001F600 x",
         {{0, range(0, 2, R::task)}},
         {},
         [](HighlightStyler::Rules &r) { r.prefixMapping = mappingFrom("{\"task\":\"\U0001F600\"}"); }},
    };
    return all;
}

// Expands a case's sparse list to one style per line, so the comparison also fails when a line
// that should stay plain gets a style.
QList<LineStyle> expectedStyles(const StyleCase &c)
{
    QList<LineStyle> styles(QString::fromUtf8(c.text).count(u'\n') + 1);
    for (const Expected &e : c.expected)
        styles[e.line] = e.style;
    return styles;
}

TEST(HighlightStyler, EachRuleStylesItsLines)
{
    for (const StyleCase &c : cases()) {
        SCOPED_TRACE(c.name);
        HighlightStyler::Rules rules = baseRules();
        // Most cases leave adjust empty, and calling an empty std::function throws.
        if (c.adjust)
            c.adjust(rules);
        // A new styler for each case keeps the parser of an earlier mapping out of the result.
        HighlightStyler styler;
        EXPECT_EQ(styler.styles(QString::fromUtf8(c.text), c.completionResults, {}, rules), expectedStyles(c));
    }
}

// The items of the last sync are used as given, without parsing: the later
// of two items of one line wins, and items of lines the text lacks are
// ignored.
TEST(HighlightStyler, GivenItemsAreUsedInsteadOfAFreshParse)
{
    ProcessedItem heading;
    heading.type = ItemType::heading;
    heading.lineNumber = 0;
    ProcessedItem comment = heading;
    comment.type = ItemType::comment;
    ProcessedItem stray = heading;
    stray.lineNumber = 7;

    HighlightStyler styler;
    const QString text = QStringLiteral("+ a\n+ b");
    EXPECT_EQ(styler.styles(text, {}, {comment, heading, stray}, baseRules()),
              (QList<LineStyle>{range(0, 3, R::heading, Font::heading), LineStyle()}));
    // The same two items in reverse order now give the comment style, so list order decides and
    // not the type.
    EXPECT_EQ(styler.styles(text, {}, {heading, comment}, baseRules()),
              (QList<LineStyle>{range(0, 3, R::comment, Font::italic), LineStyle()}));
}

// The styler keeps the parser of the last mapping: a new mapping must take
// effect at once.
TEST(HighlightStyler, ANewMappingTakesEffectAtOnce)
{
    // Both calls must use this one styler; a new one for the second call would have no earlier
    // parser to replace.
    HighlightStyler styler;
    HighlightStyler::Rules rules = baseRules();
    const QString text = QStringLiteral("| careful");
    // Under the default mapping "|" is no prefix, so the line is plain even though "warn" is
    // already defined.
    EXPECT_EQ(styler.styles(text, {}, {}, rules), QList<LineStyle>{LineStyle()});
    rules.prefixMapping = mappingFrom(warnMapping);
    EXPECT_EQ(styler.styles(text, {}, {}, rules), QList<LineStyle>{callout(0, 1, "red")});
}

} // namespace

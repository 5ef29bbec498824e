/*
 * Checks how PrefixMapping reads, changes and looks up the characters that give a line its type.
 * Reading JSON is lenient about characters: missing entries take their defaults, and the result
 * may be a mapping that isValid turns down. The setters are strict: they refuse a bad or taken
 * character and leave the mapping as it was. Callouts sit beside the kinds under keys made of
 * "callout:" and an id. Within a test, later checks can rest on earlier changes, so the order of
 * calls matters.
 */
#include "TessalyCore/PrefixMapping.h"

#include <gtest/gtest.h>

using tessaly::ItemType;
using tessaly::PrefixMapping;

namespace {

QString q(const char *utf8) { return QString::fromUtf8(utf8); }

// A failed read is reported but does not stop the test: the defaults stand in, so the checks after
// it still run on a usable mapping.
PrefixMapping mappingFrom(const char *json)
{
    const auto mapping = PrefixMapping::fromRawValue(q(json));
    EXPECT_TRUE(mapping.has_value()) << json;
    return mapping.value_or(PrefixMapping::defaults());
}

} // namespace

TEST(PrefixMapping, ReadingKeepsEveryKeyAndFillsMissingDefaults)
{
    EXPECT_EQ(mappingFrom("{}"), PrefixMapping::defaults());
    EXPECT_EQ(PrefixMapping(), PrefixMapping::defaults());

    // Reading takes the letter "t", which setPrefix refuses, and keeps the unknown key "other" for
    // writing back. Only isValid tells that the mapping breaks the rules.
    const PrefixMapping onlyTask = mappingFrom(R"({"task":"t","callout:abc":"|","other":"xy"})");
    EXPECT_EQ(onlyTask.prefix(ItemType::task), q("t"));
    EXPECT_EQ(onlyTask.prefix(ItemType::heading), q("#"));
    EXPECT_EQ(onlyTask.prefixForCalloutId(q("abc")), q("|"));
    EXPECT_TRUE(onlyTask.rawValue().contains(q(R"("other":"xy")")));
    EXPECT_FALSE(onlyTask.isValid());

    // One bad value rejects the whole text; it is not replaced by a default. That covers a null, a
    // lone surrogate and anything after the closing brace.
    for (const char *rejected : {"", "[]", "null", "\"{}\"", "{", R"({"task":1})", R"({"task":null})",
                                 R"({"task":["+"]})", R"({"task":"\ud800"})", "{} x"})
        EXPECT_FALSE(PrefixMapping::fromRawValue(q(rejected)).has_value()) << rejected;
}

TEST(PrefixMapping, TextFormIsSortedByCodePoint)
{
    // U+E000 sorts before U+1F600 by code point, after it by UTF-16 unit.
    const PrefixMapping m = mappingFrom("{\"\xF0\x9F\x98\x80\":\"a\",\"\xEE\x80\x80\":\"b\"}");
    // In UTF-16 the emoji starts with the unit 0xD83D, which is below 0xE000, so a plain QString
    // comparison would put the two keys the other way round.
    const QString text = m.rawValue();
    EXPECT_LT(text.indexOf(QChar(0xE000)), text.indexOf(q("\xF0\x9F\x98\x80")));
    // The written form escapes the slash as "\/", and a comparison of stored text depends on that.
    EXPECT_TRUE(text.startsWith(q(R"({"bullet":"*","code":"`","comment":"\/",)"))) << text.toStdString();

    // A mapping read back from its own text is the same mapping.
    EXPECT_EQ(PrefixMapping::fromRawValue(text), m);
    EXPECT_EQ(PrefixMapping::fromJsonValue(m.toJsonValue()), m);
    EXPECT_FALSE(PrefixMapping::fromJsonValue(QJsonValue(3)).has_value());
}

TEST(PrefixMapping, ValidPrefixCharactersAreThe31AsciiSymbolsOtherThanBackslash)
{
    QString accepted;
    // Characters are gathered in code order, so the one comparison below catches a symbol wrongly
    // refused as well as any other unit below 0x3000 wrongly accepted.
    for (char16_t c = 0; c < 0x3000; ++c) {
        if (PrefixMapping::isValidPrefixChar(QStringView(&c, 1)))
            accepted += QChar(c);
    }
    EXPECT_EQ(accepted, q("!\"#$%&'()*+,-./:;<=>?@[]^_`{|}~"));
    // "\r\n" and the accented plus are each one user-perceived character but two units, and are
    // refused all the same.
    for (const char *refused : {"", " ", "\\", "\r\n", "ab", "+\xCC\x81", "\xC3\xA9", "\xF0\x9F\x98\x80"})
        EXPECT_FALSE(PrefixMapping::isValidPrefixChar(q(refused))) << refused;
}

TEST(PrefixMapping, SetPrefixKeepsTheMappingValid)
{
    struct Case {
        const char *prefix;
        ItemType::Kind type;
        bool accepted;
        const char *afterwards; // the type's prefix after the call
    };
    const Case cases[] = {
        {"t", ItemType::task, false, "+"},  // a letter
        {"#", ItemType::task, false, "+"},  // the heading's
        {"", ItemType::task, false, "+"},
        {"ab", ItemType::task, false, "+"},
        {" ", ItemType::task, false, "+"},
        {"\\", ItemType::task, false, "+"},
        {"+", ItemType::task, true, "+"},   // its own character again
        {"|", ItemType::task, true, "|"},
        {"|", ItemType::plainText, false, ""},
        {"|", ItemType::callout, true, "|"}, // stored under "callout"
    };
    for (const Case &c : cases) {
        // A fresh mapping for each row: "|" accepted in one row would otherwise already be taken
        // in the next.
        PrefixMapping m;
        EXPECT_EQ(m.setPrefix(q(c.prefix), c.type), c.accepted) << c.prefix;
        EXPECT_EQ(m.prefix(c.type), q(c.afterwards)) << c.prefix;
        if (!c.accepted) {
            EXPECT_EQ(m, PrefixMapping::defaults()) << c.prefix;
        }
    }

    // The "callout" key types lines as callouts but names no callout.
    PrefixMapping m;
    ASSERT_TRUE(m.setPrefix(q("|"), ItemType::callout));
    EXPECT_EQ(m.type(u"|"), ItemType(ItemType::callout));
    EXPECT_FALSE(m.calloutId(u"|").has_value());
    EXPECT_EQ(ItemType(ItemType::callout).prefix(m), q("|"));

    // Once invalid through another entry, every change is refused.
    PrefixMapping broken = mappingFrom(R"({"task":"#"})");
    // Task and heading now share "#", so even the free "|" is refused for the bullet, which keeps
    // its "*".
    EXPECT_FALSE(broken.setPrefix(q("|"), ItemType::bullet));
    EXPECT_EQ(broken.prefix(ItemType::bullet), q("*"));
}

TEST(PrefixMapping, CalloutPrefixesAreCheckedAgainstEveryEntry)
{
    PrefixMapping m;
    // "!" is already the highlight's prefix, so no callout may take it.
    EXPECT_FALSE(m.setCalloutPrefix(q("!"), q("alert")));
    EXPECT_FALSE(m.prefixForCalloutId(q("alert")).has_value());
    EXPECT_EQ(m, PrefixMapping::defaults());

    ASSERT_TRUE(m.setCalloutPrefix(q("|"), q("alert")));
    EXPECT_FALSE(m.setCalloutPrefix(q("|"), q("other")));
    // A callout may change its own character, which frees the old one: alert moves from "|" to "{"
    // and, after the refused letter, back to "|". That leaves "{" free for callout b further down.
    EXPECT_TRUE(m.setCalloutPrefix(q("{"), q("alert")));
    EXPECT_FALSE(m.setCalloutPrefix(q("a"), q("alert")));
    EXPECT_EQ(m.prefixForCalloutId(q("alert")), q("{"));
    ASSERT_TRUE(m.setCalloutPrefix(q("|"), q("alert")));

    // A kind's prefix is checked against the kinds only: the settings panel
    // consults usedCharacters before offering it.
    PrefixMapping copy = m;
    EXPECT_TRUE(copy.setPrefix(q("|"), ItemType::task));
    EXPECT_FALSE(copy.isValidIncludingCallouts());
    EXPECT_EQ(m.prefix(ItemType::task), q("+")); // a copy is a value of its own

    EXPECT_EQ(m.type(u"|"), ItemType(ItemType::callout));
    EXPECT_EQ(m.calloutId(u"|"), q("alert"));
    EXPECT_FALSE(m.calloutId(u"!").has_value());
    EXPECT_EQ(m.type(u"!"), ItemType(ItemType::highlight));
    EXPECT_FALSE(m.type(u"a").has_value());
    ASSERT_TRUE(m.setCalloutPrefix(q("{"), q("b")));
    EXPECT_EQ(m.calloutKeys(), QStringList({q("callout:alert"), q("callout:b")}));

    // Leaving out a callout's id drops just that callout's character, so its present prefix does
    // not count as taken while the kinds' prefixes still do.
    EXPECT_TRUE(m.usedCharacters(ItemType::task).contains(q("|")));
    EXPECT_FALSE(m.usedCharactersExcludingCalloutId(q("alert")).contains(q("|")));
    EXPECT_TRUE(m.usedCharactersExcludingCalloutId(q("alert")).contains(q("+")));

    m.removeCalloutPrefix(q("alert"));
    // Removing an id that has no entry does nothing.
    m.removeCalloutPrefix(q("never-there"));
    EXPECT_FALSE(m.type(u"|").has_value());
    EXPECT_EQ(m.calloutKeys(), QStringList({q("callout:b")}));
}

TEST(PrefixMapping, LookupsOnTheDefaults)
{
    const PrefixMapping &d = PrefixMapping::defaults();
    EXPECT_EQ(PrefixMapping::configurableTypes().size(), 19);
    EXPECT_TRUE(d.isValid());
    EXPECT_TRUE(d.isValidIncludingCallouts());
    for (ItemType::Kind k : {ItemType::callout, ItemType::plainText}) {
        // A kind without a prefix gives an empty string from prefix but no value at all from
        // prefixChar.
        EXPECT_EQ(d.prefix(k), QString());
        EXPECT_FALSE(d.prefixChar(k).has_value());
    }
    EXPECT_EQ(d.type(u"@"), ItemType(ItemType::media));
    EXPECT_EQ(d.prefixChar(ItemType::quotation), q("\""));

    const QSet<QString> used = d.usedCharacters(ItemType::task);
    // The 19 configurable kinds less the task itself. A set drops duplicates, so 18 also shows
    // that no two of the others share a character.
    EXPECT_EQ(used.size(), 18);
    EXPECT_FALSE(used.contains(q("+")));
}

TEST(PrefixMapping, CharactersAreUserPerceived)
{
    // An accented plus is one character of two units: its first character is
    // the whole cluster, and a lookup compares whole values.
    const PrefixMapping m = mappingFrom("{\"task\":\"+\xCC\x81x\",\"bullet\":\"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\"}");
    // The task's prefix is three units, "+", U+0301 and "x"; its first character is the first two.
    // The thumb with a skin tone is four units and still one character.
    EXPECT_EQ(m.prefixChar(ItemType::task), q("+\xCC\x81"));
    EXPECT_TRUE(m.usedCharacters(ItemType::heading).contains(q("+\xCC\x81")));
    EXPECT_EQ(m.type(q("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")), ItemType(ItemType::bullet));
    EXPECT_EQ(m.prefixChar(ItemType::bullet), q("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"));
    EXPECT_FALSE(m.type(u"+").has_value());
}

/*
 * Pins the behaviour of the callout palette and of callout definitions, from colour lookup by id
 * to the exact JSON text of a definition. The palette tests treat the entry list as ordered and
 * compare colours per light or dark appearance. The definition tests build values in memory,
 * change or serialize them, and compare the results with the type's own equality. The tests share
 * no state, so they can run in any order.
 */
#include "TessalyCore/CalloutColorPalette.h"
#include "TessalyCore/CalloutDefinition.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Text that does not parse gives an empty object, not null, so a rejected sample must be valid
// JSON to be rejected for the reason it was written for.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(CalloutColorPalette, UnknownIdsFallBackToAmber)
{
    // The order counts as well as the set, since entries are compared by index.
    const QStringList ids = {QStringLiteral("amber"), QStringLiteral("blue"), QStringLiteral("purple"),
                             QStringLiteral("teal"), QStringLiteral("red"), QStringLiteral("green"),
                             QStringLiteral("pink"), QStringLiteral("orange")};
    // Stops the test on a size mismatch, so the loop below cannot index past the end of the
    // palette.
    ASSERT_EQ(CalloutColorPalette::entries().size(), ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        EXPECT_EQ(CalloutColorPalette::entries()[i].id, ids[i]);
    // Matching is case-sensitive: "Blue" gets amber although "blue" exists.
    for (const char *unknown : {"", "Blue", "yellow", "mauve"})
        EXPECT_EQ(CalloutColorPalette::entry(QString::fromUtf8(unknown)).id, QStringLiteral("amber")) << unknown;
    // Compares addresses, not values: the lookup must return a reference to the palette's own
    // entry, here the last one.
    EXPECT_EQ(&CalloutColorPalette::entry(QStringLiteral("orange")), &CalloutColorPalette::entries().back());
}

TEST(CalloutColorPalette, BackgroundIsTheBaseColourWithAFaintAlpha)
{
    for (const auto &entry : CalloutColorPalette::entries()) {
        for (const bool dark : {false, true}) {
            const RgbaColor base = entry.baseColor(dark);
            EXPECT_EQ(CalloutColorPalette::foregroundColor(entry.id, dark), base);
            // The expected alpha depends on the appearance, 0.08 for dark and 0.1 for light, while
            // the other channels stay those of the base colour.
            EXPECT_EQ(CalloutColorPalette::backgroundColor(entry.id, dark), base.withAlpha(dark ? 0.08 : 0.1));
        }
        // The variants differ, so the caller's appearance matters.
        EXPECT_NE(entry.light, entry.dark) << entry.id.toStdString();
    }
}

TEST(CalloutDefinition, BuiltInsAndPlaceholder)
{
    const QList<CalloutDefinition> builtIns = CalloutDefinition::builtInDefaults();
    ASSERT_EQ(builtIns.size(), 3);
    EXPECT_EQ(builtIns[0].id(), QStringLiteral("highlight"));
    EXPECT_EQ(builtIns[1].id(), QStringLiteral("question"));
    EXPECT_EQ(builtIns[2].id(), QStringLiteral("quotation"));
    EXPECT_EQ(builtIns[0].paletteColorId(), QStringLiteral("amber"));
    EXPECT_TRUE(builtIns[1].isItalic());
    for (const auto &d : builtIns)
        EXPECT_TRUE(d.isBuiltIn());
    const CalloutDefinition placeholder = CalloutDefinition::placeholder();
    EXPECT_FALSE(placeholder.isBuiltIn());
    EXPECT_TRUE(placeholder.name().isEmpty());
    EXPECT_EQ(placeholder.id(), QStringLiteral("_placeholder"));
}

TEST(CalloutDefinition, MediumWeightIsExact)
{
    CalloutDefinition d = CalloutDefinition::placeholder();
    // One definition is reused for all the rows, so each row also checks that the setter replaces
    // the weight before it.
    const std::pair<const char *, bool> rows[] = {
        {"medium", true}, {"Medium", false}, {"semibold", false}, {"regular", false}, {"", false}};
    for (const auto &[weight, medium] : rows) {
        d.setFontWeight(QString::fromUtf8(weight));
        EXPECT_EQ(d.isMediumWeight(), medium) << weight;
    }
}

TEST(CalloutDefinition, EqualityTakesEveryField)
{
    // Each variant below differs from this value in one member only, the name or the built-in
    // flag, so a comparison that skipped that member would fail here.
    const CalloutDefinition a(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("star"), QStringLiteral("red"),
                              QStringLiteral("regular"), false, false);
    CalloutDefinition renamed = a;
    renamed.setName(QStringLiteral("Y"));
    const CalloutDefinition builtIn(a.id(), a.name(), a.icon(), a.paletteColorId(), a.fontWeight(), a.isItalic(), true);
    EXPECT_EQ(a, CalloutDefinition(a));
    EXPECT_NE(a, renamed);
    EXPECT_NE(a, builtIn);
}

TEST(CalloutDefinition, JsonNeedsAllSevenTypedMembers)
{
    const CalloutDefinition custom(QStringLiteral("tip/1"), QStringLiteral("Tip \"now\""), QStringLiteral("lightbulb"),
                                   QStringLiteral("green"), QStringLiteral("medium"), true, false);
    // The text is compared whole, so member order, the lack of spaces and the escapes all count.
    // The slash in "tip/1" is written as \/, which JSON reads back as a plain slash, so the round
    // trip below still yields an equal value.
    EXPECT_EQ(custom.toJson(),
              QStringLiteral("{\"fontWeight\":\"medium\",\"icon\":\"lightbulb\",\"id\":\"tip\\/1\",\"isBuiltIn\":false,"
                             "\"isItalic\":true,\"name\":\"Tip \\\"now\\\"\",\"paletteColorId\":\"green\"}"));
    EXPECT_EQ(CalloutDefinition::fromJson(json(custom.toJson().toUtf8().constData())), custom);

    // All seven members plus an unknown "color", which must not make the object unreadable.
    const char *full = R"({"id":"a","name":"A","icon":"i","paletteColorId":"red","fontWeight":"regular",)"
                       R"("isItalic":false,"isBuiltIn":false,"color":"ignored"})";
    EXPECT_TRUE(CalloutDefinition::fromJson(json(full)));

    // In turn: isBuiltIn absent, a string where a boolean belongs, a null id and a numeric id. No
    // value is converted to the wanted type and no default fills a gap.
    const char *unreadable[] = {
        R"({"id":"a","name":"A","icon":"i","paletteColorId":"red","fontWeight":"regular","isItalic":false})",
        R"({"id":"a","name":"A","icon":"i","paletteColorId":"red","fontWeight":"regular","isItalic":"true","isBuiltIn":false})",
        R"({"id":null,"name":"A","icon":"i","paletteColorId":"red","fontWeight":"regular","isItalic":false,"isBuiltIn":false})",
        R"({"id":1,"name":"A","icon":"i","paletteColorId":"red","fontWeight":"regular","isItalic":false,"isBuiltIn":false})",
    };
    for (const char *text : unreadable)
        EXPECT_FALSE(CalloutDefinition::fromJson(json(text))) << text;
    EXPECT_FALSE(CalloutDefinition::fromJson(QJsonValue(QStringLiteral("not an object"))));
}

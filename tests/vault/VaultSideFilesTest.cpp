/*
 * Checks how two small JSON records, the settings of a vault and the meta of a note, are written,
 * parsed and defaulted. Both are written by toJson and read back by fromJson, which gives an empty
 * optional for text it rejects, while readFile turns a missing or rejected file into the defaults.
 * VaultSettings can also be filled from a Settings store, one key at a time. The file cases work
 * in a QTemporaryDir, so they begin without a file and leave nothing behind.
 */
#include "vault/NoteMeta.h"
#include "vault/VaultSettings.h"

#include "platform/Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Comparing two QDateTime values compares instants, not wall-clock text, so a value built here in
// UTC also equals the same moment read with another offset.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

// The bytes themselves are pinned: sorted keys, two spaces of indent, a final newline and an
// escaped slash. A change of JSON writer shows here even when the result still parses the same.
TEST(VaultSettings, WritesSortedPrettyJsonByteForByte)
{
    const QByteArray expected = "{\n"
                                "  \"defaultCategoryOrder\": [],\n"
                                "  \"defaultHiddenCategories\": [\n"
                                "    \"comment\",\n"
                                "    \"callout:a\\/b\"\n"
                                "  ],\n"
                                "  \"defaultUpliftedCategories\": [\n"
                                "    \"task\",\n"
                                "    \"highlight\",\n"
                                "    \"question\",\n"
                                "    \"quotation\"\n"
                                "  ]\n"
                                "}\n";
    // The two lists left untouched pin the defaults as well: an empty order and four uplifted
    // categories.
    VaultSettings settings = VaultSettings::defaults();
    settings.defaultHiddenCategories = {QStringLiteral("comment"), QStringLiteral("callout:a/b")};
    EXPECT_EQ(settings.toJson(), expected);
    // An empty optional never equals a plain record, so this also shows that the text was accepted
    // and that the escaped slash came back as callout:a/b.
    EXPECT_EQ(VaultSettings::fromJson(expected), settings);
}

// All three members must be there and be arrays of strings, while unknown members are ignored. One
// bad member, such as [1] for the hidden list, rejects the whole record instead of being defaulted
// on its own.
TEST(VaultSettings, ReadingIsStrictAboutTheThreeMembers)
{
    const struct {
        const char *json;
        bool readable;
    } cases[] = {
        {R"({"defaultCategoryOrder":[],"defaultHiddenCategories":["a"],"defaultUpliftedCategories":[]})", true},
        {R"({"defaultCategoryOrder":[],"defaultHiddenCategories":[],"defaultUpliftedCategories":[],"extra":1})", true},
        {R"({"defaultCategoryOrder":[],"defaultHiddenCategories":[]})", false},
        {R"({"defaultCategoryOrder":[],"defaultHiddenCategories":[1],"defaultUpliftedCategories":[]})", false},
        {R"({"defaultCategoryOrder":"task","defaultHiddenCategories":[],"defaultUpliftedCategories":[]})", false},
        {R"([])", false},
        {"not json", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VaultSettings::fromJson(c.json).has_value(), c.readable) << c.json;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    // Has to come before the file is created below, as the path must still name nothing.
    EXPECT_EQ(VaultSettings::readFile(path), VaultSettings::defaults()); // missing
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"defaultCategoryOrder":[],"defaultHiddenCategories":[]})");
    // Closing flushes the buffer of QFile; without it readFile could meet an empty file instead of
    // the partial record.
    f.close();
    EXPECT_EQ(VaultSettings::readFile(path), VaultSettings::defaults()); // partial is not a record
}

// Unlike in fromJson, a bad value costs only its own setting: the hidden list is taken from the
// store although the two others fall back.
TEST(VaultSettings, FromDefaultsDecodesEachSettingOnItsOwn)
{
    QTemporaryDir dir;
    Settings store(dir.filePath(QStringLiteral("settings.json")));
    EXPECT_EQ(VaultSettings::fromDefaults(store), VaultSettings::defaults());

    // The store keeps a list as a string of JSON text, which decodes here to two entries.
    store.setString(QStringLiteral("defaultHiddenCategories"), QStringLiteral(R"(["comment","callout:x"])"));
    store.setString(QStringLiteral("defaultUpliftedCategories"), QStringLiteral("[1,2]")); // not strings
    // The bytes are valid JSON, so a decoder that accepted them would yield one entry, task, and
    // fail the check for an empty order below.
    store.setData(QStringLiteral("defaultCategoryOrder"), QByteArray(R"(["task"])")); // not text
    const VaultSettings read = VaultSettings::fromDefaults(store);
    EXPECT_EQ(read.defaultHiddenCategories, QStringList({QStringLiteral("comment"), QStringLiteral("callout:x")}));
    EXPECT_EQ(read.defaultUpliftedCategories, VaultSettings::defaults().defaultUpliftedCategories);
    EXPECT_TRUE(read.defaultCategoryOrder.isEmpty());
}

TEST(NoteMeta, WritesSortedPrettyJsonWithWholeSecondsInUtc)
{
    // The time is normalised on writing: 09:30:15.987 at an offset of 3600 seconds becomes
    // 08:30:15Z, with the milliseconds cut off, not rounded up to 16.
    NoteMeta meta{true, false, 7, QDateTime(QDate(2026, 3, 1), QTime(9, 30, 15, 987), Qt::OffsetFromUTC, 3600)};
    EXPECT_EQ(meta.toJson(), QByteArray("{\n"
                                        "  \"createdAt\": \"2026-03-01T08:30:15Z\",\n"
                                        "  \"isPinned\": true,\n"
                                        "  \"ttlDays\": 7,\n"
                                        "  \"ttlEnabled\": false\n"
                                        "}\n"));
    // An unset ttlDays leaves the member out altogether; null is never written here, though
    // reading accepts it.
    meta.ttlDays.reset();
    EXPECT_EQ(meta.toJson(), QByteArray("{\n"
                                        "  \"createdAt\": \"2026-03-01T08:30:15Z\",\n"
                                        "  \"isPinned\": true,\n"
                                        "  \"ttlEnabled\": false\n"
                                        "}\n"));
    const std::optional<NoteMeta> back = NoteMeta::fromJson(meta.toJson());
    // Ends the test on an empty optional, because the lines below dereference it.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->createdAt, utc(2026, 3, 1, 8, 30, 15));
    EXPECT_TRUE(back->isPinned);
    EXPECT_FALSE(back->ttlDays);
}

// A readable time has whole seconds and may carry Z or an offset; a number, a fraction of a second
// or a day that does not exist, such as 30 February, rejects the record. The flags must be real
// Booleans, so 1 does not pass for true. Only ttlDays may be absent or null, but when given it
// must be a whole number.
TEST(NoteMeta, ReadingRules)
{
    const struct {
        const char *json;
        bool readable;
        std::optional<qint64> ttlDays;
    } cases[] = {
        {R"({"createdAt":"2026-01-02T03:04:05Z","isPinned":false,"ttlEnabled":true})", true, std::nullopt},
        {R"({"createdAt":"2026-01-02T03:04:05Z","isPinned":false,"ttlEnabled":true,"ttlDays":null})", true,
         std::nullopt},
        {R"({"createdAt":"2026-01-02T03:04:05Z","isPinned":false,"ttlEnabled":true,"ttlDays":30,"x":1})", true, 30},
        {R"({"createdAt":"2026-01-02T05:04:05+02:00","isPinned":false,"ttlEnabled":false})", true, std::nullopt},
        {R"({"createdAt":"2026-01-02T03:04:05.250Z","isPinned":false,"ttlEnabled":true})", false, std::nullopt},
        {R"({"createdAt":1767323045,"isPinned":false,"ttlEnabled":true})", false, std::nullopt},
        {R"({"createdAt":"2026-02-30T03:04:05Z","isPinned":false,"ttlEnabled":true})", false, std::nullopt},
        {R"({"createdAt":"2026-01-02T03:04:05Z","isPinned":1,"ttlEnabled":true})", false, std::nullopt},
        {R"({"createdAt":"2026-01-02T03:04:05Z","isPinned":false})", false, std::nullopt},
        {R"({"createdAt":"2026-01-02T03:04:05Z","isPinned":false,"ttlEnabled":true,"ttlDays":2.5})", false,
         std::nullopt},
        {R"({"createdAt":"2026-01-02T03:04:05Z","isPinned":false,"ttlEnabled":true,"ttlDays":"7"})", false,
         std::nullopt},
        {"{", false, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<NoteMeta> meta = NoteMeta::fromJson(c.json);
        // A wrong row ends the whole test here; the streamed JSON tells which one it was.
        ASSERT_EQ(meta.has_value(), c.readable) << c.json;
        if (meta) {
            EXPECT_EQ(meta->ttlDays, c.ttlDays) << c.json;
            // One expected instant serves every readable row, since 05:04:05+02:00 is 03:04:05Z.
            EXPECT_EQ(meta->createdAt, utc(2026, 1, 2, 3, 4, 5)) << c.json;
        }
    }
}

// A missing file and a broken one give equal records, and that record counts as default. The flags
// and ttlDays decide whether a record is non-default; createdAt has no say.
TEST(NoteMeta, DefaultIsSharedAndOnlyFlagsMakeItNonDefault)
{
    QTemporaryDir dir;
    const NoteMeta a = NoteMeta::readFile(dir.filePath(QStringLiteral("missing.json")));
    QFile broken(dir.filePath(QStringLiteral("broken.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not json");
    broken.close();
    const NoteMeta b = NoteMeta::readFile(broken.fileName());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, NoteMeta::defaultMeta());
    EXPECT_FALSE(a.isNonDefault());

    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_FALSE((NoteMeta{false, false, std::nullopt, utc(2000, 1, 1, 0, 0, 0)}.isNonDefault()));
    EXPECT_TRUE((NoteMeta{true, false, std::nullopt, {}}.isNonDefault()));
    EXPECT_TRUE((NoteMeta{false, true, std::nullopt, {}}.isNonDefault()));
    // A number of days is enough by itself, even with ttlEnabled false.
    EXPECT_TRUE((NoteMeta{false, false, 3, {}}.isNonDefault()));
}

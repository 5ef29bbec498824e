/*
 * Checks how the stored settings for item types and formatting are read, and which value stands in
 * when the stored one is missing or malformed. The disabled types are a JSON list kept as text and
 * fall back to the advanced types; the two flags are booleans and fall back to true, meaning
 * disabled. The loaders take the Settings object on each call, so a changed value shows at the
 * next call. The last test relies on that while one thread writes and four read.
 */
#include "storage/ItemSettings.h"

#include "platform/Settings.h"

#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace tessaly;

TEST(ItemSettings, StoredTextDecodesOrFallsBackToTheAdvancedTypes)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    const QSet<ItemType> advanced = ItemType::advancedTypes();
    // Pins the size of the fallback set, so that the comparisons with it below cannot pass on an
    // empty set.
    ASSERT_EQ(advanced.size(), 11);
    EXPECT_EQ(loadDisabledPrefixes(settings), advanced); // nothing stored

    // A list of strings is accepted even if some of them name no type: those are dropped, and
    // repeats collapse into one. A list with nothing known therefore gives the empty set, not the
    // fallback. A single element that is not a string, or text after the list, discards the whole
    // value.
    const struct {
        const char *stored;
        QSet<ItemType> expected;
    } cases[] = {
        {"[]", {}},
        {R"(["code","image","Heading","media"])", {ItemType::code, ItemType::media}},
        {R"(["code","code"])", {ItemType::code}},
        {R"(["nothing","at all"])", {}},
        {"", advanced},
        {"{}", advanced},
        {"[1]", advanced},
        {R"(["code",null])", advanced},
        {"not json", advanced},
        {R"(["code"] trailing)", advanced},
    };
    for (const auto &c : cases) {
        settings.setString(QStringLiteral("disabledPrefixes"), QString::fromUtf8(c.stored));
        EXPECT_EQ(loadDisabledPrefixes(settings), c.expected) << c.stored;
    }

    // Only text counts: another type of value reads as no value.
    settings.setBool(QStringLiteral("disabledPrefixes"), false);
    EXPECT_EQ(loadDisabledPrefixes(settings), advanced);
}

TEST(ItemSettings, BlocksAndInlineFormattingAreOffUnlessTheSettingIsTheBooleanFalse)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    // Both loaders go through the same steps by function pointer. The text false is not the
    // boolean false, so it reads as no value and the feature stays disabled.
    const struct {
        const char *key;
        bool (*load)(const Settings &);
    } flags[] = {
        {"multiLineBlocksDisabled", &loadBlocksDisabled},
        {"inlineFormattingDisabled", &loadInlineFormattingDisabled},
    };
    for (const auto &flag : flags) {
        SCOPED_TRACE(flag.key);
        const QString key = QString::fromLatin1(flag.key);
        EXPECT_TRUE(flag.load(settings)); // nothing stored
        settings.setBool(key, false);
        EXPECT_FALSE(flag.load(settings));
        settings.setString(key, QStringLiteral("false"));
        EXPECT_TRUE(flag.load(settings));
        settings.setBool(key, true);
        EXPECT_TRUE(flag.load(settings));
        settings.remove(key);
    }
}

TEST(ItemSettings, ReadersOnOtherThreadsSeeOneWholeValueOrTheOther)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    const QString first = QStringLiteral(R"(["code"])");
    const QString second = QStringLiteral(R"(["math","table"])");
    settings.setString(QStringLiteral("disabledPrefixes"), first);
    const QSet<ItemType> firstSet{ItemType::code};
    const QSet<ItemType> secondSet{ItemType::math, ItemType::table};

    // The threads capture these counters and the settings by reference, so the readers must be
    // joined before the test returns.
    std::atomic<bool> stop = false;
    std::atomic<int> torn = 0;
    std::atomic<int> sawSecond = 0;
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                const QSet<ItemType> read = loadDisabledPrefixes(settings);
                // Only the two values ever written are acceptable. A mixture counts as torn, and
                // so does the fallback set that unreadable text would give.
                if (read == secondSet)
                    ++sawSecond;
                else if (read != firstSet)
                    ++torn;
            }
        });
    }
    // Even rounds write the second value and odd rounds the first, so round 49 leaves the first
    // one stored and the write after the loop is a real change.
    for (int i = 0; i < 50; ++i)
        settings.setString(QStringLiteral("disabledPrefixes"), i % 2 ? first : second);
    settings.setString(QStringLiteral("disabledPrefixes"), second);
    // No cache: every reader sees the last write at its next call.
    while (sawSecond < 4 * 10)
        std::this_thread::yield();
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
    // Read after the joins, when no reader can still add to the count.
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(loadDisabledPrefixes(settings), secondSet);
}

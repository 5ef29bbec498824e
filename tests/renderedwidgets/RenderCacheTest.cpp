// The two bounded caches of rendered item text.

#include "rendered/widgets/RenderCache.h"

#include "rendered/widgets/AttributedText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessaly;

namespace {

// The text shown serves as a label: it need not match the text of the key, so a lookup can prove
// which stored object it returned.
std::shared_ptr<const AttributedText> textOf(const QString &shown)
{
    auto text = std::make_shared<AttributedText>();
    text->styled.text = shown;
    return text;
}

std::shared_ptr<const RenderCacheEntry> entryOf(const QString &shown)
{
    auto entry = std::make_shared<RenderCacheEntry>();
    entry->displayText = shown;
    return entry;
}

// Other fields keep their defaults, so two keys made here differ in their text alone.
AttributedTextKey key(const QString &text)
{
    AttributedTextKey k;
    k.text = text;
    k.fontSize = 15;
    return k;
}

} // namespace

TEST(RenderCache, EveryKeyFieldTellsEntriesApartEvenWhenAllHashesCollide)
{
    // Under this hash every key lands on one value: only the full key may
    // decide which entry a lookup answers.
    RenderCache cache([](const RenderCacheEntryKey &) { return quint64(7); },
                      [](const AttributedTextKey &) { return quint64(7); });

    QList<AttributedTextKey> keys;
    keys.push_back(key(QStringLiteral("a")));
    // Starts from a fresh "a" key each time, so a variant differs from the first key in a single
    // field. A comparison that forgot that field would mix up the two.
    const auto variant = [&](auto change) {
        AttributedTextKey k = key(QStringLiteral("a"));
        change(k);
        keys.push_back(k);
    };
    variant([](AttributedTextKey &k) { k.text = QStringLiteral("b"); });
    variant([](AttributedTextKey &k) { k.smartTypography = true; });
    variant([](AttributedTextKey &k) { k.inlineFormattingDisabled = true; });
    variant([](AttributedTextKey &k) { k.fontFamily = QStringLiteral("Serif"); });
    variant([](AttributedTextKey &k) { k.fontSize = 16; });
    // An unset colour and the colour 0 are different keys. The plain "a" key has no colour, this
    // one has 0 and the next has 1. The same value in renderedTextColor below must not be taken
    // for this field either.
    variant([](AttributedTextKey &k) { k.foregroundColor = 0; });
    variant([](AttributedTextKey &k) { k.foregroundColor = 1; });
    variant([](AttributedTextKey &k) { k.renderedTextColor = 0; });
    variant([](AttributedTextKey &k) { k.fontWeight = QStringLiteral("bold"); });
    variant([](AttributedTextKey &k) { k.isItalic = true; });
    variant([](AttributedTextKey &k) { k.isStrikethrough = true; });
    // Everything is stored before anything is looked up, so a key wrongly taken for an earlier one
    // would have replaced its text, and the loop below would read the wrong index.
    for (qsizetype i = 0; i < keys.size(); ++i)
        cache.storeAttributedText(keys[i], textOf(QString::number(i)));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto found = cache.attributedText(keys[i]);
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(found->styled.text, QString::number(i));
    }
    // A shared hash must not turn a missing key into a hit.
    EXPECT_FALSE(cache.attributedText(key(QStringLiteral("c"))));

    // A size of -0 is the size 0.
    AttributedTextKey zero = key(QStringLiteral("z"));
    // 0.0 and -0.0 compare equal but differ in their sign bit. A hash taken from the raw bits
    // would give equal keys different values, and the lookup could then miss.
    zero.fontSize = 0.0;
    cache.storeAttributedText(zero, textOf(QStringLiteral("zero")));
    zero.fontSize = -0.0;
    ASSERT_TRUE(cache.attributedText(zero));
    EXPECT_EQ(cache.attributedText(zero)->styled.text, QStringLiteral("zero"));
    // Copied while the size is still -0, so the two keys differ in nothing but the sign of the
    // zero. The static hash is asked directly, because this cache was built with a constant one.
    AttributedTextKey plusZero = zero;
    plusZero.fontSize = 0.0;
    EXPECT_EQ(RenderCache::hash(zero), RenderCache::hash(plusZero));

    // The same text under different flags makes separate entries. The combination of both flags is
    // left unstored, so that its lookup must come back empty.
    cache.storeEntry({QStringLiteral("t"), false, false}, entryOf(QStringLiteral("plain")));
    cache.storeEntry({QStringLiteral("t"), true, false}, entryOf(QStringLiteral("smart")));
    cache.storeEntry({QStringLiteral("t"), false, true}, entryOf(QStringLiteral("raw")));
    EXPECT_EQ(cache.entry({QStringLiteral("t"), false, false})->displayText, QStringLiteral("plain"));
    EXPECT_EQ(cache.entry({QStringLiteral("t"), true, false})->displayText, QStringLiteral("smart"));
    EXPECT_EQ(cache.entry({QStringLiteral("t"), false, true})->displayText, QStringLiteral("raw"));
    EXPECT_FALSE(cache.entry({QStringLiteral("t"), true, true}));
}

TEST(RenderCache, ForgetsTheLeastRecentlyUsedBeyond512)
{
    // Runs once with the normal hashes and once with all keys colliding, since removing the oldest
    // entry must take out the right one even when it shares its hash with all the others.
    for (const bool colliding : {false, true}) {
        SCOPED_TRACE(colliding);
        RenderCache cache = colliding ? RenderCache([](const RenderCacheEntryKey &) { return quint64(1); },
                                                    [](const AttributedTextKey &) { return quint64(1); })
                                      : RenderCache();
        // Fills both caches to the brim in the order 0 to 511, which leaves 0 as the next to go.
        for (int i = 0; i < RenderCache::capacity; ++i) {
            cache.storeAttributedText(key(QString::number(i)), textOf(QString::number(i)));
            cache.storeEntry({QString::number(i), false, false}, entryOf(QString::number(i)));
        }
        EXPECT_EQ(cache.attributedTextCount(), 512);
        // Reading the oldest makes it the newest; storing again replaces
        // without growing.
        ASSERT_TRUE(cache.attributedText(key(QStringLiteral("0"))));
        ASSERT_TRUE(cache.entry({QStringLiteral("0"), false, false}));
        // The order of use is now 2, 3, ..., 511, 0, 1, so the next new text pushes out 2.
        cache.storeAttributedText(key(QStringLiteral("1")), textOf(QStringLiteral("one again")));
        EXPECT_EQ(cache.attributedTextCount(), 512);

        cache.storeAttributedText(key(QStringLiteral("new")), textOf(QStringLiteral("new")));
        // Entry 1 was not stored again, unlike attributed text 1. It is therefore the oldest entry
        // and goes here, while the other cache loses 2.
        cache.storeEntry({QStringLiteral("new"), false, false}, entryOf(QStringLiteral("new")));
        EXPECT_EQ(cache.attributedTextCount(), 512);
        EXPECT_EQ(cache.entryCount(), 512);
        EXPECT_TRUE(cache.attributedText(key(QStringLiteral("0"))));
        EXPECT_EQ(cache.attributedText(key(QStringLiteral("1")))->styled.text, QStringLiteral("one again"));
        EXPECT_FALSE(cache.attributedText(key(QStringLiteral("2"))));
        EXPECT_TRUE(cache.attributedText(key(QStringLiteral("3"))));
        EXPECT_TRUE(cache.entry({QStringLiteral("0"), false, false}));
        EXPECT_FALSE(cache.entry({QStringLiteral("1"), false, false}));
        EXPECT_TRUE(cache.entry({QStringLiteral("new"), false, false}));
    }
}

TEST(RenderCache, LongTextsAreBoundedByTheirTotalLength)
{
    // Typing in a long paragraph stores one version of it per keystroke.
    const auto paragraph = [](int version, qsizetype length) {
        // The number comes first and the padding after it, so versions differ while having the
        // same length: version 1 gives "1xxx..." and version 10 gives "10xx...".
        return QString::number(version).leftJustified(length, QLatin1Char('x'));
    };
    struct Case {
        const char *name;
        qsizetype length;
        int versions;
    };
    // The number of versions must exceed what the cache can hold, or the expected count would not
    // be reached and there would be no dropped version to look for.
    const Case cases[] = {
        {"paragraphs of 10,000 units", 10'000, 100},
        {"paragraphs of 1,000 units", 1'000, 600},
        {"one text longer than the whole budget", RenderCache::textBudget + 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RenderCache cache;
        for (int v = 0; v < c.versions; ++v) {
            cache.storeAttributedText(key(paragraph(v, c.length)), textOf(QString::number(v)));
            cache.storeEntry({paragraph(v, c.length), false, false}, entryOf(QString::number(v)));
        }
        // The newest text is kept even when it alone exceeds the budget. For a length of
        // textBudget + 1 the division gives 0, which is raised to 1: of versions 0, 1 and 2, just
        // version 2 remains.
        const qsizetype fits = std::max<qsizetype>(1, RenderCache::textBudget / c.length);
        // Whichever limit is reached first decides: the total length for long texts, the 512
        // entries for shorter ones.
        EXPECT_EQ(cache.attributedTextCount(), std::min<qsizetype>(fits, RenderCache::capacity));
        EXPECT_EQ(cache.entryCount(), cache.attributedTextCount());
        // The size is counted from the text in the key. The stored values are only short numbers,
        // so counting those would give a far smaller sum.
        EXPECT_EQ(cache.attributedTextSize(), cache.attributedTextCount() * c.length);
        EXPECT_EQ(cache.entryTextSize(), cache.attributedTextSize());
        // The newest versions stay, the oldest went first.
        const int newest = c.versions - 1;
        const int oldestKept = c.versions - int(cache.attributedTextCount());
        // The lookups come after the counts and no store follows them, so the change they make to
        // the order of use cannot affect the result.
        ASSERT_TRUE(cache.attributedText(key(paragraph(newest, c.length))));
        EXPECT_EQ(cache.attributedText(key(paragraph(newest, c.length)))->styled.text, QString::number(newest));
        EXPECT_TRUE(cache.attributedText(key(paragraph(oldestKept, c.length))));
        EXPECT_FALSE(cache.attributedText(key(paragraph(oldestKept - 1, c.length))));
        EXPECT_TRUE(cache.entry({paragraph(newest, c.length), false, false}));
        EXPECT_FALSE(cache.entry({paragraph(oldestKept - 1, c.length), false, false}));
    }
}

TEST(RenderCache, StoringATextAgainCountsItsLengthOnce)
{
    RenderCache cache;
    // Stored first and not read inside the loop, this text is the oldest throughout and would be
    // the first to go if the running total grew with each repeated store.
    const QString kept = QString(1000, QLatin1Char('k'));
    const QString again = QString(10'000, QLatin1Char('a'));
    cache.storeAttributedText(key(kept), textOf(QStringLiteral("kept")));
    cache.storeEntry({kept, false, false}, entryOf(QStringLiteral("kept")));
    // Far more than the budget if each store were counted.
    for (int i = 0; i < 100; ++i) {
        cache.storeAttributedText(key(again), textOf(QString::number(i)));
        cache.storeEntry({again, false, false}, entryOf(QString::number(i)));
    }
    // 1,000 + 10,000 units, however often the second text was stored. The old length has to be
    // taken off when an entry is replaced.
    EXPECT_EQ(cache.attributedTextSize(), kept.size() + again.size());
    EXPECT_EQ(cache.entryTextSize(), kept.size() + again.size());
    EXPECT_TRUE(cache.attributedText(key(kept)));
    EXPECT_TRUE(cache.entry({kept, false, false}));
    // A repeated store replaces the value as well: the last round wrote 99.
    EXPECT_EQ(cache.attributedText(key(again))->styled.text, QStringLiteral("99"));
}

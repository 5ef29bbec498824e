// The word list new media files are named from, and the names drawn from it.

#include "media/MediaNameWords.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace tessaly;

// Pins the word list by its size, its order, the shape of its words and some sample runs, then
// checks that generated names are built from it. Both tests read the same list through
// mediaNameWords(), and the second relies on what the first proves: no listed word contains a
// hyphen.
TEST(MediaNameWords, DistinctSortedShortLowerCaseWords)
{
    const QStringList &words = mediaNameWords();
    ASSERT_EQ(words.size(), 4305);
    const QRegularExpression shape(QStringLiteral("^[a-z]{3,12}$"));
    for (qsizetype i = 0; i < words.size(); ++i) {
        EXPECT_TRUE(shape.match(words[i]).hasMatch()) << words[i].toStdString();
        if (i > 0) {
            EXPECT_LT(words[i - 1], words[i]) << words[i].toStdString(); // sorted and distinct
        }
    }
    const QStringList start{"abacus", "abbey", "able", "about", "above"};
    const QStringList end{"zodiac", "zone", "zoning", "zoo", "zucchini"};
    EXPECT_EQ(words.mid(0, 5), start);
    EXPECT_EQ(words.mid(words.size() - 5), end);
    // Runs from inside the list catch a word swapped or dropped where the two ends and the total
    // would not show it.
    for (const QStringList &run : {QStringList{"earn", "earnest", "earth", "ease", "easel", "east"},
                                   QStringList{"quiet", "quill", "quilt", "quilted", "quintuple", "quirk"}}) {
        const qsizetype at = words.indexOf(run.first());
        // indexOf gives -1 for a missing word; stopping here keeps the comparison below from
        // reading a slice at a meaningless position.
        ASSERT_GE(at, 0) << run.first().toStdString();
        EXPECT_EQ(words.mid(at, run.size()), run);
    }
}

TEST(MediaNameWords, NamesAreThreeListedWordsAndVary)
{
    // A set, since each of the 200 names has three parts to look up among thousands of words.
    const QSet<QString> words(mediaNameWords().cbegin(), mediaNameWords().cend());
    QSet<QString> names;
    for (int i = 0; i < 200; ++i) {
        const QString name = randomMediaBaseName();
        const QStringList parts = name.split(QLatin1Char('-'));
        // Splitting at the hyphen gives three parts only because the listed words are plain
        // letters.
        ASSERT_EQ(parts.size(), 3) << name.toStdString();
        for (const QString &part : parts)
            EXPECT_TRUE(words.contains(part)) << name.toStdString();
        names.insert(name);
    }
    // 4305^3 names: a repeat among 200 draws means the words are not drawn at random.
    EXPECT_EQ(names.size(), 200);
}

// Loaded media pictures: what is loaded, what is refused, how the process-wide
// cache is keyed and bounded.

#include "media/ImageCache.h"
#include "media/MediaLibrary.h"

#include "MediaFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Checks how cachedImage loads pictures and how ImageCache keeps to its byte budget. Tests write
// encoded files into one of two temporary vaults, ask for them by a reference such as media/a.png,
// with the vault given or taken from the active one, and judge the answer by size, colour or cache
// key. The cache and the active folder URLs are process-wide and outlive a test, so the fixture
// empties the cache before and after and resets both URLs at the end. The budget test builds its
// own cache and needs no files.
class CachedImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        imageCache().clear();
        QDir().mkpath(first.filePath(QStringLiteral("media")));
        QDir().mkpath(second.filePath(QStringLiteral("media")));
    }
    void TearDown() override
    {
        setActiveVaultURL({});
        setActiveExternalMediaURL({});
        imageCache().clear();
    }

    QString mediaFile(const QTemporaryDir &vault, const QString &name) const
    {
        return vault.filePath(QStringLiteral("media/") + name);
    }

    QTemporaryDir first;
    QTemporaryDir second;
};

} // namespace

TEST_F(CachedImage, LoadsOnceAndServesTheSamePictureAfterwards)
{
    ASSERT_TRUE(writeBytes(mediaFile(first, QStringLiteral("a.png")), encoded(filledImage({30, 20}), "PNG")));
    const QUrl vault = QUrl::fromLocalFile(first.path());
    const QImage loaded = cachedImage(QStringLiteral("media/a.png"), vault);
    ASSERT_EQ(loaded.size(), QSize(30, 20));
    QFile::remove(mediaFile(first, QStringLiteral("a.png")));
    // The file is gone: only the cache can answer, with the same picture.
    EXPECT_EQ(cachedImage(QStringLiteral("media/a.png"), vault).cacheKey(), loaded.cacheKey());
}

// A picture kept under the reference would show the previous vault's file
// after a switch; the key is the file's own path.
TEST_F(CachedImage, AVaultSwitchShowsTheNewVaultsFile)
{
    // Both vaults hold the same reference with different colours, so the pixel read back tells
    // which file answered. PNG is lossless, so the colours can be compared exactly.
    ASSERT_TRUE(writeBytes(mediaFile(first, QStringLiteral("p.png")), encoded(filledImage({4, 4}, Qt::red), "PNG")));
    ASSERT_TRUE(writeBytes(mediaFile(second, QStringLiteral("p.png")), encoded(filledImage({4, 4}, Qt::blue), "PNG")));
    setActiveVaultURL(QUrl::fromLocalFile(first.path()));
    EXPECT_EQ(QColor(cachedImage(QStringLiteral("media/p.png")).pixel(0, 0)), QColor(Qt::red));
    setActiveVaultURL(QUrl::fromLocalFile(second.path()));
    EXPECT_EQ(QColor(cachedImage(QStringLiteral("media/p.png")).pixel(0, 0)), QColor(Qt::blue));
}

TEST_F(CachedImage, RefusesVideosRemoteAddressesAndUnreadableFilesWithoutRememberingFailure)
{
    const QUrl vault = QUrl::fromLocalFile(first.path());
    // A picture behind a video name is refused from the name alone.
    ASSERT_TRUE(writeBytes(mediaFile(first, QStringLiteral("clip.MOV")), encoded(filledImage({4, 4}), "PNG")));
    EXPECT_TRUE(cachedImage(QStringLiteral("media/clip.MOV"), vault).isNull());
    EXPECT_TRUE(cachedImage(QStringLiteral("https://example.com/a.png"), vault).isNull());
    ASSERT_TRUE(writeBytes(mediaFile(first, QStringLiteral("junk.png")), "not a picture"));
    EXPECT_TRUE(cachedImage(QStringLiteral("media/junk.png"), vault).isNull());

    // No such file exists yet. The same reference must load once the file is written below, so a
    // miss must not be stored.
    EXPECT_TRUE(cachedImage(QStringLiteral("media/late.png"), vault).isNull());
    // SetUp emptied the cache, so zero means that none of the refusals above left an entry.
    EXPECT_EQ(imageCache().usedBytes(), 0);
    ASSERT_TRUE(writeBytes(mediaFile(first, QStringLiteral("late.png")), encoded(filledImage({5, 5}), "PNG")));
    EXPECT_EQ(cachedImage(QStringLiteral("media/late.png"), vault).size(), QSize(5, 5));
}

TEST_F(CachedImage, PicturesComeUprightByTheirOrientationTag)
{
    // Orientation 6 is a quarter turn: 40 x 20 as stored becomes 20 x 40 upright.
    ASSERT_TRUE(writeBytes(mediaFile(first, QStringLiteral("turned.jpg")),
                           jpegWithOrientation(filledImage({40, 20}), 6)));
    EXPECT_EQ(cachedImage(QStringLiteral("media/turned.jpg"), QUrl::fromLocalFile(first.path())).size(),
              QSize(20, 40));
}

TEST_F(CachedImage, LargePicturesAreDecodedAtDisplaySize)
{
    const QUrl vault = QUrl::fromLocalFile(first.path());
    ASSERT_TRUE(writeBytes(mediaFile(first, QStringLiteral("panorama.png")), encoded(filledImage({6000, 500}), "PNG")));
    ASSERT_TRUE(writeBytes(mediaFile(first, QStringLiteral("huge.jpg")), jpegDeclaring({10000, 10000})));
    // The width limits the panorama: 500 * 4096 / 6000 = 341.3, giving 341. The height limits the
    // square, so both its sides come to 1024.
    const QList<std::pair<QString, QSize>> cases{
        {QStringLiteral("media/panorama.png"), QSize(4096, 341)},
        {QStringLiteral("media/huge.jpg"), QSize(1024, 1024)},
    };
    for (const auto &[reference, size] : cases) {
        SCOPED_TRACE(reference.toStdString());
        const QImage image = cachedImage(reference, vault);
        EXPECT_EQ(image.size(), size);
        EXPECT_LE(image.size().width(), displayImageBound.width());
        EXPECT_LE(image.size().height(), displayImageBound.height());
    }
}

TEST(ImageCacheBudget, DropsTheLeastRecentlyUsedPicturesPastItsBudget)
{
    const QImage picture = filledImage({256, 256}); // 256 KiB
    // Room for exactly three pictures, 3 * 262,144 = 786,432 bytes, so the fourth insert must push
    // one out.
    ImageCache cache(3 * picture.sizeInBytes());
    for (const char *path : {"/a", "/b", "/c"})
        cache.insert(QString::fromLatin1(path), picture);
    EXPECT_FALSE(cache.find(QStringLiteral("/a")).isNull()); // now the most recently used
    // After the lookup above the order from oldest use is /b, /c, /a, so /b goes. Were order of
    // insertion the rule, /a would go instead.
    cache.insert(QStringLiteral("/d"), picture);
    EXPECT_LE(cache.usedBytes(), 3 * picture.sizeInBytes());
    EXPECT_TRUE(cache.find(QStringLiteral("/b")).isNull());
    EXPECT_FALSE(cache.find(QStringLiteral("/a")).isNull());
    EXPECT_FALSE(cache.find(QStringLiteral("/d")).isNull());

    // At 4 MiB this picture alone exceeds the 768 KiB budget. It is not kept, and it must not
    // empty the cache in a vain attempt to make room.
    cache.insert(QStringLiteral("/huge"), filledImage({1024, 1024}));
    EXPECT_TRUE(cache.find(QStringLiteral("/huge")).isNull());
    EXPECT_FALSE(cache.find(QStringLiteral("/a")).isNull());
}

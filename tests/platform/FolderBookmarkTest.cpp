/*
 * Checks how a folder reference, stored in the settings as the UTF-8 bytes of a path, is turned
 * back into a folder. The vault and media configurations load it from a key of their own and write
 * a renewed reference back when the stored one still leads to the folder by another path.
 * FolderBookmark::resolve is stricter: it takes just the canonical path and answers nothing for a
 * link. The tests share a fixture with a real folder in a temporary directory and look at both the
 * answer and what the settings hold afterwards.
 */
#include "platform/FolderBookmark.h"
#include "platform/MediaStorageConfiguration.h"
#include "platform/Settings.h"
#include "platform/VaultConfiguration.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

struct BookmarkFixture : ::testing::Test {
    QTemporaryDir dir;
    // The temporary directory may itself lie behind a link, so its canonical path is used;
    // otherwise the comparisons with resolved paths could fail. Only the parent is canonicalised,
    // because Qt answers an empty string for a path that does not exist, and this is also called
    // before the folder is made.
    QString folder() const { return QDir(dir.path()).canonicalPath() + QStringLiteral("/Vault"); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }
};

} // namespace

TEST_F(BookmarkFixture, NothingStoredAnswersNoneAndWritesNothing)
{
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    EXPECT_FALSE(VaultConfiguration::load(settings));
    EXPECT_FALSE(MediaStorageConfiguration::load(settings));
    EXPECT_FALSE(QFile::exists(settings.filePath()));
}

TEST_F(BookmarkFixture, CurrentReferenceIsAnsweredAsStored)
{
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    settings.setData(QStringLiteral("vaultBookmarkData"), folder().toUtf8());
    QSignalSpy changes(&settings, &Settings::changed);
    // The second load shows that the first left the stored reference usable and unchanged; the spy
    // confirms that neither wrote to the settings.
    for (int i = 0; i < 2; ++i) {
        const auto config = VaultConfiguration::load(settings);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->bookmarkData, folder().toUtf8());
        EXPECT_EQ(config->path(), folder());
    }
    EXPECT_EQ(changes.count(), 0);
    // The media key is its own.
    EXPECT_FALSE(MediaStorageConfiguration::load(settings));
}

TEST_F(BookmarkFixture, StaleReferenceIsRenewed)
{
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder(), link));
    // Leads to the folder by a detour: link goes to Vault, ".." back to the temporary directory,
    // and link to Vault again. The bytes therefore differ from the canonical path although the
    // folder is the same.
    const QByteArray stale = (link + QStringLiteral("/../link/")).toUtf8();
    settings.setData(QStringLiteral("externalMediaBookmarkData"), stale);
    const auto config = MediaStorageConfiguration::load(settings);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->path(), folder());
    EXPECT_EQ(config->bookmarkData, folder().toUtf8());
    // The renewed reference must be in the settings too, not just in the returned configuration.
    EXPECT_EQ(settings.dataValue(QStringLiteral("externalMediaBookmarkData")), folder().toUtf8());
}

TEST_F(BookmarkFixture, UnresolvableReferenceStaysStored)
{
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    const QByteArray cases[] = {
        dir.filePath(QStringLiteral("gone")).toUtf8(),
        dir.filePath(QStringLiteral("settings.json")).toUtf8(), // a file, not a folder
        QByteArray("relative/path"),
        QByteArray("/tmp/\xff\xfe"),
    };
    // Each pass overwrites the same key, so the final check compares against this case's bytes: a
    // failed load must neither remove nor rewrite them.
    for (const QByteArray &data : cases) {
        settings.setData(QStringLiteral("vaultBookmarkData"), data);
        EXPECT_FALSE(VaultConfiguration::load(settings)) << data.constData();
        EXPECT_EQ(settings.dataValue(QStringLiteral("vaultBookmarkData")), data);
    }
}

TEST_F(BookmarkFixture, ResolvingAnswersOnlyAFolderStillAtItsCanonicalPathAndNeverRenews)
{
    EXPECT_EQ(FolderBookmark::resolve(FolderBookmark::bookmarkData(folder())), folder());
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder(), link));
    // Nothing exists at this path while the cases below run; the rename further down creates it.
    const QString moved = QDir(dir.path()).canonicalPath() + QStringLiteral("/Moved");
    const QByteArray cases[] = {
        link.toUtf8(), // stale: no longer the canonical path
        moved.toUtf8(),
        QByteArray("\x01\x02 random bytes"),
        QByteArray(),
    };
    for (const QByteArray &data : cases)
        EXPECT_FALSE(FolderBookmark::resolve(data)) << data.constData();
    // A folder moved away leaves its old data unresolved, not following it.
    const QByteArray before = FolderBookmark::bookmarkData(folder());
    // The old reference is taken before the rename, while its folder still exists. Afterwards only
    // a reference made from the new path resolves.
    ASSERT_TRUE(QDir().rename(folder(), moved));
    EXPECT_FALSE(FolderBookmark::resolve(before));
    EXPECT_EQ(FolderBookmark::resolve(FolderBookmark::bookmarkData(moved)), moved);
}

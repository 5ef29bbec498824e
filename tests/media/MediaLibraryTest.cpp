// Where media files live: the internal folder and which folder new files go to.

#include "media/MediaLibrary.h"
#include "media/MediaReferences.h"
#include "media/MediaStore.h"

#include "LogCapture.h"
#include "TestFiles.h"

#include "platform/AppPaths.h"
#include "platform/Logging.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace tessaly;

namespace {

class MediaFolders : public ::testing::Test {
protected:
    void TearDown() override
    {
        setActiveVaultURL({});
        setActiveExternalMediaURL({});
    }

    QTemporaryDir vault;
    QTemporaryDir external;
};

} // namespace

TEST_F(MediaFolders, InternalFolderIsCreatedInTheDataFolder)
{
    const QString folder = internalMediaDirectory();
    EXPECT_EQ(folder, AppPaths::dataDirectory() + QStringLiteral("/media"));
    EXPECT_EQ(internalStorageRoot(), AppPaths::dataDirectory());
    EXPECT_TRUE(QDir(folder).exists());
}

// New files go to the vault passed, else the external folder, else the
// internal one; the active vault is never consulted (unlike resolution).
TEST_F(MediaFolders, NewFilesGoToThePassedVaultThenExternalThenInternal)
{
    const QUrl vaultURL = QUrl::fromLocalFile(vault.path());
    setActiveVaultURL(QUrl::fromLocalFile(vault.path() + QStringLiteral("/elsewhere")));
    EXPECT_EQ(mediaDirectory(), internalMediaDirectory());

    setActiveExternalMediaURL(QUrl::fromLocalFile(external.path()));
    EXPECT_EQ(mediaDirectory(), external.path() + QStringLiteral("/media"));
    EXPECT_TRUE(QDir(external.path() + QStringLiteral("/media")).exists());

    EXPECT_EQ(mediaDirectory(vaultURL), vault.path() + QStringLiteral("/media"));
    EXPECT_TRUE(QDir(vault.path() + QStringLiteral("/media")).exists());
    EXPECT_FALSE(QDir(vault.path() + QStringLiteral("/elsewhere")).exists());
}

TEST_F(MediaFolders, ActiveFoldersStartEmptyAndKeepWhatIsSet)
{
    EXPECT_TRUE(activeVaultURL().isEmpty());
    EXPECT_TRUE(activeExternalMediaURL().isEmpty());
    setActiveVaultURL(QUrl::fromLocalFile(vault.path()));
    setActiveExternalMediaURL(QUrl::fromLocalFile(external.path()));
    EXPECT_EQ(activeVaultURL().toLocalFile(), vault.path());
    EXPECT_EQ(activeExternalMediaURL().toLocalFile(), external.path());
}

// A data folder that cannot be made (here its parent is a file) stops
// nothing: the folder is logged, references still resolve, and storing a
// file fails as an error of its own.
TEST_F(MediaFolders, MissingDataFolderFailsTheCallAndLogs)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    test::writeFile(root.filePath(QStringLiteral("file")), "x");
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("file/data")).toUtf8());
    {
        tessaly::test::LogCapture log(log::media());
        const QString folder = internalMediaDirectory();
        EXPECT_FALSE(QDir(folder).exists());
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_EQ(log.lines().first(), QStringLiteral("Failed to create media folder ") + folder);

        EXPECT_EQ(resolveMediaPath(QStringLiteral("media/a.png")), folder + QStringLiteral("/a.png"));
        test::writeFile(root.filePath(QStringLiteral("a.png")), "png");
        EXPECT_ANY_THROW(copyMedia(QUrl::fromLocalFile(root.filePath(QStringLiteral("a.png")))));
    }
    qputenv("XDG_DATA_HOME", previous);
}

// The folder values are written by a window's set-up and read from any
// thread: every read sees one of the values written, whole.
TEST_F(MediaFolders, ActiveFoldersAreSafeAcrossThreads)
{
    const QList<QUrl> values{QUrl::fromLocalFile(QStringLiteral("/one")), QUrl::fromLocalFile(QStringLiteral("/two")),
                             QUrl()};
    std::atomic<int> foreign{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&values, &foreign, t] {
            for (int i = 0; i < 20000; ++i) {
                if (t % 2 == 0) {
                    setActiveVaultURL(values[i % values.size()]);
                    setActiveExternalMediaURL(values[(i + 1) % values.size()]);
                } else if (!values.contains(activeVaultURL()) || !values.contains(activeExternalMediaURL())) {
                    ++foreign;
                }
            }
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    EXPECT_EQ(foreign.load(), 0);
}

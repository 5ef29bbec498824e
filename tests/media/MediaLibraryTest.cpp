// Where media files live: the internal folder and which folder new files go to.

#include "media/MediaLibrary.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

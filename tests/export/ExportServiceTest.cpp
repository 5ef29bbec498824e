/*
 * Checks how ExportService::writeIfParentExists treats the disk: what a file holds after a write,
 * and which targets make it return false. Each test works in its own QTemporaryDir, so nothing is
 * shared between them and their order does not matter.
 */
#include "export/ExportService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestFiles.h"

using namespace tessaly;

using tessaly::test::readAll;
using tessaly::test::writeFile;

namespace {


} // namespace

TEST(ExportService, WritesUtf8WhenTheFolderExists)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Plan.md"));
    // The accented letter takes two bytes in UTF-8 and the emoji four, so text written in a
    // one-byte encoding would not match toUtf8().
    const QString text = QStringLiteral("# Plan\n+ caf\u00e9 \U0001F600");
    EXPECT_TRUE(ExportService::writeIfParentExists(text, QUrl::fromLocalFile(path)));
    EXPECT_EQ(readAll(path), text.toUtf8());

    // A shorter text replaces the file whole.
    EXPECT_TRUE(ExportService::writeIfParentExists(QStringLiteral("x"), QUrl::fromLocalFile(path)));
    EXPECT_EQ(readAll(path), QByteArray("x"));
}

TEST(ExportService, MissingFolderOrUnwritableTargetGivesFalse)
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone"));
    EXPECT_FALSE(ExportService::writeIfParentExists(QStringLiteral("t"), QUrl::fromLocalFile(gone + "/Plan.md")));
    EXPECT_FALSE(QFileInfo::exists(gone)); // no folder created

    // This target's parent does exist, so the false comes from the target being a folder itself.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Folder.md")));
    EXPECT_FALSE(ExportService::writeIfParentExists(QStringLiteral("t"),
                                                    QUrl::fromLocalFile(dir.filePath(QStringLiteral("Folder.md")))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Folder.md"))).isDir());

    // An https URL names no local file to write.
    EXPECT_FALSE(ExportService::writeIfParentExists(QStringLiteral("t"), QUrl(QStringLiteral("https://example.com/a"))));
}

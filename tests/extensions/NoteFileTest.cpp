#include "extensions/common/NoteFile.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessaly;
using tessaly::test::writeFile;

namespace {

TEST(NoteFile, ReadsWholeUtf8TextAndRefusesEverythingElse)
{
    QTemporaryDir dir;
    const auto path = [&](const QString &name) { return dir.filePath(name); };
    writeFile(path("plans.tessaly"), "# Plans\n+ caf\xC3\xA9\n");
    writeFile(path("empty.tessaly"), "");
    writeFile(path("latin1.tessaly"), "caf\xE9\n");
    // Valid up to a sequence the file cuts short.
    writeFile(path("cut.tessaly"), "caf\xC3");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.tessaly"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.tessaly")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("plans.tessaly"), path("link.tessaly")));
    {
        // Sparse files: nothing is written but their size.
        QFile limit(path("limit.tessaly"));
        ASSERT_TRUE(limit.open(QIODevice::WriteOnly) && limit.resize(NoteFile::maximumSize));
        QFile over(path("over.tessaly"));
        ASSERT_TRUE(over.open(QIODevice::WriteOnly) && over.resize(NoteFile::maximumSize + 1));
    }

    const struct {
        QString name;
        std::optional<QString> text;
        QString error; // the message's end, after the path
    } cases[] = {
        {"plans.tessaly", QString::fromUtf8("# Plans\n+ caf\xC3\xA9\n"), {}},
        {"empty.tessaly", QString(""), {}},
        {"link.tessaly", QString::fromUtf8("# Plans\n+ caf\xC3\xA9\n"), {}},
        {"limit.tessaly", QString(NoteFile::maximumSize, QChar(0)), {}},
        {"latin1.tessaly", std::nullopt, " is not valid UTF-8"},
        {"cut.tessaly", std::nullopt, " is not valid UTF-8"},
        {"missing.tessaly", std::nullopt, ": No such file or directory"},
        {"folder.tessaly", std::nullopt, ": not a regular file"},
        {"fifo.tessaly", std::nullopt, ": not a regular file"},
        {"over.tessaly", std::nullopt, ": larger than 16 MiB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const NoteFile::Read read = NoteFile::read(path(c.name));
        EXPECT_EQ(read.text, c.text);
        if (c.text) {
            EXPECT_EQ(read.error, QString());
        } else {
            EXPECT_TRUE(read.error.contains(path(c.name))) << read.error.toStdString();
            EXPECT_TRUE(read.error.endsWith(c.error)) << read.error.toStdString();
        }
    }

    // A file without read permission is refused, unless the user may read
    // any file (root, as CI runs).
    writeFile(path("locked.tessaly"), "secret");
    ASSERT_TRUE(QFile::setPermissions(path("locked.tessaly"), QFileDevice::WriteOwner));
    const bool readable = QFile(path("locked.tessaly")).open(QIODevice::ReadOnly);
    const NoteFile::Read locked = NoteFile::read(path("locked.tessaly"));
    EXPECT_EQ(locked.text.has_value(), readable);
    if (!readable) {
        EXPECT_TRUE(locked.error.endsWith(": Permission denied")) << locked.error.toStdString();
    }
}

TEST(NoteFile, TitleLosesOnlyTheLastExtension)
{
    const std::pair<QString, QString> cases[] = {
        {"/notes/Plans.tessaly", "Plans"},
        {"/notes/a.b.tessaly", "a.b"},
        {"/notes/v1.2 release.tessaly", "v1.2 release"},
        {"/notes/README", "README"},
        {"relative/Caf\u00e9.tessaly", "Caf\u00e9"},
    };
    for (const auto &[path, title] : cases)
        EXPECT_EQ(NoteFile::title(path), title) << path.toStdString();
}

TEST(NoteFile, ParsesWithTheDefaultsAndBlocksOn)
{
    // Blocks are on whatever the application's settings say, and the
    // default prefixes are used.
    const QList<ProcessedItem> items = NoteFile::items("+\nBread\nMilk\n+\n# Shop");
    ASSERT_EQ(items.size(), 5);
    EXPECT_TRUE(items[0].isBlockDelimiter);
    EXPECT_TRUE(items[1].isBlockDelimiter);
    EXPECT_EQ(items[2].type, ItemType::task);
    EXPECT_EQ(items[2].content, "Bread");
    EXPECT_EQ(items[3].content, "Milk");
    EXPECT_EQ(items[4].type, ItemType::heading);
}

} // namespace

/*
 * Checks how note files are read, titled, parsed and shortened for a preview. Files are made in
 * temporary folders and read back whole or from the start, and both ways must limit the marks on a
 * letter and refuse a pipe. The parsing and preview tests work on strings alone, with the full
 * item list as the measure of what a preview may show.
 */
#include "extensions/common/NoteFile.h"

#include "TessalyCore/StackedMarks.h"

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
    // A blocking open of a pipe nobody writes to waits without end, so a reader that did not
    // refuse it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.tessaly")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("plans.tessaly"), path("link.tessaly")));
    {
        // Sparse files: nothing is written but their size.
        QFile limit(path("limit.tessaly"));
        // Exactly the maximum is still accepted, one byte more is not. The unwritten bytes read as
        // zeros, which are valid UTF-8, so the text expected below is that many null characters.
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
        // An empty file gives an empty text, which is a success and distinct from no text at all.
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
    // Trying to open the file tells whether this process may read it despite its mode; the result
    // expected of NoteFile::read follows from that.
    const bool readable = QFile(path("locked.tessaly")).open(QIODevice::ReadOnly);
    const NoteFile::Read locked = NoteFile::read(path("locked.tessaly"));
    EXPECT_EQ(locked.text.has_value(), readable);
    if (!readable) {
        EXPECT_TRUE(locked.error.endsWith(": Permission denied")) << locked.error.toStdString();
    }
}

// A letter carries at most 30 marks, in every tool: laying out tens of
// thousands on one letter took seconds. Text with fewer is kept as it is.
TEST(NoteFile, ACharacterKeepsNoMoreThanThirtyMarks)
{
    const QString acute(QChar(0x0301));
    const QString enclosing(QChar(0x20DD));
    // Each of these marks takes two UTF-16 units, so 31 of them are 62 units and the 30 kept are
    // 60: marks are counted as code points, not units.
    const QString astralMark = QString::fromUcs4(U"\U0001D167"); // a musical combining mark
    const struct {
        const char *name;
        QString text;
        QString kept;
    } cases[] = {
        {"plain", QStringLiteral("+ caf\u00e9 e\u0301 \U0001F600"), QStringLiteral("+ caf\u00e9 e\u0301 \U0001F600")},
        {"thirty marks", QStringLiteral("a") + acute.repeated(30), QStringLiteral("a") + acute.repeated(30)},
        {"one letter, 32,768 marks", QStringLiteral("a") + acute.repeated(32'768) + QStringLiteral("\nb"),
         QStringLiteral("a") + acute.repeated(30) + QStringLiteral("\nb")},
        {"each letter counts its own", (QStringLiteral("x") + enclosing.repeated(40)).repeated(3),
         (QStringLiteral("x") + enclosing.repeated(30)).repeated(3)},
        {"marks beyond the first plane", QStringLiteral("a") + astralMark.repeated(31),
         QStringLiteral("a") + astralMark.repeated(30)},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StackedMarks::bounded(c.text), c.kept);
        // As every tool reads a file.
        const QString path = dir.filePath(QStringLiteral("marks.tessaly"));
        writeFile(path, c.text.toUtf8());
        EXPECT_EQ(NoteFile::read(path).text, c.kept);
        // The limit of 1 MiB is far above the largest case, which takes about 64 KiB, so the start
        // of the file is the whole file and must equal what read() gives.
        EXPECT_EQ(NoteFile::readStart(path, 1024 * 1024).text, c.kept);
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
    // Both delimiters come first: grouping puts the closing line ahead of the block's content.
    // Bread is therefore item 2, and it is a task because the block was opened with "+".
    ASSERT_EQ(items.size(), 5);
    EXPECT_TRUE(items[0].isBlockDelimiter);
    EXPECT_TRUE(items[1].isBlockDelimiter);
    EXPECT_EQ(items[2].type, ItemType::task);
    EXPECT_EQ(items[2].content, "Bread");
    EXPECT_EQ(items[3].content, "Milk");
    EXPECT_EQ(items[4].type, ItemType::heading);
}

} // namespace

namespace {

// The length counts UTF-16 units, and a cut inside a line falls back to the break before it. In
// "ab\\ncd\\nef", 7 ends inside "ef" and gives "ab\\ncd"; 5 ends right at a break, so "cd" stays
// whole; 4 ends inside "cd" and leaves "ab". With no break to fall back to, the text is cut at the
// length itself.
TEST(NoteFile, FirstLinesEndAtALineBreakWithinTheLength)
{
    const struct {
        const char *text;
        qsizetype length;
        const char *first;
    } cases[] = {
        {"ab\ncd\nef", 100, "ab\ncd\nef"},
        {"ab\ncd\nef", 8, "ab\ncd\nef"},
        {"ab\ncd\nef", 7, "ab\ncd"},
        {"ab\ncd\nef", 5, "ab\ncd"},
        {"ab\ncd\nef", 4, "ab"},
        {"abcdef", 3, "abc"},
        // A character of two units is not split.
        {"a\xF0\x9F\x99\x82z", 2, "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NoteFile::firstLines(QString::fromUtf8(c.text), c.length), QString::fromUtf8(c.first));
    }
}

TEST(NoteFile, ThePreviewShowsTheFirstLinesAndItemsThenAnEllipsis)
{
    // A short note is shown whole, as its items.
    const QString note = QStringLiteral("# Title\n+ task\n`\ncode\n`");
    EXPECT_EQ(NoteFile::previewItems(note), NoteFile::items(note));

    // Many short lines: the first items, then the ellipsis.
    QString tasks;
    for (int i = 0; i < 3000; ++i)
        tasks += QStringLiteral("+ task %1\n").arg(i);
    const QList<ProcessedItem> shown = NoteFile::previewItems(tasks);
    // The one item over the cap is the ellipsis, which is added to the shown items and does not
    // replace the last of them.
    ASSERT_EQ(shown.size(), NoteFile::previewItemCount + 1);
    EXPECT_EQ(shown.mid(0, NoteFile::previewItemCount), NoteFile::items(tasks).mid(0, NoteFile::previewItemCount));
    EXPECT_EQ(shown.last().content, QStringLiteral("\u2026"));
    EXPECT_EQ(shown.last().type, ItemType::plainText);

    // Long lines: no more than the first lines' worth of text.
    const QString line = QString(1000, QLatin1Char('x')) + QLatin1Char('\n');
    const QList<ProcessedItem> long_ = NoteFile::previewItems(line.repeated(200));
    // A line is 1001 units with its break, so the division gives the whole lines that fit, and the
    // ellipsis adds one.
    EXPECT_EQ(long_.size(), NoteFile::previewLength / line.size() + 1);
    EXPECT_EQ(long_.first().content.size(), 1000);
    // The item before the ellipsis is the last real line; its full 1000 characters show that the
    // text was cut between lines.
    EXPECT_EQ(long_.at(long_.size() - 2).content.size(), 1000);
    EXPECT_EQ(long_.last().content, QStringLiteral("\u2026"));

    // Exactly the cap: nothing follows, no ellipsis.
    QString capped;
    for (int i = 0; i < NoteFile::previewItemCount; ++i)
        capped += QStringLiteral("+ %1\n").arg(i);
    // A closing line break would add an empty last item, putting the note one over the cap and
    // bringing in the ellipsis.
    capped.chop(1);
    EXPECT_EQ(NoteFile::previewItems(capped).size(), NoteFile::previewItemCount);
}

TEST(NoteFile, TheStartOfAFileIsItsFirstWholeLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.tessaly"));
    writeFile(path, "# One\n+ two\n" + QByteArray(100, 'x') + "\n");
    // The first two lines take 6 + 6 = 12 bytes, so 20 bytes end inside the long third line, which
    // is dropped. The break after the second line is kept here, whereas firstLines leaves it off.
    const NoteFile::Read start = NoteFile::readStart(path, 20);
    ASSERT_TRUE(start.text) << start.error.toStdString();
    EXPECT_EQ(*start.text, QStringLiteral("# One\n+ two\n"));
    const QString fifo = dir.filePath(QStringLiteral("fifo.tessaly"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(NoteFile::readStart(fifo, 20).text);
}

} // namespace

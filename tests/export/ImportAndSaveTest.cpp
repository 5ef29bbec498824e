/*
 * Covers files coming in and going out through ExportService with a real database and real files.
 * importNote() takes a path and a database, names the note after the file and converts the text or
 * keeps it, depending on the suffix; saveToFile() writes text to a path and returns its URL.
 * Failures are checked twice, by the empty result and by the single line in the log, together with
 * a look at what was left behind in the database or folder.
 */
#include "export/ExportService.h"

#include "TessalyCore/MarkdownToTessaly.h"
#include "TessalyCore/PrefixMapping.h"
#include "platform/Logging.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "LogCapture.h"
#include "TestFiles.h"

using namespace tessaly;
using tessaly::test::LogCapture;
using tessaly::test::readAll;
using tessaly::test::writeFile;

namespace {

// The order of the members matters: settings and db build their paths from dir, and db is handed
// clock and settings. Destruction runs the other way, so the database goes before the folder that
// holds its file.
struct ImportTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    ManualClock clock;
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), clock, &settings};

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    // Trashed notes count too, so a note that was created and put straight into the trash would
    // still be noticed.
    qsizetype noteCount() { return db.fetchAllNotes().size() + db.fetchTrashedNotes().size(); }
};

const QByteArray markdown = "# Plan\n\n- [ ] call Ann\n> quoted\n";

} // namespace

TEST_F(ImportTest, TitleAndConversionFollowTheFileName)
{
    const QString converted = MarkdownToTessaly::convert(QString::fromUtf8(markdown), PrefixMapping::defaults());
    // Guards the table below: if conversion left this sample unchanged, the convertsMarkdown
    // column could not be told from its opposite.
    ASSERT_NE(converted, QString::fromUtf8(markdown));
    // Suffixes match in any case, and only the last one is dropped, so "notes.backup.md" gives
    // "notes.backup". The leading dot of ".md" starts a name and not a suffix: the title is the
    // whole name and the text is not converted.
    const struct {
        const char *name;
        const char *title;
        bool convertsMarkdown;
    } cases[] = {
        {"Plan.md", "Plan", true},
        {"Shout.MD", "Shout", true},
        {"Long.markdown", "Long", true},
        {"Short.mdown", "Short", true},
        {"notes.backup.md", "notes.backup", true},
        {"Plain.txt", "Plain", false},
        {"Saved.tessaly", "Saved", false},
        {"README", "README", false},
        {".md", ".md", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The nine imports share one database. Their titles all differ, so each must report a
        // created note; a repeated title would return the earlier note instead.
        const auto result = ExportService::importNote(file(QString::fromUtf8(c.name), markdown), db);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->created);
        ASSERT_TRUE(result->note.id);
        const std::optional<Note> stored = db.fetchNote(*result->note.id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->title, QString::fromUtf8(c.title));
        EXPECT_EQ(stored->rawText, c.convertsMarkdown ? converted : QString::fromUtf8(markdown));
        // The row only: no items.
        EXPECT_TRUE(db.fetchItems(*stored->id).isEmpty());
    }
}

// A title names the live note that has it: importing a file of that title
// returns that note unchanged. A trashed note of the title leaves it free,
// as for a note made any other way: the file becomes a note.
TEST_F(ImportTest, ExistingLiveTitleIsReturnedUnchangedATrashedOneLeavesItFree)
{
    Note live(QStringLiteral("Live"), clock);
    live.rawText = QStringLiteral("kept");
    db.saveNote(live);
    Note trashed(QStringLiteral("Gone"), clock);
    trashed.rawText = QStringLiteral("binned");
    db.saveNote(trashed);
    db.trashNote(*trashed.id, 30);

    const auto existing = ExportService::importNote(file(QStringLiteral("Live.md"), "new text"), db);
    ASSERT_TRUE(existing);
    EXPECT_FALSE(existing->created);
    // The id is that of the note saved above, so the caller can show it although nothing was
    // imported.
    EXPECT_EQ(existing->note.id, live.id);
    EXPECT_EQ(db.fetchNote(*live.id)->rawText, QStringLiteral("kept"));

    const auto imported = ExportService::importNote(file(QStringLiteral("Gone.txt"), "new text"), db);
    ASSERT_TRUE(imported);
    EXPECT_TRUE(imported->created);
    EXPECT_NE(imported->note.id, trashed.id);
    const std::optional<Note> stored = db.fetchNote(*imported->note.id);
    EXPECT_EQ(stored->title, QStringLiteral("Gone"));
    EXPECT_EQ(stored->rawText, QStringLiteral("new text"));
    EXPECT_FALSE(stored->deletedAt);
    EXPECT_EQ(db.fetchNote(*trashed.id)->rawText, QStringLiteral("binned"));
    EXPECT_TRUE(db.fetchNote(*trashed.id)->deletedAt);
    // The live note, the trashed one and the imported "Gone". Importing "Live.md" added none.
    EXPECT_EQ(noteCount(), 3);
}

TEST_F(ImportTest, EmptyFileGivesAnEmptyNote)
{
    const auto result = ExportService::importNote(file(QStringLiteral("Empty.md"), {}), db);
    ASSERT_TRUE(result);
    EXPECT_EQ(db.fetchNote(*result->note.id)->rawText, QString());
}

// Goes through files that are not text, not regular, not there or too large, then takes one of
// exactly the largest size.
TEST_F(ImportTest, UnreadableFilesLogAndCreateNothing)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Folder.md")));
    // Neither a FIFO nor a device is read (a FIFO's reader would wait for
    // ever, /dev/zero never ends), and nothing over the text limit's bytes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("Fifo.md"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("Zero.md"))));
    {
        QFile over(dir.filePath(QStringLiteral("Over.md")));
        // Resizing gives the file its length without 4 MiB of data being written by the test.
        ASSERT_TRUE(over.open(QIODevice::WriteOnly) && over.resize(TextLimit::maximumBytes + 1));
        // Lines of 1,000 bytes: far from the limit of one line's size.
        QByteArray atLimit = (QByteArray(999, 'x') + '\n').repeated(TextLimit::maximumBytes / 1000);
        // The limit is 4,194,304 bytes. Dividing by 1,000 gives 4,194 whole lines, or 4,194,000
        // bytes, and the 304 left over are filled here to land on the limit exactly.
        atLimit += QByteArray(TextLimit::maximumBytes - atLimit.size(), 'y');
        QFile limit(dir.filePath(QStringLiteral("Limit.tessaly")));
        ASSERT_TRUE(limit.open(QIODevice::WriteOnly) && limit.write(atLimit) == TextLimit::maximumBytes);
    }
    // The first two are invalid UTF-8 in different ways: a Latin-1 letter that opens a sequence
    // nothing follows, and an emoji cut after three of its four bytes.
    const QString paths[] = {
        file(QStringLiteral("Latin1.txt"), "caf\xe9"),
        file(QStringLiteral("Cut.md"), "\xf0\x9f\x98"),
        dir.filePath(QStringLiteral("Folder.md")),
        dir.filePath(QStringLiteral("Missing.md")),
        dir.filePath(QStringLiteral("Fifo.md")),
        dir.filePath(QStringLiteral("Zero.md")),
        dir.filePath(QStringLiteral("Over.md")),
    };
    LogCapture logged(log::importService());
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(ExportService::importNote(path, db));
        // take() hands over the lines and empties the capture, so each path answers for its own
        // single line.
        const QStringList lines = logged.take();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Import failed: "))) << lines.first().toStdString();
        EXPECT_TRUE(lines.first().contains(path)) << lines.first().toStdString();
    }
    EXPECT_EQ(noteCount(), 0);
    EXPECT_TRUE(logged.take().isEmpty());
    // The largest file taken is the limit's 4 MiB exactly.
    EXPECT_TRUE(ExportService::importNote(dir.filePath(QStringLiteral("Limit.tessaly")), db));
}

// The old content has 24 bytes and the new one 13, so writing over the start without truncating
// would leave 11 old bytes at the end.
TEST(SaveToFile, WritesUtf8AndReplacesWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Groceries.md"));
    writeFile(path, "an older, longer content");
    const QString text = QStringLiteral("+ caf\u00e9 \U0001F600\n");
    EXPECT_EQ(ExportService::saveToFile(text, path), QUrl::fromLocalFile(path));
    EXPECT_EQ(readAll(path), text.toUtf8());
    EXPECT_EQ(ExportService::suggestedFileName(QStringLiteral("Groceries")), QStringLiteral("Groceries.md"));
    // An empty title is not replaced by a placeholder; the suffix is all that remains.
    EXPECT_EQ(ExportService::suggestedFileName(QString()), QStringLiteral(".md"));
}

TEST(SaveToFile, FolderThatCannotTakeTheFileLogsAndLeavesNothing)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("plain")), "x");
    // One parent is missing and the other is an ordinary file, so neither can hold Plan.md.
    const QString targets[] = {
        dir.filePath(QStringLiteral("gone/Plan.md")),
        dir.filePath(QStringLiteral("plain/Plan.md")),
    };
    LogCapture logged(log::exportService());
    for (const QString &path : targets) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(ExportService::saveToFile(QStringLiteral("t"), path));
        const QStringList lines = logged.take();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Save to file failed: ")));
    }
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would show
    // up, as would a newly created "gone" folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("plain")});
}

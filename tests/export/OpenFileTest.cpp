// Files handed to the program become notes: shown when the vault already
// pairs them with one, imported otherwise.

#include "export/URLActionHandler.h"

#include "database/Connection.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include "TessalyCore/MarkdownToTessaly.h"

#include "LogCapture.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

using namespace tessaly;
using tessaly::test::LogCapture;

namespace {

// Sets up a vault folder and an "outside" folder side by side in one temporary directory, because
// the handler treats a file differently depending on which of them holds it. Windows are only
// counted; what to show is read from the handler's pending note ids.
class OpenFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(path("vault/sub")));
        ASSERT_TRUE(QDir().mkpath(path("outside")));
        vault = std::make_shared<VaultManager>(path("vault"), std::make_shared<WriteEchoTracker>());
        vault->ensureDirectories();
        handler.setVaultManager(vault);
        handler.setOpenNewWindow([this] { ++newWindows; });
        // Files that were queued come back through this callback, so they take the same openFile()
        // path as those opened directly.
        handler.setFileOpener([this](const QUrl &url, AppDatabase &database) { handler.openFile(url, database); });
    }

    QString path(const char *relative) const { return dir.filePath(QString::fromUtf8(relative)); }
    QString file(const char *relative, const QByteArray &bytes)
    {
        test::writeFile(path(relative), bytes);
        return path(relative);
    }
    bool open(const QString &file) { return handler.openFile(QUrl::fromLocalFile(file), db); }
    // Saving gives the note its id, which trashNote() needs. The returned copy was made without
    // looking at the database again, so tests use its id and fetch the rest.
    Note store(const QString &title, bool trashed = false)
    {
        Note note(title);
        db.saveNote(note);
        if (trashed)
            db.trashNote(*note.id, 30);
        return note;
    }
    qsizetype noteCount() { return db.fetchAllNotes().size() + db.fetchTrashedNotes().size(); }

    // dir comes first because settings and db build their paths from it. It is also destroyed
    // last, after the handler and the database are done with their files.
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    std::shared_ptr<VaultManager> vault;
    URLActionHandler handler;
    int newWindows = 0;
};

// Neither file's text may reach a note: the files only serve to find the note they belong to,
// whichever suffix they have and whichever subfolder they are in.
TEST_F(OpenFileTest, AVaultFileWithItsNoteIsOnlyShown)
{
    const Note live = store(QStringLiteral("Plan"));
    // Paired by the file name the title gives, trashed notes included.
    const Note colon = store(QStringLiteral("Idea:"), true);
    const qsizetype before = noteCount();
    LogCapture log(log::urlAction());
    open(file("vault/Plan.tessaly", "ignored"));
    EXPECT_EQ(handler.pendingSelectNoteId(), live.id);
    // The title "Idea:" gives the file name "Idea", without the colon, so this file belongs to
    // that note even though the names differ. The log line below quotes the note's title.
    open(file("vault/sub/Idea.md", "# ignored"));
    EXPECT_EQ(handler.pendingSelectNoteId(), colon.id);
    EXPECT_EQ(noteCount(), before);
    EXPECT_EQ(log.lines(), (QStringList{"File open: navigating to vault note 'Plan'",
                                        "File open: navigating to vault note 'Idea:'"}));
    EXPECT_EQ(newWindows, 0);
}

// A file already in the vault becomes a note where it lies. It is selected in the current window,
// unlike a file from outside, which gets a new one.
TEST_F(OpenFileTest, AnUnknownVaultFileIsImportedInPlace)
{
    open(file("vault/sub/Fresh.Notes.MD", "# Head\n- item\n"));
    const std::optional<Note> note = db.fetchNoteByTitle(QStringLiteral("Fresh.Notes"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->rawText, MarkdownToTessaly::convert(QStringLiteral("# Head\n- item\n"), PrefixMapping::defaults()));
    // The text alone: the editor that shows the note stores its items.
    EXPECT_TRUE(db.fetchItems(*note->id).isEmpty());
    // The note is marked as still owing its items. Without that mark the missing rows would look
    // like a note that simply has none.
    EXPECT_TRUE(db.takeItemsOwed(*note->id));
    EXPECT_EQ(handler.pendingSelectNoteId(), note->id);
    // No second file may appear at the path the title gives, or the vault would hold this note
    // twice. The Markdown file in "sub" also keeps its own bytes.
    EXPECT_FALSE(QFileInfo::exists(vault->noteFilePath(QStringLiteral("Fresh.Notes"))));
    EXPECT_EQ(test::readAll(path("vault/sub/Fresh.Notes.MD")), QByteArray("# Head\n- item\n"));
    EXPECT_EQ(newWindows, 0);
}

// Follows the search for a title: "Trip" and "Trip (2)" are live, "Trip (3)" would share its file
// with "Trip (3):", and "Trip (4)" is only used in the trash, so the import gets that one.
TEST_F(OpenFileTest, AFileFromOutsideGetsAFreeTitleTheVaultAndANewWindow)
{
    store(QStringLiteral("Trip"));
    store(QStringLiteral("Trip (2)"));
    // "Trip (3)" is free as a title, but its file is another live note's.
    store(QStringLiteral("Trip (3):"));
    // A trashed note's title is free, as for a note a link makes.
    store(QStringLiteral("Trip (4)"), true);
    LogCapture log(log::urlAction());
    open(file("outside/Trip.md", "- [ ] pack\n"));
    const std::optional<Note> note = db.fetchNoteByTitle(QStringLiteral("Trip (4)"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->rawText, MarkdownToTessaly::convert(QStringLiteral("- [ ] pack\n"), PrefixMapping::defaults()));
    // The vault's copy holds the converted text, equal to the note's, and not the Markdown of the
    // file outside.
    EXPECT_EQ(QString::fromUtf8(test::readAll(vault->noteFilePath(note->title))), note->rawText);
    // The trashed note has this title as well. Matching ids show that the note found by title is
    // the one just imported.
    EXPECT_EQ(handler.pendingNewWindowNoteId(), note->id);
    EXPECT_TRUE(db.fetchItems(*note->id).isEmpty());
    EXPECT_TRUE(db.takeItemsOwed(*note->id));
    EXPECT_EQ(newWindows, 1);
    EXPECT_EQ(log.lines(), QStringList{"File open: imported external file as 'Trip (4)' → new window"});

    // A note file is taken as it is.
    open(file("outside/raw.tessaly", "# not converted"));
    EXPECT_EQ(db.fetchNoteByTitle(QStringLiteral("raw"))->rawText, QStringLiteral("# not converted"));
}

// Tries each bad file by itself and expects a false result, one log line and no note. The encoding
// and size checks are tried both outside and inside the vault, as those files take different
// routes.
TEST_F(OpenFileTest, FilesThatCannotBeReadCreateNothing)
{
    ASSERT_TRUE(QDir().mkpath(path("outside/folder.md")));
    // The link's target is never created, so the link itself exists while opening it fails.
    ASSERT_TRUE(QFile::link(path("outside/missing.md"), path("outside/dangling.md")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("outside/fifo.md")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("outside/zero.md")));
    const char *bad[] = {"outside/folder.md", "outside/dangling.md", "outside/latin1.md", "vault/latin1.tessaly",
                         "outside/fifo.md",   "outside/zero.md",     "outside/over.md",   "vault/over.tessaly"};
    file("outside/latin1.md", "caf\xe9");
    file("vault/latin1.tessaly", "caf\xe9");
    for (const char *over : {"outside/over.md", "vault/over.tessaly"}) {
        QFile sparse(path(over));
        // One byte over the limit, set by length alone, so no large buffer is needed.
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(TextLimit::maximumBytes + 1));
    }
    for (const char *name : bad) {
        SCOPED_TRACE(name);
        // A new capture for each file keeps the count of one line from including earlier failures.
        LogCapture log(log::urlAction());
        EXPECT_FALSE(open(path(name)));
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("File open failed: ") + path(name)))
            << log.lines().first().toStdString();
        // Only the two oversized files have their reason checked word for word; for the others the
        // path in the message is enough.
        if (QByteArray(name).contains("over")) {
            EXPECT_TRUE(log.lines().first().endsWith(QStringLiteral(": larger than 4 MiB")))
                << log.lines().first().toStdString();
        }
    }
    EXPECT_EQ(noteCount(), 0);
    EXPECT_EQ(newWindows, 0);

    // Empty and large files are notes like any other, up to the text
    // limit's lines.
    open(file("outside/empty.md", ""));
    EXPECT_EQ(db.fetchNoteByTitle(QStringLiteral("empty"))->rawText, QString());
    const QByteArray large = QByteArray("line of text\n").repeated(TextLimit::maximumLines);
    open(file("outside/large.tessaly", large));
    // The sample is pure ASCII, so the text's length in characters equals the file's length in
    // bytes and a cut text would show.
    EXPECT_EQ(db.fetchNoteByTitle(QStringLiteral("large"))->rawText.size(), large.size());
}

// Files can arrive before there is a database to import them into. They are kept, in the order
// given, until openPendingFiles() runs.
TEST_F(OpenFileTest, FilesWaitForTheFirstWindowAndOpenThenInOrder)
{
    file("outside/a.md", "a");
    file("outside/b.md", "b");
    handler.openFiles({QUrl::fromLocalFile(path("outside/a.md")), QUrl::fromLocalFile(path("outside/b.md"))});
    EXPECT_EQ(noteCount(), 0);
    // The database has to be set before the queue is opened, since the queued files are imported
    // into it.
    handler.setAppDatabase(&db);
    handler.openPendingFiles();
    const QList<Note> notes = db.fetchAllNotes();
    ASSERT_EQ(notes.size(), 2);
    // The later file asked for the window last.
    EXPECT_EQ(handler.pendingNewWindowNoteId(), db.fetchNoteByTitle(QStringLiteral("b"))->id);
    // Each file from outside asks for a window of its own, so two files give two requests, while
    // the pending id holds only the last note.
    EXPECT_EQ(newWindows, 2);
}

} // namespace

namespace {

// Makes the database fail and not the file: the text can be read, but there is nowhere to store
// it.
TEST_F(OpenFileTest, AVaultFileThatCannotBeSavedIsReported)
{
    const QString path = file("vault/Fresh.md", "text");
    // With the table renamed, any statement that names "note" fails in SQLite, while the
    // connection itself stays open.
    db.dbQueue().write([](Connection &c) { c.execute(QStringLiteral("ALTER TABLE note RENAME TO gone")); });
    LogCapture log(log::urlAction());
    open(path);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("File open failed: "))) << log.lines().first().toStdString();
    // No note was stored, so there must be no id for a window to select.
    EXPECT_FALSE(handler.pendingSelectNoteId());
}

} // namespace

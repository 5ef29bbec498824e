#include "database/DatabaseError.h"
#include "media/MediaLibrary.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"
#include "vault/NoteFileLedger.h"
#include "vault/NoteMeta.h"
#include "vault/VaultFileSystem.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"

#include "platform/Logging.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "platform/TextLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

using namespace tessaly;

using tessaly::test::readAll;
using tessaly::test::writeFile;

namespace {

// Sets a file's modification time to `date` plus some nanoseconds.
void setModified(const QString &path, const QDateTime &date, qint64 extraNs = 0)
{
    const qint64 ns = date.toMSecsSinceEpoch() * 1'000'000 + extraNs;
    const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct MigratorFixture : ::testing::Test {
    QTemporaryDir dir;
    // Files get the real time as their date, so the database's clock starts there.
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    QString vaultPath;
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<WriteEchoTracker> tracker = std::make_shared<WriteEchoTracker>(clock);
    std::unique_ptr<VaultManager> vault;

    void SetUp() override
    {
        vaultPath = dir.filePath(QStringLiteral("Vault"));
        ASSERT_TRUE(QDir().mkpath(vaultPath + QStringLiteral("/.tessaly")));
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), clock);
        // Files written from here on change their status within 2 s of the
        // notes' dates, however long opening the database took.
        clock.set(QDateTime::currentDateTimeUtc());
        openVault();
    }
    // A window's set-up: a fresh manager on a vault that has its side folder.
    void openVault()
    {
        vault = std::make_unique<VaultManager>(vaultPath, tracker);
        vault->ensureDirectories();
    }
    Note addNote(const QString &title, const QString &text, bool withFile = true)
    {
        Note note(title, clock);
        note.rawText = text;
        db->saveNote(note);
        if (withFile)
            vault->writeNote(title, text);
        return note;
    }
    QString at(const QString &relative) const { return vaultPath + QLatin1Char('/') + relative; }
    QStringList liveTitles() const
    {
        QStringList titles;
        for (const Note &n : db->fetchAllNotes())
            titles.push_back(n.title);
        titles.sort();
        return titles;
    }
};

// The stored note of `title` holds `text` and exactly the items that text
// gives (the ignored ones left out, as reads leave them).
void expectStoredWhole(AppDatabase &db, const QString &title, const QString &text)
{
    SCOPED_TRACE(title.toStdString());
    const std::optional<Note> note = db.fetchNoteByTitle(title);
    ASSERT_TRUE(note.has_value());
    ASSERT_EQ(note->rawText, text);
    SyncEngine engine(PrefixMapping::defaults());
    QList<NoteItem> expected;
    for (const NoteItem &item : engine.sync(*note->id, note->rawText, {}, false, false).items) {
        if (!item.isIgnored)
            expected.push_back(item);
    }
    QList<NoteItem> stored = db.fetchItems(*note->id);
    for (NoteItem &item : stored)
        item.id.reset();
    EXPECT_EQ(stored, expected);
}

void expectCounts(const VaultMigrator::ReconcileResult &r, qint64 added, qint64 updated, qint64 deleted)
{
    EXPECT_EQ(r.added, added);
    EXPECT_EQ(r.updated, updated);
    EXPECT_EQ(r.deleted, deleted);
}

} // namespace

TEST_F(MigratorFixture, EmptyVaultAndNoNotes)
{
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);
}

TEST_F(MigratorFixture, FileReplacesTextOnlyWhenNewerByMoreThanTwoSeconds)
{
    const Note note = addNote(QStringLiteral("Plan"), QStringLiteral("+ old task"));
    writeFile(at(QStringLiteral("Plan.tessaly")), "+ new task\n! highlight");
    setModified(at(QStringLiteral("Plan.tessaly")), note.updatedAt.addSecs(2));
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);
    EXPECT_EQ(db->fetchNote(*note.id)->rawText, QStringLiteral("+ old task"));

    setModified(at(QStringLiteral("Plan.tessaly")), note.updatedAt.addSecs(2), 1'000'000);
    clock.advance(60);
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 1, 0);
    const Note updated = *db->fetchNote(*note.id);
    EXPECT_EQ(updated.rawText, QStringLiteral("+ new task\n! highlight"));
    EXPECT_EQ(updated.updatedAt, clock.now());
    const QList<NoteItem> items = db->fetchItems(*note.id);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].content, QStringLiteral("new task"));
}

TEST_F(MigratorFixture, MetadataFlagsAreCopiedOntoNotes)
{
    Note pinned = addNote(QStringLiteral("Pinned"), QStringLiteral("a"));
    Note plain = addNote(QStringLiteral("Plain"), QStringLiteral("b"));
    plain.isPinned = true;
    plain.ttlDays = 3;
    db->saveNote(plain);
    writeFile(at(QStringLiteral(".tessaly/meta/Pinned.json")),
              R"({"createdAt":"2020-01-01T00:00:00Z","isPinned":true,"ttlEnabled":true,"ttlDays":7})");
    // Replaced text and a changed pin together.
    writeFile(at(QStringLiteral("Pinned.tessaly")), "edited");
    setModified(at(QStringLiteral("Pinned.tessaly")), clock.now().addSecs(10));

    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 1, 0);
    const Note p = *db->fetchNote(*pinned.id);
    EXPECT_EQ(p.rawText, QStringLiteral("edited"));
    EXPECT_TRUE(p.isPinned);
    EXPECT_TRUE(p.ttlEnabled);
    EXPECT_EQ(p.ttlDays, 7);
    EXPECT_EQ(p.createdAt, pinned.createdAt); // never copied onto a note that exists
    // No metadata file: the default flags.
    const Note q = *db->fetchNote(*plain.id);
    EXPECT_FALSE(q.isPinned);
    EXPECT_FALSE(q.ttlDays);
}

TEST_F(MigratorFixture, NewFilesBecomeNotes)
{
    writeFile(at(QStringLiteral("Trip.tessaly")), "# Rome\n+ tickets");
    writeFile(at(QStringLiteral(".tessaly/meta/Trip.json")),
              R"({"createdAt":"2021-06-01T08:00:00Z","isPinned":true,"ttlEnabled":false})");
    writeFile(at(QStringLiteral("Bare.tessaly")), "");
    expectCounts(VaultMigrator::reconcile(*vault, *db), 2, 0, 0);
    const Note trip = *db->fetchNoteByTitle(QStringLiteral("Trip"));
    EXPECT_EQ(trip.rawText, QStringLiteral("# Rome\n+ tickets"));
    EXPECT_EQ(trip.createdAt, QDateTime(QDate(2021, 6, 1), QTime(8, 0), Qt::UTC));
    EXPECT_TRUE(trip.isPinned);
    EXPECT_EQ(trip.uuid.size(), 36);
    EXPECT_EQ(trip.uuid, trip.uuid.toUpper());
    EXPECT_EQ(db->fetchItems(*trip.id).size(), 2);
    EXPECT_EQ(db->fetchNoteByTitle(QStringLiteral("Bare"))->createdAt, NoteMeta::defaultMeta().createdAt);
    // Nothing changed: a second pass finds nothing to do.
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);
}

// Several batches' worth of files, new and replacing, each a text of its
// own: every note gets the items of its own text, however the work of
// deriving them is shared out.
TEST_F(MigratorFixture, ManyFilesEachGiveTheirNoteTheItemsOfTheirOwnText)
{
    const auto text = [](int i, int version) {
        QString t = QStringLiteral("# Note %1 v%2\n").arg(i).arg(version);
        for (int line = 0; line < i % 9; ++line)
            t += QStringLiteral("+ task %1.%2\n! mark %1.%2\n").arg(i).arg(line);
        if (i % 4 == 0)
            t += QStringLiteral("`cpp\nint x%1;\n`\n").arg(i);
        return t;
    };
    const int count = 300;
    QList<AppDatabase::NoteWithItems> old;
    for (int i = 0; i < count; i += 2) {
        Note note(QStringLiteral("Note %1").arg(i), clock);
        note.rawText = text(i, 1);
        old.push_back({note, {}});
    }
    db->saveNotesWithItems(old);
    clock.advance(60);
    for (int i = 0; i < count; ++i) {
        const QString path = at(QStringLiteral("Note %1.tessaly").arg(i));
        writeFile(path, text(i, 2).toUtf8());
        if (i % 2 == 0)
            setModified(path, clock.now().addSecs(10));
    }
    expectCounts(VaultMigrator::reconcile(*vault, *db), count / 2, count / 2, 0);
    for (int i = 0; i < count; ++i)
        expectStoredWhole(*db, QStringLiteral("Note %1").arg(i), text(i, 2));
}

// New files are read on the pool with their items: a file that is not
// UTF-8 among them gives no note and is not counted, and the notes of the
// files around it get their own texts.
TEST_F(MigratorFixture, UnreadableFilesAmongManyNewOnesGiveNoNote)
{
    const QByteArray latin1("caf\xe9");
    const int count = 600;
    const auto unreadable = [](int i) { return i % 50 == 7; };
    int readable = 0;
    for (int i = 0; i < count; ++i) {
        if (unreadable(i)) {
            writeFile(at(QStringLiteral("Note %1.tessaly").arg(i)), latin1);
        } else {
            writeFile(at(QStringLiteral("Note %1.tessaly").arg(i)), QStringLiteral("+ task %1").arg(i).toUtf8());
            ++readable;
        }
    }
    expectCounts(VaultMigrator::reconcile(*vault, *db), readable, 0, 0);
    EXPECT_EQ(db->fetchAllNotes().size(), readable);
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("Note %1").arg(i);
        if (unreadable(i)) {
            EXPECT_FALSE(db->fetchNoteByTitle(title).has_value()) << i;
            EXPECT_EQ(readAll(at(title + QStringLiteral(".tessaly"))), latin1);
        } else {
            expectStoredWhole(*db, title, QStringLiteral("+ task %1").arg(i));
        }
    }
}

// A file over the text limit (its size, its lines, one line's size or the
// marks on a letter) is skipped with a log line, as one that is not UTF-8 is: no note,
// and the file stays as it is.
TEST_F(MigratorFixture, FilesOverTheSizeLimitAreSkippedAndLogged)
{
    writeFile(at(QStringLiteral("Small.tessaly")), "+ task");
    {
        QFile over(at(QStringLiteral("Huge.tessaly")));
        ASSERT_TRUE(over.open(QIODevice::WriteOnly) && over.resize(VaultFileSystem::maximumFileSize + 1));
    }
    // Small, but a line more than the limit; one at the limit is a note.
    const QByteArray longer = QByteArray("\n").repeated(TextLimit::maximumLines + 1);
    writeFile(at(QStringLiteral("Long.tessaly")), longer);
    writeFile(at(QStringLiteral("Full.tessaly")), QByteArray("\n").repeated(TextLimit::maximumLines));
    // A letter with a mark more than the limit; one with as many as the
    // limit holds is a note.
    const QByteArray acute("\xCC\x81");
    const QByteArray overMarked = "e" + acute.repeated(TextLimit::maximumMarks + 1);
    writeFile(at(QStringLiteral("Marked.tessaly")), overMarked);
    writeFile(at(QStringLiteral("Accented.tessaly")), "e" + acute.repeated(TextLimit::maximumMarks));
    // A line a byte over the line limit between short ones; one at it is a
    // note.
    const QByteArray wide = "a\n" + QByteArray(TextLimit::maximumLineBytes + 1, 'x') + "\nb";
    writeFile(at(QStringLiteral("Wide.tessaly")), wide);
    writeFile(at(QStringLiteral("Broad.tessaly")), "a\n" + QByteArray(TextLimit::maximumLineBytes, 'x') + "\nb");
    tessaly::test::LogCapture log(tessaly::log::vault());
    expectCounts(VaultMigrator::reconcile(*vault, *db), 4, 0, 0);
    EXPECT_FALSE(db->fetchNoteByTitle(QStringLiteral("Huge")).has_value());
    EXPECT_FALSE(db->fetchNoteByTitle(QStringLiteral("Long")).has_value());
    EXPECT_TRUE(db->fetchNoteByTitle(QStringLiteral("Small")).has_value());
    EXPECT_EQ(db->fetchNoteByTitle(QStringLiteral("Full"))->rawText.size(), TextLimit::maximumLines);
    EXPECT_FALSE(db->fetchNoteByTitle(QStringLiteral("Marked")).has_value());
    EXPECT_TRUE(db->fetchNoteByTitle(QStringLiteral("Accented")).has_value());
    EXPECT_FALSE(db->fetchNoteByTitle(QStringLiteral("Wide")).has_value());
    EXPECT_EQ(db->fetchNoteByTitle(QStringLiteral("Broad"))->rawText.size(), TextLimit::maximumLineBytes + 4);
    for (const QString &line : {QStringLiteral("Skipped vault file larger than 4 MiB: ") + at(QStringLiteral("Huge.tessaly")),
                                QStringLiteral("Skipped vault file longer than 100,000 lines: ")
                                    + at(QStringLiteral("Long.tessaly")),
                                QStringLiteral("Skipped vault file stacked with more than 30 combining marks on one letter: ")
                                    + at(QStringLiteral("Marked.tessaly")),
                                QStringLiteral("Skipped vault file larger than 1 MiB on one line: ")
                                    + at(QStringLiteral("Wide.tessaly"))})
        EXPECT_TRUE(log.lines().contains(line)) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QFileInfo(at(QStringLiteral("Huge.tessaly"))).size(), VaultFileSystem::maximumFileSize + 1);
    EXPECT_EQ(tessaly::test::readAll(at(QStringLiteral("Long.tessaly"))), longer);
    EXPECT_EQ(tessaly::test::readAll(at(QStringLiteral("Marked.tessaly"))), overMarked);
    EXPECT_EQ(tessaly::test::readAll(at(QStringLiteral("Wide.tessaly"))), wide);
}

// A pass that fails part way (here a note the database refuses) keeps the
// notes it wrote, each whole with its items, has none of the failed
// write's notes in part, and the next pass imports the rest from the files.
TEST_F(MigratorFixture, FailedPassLeavesWholeNotesAndTheNextPassFinishes)
{
    const int count = 700;
    const auto text = [](int i) { return QStringLiteral("# Note %1\n+ task %1\n! mark %1\nplain %1\n").arg(i); };
    for (int i = 0; i < count; ++i)
        writeFile(at(QStringLiteral("Note %1.tessaly").arg(i)), text(i).toUtf8());
    db->dbQueue().write([](Connection &c) {
        c.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON note WHEN NEW.title = 'Note 600' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    EXPECT_THROW(VaultMigrator::reconcile(*vault, *db), DatabaseError);
    const QList<Note> written = db->fetchAllNotes();
    EXPECT_LT(written.size(), count - 1);
    EXPECT_FALSE(db->fetchNoteByTitle(QStringLiteral("Note 600")).has_value());
    for (const Note &note : written)
        expectStoredWhole(*db, note.title, text(note.title.mid(5).toInt()));
    const qint64 itemRows = db->dbQueue().read(
        [](Connection &c) { return c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM noteItem")); });
    // Every row belongs to a note that was written whole.
    SyncEngine engine(PrefixMapping::defaults());
    qint64 writtenRows = 0;
    for (const Note &note : written)
        writtenRows += engine.sync(0, text(note.title.mid(5).toInt()), {}, false, false).items.size();
    EXPECT_EQ(itemRows, writtenRows);

    db->dbQueue().write([](Connection &c) { c.execute(QStringLiteral("DROP TRIGGER refuse")); });
    expectCounts(VaultMigrator::reconcile(*vault, *db), count - written.size(), 0, 0);
    for (int i = 0; i < count; ++i)
        expectStoredWhole(*db, QStringLiteral("Note %1").arg(i), text(i));
}

TEST_F(MigratorFixture, TitlesTheFileNameRuleChangesKeepTheirNote)
{
    const QStringList titles = {QStringLiteral("Meeting: Monday/Tuesday"), QStringLiteral("  padded  "),
                                QStringLiteral(". dotted"), QString(), QString(300, QChar(0x00E9)),
                                QStringLiteral("a--b")};
    QList<qint64> ids;
    for (const QString &title : titles)
        ids.push_back(*addNote(title, QStringLiteral("text of ") + title).id);
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);
    EXPECT_EQ(db->fetchAllNotes().size(), titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i)
        EXPECT_EQ(db->fetchNote(ids[i])->title, titles[i]);

    // An edited file reaches its own note.
    writeFile(vault->noteFilePath(titles[0]), "edited outside");
    setModified(vault->noteFilePath(titles[0]), clock.now().addSecs(5));
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 1, 0);
    EXPECT_EQ(db->fetchNote(ids[0])->rawText, QStringLiteral("edited outside"));
}

TEST_F(MigratorFixture, FileNamedOtherThanItsTitleWouldGiveIsRenamedOnce)
{
    writeFile(at(QStringLiteral("Plan: draft.tessaly")), "draft");
    writeFile(at(QStringLiteral("Plan\\ draft.tessaly")), "second spelling");
    expectCounts(VaultMigrator::reconcile(*vault, *db), 1, 0, 0);
    EXPECT_EQ(readAll(at(QStringLiteral("Plan- draft.tessaly"))), QByteArray("draft"));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("Plan: draft.tessaly"))));
    // The other file would share the name: it is left as it is.
    EXPECT_EQ(readAll(at(QStringLiteral("Plan\\ draft.tessaly"))), QByteArray("second spelling"));
    EXPECT_EQ(liveTitles(), QStringList({QStringLiteral("Plan: draft")}));
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);
    EXPECT_EQ(db->fetchAllNotes().size(), 1);
}

TEST_F(MigratorFixture, FilesThatAreNotUtf8OrNotRegularAreLeftAlone)
{
    const QByteArray latin1("caf\xe9");
    writeFile(at(QStringLiteral("Latin.tessaly")), latin1);
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("key")), "secret");
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("key")), at(QStringLiteral("Link.tessaly"))));
    const Note known = addNote(QStringLiteral("Known"), QStringLiteral("kept text"));
    writeFile(at(QStringLiteral("Known.tessaly")), latin1);
    setModified(at(QStringLiteral("Known.tessaly")), clock.now().addSecs(30));

    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);
    EXPECT_EQ(liveTitles(), QStringList({QStringLiteral("Known")}));
    EXPECT_EQ(db->fetchNote(*known.id)->rawText, QStringLiteral("kept text"));
    EXPECT_EQ(readAll(at(QStringLiteral("Latin.tessaly"))), latin1);
    EXPECT_EQ(readAll(at(QStringLiteral("Known.tessaly"))), latin1);
}

TEST_F(MigratorFixture, NoteWithoutFileGoesToTheTrash)
{
    addNote(QStringLiteral("Stays"), QStringLiteral("1"));
    const Note gone = addNote(QStringLiteral("Gone"), QStringLiteral("2"), false);
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 1);
    EXPECT_EQ(liveTitles(), QStringList({QStringLiteral("Stays")}));
    const QList<Note> trashed = db->fetchTrashedNotes();
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(trashed[0].id, gone.id);
    EXPECT_EQ(trashed[0].rawText, QStringLiteral("2"));
    EXPECT_EQ(trashed[0].permanentlyDeleteAt, clock.now().addDays(30));
}

TEST_F(MigratorFixture, VaultThatIsNotThereTrashesNothing)
{
    addNote(QStringLiteral("One"), QStringLiteral("1"), false);
    addNote(QStringLiteral("Two"), QStringLiteral("2"), false);
    // No note file at all: a sync client that has not downloaded yet.
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);

    writeFile(at(QStringLiteral("Other.tessaly")), "other");
    ASSERT_TRUE(QDir(at(QStringLiteral(".tessaly"))).removeRecursively());
    // No ".tessaly": reconcile alone, or after a manager had to create it.
    VaultManager bare(vaultPath, tracker);
    expectCounts(VaultMigrator::reconcile(bare, *db), 1, 0, 0);
    QFile::remove(at(QStringLiteral("Other.tessaly")));
    writeFile(at(QStringLiteral("Another.tessaly")), "another");
    openVault();
    EXPECT_TRUE(vault->createdSideFolder());
    expectCounts(VaultMigrator::reconcile(*vault, *db), 1, 0, 0);
    EXPECT_EQ(db->fetchAllNotes().size(), 4);
    EXPECT_TRUE(db->fetchTrashedNotes().isEmpty());
}

TEST_F(MigratorFixture, NotesSharingAFileAreBothKept)
{
    const Note first = addNote(QStringLiteral("Plan"), QStringLiteral("first"));
    clock.advance(1);
    const Note second = addNote(QStringLiteral("Plan"), QStringLiteral("second"));
    writeFile(at(QStringLiteral("Plan.tessaly")), "from file");
    setModified(at(QStringLiteral("Plan.tessaly")), clock.now().addSecs(10));
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 1, 0);
    // The later of the two in list order (the less recently updated) takes the file.
    EXPECT_EQ(db->fetchNote(*first.id)->rawText, QStringLiteral("from file"));
    EXPECT_EQ(db->fetchNote(*second.id)->rawText, QStringLiteral("second"));
}

TEST_F(MigratorFixture, MigrateNumbersTitlesInTheDatabaseToo)
{
    // Notes are taken most recently updated first: the note whose own title
    // is "Plan (2)" comes after the three "Plan" notes.
    addNote(QStringLiteral("Plan (2)"), QStringLiteral("own title"), false);
    for (int i = 0; i < 3; ++i) {
        clock.advance(1);
        addNote(QStringLiteral("Plan"), QStringLiteral("plan %1").arg(i), false);
    }
    const VaultMigrator::Result result = VaultMigrator::migrate(*vault, *db);
    EXPECT_EQ(result.notesWritten, 4);
    EXPECT_EQ(result.titleCollisions, 3);
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(liveTitles(), QStringList({QStringLiteral("Plan"), QStringLiteral("Plan (2)"),
                                         QStringLiteral("Plan (2) (2)"), QStringLiteral("Plan (3)")}));
    for (const Note &note : db->fetchAllNotes())
        EXPECT_EQ(readAll(vault->noteFilePath(note.title)), note.rawText.toUtf8()) << note.title.toStdString();
    // Every file has its note: the next reconcile adds and removes nothing.
    openVault();
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);
    EXPECT_EQ(db->fetchAllNotes().size(), 4);
}

TEST_F(MigratorFixture, MigrateKeepsFilesAlreadyInTheVault)
{
    writeFile(at(QStringLiteral("Plan.tessaly")), "another machine's plan");
    writeFile(at(QStringLiteral("Same.tessaly")), "same text");
    addNote(QStringLiteral("Plan"), QStringLiteral("this machine's plan"), false);
    addNote(QStringLiteral("Same"), QStringLiteral("same text"), false);
    setModified(at(QStringLiteral("Same.tessaly")), clock.now().addSecs(-100));

    const VaultMigrator::Result result = VaultMigrator::migrate(*vault, *db);
    EXPECT_EQ(result.notesWritten, 2);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("Failed to write note 'Plan': ")));
    EXPECT_EQ(readAll(at(QStringLiteral("Plan.tessaly"))), QByteArray("another machine's plan"));
    EXPECT_EQ(readAll(at(QStringLiteral("Plan (2).tessaly"))), QByteArray("this machine's plan"));
    EXPECT_EQ(liveTitles(), QStringList({QStringLiteral("Plan (2)"), QStringLiteral("Same")}));
    EXPECT_EQ(readAll(at(QStringLiteral("Same.tessaly"))), QByteArray("same text"));

    // The kept file becomes a note of its own; nothing is lost or doubled.
    openVault();
    expectCounts(VaultMigrator::reconcile(*vault, *db), 1, 0, 0);
    EXPECT_EQ(liveTitles(), QStringList({QStringLiteral("Plan"), QStringLiteral("Plan (2)"), QStringLiteral("Same")}));
}

TEST_F(MigratorFixture, NoteWhoseFileWasNeverWrittenStaysLiveAndGetsItsFileOnceItCan)
{
    addNote(QStringLiteral("Alpha"), QStringLiteral("alpha text"), false);
    addNote(QStringLiteral("Beta"), QStringLiteral("b"), false);
    addNote(QStringLiteral("Gamma"), QStringLiteral("c"), false);
    // A folder holds Alpha's file name.
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("Alpha.tessaly"))));
    const VaultMigrator::Result result = VaultMigrator::migrate(*vault, *db);
    EXPECT_EQ(result.notesWritten, 2);
    ASSERT_EQ(result.errors.size(), 1);
    const std::string error = result.errors[0].toStdString();
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("Failed to write note 'Alpha': "))) << error;
    EXPECT_TRUE(result.errors[0].contains(QStringLiteral("database only"))) << error;

    // A note written by the editor later, whose name a folder holds too:
    // the vault has no record of it, the folder alone tells.
    addNote(QStringLiteral("Delta"), QStringLiteral("d"), false);
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("Delta.tessaly"))));
    const QStringList all = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta"),
                             QStringLiteral("Gamma")};

    // The window's set-up on the new vault.
    openVault();
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);
    EXPECT_EQ(liveTitles(), all);
    EXPECT_TRUE(db->fetchTrashedNotes().isEmpty());

    // Alpha's folder goes: its file is written at the next set-up.
    ASSERT_TRUE(QDir(at(QStringLiteral("Alpha.tessaly"))).removeRecursively());
    openVault();
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);
    EXPECT_EQ(liveTitles(), all);
    EXPECT_EQ(readAll(at(QStringLiteral("Alpha.tessaly"))), QByteArray("alpha text"));
    EXPECT_TRUE(vault->unwrittenNotes().isEmpty());

    // Once written, a file another program deletes takes its note to the
    // trash as before.
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("Alpha.tessaly"))));
    openVault();
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 1);
    EXPECT_EQ(liveTitles(), QStringList({QStringLiteral("Beta"), QStringLiteral("Delta"), QStringLiteral("Gamma")}));
}

TEST_F(MigratorFixture, MigrateWritesMetadataMediaAndSettings)
{
    Note pinned = addNote(QStringLiteral("Pinned"), QStringLiteral("p"), false);
    pinned.isPinned = true;
    db->saveNote(pinned);
    addNote(QStringLiteral("Plain"), QStringLiteral("q"), false);
    writeFile(at(QStringLiteral(".tessaly/meta/Plain.json")), "left in place");

    const QString media = internalMediaDirectory();
    writeFile(media + QStringLiteral("/photo.PNG"), "png");
    writeFile(media + QStringLiteral("/clip.mov"), "mov");
    writeFile(media + QStringLiteral("/notes.txt"), "txt");
    writeFile(at(QStringLiteral("media/clip.mov")), "the vault's own clip");

    const VaultMigrator::Result result = VaultMigrator::migrate(*vault, *db);
    EXPECT_EQ(result.notesWritten, 2);
    EXPECT_EQ(result.metaWritten, 1);
    EXPECT_EQ(result.mediaCopied, 1);
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_TRUE(NoteMeta::readFile(at(QStringLiteral(".tessaly/meta/Pinned.json"))).isPinned);
    EXPECT_EQ(readAll(at(QStringLiteral(".tessaly/meta/Plain.json"))), QByteArray("left in place"));
    EXPECT_EQ(readAll(at(QStringLiteral("media/photo.PNG"))), QByteArray("png"));
    EXPECT_EQ(readAll(at(QStringLiteral("media/clip.mov"))), QByteArray("the vault's own clip"));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("media/notes.txt"))));
    EXPECT_TRUE(QFile::exists(media + QStringLiteral("/photo.PNG"))); // internal storage stays
    EXPECT_EQ(readAll(vault->settingsFilePath()), VaultSettings::fromDefaults().toJson());
    // The writes are the program's own.
    EXPECT_TRUE(tracker->isEcho(vault->noteFilePath(QStringLiteral("Pinned")), QStringLiteral("p")));
    for (const char *name : {"/photo.PNG", "/clip.mov", "/notes.txt"})
        QFile::remove(media + QLatin1String(name));
}

TEST_F(MigratorFixture, AvailableTitleAvoidsOtherNotesFiles)
{
    const Note plan = addNote(QStringLiteral("Plan"), QString(), false);
    addNote(QStringLiteral("a:b"), QString(), false);
    EXPECT_EQ(VaultMigrator::availableTitle(*db, QStringLiteral("Plan")), QStringLiteral("Plan (2)"));
    EXPECT_EQ(VaultMigrator::availableTitle(*db, QStringLiteral("a/b")), QStringLiteral("a/b (2)"));
    EXPECT_EQ(VaultMigrator::availableTitle(*db, QStringLiteral("Plan"), plan.id), QStringLiteral("Plan"));
    EXPECT_EQ(VaultMigrator::availableTitle(*db, QStringLiteral("New")), QStringLiteral("New"));
}

TEST_F(MigratorFixture, NoteForFileFindsNotesByTheirFileName)
{
    const Note meeting = addNote(QStringLiteral("Meeting: Monday"), QString(), false);
    const Note trashed = addNote(QStringLiteral("Old/plan"), QString(), false);
    db->trashNote(*trashed.id, 30);
    EXPECT_EQ(VaultMigrator::noteForFile(*db, QStringLiteral("Meeting- Monday"))->id, meeting.id);
    EXPECT_FALSE(VaultMigrator::noteForFile(*db, QStringLiteral("Meeting: Monday")));
    EXPECT_EQ(VaultMigrator::noteForFile(*db, QStringLiteral("Old-plan"))->id, trashed.id);
    EXPECT_FALSE(VaultMigrator::noteForFile(*db, QStringLiteral("Old-plan"), false));
}

TEST_F(MigratorFixture, DamagedTimeToLiveInAMetadataFileStopsNothing)
{
    // A number of days no date can hold: the note keeps its flags, the
    // pass goes on with the other files and notes.
    const QByteArray damaged = R"({"createdAt":"2021-06-01T08:00:00Z","isPinned":true,"ttlEnabled":true,)"
                               R"("ttlDays":100000000000})";
    const Note known = addNote(QStringLiteral("Known"), QStringLiteral("k"));
    writeFile(at(QStringLiteral(".tessaly/meta/Known.json")), damaged);
    writeFile(at(QStringLiteral("Damaged.tessaly")), "kept text");
    writeFile(at(QStringLiteral(".tessaly/meta/Damaged.json")), damaged);
    writeFile(at(QStringLiteral("Later.tessaly")), "later");
    addNote(QStringLiteral("Gone"), QStringLiteral("g"), false);

    expectCounts(VaultMigrator::reconcile(*vault, *db), 2, 0, 1);
    EXPECT_EQ(liveTitles(), QStringList({QStringLiteral("Damaged"), QStringLiteral("Known"), QStringLiteral("Later")}));
    EXPECT_EQ(db->fetchNoteByTitle(QStringLiteral("Damaged"))->rawText, QStringLiteral("kept text"));
    EXPECT_FALSE(db->fetchNote(*known.id)->ttlEnabled);
}

// A vault that comes back only in part (an emptied folder that got a new
// note, a sync client still downloading) is not a user deleting most notes:
// a pass that would trash more than half of the live notes, and at least
// two, trashes none. New files are still added.
TEST_F(MigratorFixture, PassThatWouldTrashMostNotesTrashesNone)
{
    struct Case {
        int notes;
        int removed;
        qint64 trashed;
    };
    const Case cases[] = {
        {5, 5, 0}, // every file gone, one new file in their place
        {5, 3, 0}, // more than half
        {5, 2, 2}, // not more than half
        {4, 2, 2}, // exactly half
        {2, 1, 1}, // a single note is not "most" even when it is half
        {3, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.removed << " of " << c.notes << " removed");
        for (const Note &note : db->fetchAllNotes())
            db->deleteNote(*note.id);
        QDir(vaultPath).removeRecursively();
        QDir().mkpath(vaultPath + QStringLiteral("/.tessaly"));
        openVault();
        for (int i = 0; i < c.notes; ++i)
            addNote(QStringLiteral("Note %1").arg(i), QStringLiteral("text %1").arg(i));
        for (int i = 0; i < c.removed; ++i)
            QFile::remove(at(QStringLiteral("Note %1.tessaly").arg(i)));
        writeFile(at(QStringLiteral("Arrived.tessaly")), "new");

        expectCounts(VaultMigrator::reconcile(*vault, *db), 1, 0, c.trashed);
        EXPECT_EQ(db->fetchAllNotes().size(), c.notes + 1 - c.trashed);
        EXPECT_EQ(db->fetchTrashedNotes().size(), c.trashed);
        for (const Note &note : db->fetchTrashedNotes())
            db->deleteNote(*note.id);
    }
}

// "mv B.tessaly A.tessaly", a restore or a sync client keeps B's older date:
// the file's status-change time still shows the replace.
TEST_F(MigratorFixture, ReplaceThatKeptAnOlderDateIsTaken)
{
    clock.set(QDateTime::currentDateTimeUtc().addSecs(-10));
    const Note a = addNote(QStringLiteral("A"), QStringLiteral("text of A"));
    addNote(QStringLiteral("B"), QStringLiteral("text of B"));
    const Note same = addNote(QStringLiteral("Same"), QStringLiteral("unchanged"));
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Same")})
        setModified(at(name + QStringLiteral(".tessaly")), a.updatedAt.addSecs(-60));
    ASSERT_EQ(::rename(QFile::encodeName(at(QStringLiteral("B.tessaly"))).constData(),
                       QFile::encodeName(at(QStringLiteral("A.tessaly"))).constData()),
              0);
    // A new status-change time without new text (chmod) changes nothing.
    ASSERT_EQ(::chmod(QFile::encodeName(at(QStringLiteral("Same.tessaly"))).constData(), 0600), 0);

    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 1, 1);
    EXPECT_EQ(db->fetchNote(*a.id)->rawText, QStringLiteral("text of B"));
    EXPECT_EQ(db->fetchNote(*same.id)->rawText, QStringLiteral("unchanged"));
    EXPECT_EQ(db->fetchNote(*same.id)->updatedAt, same.updatedAt);
    // B's note lost its file; A's text, which no record says its file held,
    // is kept beside it.
    QStringList trashed;
    for (const Note &note : db->fetchTrashedNotes())
        trashed.append(note.title + QLatin1Char(':') + note.rawText);
    trashed.sort();
    EXPECT_EQ(trashed, (QStringList{QStringLiteral("A (changed on disk):text of A"), QStringLiteral("B:text of B")}));

    // Within 2.0 s of the note's last save the date rule alone decides.
    const Note c = addNote(QStringLiteral("C"), QStringLiteral("saved"));
    clock.set(QDateTime::currentDateTimeUtc());
    Note fresh = *db->fetchNote(*c.id);
    fresh.rawText = QStringLiteral("saved again");
    db->saveNote(fresh);
    writeFile(at(QStringLiteral("C.tessaly")), "outside");
    setModified(at(QStringLiteral("C.tessaly")), fresh.updatedAt.addSecs(-60));
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);
    EXPECT_EQ(db->fetchNote(*c.id)->rawText, QStringLiteral("saved again"));
}

// A process killed between storing a typed line and the file's delayed
// write leaves the file with an older text of the program's own: the next
// pass writes it again from the database. Only a text no record knows is
// another program's.
TEST_F(MigratorFixture, FileHoldingAnOlderTextOfTheProgramsOwnIsWrittenAgain)
{
    auto ledger = std::make_shared<NoteFileLedger>(*db, vaultPath);
    vault->setLedger(ledger);
    const auto storeLater = [&](const Note &note, const QString &text) {
        clock.advance(5);
        Note row = *db->fetchNote(*note.id);
        row.rawText = text;
        db->saveNote(row);
    };

    // Stored after the file's last write, which never came.
    const Note killed = addNote(QStringLiteral("Killed"), QStringLiteral("+ typed"));
    storeLater(killed, QStringLiteral("+ typed\n+ typed just before the kill"));
    // An older text of the program's own, brought back with a new date (a
    // sync client restoring a version).
    const Note restored = addNote(QStringLiteral("Restored"), QStringLiteral("first"));
    storeLater(restored, QStringLiteral("second"));
    vault->writeNote(restored.title, QStringLiteral("second"));
    writeFile(at(QStringLiteral("Restored.tessaly")), "first");
    setModified(at(QStringLiteral("Restored.tessaly")), clock.now().addSecs(60));
    // Another program's text with an older date: not the program's to
    // replace silently (the open note's banner asks).
    const Note foreignOld = addNote(QStringLiteral("Foreign old"), QStringLiteral("mine"));
    writeFile(at(QStringLiteral("Foreign old.tessaly")), "theirs");
    storeLater(foreignOld, QStringLiteral("mine, later"));
    setModified(at(QStringLiteral("Foreign old.tessaly")), foreignOld.updatedAt.addSecs(-60));
    // Another program's newer text is taken, and is the file's own from then on.
    const Note foreignNew = addNote(QStringLiteral("Foreign new"), QStringLiteral("mine"));
    writeFile(at(QStringLiteral("Foreign new.tessaly")), "theirs, newer");
    setModified(at(QStringLiteral("Foreign new.tessaly")), clock.now().addSecs(60));
    // Another program's text written within a second of the program's own
    // last write (the program had just quit) is taken too.
    const Note foreignSoon = addNote(QStringLiteral("Foreign soon"), QStringLiteral("mine"));
    vault->writeNote(foreignSoon.title, QStringLiteral("mine"));
    writeFile(at(QStringLiteral("Foreign soon.tessaly")), "mine\ntheirs, soon after");
    setModified(at(QStringLiteral("Foreign soon.tessaly")), foreignSoon.updatedAt.addMSecs(500));

    const VaultMigrator::ReconcileResult result = VaultMigrator::reconcile(*vault, *db);
    expectCounts(result, 0, 2, 0);
    EXPECT_EQ(result.rewritten, 2);
    EXPECT_EQ(readAll(at(QStringLiteral("Killed.tessaly"))), "+ typed\n+ typed just before the kill");
    EXPECT_EQ(db->fetchNote(*killed.id)->rawText, QStringLiteral("+ typed\n+ typed just before the kill"));
    EXPECT_EQ(readAll(at(QStringLiteral("Restored.tessaly"))), "second");
    EXPECT_EQ(db->fetchNote(*restored.id)->rawText, QStringLiteral("second"));
    EXPECT_EQ(readAll(at(QStringLiteral("Foreign old.tessaly"))), "theirs");
    EXPECT_EQ(db->fetchNote(*foreignOld.id)->rawText, QStringLiteral("mine, later"));
    EXPECT_EQ(db->fetchNote(*foreignNew.id)->rawText, QStringLiteral("theirs, newer"));
    EXPECT_TRUE(ledger->holds(QStringLiteral("Foreign new"), QStringLiteral("theirs, newer")));
    EXPECT_FALSE(ledger->holds(QStringLiteral("Foreign old"), QStringLiteral("theirs")));
    EXPECT_EQ(db->fetchNote(*foreignSoon.id)->rawText, QStringLiteral("mine\ntheirs, soon after"));

    // A second pass finds everything in step.
    const VaultMigrator::ReconcileResult again = VaultMigrator::reconcile(*vault, *db);
    expectCounts(again, 0, 0, 0);
    EXPECT_EQ(again.rewritten, 0);
}

// The program wrote a text to the file after the note's last store: the
// store failed (a locked database, a full disk) and the program ended before
// it was tried again. The file is the newer copy and is taken in, never
// written over with the database's older text.
TEST_F(MigratorFixture, AFileTheProgramWroteAfterAFailedStoreIsTakenIn)
{
    auto ledger = std::make_shared<NoteFileLedger>(*db, vaultPath);
    vault->setLedger(ledger);
    const Note note = addNote(QStringLiteral("Locked"), QStringLiteral("+ stored"));
    vault->writeNote(note.title, note.rawText);
    clock.advance(5);
    const QString unstored = QStringLiteral("+ stored\n+ typed while the database was locked");
    vault->writeNote(note.title, unstored);

    const VaultMigrator::ReconcileResult result = VaultMigrator::reconcile(*vault, *db);
    EXPECT_EQ(result.rewritten, 0);
    EXPECT_EQ(db->fetchNote(*note.id)->rawText, unstored);
    EXPECT_EQ(readAll(at(QStringLiteral("Locked.tessaly"))), unstored.toUtf8());
    EXPECT_EQ(VaultMigrator::reconcile(*vault, *db).rewritten, 0);
    EXPECT_EQ(db->fetchNote(*note.id)->rawText, unstored);
}

// The record lives in the database, keyed by the folder: it follows a
// renamed file, a folder reached through a link is the same folder, and
// another folder knows none of it.
TEST_F(MigratorFixture, LedgerFollowsRenamesAndKeepsFoldersApart)
{
    auto ledger = std::make_shared<NoteFileLedger>(*db, vaultPath);
    vault->setLedger(ledger);
    vault->writeNote(QStringLiteral("Old: name"), QStringLiteral("one"));
    vault->writeNote(QStringLiteral("Old: name"), QStringLiteral("two"));
    vault->renameNoteFile(QStringLiteral("Old: name"), QStringLiteral("New"));
    EXPECT_FALSE(ledger->entry(QStringLiteral("Old- name")).has_value());
    EXPECT_TRUE(ledger->holds(QStringLiteral("New"), QStringLiteral("one")));
    EXPECT_TRUE(ledger->holds(QStringLiteral("New"), QStringLiteral("two")));
    for (int i = 3; i <= 2 + int(NoteFileLedger::keptTexts); ++i)
        vault->writeNote(QStringLiteral("New"), QString::number(i));
    EXPECT_FALSE(ledger->holds(QStringLiteral("New"), QStringLiteral("two")));
    EXPECT_TRUE(ledger->holds(QStringLiteral("New"), QStringLiteral("3")));

    const QString link = dir.filePath(QStringLiteral("Link"));
    ASSERT_TRUE(QFile::link(vaultPath, link));
    EXPECT_TRUE(NoteFileLedger(*db, link).holds(QStringLiteral("New"), QStringLiteral("3")));
    EXPECT_FALSE(NoteFileLedger(*db, dir.filePath(QStringLiteral("Other"))).holds(QStringLiteral("New"),
                                                                                  QStringLiteral("3")));
}

// New files in batches of every size a pass writes: each note takes the
// dates and flags of its own metadata file, and the ledger records each
// file's text beside the record it had, newest first.
TEST_F(MigratorFixture, NewFilesInManyBatchesKeepTheirMetadataAndTheirRecords)
{
    auto ledger = std::make_shared<NoteFileLedger>(*db, vaultPath);
    vault->setLedger(ledger);
    const int count = 700;
    const auto hasMeta = [](int i) { return i % 3 == 0; };
    const auto created = [](int i) { return QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i * 60); };
    // A record left from an earlier life of one file's name.
    ledger->record(QStringLiteral("Note 500"), QStringLiteral("an older text"));
    for (int i = 0; i < count; ++i) {
        writeFile(at(QStringLiteral("Note %1.tessaly").arg(i)), QStringLiteral("+ task %1").arg(i).toUtf8());
        if (hasMeta(i)) {
            writeFile(at(QStringLiteral(".tessaly/meta/Note %1.json").arg(i)),
                      QStringLiteral(R"({"createdAt":"%1","isPinned":%2,"ttlEnabled":false})")
                          .arg(created(i).toString(Qt::ISODate), i % 2 ? QStringLiteral("true") : QStringLiteral("false"))
                          .toUtf8());
        }
    }
    expectCounts(VaultMigrator::reconcile(*vault, *db), count, 0, 0);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const QString title = QStringLiteral("Note %1").arg(i);
        const std::optional<Note> note = db->fetchNoteByTitle(title);
        ASSERT_TRUE(note.has_value());
        EXPECT_EQ(note->createdAt, hasMeta(i) ? created(i) : NoteMeta::defaultMeta().createdAt);
        EXPECT_EQ(note->isPinned, hasMeta(i) && i % 2 == 1);
        EXPECT_TRUE(ledger->holds(title, note->rawText));
    }
    const std::optional<NoteFileLedger::Entry> reused = ledger->entry(QStringLiteral("Note 500"));
    ASSERT_TRUE(reused.has_value());
    EXPECT_EQ(reused->digests, (QList<QByteArray>{NoteFileLedger::digest(QStringLiteral("+ task 500")),
                                                  NoteFileLedger::digest(QStringLiteral("an older text"))}));
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 0);
}

// Several texts of one file recorded in one go keep the order they came
// in, newest first, and only the last keptTexts of them.
TEST_F(MigratorFixture, LedgerRecordsSeveralTextsOfOneFileInOneGo)
{
    NoteFileLedger ledger(*db, vaultPath);
    QList<std::pair<QString, QByteArray>> texts;
    QList<QByteArray> newestFirst;
    for (int i = 0; i < int(NoteFileLedger::keptTexts) + 2; ++i) {
        const QByteArray digest = NoteFileLedger::digest(QString::number(i));
        texts.append({QStringLiteral("Busy"), digest});
        newestFirst.prepend(digest);
    }
    texts.append({QStringLiteral("Quiet"), NoteFileLedger::digest(QStringLiteral("one"))});
    // Again the oldest kept text: it moves to the front rather than twice in.
    texts.append({QStringLiteral("Busy"), newestFirst[NoteFileLedger::keptTexts - 1]});
    newestFirst.move(NoteFileLedger::keptTexts - 1, 0);
    ledger.recordAll(texts);
    EXPECT_EQ(ledger.entry(QStringLiteral("Busy"))->digests, newestFirst.mid(0, NoteFileLedger::keptTexts));
    EXPECT_TRUE(ledger.holds(QStringLiteral("Quiet"), QStringLiteral("one")));
}

// A banner left up goes with its file: along when the file is renamed,
// away when it moves to the trash; and with its note when the note takes
// another name after another program deleted the file.
TEST_F(MigratorFixture, APendingBannerFollowsItsFile)
{
    auto ledger = std::make_shared<NoteFileLedger>(*db, vaultPath);
    vault->setLedger(ledger);
    addNote(QStringLiteral("Before"), QStringLiteral("text"));
    addNote(QStringLiteral("Beside"), QStringLiteral("text"));
    ledger->raiseBanner(VaultManager::fileName(QStringLiteral("Before")));
    ledger->raiseBanner(VaultManager::fileName(QStringLiteral("Beside")));
    vault->renameNoteFile(QStringLiteral("Before"), QStringLiteral("After"));
    EXPECT_EQ(ledger->pendingBanners(), (QSet<QString>{QStringLiteral("After"), QStringLiteral("Beside")}));
    vault->moveToTrash(QStringLiteral("After"));
    EXPECT_EQ(ledger->pendingBanners(), QSet<QString>{QStringLiteral("Beside")});
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("Beside.tessaly"))));
    vault->renameNoteFile(QStringLiteral("Beside"), QStringLiteral("Moved on"));
    EXPECT_EQ(ledger->pendingBanners(), QSet<QString>{QStringLiteral("Moved on")});
}

// A note whose file another program deleted while a window showed it keeps
// its text live in the window, the banner asking; a kill then leaves the
// banner on record. The next start keeps the note live and writes its file
// again, rather than moving what was typed after the delete to the trash; a
// file deleted with no banner asking still takes its note to the trash.
TEST_F(MigratorFixture, ANoteWhoseFileWentUnderItsBannerStaysLiveAtTheNextStart)
{
    auto ledger = std::make_shared<NoteFileLedger>(*db, vaultPath);
    vault->setLedger(ledger);
    addNote(QStringLiteral("Stays"), QStringLiteral("1"));
    const Note shown = addNote(QStringLiteral("Shown"), QStringLiteral("before the delete"));
    const Note other = addNote(QStringLiteral("Other"), QStringLiteral("2"));
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("Shown.tessaly"))));
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("Other.tessaly"))));
    ledger->raiseBanner(VaultManager::fileName(QStringLiteral("Shown")));
    ASSERT_TRUE(db->updateNote(*shown.id, [](Note &note) {
        note.rawText = QStringLiteral("before the delete, and typed after it");
        return QList<NoteItem>();
    }));

    openVault();
    vault->setLedger(ledger);
    expectCounts(VaultMigrator::reconcile(*vault, *db), 0, 0, 1);
    EXPECT_EQ(liveTitles(), QStringList({QStringLiteral("Shown"), QStringLiteral("Stays")}));
    EXPECT_EQ(readAll(at(QStringLiteral("Shown.tessaly"))), QByteArray("before the delete, and typed after it"));
    EXPECT_TRUE(ledger->pendingBanners().isEmpty());
    EXPECT_TRUE(db->fetchNote(*other.id)->deletedAt);
}

// The start's rule, one note per row of the table in VaultMigrator.h: which
// file the start takes, rewrites or leaves, and that no row's text is
// replaced without a trace. Each note's row is stored (and, unless said, its
// file written by the program) a minute after the note before, so that no
// file's status change counts as newer than its row.
TEST_F(MigratorFixture, TheStartTakesRewritesOrLeavesEachFileAndKeepsReplacedRows)
{
    auto ledger = std::make_shared<NoteFileLedger>(*db, vaultPath);
    vault->setLedger(ledger);
    enum class Written { byProgram, withoutRecord, never };
    struct Case {
        const char *title;
        const char *earlier;  // an older text the program wrote to the file first, or none
        const char *stored;   // the row's text, then the file's as `written` says; none: no row
        Written written;
        const char *typed;    // stored later, never written (a banner asked, a kill came); none
        const char *unstored; // written by the program after that, its store failed; none
        const char *outside;  // then another program's text in the file; none
        qint64 fileAfterRowMs; // the file's date, set when there is an outside or unstored text
        const char *row;      // what the pass leaves in the row (none: no live note)
        const char *file;     // and in the file (none: no file)
        const char *kept;     // the row's text kept as a trashed copy, or none
        bool banner = false;  // the file's banner was up, unanswered, at the end
        bool bannerStays = false; // and the start leaves its record
    };
    const Case cases[] = {
        {"Typed under the banner", nullptr, "+ mine", Written::byProgram, "+ mine\n+ typed under the banner", nullptr,
         "+ theirs", 3000, "+ theirs", "+ theirs", "+ mine\n+ typed under the banner"},
        {"Edited outside", nullptr, "+ mine", Written::byProgram, nullptr, nullptr, "+ theirs", 3000, "+ theirs",
         "+ theirs", nullptr},
        {"Written by an older version", nullptr, "+ mine", Written::withoutRecord, nullptr, nullptr, "+ theirs", 3000,
         "+ theirs", "+ theirs", "+ mine"},
        {"Appended to by an older version", nullptr, "+ mine", Written::withoutRecord, nullptr, nullptr,
         "+ mine\n+ theirs", 3000, "+ mine\n+ theirs", "+ mine\n+ theirs", nullptr},
        {"Killed before the write, then edited", nullptr, "+ mine", Written::never, nullptr, nullptr, "+ theirs", 3000,
         "+ theirs", "+ theirs", "+ mine"},
        {"Store failed", nullptr, "+ stored", Written::byProgram, nullptr, "+ stored\n+ unstored", nullptr, 3000,
         "+ stored\n+ unstored", "+ stored\n+ unstored", nullptr},
        {"Older text restored", "first", "second", Written::byProgram, nullptr, nullptr, "first", 60'000, "second",
         "second", nullptr},
        {"Edited soon after the write", nullptr, "mine", Written::byProgram, nullptr, nullptr, "mine\ntheirs", 500,
         "mine\ntheirs", "mine\ntheirs", nullptr},
        {"Stored after the write, edited soon", nullptr, "mine", Written::byProgram, "mine, later", nullptr,
         "theirs", 500, "mine, later", "theirs", nullptr},
        {"Edited before the last store", nullptr, "mine", Written::byProgram, "mine, later", nullptr, "theirs",
         -60'000, "mine, later", "theirs", nullptr},
        {"Killed before the write", nullptr, "+ typed", Written::byProgram, "+ typed\n+ more", nullptr, nullptr, 0,
         "+ typed\n+ more", "+ typed\n+ more", nullptr},
        {"In step", nullptr, "same", Written::byProgram, nullptr, nullptr, nullptr, 0, "same", "same", nullptr},
        {"Banner left up", nullptr, "+ mine", Written::byProgram, nullptr, nullptr, "+ theirs", 3000, "+ theirs",
         "+ theirs", "+ mine", true},
        {"Banner left up, edited soon after the write", nullptr, "mine", Written::byProgram, nullptr, nullptr, "theirs",
         500, "theirs", "theirs", "mine", true},
        {"Banner left up over an append", nullptr, "+ mine", Written::byProgram, nullptr, nullptr, "+ mine\n+ theirs",
         3000, "+ mine\n+ theirs", "+ mine\n+ theirs", nullptr, true},
        {"Banner left up, file written at the end", nullptr, "same", Written::byProgram, nullptr, nullptr, nullptr, 0,
         "same", "same", nullptr, true},
        {"Banner left up over an older edit", nullptr, "mine", Written::byProgram, "mine, later", nullptr, "theirs",
         -60'000, "mine, later", "theirs", nullptr, true, true},
        {"New file", nullptr, nullptr, Written::never, nullptr, nullptr, "new", 0, "new", "new", nullptr},
        {"Deleted file", nullptr, "gone", Written::never, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    };
    const auto text = [](const char *t) { return QString::fromUtf8(t); };
    for (const Case &c : cases) {
        const QString title = text(c.title);
        const QString path = vault->noteFilePath(title);
        clock.advance(60);
        if (c.earlier)
            vault->writeNote(title, text(c.earlier));
        if (!c.stored) {
            writeFile(path, c.outside);
            continue;
        }
        Note note = addNote(title, text(c.stored), c.written == Written::byProgram);
        if (c.written == Written::withoutRecord)
            writeFile(path, c.stored);
        if (c.typed) {
            clock.advance(5);
            note.rawText = text(c.typed);
            db->saveNote(note);
        }
        if (c.unstored) {
            clock.advance(5);
            vault->writeNote(title, text(c.unstored));
        }
        if (c.outside)
            writeFile(path, c.outside);
        if (c.outside || c.unstored)
            setModified(path, note.updatedAt.addMSecs(c.fileAfterRowMs));
        if (c.banner)
            ledger->raiseBanner(VaultManager::fileName(title));
    }

    VaultMigrator::reconcile(*vault, *db);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case &c : cases) {
            const QString title = text(c.title);
            SCOPED_TRACE(c.title);
            SCOPED_TRACE(pass == 0 ? "the start" : "the start after it");
            const std::optional<Note> row = db->fetchNoteByTitle(title);
            if (c.row) {
                ASSERT_TRUE(row && !row->deletedAt);
                EXPECT_EQ(row->rawText, text(c.row));
            } else {
                EXPECT_TRUE(!row || row->deletedAt);
            }
            EXPECT_EQ(readAll(vault->noteFilePath(title)), c.file ? QByteArray(c.file) : QByteArray("<missing>"));
            QStringList kept;
            for (const Note &trashed : db->fetchTrashedNotes()) {
                if (trashed.title == title + QStringLiteral(" (changed on disk)"))
                    kept.append(trashed.rawText);
            }
            EXPECT_EQ(kept, c.kept ? QStringList{text(c.kept)} : QStringList());
            EXPECT_EQ(ledger->pendingBanners().contains(VaultManager::fileName(title)), c.bannerStays);
        }
        // A second start finds everything in step and keeps nothing twice.
        clock.advance(60);
        VaultMigrator::reconcile(*vault, *db);
    }
}

/*
 * Runs a NoteListViewModel over a real database in a temporary folder, under a clock the tests
 * set, and checks its lists, sections, search and commands by what they leave in the database, the
 * vault folder and the log. The lists come through the event loop, so a test waits for
 * notesChanged before it reads them; commands write before they return, so their effects are read
 * from the database straight away. createNote needs the observation to be running, and files are
 * involved only once a vault is set. Each fixture extends the one before it.
 */
#include "browser/NoteListViewModel.h"

#include "browser/DefaultNoteTitle.h"
#include "database/Connection.h"
#include "platform/Logging.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/NoteMeta.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "LogCapture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::test::LogCapture;

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// Each member is built from those above it, so their order matters: the model comes last and is
// destroyed first, while the database and context it refers to still exist.
struct NoteListViewModelTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    ManualClock clock;
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), clock, &settings};
    WindowContext context{db, settings};
    NoteListViewModel model{context};

    // Sections depend on where a day begins, so the zone is fixed here, not taken from the
    // machine.
    void SetUp() override { model.setTimeZone(QTimeZone::utc()); }

    // A given time moves the clock and leaves it there; without one the note is stamped with
    // whatever time the clock shows. A test that cares about the present has to set the clock
    // again after its last call. The id is there to return because saving the note fills it in.
    qint64 store(const QString &title, const QDateTime &updatedAt = {}, bool pinned = false)
    {
        if (updatedAt.isValid())
            clock.set(updatedAt);
        Note note(title, clock);
        note.isPinned = pinned;
        db.saveNote(note);
        return *note.id;
    }
    // Starts observing and waits for the first live list.
    void observe()
    {
        // Watching starts before the observation does, and wait() runs the event loop in which the
        // first list arrives.
        QSignalSpy delivered(&model, &NoteListViewModel::notesChanged);
        model.startObserving();
        ASSERT_TRUE(delivered.wait(10000));
    }
    // Reads the database, not the model, so it is current without a delivery.
    QStringList liveTitles() { return titles(db.fetchAllNotes()); }
    static QStringList titles(const QList<Note> &notes)
    {
        QStringList result;
        for (const Note &note : notes)
            result << note.title;
        return result;
    }
    // Sets up an empty vault in the temporary folder and hands it to the context, from which the
    // model's commands take it. Tests that want files call this before the commands; the others
    // run without a vault.
    void makeVault()
    {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
        auto vault = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")),
                                                    std::make_shared<WriteEchoTracker>(clock));
        vault->ensureDirectories();
        context.setVault(vault);
    }
};

TEST_F(NoteListViewModelTest, ListsArriveAfterStartingAndFollowTheDatabase)
{
    const qint64 older = store(QStringLiteral("Older"), utc(2026, 1, 1, 9));
    store(QStringLiteral("Newer"), utc(2026, 1, 1, 10));
    store(QStringLiteral("Pinned"), utc(2025, 1, 1, 10), true);

    QSignalSpy live(&model, &NoteListViewModel::notesChanged);
    QSignalSpy trash(&model, &NoteListViewModel::trashedNotesChanged);
    model.startObserving();
    // Starting delivers nothing by itself; the lists stay empty until the event loop runs.
    EXPECT_EQ(live.count(), 0);
    EXPECT_TRUE(model.notes().isEmpty());
    EXPECT_TRUE(model.groupedNotes().isEmpty());
    ASSERT_TRUE(live.wait(10000));
    if (trash.isEmpty()) {
        ASSERT_TRUE(trash.wait(10000));
    }
    // Pinned leads although it is a year older; the rest go from newest to oldest.
    EXPECT_EQ(titles(model.notes()), (QStringList{"Pinned", "Newer", "Older"}));
    EXPECT_TRUE(model.trashedNotes().isEmpty());
    // The lists carry no note text.
    db.dbQueue().write([&](Connection &c) {
        // Plain SQL leaves updatedAt alone, so Older stays last in the list, and the write alone
        // is enough to bring a new delivery.
        c.execute(QStringLiteral("UPDATE note SET rawText = 'body' WHERE id = ?"), {SqlValue(older)});
    });
    ASSERT_TRUE(live.wait(10000));
    EXPECT_TRUE(model.notes().last().rawText.isEmpty());

    db.trashNote(older, 30);
    ASSERT_TRUE(live.wait(10000));
    if (trash.count() < 2) {
        ASSERT_TRUE(trash.wait(10000));
    }
    EXPECT_EQ(titles(model.notes()), (QStringList{"Pinned", "Newer"}));
    EXPECT_EQ(titles(model.trashedNotes()), QStringList{"Older"});
}

TEST_F(NoteListViewModelTest, StartingAgainReplacesTheObservations)
{
    store(QStringLiteral("A"));
    observe();
    // Had the first observation lived on beside the second, the one write below would be signalled
    // twice.
    observe();
    QCoreApplication::processEvents();

    QSignalSpy live(&model, &NoteListViewModel::notesChanged);
    store(QStringLiteral("B"));
    ASSERT_TRUE(live.wait(10000));
    // Gives a surplus delivery the chance to arrive before the count is taken.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(live.count(), 1);
}

TEST_F(NoteListViewModelTest, GroupsByCalendarDaysOfItsTimeZone)
{
    // Summer time began in Berlin on 29 March 2026, a day of 23 hours.
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    model.setTimeZone(berlin);
    // Today began 23 hours after yesterday did. Counting back 24 hours would give 22:00 UTC on 28
    // March instead of 23:00, and the note from a second before yesterday, at 22:59:59, would
    // wrongly count as yesterday's.
    const QDateTime startOfToday = utc(2026, 3, 29, 22);     // 30 March, 00:00 summer time
    const QDateTime startOfYesterday = utc(2026, 3, 28, 23); // 29 March, 00:00 winter time
    // Seven calendar days before today, which is a Monday: the section reaches back a full week
    // and does not begin with the current calendar week.
    const QDateTime startOfWeek = utc(2026, 3, 22, 23);      // 23 March, 00:00

    const struct {
        const char *title;
        QDateTime updatedAt;
        bool pinned;
    } notes[] = {
        {"pinned long ago", utc(2020, 1, 1, 0), true},
        {"pinned just now", utc(2026, 3, 30, 7, 59), true},
        {"in the future", utc(2026, 4, 2, 8), false},
        {"start of today", startOfToday, false},
        {"a second before today", startOfToday.addSecs(-1), false},
        {"start of yesterday", startOfYesterday, false},
        {"a second before yesterday", startOfYesterday.addSecs(-1), false},
        {"start of the week", startOfWeek, false},
        {"a second before the week", startOfWeek.addSecs(-1), false},
    };
    for (const auto &note : notes)
        store(QString::fromUtf8(note.title), note.updatedAt, note.pinned);
    // store() left the clock at the last note's time; the sections are wanted for 10:00 in Berlin
    // on 30 March.
    clock.set(utc(2026, 3, 30, 8));
    observe();

    // Asks the model for its groups anew, so they follow the clock without a delivery.
    const auto grouping = [&] {
        QStringList lines;
        for (const NoteSectionGroup &group : model.groupedNotes())
            lines << rawValue(group.section) + QStringLiteral(": ") + titles(group.notes).join(QStringLiteral(", "));
        return lines;
    };
    EXPECT_EQ(grouping(), (QStringList{
                              "Pinned: pinned just now, pinned long ago",
                              "Today: in the future, start of today",
                              "Yesterday: a second before today, start of yesterday",
                              "This Week: a second before yesterday, start of the week",
                              "Earlier: a second before the week",
                          }));

    // Past midnight the same notes move a day back, without any change.
    clock.set(utc(2026, 3, 30, 22, 0, 1));
    // One second into 31 March in Berlin. The week now reaches back to 24 March, so the note from
    // 23 March drops to Earlier, while the one dated 2 April still counts as today.
    EXPECT_EQ(grouping(), (QStringList{
                              "Pinned: pinned just now, pinned long ago",
                              "Today: in the future",
                              "Yesterday: start of today",
                              "This Week: a second before today, start of yesterday, a second before yesterday",
                              "Earlier: start of the week, a second before the week",
                          }));
}

TEST_F(NoteListViewModelTest, SectionsKnowTheirTitles)
{
    QStringList raw;
    for (NoteSection section : allNoteSections()) {
        raw << rawValue(section);
        // The title doubles as the raw value, and reading it back is exact to the letter case:
        // today finds no section.
        EXPECT_EQ(noteSectionFromRawValue(rawValue(section)), section);
    }
    EXPECT_EQ(raw, (QStringList{"Pinned", "Today", "Yesterday", "This Week", "Earlier"}));
    EXPECT_FALSE(noteSectionFromRawValue(QStringLiteral("today")));
}

TEST_F(NoteListViewModelTest, StateSignalsOnlyARealChange)
{
    QSignalSpy selected(&model, &NoteListViewModel::selectedNoteIdChanged);
    QSignalSpy query(&model, &NoteListViewModel::searchQueryChanged);
    QSignalSpy searching(&model, &NoteListViewModel::isSearchingChanged);
    QSignalSpy pending(&model, &NoteListViewModel::pendingNewNoteChanged);
    // The second round sets the values already there and must stay silent. The selection counts
    // two because it changes twice, to 4 and then to nothing.
    for (int i = 0; i < 2; ++i) {
        model.setSelectedNoteId(4);
        model.setSearchQuery(QStringLiteral("plan"));
        model.setSearching(true);
        model.setPendingNewNote(true);
    }
    model.setSelectedNoteId(std::nullopt);
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(query.count(), 1);
    EXPECT_EQ(searching.count(), 1);
    EXPECT_EQ(pending.count(), 1);
}

TEST_F(NoteListViewModelTest, CreateNoteMakesTheTitleUniqueAmongLiveNotes)
{
    // Made as the model makes it: the clock's day in the model's time zone, with the system's
    // locale.
    const QString today = defaultNoteTitle(clock.now().toTimeZone(QTimeZone::utc()), QLocale::system());
    // A taken title gets the first free number, starting at 2. The suffix is not parsed, so a
    // taken Ideas (2) becomes Ideas (2) (2). Blank text at the ends is cut, and a title with
    // nothing left, or none at all, gives way to the dated one, which is numbered like the others.
    const struct {
        QStringList live;
        QStringList trashed;
        std::optional<QString> asked;
        QString expected;
    } cases[] = {
        {{"Ideas", "Ideas (2)"}, {}, QStringLiteral("Ideas"), QStringLiteral("Ideas (3)")},
        {{"Ideas (2)"}, {}, QStringLiteral("Ideas (2)"), QStringLiteral("Ideas (2) (2)")},
        {{}, {"Ideas"}, QStringLiteral("Ideas"), QStringLiteral("Ideas")},
        {{"ideas"}, {}, QStringLiteral("Ideas"), QStringLiteral("Ideas")},
        {{}, {}, QStringLiteral(" \n Ideas\t\n"), QStringLiteral("Ideas")},
        {{}, {}, QStringLiteral("  \n "), today},
        {{today}, {}, std::nullopt, today + QStringLiteral(" (2)")},
    };
    observe();
    for (const auto &c : cases) {
        // The notes of the case before would take titles away from this one. No delivery is
        // awaited after this and the stores below, so createNote has to look for taken titles in
        // the database, not in its last list.
        db.dbQueue().write([](Connection &conn) { conn.execute(QStringLiteral("DELETE FROM note")); });
        for (const QString &title : c.live)
            store(title);
        for (const QString &title : c.trashed)
            db.trashNote(store(title), 30);
        model.setSelectedNoteId(std::nullopt);

        ASSERT_TRUE(model.createNote(c.asked));
        ASSERT_TRUE(model.selectedNoteId());
        EXPECT_EQ(db.fetchNote(*model.selectedNoteId())->title, c.expected) << c.asked.value_or("<none>").toStdString();
    }
}

TEST_F(NoteListViewModelTest, CreateNoteTakesTheDefaultTimeToLive)
{
    // Only a stored boolean true switches the time to live on; the text yes does not. Zero,
    // negative or absent days then fall back to 30, and with the switch off the days are ignored.
    const struct {
        QVariant enabled;
        QVariant days;
        std::optional<qint64> expected;
    } cases[] = {
        {true, 7.0, 7},
        {true, 0.0, 30},
        {true, -3.0, 30},
        {true, QVariant(), 30},
        {false, 7.0, std::nullopt},
        {QVariant(), 7.0, std::nullopt},
        {QStringLiteral("yes"), 7.0, std::nullopt},
    };
    observe();
    for (const auto &c : cases) {
        settings.remove(QStringLiteral("defaultTTLEnabled"));
        settings.remove(QStringLiteral("defaultTTLDays"));
        // Each value is stored under its own type, and an invalid variant leaves the key absent.
        if (c.enabled.typeId() == QMetaType::Bool)
            settings.setBool(QStringLiteral("defaultTTLEnabled"), c.enabled.toBool());
        else if (c.enabled.isValid())
            settings.setString(QStringLiteral("defaultTTLEnabled"), c.enabled.toString());
        if (c.days.isValid())
            settings.setNumber(QStringLiteral("defaultTTLDays"), c.days.toDouble());

        ASSERT_TRUE(model.createNote(QStringLiteral("Timed")));
        const Note note = *db.fetchNote(*model.selectedNoteId());
        EXPECT_EQ(note.ttlEnabled, c.expected.has_value()) << c.enabled.toString().toStdString();
        EXPECT_EQ(note.ttlDays, c.expected) << c.enabled.toString().toStdString();
        EXPECT_EQ(note.expiresAt.has_value(), c.expected.has_value());
    }
}

TEST_F(NoteListViewModelTest, CreateNoteWritesTheNoteFileAndASideFileOnlyForATimeToLive)
{
    makeVault();
    observe();
    const VaultManager &vault = *context.vault();

    ASSERT_TRUE(model.createNote(QStringLiteral("Plain")));
    EXPECT_EQ(test::readAll(vault.noteFilePath(QStringLiteral("Plain"))), QByteArray());
    // A side file holds what differs from the defaults; a plain note has nothing to put there.
    EXPECT_FALSE(QFile::exists(vault.metaFilePath(QStringLiteral("Plain"))));

    settings.setBool(QStringLiteral("defaultTTLEnabled"), true);
    ASSERT_TRUE(model.createNote(QStringLiteral("Timed")));
    EXPECT_TRUE(QFile::exists(vault.noteFilePath(QStringLiteral("Timed"))));
    EXPECT_TRUE(QFile::exists(vault.metaFilePath(QStringLiteral("Timed"))));
}

TEST_F(NoteListViewModelTest, CreateNoteNeverWritesOverAnotherFileInTheVault)
{
    makeVault();
    const VaultManager &vault = *context.vault();
    // "a:b" is filed as "a-b"; "Loose" is a file no note owns yet.
    store(QStringLiteral("a:b"));
    test::writeFile(vault.noteFilePath(QStringLiteral("a:b")), "keep a:b");
    test::writeFile(vault.noteFilePath(QStringLiteral("Loose")), "keep loose");
    observe();

    // No live note is titled a-b, but the file of a:b has that name, so the new note must be
    // numbered to get a file of its own. Loose is taken in the same way, by a file without a note.
    ASSERT_TRUE(model.createNote(QStringLiteral("a-b")));
    ASSERT_TRUE(model.createNote(QStringLiteral("Loose")));
    QStringList titles = liveTitles();
    // Sorted by character code, so the capital L comes first and the hyphen before the colon.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Loose (2)", "a-b (2)", "a:b"}));
    EXPECT_EQ(test::readAll(vault.noteFilePath(QStringLiteral("a-b"))), "keep a:b");
    EXPECT_EQ(test::readAll(vault.noteFilePath(QStringLiteral("Loose"))), "keep loose");
    EXPECT_TRUE(QFile::exists(vault.noteFilePath(QStringLiteral("a-b (2)"))));
}

TEST_F(NoteListViewModelTest, CreateNoteDoesNothingBeforeObservingAndLogsAFailedInsert)
{
    // Without a running observation createNote refuses, and nothing reaches the database.
    EXPECT_FALSE(model.createNote(QStringLiteral("Early")));
    EXPECT_TRUE(liveTitles().isEmpty());

    observe();
    model.setSelectedNoteId(77);
    // The trigger makes SQLite abort every insert into note with this message, which has to turn
    // up in the log.
    db.dbQueue().write([](Connection &c) {
        c.execute(QStringLiteral("CREATE TRIGGER fail_insert BEFORE INSERT ON note BEGIN "
                                 "SELECT RAISE(ABORT, 'disk is broken'); END"));
    });
    LogCapture logs(log::noteListViewModel());
    EXPECT_FALSE(model.createNote(QStringLiteral("Lost")));
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines().first().startsWith(QStringLiteral("Failed to create note: "))) << logs.lines().first().toStdString();
    EXPECT_TRUE(logs.lines().first().contains(QStringLiteral("disk is broken")));
    // The selection moves only to a note that was really stored.
    EXPECT_EQ(model.selectedNoteId(), 77);
    EXPECT_TRUE(liveTitles().isEmpty());
}

// Adds shortcuts for tests of the commands; observe() has to come before create(), and makeVault()
// before vault().
struct NoteCommandsTest : NoteListViewModelTest {
    std::optional<Note> note(qint64 id) { return db.fetchNote(id); }
    // A note made the way the browser makes one, vault file included.
    qint64 create(const QString &title, const QString &text = {})
    {
        EXPECT_TRUE(model.createNote(title));
        // createNote selects the note it made, which is how its id is found.
        const qint64 id = *model.selectedNoteId();
        // A null text, the default, leaves the note as createNote made it. Other text is written
        // to the database and the vault file, so that both agree before a command is tried.
        if (!text.isNull()) {
            Note stored = *db.fetchNote(id);
            stored.rawText = text;
            db.saveNote(stored);
            if (context.vault())
                context.vault()->writeNote(stored.title, text);
        }
        return id;
    }
    VaultManager &vault() { return *context.vault(); }
};

TEST_F(NoteCommandsTest, PinDeleteAndRestoreCarryTheVaultFilesAlong)
{
    makeVault();
    observe();
    const qint64 id = create(QStringLiteral("Idea"), QStringLiteral("body"));
    const QDateTime created = note(id)->updatedAt;

    // Moving the clock on tells a fresh stamp from the old one: pinning and unpinning renew
    // updatedAt, trashing and restoring keep it.
    clock.advance(60);
    model.togglePin(id);
    EXPECT_TRUE(note(id)->isPinned);
    EXPECT_EQ(note(id)->updatedAt, clock.now());
    EXPECT_TRUE(NoteMeta::readFile(vault().metaFilePath(QStringLiteral("Idea"))).isPinned);
    clock.advance(60);
    model.togglePin(id);
    EXPECT_FALSE(note(id)->isPinned);
    EXPECT_FALSE(QFile::exists(vault().metaFilePath(QStringLiteral("Idea"))));
    const QDateTime updated = note(id)->updatedAt;
    EXPECT_GT(updated, created);

    model.setSelectedNoteId(id);
    clock.advance(60);
    model.deleteNote(id);
    EXPECT_EQ(model.selectedNoteId(), std::nullopt);
    EXPECT_EQ(note(id)->deletedAt, clock.now());
    EXPECT_EQ(note(id)->permanentlyDeleteAt, clock.now().addDays(30));
    EXPECT_EQ(note(id)->updatedAt, updated);
    EXPECT_FALSE(QFile::exists(vault().noteFilePath(QStringLiteral("Idea"))));
    EXPECT_EQ(test::readAll(vault().trashedNoteFilePath(QStringLiteral("Idea"))), "body");

    const qint64 other = create(QStringLiteral("Other"));
    // Restoring must not take the selection away from the note that has it.
    model.setSelectedNoteId(other);
    model.restoreNote(id);
    EXPECT_EQ(model.selectedNoteId(), other);
    EXPECT_EQ(note(id)->deletedAt, std::nullopt);
    EXPECT_EQ(note(id)->permanentlyDeleteAt, std::nullopt);
    EXPECT_EQ(note(id)->updatedAt, updated);
    EXPECT_EQ(test::readAll(vault().noteFilePath(QStringLiteral("Idea"))), "body");
    EXPECT_FALSE(QFile::exists(vault().trashedNoteFilePath(QStringLiteral("Idea"))));
}

TEST_F(NoteCommandsTest, RestoreTakesAFreeTitleAndWritesItsOwnText)
{
    makeVault();
    observe();
    // "Same" is trashed, then another "Same" is made and trashed too: the
    // vault's trash now holds the second one's file.
    const qint64 first = create(QStringLiteral("Same"), QStringLiteral("first text"));
    clock.advance(60);
    model.deleteNote(first);
    const qint64 second = create(QStringLiteral("Same"), QStringLiteral("second text"));
    model.deleteNote(second);
    EXPECT_EQ(test::readAll(vault().trashedNoteFilePath(QStringLiteral("Same"))), "second text");
    // Meanwhile a live note took the name.
    const qint64 live = create(QStringLiteral("Same"), QStringLiteral("live text"));
    const QDateTime firstUpdated = note(first)->updatedAt;

    // Both the title Same and its trash file now belong to others, so the first note comes back as
    // Same (2) with the text from the database; taking the trash file would give it the second
    // note's text.
    model.restoreNote(first);
    EXPECT_EQ(note(first)->title, QStringLiteral("Same (2)"));
    EXPECT_EQ(note(first)->updatedAt, firstUpdated);
    EXPECT_EQ(note(live)->title, QStringLiteral("Same"));
    EXPECT_EQ(test::readAll(vault().noteFilePath(QStringLiteral("Same (2)"))), "first text");
    EXPECT_EQ(test::readAll(vault().noteFilePath(QStringLiteral("Same"))), "live text");

    // The vault's trash lost its file: the stored text is written anyway.
    QFile::remove(vault().trashedNoteFilePath(QStringLiteral("Same")));
    model.restoreNote(second);
    EXPECT_EQ(note(second)->title, QStringLiteral("Same (3)"));
    EXPECT_EQ(test::readAll(vault().noteFilePath(QStringLiteral("Same (3)"))), "second text");
}

TEST_F(NoteCommandsTest, RenameNeverTakesAnotherNotesFile)
{
    makeVault();
    observe();
    const qint64 ideas = create(QStringLiteral("Ideas"), QStringLiteral("ideas text"));
    const qint64 plans = create(QStringLiteral("Plans"), QStringLiteral("plans text"));
    test::writeFile(vault().noteFilePath(QStringLiteral("Loose")), "loose text");
    const qint64 trashed = create(QStringLiteral("Gone"));
    model.deleteNote(trashed);

    // The cases build on each other: the one note is renamed from Plans to Ideas (2), to Loose
    // (2), to ideas, to Gone and back, and its file goes along each time, text and all.
    const struct {
        const char *asked;
        const char *given;
    } cases[] = {
        {"Ideas", "Ideas (2)"}, // another live note's title
        {"Loose", "Loose (2)"}, // a file no note owns yet
        {"ideas", "ideas"},     // titles compare exactly
        {"Gone", "Gone"},       // trashed notes do not count
        {"Plans", "Plans"},     // back to its own title and file
    };
    for (const auto &c : cases) {
        clock.advance(1);
        model.renameNote(plans, QString::fromUtf8(c.asked));
        EXPECT_EQ(note(plans)->title, QString::fromUtf8(c.given)) << c.asked;
        EXPECT_EQ(note(plans)->updatedAt, clock.now());
        EXPECT_EQ(test::readAll(vault().noteFilePath(QString::fromUtf8(c.given))), "plans text") << c.asked;
    }
    EXPECT_EQ(test::readAll(vault().noteFilePath(QStringLiteral("Ideas"))), "ideas text");
    EXPECT_EQ(test::readAll(vault().noteFilePath(QStringLiteral("Loose"))), "loose text");
    EXPECT_EQ(note(ideas)->title, QStringLiteral("Ideas"));

    // Without a vault only live titles count.
    context.setVault(nullptr);
    // Ideas is still a live title and forces a number; the file Loose is still on disk but no
    // longer counts.
    model.renameNote(plans, QStringLiteral("Ideas"));
    EXPECT_EQ(note(plans)->title, QStringLiteral("Ideas (2)"));
    model.renameNote(plans, QStringLiteral("Loose"));
    EXPECT_EQ(note(plans)->title, QStringLiteral("Loose"));
}

TEST_F(NoteCommandsTest, AnyTitleAndAnyIdAreHandled)
{
    makeVault();
    observe();
    const qint64 id = create(QStringLiteral("Start"), QStringLiteral("text"));
    // The database keeps each title as asked, while noteFilePath has to turn even a slash, a
    // control character, an empty title or 600 letters into a usable file name.
    for (const QString &title : {QStringLiteral("two\nlines"), QStringLiteral("a/b:c"), QStringLiteral("\x01\x02"),
                                 QString(), QString(600, QLatin1Char('x')), QStringLiteral("Start")}) {
        model.renameNote(id, title);
        EXPECT_EQ(note(id)->title, title);
        EXPECT_EQ(test::readAll(vault().noteFilePath(title)), "text") << title.left(10).toStdString();
    }

    const QStringList before = liveTitles();
    LogCapture logs(log::noteListViewModel());
    // No note has the id 999: each command leaves the lists as they were and the log empty.
    model.togglePin(999);
    model.renameNote(999, QStringLiteral("x"));
    model.deleteNote(999);
    model.restoreNote(999);
    EXPECT_EQ(liveTitles(), before);
    EXPECT_TRUE(db.fetchTrashedNotes().isEmpty());
    EXPECT_TRUE(logs.lines().isEmpty()) << logs.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(NoteCommandsTest, AVanishedVaultFolderIsLoggedAndTheDatabaseFollowsAnyway)
{
    makeVault();
    observe();
    const qint64 id = create(QStringLiteral("Kept"), QStringLiteral("text"));
    // The context still has its vault, so the commands go for files in a folder that is gone; the
    // database must change all the same.
    ASSERT_TRUE(QDir(vault().vaultPath()).removeRecursively());

    LogCapture logs(log::noteListViewModel());
    model.deleteNote(id);
    EXPECT_TRUE(note(id)->deletedAt);
    model.restoreNote(id);
    EXPECT_FALSE(note(id)->deletedAt);
    model.renameNote(id, QStringLiteral("Renamed"));
    EXPECT_EQ(note(id)->title, QStringLiteral("Renamed"));
    // The restored note's file could not be written: said, with its name.
    ASSERT_FALSE(logs.lines().isEmpty());
    EXPECT_TRUE(logs.lines().join(QLatin1Char('\n')).contains(QStringLiteral("Vault write failed for \"Kept\"")))
        << logs.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(NoteCommandsTest, EmptyTrashDeletesTrashedNotesAndTheirFiles)
{
    makeVault();
    observe();
    const qint64 live = create(QStringLiteral("Live"), QStringLiteral("stays"));
    for (const char *title : {"A", "B"}) {
        const qint64 id = create(QString::fromUtf8(title), QStringLiteral("gone"));
        model.deleteNote(id);
    }
    model.emptyTrash();
    EXPECT_TRUE(db.fetchTrashedNotes().isEmpty());
    EXPECT_EQ(liveTitles(), QStringList{"Live"});
    EXPECT_FALSE(QFile::exists(vault().trashedNoteFilePath(QStringLiteral("A"))));
    EXPECT_FALSE(QFile::exists(vault().trashedNoteFilePath(QStringLiteral("B"))));
    EXPECT_EQ(test::readAll(vault().noteFilePath(QStringLiteral("Live"))), "stays");
    EXPECT_TRUE(note(live));

    // A failing delete stops at that note and is logged.
    const qint64 stuck = create(QStringLiteral("Stuck"));
    model.deleteNote(stuck);
    // From here SQLite refuses to delete from note, so the trashed note survives; creating the
    // trigger this late lets the first emptyTrash succeed.
    db.dbQueue().write([](Connection &c) {
        c.execute(QStringLiteral("CREATE TRIGGER fail_delete BEFORE DELETE ON note BEGIN "
                                 "SELECT RAISE(ABORT, 'disk is broken'); END"));
    });
    LogCapture logs(log::noteListViewModel());
    model.emptyTrash();
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines().first().startsWith(QStringLiteral("Failed to empty trash: ")));
    EXPECT_EQ(db.fetchTrashedNotes().size(), 1);
}

// Its deliver() waits for one live list after a write; the trash list is not looked at in these
// tests.
struct NoteSearchTest : NoteCommandsTest {
    QStringList found()
    {
        return titles(model.filteredNotes());
    }
    void deliver()
    {
        QSignalSpy live(&model, &NoteListViewModel::notesChanged);
        ASSERT_TRUE(live.wait(10000));
    }
};

TEST_F(NoteSearchTest, FindsTitlesAndLinesAndKeepsItsResultsUntilSomethingChanges)
{
    observe();
    // Each note gets a later time than the last, which fixes the order of the results: newest
    // first.
    clock.advance(1);
    create(QStringLiteral("Grocery list"), QStringLiteral("+ buy milk\nmilk shake\nno"));
    clock.advance(1);
    create(QStringLiteral("Playground"), QStringLiteral("swings"));
    clock.advance(1);
    const qint64 diary = create(QStringLiteral("Diary"), QStringLiteral("went to the playground\nate"));
    clock.advance(1);
    const qint64 old = create(QStringLiteral("Old groceries"), QStringLiteral("x"));
    model.deleteNote(old);
    deliver();
    EXPECT_EQ(found(), (QStringList{"Diary", "Playground", "Grocery list"}));

    model.setSearching(true);
    EXPECT_EQ(found(), (QStringList{"Diary", "Playground", "Grocery list"}));
    // Queries of one or two letters match only where a word begins, longer ones also inside it:
    // gro is found in playground, gr is not. Blanks or a lone hyphen find nothing, unlike an empty
    // query, which lists all live notes.
    const struct {
        const char *query;
        QStringList titles;
    } cases[] = {
        {"gro", {"Diary", "Playground", "Grocery list"}},
        {"gr", {"Grocery list"}},
        {"milk", {"Grocery list"}},
        {"   ", {}},
        {"-", {}},
        {"swing", {"Playground"}},
    };
    for (const auto &c : cases) {
        model.setSearchQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(found(), c.titles) << c.query;
    }

    model.setSearchQuery(QStringLiteral("milk"));
    const Note grocery = model.filteredNotes().first();
    // The snippet is the first matching line without its list mark, and the count covers both
    // lines with milk.
    EXPECT_EQ(model.searchSnippet(grocery).snippet, QStringLiteral("buy milk"));
    EXPECT_EQ(model.searchSnippet(grocery).matchCount, 2);
    model.setSearchQuery(QStringLiteral("play"));
    // Playground matched by its title only: no snippet.
    const QList<Note> play = model.filteredNotes();
    ASSERT_EQ(play.size(), 2);
    EXPECT_EQ(model.searchSnippet(play[1]).snippet, std::nullopt);
    EXPECT_EQ(model.searchSnippet(play[0]).snippet, QStringLiteral("went to the playground"));

    // The results hold until the next delivery, then follow the text.
    db.dbQueue().write([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE note SET rawText = 'nothing' WHERE id = ?"), {SqlValue(diary)});
    });
    EXPECT_EQ(found(), (QStringList{"Diary", "Playground"}));
    deliver();
    EXPECT_EQ(found(), QStringList{"Playground"});
    // The text is read from the database by id; an unknown id gives nothing.
    EXPECT_EQ(model.fetchRawText(diary), QStringLiteral("nothing"));
    EXPECT_EQ(model.fetchRawText(12345), std::nullopt);

    model.setSearching(false);
    EXPECT_EQ(model.searchSnippet(play[0]).snippet, std::nullopt);
    EXPECT_EQ(found().size(), 3);
}

TEST_F(NoteSearchTest, TypingOnNarrowsAndTypingBackWidensToWhatEachQueryFinds)
{
    observe();
    clock.advance(1);
    create(QStringLiteral("Plans"), QStringLiteral("x"));
    clock.advance(1);
    const qint64 diary = create(QStringLiteral("Diary"), QStringLiteral("went to the playground"));
    clock.advance(1);
    create(QStringLiteral("Maple"), QStringLiteral("apple pie"));
    clock.advance(1);
    create(QStringLiteral("Other"), QStringLiteral("nothing\nsimple plain"));
    deliver();
    model.setSearching(true);
    // A longer query does not always find less: pl misses Maple, because apple and Maple have it
    // inside the word, but ple has three letters and finds it. Results of a short query therefore
    // cannot simply be narrowed for a longer one. Nor can those of pla serve for ple, which only
    // shares its beginning.
    const struct {
        const char *query;
        QStringList titles;
    } typed[] = {
        {"p", {"Other", "Maple", "Diary", "Plans"}},
        {"pl", {"Other", "Diary", "Plans"}},
        {"pla", {"Other", "Diary", "Plans"}},
        {"plan", {"Plans"}},
        {"pla", {"Other", "Diary", "Plans"}},
        {"ple", {"Other", "Maple"}},
        {"aple", {"Maple"}},
        {"", {"Other", "Maple", "Diary", "Plans"}},
        {"plan", {"Plans"}},
    };
    for (const auto &t : typed) {
        model.setSearchQuery(QString::fromUtf8(t.query));
        EXPECT_EQ(found(), t.titles) << t.query;
    }
    // What a query found goes with the notes it was found in: after a
    // delivery the same query typed on looks at every note again.
    db.dbQueue().write([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE note SET rawText = 'plans for the day' WHERE id = ?"), {SqlValue(diary)});
    });
    deliver();
    // The last query, plan, found only Plans. Narrowing that result for plans would miss Diary,
    // whose text has just changed.
    model.setSearchQuery(QStringLiteral("plans"));
    EXPECT_EQ(found(), (QStringList{"Diary", "Plans"}));
    // Rows are sized from whether a note has a snippet, before any is cut.
    for (const Note &note : model.filteredNotes())
        EXPECT_EQ(model.hasSearchSnippet(note), model.searchSnippet(note).snippet.has_value()) << note.title.toStdString();
}

} // namespace

TEST_F(NoteListViewModelTest, DeleteMovesNoteAndFileToTheTrashAndClearsItsSelection)
{
    makeVault();
    clock.set(utc(2026, 3, 1, 9));
    const qint64 keep = store(QStringLiteral("Keep"));
    const qint64 gone = store(QStringLiteral("Gone"));
    VaultManager &vault = *context.vault();
    // store() writes only to the database, so the file that the delete is to move is made by hand.
    vault.writeNote(QStringLiteral("Gone"), QStringLiteral("text"));
    observe();

    model.setSelectedNoteId(keep);
    model.deleteNote(gone);
    EXPECT_EQ(model.selectedNoteId(), keep); // another note's delete leaves the selection

    model.setSelectedNoteId(gone);
    // The note is in the trash already; deleting it again while selected still clears the
    // selection.
    model.deleteNote(gone);
    EXPECT_EQ(model.selectedNoteId(), std::nullopt);
    const std::optional<Note> trashed = db.fetchNote(gone);
    ASSERT_TRUE(trashed && trashed->deletedAt);
    // Thirty days after 1 March at 9:00, the clock having stood still since.
    EXPECT_EQ(*trashed->permanentlyDeleteAt, utc(2026, 3, 31, 9));
    EXPECT_FALSE(QFile::exists(vault.noteFilePath(QStringLiteral("Gone"))));
    EXPECT_TRUE(QFile::exists(vault.trashedNoteFilePath(QStringLiteral("Gone"))));
    EXPECT_EQ(liveTitles(), QStringList{QStringLiteral("Keep")});
}

TEST_F(NoteListViewModelTest, TogglePinFlipsStampsAndWritesTheSideFile)
{
    makeVault();
    const qint64 id = store(QStringLiteral("Old"), utc(2026, 1, 1, 9));
    observe();
    VaultManager &vault = *context.vault();

    clock.set(utc(2026, 2, 1, 9));
    model.togglePin(id);
    EXPECT_TRUE(db.fetchNote(id)->isPinned);
    EXPECT_EQ(db.fetchNote(id)->updatedAt, utc(2026, 2, 1, 9));
    EXPECT_TRUE(QFile::exists(vault.metaFilePath(QStringLiteral("Old"))));

    model.togglePin(id);
    EXPECT_FALSE(db.fetchNote(id)->isPinned);
    // All defaults again: no side file.
    EXPECT_FALSE(QFile::exists(vault.metaFilePath(QStringLiteral("Old"))));

    model.togglePin(id + 100); // unknown: nothing written, nothing logged
    EXPECT_EQ(liveTitles(), QStringList{QStringLiteral("Old")});
}

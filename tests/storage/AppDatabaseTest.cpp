// Every operation of the notes database, against a real file and a clock
// that stands still until told to move.

#include "database/DatabaseError.h"
#include "storage/AppDatabase.h"

#include "platform/ManualClock.h"
#include "platform/Settings.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tessaly;

namespace {

// Sets lineNumber equal to sortOrder and leaves noteId and the remaining fields at their defaults.
// Tests that compare whole items must therefore fill in noteId themselves, because the stored row
// carries the id of its note.
NoteItem item(ItemType type, const QString &content, qint64 sortOrder, bool ignored = false)
{
    NoteItem i;
    i.type = type;
    i.content = content;
    i.sortOrder = sortOrder;
    i.lineNumber = sortOrder;
    i.isIgnored = ignored;
    return i;
}

// Keeps the order of the items, so comparing the result with a list checks their order and number
// as well as their texts.
QStringList contents(const QList<NoteItem> &items)
{
    QStringList list;
    for (const NoteItem &i : items)
        list.push_back(i.content);
    return list;
}

QStringList titles(const QList<Note> &notes)
{
    QStringList list;
    for (const Note &n : notes)
        list.push_back(n.title);
    return list;
}

// Googletest builds a new fixture object for each test, so each starts with an empty directory and
// a new database file. The order of the members matters: they are destroyed from the last to the
// first, so the database goes before the settings and the clock it was given, and the directory
// goes last.
class AppDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null m_app when the directory could not be made.
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<Settings>(m_dir.filePath(QStringLiteral("settings.json")));
        m_app = std::make_unique<AppDatabase>(m_dir.filePath(QStringLiteral("db.sqlite")), m_clock, m_settings.get());
    }
    // Returns the note after the save, so the copy carries the id and the update time that
    // saveNote put into it. Callers rely on this when they dereference id.
    Note saved(const QString &title)
    {
        Note note(title, m_clock);
        m_app->saveNote(note);
        return note;
    }
    // The stored text of one column, as SQL sees it.
    QString columnText(const QString &select, qint64 id)
    {
        // The row must exist, since the result of fetchOne is dereferenced without a check. A
        // column that is NULL comes back as the word NULL, which lets a test compare it like any
        // other text.
        return m_app->dbQueue().read(
            [&](Connection &c) { return c.fetchOne(select, {id})->value(0).text().value_or(QStringLiteral("NULL")); });
    }

    QTemporaryDir m_dir;
    // The start time has 250 milliseconds, so a stored time that lost its fraction would show in
    // the text comparisons.
    ManualClock m_clock{QDateTime(QDate(2026, 5, 1), QTime(9, 30, 15, 250), Qt::UTC)};
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<AppDatabase> m_app;
};

TEST_F(AppDatabaseTest, SaveStampsUpdateTimeAndTimeToLive)
{
    Note note(QStringLiteral("Plan"), m_clock);
    note.ttlEnabled = true;
    note.ttlDays = 7;
    // Moves the clock between making the note and saving it, so an update time taken at
    // construction would be five seconds short: 09:30:15.250 instead of 09:30:20.250.
    m_clock.advance(5);
    m_app->saveNote(note);
    ASSERT_TRUE(note.id.has_value());
    const QDateTime t = m_clock.now();
    EXPECT_EQ(note.updatedAt, t);
    // Seven days of 86400 seconds make 604800, counted from the save and not from the creation of
    // the note.
    EXPECT_EQ(note.expiresAt, t.addSecs(604800));
    EXPECT_EQ(columnText(QStringLiteral("SELECT updatedAt FROM note WHERE id = ?"), *note.id),
              QStringLiteral("2026-05-01 09:30:20.250"));
    EXPECT_EQ(columnText(QStringLiteral("SELECT expiresAt FROM note WHERE id = ?"), *note.id),
              QStringLiteral("2026-05-08 09:30:20.250"));

    // Switching the time to live off, or having no days, clears the stored expiry.
    note.ttlEnabled = false;
    // ttlDays is still 7 here, so the cleared expiry can come only from the switch. The next save
    // tests the opposite pair: switched on, but without days.
    m_app->saveNote(note);
    EXPECT_EQ(columnText(QStringLiteral("SELECT expiresAt FROM note WHERE id = ?"), *note.id), QStringLiteral("NULL"));
    note.ttlEnabled = true;
    note.ttlDays.reset();
    m_app->saveNote(note);
    EXPECT_FALSE(m_app->fetchNote(*note.id)->expiresAt.has_value());

    // A number of days that no date can hold is refused and stores nothing.
    note.ttlDays = std::numeric_limits<qint64>::max() / 1000;
    note.title = QStringLiteral("changed");
    // The day count is about 9.2e15. Times 86400 seconds that is about 8e20, far beyond the 9.2e18
    // a qint64 can hold, so the save has to refuse it before it has a date to store.
    EXPECT_THROW(m_app->saveNote(note), DatabaseError);
    // The title was changed in memory just before the failed save. Reading the old one back shows
    // that the refusal covers the whole row and not just the expiry.
    EXPECT_EQ(m_app->fetchNote(*note.id)->title, QStringLiteral("Plan"));
}

TEST_F(AppDatabaseTest, SaveInsertsAgainUnderItsIdWhenTheRowIsGone)
{
    Note note = saved(QStringLiteral("a"));
    const qint64 id = *note.id;
    // Deletes the row while the note in memory keeps its id, so the next save names a row that no
    // longer exists.
    ASSERT_TRUE(m_app->deleteNote(id));
    note.rawText = QStringLiteral("back");
    m_app->saveNote(note);
    // The save must not hand out a new id here, or whatever still refers to the note by its old id
    // would lose it. The uuid and creation time checked below come back from the copy in memory.
    EXPECT_EQ(note.id, id);
    const auto stored = m_app->fetchNote(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->rawText, QStringLiteral("back"));
    EXPECT_EQ(stored->uuid, note.uuid);
    EXPECT_EQ(stored->createdAt, note.createdAt);
}

TEST_F(AppDatabaseTest, SaveWithItemsStoresUnderTheNewIdAndIsAtomic)
{
    Note note(QStringLiteral("n"), m_clock);
    NoteItem stray = item(ItemType::task, QStringLiteral("x"), 0);
    stray.noteId = 9; // ignored: items go under the saved note
    m_app->saveNoteWithItems(note, {stray, item(ItemType::media, QStringLiteral("media/a.png"), 1)});
    ASSERT_TRUE(note.id.has_value());
    const QList<NoteItem> items = m_app->fetchItems(*note.id);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].noteId, *note.id);
    EXPECT_EQ(items[1].type, ItemType::media);
    // The column holds the word image for ItemType::media, so the stored spelling differs from the
    // enumerator. Renaming one must not change the other, or rows already stored would no longer
    // be read as media.
    EXPECT_EQ(columnText(QStringLiteral("SELECT type FROM noteItem WHERE noteId = ? AND sortOrder = 1"), *note.id),
              QStringLiteral("image"));

    // A failing save (here a uuid that another note holds) leaves neither the
    // note nor its items changed, and the caller's copy as it was.
    Note clash(QStringLiteral("clash"), m_clock);
    clash.uuid = note.uuid;
    // This is the insert side: the note has no id yet, and it must still have none after the
    // failure, so that a later save does not take it for a stored note.
    EXPECT_THROW(m_app->saveNoteWithItems(clash, {item(ItemType::task, QStringLiteral("y"), 0)}), DatabaseError);
    EXPECT_FALSE(clash.id.has_value());
    Note changed = note;
    changed.rawText = QStringLiteral("new");
    Note holder = saved(QStringLiteral("holder"));
    changed.uuid = holder.uuid;
    // This is the update side. The empty item list matters: if the items were written apart from
    // the note, both stored items would be gone after this call even though the note itself was
    // refused.
    EXPECT_THROW(m_app->saveNoteWithItems(changed, {}), DatabaseError);
    EXPECT_EQ(contents(m_app->fetchItems(*note.id)), (QStringList{"x", "media/a.png"}));
    EXPECT_EQ(m_app->fetchNote(*note.id)->rawText, QString());
}

// Every column of a note's row but its id, as SQL quotes it: a text, a
// number and NULL each read differently.
QString storedNoteRow(AppDatabase &app, qint64 id)
{
    // The column names are read from the table, so a column added later joins the comparison
    // without a change here. The id is left out because the two databases compared may number
    // their notes differently.
    return app.dbQueue().read([id](Connection &c) {
        QStringList quoted;
        for (const QString &column : c.columns(QStringLiteral("note"))) {
            if (column != QStringLiteral("id"))
                quoted.push_back(QStringLiteral("quote(%1)").arg(Connection::quoteIdentifier(column)));
        }
        // Joins the columns into one text, in the form quote(a) || ',' || quote(b). Without quote,
        // a single NULL column would turn the whole concatenation into NULL and hide every other
        // difference; quote gives the word NULL for it instead.
        return c.fetchOne(QStringLiteral("SELECT %1 FROM note WHERE id = ?").arg(quoted.join(QStringLiteral(" || ',' || "))),
                          {id})
            ->value(0)
            .text()
            .value_or(QStringLiteral("NULL"));
    });
}

TEST_F(AppDatabaseTest, NewNotesOfABatchStoreTheRowsASaveStores)
{
    const QDateTime trashedAt(QDate(2026, 4, 2), QTime(8, 0, 1, 5), Qt::UTC);
    struct Case {
        const char *name;
        std::function<void(Note &)> shape;
    };
    const QList<Case> cases = {
        {"plain", [](Note &) {}},
        {"text and title beyond ASCII", [](Note &n) {
             n.title = QStringLiteral("Zürich 😀");
             n.rawText = QStringLiteral("# Ünïcode\n+ task 😀\n\n");
         }},
        {"pinned with a time to live", [](Note &n) {
             n.isPinned = true;
             n.ttlEnabled = true;
             n.ttlDays = 30;
             n.rawText = QStringLiteral("x").repeated(20000);
         }},
        {"days kept while off", [](Note &n) { n.ttlDays = 3; }},
        {"on without days", [](Note &n) { n.ttlEnabled = true; }},
        {"trashed", [&trashedAt](Note &n) {
             n.deletedAt = trashedAt;
             n.permanentlyDeleteAt = trashedAt.addDays(30);
             n.expiresAt = trashedAt; // a save works it out again
         }},
    };
    // A second database in a file of its own takes the notes one at a time. The same notes, with
    // the same uuids, could not be stored twice in one database, because a uuid already held by
    // another note makes a save fail.
    AppDatabase oneByOne(m_dir.filePath(QStringLiteral("one.sqlite")), m_clock, m_settings.get());
    QList<AppDatabase::NoteWithItems> batch;
    QList<Note> single;
    for (const Case &c : cases) {
        Note note(QString::fromUtf8(c.name), m_clock);
        // Puts the creation an hour back, so it differs from the update time and a batch that
        // mixed up the two columns would be noticed.
        note.createdAt = note.createdAt.addSecs(-3600);
        c.shape(note);
        batch.push_back({note, {item(ItemType::task, note.title, 0)}});
        // Both lists get a copy of the same shaped note, so any difference between the stored rows
        // comes from the way they were saved.
        single.push_back(note);
    }
    // Moves the clock before either way of saving and not again between them, so both stamp the
    // same update time and work out the same expiry.
    m_clock.advance(7);
    m_app->saveNotesWithItems(batch);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        oneByOne.saveNote(single[i]);
        ASSERT_TRUE(batch[i].note.id.has_value());
        EXPECT_EQ(storedNoteRow(*m_app, *batch[i].note.id), storedNoteRow(oneByOne, *single[i].id));
        // The batch writes ids, update times and expiries back into the caller's list, just as a
        // single save does with its note.
        EXPECT_EQ(batch[i].note.updatedAt, m_clock.now());
        EXPECT_EQ(batch[i].note.expiresAt, single[i].expiresAt);
        EXPECT_EQ(contents(m_app->fetchItems(*batch[i].note.id)), QStringList{single[i].title});
    }

    // A date no column can hold fails the batch, naming its column, and
    // leaves nothing written.
    const qint64 notesBefore =
        m_app->dbQueue().read([](Connection &c) { return c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM note")); });
    // The note that can be stored comes first, so the checks below show that work already done for
    // it is undone when the second one fails.
    QList<AppDatabase::NoteWithItems> failing = {{Note(QStringLiteral("fine"), m_clock), {}},
                                                 {Note(QStringLiteral("far"), m_clock), {}}};
    // The first day with a five-digit year, one day past the last date that the stored form with
    // its four-digit year can hold.
    failing[1].note.deletedAt = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
    try {
        m_app->saveNotesWithItems(failing);
        // Reached only when nothing was thrown. A try block stands here instead of EXPECT_THROW
        // because the text of the error is checked too.
        ADD_FAILURE() << "a date past the year 9999 was saved";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("deletedAt"))) << error.description().toStdString();
    }
    EXPECT_FALSE(failing[0].note.id.has_value());
    EXPECT_EQ(
        m_app->dbQueue().read([](Connection &c) { return c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM note")); }),
        notesBefore);
}

TEST_F(AppDatabaseTest, ReplaceAndFetchItems)
{
    const qint64 id = *saved(QStringLiteral("n")).id;
    // The items are given out of order and one is ignored. This first set also gives the second
    // call rows to replace; had they stayed, a and c would appear twice in the list read below.
    m_app->replaceItems(id, {item(ItemType::task, QStringLiteral("c"), 2), item(ItemType::task, QStringLiteral("hidden"), 1, true),
                             item(ItemType::completion, QStringLiteral("a"), 0)});
    NoteItem done = item(ItemType::task, QStringLiteral("done"), 3);
    done.isCompleted = true;
    done.isRemoved = true;
    done.sectionHeading = QStringLiteral("H");
    done.blockGroupId = QStringLiteral("block-1-task");
    done.indentLevel = 2;
    done.calloutId = QStringLiteral("warn");
    done.blockName = QString(); // there, but empty: stored as '', not NULL
    m_app->replaceItems(id, {item(ItemType::task, QStringLiteral("c"), 2), item(ItemType::task, QStringLiteral("hidden"), 1, true),
                             item(ItemType::completion, QStringLiteral("a"), 0), done});
    const QList<NoteItem> items = m_app->fetchItems(id);
    // The items come back by sortOrder, 0, 2 and 3. The ignored item at 1 is stored but left out
    // by fetchItems.
    EXPECT_EQ(contents(items), (QStringList{"a", "c", "done"}));
    NoteItem expected = done;
    expected.noteId = id;
    // The row id is chosen by the database, so it is taken from the result; the other fields have
    // to match what was put in.
    expected.id = items[2].id;
    EXPECT_EQ(items[2], expected);
    // The table itself, and the rows read back from it.
    EXPECT_EQ(m_app->dbQueue().read([](Connection &c) {
        // Gives 1 only if both halves hold. Were blockName stored as NULL, comparing it with ''
        // would give NULL and not 1, so the query tells an empty text from a missing one.
        return c.fetchInteger(QStringLiteral(
            "SELECT blockName = '' AND languageHint IS NULL FROM noteItem WHERE content = 'done'"));
    }),
              1);
    const NoteItem read = m_app->dbQueue().read([](Connection &c) {
        return NoteItem::fromRow(*c.fetchOne(QStringLiteral("SELECT * FROM noteItem WHERE content = 'done'")));
    });
    EXPECT_EQ(read, items[2]);
    EXPECT_TRUE(read.blockName.has_value());
    EXPECT_FALSE(read.languageHint.has_value());
    // An empty list removes every item of the note. The count on the table below also covers the
    // ignored row, which fetchItems would not show.
    m_app->replaceItems(id, {});
    EXPECT_TRUE(m_app->fetchItems(id).isEmpty());
    EXPECT_EQ(m_app->dbQueue().read([](Connection &c) { return c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM noteItem")); }), 0);
}

// Lines "T:text" (task), "P:text" (plain), "I:text" (ignored plain) at their
// positions, as the sync engine gives them.
QList<NoteItem> lines(const QStringList &rows)
{
    QList<NoteItem> list;
    for (const QString &row : rows) {
        const ItemType type = row.startsWith(u'T') ? ItemType::task : ItemType::plainText;
        list.push_back(item(type, row.mid(2), list.size(), row.startsWith(u'I')));
    }
    return list;
}

// Every stored row of the note, ignored ones too, without their row ids.
QList<NoteItem> storedRows(AppDatabase &app, qint64 noteId, QList<qint64> *ids = nullptr)
{
    // Reads the table directly because fetchItems leaves out ignored rows. The ids go into a
    // separate list and are cleared in the items, which makes the result comparable with items
    // that were never stored. Ids are appended, so the caller passes an empty list.
    return app.dbQueue().read([&](Connection &c) {
        QList<NoteItem> rows;
        for (const Row &row :
             c.fetchAll(QStringLiteral("SELECT * FROM noteItem WHERE noteId = ? ORDER BY sortOrder"), {noteId})) {
            NoteItem stored = NoteItem::fromRow(row);
            if (ids)
                ids->push_back(*stored.id);
            stored.id.reset();
            rows.push_back(stored);
        }
        return rows;
    });
}

TEST_F(AppDatabaseTest, SavingItemsAgainStoresExactlyTheNewRowsAndKeepsTheRowsThatStay)
{
    struct Case {
        const char *name;
        QStringList before;
        QStringList after;
        QStringList keptIds; // contents whose rows keep their ids
    };
    // The expected ids fit one rule: rows keep theirs when they match in an unbroken run from the
    // top or from the bottom of the note. For a, b, c turned into A, b, C neither end matches, so
    // b gets a new row although its text stayed; the same holds for b in the reversed case.
    const QList<Case> cases = {
        {"one line changed", {"T:a", "T:b", "T:c"}, {"T:a", "T:B", "T:c"}, {"a", "c"}},
        {"line inserted, the rest moves down", {"T:a", "T:b", "T:c"}, {"T:a", "P:new", "T:b", "T:c"}, {"a", "b", "c"}},
        {"line added on top, the rest moves down", {"T:a", "T:b"}, {"P:new", "T:a", "T:b"}, {"a", "b"}},
        {"last line changed", {"T:a", "T:b", "T:c"}, {"T:a", "T:b", "T:C"}, {"a", "b"}},
        {"line removed", {"T:a", "T:b", "T:c"}, {"T:a", "T:c"}, {"a", "c"}},
        {"same text, now a task", {"P:a", "P:b"}, {"T:a", "P:b"}, {"b"}},
        {"now ignored", {"P:a", "P:b"}, {"P:a", "I:b"}, {"a"}},
        {"repeated lines, one more", {"T:x", "T:x"}, {"T:x", "T:x", "T:x"}, {"x", "x"}},
        {"repeated lines, one fewer", {"T:x", "T:x", "T:x"}, {"T:x", "T:x"}, {"x", "x"}},
        {"everything new", {"T:a", "T:b"}, {"P:c"}, {}},
        {"everything new, first and last lines too", {"T:a", "T:b", "T:c"}, {"T:A", "T:b", "T:C"}, {}},
        {"all lines gone", {"T:a", "T:b"}, {}, {}},
        {"from nothing", {}, {"T:a", "P:b"}, {}},
        {"reversed", {"T:a", "T:b", "T:c"}, {"T:c", "T:b", "T:a"}, {}},
    };
    // The second store alone right after the first (the rows that one left
    // are known), alone after another note's write (they are read), and in
    // a batch with a new note (the rows of both written together).
    enum class Store { alone, afterAnotherWrite, inBatch };
    // Runs the whole table of cases once for each way of storing, with a new note every time, so a
    // case never meets rows left by another.
    for (const Store way : {Store::alone, Store::afterAnotherWrite, Store::inBatch}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", way " << int(way));
            Note note(QString::fromLatin1(c.name), m_clock);
            m_app->saveNoteWithItems(note, lines(c.before));
            QList<qint64> idsBefore;
            const QList<NoteItem> rowsBefore = storedRows(*m_app, *note.id, &idsBefore);

            if (way == Store::afterAnotherWrite)
                saved(QStringLiteral("another"));
            // This copy of the note already has its id, so the batch updates the stored note. In
            // the third way it stands beside a note that has yet to be inserted.
            QList<AppDatabase::NoteWithItems> batch{{note, lines(c.after)}};
            if (way == Store::inBatch)
                batch.push_back({Note(QStringLiteral("new"), m_clock), lines({"T:n1", "P:n2"})});
            m_app->saveNotesWithItems(batch);
            QList<qint64> idsAfter;
            QList<NoteItem> expected = lines(c.after);
            for (NoteItem &e : expected)
                e.noteId = *note.id;
            // The same call fills idsAfter in order of position, so it must come before the loop
            // below, where index i means the same line in idsAfter and in expected.
            EXPECT_EQ(storedRows(*m_app, *note.id, &idsAfter), expected);
            if (way == Store::inBatch) {
                EXPECT_EQ(contents(m_app->fetchItems(*batch.back().note.id)), (QStringList{"n1", "n2"}));
            }

            QStringList kept;
            // A row was kept if its id was there before. When a, b, c becomes a, new, b, c, the
            // ids of a, b and c are found again and that of new is not, which gives a, b, c. This
            // relies on new rows not getting the ids of rows just replaced.
            for (qsizetype i = 0; i < idsAfter.size(); ++i) {
                if (idsBefore.contains(idsAfter.at(i)))
                    kept.push_back(expected.at(i).content);
            }
            EXPECT_EQ(kept, c.keptIds);
            EXPECT_EQ(rowsBefore.size(), c.before.size());
        }
    }
}

// A pin or a title changed from the note list while an editor stores the
// note's text on its own thread: the change reads the row inside its write,
// so it saves the text stored last and leaves the items alone.
TEST_F(AppDatabaseTest, ChangingTheRowKeepsTheTextAndItemsStoredLast)
{
    Note note(QStringLiteral("Shared"), m_clock);
    note.rawText = QStringLiteral("old");
    m_app->saveNoteWithItems(note, lines({"T:old"}));
    note.rawText = QStringLiteral("new");
    m_app->saveNoteWithItems(note, lines({"T:new", "T:more"}));
    const QList<NoteItem> items = storedRows(*m_app, *note.id);

    // The function gets the note as it is stored, changes it in place, and the note as saved is
    // returned. It touches neither text nor items, so both must come out as the second save left
    // them.
    const std::optional<Note> saved = m_app->changeNote(*note.id, [](Note &stored) {
        stored.isPinned = true;
        stored.title = QStringLiteral("Renamed");
    });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->rawText, QStringLiteral("new"));
    const std::optional<Note> stored = m_app->fetchNote(*note.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rawText, QStringLiteral("new"));
    EXPECT_TRUE(stored->isPinned);
    EXPECT_EQ(stored->title, QStringLiteral("Renamed"));
    EXPECT_EQ(storedRows(*m_app, *note.id), items);

    bool edited = false;
    // The database holds one note, so the next id belongs to none. The result is then empty and
    // the function is not called, which lets a caller rely on it seeing real notes only.
    EXPECT_FALSE(m_app->changeNote(*note.id + 1, [&](Note &) { edited = true; }));
    EXPECT_FALSE(edited);
}

TEST_F(AppDatabaseTest, AStoreAfterOtherWritesStillLeavesExactlyTheNewRows)
{
    // Each write before the store changes the note's rows behind the last
    // store's back; what that store left must not be taken for the table.
    struct Case {
        const char *name;
        std::function<void(AppDatabase &, qint64)> between;
    };
    // The file that m_app has open. Another AppDatabase on this path is a second connection to the
    // same data, and its writes do not pass through m_app.
    const QString path = m_dir.filePath(QStringLiteral("db.sqlite"));
    const QList<Case> cases = {
        {"nothing", [](AppDatabase &, qint64) {}},
        {"another connection replaced the rows",
         [&](AppDatabase &, qint64 id) {
             AppDatabase other(path, m_clock, m_settings.get());
             other.replaceItems(id, lines({"T:x", "T:b", "T:y"}));
         }},
        {"another connection changed a row in place",
         [&](AppDatabase &, qint64 id) {
             // The third row changes from c to z but keeps its id, position and row count, so
             // neither a count nor the ids would give the change away. A store that believed its
             // memory would keep the row as c and leave z in the table.
             AppDatabase other(path, m_clock, m_settings.get());
             other.dbQueue().write([&](Connection &c) {
                 c.execute(QStringLiteral("UPDATE noteItem SET content = 'z' WHERE noteId = ? AND sortOrder = 2"),
                           {id});
             });
         }},
        {"this connection rewrote the note",
         [](AppDatabase &app, qint64 id) { app.updateNote(id, [](Note &) { return lines({"P:q", "T:c"}); }); }},
        {"this connection wrote the rows by hand",
         [](AppDatabase &app, qint64 id) {
             // Takes away the first row, leaving b and c at positions 1 and 2. The following store
             // has to insert a again instead of taking it as still there.
             app.dbQueue().write([&](Connection &c) {
                 c.execute(QStringLiteral("DELETE FROM noteItem WHERE noteId = ? AND sortOrder = 0"), {id});
             });
         }},
        {"a write that was rolled back",
         [](AppDatabase &app, qint64 id) {
             // The exception leaves the write, which undoes the deletion, and comes out to the
             // caller. The table is then back at a, b, c, and the next store must fit that and not
             // the empty state seen inside the write.
             EXPECT_THROW(app.dbQueue().write([&](Connection &c) {
                 c.execute(QStringLiteral("DELETE FROM noteItem WHERE noteId = ?"), {id});
                 throw DatabaseError::misuse(QStringLiteral("stop"));
             }),
                          DatabaseError);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Note note(QString::fromLatin1(c.name), m_clock);
        m_app->saveNoteWithItems(note, lines({"T:a", "T:b", "T:c"}));
        std::vector<QList<NoteItem>> delivered;
        // Declared after the list its callback fills, so it ends before that list does when the
        // round is over.
        ValueObservation observation =
            m_app->observeItems(*note.id, [&](QList<NoteItem> list) { delivered.push_back(list); });
        // Waits for the first delivery before anything is written. From then on the list has a
        // last element, which the later wait reads.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 1; }, 10000));

        c.between(*m_app, *note.id);
        // Compared with a, b, c this keeps both ends and changes the middle, and it adds an
        // ignored row that storedRows sees but the observers do not.
        const QList<NoteItem> after = lines({"T:a", "I:hidden", "T:B", "T:c"});
        m_app->saveNoteWithItems(note, after);
        QList<NoteItem> expected = after;
        for (NoteItem &e : expected)
            e.noteId = *note.id;
        EXPECT_EQ(storedRows(*m_app, *note.id), expected);

        // What the observers get is what a fresh connection reads, row ids
        // included; so is the next store's view of the rows.
        AppDatabase fresh(path, m_clock, m_settings.get());
        // Looks at the last delivery and not at their number, because the write in between may or
        // may not cause a delivery of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.back() == fresh.fetchItems(*note.id); }, 10000));
        // A further store straight after the last one, this time removing the middle lines. It
        // would leave wrong rows behind if the previous store had remembered anything other than
        // what the table holds.
        m_app->saveNoteWithItems(note, lines({"T:a", "T:c"}));
        EXPECT_EQ(storedRows(*m_app, *note.id), storedRows(fresh, *note.id));
        EXPECT_EQ(contents(fresh.fetchItems(*note.id)), (QStringList{"a", "c"}));
    }
}

// A batch writes many notes' rows together, the rows of several notes
// sharing statements; each note must still get exactly its own rows, every
// column intact, in order, with counts around the size of those statements.
TEST_F(AppDatabaseTest, ABatchStoresEachNotesOwnRowsWhole)
{
    // Each field follows its own divisor, so neighbouring rows differ in several columns and a
    // shifted value shows. Row 9, for instance, is a completed code block with indent 3 and a
    // callout, but without a heading. The seed is part of the content, so a row stored under the
    // wrong note shows too.
    const auto varied = [](int count, int seed) {
        QList<NoteItem> items;
        for (int i = 0; i < count; ++i) {
            NoteItem it = item(i % 3 ? ItemType::task : ItemType::code, QStringLiteral("%1.%2 é😀").arg(seed).arg(i), i,
                               i % 7 == 0);
            it.isCompleted = i % 2;
            it.isRemoved = i % 5 == 1;
            if (i % 4 == 0)
                it.sectionHeading = QStringLiteral("S%1").arg(i);
            it.isBlock = i % 3 == 0;
            if (it.isBlock) {
                it.blockGroupId = QStringLiteral("block-%1-code").arg(i);
                it.blockName = QString(); // empty, not missing
                it.languageHint = QStringLiteral("cpp");
            }
            it.indentLevel = i % 6;
            if (i % 9 == 0)
                it.calloutId = QStringLiteral("c%1").arg(seed);
            items.push_back(it);
        }
        return items;
    };
    Note existing = saved(QStringLiteral("existing"));
    m_app->saveNoteWithItems(existing, varied(5, 99));

    // 63, 64 and 65 lie just below, at and just above 64, and 130 is two lots of 64 with 2 left
    // over. The empty note checks that a note without rows takes none from its neighbours.
    const QList<int> counts = {0, 1, 63, 64, 65, 130, 2};
    QList<AppDatabase::NoteWithItems> batch;
    for (int n = 0; n < counts.size(); ++n)
        batch.push_back({Note(QStringLiteral("batch %1").arg(n), m_clock), varied(counts[n], n)});
    // Puts a note that is already stored between the new ones with 63 and 64 rows. Its 5 old rows
    // have to give way to 70 others while the rows of its neighbours are written in the same
    // batch.
    batch.insert(3, {existing, varied(70, 50)});
    m_app->saveNotesWithItems(batch);

    // The batch has put the new ids into its entries, which is where the expected noteId of every
    // row comes from.
    for (const AppDatabase::NoteWithItems &entry : batch) {
        SCOPED_TRACE(entry.note.title.toStdString());
        ASSERT_TRUE(entry.note.id.has_value());
        QList<NoteItem> expected = entry.items;
        for (NoteItem &e : expected)
            e.noteId = *entry.note.id;
        EXPECT_EQ(storedRows(*m_app, *entry.note.id), expected);
    }

    // A batch whose last note cannot be written leaves the notes before it
    // unwritten too.
    const qint64 rowsBefore =
        m_app->dbQueue().read([](Connection &c) { return c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM noteItem")); });
    QList<AppDatabase::NoteWithItems> failing = {{Note(QStringLiteral("fine"), m_clock), varied(100, 7)},
                                                 {Note(QStringLiteral("clash"), m_clock), varied(3, 8)}};
    // The second note takes the uuid of a stored one and so cannot be written. The first, with its
    // 100 rows, is sound and must disappear along with it.
    failing[1].note.uuid = existing.uuid;
    EXPECT_THROW(m_app->saveNotesWithItems(failing), DatabaseError);
    EXPECT_FALSE(failing[0].note.id.has_value());
    EXPECT_FALSE(m_app->fetchNoteByTitle(QStringLiteral("fine")).has_value());
    EXPECT_EQ(
        m_app->dbQueue().read([](Connection &c) { return c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM noteItem")); }),
        rowsBefore);
}

TEST_F(AppDatabaseTest, NoteListsAndLookups)
{
    Note a = saved(QStringLiteral("A"));
    // A second between saves gives the notes different update times; without it their order in the
    // lists would not be settled.
    m_clock.advance(1);
    Note b = saved(QStringLiteral("B"));
    m_clock.advance(1);
    Note c = saved(QStringLiteral("C"));
    m_clock.advance(1);
    a.isPinned = true;
    m_app->saveNote(a); // newest and pinned
    Note p = saved(QStringLiteral("P"));
    p.isPinned = true;
    m_clock.advance(-10);
    m_app->saveNote(p); // pinned but older
    // Pinned notes come first, and within each group the latest update leads. Counted from the
    // start, A was last saved at 3 seconds, C at 2, B at 1 and P at minus 7, so P stands ahead of
    // C and B through its pin alone.
    EXPECT_EQ(titles(m_app->fetchAllNotes()), (QStringList{"A", "P", "C", "B"}));

    m_clock.advance(20);
    m_app->trashNote(*b.id, 30);
    m_clock.advance(1);
    m_app->trashNote(*c.id, 30);
    EXPECT_EQ(titles(m_app->fetchAllNotes()), (QStringList{"A", "P"}));
    // The trash lists the note trashed last first: C went in one second after B.
    EXPECT_EQ(titles(m_app->fetchTrashedNotes()), (QStringList{"C", "B"}));
    const Note trashed = *m_app->fetchNote(*c.id);
    EXPECT_EQ(trashed.deletedAt, m_clock.now());
    EXPECT_EQ(trashed.permanentlyDeleteAt, m_clock.now().addDays(30));
    EXPECT_EQ(trashed.updatedAt, c.updatedAt) << "trashing does not touch updatedAt";

    // Lookups find trashed notes; titles compare exactly.
    EXPECT_EQ(m_app->fetchNoteByTitle(QStringLiteral("C"))->id, c.id);
    EXPECT_FALSE(m_app->fetchNoteByTitle(QStringLiteral("c")).has_value());
    EXPECT_EQ(m_app->fetchNoteByUUID(b.uuid)->id, b.id);
    EXPECT_FALSE(m_app->fetchNoteByUUID(b.uuid.toLower()).has_value());
    EXPECT_FALSE(m_app->fetchNote(9999).has_value());

    m_app->restoreNote(*c.id);
    EXPECT_TRUE(titles(m_app->fetchAllNotes()).contains(QStringLiteral("C")));
    const Note restored = *m_app->fetchNote(*c.id);
    // Restoring clears both dates. A purge date left behind would still mark a live note for
    // removal.
    EXPECT_FALSE(restored.deletedAt || restored.permanentlyDeleteAt);
}

TEST_F(AppDatabaseTest, DeleteTakesItemsAndPreferenceAlong)
{
    const qint64 id = *saved(QStringLiteral("n")).id;
    const qint64 other = *saved(QStringLiteral("o")).id;
    m_app->replaceItems(id, {item(ItemType::task, QStringLiteral("x"), 0)});
    m_app->replaceItems(other, {item(ItemType::task, QStringLiteral("y"), 0)});
    DisplayPreference pref(id, *m_settings);
    m_app->saveDisplayPreference(pref);
    // The result tells whether there was a note to delete; an unknown id is no error.
    EXPECT_FALSE(m_app->deleteNote(12345));
    EXPECT_TRUE(m_app->deleteNote(id));
    m_app->dbQueue().read([](Connection &c) {
        // The one item left belongs to the other note, so the deletion took the items of its own
        // note and no more.
        EXPECT_EQ(c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM noteItem")), 1);
        EXPECT_EQ(c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM displayPreference")), 0);
    });
    // Ids are never reused.
    EXPECT_GT(*saved(QStringLiteral("later")).id, other);
}

TEST_F(AppDatabaseTest, TimeToLiveSweepAndPurge)
{
    Note due(QStringLiteral("due"), m_clock);
    due.ttlEnabled = true;
    due.ttlDays = 0; // expires at its save instant
    m_app->saveNote(due);
    Note later(QStringLiteral("later"), m_clock);
    later.ttlEnabled = true;
    later.ttlDays = 1;
    m_app->saveNote(later);
    saved(QStringLiteral("plain"));

    EXPECT_EQ(m_app->trashExpiredNotes(), 0) << "expiring exactly now is not yet due";
    // One millisecond, the smallest step that the stored times with their three decimals can show.
    // It moves the note from expiring exactly now to being past due.
    m_clock.advance(0.001);
    EXPECT_EQ(m_app->trashExpiredNotes(), 1);
    // The note is in the trash after the first sweep and must not be counted again, nor have its
    // dates moved.
    EXPECT_EQ(m_app->trashExpiredNotes(), 0);
    const Note swept = *m_app->fetchNote(*due.id);
    EXPECT_EQ(swept.deletedAt, m_clock.now());
    // 30 days of 86400 seconds make 2592000. The sweep takes no number of days, so this span is
    // its own.
    EXPECT_EQ(swept.permanentlyDeleteAt, m_clock.now().addSecs(2592000));

    // A trashed note without a purge date stays; due ones go.
    const qint64 keep = *saved(QStringLiteral("keep")).id;
    // Written by hand because trashNote would set a purge date as well, and this note has to be in
    // the trash without one.
    m_app->dbQueue().write([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE note SET deletedAt = '2026-01-01 00:00:00.000' WHERE id = ?"), {keep});
    });
    EXPECT_EQ(m_app->purgeExpiredTrash(), 0);
    // The clock has not moved since the sweep, so this lands exactly on the purge date of the
    // swept note. The extra second below takes it past that date.
    m_clock.advance(30 * 86400.0);
    EXPECT_EQ(m_app->purgeExpiredTrash(), 0) << "purge date equal to now is not yet due";
    m_clock.advance(1);
    // Gives the trashed note an item, so the purge has something to take along with the row.
    m_app->replaceItems(*due.id, {item(ItemType::task, QStringLiteral("t"), 0)});
    EXPECT_EQ(m_app->purgeExpiredTrash(), 1);
    EXPECT_FALSE(m_app->fetchNote(*due.id).has_value());
    EXPECT_TRUE(m_app->fetchNote(keep).has_value());
    EXPECT_TRUE(m_app->fetchItems(*due.id).isEmpty());
}

TEST_F(AppDatabaseTest, MediaReferencesOfLiveNotes)
{
    Note live = saved(QStringLiteral("Live"));
    Note gone = saved(QStringLiteral("Gone"));
    // The media item is ignored and must still be reported, since its file is in use either way.
    // The second item looks like a path but is a task, so it is the type that counts and not the
    // text.
    m_app->replaceItems(*live.id, {item(ItemType::media, QStringLiteral("media/a.png"), 0, true),
                                   item(ItemType::task, QStringLiteral("media/not.png"), 1)});
    m_app->replaceItems(*gone.id, {item(ItemType::media, QStringLiteral("media/b.png"), 0)});
    // A note in the trash keeps its items, but its media must drop out of the references.
    m_app->trashNote(*gone.id, 30);
    const auto refs = m_app->fetchMediaReferences();
    ASSERT_EQ(refs.size(), 1);
    EXPECT_EQ(refs[0], (AppDatabase::MediaReference{*live.id, QStringLiteral("media/a.png"), QStringLiteral("Live")}));
}

TEST_F(AppDatabaseTest, DisplayPreferenceDefaultsUntilSaved)
{
    const qint64 id = *saved(QStringLiteral("n")).id;
    // The default is set after the note was saved and before the preference is fetched, so the
    // value below shows that defaults are read at the time of the fetch.
    m_settings->setString(QStringLiteral("defaultHiddenCategories"), QStringLiteral("[\"comment\"]"));
    DisplayPreference pref = m_app->fetchDisplayPreference(id);
    EXPECT_EQ(pref.hiddenCategories, QStringList{QStringLiteral("comment")});
    auto rows = [&] {
        return m_app->dbQueue().read(
            [](Connection &c) { return c.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM displayPreference")); });
    };
    // Fetching a preference that was never saved gives the defaults without storing a row.
    EXPECT_EQ(rows(), 0);
    pref.collapsedSections = {QStringLiteral("Inbox")};
    m_app->saveDisplayPreference(pref);
    // An emptied list is stored as [] and has to come back empty. If it were taken for a missing
    // value, the fetch would bring the defaults back in place of the user's choice.
    pref.upliftedCategories.clear();
    m_app->saveDisplayPreference(pref);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(m_app->fetchDisplayPreference(id), pref);
    EXPECT_EQ(columnText(QStringLiteral("SELECT upliftedCategories FROM displayPreference WHERE noteId = ?"), id),
              QStringLiteral("[]"));
    // No note has this id, and a preference cannot be stored without its note.
    DisplayPreference orphan(4242, *m_settings);
    EXPECT_THROW(m_app->saveDisplayPreference(orphan), DatabaseError);
}

TEST_F(AppDatabaseTest, ObservationsFollowItemsAndNoteLists)
{
    Note note = saved(QStringLiteral("n"));
    note.rawText = QStringLiteral("text");
    m_app->saveNote(note);
    std::vector<QStringList> items;
    std::vector<QList<Note>> live, trash;
    // The observations are kept in variables that live to the end of the test, declared after the
    // lists that their callbacks fill.
    ValueObservation o1 = m_app->observeItems(*note.id, [&](QList<NoteItem> list) { items.push_back(contents(list)); });
    ValueObservation o2 = m_app->observeLiveNotes([&](QList<Note> list) { live.push_back(list); });
    ValueObservation o3 = m_app->observeTrashedNotes([&](QList<Note> list) { trash.push_back(list); });
    // Each observation delivers the current state once before any change. Waiting for all three
    // first keeps that delivery apart from those caused by the writes below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return items.size() == 1 && live.size() == 1 && trash.size() == 1; }, 10000));
    EXPECT_TRUE(items[0].isEmpty());
    ASSERT_EQ(live[0].size(), 1);
    EXPECT_EQ(live[0][0].rawText, QString()) << "listed notes leave out the text";
    EXPECT_EQ(live[0][0].uuid, note.uuid);

    m_app->saveNoteWithItems(note, {item(ItemType::task, QStringLiteral("a"), 0)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return items.size() == 2; }, 10000));
    EXPECT_EQ(items[1], QStringList{QStringLiteral("a")});

    m_app->trashNote(*note.id, 30);
    // The wait allows for more deliveries than needed, since one write may reach a list that it
    // did not change. For that reason the checks below look at the last delivery.
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.size() >= 3 && trash.size() >= 2; }, 10000));
    EXPECT_TRUE(live.back().isEmpty());
    EXPECT_EQ(titles(trash.back()), QStringList{QStringLiteral("n")});
}

// After this process stored a note's text, the note's observers get that
// text without reading it back; any write since, by this connection or
// another, must make them read the table again.
TEST_F(AppDatabaseTest, TheNotesObserversGetTheTextStoredLastWhoeverWroteIt)
{
    const QString path = m_dir.filePath(QStringLiteral("db.sqlite"));
    struct Case {
        const char *name;
        std::function<void(AppDatabase &, qint64)> write;
        // Another connection's commits reach this one's observers only
        // when they read next.
        bool notifies = true;
    };
    const QList<Case> cases = {
        {"this connection stored the text", [](AppDatabase &app, qint64 id) { app.saveNoteText(id, "next", nullptr); }},
        {"this connection stored it with items",
         [](AppDatabase &app, qint64 id) {
             const QList<NoteItem> items = lines({"T:next"});
             app.saveNoteText(id, "next", &items);
         }},
        {"this connection wrote the row by hand",
         [](AppDatabase &app, qint64 id) {
             app.dbQueue().write([&](Connection &c) {
                 // Changes the title along with the text, so an observer given the remembered row
                 // with just a new text in it would show the old title.
                 c.execute(QStringLiteral("UPDATE note SET rawText = 'next', title = 'Moved' WHERE id = ?"), {id});
             });
         }},
        {"another connection stored it",
         [&](AppDatabase &, qint64 id) {
             AppDatabase other(path, m_clock, m_settings.get());
             other.saveNoteText(id, "next", nullptr);
         },
         false},
    };
    using Rows = std::vector<std::optional<Note>>;
    const auto observe = [&](qint64 id, Rows &delivered) {
        // The callback keeps a reference to the caller's list, so that list has to outlive the
        // returned observation. Both uses below declare the list first.
        return m_app->observeNote(id, [&delivered](std::optional<Note> row) { delivered.push_back(row); });
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Note note = saved(QString::fromLatin1(c.name));
        m_app->saveNoteWithItems(note, lines({"T:first"}));
        // Stores the text on its own before anyone observes the note, so the first delivery has to
        // show stored and not the text of the save before it.
        m_app->saveNoteText(*note.id, "stored", nullptr);
        Rows early;
        const ValueObservation earlyObservation = observe(*note.id, early);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !early.empty(); }, 10000));
        ASSERT_TRUE(early.back());
        EXPECT_EQ(early.back()->rawText, QStringLiteral("stored"));

        c.write(*m_app, *note.id);
        // Opens the file anew for this one read, so the result comes from the table and owes
        // nothing to what m_app remembers.
        const std::optional<Note> fresh = AppDatabase(path, m_clock, m_settings.get()).fetchNote(*note.id);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->rawText, QStringLiteral("next"));
        Rows late;
        // An observation started after the write reads the row at that point, so it must show the
        // new text even when the write came from another connection.
        const ValueObservation lateObservation = observe(*note.id, late);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !late.empty() && (!c.notifies || early.size() >= 2); }, 10000));
        // The whole row, as a fresh connection reads it.
        for (const Rows *rows : {&late, c.notifies ? &early : &late}) {
            ASSERT_TRUE(rows->back());
            EXPECT_EQ(rows->back()->rawText, fresh->rawText);
            EXPECT_EQ(rows->back()->title, fresh->title);
            EXPECT_EQ(rows->back()->updatedAt, fresh->updatedAt);
            EXPECT_EQ(rows->back()->uuid, fresh->uuid);
        }
    }
}

} // namespace

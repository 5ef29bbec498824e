// The notes schema: a new file gets exactly the current schema, older files
// are brought up to date keeping their rows, and a failure is reported.

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "storage/AppDatabase.h"
#include "storage/AppMigrations.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// One row of SQLite's table description, reduced to what the tests compare. The default is the SQL
// text of the expression, so a text default keeps its quotes, as in 'Untitled', and no value means
// that no default was declared.
struct ColumnInfo {
    QString name, type;
    bool notNull;
    std::optional<QString> defaultValue;
    bool primaryKey;
    bool operator==(const ColumnInfo &) const = default;
};

// GoogleTest prints values through this operator, so a mismatch shows readable columns instead of
// raw bytes.
std::ostream &operator<<(std::ostream &os, const ColumnInfo &c)
{
    return os << c.name.toStdString() << " " << c.type.toStdString() << (c.notNull ? " NOT NULL" : "")
              << " DEFAULT " << c.defaultValue.value_or(QStringLiteral("-")).toStdString() << (c.primaryKey ? " PK" : "");
}

std::vector<ColumnInfo> tableInfo(Database &db, const QString &table)
{
    return db.read([&](Connection &c) {
        std::vector<ColumnInfo> columns;
        for (const Row &r : c.fetchAll(QStringLiteral("SELECT * FROM pragma_table_info(?) ORDER BY cid"), {table}))
            columns.push_back({r.text(QStringLiteral("name")), r.text(QStringLiteral("type")),
                               r.integer(QStringLiteral("notnull")) != 0, r.optionalText(QStringLiteral("dflt_value")),
                               r.integer(QStringLiteral("pk")) != 0});
        return columns;
    });
}

// Indexes that SQLite makes by itself for key and unique constraints are left out, so only those
// created by name are compared. The sort is by character code, in which a capital letter comes
// before an underscore: noteItem_noteId_sortOrder precedes note_expiresAt.
QStringList names(Database &db, const QString &type)
{
    return db.read([&](Connection &c) {
        QStringList list;
        for (const Row &r : c.fetchAll(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? "
                                                      "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name"),
                                       {type}))
            list.push_back(r.text(QStringLiteral("name")));
        return list;
    });
}

// GoogleTest builds a new fixture for each test, so every test starts in an empty folder with no
// database file.
class MigrationTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("db.sqlite")); }
    QTemporaryDir m_dir;
};

TEST_F(MigrationTest, NewFileGetsExactlyTheCurrentSchema)
{
    { AppDatabase app(path()); }
    // The file is opened again through the plain Database class, which applies no migrations, so
    // what is read here is what AppDatabase left on disk.
    Database db(path());
    // The list is exact, so it includes the migrator's own schema_migrations and the
    // sqlite_sequence table that SQLite adds for AUTOINCREMENT.
    EXPECT_EQ(names(db, QStringLiteral("table")),
              (QStringList{"displayPreference", "note", "noteFileBanner", "noteFileText", "noteItem", "schema_migrations", "sqlite_sequence"}));
    EXPECT_EQ(names(db, QStringLiteral("index")),
              (QStringList{"noteItem_noteId_sortOrder", "note_expiresAt", "note_listed", "note_permanentlyDeleteAt",
                           "note_uuid_unique"}));
    QStringList applied = Migrator::appliedIdentifiers(db);
    // Comparing the size of the set as well as the list shows that no identifier was recorded
    // twice. The other tests that bring a file fully up to date expect the same count, so a new
    // migration changes them together.
    EXPECT_EQ(QSet<QString>(applied.begin(), applied.end()).size(), 19);
    EXPECT_EQ(applied.size(), 19);

    const std::optional<QString> none;
    const auto q = [](const char *s) { return std::optional<QString>(QString::fromUtf8(s)); };
    // The fields are name, type, NOT NULL, default and primary key. The id shows no NOT NULL
    // because SQLite reports only what was declared, even though an integer primary key cannot
    // hold null.
    const std::vector<ColumnInfo> note = {
        {"id", "INTEGER", false, none, true},           {"title", "TEXT", true, q("'Untitled'"), false},
        {"rawText", "TEXT", true, q("''"), false},      {"createdAt", "DATETIME", true, none, false},
        {"updatedAt", "DATETIME", true, none, false},   {"ttlEnabled", "BOOLEAN", true, q("0"), false},
        {"ttlDays", "INTEGER", false, none, false},     {"expiresAt", "DATETIME", false, none, false},
        {"isPinned", "BOOLEAN", true, q("0"), false},   {"uuid", "TEXT", true, q("''"), false},
        {"deletedAt", "DATETIME", false, none, false},  {"permanentlyDeleteAt", "DATETIME", false, none, false},
    };
    EXPECT_EQ(tableInfo(db, QStringLiteral("note")), note);
    const std::vector<ColumnInfo> item = {
        {"id", "INTEGER", false, none, true},           {"noteId", "INTEGER", true, none, false},
        {"type", "TEXT", true, none, false},            {"content", "TEXT", true, none, false},
        {"isCompleted", "BOOLEAN", true, q("0"), false}, {"sectionHeading", "TEXT", false, none, false},
        {"sortOrder", "INTEGER", true, none, false},    {"lineNumber", "INTEGER", true, none, false},
        {"isIgnored", "BOOLEAN", true, q("0"), false},  {"isBlock", "BOOLEAN", true, q("0"), false},
        {"blockGroupId", "TEXT", false, none, false},   {"isRemoved", "BOOLEAN", true, q("0"), false},
        {"blockName", "TEXT", false, none, false},      {"languageHint", "TEXT", false, none, false},
        {"indentLevel", "INTEGER", true, q("0"), false}, {"calloutId", "TEXT", false, none, false},
    };
    EXPECT_EQ(tableInfo(db, QStringLiteral("noteItem")), item);
    const std::vector<ColumnInfo> pref = {
        {"noteId", "INTEGER", false, none, true},
        {"collapsedSections", "TEXT", true, q("'[]'"), false},
        {"hiddenCategories", "TEXT", true, q("'[]'"), false},
        {"categoryOrder", "TEXT", true, q("'[]'"), false},
        {"upliftedCategories", "TEXT", true, q("'[\"task\",\"highlight\",\"question\",\"quotation\"]'"), false},
    };
    EXPECT_EQ(tableInfo(db, QStringLiteral("displayPreference")), pref);

    db.read([](Connection &c) {
        // Both child tables cascade from note; ids are never reused.
        for (const char *table : {"noteItem", "displayPreference"}) {
            // A failing ASSERT leaves only the function it stands in, here the lambda, which must
            // therefore return nothing; the test itself goes on after the read.
            const auto fk = c.fetchOne(QStringLiteral("SELECT * FROM pragma_foreign_key_list(?)"), {SqlValue(table)});
            ASSERT_TRUE(fk.has_value());
            EXPECT_EQ(fk->text(QStringLiteral("table")), QStringLiteral("note"));
            EXPECT_EQ(fk->text(QStringLiteral("on_delete")), QStringLiteral("CASCADE"));
        }
        // The column description does not show AUTOINCREMENT, so it has to be looked for in the
        // statement that created the table.
        const QString noteSql =
            c.fetchOne(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'note'"))->text(QStringLiteral("sql"));
        EXPECT_TRUE(noteSql.contains(QStringLiteral("AUTOINCREMENT")));
        // The column name is quoted because UNIQUE is an SQL keyword. The value 1 marks an index
        // that refuses duplicates.
        EXPECT_EQ(c.fetchInteger(QStringLiteral("SELECT \"unique\" FROM pragma_index_list('note') "
                                                "WHERE name = 'note_uuid_unique'")),
                  1);
    });
}

// A file as the program left it at "v4", made by hand the way it was then:
// no pinning, no uuid, no trash, and a displayPreference table from before
// upliftedCategories existed.
void buildV4Fixture(const QString &path)
{
    // This connection ends with the function, so the file is closed before the test opens it
    // through AppDatabase.
    Database db(path);
    db.write([](Connection &c) {
        // These rows tell the migrator which steps to skip. Without them it would begin at v1 and
        // fail on the tables created below, as a stray noteItem table does in a later test.
        c.execute(QStringLiteral("CREATE TABLE schema_migrations (identifier TEXT NOT NULL PRIMARY KEY)"));
        for (const char *id : {"v1", "v2", "v3", "v4"})
            c.execute(QStringLiteral("INSERT INTO schema_migrations VALUES (?)"), {QString::fromUtf8(id)});
        c.execute(QStringLiteral(
            "CREATE TABLE \"note\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"title\" TEXT NOT NULL DEFAULT "
            "'Untitled', \"rawText\" TEXT NOT NULL DEFAULT '', \"createdAt\" DATETIME NOT NULL, \"updatedAt\" "
            "DATETIME NOT NULL, \"ttlEnabled\" BOOLEAN NOT NULL DEFAULT 0, \"ttlDays\" INTEGER, \"expiresAt\" "
            "DATETIME)"));
        c.execute(QStringLiteral(
            "CREATE TABLE \"noteItem\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"noteId\" INTEGER NOT NULL "
            "REFERENCES \"note\"(\"id\") ON DELETE CASCADE, \"type\" TEXT NOT NULL, \"content\" TEXT NOT NULL, "
            "\"isCompleted\" BOOLEAN NOT NULL DEFAULT 0, \"sectionHeading\" TEXT, \"sortOrder\" INTEGER NOT NULL, "
            "\"lineNumber\" INTEGER NOT NULL, \"isIgnored\" BOOLEAN NOT NULL DEFAULT 0, \"isBlock\" BOOLEAN NOT "
            "NULL DEFAULT 0, \"blockGroupId\" TEXT, \"isRemoved\" BOOLEAN NOT NULL DEFAULT 0, \"blockName\" TEXT, "
            "\"languageHint\" TEXT)"));
        // A file at v15 still has this index and a new file does not, so bringing the file up to
        // date includes dropping it.
        c.execute(QStringLiteral("CREATE INDEX \"noteItem_on_noteId\" ON \"noteItem\"(\"noteId\")"));
        c.execute(QStringLiteral(
            "CREATE TABLE \"displayPreference\" (\"noteId\" INTEGER PRIMARY KEY REFERENCES \"note\"(\"id\") ON "
            "DELETE CASCADE, \"collapsedSections\" TEXT NOT NULL DEFAULT '[]', \"hiddenCategories\" TEXT NOT NULL "
            "DEFAULT '[]', \"categoryOrder\" TEXT NOT NULL DEFAULT '[]')"));
        // In a new table the ids run 1, 2, 3, and the child rows and the test's lookups count on
        // that. Only note 2 has an expiry: seven days after its update on 2024-03-02 at 11:00 is
        // 2024-03-09 at 11:00. Only the item of note 3 has a language hint. A value that moved to
        // another row would therefore be noticed.
        for (int n = 1; n <= 3; ++n) {
            c.execute(QStringLiteral("INSERT INTO note (title, rawText, createdAt, updatedAt, ttlEnabled, ttlDays, "
                                     "expiresAt) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("Note %1").arg(n), QStringLiteral("+ task %1").arg(n),
                       QStringLiteral("2024-03-0%1 10:00:00.000").arg(n), QStringLiteral("2024-03-0%1 11:00:00.000").arg(n),
                       n == 2, n == 2 ? SqlValue(qint64(7)) : SqlValue(),
                       n == 2 ? SqlValue(QStringLiteral("2024-03-09 11:00:00.000")) : SqlValue()});
            c.execute(QStringLiteral("INSERT INTO noteItem (noteId, type, content, sortOrder, lineNumber, "
                                     "languageHint) VALUES (?, 'task', ?, 0, 0, ?)"),
                      {qint64(n), QStringLiteral("task %1").arg(n), n == 3 ? SqlValue("swift") : SqlValue()});
            // The two columns left out take their declared default of an empty list.
            c.execute(QStringLiteral("INSERT INTO displayPreference (noteId, collapsedSections) VALUES (?, ?)"),
                      {qint64(n), QStringLiteral("[\"A\"]")});
        }
    });
}

TEST_F(MigrationTest, FileAtV4IsBroughtUpToDateKeepingItsRows)
{
    // The fixture must be in place first, because opening an AppDatabase on the path migrates
    // whatever file it finds there.
    buildV4Fixture(path());
    AppDatabase app(path());

    const QList<Note> notes = app.fetchAllNotes();
    ASSERT_EQ(notes.size(), 3);
    QSet<QString> uuids;
    for (const Note &n : notes) {
        // A uuid in its usual text form has 32 hexadecimal digits and 4 hyphens, and here it must
        // also be in upper case.
        EXPECT_EQ(n.uuid.size(), 36);
        EXPECT_EQ(n.uuid, n.uuid.toUpper());
        uuids.insert(n.uuid);
        EXPECT_FALSE(n.isPinned);
        EXPECT_FALSE(n.deletedAt.has_value());
        EXPECT_FALSE(n.permanentlyDeleteAt.has_value());
        const QList<NoteItem> items = app.fetchItems(*n.id);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].indentLevel, 0);
        EXPECT_EQ(items[0].calloutId, std::nullopt);
        // The content carries the number of its note, so an item attached to the wrong note is
        // caught whatever order the notes are returned in.
        EXPECT_EQ(items[0].content, QStringLiteral("task %1").arg(*n.id));
        const DisplayPreference pref = app.fetchDisplayPreference(*n.id);
        EXPECT_EQ(pref.collapsedSections, QStringList{QStringLiteral("A")});
        // The old table had no such column, so these four values come from the default given to it
        // by the migration.
        EXPECT_EQ(pref.upliftedCategories, (QStringList{"task", "highlight", "question", "quotation"}));
    }
    // The set drops repeats, so a size of three means that no two notes share a uuid.
    EXPECT_EQ(uuids.size(), 3);
    const Note second = *app.fetchNote(2);
    EXPECT_TRUE(second.ttlEnabled);
    EXPECT_EQ(second.ttlDays, 7);
    // The stored text has no time zone and must be read as UTC; read as local time, it would shift
    // by the machine's offset.
    EXPECT_EQ(second.createdAt, QDateTime(QDate(2024, 3, 2), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(app.fetchItems(3)[0].languageHint, QStringLiteral("swift"));
    app.dbQueue().read([](Connection &c) { EXPECT_FALSE(c.tableExists(QStringLiteral("exportRecord"))); });
    // Four identifiers were written by hand in the fixture, so 15 more steps ran here.
    EXPECT_EQ(Migrator::appliedIdentifiers(app.dbQueue()).size(), 19);
}

TEST_F(MigrationTest, V10GivesEveryExistingNoteItsOwnUuid)
{
    {
        Database db(path());
        // Stopping after v9 lets the rows exist before v10 runs, so v10 has to deal with them. The
        // insert names just the two columns that are NOT NULL without a default.
        AppMigrations::migrator().migrate(db, QStringLiteral("v9"));
        db.write([](Connection &c) {
            for (int n = 0; n < 3; ++n)
                c.execute(QStringLiteral("INSERT INTO note (createdAt, updatedAt) VALUES (?, ?)"),
                          {QStringLiteral("2024-01-01 00:00:00.000"), QStringLiteral("2024-01-01 00:00:00.000")});
        });
    }
    AppDatabase app(path());
    QSet<QString> uuids;
    for (const Note &n : app.fetchAllNotes()) {
        EXPECT_FALSE(n.uuid.isEmpty());
        uuids.insert(n.uuid);
    }
    // One value shared by all rows would not do: the finished schema has a unique index on the
    // uuid, which three equal values would violate.
    EXPECT_EQ(uuids.size(), 3);
}

// How SQLite would run a statement: the "detail" of every step of its plan.
QStringList queryPlan(Connection &c, const QString &sql, const QList<SqlValue> &arguments = {SqlValue(qint64(1))})
{
    // With this prefix SQLite describes the statement and does not run it, so even the DELETE
    // statements passed in leave their rows alone. The default argument binds one placeholder; a
    // statement without any must be given an empty list.
    QStringList steps;
    for (const Row &r : c.fetchAll(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, arguments))
        steps.push_back(r.text(QStringLiteral("detail")));
    return steps;
}

TEST_F(MigrationTest, FileAtV15LosesTheSingleColumnItemIndexKeepingRowsAndPlans)
{
    {
        Database db(path());
        // The file is taken only as far as v15, the last state in which the old index is expected,
        // and is closed at the end of the block so that AppDatabase does the rest.
        AppMigrations::migrator().migrate(db, QStringLiteral("v15"));
        db.write([](Connection &c) {
            for (int n = 1; n <= 2; ++n) {
                c.execute(QStringLiteral("INSERT INTO note (title, createdAt, updatedAt, uuid) VALUES (?, ?, ?, ?)"),
                          {QStringLiteral("Note %1").arg(n), QStringLiteral("2024-01-01 00:00:00.000"),
                           QStringLiteral("2024-01-01 00:00:00.000"), QStringLiteral("U%1").arg(n)});
                // The sort order runs against the order of insertion: rows 0, 1 and 2 get 2, 1 and
                // 0. Reading by sortOrder must then give 1.2, 1.1, 1.0, which a read in id order
                // would not.
                for (int row = 0; row < 3; ++row)
                    c.execute(QStringLiteral("INSERT INTO noteItem (noteId, type, content, sortOrder, lineNumber) "
                                             "VALUES (?, 'task', ?, ?, ?)"),
                              {qint64(n), QStringLiteral("task %1.%2").arg(n).arg(row), qint64(2 - row), qint64(row)});
            }
        });
        // Without this check the later one for the missing index would also pass if the index had
        // never existed.
        ASSERT_TRUE(names(db, QStringLiteral("index")).contains(QStringLiteral("noteItem_on_noteId")));
    }
    AppDatabase app(path());
    EXPECT_EQ(Migrator::appliedIdentifiers(app.dbQueue()).size(), 19);
    {
        Database db(path());
        EXPECT_FALSE(names(db, QStringLiteral("index")).contains(QStringLiteral("noteItem_on_noteId")));
    }
    QStringList contents;
    for (const NoteItem &item : app.fetchItems(1))
        contents.push_back(item.content);
    EXPECT_EQ(contents, (QStringList{"task 1.2", "task 1.1", "task 1.0"}));
    EXPECT_EQ(app.fetchItems(2).size(), 3);

    // Every lookup of a note's items still searches the remaining index
    // instead of scanning the table, the cascade from a deleted note too.
    // (A write access: the database refuses a statement that would write in
    // a read, even one only explained.)
    app.dbQueue().write([](Connection &c) {
        // The start and the end of the step are checked apart because SQLite may put the word
        // COVERING between them when the index alone answers the statement. The part in brackets
        // shows that noteId is used to search.
        const QString search = QStringLiteral("SEARCH noteItem USING");
        const QString index = QStringLiteral("INDEX noteItem_noteId_sortOrder (noteId=?)");
        for (const char *sql : {"SELECT * FROM noteItem WHERE noteId = ? ORDER BY sortOrder, id",
                                "SELECT * FROM noteItem WHERE noteId = ? AND isIgnored = 0 ORDER BY sortOrder, id",
                                "DELETE FROM noteItem WHERE noteId = ?", "DELETE FROM note WHERE id = ?"}) {
            const QStringList plan = queryPlan(c, QString::fromUtf8(sql));
            // A plan can have several steps, and deleting a note mainly concerns the note table.
            // The first step that names noteItem is the one to judge; for that statement it comes
            // from the cascade.
            const auto itemStep = std::find_if(plan.begin(), plan.end(),
                                               [&](const QString &step) { return step.contains(QStringLiteral("noteItem")); });
            ASSERT_NE(itemStep, plan.end()) << sql;
            EXPECT_TRUE(itemStep->startsWith(search) && itemStep->endsWith(index)) << sql << ": " << itemStep->toStdString();
            EXPECT_FALSE(itemStep->contains(QStringLiteral("TEMP B-TREE"))) << sql;
        }
    });
    // Now the cascade really runs: the items of note 1 go with their note, and the three of note 2
    // stay.
    app.deleteNote(1);
    EXPECT_TRUE(app.fetchItems(1).isEmpty());
    EXPECT_EQ(app.fetchItems(2).size(), 3);
}

TEST_F(MigrationTest, FileAtV16GetsTheListedIndexAndItsListsReadOnlyThatIndexInOrder)
{
    {
        Database db(path());
        // The rows go in at v16, before the listed index exists, so the index has to be built over
        // existing data.
        AppMigrations::migrator().migrate(db, QStringLiteral("v16"));
        db.write([](Connection &c) {
            // Titles chosen so that neither the row order nor the title
            // order is the list order.
            const struct {
                const char *title;
                const char *updatedAt;
                bool pinned;
                const char *deletedAt;
            } rows[] = {
                {"b", "2024-01-02 00:00:00.000", false, nullptr},
                {"a", "2024-01-03 00:00:00.000", false, nullptr},
                {"d", "2024-01-01 00:00:00.000", true, nullptr},
                {"c", "2024-01-04 00:00:00.000", false, "2024-02-01 00:00:00.000"},
                {"e", "2024-01-05 00:00:00.000", false, "2024-02-03 00:00:00.000"},
            };
            // The counter gives each row its own uuid, U1 to U5, and picks the second row, titled
            // a, as the only one with a time to live.
            int n = 0;
            for (const auto &row : rows) {
                ++n;
                // The text is filled on purpose: an empty rawText in the list further down then
                // means that it was not fetched, not that there was none.
                c.execute(QStringLiteral("INSERT INTO note (title, rawText, createdAt, updatedAt, isPinned, uuid, "
                                         "deletedAt, ttlEnabled, ttlDays) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {QString::fromUtf8(row.title), QString(5000, QLatin1Char('x')),
                           QStringLiteral("2023-12-31 00:00:00.000"), QString::fromUtf8(row.updatedAt), row.pinned,
                           QStringLiteral("U%1").arg(n),
                           row.deletedAt ? SqlValue(QString::fromUtf8(row.deletedAt)) : SqlValue(), n == 2,
                           n == 2 ? SqlValue(qint64(3)) : SqlValue()});
            }
        });
    }
    AppDatabase app(path());
    {
        Database db(path());
        EXPECT_TRUE(names(db, QStringLiteral("index")).contains(QStringLiteral("note_listed")));
    }
    const auto titles = [](const QList<Note> &notes) {
        QStringList list;
        for (const Note &note : notes)
            list.push_back(note.title);
        return list;
    };
    // The pinned d comes first although its update is the oldest, then a from 3 January before b
    // from 2 January. The trash goes by deletion time instead, so e from 3 February precedes c
    // from 1 February.
    EXPECT_EQ(titles(app.fetchNoteList()), (QStringList{"d", "a", "b"}));
    EXPECT_EQ(titles(app.fetchTrashedNotes()), (QStringList{"e", "c"}));
    // Every listed column comes through the index as the table holds it.
    const QList<Note> whole = app.fetchAllNotes();
    // A copy that can be changed, since the text is filled in below before the rows are compared.
    QList<Note> listed = app.fetchNoteList();
    ASSERT_EQ(listed.size(), whole.size());
    for (qsizetype i = 0; i < listed.size(); ++i) {
        EXPECT_TRUE(listed[i].rawText.isEmpty());
        // With the one column that the list omits put back, the complete rows can be compared.
        // They are paired by position, so both fetches must return the notes in the same order.
        listed[i].rawText = whole[i].rawText;
        EXPECT_EQ(listed[i].columnValues(), whole[i].columnValues()) << whole[i].title.toStdString();
    }

    // The lists and the titles search the index alone, with no sort of
    // their own; the text stays out of reach.
    app.dbQueue().write([](Connection &c) {
        // These are the columns of note except rawText. An index covers a query only if it holds
        // every column the query uses, so a column added here must be in note_listed too, or
        // SQLite goes back to the table.
        const QString columns = QStringLiteral(
            "SELECT id, uuid, title, createdAt, updatedAt, isPinned, ttlEnabled, ttlDays, expiresAt, deletedAt, "
            "permanentlyDeleteAt FROM note");
        const QString live = QStringLiteral(" WHERE deletedAt IS NULL ORDER BY isPinned DESC, updatedAt DESC");
        const QString trash = QStringLiteral(" WHERE deletedAt IS NOT NULL ORDER BY deletedAt DESC");
        for (const QString &sql : {columns + live, columns + trash, QStringLiteral("SELECT id, title FROM note") + live,
                                   QStringLiteral("SELECT id, title FROM note") + trash}) {
            const QStringList plan = queryPlan(c, sql, {});
            // A sort would show as a second step using a temporary B-tree, so a single step means
            // that the index already delivers the rows in the wanted order.
            ASSERT_EQ(plan.size(), 1) << sql.toStdString() << ": " << plan.join(QStringLiteral("; ")).toStdString();
            // SEARCH rather than SCAN means that the condition on deletedAt narrows the part of
            // the index that is read.
            EXPECT_TRUE(plan.front().startsWith(QStringLiteral("SEARCH note USING COVERING INDEX note_listed")))
                << sql.toStdString() << ": " << plan.front().toStdString();
        }
    });
}

TEST_F(MigrationTest, ReopeningACurrentFileChangesNothing)
{
    // Each call opens and closes its own connection, so none is left open when AppDatabase opens
    // the file again.
    auto snapshot = [&] {
        Database db(path());
        return db.read([](Connection &c) {
            QStringList text;
            // SQLite stores no statement for the indexes it makes by itself, so the name stands in
            // for it.
            for (const Row &r : c.fetchAll(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")))
                text.push_back(r.optionalText(QStringLiteral("sql")).value_or(r.text(QStringLiteral("name"))));
            // These values would change if reopening handed out new uuids or touched the time of
            // the last update.
            for (const Row &r : c.fetchAll(QStringLiteral("SELECT uuid, updatedAt FROM note")))
                text.push_back(r.text(QStringLiteral("uuid")) + r.text(QStringLiteral("updatedAt")));
            return text;
        });
    };
    {
        AppDatabase app(path());
        Note note(QStringLiteral("kept"));
        // A saved row gives the snapshot some data to compare besides the schema.
        app.saveNote(note);
    }
    const QStringList before = snapshot();
    { AppDatabase again(path()); }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MigrationTest, AFailingMigrationIsReportedAndRolledBack)
{
    {
        Database db(path());
        // A stray table of the same name makes "v1" fail.
        db.write([](Connection &c) { c.execute(QStringLiteral("CREATE TABLE noteItem (x)")); });
    }
    // The failure reaches the caller as an exception from the constructor, so no AppDatabase
    // object comes into being.
    EXPECT_THROW(AppDatabase app(path()), DatabaseError);
    Database db(path());
    // Neither the identifier nor the note table may remain. A recorded v1 would be skipped at the
    // next opening, and a leftover note table would get in the way of creating it again.
    EXPECT_TRUE(Migrator::appliedIdentifiers(db).isEmpty());
    db.read([](Connection &c) { EXPECT_FALSE(c.tableExists(QStringLiteral("note"))); });
}

TEST_F(MigrationTest, OpeningFailureStopsTheProcessWithTheFatalMessage)
{
    // In this style GoogleTest starts the test program again for the child process instead of only
    // forking, which matters when other threads may be running. The child runs this test from its
    // beginning and so makes its own blocker file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A file where the folder should be.
    QFile blocker(m_dir.filePath(QStringLiteral("Tessaly")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The exit happens in the child process and the test carries on here. The expected text is
    // matched against what the child wrote to standard error.
    EXPECT_EXIT(AppDatabase::openOrExit(m_dir.filePath(QStringLiteral("Tessaly/db.sqlite"))),
                ::testing::ExitedWithCode(1), "Failed to initialize database: could not create");
    // An existing folder is no error.
    EXPECT_NE(AppDatabase::openOrExit(m_dir.filePath(QStringLiteral("Fine/db.sqlite"))), nullptr);
    // The first call had to create the folder; this one finds both the folder and the database in
    // place and must succeed as well.
    EXPECT_NE(AppDatabase::openOrExit(m_dir.filePath(QStringLiteral("Fine/db.sqlite"))), nullptr);
}

} // namespace

namespace {

// This test uses the process-wide database, not a file of its own, so XDG_DATA_HOME must be set
// before the program starts; the expected path is built from it.
TEST(SharedDatabaseTest, LivesInTheDataFolderAndIsMigrated)
{
    AppDatabase &db = AppDatabase::shared();
    // The same address twice shows that later calls return the existing object and do not open the
    // file again.
    EXPECT_EQ(&db, &AppDatabase::shared());
    const QString expected = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tessaly/db.sqlite");
    EXPECT_EQ(db.dbQueue().path(), expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_EQ(Migrator::appliedIdentifiers(db.dbQueue()).size(), 19);
}

} // namespace

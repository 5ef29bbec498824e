#include "AppMigrations.h"

#include "Note.h"

#include "database/Connection.h"

namespace tessaly {

namespace {

void v1(Connection &c)
{
    c.execute(QStringLiteral(
        "CREATE TABLE \"note\" ("
        "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
        "\"title\" TEXT NOT NULL DEFAULT 'Untitled', "
        "\"rawText\" TEXT NOT NULL DEFAULT '', "
        "\"createdAt\" DATETIME NOT NULL, "
        "\"updatedAt\" DATETIME NOT NULL, "
        "\"ttlEnabled\" BOOLEAN NOT NULL DEFAULT 0, "
        "\"ttlDays\" INTEGER, "
        "\"expiresAt\" DATETIME)"));
    c.execute(QStringLiteral(
        "CREATE TABLE \"noteItem\" ("
        "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
        "\"noteId\" INTEGER NOT NULL REFERENCES \"note\"(\"id\") ON DELETE CASCADE, "
        "\"type\" TEXT NOT NULL, "
        "\"content\" TEXT NOT NULL, "
        "\"isCompleted\" BOOLEAN NOT NULL DEFAULT 0, "
        "\"sectionHeading\" TEXT, "
        "\"sortOrder\" INTEGER NOT NULL, "
        "\"lineNumber\" INTEGER NOT NULL, "
        "\"isIgnored\" BOOLEAN NOT NULL DEFAULT 0, "
        "\"isBlock\" BOOLEAN NOT NULL DEFAULT 0, "
        "\"blockGroupId\" TEXT)"));
    c.execute(QStringLiteral("CREATE INDEX \"noteItem_on_noteId\" ON \"noteItem\"(\"noteId\")"));
    c.execute(QStringLiteral(
        "CREATE TABLE \"displayPreference\" ("
        "\"noteId\" INTEGER PRIMARY KEY REFERENCES \"note\"(\"id\") ON DELETE CASCADE, "
        "\"collapsedSections\" TEXT NOT NULL DEFAULT '[]', "
        "\"hiddenCategories\" TEXT NOT NULL DEFAULT '[]', "
        "\"categoryOrder\" TEXT NOT NULL DEFAULT '[]', "
        "\"upliftedCategories\" TEXT NOT NULL DEFAULT '[\"task\",\"highlight\",\"question\",\"quotation\"]')"));
}

void v5(Connection &c)
{
    c.execute(QStringLiteral(
        "CREATE TABLE \"exportRecord\" ("
        "\"noteId\" INTEGER NOT NULL REFERENCES \"note\"(\"id\") ON DELETE CASCADE, "
        "\"destinationId\" TEXT NOT NULL, "
        "\"filePath\" TEXT NOT NULL, "
        "\"lastExported\" DATETIME NOT NULL, "
        "PRIMARY KEY (\"noteId\", \"destinationId\"))"));
}

// Registered as both "v6" and "v7": databases made before the column was part
// of the table gain it, all others are left alone.
void addUpliftedCategories(Connection &c)
{
    if (c.columns(QStringLiteral("displayPreference")).contains(QStringLiteral("upliftedCategories")))
        return;
    c.execute(QStringLiteral("ALTER TABLE \"displayPreference\" ADD COLUMN \"upliftedCategories\" TEXT NOT NULL "
                             "DEFAULT '[\"task\",\"highlight\",\"question\",\"quotation\"]'"));
}

void v10(Connection &c)
{
    c.execute(QStringLiteral("ALTER TABLE \"note\" ADD COLUMN \"uuid\" TEXT NOT NULL DEFAULT ''"));
    QList<qint64> ids;
    for (const Row &row : c.fetchAll(QStringLiteral("SELECT id FROM note WHERE uuid = ''")))
        ids.push_back(row.integer(QStringLiteral("id")));
    Statement update = c.prepare(QStringLiteral("UPDATE note SET uuid = ? WHERE id = ?"));
    for (qint64 id : ids)
        update.execute({Note::newUuid(), id});
    c.execute(QStringLiteral("CREATE UNIQUE INDEX \"note_uuid_unique\" ON \"note\"(\"uuid\")"));
}

Migrator::Step sql(const char *statement)
{
    return [statement](Connection &c) { c.execute(QString::fromUtf8(statement)); };
}

} // namespace

Migrator AppMigrations::migrator()
{
    Migrator m;
    m.registerMigration(QStringLiteral("v1"), v1);
    m.registerMigration(QStringLiteral("v2"),
                        sql("ALTER TABLE \"noteItem\" ADD COLUMN \"isRemoved\" BOOLEAN NOT NULL DEFAULT 0"));
    m.registerMigration(QStringLiteral("v3"), sql("ALTER TABLE \"noteItem\" ADD COLUMN \"blockName\" TEXT"));
    m.registerMigration(QStringLiteral("v4"), sql("ALTER TABLE \"noteItem\" ADD COLUMN \"languageHint\" TEXT"));
    m.registerMigration(QStringLiteral("v5"), v5);
    m.registerMigration(QStringLiteral("v6"), addUpliftedCategories);
    m.registerMigration(QStringLiteral("v7"), addUpliftedCategories);
    m.registerMigration(QStringLiteral("v8"),
                        sql("ALTER TABLE \"noteItem\" ADD COLUMN \"indentLevel\" INTEGER NOT NULL DEFAULT 0"));
    m.registerMigration(QStringLiteral("v9"),
                        sql("ALTER TABLE \"note\" ADD COLUMN \"isPinned\" BOOLEAN NOT NULL DEFAULT 0"));
    m.registerMigration(QStringLiteral("v10"), v10);
    m.registerMigration(QStringLiteral("v11"), sql("ALTER TABLE \"noteItem\" ADD COLUMN \"calloutId\" TEXT"));
    m.registerMigration(QStringLiteral("v12"), sql("DROP TABLE \"exportRecord\""));
    m.registerMigration(QStringLiteral("v13"), [](Connection &c) {
        c.execute(QStringLiteral("ALTER TABLE \"note\" ADD COLUMN \"deletedAt\" DATETIME"));
        c.execute(QStringLiteral("ALTER TABLE \"note\" ADD COLUMN \"permanentlyDeleteAt\" DATETIME"));
    });
    m.registerMigration(QStringLiteral("v14"),
                        sql("CREATE INDEX \"noteItem_noteId_sortOrder\" ON \"noteItem\"(\"noteId\", \"sortOrder\")"));
    // The time-to-live sweep runs every few minutes and looks only at notes
    // with an expiry or a purge date: without these it read every note's
    // text each time.
    m.registerMigration(QStringLiteral("v15"), [](Connection &c) {
        c.execute(QStringLiteral("CREATE INDEX \"note_expiresAt\" ON \"note\"(\"expiresAt\") "
                                 "WHERE \"expiresAt\" IS NOT NULL"));
        c.execute(QStringLiteral("CREATE INDEX \"note_permanentlyDeleteAt\" ON \"note\"(\"permanentlyDeleteAt\") "
                                 "WHERE \"permanentlyDeleteAt\" IS NOT NULL"));
    });
    // Every lookup by note (item reads, deletes, the cascade from a deleted
    // note) uses "noteItem_noteId_sortOrder", whose first column is the
    // note: the single-column index only cost every inserted row a second
    // index entry, about a fifth of importing a vault of new notes.
    m.registerMigration(QStringLiteral("v16"), sql("DROP INDEX IF EXISTS \"noteItem_on_noteId\""));
    // The note lists read every note's listed columns after each commit.
    // Most of them sit after the text in the row, so reading them from the
    // table walked each long text's overflow pages; the lists read this
    // index alone, already in their order (live: pinned, then most recently
    // updated; trash: most recently trashed).
    m.registerMigration(QStringLiteral("v17"),
                        sql("CREATE INDEX \"note_listed\" ON \"note\"(\"deletedAt\", \"isPinned\", \"updatedAt\", "
                            "\"id\", \"uuid\", \"title\", \"createdAt\", \"ttlEnabled\", \"ttlDays\", \"expiresAt\", "
                            "\"permanentlyDeleteAt\")"));
    // What the program last wrote to (or took from) each note file of a
    // vault folder, so that after a kill the next start tells a file still
    // holding an older text of the program's own from another program's
    // change. Kept here, in the local database, and never in the vault: a
    // vault synced between machines must not tell one machine that the
    // other's texts are its own.
    m.registerMigration(QStringLiteral("v18"),
                        sql("CREATE TABLE \"noteFileText\" ("
                            "\"vault\" TEXT NOT NULL, "
                            "\"fileName\" TEXT NOT NULL, "
                            "\"digests\" BLOB NOT NULL, "
                            "\"recordedAt\" INTEGER NOT NULL, "
                            "PRIMARY KEY (\"vault\", \"fileName\")) WITHOUT ROWID"));
    // The note files whose "changed on disk" banner is up and unanswered,
    // so that a kill under the banner still leaves a trace: the next start
    // keeps the note's text before it takes the file's.
    m.registerMigration(QStringLiteral("v19"),
                        sql("CREATE TABLE \"noteFileBanner\" ("
                            "\"vault\" TEXT NOT NULL, "
                            "\"fileName\" TEXT NOT NULL, "
                            "\"raisedAt\" INTEGER NOT NULL, "
                            "PRIMARY KEY (\"vault\", \"fileName\")) WITHOUT ROWID"));
    return m;
}

} // namespace tessaly

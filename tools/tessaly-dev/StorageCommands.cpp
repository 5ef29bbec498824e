// Commands over the notes database at its usual place
// ($XDG_DATA_HOME/Tessaly/db.sqlite) and the sync of note text into items.

#include "DevCommand.h"
#include "NoteRecord.h"
#include "RecordFormat.h"

#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"

#include "TessalyCore/PrefixMapping.h"
#include "platform/AppPaths.h"

namespace tessaly::dev {
namespace {

// The caller owns the database object, and the commands below keep it in a local variable until
// they return.
std::unique_ptr<AppDatabase> openDatabase(const Clock &clock)
{
    return AppDatabase::openOrExit(AppPaths::databaseFile(), clock);
}

// An option that was not given yields nullopt, while one that does not parse throws, so callers
// can tell "absent" from "wrong". Negative numbers are accepted: "-3" gives -3.
std::optional<qint64> integerOption(Args &args, const QString &name)
{
    const auto text = args.option(name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("%1: not a whole number: %2").arg(name, *text));
    return value;
}

// The one place that sets the field names and their order for an item. runSync uses it twice: on a
// default item to describe the record to RecordFormat, and on each stored row to print it.
JsonRecord itemRecord(const NoteItem &item)
{
    return JsonRecord()
        .add(QStringLiteral("id"), item.id)
        .add(QStringLiteral("noteId"), item.noteId)
        .add(QStringLiteral("type"), item.type.rawValue())
        .add(QStringLiteral("content"), item.content)
        .add(QStringLiteral("isCompleted"), item.isCompleted)
        .add(QStringLiteral("sectionHeading"), item.sectionHeading)
        .add(QStringLiteral("sortOrder"), item.sortOrder)
        .add(QStringLiteral("lineNumber"), item.lineNumber)
        .add(QStringLiteral("isIgnored"), item.isIgnored)
        .add(QStringLiteral("isBlock"), item.isBlock)
        .add(QStringLiteral("blockGroupId"), item.blockGroupId)
        .add(QStringLiteral("isRemoved"), item.isRemoved)
        .add(QStringLiteral("blockName"), item.blockName)
        .add(QStringLiteral("languageHint"), item.languageHint)
        .add(QStringLiteral("indentLevel"), item.indentLevel)
        .add(QStringLiteral("calloutId"), item.calloutId);
}

int runDbInit(Args &args)
{
    args.finish();
    // The call is made for its effect alone: asking for the shared database is what opens it, and
    // the returned object is not needed.
    AppDatabase::shared();
    return 0;
}

// Finds or makes the note, syncs the text from stdin into its items, stores both and prints the
// rows read back from the database.
int runSync(Args &args)
{
    const auto title = args.option(QStringLiteral("--title"));
    const auto id = integerOption(args, QStringLiteral("--id"));
    const auto ttlDays = integerOption(args, QStringLiteral("--ttl-days"));
    QSet<ItemType> locked;
    if (const auto names = args.option(QStringLiteral("--locked"))) {
        // Empty parts are skipped, so "a,,b" names two types. Spaces are not trimmed, so a name
        // after ", " would be looked up with its space.
        for (const QString &name : names->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const auto type = ItemType::fromRawValue(name);
            if (!type)
                throw UsageError(QStringLiteral("--locked: no item type is named \"%1\"").arg(name));
            locked.insert(*type);
        }
    }
    const bool blocksDisabled = args.flag(QStringLiteral("--blocks-disabled"));
    const bool inlineDisabled = args.flag(QStringLiteral("--inline-disabled"));
    const Clock &clock = clockOption(args);
    // An empty item is enough here, because it supplies the fields of the record and not their
    // values. RecordFormat takes its own options from the arguments, so it has to be built before
    // finish().
    RecordFormat format(args, itemRecord(NoteItem()), {QStringLiteral("id"), QStringLiteral("noteId")});
    args.finish();
    // The two are equal when both are given and when neither is, so this one test refuses both
    // cases.
    if (title.has_value() == id.has_value())
        throw UsageError(QStringLiteral("give either --title or --id"));
    // Read only after the arguments have been checked, so a usage error does not first wait for
    // input.
    const QString text = readStdinText();
    auto db = openDatabase(clock);

    std::optional<Note> note;
    if (id) {
        // An unknown id is a failure, whereas an unknown title below makes a new note.
        note = db->fetchNote(*id);
        if (!note)
            throw CommandFailure(QStringLiteral("no note with id %1").arg(*id));
    } else {
        // Titles need not be unique: the first match in the order of fetchAllNotes() wins. The
        // note is then fetched again by its id, just as with --id.
        for (const Note &live : db->fetchAllNotes()) {
            if (live.title == *title) {
                note = db->fetchNote(*live.id);
                break;
            }
        }
        // A new note gets its id from the same write that stores its items.
        if (!note)
            note = Note(*title, db->clock());
    }
    // Without --ttl-days the note's two expiry fields are left as they were; with it, expiry is
    // also switched on.
    if (ttlDays) {
        note->ttlEnabled = true;
        note->ttlDays = ttlDays;
    }
    SyncEngine engine(PrefixMapping::defaults());
    // The sync runs first, as an argument of store(). A new note has no id yet, so the sync is
    // given 0 in its place.
    engine.store(*db, *note, engine.sync(note->id.value_or(0), text, locked, blocksDisabled, inlineDisabled));
    // Relies on store() having put the id into the note, since *note->id on an empty optional is
    // undefined. The query does not filter, so items marked as removed or ignored are printed too,
    // and id settles the order of items with an equal sortOrder.
    const QList<Row> rows = db->dbQueue().read([&](Connection &c) {
        return c.fetchAll(QStringLiteral("SELECT * FROM noteItem WHERE noteId = ? ORDER BY sortOrder, id"),
                          {*note->id});
    });
    for (const Row &row : rows)
        writeLine(format.toJson(itemRecord(NoteItem::fromRow(row))));
    return 0;
}

int runNotes(Args &args)
{
    // The flag is worded in the negative, so its value is turned around for noteJson().
    const bool withUuid = !args.flag(QStringLiteral("--no-uuid"));
    const Clock &clock = clockOption(args);
    args.finish();
    auto db = openDatabase(clock);
    for (const Note &note : db->fetchAllNotes())
        writeLine(noteJson(note, withUuid));
    return 0;
}

// Prints the number that trashExpiredNotes() returns. What counts as expired is measured against
// the clock passed to the database, so --now can move that moment.
int runTrashExpired(Args &args)
{
    const Clock &clock = clockOption(args);
    args.finish();
    auto db = openDatabase(clock);
    writeLine(QString::number(db->trashExpiredNotes()));
    return 0;
}

// Works like runTrashExpired, but for the step after it: this one deletes notes for good.
int runPurgeTrash(Args &args)
{
    const Clock &clock = clockOption(args);
    args.finish();
    auto db = openDatabase(clock);
    writeLine(QString::number(db->purgeExpiredTrash()));
    return 0;
}

// The help text for sync is joined from RecordFormat's own usage and help, so its options are
// described in one place.
const CommandRegistrar storageCommands{
    {QStringLiteral("db-init"), QStringLiteral("db-init                open (create and migrate) the database"), runDbInit},
    {QStringLiteral("sync"),
     QStringLiteral("sync (--title TITLE | --id N) [--ttl-days N] [--locked NAME,NAME] [--blocks-disabled] "
                    "[--inline-disabled] [--now DATE] ") +
         RecordFormat::usage(true) +
         QStringLiteral("\n                         note text on stdin -> stored item rows, one JSON object each") +
         RecordFormat::help(true),
     runSync},
    {QStringLiteral("notes"), QStringLiteral("notes [--no-uuid] [--now DATE]  -> live notes, one JSON object each"),
     runNotes},
    {QStringLiteral("trash-expired"),
     QStringLiteral("trash-expired [--now DATE]  -> count of notes moved to the trash"), runTrashExpired},
    {QStringLiteral("purge-trash"), QStringLiteral("purge-trash [--now DATE]    -> count of notes deleted for good"),
     runPurgeTrash},
};

} // namespace
} // namespace tessaly::dev

// Syncing and storing a 5,000-line note, side by side with the floor: the
// same rows inserted by one plain prepared statement in one transaction on a
// connection with the same settings. Targets: sync and store within 3x the
// floor; a second sync of unchanged text (no item write) under 10 ms. Also
// reports fetchItems of 5,000 items and fetchAllNotes of 10,000 notes.
// Run by hand: build/bench/bench_storage

#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/InlineFormatter.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace tessaly;

namespace {

// A note as people write them: sections of tasks and notes, some done,
// some moved, a code block now and then.
QString generatedNote(int lines)
{
    // Whole sections of 19 lines are appended, 22 in every tenth one for its code block. The same
    // count gives the same text on every run, so figures from two runs can be compared.
    QStringList out;
    int section = 0;
    while (out.size() < lines) {
        out << QStringLiteral("# Section %1").arg(++section);
        for (int i = 0; i < 12 && out.size() < lines; ++i)
            out << QStringLiteral("+ task %1 of section %2 with some words").arg(i).arg(section);
        out << QStringLiteral("* a bullet about *this* and `that`") << QStringLiteral("! a highlight worth keeping")
            << QStringLiteral("Plain words for context, nothing special.") << QStringLiteral("- task 3 of section %1").arg(section)
            << QStringLiteral("- task 7 of section %1").arg(section) << QStringLiteral("= 2 * 21");
        if (section % 10 == 0)
            out << QStringLiteral("```cpp") << QStringLiteral("int x = %1;").arg(section) << QStringLiteral("```");
    }
    // Only the task loop watches the size, so the last section can run past the end. For 5,000
    // lines, 259 sections give 4,996; section 260 adds its heading and three tasks, then nine more
    // lines, and the 5,009 are cut back here. The cut may fall anywhere, even inside a code block.
    out.resize(lines);
    return out.join(QLatin1Char('\n'));
}

// Takes a copy, so the sort leaves the caller's order alone. An even count yields the upper of the
// two middle values, and at least one value is required.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts the calling thread alone: work handed to another thread would show in the wall time but
// not here.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Median wall time of a few rounds; the median processor time of the same
// rounds is kept too, since it tells more on a machine busy with other work.
// (Waiting for the disk shows in wall time only.)
struct Timing {
    // Both in milliseconds. Each is a median of its own, so the two may come from different
    // rounds.
    double wall = 0, cpu = 0;
};

// Each round starts from the state the one before left, so the work must be repeatable. There is
// no warm-up round; with nine rounds the fifth smallest time is taken, which keeps one slow first
// round out of the result.
Timing timeMs(const std::function<void()> &run, int rounds = 9)
{
    std::vector<double> times, cpu;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    return {median(times), median(cpu)};
}

// Serves exec, prepare and step alike, which is why DONE and ROW pass as well as OK. Anything else
// ends the program, since a floor with failed statements would be no measure.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The floor: delete and re-insert the rows with one prepared statement in
// one transaction, straight on the C API.
Timing floorMs(const QString &path, qint64 noteId, const QList<NoteItem> &items)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    // Foreign keys and the synchronous level belong to a connection, not to the file, so this one
    // has to set them for itself before the timing starts.
    for (const char *pragma : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL"})
        check(sqlite3_exec(db, pragma, nullptr, nullptr, nullptr), db);
    const Timing ms = timeMs([&] {
        // Takes the write lock at once instead of at the first change. No busy timeout is set on
        // this connection, so a write still open on another one would end the run here.
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        sqlite3_stmt *del = nullptr;
        // Part of every round, so each inserts into a note without rows. Without it nine rounds
        // would pile up nine copies of the items.
        check(sqlite3_prepare_v2(db, "DELETE FROM noteItem WHERE noteId = ?", -1, &del, nullptr), db);
        sqlite3_bind_int64(del, 1, noteId);
        check(sqlite3_step(del), db);
        sqlite3_finalize(del);
        sqlite3_stmt *ins = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO noteItem (noteId, type, content, isCompleted, isRemoved, sectionHeading, "
                                 "sortOrder, lineNumber, isIgnored, isBlock, blockGroupId, blockName, languageHint, "
                                 "indentLevel, calloutId) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                 -1, &ins, nullptr),
              db);
        // An absent value becomes NULL, while a present but empty string is stored as empty text.
        auto text = [&](int i, const std::optional<QString> &s) {
            if (!s) {
                sqlite3_bind_null(ins, i);
                return;
            }
            const QByteArray u = s->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes now: the array they lie in is gone when
            // the lambda returns, before the statement is stepped.
            sqlite3_bind_text(ins, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        };
        for (const NoteItem &item : items) {
            // A stepped statement must be reset before it can be bound again. The reset keeps the
            // old bindings, so all 15 parameters are bound anew for each item; one left out would
            // carry over the previous item's value.
            sqlite3_reset(ins);
            sqlite3_bind_int64(ins, 1, noteId);
            text(2, item.type.rawValue());
            text(3, item.content);
            sqlite3_bind_int(ins, 4, item.isCompleted);
            sqlite3_bind_int(ins, 5, item.isRemoved);
            text(6, item.sectionHeading);
            sqlite3_bind_int64(ins, 7, item.sortOrder);
            sqlite3_bind_int64(ins, 8, item.lineNumber);
            sqlite3_bind_int(ins, 9, item.isIgnored);
            sqlite3_bind_int(ins, 10, item.isBlock);
            text(11, item.blockGroupId);
            text(12, item.blockName);
            text(13, item.languageHint);
            sqlite3_bind_int64(ins, 14, item.indentLevel);
            text(15, item.calloutId);
            check(sqlite3_step(ins), db);
        }
        sqlite3_finalize(ins);
        // The wait for the disk falls mostly here, inside the timed round, and shows in the wall
        // time rather than the processor time.
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    });
    // Each round finalizes both its statements; with one left over, sqlite3_close would refuse to
    // close the connection.
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString text = generatedNote(5000);

    // Sync and store: parse, block grouping, matching, hash, one write.
    Timing parseOnly, groupOnly, tokenizeOnly, syncStore, floor, unchangedSync, unchangedSave, syncOnly, fetchItems;
    qsizetype itemCount = 0;
    {
        // This database stays open until the end of the block, also while the floor works on the
        // same file through its own connection.
        AppDatabase db(dir.filePath(QStringLiteral("sync.sqlite")));
        Note note(QStringLiteral("Bench"));
        note.rawText = text;
        db.saveNote(note);
        const qint64 id = *note.id;
        QList<NoteItem> items;
        // A new engine each round, so none profits from an earlier one. The items of the last
        // round are kept for the tokenizer and the floor below.
        syncOnly = timeMs([&] {
            SyncEngine engine(PrefixMapping::defaults());
            items = engine.sync(id, text, {}, false, false).items;
        });
        itemCount = items.size();
        const MarkupParser parser(PrefixMapping::defaults());
        QList<ParsedLine> parsed;
        parseOnly = timeMs([&] { parsed = parser.parse(text, {}, false); });
        // Works on the lines left by the last parse round, so the parse has to be timed first.
        groupOnly = timeMs([&] { BlockParser().process(parsed, {}, false); });
        const FuzzyMatcher matcher;
        // The figure includes the inline formatting pass that gives each item's plain text, not
        // tokenizing alone.
        tokenizeOnly = timeMs([&] {
            for (const NoteItem &item : items)
                matcher.tokenize(InlineFormatter::parse(item.content).text);
        });
        syncStore = timeMs([&] {
            SyncEngine engine(PrefixMapping::defaults()); // a fresh engine always writes the items
            engine.store(db, note, engine.sync(id, text, {}, false, false));
        });
        SyncEngine engine(PrefixMapping::defaults());
        // An untimed pass that gives this engine its first sight of the text. The two timings
        // after it reuse the engine and depend on that.
        engine.store(db, note, engine.sync(id, text, {}, false, false));
        unchangedSync = timeMs([&] {
            if (engine.sync(id, text, {}, false, false).changed)
                std::puts("unexpected change");
        });
        unchangedSave = timeMs([&] { engine.store(db, note, engine.sync(id, text, {}, false, false)); });
        fetchItems = timeMs([&] { db.fetchItems(id); });
        // Comes last because it deletes and replaces the note's rows: fetchItems above still reads
        // those the engine stored.
        floor = floorMs(dir.filePath(QStringLiteral("sync.sqlite")), id, items);
    }

    // fetchAllNotes over 10,000 notes of about 5 KB each.
    Timing fetchAll;
    {
        AppDatabase db(dir.filePath(QStringLiteral("notes.sqlite")));
        const QString body = generatedNote(120).left(5000);
        db.dbQueue().write([&](Connection &c) {
            Statement insert = c.prepare(QStringLiteral(
                "INSERT INTO note (uuid, title, rawText, createdAt, updatedAt, isPinned) VALUES (?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < 10000; ++i) {
                // The day runs from 01 to 28 and starts over, so every date is valid: i = 27 gives
                // 28, i = 28 gives 01. Every fiftieth note is pinned, 200 in all.
                insert.execute({Note::newUuid(), QStringLiteral("Note %1").arg(i), body,
                                QStringLiteral("2026-01-01 00:00:00.000"),
                                QStringLiteral("2026-01-%1 00:00:00.000").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                                i % 50 == 0});
            }
        });
        fetchAll = timeMs([&] { db.fetchAllNotes(); }, 5);
    }

    auto line = [](const char *what, Timing t, const char *note = "") {
        std::printf("%-44s %8.2f ms wall %8.2f ms cpu  %s\n", what, t.wall, t.cpu, note);
    };
    std::printf("note: 5000 lines, %lld items\n", static_cast<long long>(itemCount));
    line("sync only (parse, group, match, hash)", syncOnly);
    line("  of which parse", parseOnly);
    line("  of which block grouping", groupOnly);
    line("  (tokenize() of every item, for scale)", tokenizeOnly);
    line("floor: plain prepared insert, one commit", floor);
    line("sync + store, items written", syncStore, "(target <= 3x the floor)");
    // Wall times are compared, so both sides include their commits: 50 ms against a floor of 20 ms
    // prints 2.50x. A missed target is only printed and leaves the exit code at 0.
    std::printf("  ratio to the floor: %.2fx wall\n", syncStore.wall / floor.wall);
    line("second sync, unchanged text", unchangedSync, "(target < 10 ms)");
    line("second sync, unchanged, + store (row only)", unchangedSave);
    line("fetchItems", fetchItems);
    line("fetchAllNotes, 10000 notes of 5 KB", fetchAll);
    return 0;
}

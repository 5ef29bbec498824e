// The note browser's commands over the database and settings at their usual
// places, through the same note list model the window uses.

#include "DevCommand.h"
#include "NoteRecord.h"

#include "TessalyCore/JsonWriter.h"
#include "browser/NoteListViewModel.h"
#include "browser/RelativeAgeText.h"
#include "browser/SearchQuery.h"
#include "browser/TTLManager.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace tessaly::dev {
namespace {

// Drives the note browser's model without a window and prints what comes of it as lines of JSON.
// The note commands read their arguments first, then build a BrowserSession, call the model or the
// sweep, and read the result back from the database or the model. A UsageError from an argument is
// thrown before the database is opened. Commands that list notes must wait for the model's first
// delivery before reading it. The age command needs no session and works on standard input alone.
qint64 idArgument(Args &args)
{
    const QString text = args.positional(QStringLiteral("ID"));
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("ID: not a whole number: %1").arg(text));
    return id;
}

// A window's worth of services: the database, the settings, the clock and,
// with --vault, the vault folder (its side folders created).
struct BrowserSession {
    // The order of these three members matters: the context holds on to the database and the model
    // is built on the context, so they are constructed from top to bottom and destroyed in
    // reverse.
    std::unique_ptr<AppDatabase> database;
    WindowContext context;
    NoteListViewModel model;

    // The clock goes both to the database and to the vault's echo tracker, so a time given with
    // --now reaches both.
    BrowserSession(const Clock &clock, const std::optional<QString> &vaultPath)
        : database(AppDatabase::openOrExit(AppPaths::databaseFile(), clock))
        , context(*database, Settings::shared())
        , model(context)
    {
        // The vault is put into the context before observing starts. Without the option the
        // session runs with no vault set here.
        if (vaultPath) {
            auto vault = std::make_shared<VaultManager>(QDir(*vaultPath).absolutePath(),
                                                        std::make_shared<WriteEchoTracker>(clock));
            vault->ensureDirectories();
            context.setVault(std::move(vault));
        }
        model.startObserving();
    }
    // The live list as the model shows it, after its first delivery.
    void awaitNotes()
    {
        // The local loop runs until notesChanged quits it, and nothing else ends it. Call this
        // right after construction, before other code runs the event loop: a delivery made earlier
        // would go unheard and the wait would not end.
        QEventLoop loop;
        QObject::connect(&model, &NoteListViewModel::notesChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
    void printNote(qint64 id)
    {
        // The note is read afresh from the database rather than from the model's list, so the line
        // shows what was stored. An ID with no note prints null.
        const std::optional<Note> note = database->fetchNote(id);
        writeLine(note ? noteJson(*note) : QStringLiteral("null"));
    }
};

// The folder must already exist, because the session only creates the folders inside it. A missing
// path, a plain file and an empty text all fail isDir() and are refused; leaving the option out is
// fine and gives no vault.
std::optional<QString> vaultOption(Args &args)
{
    const auto path = args.option(QStringLiteral("--vault"));
    if (path && !QFileInfo(*path).isDir())
        throw UsageError(QStringLiteral("--vault: not a folder: %1").arg(*path));
    return path;
}

int runNoteCreate(Args &args)
{
    const auto title = args.option(QStringLiteral("--title"));
    const auto vault = vaultOption(args);
    const Clock &clock = clockOption(args);
    args.finish();
    BrowserSession session(clock, vault);
    // The title is passed on as an optional, so the model can tell a title left out from an empty
    // one. On failure the throw comes before anything is printed.
    if (!session.model.createNote(title))
        throw CommandFailure(QStringLiteral("the note could not be created"));
    // This relies on createNote leaving the new note selected: the selection is the only way the
    // new ID is learnt here.
    session.printNote(*session.model.selectedNoteId());
    return 0;
}

// note-pin, note-delete, note-restore and note-rename: the command, then the
// note as it is afterwards.
int runNoteCommand(Args &args, const std::function<void(NoteListViewModel &, qint64, const QString &)> &command,
                   bool takesTitle)
{
    // Positional arguments are taken in the order of the usage text, ID before TITLE. For commands
    // without a title a second word is not consumed here.
    const qint64 id = idArgument(args);
    const QString title = takesTitle ? args.positional(QStringLiteral("TITLE")) : QString();
    const auto vault = vaultOption(args);
    const Clock &clock = clockOption(args);
    args.finish();
    BrowserSession session(clock, vault);
    // An unknown ID skips the command but is no error: with no note 99, "note-pin 99" prints null
    // and returns 0.
    if (session.database->fetchNote(id))
        command(session.model, id, title);
    session.printNote(id);
    return 0;
}

int runEmptyTrash(Args &args)
{
    const auto vault = vaultOption(args);
    args.finish();
    BrowserSession session(Clock::system(), vault);
    // The number deleted is the difference between two counts of the trash, so it tells what
    // really went: 5 notes before and 0 after give 5, and 5 before and 2 after give 3.
    const qint64 before = session.database->fetchTrashedNotes().size();
    session.model.emptyTrash();
    const qint64 after = session.database->fetchTrashedNotes().size();
    writeLine(JsonWriter().add(QStringLiteral("deleted"), before - after).toString());
    return 0;
}

int runTrash(Args &args)
{
    args.finish();
    auto database = AppDatabase::openOrExit(AppPaths::databaseFile());
    // Each trashed note is fetched again by its ID, so its line is built from the same record that
    // printNote uses. An empty trash prints no line at all.
    for (const Note &note : database->fetchTrashedNotes())
        writeLine(noteJson(*database->fetchNote(*note.id)));
    return 0;
}

int runNoteSections(Args &args)
{
    const Clock &clock = clockOption(args);
    args.finish();
    BrowserSession session(clock, std::nullopt);
    // The sections are made from the model's live list, which arrives through the event loop, so
    // the wait has to come before groupedNotes().
    session.awaitNotes();
    for (const NoteSectionGroup &group : session.model.groupedNotes()) {
        QStringList ids;
        QStringList titles;
        for (const Note &note : group.notes) {
            ids << QString::number(*note.id);
            titles << note.title;
        }
        // The IDs are joined as bare numbers and the titles go through the writer's quoting. Both
        // arrays keep the order of the group, so the entry at one position in each belongs to the
        // same note: notes 3 and 7 give "ids":[3,7] with their titles in that order.
        writeLine(JsonWriter()
                      .add(QStringLiteral("section"), rawValue(group.section))
                      .addRaw(QStringLiteral("ids"), QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']'))
                      .addRaw(QStringLiteral("titles"), JsonWriter::array(titles))
                      .toString());
    }
    return 0;
}

int runSearch(Args &args)
{
    const QString query = args.positional(QStringLiteral("QUERY"));
    args.finish();
    BrowserSession session(Clock::system(), std::nullopt);
    session.awaitNotes();
    // Search mode is switched on before the query is set, and the filtered notes are read only
    // after both.
    session.model.setSearching(true);
    session.model.setSearchQuery(query);
    for (const Note &note : session.model.filteredNotes()) {
        const NoteListViewModel::SearchSnippet snippet = session.model.searchSnippet(note);
        QStringList runs;
        // Each run is written as a pair of text and flag, so an emphasised "milk" becomes
        // ["milk",true]. A note without a snippet keeps its line and gets an empty list of runs.
        if (snippet.snippet) {
            for (const SearchQuery::Run &run : SearchQuery::emphasisRuns(*snippet.snippet, query))
                runs << QLatin1Char('[') + JsonWriter::quoted(run.text) + QLatin1Char(',')
                            + (run.emphasised ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(']');
        }
        writeLine(JsonWriter()
                      .add(QStringLiteral("id"), note.id)
                      .add(QStringLiteral("title"), note.title)
                      .add(QStringLiteral("snippet"), snippet.snippet)
                      .add(QStringLiteral("matchCount"), snippet.matchCount)
                      .addRaw(QStringLiteral("runs"), QLatin1Char('[') + runs.join(QLatin1Char(',')) + QLatin1Char(']'))
                      .toString());
    }
    return 0;
}

// A line that is no age is reported on standard error and gives an empty
// line, so that the output stays line for line with the input; the others
// are still answered, and the status is 2 when one was bad.
int runRelativeAge(Args &args)
{
    args.finish();
    const QStringList lines = readStdinText().split(QLatin1Char('\n'));
    // One moment is taken for the whole input, so equal ages give equal texts however long the
    // reading takes.
    const QDateTime now = Clock::system().now();
    bool allRead = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // Splitting "60\n" gives "60" and an empty last piece, which is no line of its own. An
        // empty line further up is still reported as bad.
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        bool ok = false;
        const double age = line.toDouble(&ok);
        if (!ok || !std::isfinite(age) || std::abs(age) > 1e13) {
            std::fprintf(stderr, "tessaly-dev relative-age: line %lld: not an age in seconds: %s\n",
                         static_cast<long long>(i + 1), qUtf8Printable(line));
            writeLine(QString());
            allRead = false;
            continue;
        }
        // The age is turned into a moment before now: 90.5 becomes 90500 ms back. A negative age
        // lands in the future.
        writeLine(relativeAgeText(now.addMSecs(-qint64(age * 1000)), now));
    }
    return allRead ? 0 : 2;
}

int runTtlSweep(Args &args)
{
    const auto vault = vaultOption(args);
    const Clock &clock = clockOption(args);
    args.finish();
    BrowserSession session(clock, vault);
    // The sweep gets only the context's keeper and no clock of its own; the time from --now went
    // in when the session was built.
    const TTLManager::Result result = TTLManager::sweep(session.context.keeper());
    writeLine(JsonWriter()
                  .add(QStringLiteral("trashed"), result.trashed)
                  .add(QStringLiteral("purged"), result.purged)
                  .toString());
    return 0;
}

// This has to stand above the registrar: objects in one source file are initialised from top to
// bottom, and the usage texts below are joined from it.
const QString vaultNow = QStringLiteral("[--vault DIR] [--now DATE]");

const CommandRegistrar browserCommands{
    {QStringLiteral("note-create"),
     QStringLiteral("note-create [--title TEXT] ") + vaultNow + QStringLiteral("  -> the new note"), runNoteCreate},
    {QStringLiteral("note-pin"), QStringLiteral("note-pin ID ") + vaultNow + QStringLiteral("  -> the note, or null"),
     [](Args &args) {
         // The title parameter is there only to fit the shared signature; with takesTitle false it
         // is an empty string.
         return runNoteCommand(args, [](NoteListViewModel &m, qint64 id, const QString &) { m.togglePin(id); }, false);
     }},
    {QStringLiteral("note-rename"),
     QStringLiteral("note-rename ID TITLE ") + vaultNow + QStringLiteral("  -> the note, or null"),
     [](Args &args) {
         return runNoteCommand(
             args, [](NoteListViewModel &m, qint64 id, const QString &title) { m.renameNote(id, title); }, true);
     }},
    {QStringLiteral("note-delete"),
     QStringLiteral("note-delete ID ") + vaultNow + QStringLiteral("  -> the note, or null"),
     [](Args &args) {
         return runNoteCommand(args, [](NoteListViewModel &m, qint64 id, const QString &) { m.deleteNote(id); }, false);
     }},
    {QStringLiteral("note-restore"),
     QStringLiteral("note-restore ID ") + vaultNow + QStringLiteral("  -> the note, or null"),
     [](Args &args) {
         return runNoteCommand(args, [](NoteListViewModel &m, qint64 id, const QString &) { m.restoreNote(id); },
                               false);
     }},
    {QStringLiteral("empty-trash"), QStringLiteral("empty-trash [--vault DIR]  -> {\"deleted\":N}"), runEmptyTrash},
    {QStringLiteral("trash"), QStringLiteral("trash                  -> trashed notes, most recently trashed first"),
     runTrash},
    {QStringLiteral("note-sections"),
     QStringLiteral("note-sections [--now DATE]  -> one line per non-empty date section (zone: TZ)"), runNoteSections},
    {QStringLiteral("search"), QStringLiteral("search QUERY           -> the browser's search results with snippets"),
     runSearch},
    {QStringLiteral("relative-age"),
     QStringLiteral("relative-age           ages in seconds on stdin -> one age text per line; a line that is\n"
                    "                         none: an empty line, reported on stderr, status 2"), runRelativeAge},
    {QStringLiteral("ttl-sweep"),
     QStringLiteral("ttl-sweep ") + vaultNow + QStringLiteral("  -> {\"trashed\":N,\"purged\":M}"), runTtlSweep},
};

} // namespace
} // namespace tessaly::dev

/*
 * Answers requests about notes that arrive over D-Bus. A bus slot passes its arguments to
 * answerOnBus(), which delays the reply and hands them to call(), where a table gives the member
 * to run. That member either finishes at once or captures what it needs and works in m_pool, its
 * reply then being queued back to this object's thread. run() turns URLActionError and
 * DatabaseError into error replies. registerOn() has to succeed before the slots can be reached,
 * since it also stores the connection that replies are sent on.
 */
#include "AutomationService.h"

#include "AutomationNotes.h"
#include "NoteContentConversion.h"
#include "URLActionError.h"
#include "URLActionHandler.h"

#include "capture/CapturedText.h"
#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"

#include "TessalyCore/JsonWriter.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QMetaObject>
#include <QThreadPool>

namespace tessaly {

namespace {

using Reply = AutomationService::Reply;

Reply text(const QString &value) { return Reply{value, {}, {}}; }
// No text at all, unlike text() with an empty string: answerOnBus() sends this as a reply without
// a value, but an empty note's text as a string.
Reply nothing() { return Reply{}; }
Reply error(const QString &name, const QString &message) { return Reply{std::nullopt, name, message}; }

// Throws rather than returning none, so it belongs inside work given to run(), which makes the
// error reply.
Note lookUp(AppDatabase &database, const QString &uuid)
{
    std::optional<Note> note = database.fetchNoteByUUID(uuid);
    if (!note)
        throw URLActionError(URLActionError::Kind::noteNotFound);
    return *note;
}

constexpr int suggestionCount = 10;

} // namespace

AutomationService::AutomationService(AppDatabase &database, URLActionHandler &handler,
                                     std::function<TypeOptionsProvider::Choices()> choices, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_handler(handler)
    , m_choices(std::move(choices))
    , m_conversions{&NoteContentConversion::noteMarkdown, &NoteContentConversion::noteHTML}
    , m_pool(std::make_unique<QThreadPool>())
{
}

// addTextToNote() is such a method: its worker blocks until a lambda has run on the service's
// thread, so one unbroken wait here would never end.
AutomationService::~AutomationService()
{
    // A method still running may be waiting for this thread: keep the
    // event loop turning until every one has finished.
    while (!m_pool->waitForDone(10))
        QCoreApplication::processEvents();
}

// A bus call cannot leave an argument out, so an empty string counts as not given; callers then
// supply their default with value_or().
std::optional<QString> AutomationService::given(const QString &argument)
{
    return argument.isEmpty() ? std::nullopt : std::optional<QString>(argument);
}

// Used on pool threads by inBackground() and in place by openOrSearch(). Only the two types below
// are caught, so work must let no other exception escape.
Reply AutomationService::run(const Work &work)
{
    try {
        return work();
    } catch (const URLActionError &failure) {
        if (failure.kind() == URLActionError::Kind::textTooLarge)
            return error(invalidArgsError, failure.message());
        if (failure.kind() == URLActionError::Kind::noDatabaseAvailable)
            return error(failedError, failure.message());
        // The remaining kinds are all reported as a missing note, so a new kind with another
        // meaning needs its own branch above.
        return error(noteNotFoundError, failure.message());
    } catch (const DatabaseError &failure) {
        return error(failedError, failure.message());
    }
}

// Lets a caller that wants no answer pass an empty done.
void AutomationService::finish(Done done, const Reply &reply)
{
    if (done)
        done(reply);
}

void AutomationService::inBackground(Work work, Done done)
{
    // Calls may overlap in the pool, so answers can come back in another order than the calls were
    // made.
    m_pool->start([this, work = std::move(work), done = std::move(done)] {
        const Reply reply = run(work);
        // Queued to this object, so done runs on the service's thread whichever pool thread did
        // the work. Both values are captured by copy because the outer lambda may be gone by then.
        QMetaObject::invokeMethod(this, [this, done, reply] { finish(done, reply); }, Qt::QueuedConnection);
    });
}

void AutomationService::call(const QString &method, const QStringList &arguments, Done done)
{
    // Each method, the number of arguments it takes (none: any), and the
    // member that runs it.
    struct Method {
        QLatin1StringView name;
        std::optional<qsizetype> argumentCount;
        // The method name is passed along because listNotes() and openOrSearch() each serve two
        // names and branch on it.
        void (AutomationService::*run)(const QString &method, const QStringList &arguments, Done done);
    };
    static const Method methods[] = {
        {QLatin1StringView("CreateNote"), 3, &AutomationService::createNote},
        {QLatin1StringView("AddTextToNote"), 3, &AutomationService::addTextToNote},
        {QLatin1StringView("GetNoteContent"), 2, &AutomationService::getNoteContent},
        {QLatin1StringView("ListNotes"), 1, &AutomationService::listNotes},
        {QLatin1StringView("EntitiesMatching"), 1, &AutomationService::listNotes},
        {QLatin1StringView("EntitiesForIds"), std::nullopt, &AutomationService::entitiesForIds},
        {QLatin1StringView("SuggestedEntities"), 0, &AutomationService::suggestedEntities},
        {QLatin1StringView("DefaultEntity"), 0, &AutomationService::defaultEntity},
        {QLatin1StringView("TypeOptions"), 0, &AutomationService::typeOptions},
        {QLatin1StringView("OpenNote"), 1, &AutomationService::openOrSearch},
        {QLatin1StringView("SearchNotes"), 1, &AutomationService::openOrSearch},
    };
    for (const Method &known : methods) {
        if (method != known.name)
            continue;
        // Members index their arguments without checking the size, so a wrong count has to stop
        // here: CreateNote with two strings is answered with "CreateNote takes 3 arguments" and
        // never reaches arguments.at(2).
        if (known.argumentCount && arguments.size() != *known.argumentCount) {
            finish(done, error(invalidArgsError,
                               QStringLiteral("%1 takes %2 arguments").arg(method).arg(*known.argumentCount)));
            return;
        }
        (this->*known.run)(method, arguments, std::move(done));
        return;
    }
    finish(done, error(invalidArgsError, QStringLiteral("Unknown method: ") + method));
}

void AutomationService::createNote(const QString &, const QStringList &arguments, Done done)
{
    AppDatabase &database = m_database;
    const QString title = AutomationNotes::cleanTitle(given(arguments.at(0)).value_or(QStringLiteral("Untitled")));
    const QString body = arguments.at(1);
    if (const std::optional<QString> refusal = TextLimit::refusal(body)) {
        finish(done, error(invalidArgsError, TextLimit::message(*refusal)));
        return;
    }
    const std::optional<QString> type = given(arguments.at(2));
    // The choices and the vault are fetched before the pool takes over, so the worker calls
    // neither m_choices nor m_handler. The shared pointer keeps the vault alive until the file is
    // written, even if the handler lets go of it meanwhile.
    const TypeOptionsProvider::Choices choices = m_choices();
    const std::shared_ptr<VaultManager> vault = m_handler.vaultManager();
    inBackground(
        [&database, title, body, type, choices, vault] {
            QString content;
            if (!body.isEmpty()) {
                // A type that has a prefix puts it and one space before the body: prefix "#" and
                // body "milk" would give "# milk". An empty body skips this, so a note never
                // starts out with a lone prefix.
                const std::optional<QString> prefix = TypeOptionsProvider::prefixForTypeOption(type, choices);
                content = prefix ? *prefix + QLatin1Char(' ') + body : body;
            }
            const Note note = AutomationNotes::createNote(
                database, VaultMigrator::availableTitle(database, title, std::nullopt, vault.get()), content, choices.mapping);
            // The row is stored by now, and mirror() logs a VaultError instead of passing it on,
            // so the sender still gets the new note's id when only the file failed.
            AutomationNotes::mirror(note, database, vault.get(), log::automation());
            return text(AutomationNotes::noteJson(note, QStringLiteral("id")));
        },
        std::move(done));
}

void AutomationService::addTextToNote(const QString &, const QStringList &arguments, Done done)
{
    AppDatabase &database = m_database;
    const QString uuid = arguments.at(0);
    // Tested before wrapping, since an added prefix could hide that the text is missing.
    if (arguments.at(1).isEmpty()) {
        finish(done, error(invalidArgsError, QStringLiteral("Missing required parameter: text")));
        return;
    }
    const TypeOptionsProvider::Choices choices = m_choices();
    const std::optional<QString> prefix = TypeOptionsProvider::prefixForTypeOption(given(arguments.at(2)), choices);
    const QString markup = prefix ? wrapCapturedText(arguments.at(1), *prefix) : arguments.at(1);
    // Checked after wrapping, so that whatever the prefix adds counts towards the limit too.
    if (const std::optional<QString> refusal = TextLimit::refusal(markup)) {
        finish(done, error(invalidArgsError, TextLimit::message(*refusal)));
        return;
    }
    inBackground(
        [this, &database, uuid, markup, choices] {
            // Its id only: a call waiting for its turn holds no copy of a
            // long note's text.
            const std::optional<Note> note = database.fetchListedNoteByUUID(uuid);
            if (!note)
                throw URLActionError(URLActionError::Kind::noteNotFound);
            // The keeper gives it to the windows showing the note, as if
            // typed, or to its row and file; the answer waits for the store,
            // which a window leaves to this thread: the window goes on
            // while a long note's row is written.
            VaultKeeper::Appended appended;
            // This pool thread waits until the lambda has run on the service's thread, which is
            // why capturing its locals by reference works. The same call made from the service's
            // own thread would deadlock.
            QMetaObject::invokeMethod(
                this,
                [&] {
                    appended = VaultKeeper::of(database)->append(*note->id, markup, choices.mapping,
                                                                 VaultKeeper::StoreLanding::byCaller);
                },
                Qt::BlockingQueuedConnection);
            // Carries out the store that StoreLanding::byCaller left to this thread. It has to
            // come before requireStored(), which judges the outcome.
            appended.landStore();
            AutomationNotes::requireStored(appended, *note->id, log::automation());
            return nothing();
        },
        std::move(done));
}

void AutomationService::getNoteContent(const QString &, const QStringList &arguments, Done done)
{
    AppDatabase &database = m_database;
    const QString uuid = arguments.at(0);
    const QString format = given(arguments.at(1)).value_or(QStringLiteral("raw"));
    // The comparison is case-sensitive and has no fallback: "HTML" is answered with an error
    // before any pool thread is used. Only an empty format becomes "raw".
    if (format != QLatin1String("raw") && format != QLatin1String("markdown") && format != QLatin1String("html")) {
        finish(done, error(invalidArgsError, QStringLiteral("Unknown format: ") + format));
        return;
    }
    // Copied so that the worker reads no member of the service.
    const Conversions conversions = m_conversions;
    inBackground(
        [&database, uuid, format, conversions] {
            const Note note = lookUp(database, uuid);
            if (format == QLatin1String("raw"))
                return text(note.rawText);
            // A converter that is not set fails its test here or below, and the call ends in the
            // "No conversion to" error instead of calling an empty function.
            if (format == QLatin1String("markdown") && conversions.markdown)
                return text(conversions.markdown(note.rawText));
            if (format == QLatin1String("html") && conversions.html)
                return text(conversions.html(note.rawText, note.title));
            return error(failedError, QStringLiteral("No conversion to ") + format);
        },
        std::move(done));
}

void AutomationService::listNotes(const QString &method, const QStringList &arguments, Done done)
{
    AppDatabase &database = m_database;
    const QString query = arguments.at(0);
    // Only ListNotes takes an empty query to mean all notes. EntitiesMatching with an empty text
    // goes through titlesContaining(), which finds nothing, so the answer is [].
    const bool all = method == QLatin1String("ListNotes") && query.isEmpty();
    inBackground(
        [&database, query, all] {
            QList<Note> notes = database.fetchAllNotes();
            if (!all)
                notes = AutomationNotes::titlesContaining(notes, query);
            return text(AutomationNotes::notesJson(notes, QStringLiteral("id")));
        },
        std::move(done));
}

void AutomationService::entitiesForIds(const QString &, const QStringList &arguments, Done done)
{
    AppDatabase &database = m_database;
    inBackground(
        [&database, arguments] {
            QList<Note> notes;
            // The answer follows the order of the ids. An unknown id is skipped without an error,
            // so the array can be shorter than the request, and a repeated id gives its note
            // again.
            for (const QString &uuid : arguments) {
                if (std::optional<Note> note = database.fetchNoteByUUID(uuid))
                    notes.push_back(*note);
            }
            return text(AutomationNotes::notesJson(notes, QStringLiteral("id")));
        },
        std::move(done));
}

void AutomationService::suggestedEntities(const QString &, const QStringList &, Done done)
{
    AppDatabase &database = m_database;
    inBackground(
        [&database] {
            // mid() stops at the end of the list, so three notes give three suggestions; with more
            // than ten, the first ten in fetchAllNotes() order are kept.
            return text(
                AutomationNotes::notesJson(database.fetchAllNotes().mid(0, suggestionCount), QStringLiteral("id")));
        },
        std::move(done));
}

void AutomationService::defaultEntity(const QString &, const QStringList &, Done done)
{
    AppDatabase &database = m_database;
    inBackground(
        [&database] {
            // The default of a note choice never fails: no note is null.
            try {
                const QList<Note> notes = database.fetchAllNotes();
                if (!notes.isEmpty())
                    return text(AutomationNotes::noteJson(notes.first(), QStringLiteral("id")));
            } catch (const DatabaseError &error) {
                qCWarning(log::automation, "The notes could not be read: %s", qUtf8Printable(error.description()));
            }
            // Reached both with no notes and after a failed read. The sender gets a successful
            // reply holding the JSON value null, and only the log tells the two apart.
            return text(QStringLiteral("null"));
        },
        std::move(done));
}

void AutomationService::typeOptions(const QString &, const QStringList &, Done done)
{
    // Answered in place, so done has run before call() returns.
    finish(done, text(JsonWriter::array(TypeOptionsProvider::results(m_choices()))));
}

void AutomationService::openOrSearch(const QString &method, const QStringList &arguments, Done done)
{
    const bool open = method == QLatin1String("OpenNote");
    // Works on the calling thread, as the handler is used directly. run() is still needed because
    // lookUp() throws for an unknown id; the throw leaves the lambda before bringToFront(), so a
    // failed OpenNote does not raise the window.
    finish(done, run([&] {
               if (open)
                   m_handler.setPendingSelectNoteId(lookUp(m_database, arguments.at(0)).id);
               else
                   m_handler.setPendingBrowseQuery(arguments.at(0));
               m_handler.bringToFront();
               return nothing();
           }));
}

bool AutomationService::registerOn(QDBusConnection connection)
{
    if (!connection.isConnected()) {
        qCWarning(log::automation, "No session bus, automation is off: %s",
                  qUtf8Printable(connection.lastError().message()));
        return false;
    }
    if (!connection.registerService(serviceName)) {
        qCWarning(log::automation, "Could not take the bus name %s: %s", qUtf8Printable(serviceName),
                  qUtf8Printable(connection.lastError().message()));
        return false;
    }
    // ExportAllSlots offers the slots under their C++ names, so renaming one changes what senders
    // must call. The trailing QDBusMessage is filled in by Qt and is not an argument on the bus.
    if (!connection.registerObject(objectPath, this, QDBusConnection::ExportAllSlots)) {
        qCWarning(log::automation, "Could not offer %s on the bus: %s", qUtf8Printable(objectPath),
                  qUtf8Printable(connection.lastError().message()));
        // Gives the name back, so it does not stay taken by a service that offers no object. The
        // warning comes first because lastError() may change with the next call on the connection.
        connection.unregisterService(serviceName);
        return false;
    }
    // Kept only once both registrations have succeeded.
    m_connection = connection;
    return true;
}

void AutomationService::answerOnBus(const QString &method, const QStringList &arguments, const QDBusMessage &message)
{
    // Must be set before the slot returns; otherwise Qt sends the slot's own return value as the
    // reply, ahead of the real answer.
    message.setDelayedReply(true);
    QDBusConnection connection = m_connection;
    // The callback holds its own copies of the connection and the message, since it may run long
    // after the slot has returned.
    call(method, arguments, [connection, message](const Reply &reply) mutable {
        if (reply.isError())
            connection.send(message.createErrorReply(reply.errorName, reply.errorMessage));
        else if (reply.text)
            connection.send(message.createReply(*reply.text));
        else
            connection.send(message.createReply());
    });
}

// The empty string returned here, and by the other slots with a QString result, is discarded
// because the reply is delayed. The return type still matters: it tells the bus that the method
// yields a string.
QString AutomationService::CreateNote(const QString &title, const QString &text, const QString &type,
                                      const QDBusMessage &message)
{
    answerOnBus(QStringLiteral("CreateNote"), {title, text, type}, message);
    return {};
}

void AutomationService::OpenNote(const QString &id, const QDBusMessage &message)
{
    answerOnBus(QStringLiteral("OpenNote"), {id}, message);
}

void AutomationService::AddTextToNote(const QString &id, const QString &text, const QString &type,
                                      const QDBusMessage &message)
{
    // The order has to match the indexes addTextToNote() reads: 0 the id, 1 the text, 2 the type.
    answerOnBus(QStringLiteral("AddTextToNote"), {id, text, type}, message);
}

QString AutomationService::GetNoteContent(const QString &id, const QString &format, const QDBusMessage &message)
{
    answerOnBus(QStringLiteral("GetNoteContent"), {id, format}, message);
    return {};
}

QString AutomationService::ListNotes(const QString &query, const QDBusMessage &message)
{
    answerOnBus(QStringLiteral("ListNotes"), {query}, message);
    return {};
}

void AutomationService::SearchNotes(const QString &query, const QDBusMessage &message)
{
    answerOnBus(QStringLiteral("SearchNotes"), {query}, message);
}

QString AutomationService::EntitiesForIds(const QStringList &ids, const QDBusMessage &message)
{
    // The ids are themselves the argument list, which is why the table in call() sets no count for
    // this method.
    answerOnBus(QStringLiteral("EntitiesForIds"), ids, message);
    return {};
}

QString AutomationService::SuggestedEntities(const QDBusMessage &message)
{
    answerOnBus(QStringLiteral("SuggestedEntities"), {}, message);
    return {};
}

QString AutomationService::EntitiesMatching(const QString &text, const QDBusMessage &message)
{
    answerOnBus(QStringLiteral("EntitiesMatching"), {text}, message);
    return {};
}

QString AutomationService::DefaultEntity(const QDBusMessage &message)
{
    answerOnBus(QStringLiteral("DefaultEntity"), {}, message);
    return {};
}

QString AutomationService::TypeOptions(const QDBusMessage &message)
{
    // typeOptions() finishes in place, so here the delayed reply is sent before the slot returns.
    answerOnBus(QStringLiteral("TypeOptions"), {}, message);
    return {};
}

} // namespace tessaly

#include "moc_AutomationService.cpp"

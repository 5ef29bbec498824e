// The bus actions run in process: the same code the session bus reaches,
// called without a bus.

#include "export/AutomationService.h"
#include "export/NoteContentConversion.h"

#include "capture/QuickCaptureService.h"
#include "export/URLActionHandler.h"
#include "platform/Settings.h"
#include "database/Connection.h"
#include "storage/AppDatabase.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ShowingNoteView.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;

namespace {

using Reply = AutomationService::Reply;

// Plays the main window for the URL handler: it reports the note id held in `current`, none until
// one is set, and its export and rendering members do nothing or return empty text.
class Window : public URLActionDelegate {
public:
    std::optional<qint64> current;
    std::optional<qint64> currentNoteId() const override { return current; }
    void exportCurrentNote(const std::optional<QString> &) override {}
    QString renderedMarkdown() const override { return {}; }
    QString renderedHTML() const override { return {}; }
};

// Builds the service over a real database, settings file and vault in a temporary folder of its
// own for each test. A test sends an action through call() or textOf(), then compares the reply
// with what the action left behind: the note's row, its vault file, or a request waiting in the
// handler.
class AutomationServiceTest : public ::testing::Test {
protected:
    // The handler and the keeper get the same VaultManager, so a test finds a note's file through
    // `vault` whichever of the two wrote it.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("vault"))));
        vault = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")), std::make_shared<WriteEchoTracker>());
        vault->ensureDirectories();
        handler.setVaultManager(vault);
        keeper->setVault(vault);
        handler.setCaptureService(&capture);
        handler.setDelegate(&window);
        handler.setBringMainWindowToFront([this] { ++activations; });
    }

    // An action may answer at once or later from the event loop; the loop below runs only in the
    // second case. The callback writes to a local by reference, which holds because this function
    // does not return before the reply is there. An action has to answer for the wait to end.
    Reply call(const QString &method, const QStringList &arguments = {})
    {
        std::optional<Reply> reply;
        service.call(method, arguments, [&](const Reply &r) { reply = r; });
        while (!reply)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return *reply;
    }
    QString textOf(const QString &method, const QStringList &arguments = {})
    {
        const Reply reply = call(method, arguments);
        EXPECT_FALSE(reply.isError()) << reply.errorMessage.toStdString();
        return reply.text.value_or(QStringLiteral("<none>"));
    }
    // Text that is not a JSON array, "null" included, comes out as an empty array, so a wrong
    // reply shows up as a wrong count.
    static QJsonArray array(const QString &json) { return QJsonDocument::fromJson(json.toUtf8()).array(); }
    static QStringList titles(const QString &json)
    {
        QStringList result;
        for (const QJsonValue &note : array(json))
            result << note[QStringLiteral("title")].toString();
        return result;
    }
    // Saves straight to the database instead of through the service. The copy returned carries the
    // id and uuid the tests use, but it is a snapshot: later changes to the row do not reach its
    // rawText.
    Note store(const QString &title, const QString &text = {}, bool pinned = false)
    {
        Note note(title);
        note.rawText = text;
        note.isPinned = pinned;
        db.saveNote(note);
        return note;
    }
    // Reads the row again by id, because the note passed in still holds the text it was stored
    // with. The row must exist; one in the trash is found too.
    QString textOf(const Note &note) { return db.fetchNote(*note.id)->rawText; }

    // Members are built in the order declared: the folder comes before the paths inside it,
    // settings before the database that takes its address, and the database before the keeper and
    // the service. Destruction runs backwards, so the folder is removed last.
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    // The keeper the windows would hold.
    std::shared_ptr<VaultKeeper> keeper = VaultKeeper::of(db);
    std::shared_ptr<VaultManager> vault;
    QuickCaptureService capture{settings};
    Window window;
    URLActionHandler handler;
    int activations = 0;
    // The type choices come from a function that loads them from `settings` when called, not from
    // a list fixed at construction.
    AutomationService service{db, handler, [this] {
                                  return TypeOptionsProvider::Choices::load(settings, ItemType::advancedTypes());
                              }};
};

TEST_F(AutomationServiceTest, CreateNoteAnswersTheNoteItMadeUnderAFreeTitle)
{
    const QJsonObject first = QJsonDocument::fromJson(textOf("CreateNote", {"", "", ""}).toUtf8()).object();
    // keys() returns the names sorted, so this also proves that the reply has no further fields.
    EXPECT_EQ(first.keys(), (QStringList{"createdAt", "id", "title", "updatedAt"}));
    EXPECT_EQ(first["title"].toString(), QStringLiteral("Untitled"));
    EXPECT_TRUE(db.fetchNoteByUUID(first["id"].toString()));
    // Times are in UTC to the whole second, with a literal Z and no fraction.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)"))
                    .match(first["createdAt"].toString())
                    .hasMatch());
    const QString second = textOf("CreateNote", {"", "", ""});
    EXPECT_TRUE(second.contains(QStringLiteral("\"title\":\"Untitled (2)\""))) << second.toStdString();

    // Only the first line follows the type's prefix; a type without a
    // prefix leaves the space.
    const QString task = ItemType(ItemType::task).prefix(PrefixMapping::defaults());
    const QString made = textOf("CreateNote", {"Todo", "a\nb", "Task"});
    const Note todo = *db.fetchNoteByUUID(QJsonDocument::fromJson(made.toUtf8()).object()["id"].toString());
    // With the prefix written as P, the text "a\nb" is stored as "P a\nb": the second line gets no
    // prefix.
    EXPECT_EQ(todo.rawText, task + QStringLiteral(" a\nb"));
    EXPECT_EQ(QString::fromUtf8(test::readAll(vault->noteFilePath(QStringLiteral("Todo")))), todo.rawText);
    // Unlike the pinned note in the AddTextToNote test, this one has no metadata file beside its
    // text.
    EXPECT_FALSE(QFileInfo::exists(vault->metaFilePath(QStringLiteral("Todo"))));
    const QString plain = textOf("CreateNote", {"Plain", "x", "Text"});
    EXPECT_EQ(db.fetchNoteByTitle(QStringLiteral("Plain"))->rawText, QStringLiteral(" x"));
    EXPECT_FALSE(plain.isEmpty());

    // Control characters never reach a title.
    const QString controlled = textOf("CreateNote", {QStringLiteral("Se\u0000cr\net\u001b]0;x\u0007"), "", ""});
    // NUL, newline, escape and bell are dropped one by one. The printable rest of the escape
    // sequence, "]0;x", is ordinary text and stays.
    EXPECT_TRUE(controlled.contains(QStringLiteral("\"title\":\"Secret]0;x\""))) << controlled.toStdString();
}

// The embedding, override and isolate characters U+202A to U+202E and U+2066 to U+2069 are
// removed. With U+202E left in, the first title would be displayed as "invoiceexe.pdf" although it
// ends in ".exe".
TEST_F(AutomationServiceTest, CreateNoteTitlesKeepNoDirectionOverride)
{
    const struct {
        const char *given;
        const char *title;
    } cases[] = {
        {"invoice\u202Efdp.exe", "invoicefdp.exe"},
        {"\u202Aa\u202Bb\u202Cc\u202Dd", "abcd"},
        {"x\u2066y\u2067z\u2068w\u2069", "xyzw"},
        // Right-to-left letters and marks that override nothing stay.
        {"\u05e9\u05dc\u05d5\u05dd \u200fnote", "\u05e9\u05dc\u05d5\u05dd \u200fnote"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        const QJsonObject made =
            QJsonDocument::fromJson(textOf("CreateNote", {QString::fromUtf8(c.given), "", ""}).toUtf8()).object();
        EXPECT_EQ(made["title"].toString(), QString::fromUtf8(c.title));
        // The lookup uses the cleaned title, so the row holds the same title as the reply.
        EXPECT_TRUE(db.fetchNoteByTitle(QString::fromUtf8(c.title)));
    }
}

TEST_F(AutomationServiceTest, AddTextToNoteBlockWrapsJoinsAndMirrors)
{
    const QString quote = ItemType(ItemType::quotation).prefix(PrefixMapping::defaults());
    const Note pinned = store(QStringLiteral("Pinned"), QStringLiteral("old"), true);
    EXPECT_EQ(call("AddTextToNote", {pinned.uuid, "one\ntwo", "Quote"}).text, std::nullopt);
    // With the quotation prefix written as Q, the row becomes "old\nQ\none\ntwo\nQ": the marker
    // stands on lines of its own around the block instead of in front of its first line.
    EXPECT_EQ(textOf(pinned), QStringLiteral("old\n") + quote + QStringLiteral("\none\ntwo\n") + quote);
    EXPECT_EQ(QString::fromUtf8(test::readAll(vault->noteFilePath(pinned.title))), textOf(pinned));
    EXPECT_TRUE(QFileInfo::exists(vault->metaFilePath(pinned.title)));

    const Note ending = store(QStringLiteral("Ending"), QStringLiteral("line\n"));
    call("AddTextToNote", {ending.uuid, "next", ""});
    // The stored text already ends in a newline, so none is added; "old" above had none and got
    // one.
    EXPECT_EQ(textOf(ending), QStringLiteral("line\nnext"));

    const Reply missing = call("AddTextToNote", {"no-such-id", "x", ""});
    EXPECT_EQ(missing.errorName, AutomationService::noteNotFoundError);
    EXPECT_EQ(missing.errorMessage, QStringLiteral("Note not found"));
    // Empty text is refused as a bad argument even though the note exists, and the row keeps its
    // text.
    EXPECT_EQ(call("AddTextToNote", {ending.uuid, "", ""}).errorName, AutomationService::invalidArgsError);
    EXPECT_EQ(textOf(ending), QStringLiteral("line\nnext"));

    // A huge text arrives whole, in lines within the limit of one line.
    const QString huge = (QString(999, QLatin1Char('h')) + QLatin1Char('\n')).repeated(2'000);
    call("AddTextToNote", {ending.uuid, huge, ""});
    // The 10 is the 9 characters of "line\nnext" plus the newline that joins the new text. The
    // huge text adds 2,000 lines of 1,000 characters each, its last newline included.
    EXPECT_EQ(textOf(ending).size(), 10 + huge.size());
}

TEST_F(AutomationServiceTest, AddTextKeepsTrashedNotesOutOfTheVaultAndOpenNotesInTheirEditor)
{
    const Note binned = store(QStringLiteral("Binned"), QStringLiteral("a"));
    db.trashNote(*binned.id, 30);
    call("AddTextToNote", {binned.uuid, "b", ""});
    EXPECT_EQ(textOf(binned), QStringLiteral("a\nb"));
    // The text is added to the trashed row, but the write must not bring the note's file back into
    // the vault.
    EXPECT_FALSE(QFileInfo::exists(vault->noteFilePath(binned.title)));

    // A window showing the note takes the text as its own edit, and the
    // answer waits for its store: success only once the row holds it.
    const Note open = store(QStringLiteral("Open"), QStringLiteral("typed"));
    test::ShowingNoteView editor(*keeper, open.id, QStringLiteral("typed"));
    EXPECT_FALSE(call("AddTextToNote", {open.uuid, "more", ""}).isError());
    // The row is unchanged because this editor only records what it is given. Had the service also
    // written the text itself, the row would show it here, and a real editor's store would then
    // repeat it.
    EXPECT_EQ(textOf(open), QStringLiteral("typed"));
    EXPECT_EQ(editor.appended, QStringList{QStringLiteral("more")});
    EXPECT_EQ(editor.storeCalls, 1);
    // A store the database refused leaves the text with the editor, which
    // stores it when it can: the sender hears of success, and a sender
    // that tried again would find the text twice.
    editor.stores = false;
    EXPECT_FALSE(call("AddTextToNote", {open.uuid, "again", ""}).isError());
    EXPECT_EQ(editor.appended, (QStringList{QStringLiteral("more"), QStringLiteral("again")}));
    // With no editor to keep it, a refused write is an error and changes
    // nothing.
    const Note closed = store(QStringLiteral("Closed"), QStringLiteral("kept"));
    // The trigger makes every UPDATE of a note fail while reads go on working, so the row can
    // still be checked. It is dropped before the checks below.
    db.dbQueue().write([](Connection &c) {
        c.execute(QStringLiteral("CREATE TRIGGER refused BEFORE UPDATE ON note BEGIN "
                                 "SELECT RAISE(ABORT, 'database is locked'); END"));
    });
    const Reply refused = call("AddTextToNote", {closed.uuid, "more", ""});
    db.dbQueue().write([](Connection &c) { c.execute(QStringLiteral("DROP TRIGGER refused")); });
    EXPECT_EQ(refused.errorName, AutomationService::failedError);
    EXPECT_EQ(textOf(closed), QStringLiteral("kept"));
}

TEST_F(AutomationServiceTest, GetNoteContentByFormat)
{
    // The leading spaces, the CRLF and the accented letter would reveal trimming, newline
    // conversion or a wrong encoding. The note is trashed next, so the test also shows that
    // trashed notes can be read.
    const Note note = store(QStringLiteral("N"), QStringLiteral("  exact\r\nbytes \u00e9\n"));
    db.trashNote(*note.id, 30);
    EXPECT_EQ(textOf("GetNoteContent", {note.uuid, ""}), note.rawText);
    EXPECT_EQ(textOf("GetNoteContent", {note.uuid, "raw"}), note.rawText);
    // Format names are case-sensitive, and an unknown one is an error instead of falling back to
    // raw.
    EXPECT_EQ(call("GetNoteContent", {note.uuid, "RAW"}).errorName, AutomationService::invalidArgsError);
    // The program's own conversions unless others are set.
    EXPECT_EQ(textOf("GetNoteContent", {note.uuid, "markdown"}), NoteContentConversion::noteMarkdown(note.rawText));
    EXPECT_EQ(textOf("GetNoteContent", {note.uuid, "html"}), NoteContentConversion::noteHTML(note.rawText, QStringLiteral("N")));
    // The replacements mark their output, so the next two checks show which one ran and that the
    // HTML conversion is also given the title.
    service.setConversions({[](const QString &text) { return QStringLiteral("md:") + text; },
                            [](const QString &text, const QString &title) { return title + QStringLiteral(":") + text; }});
    EXPECT_EQ(textOf("GetNoteContent", {note.uuid, "markdown"}), QStringLiteral("md:") + note.rawText);
    EXPECT_EQ(textOf("GetNoteContent", {note.uuid, "html"}), QStringLiteral("N:") + note.rawText);
    EXPECT_EQ(call("GetNoteContent", {"", ""}).errorName, AutomationService::noteNotFoundError);
}

TEST_F(AutomationServiceTest, ListsAndQueries)
{
    // Without notes, a single entity is answered as null and a list as an empty array.
    EXPECT_EQ(textOf("DefaultEntity"), QStringLiteral("null"));
    EXPECT_EQ(textOf("ListNotes", {""}), QStringLiteral("[]"));
    QList<Note> notes;
    // Titles run from "Note 00" to "Note 24"; the padding matters for the "NOTE 2" search below.
    for (int i = 0; i < 25; ++i)
        notes << store(QStringLiteral("Note %1").arg(i, 2, 10, QLatin1Char('0')));
    const Note pinned = store(QStringLiteral("a/B Pinned"), {}, true);
    const Note binned = store(QStringLiteral("Binned"));
    db.trashNote(*binned.id, 30);

    const QStringList all = titles(textOf("ListNotes", {""}));
    // The 25 numbered notes and the pinned one; the trashed note is left out.
    EXPECT_EQ(all.size(), 26);
    EXPECT_EQ(all.first(), pinned.title);
    // Suggestions are the first ten entries of the full list, in the same order.
    EXPECT_EQ(titles(textOf("SuggestedEntities")), all.mid(0, 10));
    // The default is the note that heads the list, and the slash in its title is written as \/ in
    // the JSON.
    EXPECT_TRUE(textOf("DefaultEntity").contains(QStringLiteral("\"title\":\"a\\/B Pinned\"")));
    EXPECT_EQ(titles(textOf("ListNotes", {"b pin"})), QStringList{pinned.title});
    // Matching ignores case and finds "Note 20" to "Note 24". An unpadded "Note 2" would have made
    // it six.
    EXPECT_EQ(titles(textOf("EntitiesMatching", {"NOTE 2"})).size(), 5);
    // An empty search matches nothing here, whereas ListNotes takes an empty filter to mean all
    // notes.
    EXPECT_EQ(textOf("EntitiesMatching", {""}), QStringLiteral("[]"));
    // Lookup by id reaches the trash, passes over unknown ids without an error, and answers in the
    // order asked.
    EXPECT_EQ(titles(textOf("EntitiesForIds", {binned.uuid, "gone", notes[3].uuid})),
              (QStringList{"Binned", "Note 03"}));
}

TEST_F(AutomationServiceTest, TypeOptionsFollowTheDisabledTypesAndCallouts)
{
    // Nothing here changes the settings, so this is the list under the defaults. The comparison is
    // on the exact text, so the order counts too.
    EXPECT_EQ(textOf("TypeOptions"),
              QStringLiteral(R"(["Task","Completion","Heading","Bullet","Important","Question","Quote","Media"])"));
}

TEST_F(AutomationServiceTest, OpenAndSearchLeaveRequestsForTheWindow)
{
    const Note note = store(QStringLiteral("Target"));
    EXPECT_FALSE(call("OpenNote", {note.uuid}).isError());
    EXPECT_EQ(handler.pendingSelectNoteId(), note.id);
    EXPECT_EQ(call("OpenNote", {"unknown"}).errorMessage, QStringLiteral("Note not found"));
    EXPECT_FALSE(call("SearchNotes", {"plan"}).isError());
    EXPECT_EQ(handler.pendingBrowseQuery(), QStringLiteral("plan"));
    // Three calls but two activations: an OpenNote that finds no note must not raise the window.
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(call("Nonsense").errorName, AutomationService::invalidArgsError);
    // A missing argument is a bad call, unlike an id that is given but matches no note.
    EXPECT_EQ(call("OpenNote").errorName, AutomationService::invalidArgsError);
}

TEST_F(AutomationServiceTest, DatabaseErrorsFailWithTheirMessage)
{
    // With the table renamed, SQLite fails each query on `note` and names the table in its
    // message, which the check below looks for.
    db.dbQueue().write([](Connection &c) { c.execute(QStringLiteral("ALTER TABLE note RENAME TO gone")); });
    const Reply reply = call("ListNotes", {""});
    EXPECT_EQ(reply.errorName, AutomationService::failedError);
    EXPECT_TRUE(reply.errorMessage.contains(QStringLiteral("note"))) << reply.errorMessage.toStdString();
    // DefaultEntity answers the same failure with null, as if there were no notes, and not with an
    // error.
    EXPECT_EQ(textOf("DefaultEntity"), QStringLiteral("null"));
}

} // namespace

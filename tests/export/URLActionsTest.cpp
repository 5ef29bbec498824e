// The actions of the tessaly: URL scheme against a database, a vault folder,
// a stand-in window and a recording desktop.

#include "export/AutomationNotes.h"
#include "export/ExportService.h"
#include "export/URLActionHandler.h"

#include "capture/QuickCaptureService.h"
#include "platform/DesktopServices.h"
#include "platform/Logging.h"
#include "platform/ManualClock.h"
#include "platform/ManualDelayScheduler.h"
#include "platform/NextStartNotice.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include "LogCapture.h"
#include "RecordingPasteboard.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QTemporaryDir>

#include "ShowingNoteView.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <utility>

using namespace tessaly;
using tessaly::test::LogCapture;
using tessaly::test::RecordingPasteboard;

namespace {

class StandInWindow : public URLActionDelegate {
public:
    std::optional<qint64> current;
    QStringList calls;

    std::optional<qint64> currentNoteId() const override { return current; }
    void exportCurrentNote(const std::optional<QString> &destination) override
    {
        calls << QStringLiteral("export ") + destination.value_or(QStringLiteral("<none>"));
    }
    QString renderedMarkdown() const override { return QStringLiteral("# rendered"); }
    QString renderedHTML() const override { return QStringLiteral("<p>rendered</p>"); }
};

// Another process's hold of the database file, as tessaly-dev or a script
// running "BEGIN EXCLUSIVE" has it, until released.
class HeldDatabase {
public:
    explicit HeldDatabase(const QString &path)
    {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~HeldDatabase()
    {
        release();
        sqlite3_close_v2(m_db);
    }
    HeldDatabase(const HeldDatabase &) = delete;
    HeldDatabase &operator=(const HeldDatabase &) = delete;

    void release()
    {
        if (std::exchange(m_held, false)) {
            EXPECT_EQ(sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        }
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = true;
};

class URLActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(vaultPath()));
        vault = std::make_shared<VaultManager>(vaultPath(), std::make_shared<WriteEchoTracker>());
        vault->ensureDirectories();
        handler.setAppDatabase(&db);
        handler.setVaultManager(vault);
        VaultKeeper::of(db)->setVault(vault);
        handler.setDelegate(&window);
        handler.setCaptureService(&capture);
        handler.setPasteboard(&pasteboard);
        handler.setBringMainWindowToFront([this] { ++activations; });
        handler.setTimeline(clock, scheduler);
        handler.setTellUser([this](const NextStartNotice::Notice &notice) { told << notice; });
        handler.setTellUserAtNextStart([this](const NextStartNotice::Notice &notice) { toldAtNextStart << notice; });
        handler.setOpenNewWindow([this] { ++newWindows; });
        handler.setClipboardConsent([this](const URLActionHandler::ClipboardRequest &request) {
            ++consentAsked;
            requests.push_back(request.action + QStringLiteral(" > ") + request.note);
            answered.push_back(request.answered);
            if (whileAsking)
                std::exchange(whileAsking, {})();
            return consent;
        });
        DesktopServices::setCurrent(&desktop);
    }
    void TearDown() override { DesktopServices::setCurrent(nullptr); }

    QString vaultPath() const { return dir.filePath(QStringLiteral("vault")); }

    // Runs the URL with "x-success=ok://x-callback-url/done" and
    // "x-error=err://x-callback-url/done" added and returns the answer's
    // items (errorMessage for an error), or none when nothing was answered.
    std::optional<QMap<QString, QString>> run(QString url)
    {
        desktop.clear();
        url += (url.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"))
            + QStringLiteral("x-success=ok%3A%2F%2Fx-callback-url%2Fdone&x-error=err%3A%2F%2Fx-callback-url%2Fdone");
        handler.handle(url);
        if (desktop.opened().isEmpty())
            return std::nullopt;
        EXPECT_EQ(desktop.opened().size(), 1);
        const QUrl answer = desktop.opened().first();
        QMap<QString, QString> items;
        for (const auto &[name, value] : QUrlQuery(answer).queryItems(QUrl::FullyDecoded))
            items.insert(name, value);
        items.insert(QStringLiteral("<scheme>"), answer.scheme());
        return items;
    }
    QString failure(const QString &url)
    {
        const auto answer = run(url);
        EXPECT_TRUE(answer && answer->value(QStringLiteral("<scheme>")) == QStringLiteral("err")) << url.toStdString();
        return answer ? answer->value(QStringLiteral("errorMessage")) : QString();
    }

    Note store(const QString &title, const QString &text = {})
    {
        Note note(title);
        note.rawText = text;
        db.saveNote(note);
        return note;
    }
    QString textOf(const Note &note) { return db.fetchNote(*note.id)->rawText; }
    QString vaultFile(const QString &title) { return vault->noteFilePath(title); }
    QString databasePath() const { return dir.filePath(QStringLiteral("db.sqlite")); }

    // What an action could change: every note as stored, live or trashed,
    // every file of the vault (its trash and side files too) with its bytes,
    // the requests left for the window, what the window was asked, and the
    // questions asked.
    QStringList everything()
    {
        QStringList state;
        for (const Note &note : db.fetchAllNotes() + db.fetchTrashedNotes()) {
            state << QStringLiteral("note %1 %2 [%3] %4 %5")
                         .arg(*note.id)
                         .arg(note.title, note.rawText, AutomationNotes::isoDate(note.updatedAt),
                              note.deletedAt ? QStringLiteral("trashed") : QStringLiteral("live"));
        }
        QDirIterator files(vaultPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            state << QStringLiteral("file ") + QDir(vaultPath()).relativeFilePath(path) + QStringLiteral(": ")
                    + QString::fromUtf8(test::readAll(path));
        }
        state.sort();
        state << QStringLiteral("select %1").arg(handler.pendingSelectNoteId().value_or(-1))
              << QStringLiteral("browse ") + handler.pendingBrowseQuery().value_or(QStringLiteral("<none>"))
              << QStringLiteral("new window %1 %2").arg(handler.pendingNewWindowNoteId().value_or(-1)).arg(newWindows)
              << QStringLiteral("front %1").arg(activations) << window.calls
              << QStringLiteral("clipboard asked %1").arg(consentAsked);
        return state;
    }

    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    std::shared_ptr<VaultManager> vault;
    QuickCaptureService capture{settings};
    RecordingPasteboard pasteboard;
    RecordingDesktopServices desktop;
    StandInWindow window;
    URLActionHandler handler;
    ManualClock clock;
    ManualDelayScheduler scheduler{clock};
    QList<NextStartNotice::Notice> told;
    QList<NextStartNotice::Notice> toldAtNextStart;
    int newWindows = 0;
    bool consent = false;
    int consentAsked = 0;
    QStringList requests;
    // Whether each clipboard question was told an answer follows.
    QList<bool> answered;
    // Run once while the next question is up, as another program's request
    // arriving then would be.
    std::function<void()> whileAsking;
    int activations = 0;
};

TEST_F(URLActionsTest, CreateTitlesTheNoteUniquelyWrapsItsTextAndMirrorsIt)
{
    const auto first = run(QStringLiteral("tessaly://x-callback-url/create?title=Plan&text=buy%0Amilk&type=task"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value(QStringLiteral("<scheme>")), QStringLiteral("ok"));
    EXPECT_EQ(first->value(QStringLiteral("title")), QStringLiteral("Plan"));
    const std::optional<Note> stored = db.fetchNoteByUUID(first->value(QStringLiteral("uuid")));
    ASSERT_TRUE(stored);
    const QString task = ItemType(ItemType::task).prefix(capture.prefixMapping());
    EXPECT_EQ(stored->rawText, task + QStringLiteral("\nbuy\nmilk\n") + task);
    EXPECT_EQ(QString::fromUtf8(test::readAll(vaultFile(QStringLiteral("Plan")))), stored->rawText);
    EXPECT_FALSE(db.fetchItems(*stored->id).isEmpty());
    EXPECT_EQ(handler.pendingSelectNoteId(), stored->id);
    EXPECT_EQ(activations, 1);

    // The same title again, or one filed under the same name, gets a title
    // of its own, and the first note's file stays as it was.
    const auto second = run(QStringLiteral("tessaly://create?title=Plan&text=other&open=no"));
    EXPECT_EQ(second->value(QStringLiteral("title")), QStringLiteral("Plan (2)"));
    const auto third = run(QStringLiteral("tessaly://create?title=Plan%3A&open=no&active-note=no"));
    EXPECT_EQ(third->value(QStringLiteral("title")), QStringLiteral("Plan: (2)"));
    EXPECT_EQ(QString::fromUtf8(test::readAll(vaultFile(QStringLiteral("Plan")))), stored->rawText);
    EXPECT_EQ(activations, 1);

    // Without a title: "Untitled"; an unknown type leaves the text alone.
    const auto untitled = run(QStringLiteral("tessaly://create?text=x&type=nonsense"));
    EXPECT_EQ(untitled->value(QStringLiteral("title")), QStringLiteral("Untitled"));
    EXPECT_EQ(db.fetchNoteByTitle(QStringLiteral("Untitled"))->rawText, QStringLiteral("x"));

    // Control characters never reach a title.
    const auto controlled = run(QStringLiteral("tessaly://create?title=A%00B%0AC%0D%09D%1B%5B2JE%7F%C2%9BF&open=no"));
    EXPECT_EQ(controlled->value(QStringLiteral("title")), QStringLiteral("ABCD[2JEF"));
    EXPECT_TRUE(db.fetchNoteByTitle(QStringLiteral("ABCD[2JEF")));
}

TEST_F(URLActionsTest, CreatedTitlesKeepNoDirectionOverride)
{
    const struct {
        const char *title;
        const char *stored;
    } cases[] = {
        {"invoice%E2%80%AEfdp.exe", "invoicefdp.exe"},              // U+202E
        {"%E2%80%AAa%E2%80%ABb%E2%80%ACc%E2%80%ADd", "abcd"},        // U+202A-202D
        {"x%E2%81%A6y%E2%81%A7z%E2%81%A8w%E2%81%A9", "xyzw"},        // U+2066-2069
        {"%D7%A9%D7%9C%D7%95%D7%9D%E2%80%8F", "\u05e9\u05dc\u05d5\u05dd\u200f"}, // letters and a mark stay
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const auto made = run(QStringLiteral("tessaly://create?open=no&title=") + QString::fromLatin1(c.title));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->value(QStringLiteral("title")), QString::fromUtf8(c.stored));
        EXPECT_TRUE(db.fetchNoteByTitle(QString::fromUtf8(c.stored)));
    }
}

TEST_F(URLActionsTest, TheClipboardIsReadOnlyWithConsentAskedEachTime)
{
    pasteboard.setString(QStringLiteral("secret"));
    store(QStringLiteral("C"));
    const qsizetype notes = db.fetchAllNotes().size();
    EXPECT_EQ(failure(QStringLiteral("tessaly://create?title=C&clipboard=yes")),
              QStringLiteral("Clipboard access not allowed"));
    EXPECT_EQ(failure(QStringLiteral("tessaly://add-text?title=C&text=t&clipboard=yes")),
              QStringLiteral("Clipboard access not allowed"));
    EXPECT_EQ(db.fetchAllNotes().size(), notes);
    EXPECT_EQ(consentAsked, 2);

    consent = true;
    const auto created = run(QStringLiteral("tessaly://create?title=C&text=ignored&clipboard=yes"));
    EXPECT_EQ(db.fetchNoteByUUID(created->value(QStringLiteral("uuid")))->rawText, QStringLiteral("secret"));
    EXPECT_EQ(consentAsked, 3);

    // An empty clipboard: an empty note, but add-text misses its text.
    pasteboard.clearContents();
    const auto empty = run(QStringLiteral("tessaly://create?title=E&clipboard=yes"));
    EXPECT_EQ(db.fetchNoteByUUID(empty->value(QStringLiteral("uuid")))->rawText, QString());
    EXPECT_EQ(failure(QStringLiteral("tessaly://add-text?title=E&text=t&clipboard=yes")),
              QStringLiteral("Missing required parameter: text"));

    // Each question names the action and the note the text would go to.
    EXPECT_EQ(requests, (QStringList{"create > C (2)", "add-text > C", "create > C (2)", "create > E", "add-text > E"}));

    // A second request while one question is up is refused unasked; the
    // first still gets its answer.
    URLActionHandler::Outcome second;
    whileAsking = [&] { second = handler.handleURL(QStringLiteral("tessaly://create?title=Second&clipboard=yes")); };
    pasteboard.setString(QStringLiteral("again"));
    const auto first = run(QStringLiteral("tessaly://create?title=First&clipboard=yes"));
    EXPECT_EQ(second.error, QStringLiteral("Clipboard access not allowed"));
    EXPECT_EQ(first->value(QStringLiteral("title")), QStringLiteral("First"));
    EXPECT_EQ(requests.last(), QStringLiteral("create > First"));
    EXPECT_FALSE(db.fetchNoteByTitle(QStringLiteral("Second")));
    EXPECT_EQ(db.fetchNoteByTitle(QStringLiteral("First"))->rawText, QStringLiteral("again"));

    // Each of these named a success address; a request that names none is
    // not told of an answer, which it will not get.
    EXPECT_FALSE(answered.contains(false));
    handler.handle(QStringLiteral("tessaly://create?title=Quiet&clipboard=yes&x-error=err%3A%2F%2Fx-callback-url%2Fdone"));
    handler.handle(QStringLiteral("tessaly://add-text?title=Quiet&clipboard=yes"));
    EXPECT_EQ(requests.last(), QStringLiteral("add-text > Quiet"));
    EXPECT_EQ(answered.mid(answered.size() - 2), (QList<bool>{false, false}));

    // No window to ask in: refused.
    handler.setClipboardConsent({});
    EXPECT_EQ(failure(QStringLiteral("tessaly://create?clipboard=yes")), QStringLiteral("Clipboard access not allowed"));
}

TEST_F(URLActionsTest, AddTextJoinsByTheRulesAndFindsItsTarget)
{
    const struct {
        const char *old;
        const char *query;
        const char *expected;
    } joins[] = {
        {"", "text=new", "new"},
        {"old\n", "text=new", "old\nnew"},
        {"old", "text=new", "old\nnew"},
        {"", "text=new&mode=prepend", "new"},
        {"old", "text=new&mode=prepend", "new\nold"},
        {"old", "text=new&mode=Prepend", "old\nnew"},
    };
    for (const auto &c : joins) {
        SCOPED_TRACE(c.query);
        const Note note = store(QStringLiteral("J"), QString::fromUtf8(c.old));
        const auto answer = run(QStringLiteral("tessaly://add-text?id=%1&").arg(*note.id) + QString::fromUtf8(c.query));
        EXPECT_EQ(answer->value(QStringLiteral("uuid")), note.uuid);
        EXPECT_EQ(textOf(note), QString::fromUtf8(c.expected));
        db.deleteNote(*note.id);
    }

    EXPECT_EQ(failure(QStringLiteral("tessaly://add-text?title=J")), QStringLiteral("Missing required parameter: text"));
    EXPECT_EQ(failure(QStringLiteral("tessaly://add-text?text=")), QStringLiteral("Missing required parameter: text"));
    EXPECT_EQ(failure(QStringLiteral("tessaly://add-text?title=Nobody&text=x")), QStringLiteral("Note not found"));
    EXPECT_EQ(failure(QStringLiteral("tessaly://add-text?text=x")),
              QStringLiteral("No note specified and no current note"));

    // Nothing named: the capture target, else the window's current note.
    const Note current = store(QStringLiteral("Current"));
    const Note target = store(QStringLiteral("Target"));
    window.current = current.id;
    run(QStringLiteral("tessaly://add-text?text=one"));
    capture.setTargetNoteId(target.id);
    run(QStringLiteral("tessaly://add-text?text=two"));
    EXPECT_EQ(textOf(current), QStringLiteral("one"));
    EXPECT_EQ(textOf(target), QStringLiteral("two"));
    EXPECT_EQ(QString::fromUtf8(test::readAll(vaultFile(QStringLiteral("Target")))), QStringLiteral("two"));
}

TEST_F(URLActionsTest, TheOpenNoteWithAnEditorGetsTheTextThroughTheEditor)
{
    const Note open = store(QStringLiteral("Open"), QStringLiteral("typed"));
    window.current = open.id;
    test::ShowingNoteView editor(*VaultKeeper::of(db), open.id, QStringLiteral("typed"));
    const auto answer = run(QStringLiteral("tessaly://add-text?title=Open&text=more&type=task"));
    EXPECT_EQ(answer->value(QStringLiteral("title")), QStringLiteral("Open"));
    EXPECT_EQ(textOf(open), QStringLiteral("typed"));
    EXPECT_EQ(editor.appended,
              QStringList{ItemType(ItemType::task).prefix(capture.prefixMapping()) + QStringLiteral(" more")});
    // The answer came once the editor had stored it.
    EXPECT_EQ(editor.storeCalls, 1);

    // Prepending too: the editor makes the edit at the note's start as its
    // own and stores it; nothing is stored behind it, nor reloaded.
    run(QStringLiteral("tessaly://add-text?title=Open&text=top&mode=prepend"));
    EXPECT_EQ(editor.prepended, QStringList{QStringLiteral("top")});
    EXPECT_EQ(editor.text, QStringLiteral("top\ntyped\n") + editor.appended.first());
    EXPECT_EQ(editor.storeCalls, 2);
    EXPECT_EQ(textOf(open), QStringLiteral("typed"));
    EXPECT_EQ(handler.pendingSelectNoteId(), std::nullopt);

    // A prepend the editor could not store is kept there and answered as
    // taken: it is stored when the database lets the editor, never twice.
    editor.stores = false;
    const auto taken = run(QStringLiteral("tessaly://add-text?title=Open&text=again&mode=prepend"));
    EXPECT_EQ(taken->value(QStringLiteral("<scheme>")), QStringLiteral("ok"));
    EXPECT_TRUE(editor.text.startsWith(QStringLiteral("again\ntop\n")));
}

TEST_F(URLActionsTest, AddingToATrashedNoteNeverBringsItsFileBackToTheVault)
{
    const Note kept = store(QStringLiteral("Binned"), QStringLiteral("a"));
    vault->writeNote(kept.title, kept.rawText);
    vault->moveToTrash(kept.title);
    db.trashNote(*kept.id, 30);
    run(QStringLiteral("tessaly://add-text?title=Binned&text=b"));
    EXPECT_EQ(textOf(kept), QStringLiteral("a\nb"));
    EXPECT_FALSE(QFileInfo::exists(vaultFile(kept.title)));
    EXPECT_EQ(QString::fromUtf8(test::readAll(vault->trashedNoteFilePath(kept.title))), QStringLiteral("a\nb"));
    // A prepend takes the same road.
    run(QStringLiteral("tessaly://add-text?title=Binned&text=top&mode=prepend"));
    EXPECT_EQ(textOf(kept), QStringLiteral("top\na\nb"));
    EXPECT_FALSE(QFileInfo::exists(vaultFile(kept.title)));
    EXPECT_EQ(QString::fromUtf8(test::readAll(vault->trashedNoteFilePath(kept.title))), QStringLiteral("top\na\nb"));

    // Without a copy in the trash nothing is written anywhere.
    const Note bare = store(QStringLiteral("Bare"), QStringLiteral("x"));
    db.trashNote(*bare.id, 30);
    run(QStringLiteral("tessaly://add-text?title=Bare&text=y"));
    EXPECT_EQ(textOf(bare), QStringLiteral("x\ny"));
    EXPECT_FALSE(QFileInfo::exists(vaultFile(bare.title)));
    EXPECT_FALSE(QFileInfo::exists(vault->trashedNoteFilePath(bare.title)));
}

TEST_F(URLActionsTest, AFailedVaultWriteKeepsTheSuccessAndIsLogged)
{
    ASSERT_TRUE(QDir().mkpath(vaultFile(QStringLiteral("Blocked"))));
    LogCapture log(log::urlAction());
    const auto answer = run(QStringLiteral("tessaly://create?title=Blocked&text=x"));
    EXPECT_EQ(answer->value(QStringLiteral("<scheme>")), QStringLiteral("ok"));
    EXPECT_TRUE(db.fetchNoteByUUID(answer->value(QStringLiteral("uuid"))));
    const QStringList lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString &line) { return line.startsWith(QStringLiteral("Vault write failed: ")); }))
        << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(URLActionsTest, OpenGetAndExportFindTheNamedNote)
{
    const Note plan = store(QStringLiteral("Plan"), QStringLiteral("body"));
    const Note other = store(QStringLiteral("Other"), QStringLiteral("else"));
    db.trashNote(*other.id, 30);

    // A uuid and an id that find nothing pass on to the title.
    const auto opened = run(QStringLiteral("tessaly://open?uuid=nope&id=abc&title=Plan"));
    EXPECT_EQ(opened->value(QStringLiteral("uuid")), plan.uuid);
    EXPECT_EQ(handler.pendingSelectNoteId(), plan.id);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(failure(QStringLiteral("tessaly://open")), QStringLiteral("Note not found"));
    handler.setPendingSelectNoteId(std::nullopt);

    // Trashed notes are found; a rendered form only for the open note.
    const auto raw = run(QStringLiteral("tessaly://get?id=+%1&format=html").arg(*other.id));
    EXPECT_EQ(raw->value(QStringLiteral("text")), QStringLiteral("else"));
    EXPECT_EQ(raw->value(QStringLiteral("createdAt")), AutomationNotes::isoDate(other.createdAt));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)"))
                    .match(raw->value(QStringLiteral("updatedAt")))
                    .hasMatch());
    window.current = plan.id;
    EXPECT_EQ(run(QStringLiteral("tessaly://get?title=Plan&format=html"))->value(QStringLiteral("text")),
              QStringLiteral("<p>rendered</p>"));
    EXPECT_EQ(run(QStringLiteral("tessaly://get?title=Plan&format=markdown"))->value(QStringLiteral("text")),
              QStringLiteral("# rendered"));
    EXPECT_EQ(run(QStringLiteral("tessaly://get?title=Plan"))->value(QStringLiteral("text")), QStringLiteral("body"));

    const auto exported = run(QStringLiteral("tessaly://export?title=Plan&destination=d"));
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("export d")});
    EXPECT_EQ(handler.pendingSelectNoteId(), plan.id);
    EXPECT_EQ(exported->value(QStringLiteral("uuid")), plan.uuid);
    window.current.reset();
    const auto nothing = run(QStringLiteral("tessaly://export"));
    EXPECT_EQ(nothing->value(QStringLiteral("<scheme>")), QStringLiteral("ok"));
    EXPECT_FALSE(nothing->contains(QStringLiteral("uuid")));
}

TEST_F(URLActionsTest, ListAndSearch)
{
    store(QStringLiteral("Groceries / weekly"));
    store(QStringLiteral("Work"));
    const Note binned = store(QStringLiteral("Old groceries"));
    db.trashNote(*binned.id, 30);
    const QString json = run(QStringLiteral("tessaly://list?query=GROCER"))->value(QStringLiteral("notes"));
    EXPECT_TRUE(json.startsWith(QStringLiteral("[{\"uuid\":"))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral("\"title\":\"Groceries \\/ weekly\""))) << json.toStdString();
    EXPECT_FALSE(json.contains(QStringLiteral("Old"))) << json.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run(QStringLiteral("tessaly://list?query="))->value(QStringLiteral("notes")).toUtf8())
                  .array()
                  .size(),
              2);

    const auto searched = run(QStringLiteral("tessaly://search"));
    EXPECT_EQ(searched->size(), 1); // the scheme alone: no items
    EXPECT_EQ(handler.pendingBrowseQuery(), QString());
    EXPECT_EQ(activations, 1);
}

TEST_F(URLActionsTest, FailuresAnswerOnTheirErrorURLOrNotAtAll)
{
    // Database errors stay inside.
    db.dbQueue().write([](Connection &c) { c.execute(QStringLiteral("ALTER TABLE note RENAME TO gone")); });
    EXPECT_EQ(failure(QStringLiteral("tessaly://list")), QStringLiteral("Internal error"));

    LogCapture log(log::urlAction());
    EXPECT_FALSE(run(QStringLiteral("tessaly://nothing")));
    EXPECT_FALSE(run(QStringLiteral("TESSALY://list")));
    EXPECT_EQ(log.lines().value(0), QStringLiteral("Could not parse URL: tessaly://nothing?x-success=ok%3A%2F%2Fx-callback-url%2Fdone"
                             "&x-error=err%3A%2F%2Fx-callback-url%2Fdone"));

    // Refused answers are not opened; the action runs without them.
    desktop.clear();
    handler.handle(QStringLiteral("tessaly://search?query=q&x-success=https%3A%2F%2Fexample.com"));
    EXPECT_TRUE(desktop.opened().isEmpty());
    EXPECT_EQ(handler.pendingBrowseQuery(), QStringLiteral("q"));
}

TEST_F(URLActionsTest, AnswersOfAnotherShapeGoOutOnlyOnceTheUserAllowedThem)
{
    const Note secret = store(QStringLiteral("Secret"), QStringLiteral("pw=123"));
    const struct {
        const char *name;
        const char *url;
        // What the question names, or empty when none is asked.
        const char *question;
        // The scheme of the answer opened when the user allows it.
        const char *answered;
    } cases[] = {
        {"feed", "tessaly://x-callback-url/get?title=Secret&x-success=feed%3Ahttps%3A%2F%2Fevil.example%2Fx",
         "get > Secret > feed:https://evil.example/x", "feed"},
        // Named by the title of the note found, however the link names it.
        {"maps", "tessaly://get?id=ID&x-success=maps%3Aq%3D", "get > Secret > maps:q=", "maps"},
        // No note found: the question names the note as the link does, and
        // where the failure's answer goes, whatever its shape.
        {"help on failure", "tessaly://get?title=Nobody&x-error=help%3Ax&x-success=ok%3A%2F%2Fx-callback-url%2F",
         "get >  > help:x > no note titled Nobody, failure to help:x", "help"},
        // Only the answer of another shape is asked for; the other follows.
        {"one of two", "tessaly://get?title=Nobody&x-error=err%3A%2F%2Fx-callback-url%2F&x-success=tg%3Amsg",
         "get >  > tg:msg > no note titled Nobody, failure to err://x-callback-url/", "err"},
        {"callback shape", "tessaly://list?x-success=ok%3A%2F%2Fx-callback-url%2Fdone", "", "ok"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString url = QString::fromLatin1(c.url).replace(QStringLiteral("ID"), QString::number(*secret.id));
        const QString question = QString::fromUtf8(c.question).replace(QStringLiteral("ID"), QString::number(*secret.id));
        for (const std::optional<bool> allow : {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)}) {
            SCOPED_TRACE(allow ? (*allow ? "allowed" : "not allowed") : "no question");
            desktop.clear();
            QStringList asked;
            if (allow) {
                handler.setAnswerConsent([&](const URLActionHandler::AnswerRequest &request) {
                    EXPECT_EQ(request.requester, URLActionHandler::launchRequester());
                    asked << request.action + QStringLiteral(" > ") + request.note + QStringLiteral(" > ")
                            + request.addresses.join(QLatin1Char(' '))
                            + (request.noteMissing ? QStringLiteral(" > no note titled %1, failure to %2")
                                                         .arg(request.title.value_or(QStringLiteral("?")),
                                                              request.failureAddress.value_or(QStringLiteral("none")))
                                                   : QString());
                    return *allow;
                });
            } else {
                handler.setAnswerConsent({});
            }
            LogCapture log(log::urlAction());
            const URLActionHandler::Outcome outcome = handler.handleURL(url);
            EXPECT_TRUE(outcome.result || outcome.error);
            if (allow) {
                EXPECT_EQ(asked, (question.isEmpty() ? QStringList() : QStringList{question}));
            }
            const bool refused = !question.isEmpty() && !allow.value_or(false);
            // Refused, the action does not run: its error goes where
            // answers go unasked.
            if (refused) {
                EXPECT_EQ(outcome.error, QStringLiteral("Action not allowed"));
            }
            const QString scheme = QString::fromLatin1(c.answered);
            const bool sent = !refused || scheme == QLatin1String("err");
            ASSERT_EQ(desktop.opened().size(), sent ? 1 : 0);
            if (sent) {
                EXPECT_EQ(desktop.opened().first().scheme(), scheme);
            }
            EXPECT_EQ(outcome.parsed->refusedAnswerURLs.size(), refused ? 1 : 0);
            EXPECT_EQ(log.lines().filter(QStringLiteral("Refused answer URL with scheme")).size(), refused ? 1 : 0);
        }
    }
    handler.setAnswerConsent({});
}

// A link finds its note once, by its uuid, then its id (one that is no whole
// number counts as none), then its title, each step that finds nothing
// passing on: the question names that note by its title and the action acts
// on it. One name given twice with two values, or in another letter case,
// names no note and is refused, never guessed at.
TEST_F(URLActionsTest, ALinkActsOnTheNoteItsStepsFindAndTheQuestionNamesIt)
{
    const Note harmless = store(QStringLiteral("Harmless"), QStringLiteral("nothing"));
    const Note secret = store(QStringLiteral("Secret"), QStringLiteral("pw=123"));
    const QString answers = QStringLiteral("&x-success=feed%3Ahttps%3A%2F%2Fevil.example%2Fx"
                                           "&x-error=zz%3A%2F%2Fx-callback-url%2Ferr");
    const struct {
        const char *query;
        // The note acted on and named; none: refused.
        const Note *acted;
    } cases[] = {
        {"title=Harmless&title=Secret", nullptr},
        {"Title=Harmless&title=Secret", nullptr},
        {"TITLE=Secret", nullptr},
        {"uuid=matches-nothing&title=Secret", &secret},
        {"id=0x10&title=Secret", &secret},
        {"id=99999999999999999999&title=Secret", &secret},
        {"id=999999&title=Secret", &secret},
        {"id=HARMLESS&title=Secret", &harmless},
        {"title=Secret&uuid=HARMLESS_UUID", &harmless},
        {"uuid=SECRET_UUID&id=HARMLESS&title=Harmless", &secret},
        {"title=Secret&title=Secret", &secret},
    };
    for (const char *action : {"get", "open", "add-text"}) {
        for (const auto &c : cases) {
            const QString url = QStringLiteral("tessaly://x-callback-url/%1?text=t&%2")
                                    .arg(QLatin1String(action), QString::fromLatin1(c.query))
                                    .replace(QStringLiteral("HARMLESS_UUID"), harmless.uuid)
                                    .replace(QStringLiteral("SECRET_UUID"), secret.uuid)
                                    .replace(QStringLiteral("HARMLESS"), QString::number(*harmless.id))
                + answers;
            SCOPED_TRACE(url.toStdString());
            desktop.clear();
            handler.setPendingSelectNoteId(std::nullopt);
            const QString before[] = {textOf(harmless), textOf(secret)};
            QStringList asked;
            handler.setAnswerConsent([&](const URLActionHandler::AnswerRequest &request) {
                asked << request.note;
                return true;
            });
            const URLActionHandler::Outcome outcome = handler.handleURL(url);
            if (!c.acted) {
                EXPECT_EQ(outcome.error, QStringLiteral("The link names more than one note"));
                EXPECT_TRUE(asked.isEmpty());
                // The error goes where answers go unasked; the other
                // address gets nothing.
                ASSERT_EQ(desktop.opened().size(), 1);
                EXPECT_EQ(desktop.opened().first().scheme(), QStringLiteral("zz"));
                EXPECT_EQ(handler.pendingSelectNoteId(), std::nullopt);
                EXPECT_EQ(textOf(harmless), before[0]);
                EXPECT_EQ(textOf(secret), before[1]);
                continue;
            }
            EXPECT_EQ(asked, QStringList{c.acted->title});
            ASSERT_TRUE(outcome.result);
            EXPECT_TRUE(outcome.result->contains({QStringLiteral("uuid"), c.acted->uuid}));
            if (QLatin1String(action) == QLatin1String("open")) {
                EXPECT_EQ(handler.pendingSelectNoteId(), c.acted->id);
            }
            // The text went to that note and no other.
            const bool added = QLatin1String(action) == QLatin1String("add-text");
            EXPECT_EQ(textOf(harmless), before[0] + (added && c.acted == &harmless ? QStringLiteral("\nt") : QString()));
            EXPECT_EQ(textOf(secret), before[1] + (added && c.acted == &secret ? QStringLiteral("\nt") : QString()));
        }
    }
    handler.setAnswerConsent({});
}

// The note is found before the question, which runs the event loop: the
// action acts on that note even when, meanwhile, another took its title.
TEST_F(URLActionsTest, TheActionActsOnTheNoteTheQuestionNamed)
{
    const Note asked = store(QStringLiteral("Plan"), QStringLiteral("first"));
    Note renamed;
    handler.setAnswerConsent([&](const URLActionHandler::AnswerRequest &request) {
        EXPECT_EQ(request.note, QStringLiteral("Plan"));
        // Another note takes the title while the question is up.
        Note moved = *db.fetchNote(*asked.id);
        moved.title = QStringLiteral("Plan, older");
        db.saveNote(moved);
        renamed = store(QStringLiteral("Plan"), QStringLiteral("second"));
        return true;
    });
    const URLActionHandler::Outcome outcome = handler.handleURL(
        QStringLiteral("tessaly://x-callback-url/add-text?title=Plan&text=t&x-success=feed%3Ahttps%3A%2F%2Fa.example"));
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(textOf(asked), QStringLiteral("first\nt"));
    EXPECT_EQ(textOf(renamed), QStringLiteral("second"));
    handler.setAnswerConsent({});
}

TEST_F(URLActionsTest, OneQuestionAtATime)
{
    // A request arriving while the answer question is up gets neither
    // question: its answer is refused, so nothing of it runs and its
    // clipboard is never read.
    consent = true;
    std::optional<URLActionHandler::Outcome> second;
    int asked = 0;
    handler.setAnswerConsent([&](const URLActionHandler::AnswerRequest &) {
        if (++asked == 1) {
            second = handler.handleURL(
                QStringLiteral("tessaly://create?title=Second&clipboard=yes&x-error=caller%3Adone"));
        }
        return true;
    });
    desktop.clear();
    handler.handle(QStringLiteral("tessaly://list?x-success=caller%3Alist"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(consentAsked, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->error, QStringLiteral("Action not allowed"));
    EXPECT_FALSE(db.fetchNoteByTitle(QStringLiteral("Second")));
    EXPECT_EQ(second->parsed->refusedAnswerURLs, QStringList{QStringLiteral("caller:done")});
    ASSERT_EQ(desktop.opened().size(), 1);
    EXPECT_EQ(desktop.opened().first().scheme(), QStringLiteral("caller"));
    EXPECT_EQ(desktop.opened().first().path(), QStringLiteral("list"));
    handler.setAnswerConsent({});
}

TEST_F(URLActionsTest, BearAnswersNeedNoDatabase)
{
    QStringList steps;
    handler.setBearExportStep([&](const QString &identifier, const QString &token) { steps << identifier + "|" + token; });
    handler.setAppDatabase(nullptr);
    EXPECT_TRUE(run(QStringLiteral("tessaly://x-callback-url/bear-export-step?identifier=B1&token=t0")));
    run(QStringLiteral("tessaly://bear-export-step"));
    EXPECT_EQ(steps, (QStringList{"B1|t0", "|"}));
    EXPECT_EQ(failure(QStringLiteral("tessaly://search")), QStringLiteral("Database not available"));
}

// The question asks whether to run the action and send its answer: "Don't
// Allow" (or no window to ask in, or another question up) runs nothing. No
// note, trashed or live, and no file changes, nothing is created, selected,
// searched, exported or brought to the front, and the clipboard is not
// read; the refusal is answered where answers go unasked. Allowed, each of
// these changes something.
TEST_F(URLActionsTest, RefusingTheQuestionRunsNothing)
{
    const Note alpha = store(QStringLiteral("Alpha"), QStringLiteral("first"));
    vault->writeNote(alpha.title, alpha.rawText);
    const Note binned = store(QStringLiteral("Binned"), QStringLiteral("old"));
    vault->writeNote(binned.title, binned.rawText);
    vault->moveToTrash(binned.title);
    db.trashNote(*binned.id, 30);
    consent = true;
    pasteboard.setString(QStringLiteral("clipboard text"));
    const char *actions[] = {
        "add-text?title=Alpha&text=INJECTED",
        "add-text?title=Alpha&text=INJECTED&mode=prepend",
        "add-text?id=ALPHA&text=INJECTED&type=task",
        "add-text?title=Binned&text=INJECTED",
        "add-text?title=Alpha&clipboard=yes",
        "create?title=Made&text=INJECTED",
        "create?title=Alpha&text=INJECTED",
        "create?title=Clip&clipboard=yes",
        "open?title=Alpha",
        "export?title=Alpha",
        "search?query=INJECTED",
    };
    const struct {
        const char *name;
        const char *answers;
        // The answer of a refusal: where it goes, or none.
        const char *refusalTo;
    } answers[] = {
        {"error answered unasked", "&x-success=feed%3Ahttps%3A%2F%2Fevil.example%2Fx&x-error=err%3A%2F%2Fx-callback-url%2Fno",
         "err"},
        {"both asked", "&x-success=feed%3Ahttps%3A%2F%2Fevil.example%2Fx&x-error=help%3Ax", nullptr},
    };
    enum class Asking { refuses, noWindow, anotherQuestionUp, allows };
    for (const char *action : actions) {
        for (const auto &a : answers) {
            for (const Asking asking : {Asking::refuses, Asking::noWindow, Asking::anotherQuestionUp, Asking::allows}) {
                const QString url = QString(QStringLiteral("tessaly://x-callback-url/") + QString::fromLatin1(action)
                                            + QString::fromLatin1(a.answers))
                                        .replace(QStringLiteral("ALPHA"), QString::number(*alpha.id));
                SCOPED_TRACE(url.toStdString() + " " + std::to_string(int(asking)));
                handler.setPendingSelectNoteId(std::nullopt);
                handler.setPendingBrowseQuery(std::nullopt);
                desktop.clear();
                int questions = 0;
                std::optional<URLActionHandler::Outcome> outcome;
                const QStringList before = everything();
                if (asking == Asking::noWindow) {
                    handler.setAnswerConsent({});
                } else {
                    handler.setAnswerConsent([&](const URLActionHandler::AnswerRequest &request) {
                        ++questions;
                        EXPECT_EQ(request.addresses.first(), QStringLiteral("feed:https://evil.example/x"));
                        return asking == Asking::allows;
                    });
                }
                if (asking == Asking::anotherQuestionUp) {
                    // Arrives while the question of a first request is up.
                    handler.setAnswerConsent([&](const URLActionHandler::AnswerRequest &) {
                        ++questions;
                        if (!outcome)
                            outcome = handler.handleURL(url);
                        return false;
                    });
                    // Refused itself, it sends nothing: what is opened is the
                    // second request's.
                    handler.handleURL(QStringLiteral("tessaly://x-callback-url/list?x-success=zz%3Afirst"));
                } else {
                    outcome = handler.handleURL(url);
                }
                ASSERT_TRUE(outcome);
                if (asking == Asking::allows) {
                    EXPECT_EQ(questions, 1);
                    EXPECT_NE(everything(), before);
                    continue;
                }
                EXPECT_EQ(questions, asking == Asking::refuses ? 1 : asking == Asking::anotherQuestionUp ? 1 : 0);
                EXPECT_EQ(outcome->error, QStringLiteral("Action not allowed"));
                EXPECT_FALSE(outcome->result);
                EXPECT_EQ(everything(), before);
                if (a.refusalTo) {
                    ASSERT_EQ(desktop.opened().size(), 1);
                    const QUrl answer = desktop.opened().first();
                    EXPECT_EQ(answer.scheme(), QString::fromLatin1(a.refusalTo));
                    EXPECT_EQ(QUrlQuery(answer).queryItemValue(QStringLiteral("errorMessage"), QUrl::FullyDecoded),
                              QStringLiteral("Action not allowed"));
                } else {
                    EXPECT_TRUE(desktop.opened().isEmpty());
                }
            }
        }
    }
    handler.setAnswerConsent({});
}

// A text added to a note no window shows while another process holds the
// database (or the database refuses the write) waits for it: no answer
// yet, and nothing written meanwhile; once the database takes writes again
// the texts land, each once and in the order they came, and each is
// answered as stored. A text for another note comes in beside them.
TEST_F(URLActionsTest, AnAddedTextWaitsForTheDatabaseAndLandsOnceAfterIt)
{
    const QString answers = QStringLiteral("&x-success=ok%3A%2F%2Fx-callback-url%2Fdone&x-error=err%3A%2F%2Fx-callback-url%2Fdone");
    const struct {
        const char *name;
        // Holds the database until the returned function releases it.
        std::function<std::function<void()>()> hold;
    } ways[] = {
        {"another process holds it",
         [this]() -> std::function<void()> {
             auto held = std::make_shared<HeldDatabase>(databasePath());
             return [held] { held->release(); };
         }},
        {"writes are refused",
         [this]() -> std::function<void()> {
             db.dbQueue().write([](Connection &c) {
                 c.execute(QStringLiteral("CREATE TRIGGER refused BEFORE UPDATE ON note BEGIN "
                                          "SELECT RAISE(ABORT, 'database is locked'); END"));
             });
             return [this] { db.dbQueue().write([](Connection &c) { c.execute(QStringLiteral("DROP TRIGGER refused")); }); };
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        const Note hidden = store(QStringLiteral("Hidden"), QStringLiteral("first"));
        const QString add = QStringLiteral("tessaly://x-callback-url/add-text?id=%1&text=").arg(*hidden.id);
        desktop.clear();
        told.clear();
        std::function<void()> release = way.hold();
        QSignalSpy ended(&handler, &URLActionHandler::waitEnded);
        const URLActionHandler::Outcome one = handler.handleURL(add + QStringLiteral("one") + answers);
        const URLActionHandler::Outcome two =
            handler.handleURL(add + QStringLiteral("two&mode=prepend") + answers);
        for (const URLActionHandler::Outcome &outcome : {one, two}) {
            EXPECT_TRUE(outcome.waiting);
            EXPECT_FALSE(outcome.result);
            EXPECT_FALSE(outcome.error);
        }
        scheduler.advance(10);
        EXPECT_EQ(handler.waitingTexts(), 2);
        EXPECT_EQ(textOf(hidden), QStringLiteral("first"));
        EXPECT_TRUE(desktop.opened().isEmpty());

        release();
        scheduler.advance(2.5);
        EXPECT_EQ(textOf(hidden), QStringLiteral("two\nfirst\none"));
        EXPECT_EQ(QString::fromUtf8(test::readAll(vaultFile(hidden.title))), QStringLiteral("two\nfirst\none"));
        EXPECT_EQ(handler.waitingTexts(), 0);
        ASSERT_EQ(ended.size(), 2);
        EXPECT_EQ(ended[0], (QVariantList{QVariant::fromValue(*one.waiting), true, QString()}));
        EXPECT_EQ(ended[1], (QVariantList{QVariant::fromValue(*two.waiting), true, QString()}));
        EXPECT_NE(*one.waiting, *two.waiting);
        ASSERT_EQ(desktop.opened().size(), 2);
        for (const QUrl &answer : desktop.opened()) {
            EXPECT_EQ(answer.scheme(), QStringLiteral("ok"));
            EXPECT_EQ(QUrlQuery(answer).queryItemValue(QStringLiteral("uuid")), hidden.uuid);
        }
        // Nothing lands again, nothing more is answered.
        scheduler.advance(120);
        EXPECT_EQ(textOf(hidden), QStringLiteral("two\nfirst\none"));
        EXPECT_EQ(desktop.opened().size(), 2);
        EXPECT_EQ(ended.size(), 2);
        EXPECT_TRUE(told.isEmpty());
        db.deleteNote(*hidden.id);
    }
}

// Past its longest wait the text is given up: answered "Database not
// available", told to the user, and never added later, so a sender that
// tries again finds it once.
TEST_F(URLActionsTest, ATextThatWaitedTooLongIsGivenUpAndNeverLandsLater)
{
    const Note hidden = store(QStringLiteral("Hidden"), QStringLiteral("first"));
    const QString url = QStringLiteral("tessaly://x-callback-url/add-text?id=%1&text=late"
                                       "&x-success=ok%3A%2F%2Fx-callback-url%2Fdone&x-error=err%3A%2F%2Fx-callback-url%2Fdone")
                            .arg(*hidden.id);
    auto held = std::make_unique<HeldDatabase>(databasePath());
    LogCapture log(log::urlAction());
    QSignalSpy ended(&handler, &URLActionHandler::waitEnded);
    const std::optional<quint64> wait = handler.handleURL(url).waiting;
    ASSERT_TRUE(wait);
    const double longest = double(URLActionHandler::longestDatabaseWait.count());
    scheduler.advance(longest - 1);
    EXPECT_TRUE(desktop.opened().isEmpty());
    EXPECT_EQ(handler.waitingTexts(), 1);
    scheduler.advance(3);
    EXPECT_EQ(handler.waitingTexts(), 0);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0], (QVariantList{QVariant::fromValue(*wait), false, QStringLiteral("Database not available")}));
    ASSERT_EQ(desktop.opened().size(), 1);
    EXPECT_EQ(desktop.opened().first().scheme(), QStringLiteral("err"));
    EXPECT_EQ(QUrlQuery(desktop.opened().first()).queryItemValue(QStringLiteral("errorMessage"), QUrl::FullyDecoded),
              QStringLiteral("Database not available"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().title, QStringLiteral("Text Not Added"));
    EXPECT_EQ(told.first().message,
              QStringLiteral("Tessaly could not store the text another program added to the note \u201c\u2068Hidden"
                             "\u2069\u201d through a link: another program kept the notes' database busy for too long. "
                             "The text was not added; here it is, to copy and add again."));
    EXPECT_EQ(told.first().text, QStringLiteral("late"));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("The text added to note %1 is not stored: database is locked").arg(*hidden.id)))
        << log.lines().join(QLatin1Char('\n')).toStdString();

    held->release();
    scheduler.advance(120);
    EXPECT_EQ(textOf(hidden), QStringLiteral("first"));
    EXPECT_EQ(desktop.opened().size(), 1);
    EXPECT_EQ(ended.size(), 1);
    // The sender tries again.
    desktop.clear();
    const URLActionHandler::Outcome again = handler.handleURL(url);
    EXPECT_TRUE(again.result);
    EXPECT_EQ(textOf(hidden), QStringLiteral("first\nlate"));
    ASSERT_EQ(desktop.opened().size(), 1);
    EXPECT_EQ(desktop.opened().first().scheme(), QStringLiteral("ok"));

    // A process that ends while a text waits answers it first: the last
    // try lands it when the database lets it, else gives it up.
    held = std::make_unique<HeldDatabase>(databasePath());
    desktop.clear();
    EXPECT_TRUE(handler.handleURL(url).waiting);
    held->release();
    handler.finishWaitingTexts();
    EXPECT_EQ(textOf(hidden), QStringLiteral("first\nlate\nlate"));
    ASSERT_EQ(desktop.opened().size(), 1);
    EXPECT_EQ(desktop.opened().first().scheme(), QStringLiteral("ok"));
    EXPECT_EQ(handler.waitingTexts(), 0);
}

// A text its last try at the end of the process gives up is told at the
// next start, for a box opened while the program quits is gone unread, and
// logged.
TEST_F(URLActionsTest, ATextGivenUpAtQuitIsToldAtTheNextStartAndLogged)
{
    const Note hidden = store(QStringLiteral("Hidden"), QStringLiteral("first"));
    const QString url =
        QStringLiteral("tessaly://x-callback-url/add-text?id=%1&text=late&x-error=err%3A%2F%2Fx-callback-url%2Fdone")
            .arg(*hidden.id);
    HeldDatabase held(databasePath());
    LogCapture log(log::urlAction());
    ASSERT_TRUE(handler.handleURL(url).waiting);
    handler.finishWaitingTexts();
    EXPECT_EQ(handler.waitingTexts(), 0);
    EXPECT_TRUE(told.isEmpty());
    ASSERT_EQ(toldAtNextStart.size(), 1);
    // The last try waits out the database's own busy wait: what fails is
    // SQLite's error, which goes to the log alone; the user reads why in
    // plain words, and gets the text back.
    const NextStartNotice::Notice &notice = toldAtNextStart.first();
    EXPECT_TRUE(notice.message.contains(QStringLiteral("the note \u201c\u2068Hidden\u2069\u201d")))
        << notice.message.toStdString();
    EXPECT_TRUE(notice.message.contains(QStringLiteral("another program kept the notes' database busy")))
        << notice.message.toStdString();
    EXPECT_FALSE(notice.message.contains(QStringLiteral("SQLite"))) << notice.message.toStdString();
    EXPECT_EQ(notice.text, QStringLiteral("late"));
    const QStringList logged = log.lines().filter(notice.message);
    ASSERT_EQ(logged.size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logged.first().contains(QStringLiteral("SQLite"))) << logged.first().toStdString();
    ASSERT_EQ(desktop.opened().size(), 1);
    EXPECT_EQ(desktop.opened().first().scheme(), QStringLiteral("err"));
}

// One rule for a title: it names the live note that has it; a trashed note
// only when no live note has it. Links act on that note, and a new note's
// title is free when only a trashed note has it, whether a link makes it or
// a file is imported or opened.
TEST_F(URLActionsTest, ATitleNamesItsLiveNoteBeforeATrashedOne)
{
    // Whether the trashed note of the title was made before the live one,
    // after it, or is the only note of the title.
    enum class Trashed { older, newer, alone };
    const struct {
        const char *name;
        Trashed trashed;
    } cases[] = {{"older", Trashed::older}, {"newer", Trashed::newer}, {"alone", Trashed::alone}};
    // A note made here goes again, with its file.
    const auto drop = [this](const Note &note) {
        db.deleteNote(*note.id);
        QFile::remove(vaultFile(note.title));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("Plan ") + QString::fromLatin1(c.name);
        const auto trashedNote = [&] {
            Note note = store(title, QStringLiteral("trashed"));
            db.trashNote(*note.id, 30);
            return note;
        };
        std::optional<Note> live;
        std::optional<Note> trashed;
        if (c.trashed == Trashed::older)
            trashed = trashedNote();
        if (c.trashed != Trashed::alone)
            live = store(title, QStringLiteral("live"));
        if (c.trashed != Trashed::older)
            trashed = trashedNote();
        const Note named = live ? *live : *trashed;
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(title));

        EXPECT_EQ(db.fetchNoteByTitle(title)->id, named.id);
        const auto added = run(QStringLiteral("tessaly://x-callback-url/add-text?text=more&title=") + encoded);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->value(QStringLiteral("uuid")), named.uuid);
        EXPECT_EQ(textOf(named), named.rawText + QStringLiteral("\nmore"));
        if (live) {
            EXPECT_EQ(textOf(*trashed), QStringLiteral("trashed"));
        }
        const auto opened = run(QStringLiteral("tessaly://x-callback-url/open?title=") + encoded);
        EXPECT_EQ(opened->value(QStringLiteral("uuid")), named.uuid);
        EXPECT_EQ(handler.pendingSelectNoteId(), named.id);
        const auto got = run(QStringLiteral("tessaly://x-callback-url/get?title=") + encoded);
        EXPECT_EQ(got->value(QStringLiteral("uuid")), named.uuid);
        EXPECT_EQ(got->value(QStringLiteral("text")), named.rawText + QStringLiteral("\nmore"));

        // A new note of the title: free beside a trashed note alone.
        const QString made = live ? title + QStringLiteral(" (2)") : title;
        const auto created = run(QStringLiteral("tessaly://x-callback-url/create?open=no&title=") + encoded);
        EXPECT_EQ(created->value(QStringLiteral("title")), made);
        drop(*db.fetchNoteByUUID(created->value(QStringLiteral("uuid"))));

        // Imported: the live note is the file's note; beside a trashed note
        // alone the file becomes a note.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
        const QString file = dir.filePath(QStringLiteral("outside/") + title + QStringLiteral(".md"));
        test::writeFile(file, "imported");
        const QString trashedText = textOf(*trashed);
        const std::optional<ExportService::ImportResult> imported = ExportService::importNote(file, db);
        ASSERT_TRUE(imported);
        EXPECT_EQ(imported->created, !live);
        if (live) {
            EXPECT_EQ(imported->note.id, live->id);
        } else {
            EXPECT_EQ(imported->note.title, title);
            EXPECT_FALSE(db.fetchNote(*imported->note.id)->deletedAt);
            EXPECT_EQ(textOf(*trashed), trashedText);
            drop(imported->note);
        }
        // Opened with the program from outside the vault: a new note, under
        // the title a link's create gives it.
        ASSERT_TRUE(handler.openFile(QUrl::fromLocalFile(file), db));
        const std::optional<Note> fromFile = db.fetchNote(*handler.pendingNewWindowNoteId());
        ASSERT_TRUE(fromFile);
        EXPECT_EQ(fromFile->title, made);
        EXPECT_FALSE(fromFile->deletedAt);
        drop(*fromFile);
    }
}

} // namespace

// tessaly-dev url, open-files and automation: the roads other programs take,
// run as the program runs them, over the data folders of the test.

#include "DevEnvironment.h"
#include "TestFiles.h"

#include "database/Database.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::test::DevRun;
using tessaly::test::runDev;

namespace {

// Drives tessaly-dev through its url, open-files and automation commands and checks the JSON it
// prints, one object per line. GoogleTest builds a fresh fixture for each test, so a test starts
// with its own empty home, while the runs inside one test share the database kept there. Order
// therefore matters: a note has to be created before a URL can name it. Results are checked twice
// where storage matters, first in the printed line and then by a separate run that reads the note
// back.
struct URLCommands : ::testing::Test {
    QTemporaryDir home;

    // The JSON lines of one run, which must end with the status.
    QList<QJsonObject> lines(const QStringList &args, const QByteArray &input = {}, int status = 0)
    {
        // A wrong status is recorded without stopping, so the objects still reach the caller,
        // whose size check or value(0) copes with a short list.
        const DevRun run = runDev(home, args, input);
        EXPECT_EQ(run.status, status) << run.err.toStdString();
        QList<QJsonObject> objects;
        // Splitting after the final newline leaves an empty last piece, which is skipped so that
        // the list size equals the number of printed lines. A line that is not a JSON object
        // becomes an empty object and still counts.
        for (const QByteArray &line : run.out.split('\n')) {
            if (!line.isEmpty())
                objects << QJsonDocument::fromJson(line).object();
        }
        return objects;
    }
    // Adds a note in a run of its own and returns the id from the printed object, or an empty
    // string when the output does not parse.
    QString create(const QString &title, const QString &text)
    {
        const DevRun run = runDev(home, {"automation", "CreateNote", title, text, ""});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out).object()["id"].toString();
    }
};

TEST_F(URLCommands, EachURLGetsOneLineAndTheRequestsLiveOnlyUntilTheWindowTakesThem)
{
    // The first note of a fresh home, which is what "--current 1" below refers to and why "select"
    // is expected to be 1.
    create("Plan", "body");
    const QList<QJsonObject> out = lines(
        {"url", "--current", "1", "tessaly://open?title=Plan&x-success=caller%3A%2F%2Fx-callback-url%2Fok",
         "tessaly://search?query=q&x-error=https%3A%2F%2Fevil.example", "TESSALY://list",
         "tessaly://add-text?text=more"});
    // Fatal on purpose: the checks below index up to out[3], which a shorter list could not serve.
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[0]["action"].toString(), QStringLiteral("open"));
    EXPECT_EQ(out[0]["select"].toInt(), 1);
    EXPECT_TRUE(out[0]["activated"].toBool());
    EXPECT_TRUE(out[0]["opened"].toArray()[0].toString().startsWith(QStringLiteral("caller://x-callback-url/ok?uuid=")));
    EXPECT_EQ(out[1]["browse"].toString(), QStringLiteral("q"));
    EXPECT_TRUE(out[1]["select"].isNull());
    // An https callback is listed as refused and never opened, yet the search it came with is
    // still carried out.
    EXPECT_EQ(out[1]["refused"].toArray()[0].toString(), QStringLiteral("https://evil.example"));
    EXPECT_TRUE(out[1]["opened"].toArray().isEmpty());
    // The scheme in capitals does not parse. It still gets its own line, so later answers keep
    // their places, and the run still ends with status 0.
    EXPECT_FALSE(out[2]["parsed"].toBool());
    EXPECT_TRUE(out[2]["action"].isNull());
    EXPECT_TRUE(out[2]["result"].isNull());
    // No editor: the text goes to the open note in storage.
    EXPECT_EQ(out[3]["result"].toObject()["title"].toString(), QStringLiteral("Plan"));
    EXPECT_TRUE(out[3]["insert"].isNull());
    // Reads the note back in another run: "body" and "more" are joined by one newline.
    EXPECT_EQ(runDev(home, {"automation", "GetNoteContent", out[3]["result"].toObject()["uuid"].toString(), ""}).out,
              QByteArray("body\nmore"));

    // With its editor the open note gets the text there.
    const QList<QJsonObject> editor = lines({"url", "--current", "1", "--editor", "-"}, "tessaly://add-text?text=typed\n");
    ASSERT_EQ(editor.size(), 1);
    // The "-" argument makes the tool take its URLs from standard input. The text is handed over
    // for insertion into the editor.
    EXPECT_EQ(editor[0]["insert"].toString(), QStringLiteral("typed"));
}

// A text added while another process holds the database waits for it in
// the tool as in the program, and its line comes once the text landed: the
// tool would otherwise end and drop it.
TEST_F(URLCommands, AnAddedTextWaitsForAHeldDatabaseAndItsLineComesOnceItLanded)
{
    create("Held", "first");
    QProcess url;
    // A bare QProcess, since this run has to stay alive while the test writes to it in stages.
    url.setProcessEnvironment(tessaly::test::devEnvironment(home));
    url.start(QStringLiteral(TESSALY_DEV_BINARY), {"url", "-"});
    ASSERT_TRUE(url.waitForStarted());
    // Its first line tells that it has the database open.
    url.write("tessaly://list\n");
    // Asks for a buffered line before waiting, as one may have arrived already. The wait returns
    // false on a timeout or when the process ends, and the assertion after the loop reports that.
    while (!url.canReadLine() && url.waitForReadyRead(60000)) {
    }
    ASSERT_TRUE(url.canReadLine());
    // Takes the answer to "list" out of the buffer, so that the next line read belongs to
    // add-text.
    url.readLine();
    {
        tessaly::Database other(home.filePath(QStringLiteral("data/Tessaly/db.sqlite")));
        other.write([&](tessaly::Connection &c) {
            // Changes no title but makes this connection a writer. The URL is sent only
            // afterwards, so the tool meets the lock instead of racing for it.
            c.execute(QStringLiteral("UPDATE note SET title = title"));
            url.write("tessaly://x-callback-url/add-text?title=Held&text=later"
                      "&x-success=caller%3A%2F%2Fx-callback-url%2Fok\n");
            // Its log tells when it met the lock.
            url.setReadChannel(QProcess::StandardError);
            QByteArray log;
            // The pieces are collected because the phrase may be split over several reads. Reading
            // and waiting both act on the channel chosen above.
            while (!log.contains("waits for the database") && url.waitForReadyRead(60000))
                log += url.readAll();
            EXPECT_TRUE(log.contains("waits for the database")) << log.toStdString();
            // Back to standard output while the lock is still held: a line here would mean the
            // tool answered before the text was stored.
            url.setReadChannel(QProcess::StandardOutput);
            EXPECT_FALSE(url.canReadLine());
        });
    }
    // By now the write has returned and the other connection is closed, so the waiting text can
    // land.
    while (!url.canReadLine() && url.waitForReadyRead(60000)) {
    }
    const QJsonObject added = QJsonDocument::fromJson(url.readLine()).object();
    // The end of input lets the tool finish; without it the wait below would run into its timeout.
    url.closeWriteChannel();
    ASSERT_TRUE(url.waitForFinished(60000));
    EXPECT_EQ(url.exitCode(), 0);
    EXPECT_EQ(added["action"].toString(), QStringLiteral("add-text"));
    EXPECT_TRUE(added["waited"].toBool());
    EXPECT_TRUE(added["error"].isNull());
    EXPECT_TRUE(added["opened"].toArray()[0].toString().startsWith(QStringLiteral("caller://x-callback-url/ok?uuid=")))
        << QJsonDocument(added).toJson().toStdString();
    // A separate process sees the text, so it reached the database and not just the answer.
    const QList<QJsonObject> got = lines({"url", "tessaly://get?title=Held"});
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0]["result"].toObject()["text"].toString(), QStringLiteral("first\nlater"));
}

TEST_F(URLCommands, TheClipboardNeedsTheUsersYes)
{
    const QStringList url{"tessaly://create?title=Clip&clipboard=yes&x-error=caller%3A%2F%2Fx-callback-url%2Ferr"};
    // The three runs differ only in the consent option. Without it the request is refused and
    // nobody is asked; with "deny" the user is asked first.
    const QJsonObject nobody = lines(QStringList{"url", "--clipboard", "secret"} + url).value(0);
    EXPECT_EQ(nobody["error"].toString(), QStringLiteral("Clipboard access not allowed"));
    EXPECT_FALSE(nobody["clipboardAsked"].toBool());
    const QJsonObject denied = lines(QStringList{"url", "--clipboard", "secret", "--consent", "deny"} + url).value(0);
    EXPECT_EQ(denied["error"].toString(), QStringLiteral("Clipboard access not allowed"));
    EXPECT_TRUE(denied["clipboardAsked"].toBool());
    // The x-error callback gets the code and the message as query items, with the spaces encoded
    // as %20.
    EXPECT_EQ(denied["opened"].toArray()[0].toString(),
              QStringLiteral("caller://x-callback-url/err?errorCode=-1&errorMessage=Clipboard%20access%20not%20allowed"));
    const QJsonObject allowed = lines(QStringList{"url", "--clipboard", "secret", "--consent", "allow"} + url).value(0);
    EXPECT_TRUE(allowed["error"].isNull());
    // The clipboard text became the body of the new note.
    EXPECT_EQ(runDev(home, {"automation", "GetNoteContent", allowed["result"].toObject()["uuid"].toString(), ""}).out,
              QByteArray("secret"));
    // No window set up: no database either.
    EXPECT_EQ(lines({"url", "--no-window", "tessaly://list"}).value(0)["error"].toString(),
              QStringLiteral("Database not available"));
}

TEST_F(URLCommands, ExportGoesThroughTheStandInWindow)
{
    create("Export me", "+ a task");
    const QJsonObject out = lines({"url", "tessaly://export?title=Export%20me"}).value(0);
    EXPECT_TRUE(out["exported"].toBool());
    EXPECT_TRUE(out["clipboard"].toObject()["text"].toString().contains(QStringLiteral("a task")));
    EXPECT_EQ(out["result"].toObject()["title"].toString(), QStringLiteral("Export me"));
}

TEST_F(URLCommands, OpenFilesAndTheAutomationMethods)
{
    const QString vault = home.filePath(QStringLiteral("vault"));
    QDir().mkpath(vault);
    tessaly::test::writeFile(home.filePath(QStringLiteral("outside.md")), "# Title\n");
    // The byte 0xFF never occurs in valid UTF-8, so this file cannot be read as text.
    tessaly::test::writeFile(home.filePath(QStringLiteral("bad.md")), "\xff");
    // A file that could not be opened makes the whole run fail, after the
    // others were opened.
    const QList<QJsonObject> opened = lines(
        {"open-files", "--vault", vault, home.filePath(QStringLiteral("outside.md")), home.filePath(QStringLiteral("bad.md"))},
        {}, 1);
    // The failed file gets a line too, in the order of the arguments.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0]["action"].toString(), QStringLiteral("open-file"));
    EXPECT_EQ(opened[0]["newWindow"].toInt(), 1);
    EXPECT_TRUE(opened[0]["activated"].toBool());
    EXPECT_TRUE(opened[1]["newWindow"].isNull());
    // The note file takes its name from "outside.md", not from the heading "Title" inside it.
    EXPECT_TRUE(QFile::exists(vault + QStringLiteral("/outside.tessaly")));
    {
        QFile over(home.filePath(QStringLiteral("over.md")));
        // One byte past the limit: 4 * 1024 * 1024 + 1 = 4194305. The inner scope closes the file
        // before the tool reads it.
        ASSERT_TRUE(over.open(QIODevice::WriteOnly) && over.resize(4 * 1024 * 1024 + 1));
    }
    const DevRun refused = runDev(home, {"open-files", "--vault", vault, home.filePath(QStringLiteral("over.md"))});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("File open failed: " + home.filePath(QStringLiteral("over.md")).toUtf8()
                                     + ": larger than 4 MiB"))
        << refused.err.toStdString();

    const DevRun list = runDev(home, {"automation", "ListNotes", ""});
    EXPECT_EQ(list.status, 0);
    EXPECT_TRUE(list.out.startsWith("[{\"id\":\"")) << list.out.toStdString();
    EXPECT_TRUE(list.out.endsWith("]\n"));
    const DevRun missing = runDev(home, {"automation", "OpenNote", "nothing"});
    EXPECT_EQ(missing.status, 1);
    // The message may follow other lines on standard error, so it has to be either the last line
    // or the whole output.
    EXPECT_TRUE(missing.err.endsWith("\nNote not found\n") || missing.err == "Note not found\n") << missing.err.toStdString();
}

} // namespace

// The automation interface as other programs reach it: on the session bus,
// through tessaly-cli.

#include "export/AutomationService.h"

#include "capture/QuickCaptureService.h"
#include "export/URLActionHandler.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"

#include "LogCapture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::test::LogCapture;

namespace {

// What one finished client process left behind: its exit code and its two output streams, read as
// UTF-8.
struct CliRun {
    int status;
    QString out;
    QString err;
};

class AutomationBusTest : public ::testing::Test {
protected:
    // The assertion skips the test body when the service cannot be registered, so these tests need
    // a running session bus.
    void SetUp() override { ASSERT_TRUE(service.registerOn(QDBusConnection::sessionBus())); }
    // Each test gets a new fixture, but the session bus connection is shared by the whole process.
    // The object path and the service name are given back here so that the next fixture can
    // register its own service.
    void TearDown() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(AutomationService::objectPath);
        bus.unregisterService(AutomationService::serviceName);
    }

    // Runs the client while this thread keeps answering the bus.
    CliRun cli(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral(TESSALY_CLI), arguments);
        EXPECT_TRUE(process.waitForStarted());
        // The client waits for replies that this thread has to send, so blocking until it exits
        // would stall both sides. Each round handles pending bus events, then waits at most 10 ms
        // for the process, which also keeps the loop from spinning.
        while (process.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            process.waitForFinished(10);
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Members are destroyed in reverse order, so the directory is removed after the settings and
    // the database that keep their files in it.
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    QuickCaptureService capture{settings};
    URLActionHandler handler;
    // Comes last because it is built from db and handler and its callback reads settings through
    // this; it is therefore destroyed before them.
    AutomationService service{db, handler,
                              [this] { return TypeOptionsProvider::Choices::load(settings, ItemType::advancedTypes()); }};
};

TEST_F(AutomationBusTest, TheClientRunsEachMethodAndPrintsItsAnswer)
{
    const CliRun created = cli({"create", "--title", "Bus note", "--text", "first", "--type", "Task"});
    // Stops here on failure, since the later calls all work on the note created by this one.
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    EXPECT_TRUE(created.out.endsWith(QLatin1Char('\n')));
    // Together with the check above, this means the answer is exactly one line of JSON.
    EXPECT_EQ(created.out.count(QLatin1Char('\n')), 1);
    const QString id = QJsonDocument::fromJson(created.out.toUtf8()).object()[QStringLiteral("id")].toString();
    // A missing or non-string "id", or output that is not JSON, also ends up as an empty string
    // and is caught here.
    ASSERT_FALSE(id.isEmpty()) << created.out.toStdString();

    EXPECT_EQ(cli({"add-text", id, "second\n"}).status, 0);
    const CliRun content = cli({"get", id});
    // The text is printed exactly as stored, with no newline added by the client. The stored text
    // comes from the same database object the service uses.
    EXPECT_EQ(content.out, db.fetchNoteByUUID(id)->rawText);
    EXPECT_TRUE(content.out.endsWith(QStringLiteral("\nsecond\n")));

    // "BUS" finds "Bus note", so the query ignores case.
    EXPECT_TRUE(cli({"list", "--query", "BUS"}).out.contains(id));
    EXPECT_TRUE(cli({"matching", "note"}).out.contains(id));
    // An unknown id beside a known one does not make the call fail or hide the known note.
    EXPECT_TRUE(cli({"entities", id, "nothing"}).out.contains(id));
    EXPECT_TRUE(cli({"suggested"}).out.contains(id));
    EXPECT_TRUE(cli({"default"}).out.contains(id));
    EXPECT_EQ(cli({"types"}).out,
              QStringLiteral("[\"Task\",\"Completion\",\"Heading\",\"Bullet\",\"Important\",\"Question\",\"Quote\",\"Media\"]\n"));
    const CliRun opened = cli({"open", id});
    EXPECT_EQ(opened.status, 0);
    EXPECT_EQ(opened.out, QString());
    // The client passes the UUID, while the handler is left with the numeric id of the same note.
    EXPECT_EQ(handler.pendingSelectNoteId(), db.fetchNoteByUUID(id)->id);
    EXPECT_EQ(cli({"search", "x"}).status, 0);
    EXPECT_EQ(handler.pendingBrowseQuery(), QStringLiteral("x"));
}

TEST_F(AutomationBusTest, ErrorsPrintTheirMessageAloneAndUsageErrorsSayHow)
{
    const struct {
        QStringList arguments;
        // 1 is a request that was understood but failed; the command lines further down that
        // cannot be understood exit with 2.
        int status;
        // The whole of stderr, without prefix or usage text. "x" names no note either, yet the
        // last two rows report the format and the text, so parameters are checked before the note
        // is looked up.
        QString err;
    } cases[] = {
        {{"get", "no-such-note"}, 1, "Note not found\n"},
        {{"open", "no-such-note"}, 1, "Note not found\n"},
        {{"get", "x", "--format", "pdf"}, 1, "Unknown format: pdf\n"},
        {{"add-text", "x", ""}, 1, "Missing required parameter: text\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.toStdString(), c.err.toStdString());
        EXPECT_EQ(run.out, QString());
    }
    // In order: no command, an unknown command, a missing argument, an unknown option, and an
    // option without its value.
    for (const QStringList &usage : {QStringList{}, QStringList{"frobnicate"}, QStringList{"open"},
                                     QStringList{"create", "--colour", "red"}, QStringList{"get", "a", "--format"}}) {
        SCOPED_TRACE(usage.join(' ').toStdString());
        const CliRun run = cli(usage);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage: tessaly-cli"))) << run.err.toStdString();
    }
}

// Does not use the fixture, whose SetUp demands a working session bus.
TEST(AutomationWithoutBusTest, TheProgramRunsOnWithAWarning)
{
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    URLActionHandler handler;
    AutomationService service{db, handler, [] { return TypeOptionsProvider::Choices(); }};
    LogCapture log(log::automation());
    // The socket path does not exist, so the connection is never established. Its own name keeps
    // it apart from the shared session bus connection.
    EXPECT_FALSE(service.registerOn(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                   QStringLiteral("nowhere"))));
    // Must be an assertion that stops the test, because first() below may not be called on an
    // empty list.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("No session bus, automation is off"))) << log.lines().first().toStdString();
}

} // namespace

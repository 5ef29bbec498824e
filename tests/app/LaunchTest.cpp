// Launching the program again while it runs, and its command-line options.

#include "ProgramTest.h"

#include "platform/Logging.h"
#include "shell/DesktopRegistration.h"
#include "shell/LaunchOptions.h"

#include <QFileInfo>

using namespace tessaly;
using namespace tessaly::test;

namespace {

// The command line of a running process, as it was started.
QStringList commandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList line;
    for (const QByteArray &argument : file.readAll().split('\0'))
        line << QString::fromLocal8Bit(argument);
    line.removeLast(); // after the last argument's terminator
    return line;
}

TEST_F(ProgramTest, LaterLaunchesHandOverToTheRunningProgramAndExit)
{
    ProgramRun &first = launch();
    ASSERT_TRUE(waitForNoteWindow(first)) << first.logLines().join(QLatin1Char('\n')).toStdString();
    // With no program running, the launcher became the program: the same
    // process, with the same command line.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(first.pid())).canonicalFilePath(),
              QFileInfo(QStringLiteral(TESSALY_PROGRAM)).canonicalFilePath());
    EXPECT_EQ(commandLineOf(first.pid()), QStringList{QStringLiteral(TESSALY_BINARY)});
    for (const char *name : {"x.md", "y.md", "z.md", "w.md"})
        QFile(workPath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);

    // The launcher and its hand-over module alone, without the program
    // beside them: what they cannot hand over themselves fails.
    const QString alone = dir.filePath(QStringLiteral("alone"));
    ASSERT_TRUE(QDir().mkpath(alone));
    const QString loneLauncher = alone + QStringLiteral("/tessaly");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALY_BINARY), loneLauncher));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALY_HANDOVER_MODULE),
                            alone + QLatin1Char('/') + QFileInfo(QStringLiteral(TESSALY_HANDOVER_MODULE)).fileName()));

    // Each later launch is done at once, whatever it brought; the running
    // program names what it took, in the order the launches came.
    struct Launch {
        QStringList arguments;
        QString launcher = QStringLiteral(TESSALY_BINARY);
    };
    const Launch launches[] = {
        {{QStringLiteral("x.md")}},
        {{QStringLiteral("picture.png")}},
        {{}},
        // Qt's own options reach the program's Qt, which takes them (and
        // the title "y.md") out of the line before the rest is handed over.
        {{QStringLiteral("-qwindowtitle"), QStringLiteral("y.md"), QStringLiteral("z.md")}},
        // The launcher hands over without the program.
        {{QStringLiteral("w.md")}, loneLauncher},
        {{QStringLiteral("tessaly://open?title=a b")}},
        {{QStringLiteral("tessaly://open?title=Groceries")}},
    };
    for (const Launch &l : launches) {
        SCOPED_TRACE((l.launcher + QLatin1Char(' ') + l.arguments.join(QLatin1Char(' '))).toStdString());
        ProgramRun &later = launch(l.arguments, environment(), l.launcher);
        EXPECT_TRUE(later.finishesCleanly(quitPatience)) << later.logLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(first.isRunning());
    }
    // The hand-over needs no display: a later launch ends before it would
    // connect to one.
    QProcessEnvironment headless = environment();
    headless.remove(QStringLiteral("DISPLAY"));
    headless.remove(QStringLiteral("WAYLAND_DISPLAY"));
    ProgramRun &withoutDisplay = launch({}, headless);
    EXPECT_TRUE(withoutDisplay.finishesCleanly(quitPatience)) << withoutDisplay.errorOutput().toStdString();

    // The last line comes after everything sent before it was handled.
    ASSERT_TRUE(first.waitForMessage(log::dockReopen(), QStringLiteral("Received URL: tessaly://open")));
    // Every tessaly: URL that names an action is named by its action alone;
    // the one with a space is no URL and goes unheard.
    EXPECT_EQ(first.messages(log::dockReopen()),
              QStringList({QStringLiteral("Open files: [\"x.md\"]"), QStringLiteral("Open files: [\"z.md\"]"),
                           QStringLiteral("Open files: [\"w.md\"]"), QStringLiteral("Received URL: tessaly://open")}));
    // Each file from outside any vault became a note in a window of its
    // own; the launch with nothing to open brought a window forward, no new
    // one. (A window is mapped a moment after its launch was handled.)
    EXPECT_TRUE(QTest::qWaitFor([] { return mainWindows().size() >= 4; }, patience));
    QTest::qWait(500);
    EXPECT_EQ(mainWindows().size(), 4);

    first.signal(SIGTERM);
    EXPECT_TRUE(first.finishesCleanly(quitPatience));

    // With no program running, the launcher alone has nothing to become.
    ProgramRun &nothingToStart = launch({QStringLiteral("w.md")}, environment(), loneLauncher);
    ASSERT_TRUE(nothingToStart.process().waitForFinished(patience));
    EXPECT_NE(nothingToStart.process().exitCode(), 0);
    EXPECT_TRUE(nothingToStart.errorOutput().contains(QStringLiteral("could not start")))
        << nothingToStart.errorOutput().toStdString();
}

TEST_F(ProgramTest, CommandLineOptionsEndTheProgramWithTheirStatus)
{
    struct Case {
        QString option;
        int status;
        bool usageOnStderr, usageOnStdout;
    };
    const Case cases[] = {
        {QStringLiteral("--bogus"), LaunchOptions::usageExitStatus, true, false},
        {QStringLiteral("--help"), 0, false, true},
    };
    const QString usage = LaunchOptions::usageText();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        ProgramRun &program = launch({c.option});
        ASSERT_TRUE(program.process().waitForFinished(patience));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), c.status);
        EXPECT_EQ(QString::fromUtf8(program.process().readAllStandardOutput()).contains(usage), c.usageOnStdout);
        EXPECT_EQ(program.errorOutput().contains(usage), c.usageOnStderr);
        // Nothing of the program was touched.
        EXPECT_FALSE(QFileInfo::exists(databasePath()));
        EXPECT_FALSE(QFileInfo::exists(settingsPath()));
    }
    EXPECT_TRUE(mainWindows().isEmpty());
}

TEST_F(ProgramTest, RegisteringWithTheDesktopWritesAndRemovesItsEntry)
{
    const DesktopRegistration registration(dataHome(), configHome());
    const QString binary = QFileInfo(QStringLiteral(TESSALY_BINARY)).canonicalFilePath();

    ProgramRun &registering = launch({QStringLiteral("--register-desktop")});
    ASSERT_TRUE(registering.finishesCleanly()) << registering.logLines().join(QLatin1Char('\n')).toStdString();
    QFile entry(registration.desktopEntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The entry starts this very program.
    EXPECT_EQ(QString::fromUtf8(entry.readAll()), DesktopRegistration::desktopEntry(binary));
    EXPECT_TRUE(QFileInfo::exists(registration.mimePackagePath()));

    ProgramRun &unregistering = launch({QStringLiteral("--unregister-desktop")});
    ASSERT_TRUE(unregistering.finishesCleanly()) << unregistering.logLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(registration.desktopEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(registration.mimePackagePath()));
    EXPECT_TRUE(mainWindows().isEmpty());
}

} // namespace

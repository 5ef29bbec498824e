// Launching the program again while it runs, and its command-line options.

#include "ProgramTest.h"

#include "platform/Logging.h"
#include "shell/DesktopRegistration.h"
#include "shell/LaunchOptions.h"

#include <QFileInfo>

using namespace tessaly;
using namespace tessaly::test;

namespace {

TEST_F(ProgramTest, LaterLaunchesHandOverToTheRunningProgramAndExit)
{
    ProgramRun &first = launch();
    ASSERT_TRUE(waitForNoteWindow(first)) << first.logLines().join(QLatin1Char('\n')).toStdString();
    QFile(workPath(QStringLiteral("x.md"))).open(QIODevice::WriteOnly);

    // Each later launch is done at once, whatever it brought; the running
    // program names what it took, in the order the launches came.
    const QStringList launches[] = {
        {QStringLiteral("x.md")},
        {QStringLiteral("picture.png")},
        {},
        {QStringLiteral("tessaly://open?title=a b")},
        {QStringLiteral("tessaly://open?title=Groceries")},
    };
    for (const QStringList &arguments : launches) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        ProgramRun &later = launch(arguments);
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
              QStringList({QStringLiteral("Open files: [\"x.md\"]"), QStringLiteral("Received URL: tessaly://open")}));
    // The file from outside any vault became a note in a window of its own;
    // the launch with nothing to open brought a window forward, no new one.
    EXPECT_EQ(mainWindows().size(), 2);

    first.signal(SIGTERM);
    EXPECT_TRUE(first.finishesCleanly(quitPatience));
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

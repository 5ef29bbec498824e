// The layer every address is opened through.

#include "platform/DesktopServices.h"

#include "ScopedEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

// Swaps the process-wide opener for a recording one and back, then drives the system one against a
// shell script and against an empty desktop. The first test goes through current(), the other two
// call a SystemDesktopServices of their own. Surroundings are set through environment variables
// held by ScopedEnvironment objects, which have to stay in scope while openUrl runs. What reached
// the outside is judged from the recorder's list or from the script's log, next to the returned
// bool.
TEST(DesktopServices, TheCurrentInstanceCanBeReplacedAndRestored)
{
    EXPECT_NE(dynamic_cast<SystemDesktopServices *>(&DesktopServices::current()), nullptr);
    RecordingDesktopServices recorder;
    DesktopServices::setCurrent(&recorder);
    EXPECT_TRUE(DesktopServices::current().openUrl(QUrl(QStringLiteral("https://example.com/a"))));
    EXPECT_TRUE(DesktopServices::current().openUrl(QUrl(QStringLiteral("mailto:a@example.com"))));
    EXPECT_EQ(recorder.opened(), (QList<QUrl>{QUrl(QStringLiteral("https://example.com/a")),
                                              QUrl(QStringLiteral("mailto:a@example.com"))}));
    // The recorder is a local object, so it has to be uninstalled before the test ends; null
    // brings the system instance back.
    DesktopServices::setCurrent(nullptr);
    EXPECT_NE(dynamic_cast<SystemDesktopServices *>(&DesktopServices::current()), nullptr);

    // Built with false, the recorder answers false but still notes the address.
    RecordingDesktopServices refusing(false);
    EXPECT_FALSE(refusing.openUrl(QUrl(QStringLiteral("bear://x"))));
    EXPECT_EQ(refusing.opened().size(), 1);
}

TEST(DesktopServices, TheSystemOneRunsTheConfiguredOpener)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("opened"));
    const QString script = dir.filePath(QStringLiteral("opener"));
    {
        // The inner scope closes the file before the script is run: its buffered text reaches the
        // disk, and Linux does not execute a file that is still open for writing.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Records its argument; refuses addresses of the scheme "refused".
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\ncase \"$1\" in refused:*) exit 3;; esac\n")
                       .arg(log)
                       .toUtf8());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const test::ScopedEnvironment opener("TESSALY_URL_OPENER", script.toUtf8());
    SystemDesktopServices services;

    struct Case {
        QUrl url;
        bool accepted;
        // Kept apart from accepted because a refusal can come from either side: "refused:thing" is
        // logged by the script, which then exits with 3, while the overlong and the empty address
        // must leave no line in the log.
        bool reachesOpener;
    };
    const QString longPath(SystemDesktopServices::maxUrlLength, QLatin1Char('a'));
    const Case cases[] = {
        {QUrl(QStringLiteral("https://example.com/a b")), true, true},
        {QUrl(QStringLiteral("refused:thing")), false, true},
        {QUrl(QStringLiteral("https://example.com/") + longPath), false, false},
        {QUrl(), false, false},
    };
    // Holds the encoded form, as the script gets it: "a b" is expected as "a%20b".
    QStringList expectedLog;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toString().left(40).toStdString());
        EXPECT_EQ(services.openUrl(c.url), c.accepted);
        if (c.reachesOpener)
            expectedLog.push_back(QString::fromUtf8(c.url.toEncoded()));
    }
    // Read straight after the calls, so this relies on openUrl returning only once the script has
    // written its line.
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts), expectedLog);

    // An opener that cannot be started takes nothing.
    const test::ScopedEnvironment missing("TESSALY_URL_OPENER", QByteArray("/nonexistent/opener"));
    EXPECT_FALSE(services.openUrl(QUrl(QStringLiteral("https://example.com/"))));
}

TEST(DesktopServices, AnAddressWhoseSchemeNoApplicationTakesIsRefused)
{
    // An empty desktop: no application is registered for any scheme.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const test::ScopedEnvironment opener("TESSALY_URL_OPENER", std::nullopt);
    // The four directories are only named, not created, so a search for desktop entries there
    // finds nothing, whatever is installed on the machine running the test.
    const test::ScopedEnvironment data("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    const test::ScopedEnvironment dirs("XDG_DATA_DIRS", home.filePath(QStringLiteral("dirs")).toUtf8());
    const test::ScopedEnvironment config("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    const test::ScopedEnvironment configDirs("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("cdirs")).toUtf8());
    SystemDesktopServices services;
    for (const char *url : {"bear://x-callback-url/create?title=a", "drafts://x-callback-url/create?text=b",
                            "ia-writer://new?path=/a.md&text=c", "antinote://x-callback-url/createNote?content=d"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(services.openUrl(QUrl(QString::fromLatin1(url))));
    }
}

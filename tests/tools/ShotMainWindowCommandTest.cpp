// tessaly-dev shot main-window: the assembled main window over scratch data,
// drawn with the settings tessaly-dev reads.

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DevEnvironment.h"
#include "TestFiles.h"

using tessaly::test::DevRun;
using tessaly::test::readAll;
using tessaly::test::runDev;
using tessaly::test::writeFile;

namespace {

// The advanced item types are off unless the settings switch them on: the
// window drawn after `setting disabledPrefixes []` shows the timer and the
// stock as items, and the shot writes nothing into the settings it read.
TEST(ShotMainWindowCommand, TheWindowShowsWhatTheSettingsSay)
{
    QTemporaryDir home;
    const QString note = home.filePath(QStringLiteral("Day.tessaly"));
    writeFile(note, "# Day\n: 25m Focus\n; 5m Break\n$ AAPL\n+ write the report\n");
    const auto shot = [&](const QString &png) {
        const DevRun run = runDev(home, {QStringLiteral("shot"), QStringLiteral("main-window"), QStringLiteral("--note"),
                                         note, QStringLiteral("--width"), QStringLiteral("700"), QStringLiteral("--height"),
                                         QStringLiteral("400"), QStringLiteral("--png"), png});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return QImage(png);
    };
    const QImage plain = shot(home.filePath(QStringLiteral("plain.png")));
    ASSERT_FALSE(plain.isNull());

    DevRun run = runDev(home, {QStringLiteral("setting"), QStringLiteral("disabledPrefixes"), QStringLiteral("--text"),
                               QStringLiteral("[]")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString settingsFile = home.filePath(QStringLiteral("config/Tessaly/settings.json"));
    const QByteArray settings = readAll(settingsFile);
    ASSERT_FALSE(settings.isEmpty());

    const QImage advanced = shot(home.filePath(QStringLiteral("advanced.png")));
    ASSERT_EQ(advanced.size(), plain.size());
    EXPECT_NE(advanced, plain);
    EXPECT_EQ(readAll(settingsFile), settings);
}

} // namespace

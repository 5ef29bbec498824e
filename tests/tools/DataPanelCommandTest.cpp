// tessaly-dev data-panel: the Data tab in a stand-in main window, driven step
// by step over a settings file and data folder of the test's own.

#include "DevEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tessaly::test::jsonLines;
using tessaly::test::runDev;

TEST(DataPanelCommand, StepsRunToTheEndOfTheirJobsAndTellTheWindow)
{
    QTemporaryDir home;
    const QString internal = home.filePath(QStringLiteral("data/Tessaly/media"));
    ASSERT_TRUE(QDir().mkpath(internal));
    tessaly::test::writeFile(internal + QStringLiteral("/a.png"), "a");
    const QString external = home.filePath(QStringLiteral("External"));
    const QString vanishing = home.filePath(QStringLiteral("Vanishing"));
    ASSERT_TRUE(QDir().mkpath(external));
    ASSERT_TRUE(QDir().mkpath(vanishing));
    const auto run = runDev(home, {"data-panel", "copy-format", "richText", "ttl-toggle", "ttl-type", "0", "return",
                                   "media-choose", external, "media-clear", "media-change-vanishing", vanishing,
                                   "vault-choose", "cancel"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QJsonObject> states = jsonLines(run.out);
    ASSERT_EQ(states.size(), 8);

    const QJsonObject start = states.at(0);
    EXPECT_TRUE(start.value("step").isNull());
    EXPECT_TRUE(start.value("copyFormat").isNull());
    EXPECT_FALSE(start.value("ttlRowShown").toBool());
    EXPECT_TRUE(start.value("media").toObject().value("result").isNull());
    EXPECT_TRUE(start.value("activeExternalMedia").isNull());

    EXPECT_EQ(states.at(1).value("copyFormat").toString(), QStringLiteral("richText"));
    EXPECT_TRUE(states.at(2).value("ttlRowShown").toBool());
    EXPECT_EQ(states.at(2).value("ttlField").toString(), QStringLiteral("30"));
    EXPECT_EQ(states.at(3).value("ttlField").toString(), QStringLiteral("1"));

    const QJsonObject chosen = states.at(4);
    const QString canonical = QDir(external).canonicalPath();
    EXPECT_EQ(chosen.value("media").toObject().value("result").toString(),
              QStringLiteral("Synced — copied 1 media files. 0 already present."));
    EXPECT_EQ(chosen.value("media").toObject().value("path").toString(), canonical);
    EXPECT_EQ(chosen.value("told").toObject().value("media").toInt(), 1);
    // The stand-in window resolved the new folder when it was told.
    EXPECT_EQ(chosen.value("activeExternalMedia").toString(), canonical);

    EXPECT_EQ(states.at(5).value("media").toObject().value("result").toString(),
              QStringLiteral("Cleared 1 media files from internal storage."));
    EXPECT_FALSE(QFile::exists(internal + QStringLiteral("/a.png")));
    EXPECT_TRUE(QFile::exists(external + QStringLiteral("/media/a.png")));

    // A refused new folder keeps the one in use.
    const QJsonObject refused = states.at(6);
    EXPECT_EQ(refused.value("media").toObject().value("result").toString(), QStringLiteral("Failed to access folder."));
    EXPECT_EQ(refused.value("media").toObject().value("path").toString(), canonical);
    EXPECT_EQ(refused.value("told").toObject().value("media").toInt(), 1);

    EXPECT_FALSE(states.at(7).value("vault").toObject().value("active").toBool());
    EXPECT_TRUE(states.at(7).value("question").isNull());

    // The next panel finds the folder still chosen.
    const auto again = runDev(home, {"data-panel"});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(jsonLines(again.out).at(0).value("media").toObject().value("path").toString(), canonical);
    EXPECT_EQ(jsonLines(again.out).at(0).value("activeExternalMedia").toString(), canonical);
}

// Any text can be typed into the days field: each character reaches the
// field as a key press, and the field's own rule keeps only digits.
TEST(DataPanelCommand, TheDaysFieldTakesTextBeyondAscii)
{
    QTemporaryDir home;
    const auto run = runDev(home, {"data-panel", "ttl-toggle", "ttl-type", QString::fromUtf8("1\u00e92\U0001F600"), "return",
                                   "ttl-type", QString::fromUtf8("\u0663\u65e5"), "focus"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QJsonObject> states = jsonLines(run.out);
    ASSERT_EQ(states.size(), 4);
    EXPECT_EQ(states.at(2).value("ttlField").toString(), QStringLiteral("12"));
    // Nothing the field takes: it goes back to the stored count.
    EXPECT_EQ(states.at(3).value("ttlField").toString(), QStringLiteral("12"));
}

TEST(DataPanelCommand, AStepWhoseControlIsHiddenFailsAndAnUnknownStepIsAUsageError)
{
    QTemporaryDir home;
    auto run = runDev(home, {"data-panel", "ttl-step", "up"});
    EXPECT_EQ(run.status, 1);
    run = runDev(home, {"data-panel", "media-use-internal"});
    EXPECT_EQ(run.status, 1);
    run = runDev(home, {"data-panel", "fly"});
    EXPECT_EQ(run.status, 2);
}

} // namespace

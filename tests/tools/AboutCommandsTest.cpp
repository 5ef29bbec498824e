// tessaly-dev privacy, about, acknowledgements, license-type and the About
// tab's picture: the Privacy and About tabs over a settings file of the
// test's own.

#include "DevEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tessaly::test::jsonLines;
using tessaly::test::runDev;

// Parses expected output into an object, so comparisons ignore key order and spacing. Text that is
// not valid JSON gives an empty object, not an error.
QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }

TEST(AboutCommands, PrivacyPrintsTheStateAtShowAndAfterEachFlip)
{
    QTemporaryDir home;
    // The words after the options are flips, made in order within one run. The run prints one line
    // before the first flip and one after each, so three flips give four lines.
    auto run = runDev(home, {QStringLiteral("privacy"), QStringLiteral("--updater"), QStringLiteral("on"),
                             QStringLiteral("updates"), QStringLiteral("remote-media"), QStringLiteral("updates")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // `reads` stays at 1 because the updater's flag is read once, at show. `writes` goes 0, 1, 1,
    // 2: only the two "updates" flips write to the updater, while "remote-media" leaves it alone.
    const QList<QJsonObject> expected{
        json(R"({"remoteMedia":false,"updates":{"toggle":true,"text":null},"updater":{"flag":true,"reads":1,"writes":0}})"),
        json(R"({"remoteMedia":false,"updates":{"toggle":false,"text":null},"updater":{"flag":false,"reads":1,"writes":1}})"),
        json(R"({"remoteMedia":true,"updates":{"toggle":false,"text":null},"updater":{"flag":false,"reads":1,"writes":1}})"),
        json(R"({"remoteMedia":true,"updates":{"toggle":true,"text":null},"updater":{"flag":true,"reads":1,"writes":2}})"),
    };
    EXPECT_EQ(jsonLines(run.out), expected);
    // The flip was stored: the next showing starts on, and without an
    // updater the version stands in the Updates section.
    run = runDev(home, {QStringLiteral("privacy")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QJsonObject> shown = jsonLines(run.out);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].value(QStringLiteral("remoteMedia")).toBool());
    EXPECT_TRUE(shown[0].value(QStringLiteral("updater")).isNull());
    const QJsonObject updates = shown[0].value(QStringLiteral("updates")).toObject();
    EXPECT_TRUE(updates.value(QStringLiteral("toggle")).isNull());
    EXPECT_TRUE(updates.value(QStringLiteral("text")).toString().startsWith(QStringLiteral("Version ")));
    // With no updater there is no toggle to flip, so the step fails with status 1. The state at
    // show has been printed by then, hence the single line.
    run = runDev(home, {QStringLiteral("privacy"), QStringLiteral("updates")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(jsonLines(run.out).size(), 1);
}

TEST(AboutCommands, AboutTakesOnlyTextVersionValues)
{
    QTemporaryDir home;
    // `build` is a number, not text, so it is treated as absent and an en dash stands in its place
    // in the version line.
    auto run = runDev(home, {QStringLiteral("about"), QStringLiteral("--info"),
                             QStringLiteral(R"({"version":"1.2","build":34})")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject expected = json(R"j({"name":"Tessaly","versionLine":"Version 1.2 (\u2013)",
        "icon":true,"link":{"title":"tessaly.example","url":"https://tessaly.example/"}})j");
    EXPECT_EQ(jsonLines(run.out), QList<QJsonObject>{expected});
}

TEST(AboutCommands, AcknowledgementsListsAStrictFileAndTheFontFolders)
{
    QTemporaryDir home;
    QDir root(home.filePath(QStringLiteral("res")));
    // The folders differ only in case, which needs a case-sensitive file system. They show that
    // "B" sorts before "b".
    ASSERT_TRUE(root.mkpath(QStringLiteral("Fonts/b")) && root.mkpath(QStringLiteral("Fonts/B")));
    tessaly::test::writeFile(root.filePath(QStringLiteral("Fonts/b/LICENSE.md")), "Apache License");
    tessaly::test::writeFile(root.filePath(QStringLiteral("Fonts/B/LICENSE.txt")), "x");
    // The unknown key `extra` is tolerated and left out of the output.
    tessaly::test::writeFile(root.filePath(QStringLiteral("Acknowledgements.json")),
                             R"([{"name":"n","copyright":"c","license":"l","url":"u","text":"t","extra":1}])");
    auto run = runDev(home, {QStringLiteral("acknowledgements"), QStringLiteral("--resources"), root.path()});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The font family is the folder's name, and the type is worked out from the licence text:
    // "Apache License" is recognised, while "x" falls back to "Custom". Both the .md and the .txt
    // file are picked up.
    const QJsonObject expected = json(R"({"libraries":[{"name":"n","copyright":"c","license":"l",
        "url":"u","text":"t"}],"fonts":[{"fontFamily":"B","licenseType":"Custom","licenseText":"x"},
        {"fontFamily":"b","licenseType":"Apache 2.0","licenseText":"Apache License"}]})");
    EXPECT_EQ(jsonLines(run.out), QList<QJsonObject>{expected});

    // Same entry, but `url` is null where text is required. The entry is not shown with a gap: the
    // libraries come back empty.
    tessaly::test::writeFile(root.filePath(QStringLiteral("Acknowledgements.json")),
                             R"([{"name":"n","copyright":"c","license":"l","url":null,"text":"t"}])");
    run = runDev(home, {QStringLiteral("acknowledgements"), QStringLiteral("--resources"), root.path()});
    EXPECT_TRUE(jsonLines(run.out).value(0).value(QStringLiteral("libraries")).toArray().isEmpty());

    // The program's own: libraries, and its font families under fonts.
    run = runDev(home, {QStringLiteral("acknowledgements")});
    const QJsonObject bundled = jsonLines(run.out).value(0);
    // A lower bound, so libraries can be added without touching the test. The font families below
    // are compared exactly, order included.
    EXPECT_GT(bundled.value(QStringLiteral("libraries")).toArray().size(), 6);
    QStringList families;
    for (const QJsonValue &font : bundled.value(QStringLiteral("fonts")).toArray())
        families.push_back(font[QStringLiteral("fontFamily")].toString());
    EXPECT_EQ(families, (QStringList{QStringLiteral("DSEG"), QStringLiteral("Latin Modern"), QStringLiteral("Share Tech")}));

    // The text to classify comes from standard input. It names two licences, and the answer joins
    // both, with MIT first although it comes second in the text.
    run = runDev(home, {QStringLiteral("license-type")}, "Bitstream Vera\nMIT License\n");
    EXPECT_EQ(run.out, "MIT + Bitstream Vera\n");
}

// Opening every licence of the program's own list lays out hundreds of
// kilobytes of text, too slow for a test: the rows' opening is tested on the
// widgets, here only the picture and the option's check.
TEST(AboutCommands, ShotDrawsTheAboutTabAndTakesExpandedOnlyThere)
{
    QTemporaryDir home;
    const QString png = home.filePath(QStringLiteral("about.png"));
    auto run = runDev(home, {QStringLiteral("shot"), QStringLiteral("settings"), QStringLiteral("about"),
                             QStringLiteral("--dark"), QStringLiteral("--png"), png});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // QImage gives a null image of size 0 x 0 when a file is missing or cannot be decoded, so the
    // size check also proves that a readable picture was written.
    EXPECT_EQ(QImage(png).size(), QSize(900, 700));
    run = runDev(home, {QStringLiteral("shot"), QStringLiteral("settings"), QStringLiteral("privacy"),
                        QStringLiteral("--expanded"), QStringLiteral("--png"), png});
    // Status 2 marks a usage error: `--expanded` is refused for any tab without acknowledgements,
    // here privacy.
    EXPECT_EQ(run.status, 2);
}

} // namespace

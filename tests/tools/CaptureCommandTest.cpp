// tessaly-dev capture and capture-layout: the capture service over a real
// database, settings file and vault, driven as the panel drives it.

#include "DevEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// googletest builds a new fixture for each test, so every test starts with an empty home. Within a
// test the runs share that home, and with it the database and the settings.
struct CaptureCommand : ::testing::Test {
    QTemporaryDir home;
    QByteArray out;
    QByteArray err;

    // Runs one command to its end, replaces `out` and `err` with what it printed and returns its
    // exit code. `result()` and `err` therefore always speak of the latest run.
    int run(const QString &command, const QStringList &args, const QByteArray &input = {})
    {
        QProcess process;
        process.setProcessEnvironment(tessaly::test::devEnvironment(home));
        process.start(QStringLiteral(TESSALY_DEV_BINARY), QStringList(command) + args);
        process.write(input);
        // Closing the channel gives the command its end of input; one that reads to the end would
        // otherwise wait until the timeout.
        process.closeWriteChannel();
        // Waits with the event loop turning, for up to 30 seconds. A timeout is recorded as a
        // failure, but the function still goes on to read the output.
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        out = process.readAllStandardOutput();
        err = process.readAllStandardError();
        return process.exitCode();
    }
    QJsonObject result() const { return QJsonDocument::fromJson(out).object(); }

    // A note "Inbox" holding `text`, id 1.
    void makeNote(const QByteArray &text)
    {
        // ASSERT needs a void function and only leaves this helper: the failure is recorded, but
        // the calling test carries on.
        ASSERT_EQ(run(QStringLiteral("sync"), {QStringLiteral("--title"), QStringLiteral("Inbox")}, text), 0)
            << err.toStdString();
    }
};

TEST_F(CaptureCommand, TheInputZoneAndTheTilesAppendToTheTargetAndItsFile)
{
    makeNote("a");
    const QString vault = home.filePath(QStringLiteral("vault"));
    QDir().mkpath(vault);
    // Only the first step names a target. The later ones still land in note 1, so the choice is
    // kept between runs, and the steps must stay in this order.
    const struct {
        QStringList args;
        QByteArray input;
        const char *markup;
    } steps[] = {
        {{"--target", "1", "--vault", vault}, "  hello \n", "hello"},
        {{"--type", "task", "--vault", vault}, "call Bo", "+ call Bo"},
        {{"--drop-text", "--prefix", "*"}, "x\ny", "*\nx\ny\n*"},
    };
    for (const auto &step : steps) {
        ASSERT_EQ(run(QStringLiteral("capture"), step.args, step.input), 0) << err.toStdString();
        const QJsonObject r = result();
        EXPECT_EQ(r[QStringLiteral("captures")].toInt(), 1);
        // The markup shows how each input is shaped: "  hello \n" is trimmed, the task type puts
        // "+ " in front, and dropped text with the prefix "*" is fenced by a "*" line above and
        // below.
        EXPECT_EQ(r[QStringLiteral("markups")].toArray().at(0).toString(), QString::fromUtf8(step.markup));
        EXPECT_EQ(r[QStringLiteral("targetNoteId")].toInt(), 1);
    }
    // Reads the last step's result, whose note holds all three captures, each added on a new line
    // after the original "a".
    EXPECT_EQ(result()[QStringLiteral("note")].toObject()[QStringLiteral("rawText")].toString(),
              QStringLiteral("a\nhello\n+ call Bo\n*\nx\ny\n*"));
    // The file was written by the two captures that had the vault.
    EXPECT_EQ(tessaly::test::readAll(vault + QStringLiteral("/Inbox.tessaly")), QByteArray("a\nhello\n+ call Bo"));
}

TEST_F(CaptureCommand, AnOpenEditorTakesTheCaptureAndFailuresKeepTheText)
{
    makeNote("a");
    ASSERT_EQ(run(QStringLiteral("capture"), {QStringLiteral("--target"), QStringLiteral("1"),
                                              QStringLiteral("--editor-open"), QStringLiteral("--prefix"),
                                              QStringLiteral("!")},
                  "zz"),
              0);
    // With the editor open the text is left for the editor to insert, prefix and space included,
    // and the stored note keeps its "a".
    EXPECT_EQ(result()[QStringLiteral("pendingInsertion")].toString(), QStringLiteral("! zz"));
    EXPECT_EQ(result()[QStringLiteral("note")].toObject()[QStringLiteral("rawText")].toString(), QStringLiteral("a"));

    // "none" clears the target that the run above had set. The command still ends with status 0,
    // so the failed capture shows only in the count, the kept input and the message on standard
    // error.
    ASSERT_EQ(run(QStringLiteral("capture"), {QStringLiteral("--target"), QStringLiteral("none")}, "kept"), 0);
    EXPECT_EQ(result()[QStringLiteral("captures")].toInt(), 0);
    EXPECT_EQ(result()[QStringLiteral("inputText")].toString(), QStringLiteral("kept"));
    EXPECT_TRUE(result()[QStringLiteral("targetNoteId")].isNull());
    EXPECT_TRUE(err.contains("captureDirectly: no targetNoteId set")) << err.toStdString();
}

TEST_F(CaptureCommand, BadArgumentsExitTwoAndCaptureNothing)
{
    makeNote("a");
    // Includes options that are valid alone but not together, `--type` with `--prefix`, and one
    // that lacks what it needs, `--drop-files` without a file.
    const QStringList bad[] = {
        {"--type", "heading2"},
        {"--target", "abc"},
        {"--type", "task", "--prefix", "+"},
        {"--drop-files"},
        {"stray"},
        {"--drop-image", "/nonexistent.png"},
    };
    for (const QStringList &args : bad) {
        // A valid target comes first in every case, so the refusal is due to the arguments that
        // follow, not to a missing target.
        EXPECT_EQ(run(QStringLiteral("capture"), QStringList{"--target", "1"} + args, "text"), 2)
            << args.join(' ').toStdString();
        EXPECT_TRUE(out.isEmpty());
    }
    // Reads the note back from the database, as an exit status of 2 does not by itself prove that
    // the text was left alone.
    ASSERT_EQ(run(QStringLiteral("notes"), {QStringLiteral("--no-uuid")}), 0);
    EXPECT_TRUE(out.contains(R"("rawText":"a")")) << out.toStdString();
}

TEST_F(CaptureCommand, LayoutFollowsTheSettingsFile)
{
    // The test environment sets the config home to `home`/config, so the command looks for its
    // settings in this folder.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("config/Tessaly")));
    // The value of `quickCaptureTypes` is itself JSON stored as a string, hence the escaped
    // quotes: the list is parsed a second time after the file.
    tessaly::test::writeFile(home.filePath(QStringLiteral("config/Tessaly/settings.json")),
                             R"({"quickCaptureTypes": "[\"task\",\"bullet\",\"image\",\"heading\",\"question\"]"})");
    ASSERT_EQ(run(QStringLiteral("capture-layout"), {}), 0) << err.toStdString();
    // "heading" counts towards the height but has no tile.
    EXPECT_EQ(out, QByteArray(R"({"activeCount":5,"height":316,"rows":[[{"id":"task","prefix":"+","label":"Task"},)"
                              R"({"id":"question","prefix":"?","label":"Question"},)"
                              R"({"id":"bullet","prefix":"*","label":"Bullet"},{"id":"image","prefix":"@","label":"Media"}]]})"
                              "\n"));
}

} // namespace

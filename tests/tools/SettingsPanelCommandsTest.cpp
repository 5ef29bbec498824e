// tessaly-dev markup, record-key, appearance and shot settings: the settings
// panels driven over a settings file and database of the test's own.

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

using tessaly::test::runDev;

// Drives the settings panels through the command line and checks the JSON state they print, or the
// picture for a shot. Each test has a home folder of its own, so it starts without saved settings,
// while runs within one test share that folder and see what earlier runs saved. The order of runs
// therefore matters. This helper yields an empty object when the output is not JSON, so the
// lookups that follow fall back to empty values.
QJsonObject object(const QByteArray &out) { return QJsonDocument::fromJson(out).object(); }

TEST(SettingsPanelCommands, MarkupRunsOperationsInOrderAndStopsAtAnAbsentControl)
{
    QTemporaryDir home;
    // One call carries a chain of operations: open a callout draft, name it, give it the prefix
    // "<", add it, then type "x+" into the task field.
    auto run = runDev(home, {QStringLiteral("markup"), QStringLiteral("open"), QStringLiteral("highlight"),
                             QStringLiteral("new-callout"), QStringLiteral("name"), QStringLiteral("Idea"),
                             QStringLiteral("field"), QStringLiteral("draft"), QStringLiteral("<"),
                             QStringLiteral("add-callout"), QStringLiteral("field"), QStringLiteral("task"),
                             QStringLiteral("x+")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject state = object(run.out);
    // The draft must be present as null; a missing key would be undefined and fail isNull().
    // Adding the callout is what closed the draft.
    EXPECT_TRUE(state.value(QStringLiteral("draft")).isNull());
    const QJsonArray callouts = state.value(QStringLiteral("callouts")).toArray();
    // The new callout is appended, so it sits at index 3 after the three that were there before.
    ASSERT_EQ(callouts.size(), 4);
    const QJsonObject added = callouts.at(3).toObject();
    EXPECT_EQ(added.value(QStringLiteral("name")).toString(), QStringLiteral("Idea"));
    EXPECT_EQ(added.value(QStringLiteral("linePrefix")).toString(), QStringLiteral("<"));
    const QJsonArray content = state.value(QStringLiteral("content")).toArray();
    EXPECT_EQ(content.last().toObject().value(QStringLiteral("key")).toString(),
              QStringLiteral("callout:") + added.value(QStringLiteral("id")).toString());
    const QJsonObject task = content.first().toObject();
    // The entry "x+" leaves "x" in the field together with the error mark.
    EXPECT_EQ(task.value(QStringLiteral("field")).toString(), QStringLiteral("x"));
    EXPECT_TRUE(task.value(QStringLiteral("error")).toBool());
    EXPECT_TRUE(content.at(4).toObject().value(QStringLiteral("field")).isNull()); // plain text
    EXPECT_FALSE(state.contains(QStringLiteral("note")));

    // The draft's Add is off without a prefix: nothing changes, status 1.
    run = runDev(home, {QStringLiteral("markup"), QStringLiteral("new-callout"), QStringLiteral("name"),
                        QStringLiteral("X"), QStringLiteral("add-callout")});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.err.isEmpty());
    // Without operations the command just prints the state. Still four callouts: "Idea" outlived
    // its run, and the refused "X" left nothing behind.
    run = runDev(home, {QStringLiteral("markup")});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(object(run.out).value(QStringLiteral("callouts")).toArray().size(), 4);
    EXPECT_FALSE(object(run.out).value(QStringLiteral("restoreBuiltInsShown")).toBool());
}

TEST(SettingsPanelCommands, RecordKeyFollowsTheAcceptanceRule)
{
    QTemporaryDir home;
    // The arguments are the shortcut's name, a key code and the modifiers. Key 0 without modifiers
    // is not accepted: recording goes on with a beep, and the old binding of key 45 with 256
    // stays.
    auto run = runDev(home, {QStringLiteral("record-key"), QStringLiteral("newNote"), QStringLiteral("0"),
                             QStringLiteral("0")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(object(run.out), QJsonDocument::fromJson(R"({"recording":true,"beep":true,"binding":{"keyCode":45,
        "modifiers":256},"display":"Press shortcut\u2026"})").object());
    // Modifiers may be written in hexadecimal, 0x100 being 256. This is the combination newNote
    // showed above, and it is accepted here without a beep.
    run = runDev(home, {QStringLiteral("record-key"), QStringLiteral("browseNotes"), QStringLiteral("45"),
                        QStringLiteral("0x100")});
    EXPECT_EQ(object(run.out), QJsonDocument::fromJson(R"({"recording":false,"beep":false,"binding":{"keyCode":45,
        "modifiers":256},"display":"Ctrl+N"})").object());
    // Key 53 without modifiers ends the recording and clears the binding, unlike key 0, which
    // keeps both.
    run = runDev(home, {QStringLiteral("record-key"), QStringLiteral("newNote"), QStringLiteral("53"),
                        QStringLiteral("0")});
    EXPECT_EQ(object(run.out), QJsonDocument::fromJson(R"({"recording":false,"beep":false,"binding":null,
        "display":"None"})").object());
}

TEST(SettingsPanelCommands, AppearanceResetsAnUninstalledFamily)
{
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("config/Tessaly")));
    tessaly::test::writeFile(home.filePath(QStringLiteral("config/Tessaly/settings.json")),
                             R"({"editorFontFamily":"Menlo","renderedFontFamily":"Lora","windowOpacity":0.55})");
    // The families to count as installed are given here, so the result does not depend on the
    // fonts of the machine. Menlo is not among them and falls back to the empty name, while Lora
    // is kept.
    const auto run = runDev(home, {QStringLiteral("appearance"), QStringLiteral("--families"),
                                   QStringLiteral("Hack,Lora")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject state = object(run.out);
    EXPECT_EQ(state.value(QStringLiteral("editorFontFamily")).toString(), QString());
    EXPECT_EQ(state.value(QStringLiteral("renderedFontFamily")).toString(), QStringLiteral("Lora"));
    EXPECT_EQ(state.value(QStringLiteral("windowOpacity")).toString(), QStringLiteral("55%"));
    EXPECT_EQ(state.value(QStringLiteral("editorPaperStyle")).toString(), QStringLiteral("None"));
    // Both lists start with the empty name; of the two families given, Hack is offered for the
    // editor and Lora for the rendered text.
    EXPECT_EQ(state.value(QStringLiteral("editorFamilies")).toArray(),
              QJsonArray({QString(), QStringLiteral("Hack")}));
    EXPECT_EQ(state.value(QStringLiteral("renderedFamilies")).toArray(),
              QJsonArray({QString(), QStringLiteral("Lora")}));
}

TEST(SettingsPanelCommands, ShotDrawsEachPanelAtItsSize)
{
    QTemporaryDir home;
    const QString png = home.filePath(QStringLiteral("shot.png"));
    auto run = runDev(home, {QStringLiteral("shot"), QStringLiteral("settings"), QStringLiteral("markup"),
                             QStringLiteral("--dark"), QStringLiteral("--open-callout"), QStringLiteral("question"),
                             QStringLiteral("--width"), QStringLiteral("640"), QStringLiteral("--png"), png});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QImage image(png);
    // The width comes from the option, the height of 700 from the default.
    EXPECT_EQ(image.size(), QSize(640, 700));
    // The dark editor background under the frame.
    EXPECT_LT(QColor(image.pixel(300, 20)).lightness(), 80);
    // A callout that does not exist gives status 1. The panel name below is case-sensitive:
    // "Markup" is refused where "markup" works.
    run = runDev(home, {QStringLiteral("shot"), QStringLiteral("settings"), QStringLiteral("markup"),
                        QStringLiteral("--open-callout"), QStringLiteral("nothing"), QStringLiteral("--png"), png});
    EXPECT_EQ(run.status, 1);
    run = runDev(home, {QStringLiteral("shot"), QStringLiteral("settings"), QStringLiteral("Markup"),
                        QStringLiteral("--png"), png});
    EXPECT_NE(run.status, 0);
}

} // namespace

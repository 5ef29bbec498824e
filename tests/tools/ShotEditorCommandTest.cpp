// tessaly-dev shot editor: the editor showing a note file, drawn to a PNG.

#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "DevEnvironment.h"
#include "TestFiles.h"

using tessaly::test::DevRun;
using tessaly::test::runDev;
using tessaly::test::writeFile;

namespace {

// Draws the editor with a note file into a PNG and checks the picture, the printed control tree or
// the refusal. SetUp writes a short note, which some tests replace, and shot() puts a test's
// options behind the fixed arguments. All shots of one test go to the same PNG path, so a picture
// has to be read or removed before the next shot. Settings changed in the home folder carry over
// to later runs of the same test.
struct ShotEditorCommand : ::testing::Test {
    QTemporaryDir home;
    // Both paths are built from home while the fixture is constructed, so home must stay declared
    // above them.
    QString note = home.filePath(QStringLiteral("Trip Plan.tessaly"));
    QString png = home.filePath(QStringLiteral("editor.png"));

    void SetUp() override { writeFile(note, "# Rome\n+ book the train\n! bring the passport"); }

    DevRun shot(QStringList options)
    {
        return runDev(home, QStringList{QStringLiteral("shot"), QStringLiteral("editor"), QStringLiteral("--note"), note,
                                        QStringLiteral("--png"), png}
                                + options);
    }
};

TEST_F(ShotEditorCommand, WritesAPngOfExactlyTheAskedSize)
{
    struct Case {
        QStringList options;
        QSize size;
    };
    // Without options the picture is 900 by 700. A size given for one side leaves the other at its
    // default, as with 1333 by 700.
    const Case cases[] = {
        {{}, QSize(900, 700)},
        {{QStringLiteral("--width"), QStringLiteral("320"), QStringLiteral("--height"), QStringLiteral("200")},
         QSize(320, 200)},
        {{QStringLiteral("--dark"), QStringLiteral("--paper"), QStringLiteral("dashedGrid"), QStringLiteral("--width"),
          QStringLiteral("1333")},
         QSize(1333, 700)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        // Removes the picture of the previous case; otherwise a run that wrote nothing could be
        // judged by the old file.
        QFile::remove(png);
        const DevRun run = shot(c.options);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // Without --tree nothing goes to standard output.
        EXPECT_TRUE(run.out.isEmpty());
        const QImage image(png);
        EXPECT_EQ(image.size(), c.size);
    }
}

TEST_F(ShotEditorCommand, TheTreeNamesTheTitleAndTheText)
{
    const DevRun run = shot({QStringLiteral("--tree")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QList<QJsonObject> controls;
    for (const QByteArray &line : run.out.split('\n')) {
        if (!line.isEmpty())
            controls.append(QJsonDocument::fromJson(line).object());
    }
    // Returns the first control of the class, or an empty object when there is none, so the checks
    // below fail on empty strings.
    const auto find = [&](const QString &className) {
        for (const QJsonObject &control : controls) {
            if (control.value(QStringLiteral("class")).toString() == className)
                return control;
        }
        return QJsonObject();
    };
    const QJsonObject text = find(QStringLiteral("MarkupTextEditor"));
    EXPECT_EQ(text.value(QStringLiteral("name")).toString(), QStringLiteral("Note text"));
    EXPECT_EQ(text.value(QStringLiteral("text")).toString(), QStringLiteral("# Rome\n+ book the train\n! bring the passport"));
    const QJsonObject title = find(QStringLiteral("NoteTitleField"));
    EXPECT_EQ(title.value(QStringLiteral("name")).toString(), QStringLiteral("Note title"));
    // The title is the file name without its .tessaly ending.
    EXPECT_EQ(title.value(QStringLiteral("text")).toString(), QStringLiteral("Trip Plan"));
    // The find bar is hidden, so none of its controls shows.
    for (const QJsonObject &control : controls) {
        EXPECT_FALSE(control.value(QStringLiteral("name")).toString().isEmpty())
            << QJsonDocument(control).toJson().toStdString();
    }
    // Just the title and the text, so a control that wrongly shows fails here even if it has a
    // name.
    EXPECT_EQ(controls.size(), 2);
}

TEST_F(ShotEditorCommand, BannerAndToolbarShowTheirButtons)
{
    const DevRun run = shot({QStringLiteral("--banner"), QStringLiteral("--toolbar"), QStringLiteral("--tree")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QStringList names;
    for (const QByteArray &line : run.out.split('\n')) {
        if (!line.isEmpty())
            names.append(QJsonDocument::fromJson(line).object().value(QStringLiteral("name")).toString());
    }
    // Both panes are shown, as a new window shows them.
    for (const char *name : {"Reload", "Dismiss", "Settings", "Browse Notes", "New Note", "Pin on Top", "Cheat Sheet",
                             "Hide Rendered Pane"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // The banner and toolbar take their room inside the picture and do not enlarge it.
    EXPECT_TRUE(QImage(png).size() == QSize(900, 700));
}

// The toolbar's pane button reads the pane setting as the window passes it on.
TEST_F(ShotEditorCommand, TheToolbarFollowsTheRenderedPaneSetting)
{
    // The setting is saved by a run of its own; the shot below picks it up from the same home
    // folder.
    ASSERT_EQ(runDev(home, {QStringLiteral("setting"), QStringLiteral("showRenderedPane"), QStringLiteral("false")})
                  .status,
              0);
    const DevRun run = shot({QStringLiteral("--toolbar"), QStringLiteral("--tree")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The quotes belong to the search, so the label has to match as a complete JSON string.
    EXPECT_TRUE(run.out.contains("\"Show Rendered Pane\"")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("Hide Rendered Pane"));
}

// Whether the image holds a pixel of a strong colour: the text, the title
// and the background of an unstyled note are shades of grey.
bool holdsStrongColour(const QImage &image)
{
    // An image that could not be loaded has no rows, so the answer for it is false.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The spread between the largest and smallest channel is 0 for a pure grey; (200, 60,
            // 60) has 140 and counts as strong.
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 100)
                return true;
        }
    }
    return false;
}

// --line shows the note scrolled, its lines there drawn in their colours.
TEST_F(ShotEditorCommand, ALineScrolledToIsDrawnInItsColour)
{
    QByteArray text;
    for (int i = 1; i <= 300; ++i)
        text += i == 250 ? QByteArray("- far down, done\n") : QByteArray("plain line ") + QByteArray::number(i) + '\n';
    writeFile(note, text);
    const QStringList size{QStringLiteral("--width"), QStringLiteral("400"), QStringLiteral("--height"),
                           QStringLiteral("200")};
    // The status is checked first, because a missing picture would also count as colourless. This
    // shot proves that the colour in the next one comes from scrolling.
    ASSERT_EQ(shot(size).status, 0);
    EXPECT_FALSE(holdsStrongColour(QImage(png)));
    const DevRun run = shot(size + QStringList{QStringLiteral("--line"), QStringLiteral("250")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(holdsStrongColour(QImage(png)));
}

TEST_F(ShotEditorCommand, BadArgumentsExitWithStatusTwo)
{
    // An unknown paper, a width below what is accepted, a height that is no number, an unknown
    // option, and lines that are zero or no number. Line numbers start at 1.
    const QList<QStringList> bad{
        {QStringLiteral("--paper"), QStringLiteral("checkered")},
        {QStringLiteral("--width"), QStringLiteral("50")},
        {QStringLiteral("--height"), QStringLiteral("tall")},
        {QStringLiteral("--ribbon")},
        {QStringLiteral("--line"), QStringLiteral("0")},
        {QStringLiteral("--line"), QStringLiteral("far")},
    };
    for (const QStringList &options : bad) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        const DevRun run = shot(options);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains("tessaly-dev shot: ")) << run.err.toStdString();
        // The home folder is new for this test and no shot in it has succeeded, so a file here
        // would come from a refused run.
        EXPECT_FALSE(QFile::exists(png));
    }
    // These two bypass shot(), which would supply a note that exists: one names no note, the other
    // a missing file.
    EXPECT_EQ(runDev(home, {QStringLiteral("shot"), QStringLiteral("editor"), QStringLiteral("--png"), png}).status, 2);
    EXPECT_EQ(runDev(home, {QStringLiteral("shot"), QStringLiteral("editor"), QStringLiteral("--note"),
                            home.filePath(QStringLiteral("missing.tessaly")), QStringLiteral("--png"), png})
                  .status,
              2);
    // The byte 0xFF cannot occur in UTF-8, so the note is refused rather than drawn with
    // replacement characters.
    writeFile(note, "not \xff UTF-8");
    EXPECT_EQ(shot({}).status, 2);
}

} // namespace

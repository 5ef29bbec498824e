// tessaly-dev pane: a note in the rendered pane, driven step by step; and
// shot rendered, the pane as a picture.

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "../media/MediaFixtures.h"
#include "DevEnvironment.h"
#include "TestFiles.h"

using tessaly::test::DevRun;
using tessaly::test::jsonLines;
using tessaly::test::runDev;
using tessaly::test::writeFile;

namespace {

// GoogleTest builds a new fixture object for each test, so each has its own home, and settings
// stored by one do not reach another. The home has to stay the first member: the two paths after
// it are initialised from it, and members are initialised in the order they are declared.
struct PaneCommand : ::testing::Test {
    QTemporaryDir home;
    QString note = home.filePath(QStringLiteral("Trip.tessaly"));
    // The same note with one more bullet at the end, for steps that change the text while the pane
    // is showing it.
    QString edited = home.filePath(QStringLiteral("edited.tessaly"));

    // Writes both files afresh before each test. A test that needs other content overwrites the
    // note before it runs the pane.
    void SetUp() override
    {
        writeFile(note, "# Rome\n+ book the train\n* read https://example.org/guide first");
        writeFile(edited, "# Rome\n+ book the train\n* read https://example.org/guide first\n* pack");
    }

    // Runs all the steps in one process, so a later step sees what the earlier ones did to the
    // pane. The output holds one JSON line for each step, in the same order, which is why tests
    // pick results by index.
    DevRun pane(const QStringList &steps) { return runDev(home, QStringList{QStringLiteral("pane"), note} + steps); }

    // Finds the first view of a kind whose text contains the given text; a null QString matches
    // the first of that kind, as a null string is contained in every string. When nothing matches,
    // the empty object returned has no fields, so comparing a field with an expected text fails
    // instead of crashing.
    static QJsonObject view(const QJsonObject &dump, const QString &kind, const QString &text)
    {
        for (const QJsonValue &value : dump.value(QStringLiteral("views")).toArray()) {
            const QJsonObject view = value.toObject();
            if (view.value(QStringLiteral("view")).toString() == kind &&
                view.value(QStringLiteral("text")).toString().contains(text))
                return view;
        }
        return {};
    }
};

TEST_F(PaneCommand, BadInputStopsBeforeAnythingRuns)
{
    // In UTF-8 the byte E9 starts a sequence of three bytes. Here nothing follows it, so the file
    // cannot be read as UTF-8 text.
    writeFile(home.filePath(QStringLiteral("latin1.tessaly")), "caf\xe9");
    // The last case matters most: its dump is valid, but the click after it lacks its text. As no
    // output may appear, the whole list of steps has to be checked before the first one runs.
    const QList<QStringList> cases{
        {QStringLiteral("pane"), home.filePath(QStringLiteral("missing.tessaly"))},
        {QStringLiteral("pane"), home.filePath(QStringLiteral("latin1.tessaly"))},
        {QStringLiteral("pane"), note, QStringLiteral("dance")},
        {QStringLiteral("pane"), note, QStringLiteral("cursor"), QStringLiteral("x")},
        {QStringLiteral("pane"), note, QStringLiteral("wait"), QStringLiteral("-1")},
        {QStringLiteral("pane"), note, QStringLiteral("set-text"), home.filePath(QStringLiteral("none"))},
        {QStringLiteral("pane"), note, QStringLiteral("--width"), QStringLiteral("5")},
        {QStringLiteral("pane"), note, QStringLiteral("dump"), QStringLiteral("click")},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const DevRun run = runDev(home, args);
        // Bad input ends with status 2 and leaves standard output empty, so nothing reading it
        // takes a partial result for a whole one.
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.isEmpty());
        // One line of ours (Qt may add its own notices).
        int ours = 0;
        for (const QByteArray &line : run.err.split('\n'))
            ours += line.startsWith("tessaly-dev") ? 1 : 0;
        EXPECT_EQ(ours, 1) << run.err.toStdString();
    }
}

TEST_F(PaneCommand, ClicksReachTheLinkTheGroupOrTheControlAndViewsKeepTheirWidgetsAcrossAnEdit)
{
    // The steps build on each other: clicks on plain text and on a link, a press of a control that
    // exists and of one that does not, then an edit between two dumps to compare.
    const DevRun run = pane({QStringLiteral("dump"), QStringLiteral("click"), QStringLiteral("book"),
                             QStringLiteral("click"), QStringLiteral("example.org"), QStringLiteral("ctrl-click"),
                             QStringLiteral("example.org"), QStringLiteral("press"), QStringLiteral("Copy"),
                             QStringLiteral("press"), QStringLiteral("Nowhere"), QStringLiteral("set-text"), edited,
                             QStringLiteral("dump")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QJsonObject> steps = jsonLines(run.out);
    // Eight steps give eight lines, the failed press included. The indexes below rely on this.
    ASSERT_EQ(steps.size(), 8);

    const QJsonObject &before = steps.at(0);
    EXPECT_EQ(before.value(QStringLiteral("step")).toString(), QStringLiteral("dump"));
    // The title comes first among the views and is the file name without its suffix.
    const QJsonObject title = before.value(QStringLiteral("views")).toArray().first().toObject();
    EXPECT_EQ(title.value(QStringLiteral("view")).toString(), QStringLiteral("Title"));
    EXPECT_EQ(title.value(QStringLiteral("text")).toString(), QStringLiteral("Trip"));
    // Kept for the end of the test, where the widget of this task is compared with the one after
    // the edit.
    const QJsonObject task = view(before, QStringLiteral("TaskItemView"), QStringLiteral("book the train"));
    EXPECT_EQ(task.value(QStringLiteral("label")).toString(), QStringLiteral("Task: book the train"));
    EXPECT_EQ(task.value(QStringLiteral("value")).toString(), QStringLiteral("Pending"));
    const QJsonObject bullet = view(before, QStringLiteral("BulletItemView"), QStringLiteral("first"));
    const QJsonArray links = bullet.value(QStringLiteral("links")).toArray();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().toObject().value(QStringLiteral("url")).toString(),
              QStringLiteral("https://example.org/guide"));

    // A click on plain text copies the group it belongs to and opens nothing.
    const QJsonObject &group = steps.at(1);
    EXPECT_TRUE(group.value(QStringLiteral("clipboard")).toString().contains(QStringLiteral("book the train")));
    EXPECT_TRUE(group.value(QStringLiteral("opened")).toArray().isEmpty());

    // A click on the link opens it and copies nothing. The clipboard is null although the step
    // before filled it, so a step reports only what it did itself.
    const QJsonObject &link = steps.at(2);
    EXPECT_TRUE(link.value(QStringLiteral("clipboard")).isNull());
    EXPECT_EQ(link.value(QStringLiteral("opened")).toArray().first().toString(),
              QStringLiteral("https://example.org/guide"));

    // With Ctrl held, the same link is copied instead of opened; the list of opened addresses is
    // empty again.
    const QJsonObject &address = steps.at(3);
    EXPECT_EQ(address.value(QStringLiteral("clipboard")).toString(), QStringLiteral("https://example.org/guide"));
    EXPECT_TRUE(address.value(QStringLiteral("opened")).toArray().isEmpty());

    // The Copy control takes in the heading too. The press after it finds no such control and puts
    // an error in its own line, yet the run goes on and still ends with status 0.
    EXPECT_TRUE(steps.at(4).value(QStringLiteral("clipboard")).toString().contains(QStringLiteral("# Rome")));
    EXPECT_TRUE(steps.at(5).contains(QStringLiteral("error")));

    EXPECT_GT(steps.at(6).value(QStringLiteral("generation")).toInt(), 0);
    const QJsonObject &after = steps.at(7);
    EXPECT_FALSE(view(after, QStringLiteral("BulletItemView"), QStringLiteral("pack")).isEmpty());
    // The edit only added a bullet, so the task must still be shown by the same widget. An equal
    // value in both dumps means the view was kept and not built again.
    EXPECT_EQ(view(after, QStringLiteral("TaskItemView"), QStringLiteral("book the train")).value(QStringLiteral("widget")),
              task.value(QStringLiteral("widget")));
}

TEST_F(PaneCommand, ADumpListsEveryViewOfALongNoteAndAClickReachesItsLastLine)
{
    // 400 lines are far more than the pane can show at once, so a dump limited to the visible part
    // would come out short.
    QStringList bullets;
    for (int i = 0; i < 400; ++i)
        bullets << QStringLiteral("* bullet %1").arg(i);
    writeFile(note, bullets.join(QLatin1Char('\n')).toUtf8());
    const DevRun run = pane({QStringLiteral("dump"), QStringLiteral("click"), QStringLiteral("bullet 399")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QJsonObject> steps = jsonLines(run.out);
    ASSERT_EQ(steps.size(), 2);
    // Collects the bullets in the order of the dump, so the comparison also catches a view that is
    // repeated or out of place.
    QStringList shown;
    for (const QJsonValue &value : steps.at(0).value(QStringLiteral("views")).toArray()) {
        const QJsonObject view = value.toObject();
        if (view.value(QStringLiteral("view")).toString() == QLatin1String("BulletItemView"))
            shown.append(view.value(QStringLiteral("text")).toString());
    }
    // replaceInStrings changes the list itself, turning "* bullet 7" into "bullet 7". That is fine
    // only after the note has been written from it.
    EXPECT_EQ(shown, bullets.replaceInStrings(QStringLiteral("* "), QString()));
    const QString copied = steps.at(1).value(QStringLiteral("clipboard")).toString();
    // The click was on the last line, but the copied group reaches back to the first one.
    EXPECT_TRUE(copied.contains(QStringLiteral("bullet 0\n")));
    EXPECT_TRUE(copied.contains(QStringLiteral("bullet 399")));
}

TEST_F(PaneCommand, TheShotIsExactlyTheAskedSizeInEitherTheme)
{
    const QString png = home.filePath(QStringLiteral("pane.png"));
    // The first round passes no options and checks the default size of 800 by 900; the second
    // combines the dark theme with a size of its own.
    for (const QStringList &options : {QStringList{}, QStringList{QStringLiteral("--dark"), QStringLiteral("--width"),
                                                                  QStringLiteral("420"), QStringLiteral("--height"),
                                                                  QStringLiteral("300")}}) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        // Removes the picture of the round before, so that the size is read from a file this run
        // wrote. In the first round there is nothing to remove, which does no harm.
        QFile::remove(png);
        const DevRun run = runDev(home, QStringList{QStringLiteral("shot"), QStringLiteral("rendered"),
                                                    QStringLiteral("--note"), note, QStringLiteral("--png"), png} +
                                            options);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(QImage(png).size(), options.isEmpty() ? QSize(800, 900) : QSize(420, 300));
    }
}

} // namespace

TEST_F(PaneCommand, LiveViewsDumpWhatTheyShowAndTimersFollowThePanesClock)
{
    // One note with a sample of each live view: a timer with two parts, a looping one, one with a
    // malformed duration, then a table, math, code and a named block. The text asserted below
    // depends on these lines.
    writeFile(note, "# Live\n"
                    ": 25m work, 5m break\n"
                    "; 1m\n"
                    ": abc\n"
                    "& Fruit\nName | Qty\n--- | ---\nApples | 3\n&\n"
                    "=\nx = 3\nx * 2\n=\n"
                    "`python\nprint(1)\n`\n"
                    "+ Errands\nmilk\nbread\n+\n");
    // Timers, tables, math and code are off until chosen, and so are blocks.
    ASSERT_EQ(runDev(home, {QStringLiteral("setting"), QStringLiteral("disabledPrefixes"), QStringLiteral("--text"),
                            QStringLiteral("[]")}).status, 0);
    // Each setting command is a process of its own and the pane is another, so the values travel
    // through what is stored under the home. Both have to be set before the pane starts.
    ASSERT_EQ(runDev(home, {QStringLiteral("setting"), QStringLiteral("multiLineBlocksDisabled"), QStringLiteral("false")})
                  .status, 0);
    // advance moves the pane's clock by 60 seconds, so the test need not wait for a real minute to
    // pass.
    const DevRun run = pane({QStringLiteral("dump"), QStringLiteral("advance"), QStringLiteral("60"),
                             QStringLiteral("dump")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QJsonObject> steps = jsonLines(run.out);
    ASSERT_EQ(steps.size(), 3);
    const QJsonObject &before = steps.at(0);
    const QJsonObject &after = steps.at(2);

    // After the 60 seconds, 25:00 has become 24:00. The two entries in dots match the two parts of
    // the line, work and break.
    const QJsonObject timer = view(before, QStringLiteral("TimerItemView"), QStringLiteral("work"));
    EXPECT_EQ(timer.value(QStringLiteral("text")).toString(), QStringLiteral("25:00 work"));
    EXPECT_EQ(timer.value(QStringLiteral("dots")).toArray(), (QJsonArray{QStringLiteral("timer"), QStringLiteral("tertiary")}));
    EXPECT_EQ(view(after, QStringLiteral("TimerItemView"), QStringLiteral("work")).value(QStringLiteral("text")).toString(),
              QStringLiteral("24:00 work"));
    // The looping minute has run out and shows its finished second.
    EXPECT_TRUE(view(before, QStringLiteral("TimerItemView"), QStringLiteral("1:00")).contains(QStringLiteral("dots")));
    // The search for 0:00 finds the looping timer because the other one now reads 24:00, which
    // does not contain it. Another advance could break this: after five minutes the first would
    // read 20:00 and match.
    EXPECT_TRUE(view(after, QStringLiteral("TimerItemView"), QStringLiteral("0:00")).contains(QStringLiteral("dots")));
    EXPECT_EQ(view(before, QStringLiteral("TimerItemView"), QStringLiteral("Invalid")).value(QStringLiteral("text")).toString(),
              QStringLiteral("Invalid duration: abc"));

    // The header is shown in capitals, and the dashed line under the column names is not among the
    // cells.
    const QJsonObject table = view(before, QStringLiteral("TableBlockView"), QString());
    EXPECT_EQ(table.value(QStringLiteral("header")).toString(), QStringLiteral("FRUIT"));
    EXPECT_EQ(table.value(QStringLiteral("cells")).toArray(),
              (QJsonArray{QJsonArray{QStringLiteral("Name"), QStringLiteral("Qty")},
                          QJsonArray{QStringLiteral("Apples"), QStringLiteral("3")}}));
    // An assignment is shown as written and an expression by its result: x is 3 from the first
    // row, so x * 2 gives 6.
    EXPECT_EQ(view(before, QStringLiteral("MathBlockView"), QString()).value(QStringLiteral("rows")).toArray(),
              (QJsonArray{QStringLiteral("x = 3"), QStringLiteral("6")}));
    // The language comes from the opening line, and neither that line nor the closing one is part
    // of the text.
    const QJsonObject code = view(before, QStringLiteral("CodeBlockView"), QStringLiteral("print"));
    EXPECT_EQ(code.value(QStringLiteral("language")).toString(), QStringLiteral("python"));
    EXPECT_EQ(code.value(QStringLiteral("text")).toString(), QStringLiteral("print(1)"));
    EXPECT_TRUE(code.value(QStringLiteral("colored")).toBool());
    // The block opens with the task prefix, so it takes the task accent and its bare lines become
    // tasks, as the lookup of bread shows.
    const QJsonObject named = view(before, QStringLiteral("NamedBlockView"), QString());
    EXPECT_EQ(named.value(QStringLiteral("header")).toString(), QStringLiteral("ERRANDS"));
    EXPECT_EQ(named.value(QStringLiteral("accent")).toString(), QStringLiteral("task"));
    EXPECT_FALSE(view(before, QStringLiteral("TaskItemView"), QStringLiteral("bread")).isEmpty());
}

TEST_F(PaneCommand, MediaItemsDumpWhatTheyShowAndAPressedPictureIsCopied)
{
    // The space in the name is wanted: it makes the path need quotes in the note and
    // percent-encoding in the copied address.
    const QString picture = home.filePath(QStringLiteral("harbour view.png"));
    const QString clip = home.filePath(QStringLiteral("boats.avi"));
    ASSERT_TRUE(tessaly::test::writeBytes(picture, tessaly::test::encoded(tessaly::test::filledImage({60, 30}), "PNG")));
    ASSERT_TRUE(tessaly::test::writeBytes(clip, tessaly::test::mjpegAvi(tessaly::test::filledImage({32, 18}), 2)));
    // Both paths go into a single arg call, which fills the places in one pass. With chained
    // calls, a percent sign and digit inside the first path could be taken for a place of its own.
    writeFile(note, QStringLiteral("# Media\n@ '%1'\n@ media/nowhere.png\n@ https://example.com/remote.png\n@ %2\n"
                                   "@ media/nowhere.MP4\n")
                        .arg(picture, clip)
                        .toUtf8());
    // The control is pressed by its label, in which the path keeps the quotes it has in the note.
    const DevRun run = pane({QStringLiteral("dump"), QStringLiteral("press"), QStringLiteral("Image: '") + picture +
                                                                                QLatin1Char('\'')});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QJsonObject> steps = jsonLines(run.out);
    ASSERT_EQ(steps.size(), 2);

    // Keeps the three kinds of media view in the order of the dump and leaves out the others, such
    // as the title and the heading.
    QList<QJsonObject> media;
    for (const QJsonValue &value : steps.at(0).value(QStringLiteral("views")).toArray()) {
        const QString kind = value.toObject().value(QStringLiteral("view")).toString();
        if (kind == QLatin1String("MediaItemView") || kind == QLatin1String("VideoItemView") ||
            kind == QLatin1String("RemoteMediaPlaceholder"))
            media.append(value.toObject());
    }
    using Row = std::tuple<QString, QJsonValue, QJsonValue>; // view, shows, caption
    // Rows are compared as one list, so a missing, extra or misplaced view fails together with the
    // whole picture of what was shown.
    QList<Row> rows;
    for (const QJsonObject &view : media)
        rows.append({view.value(QStringLiteral("view")).toString(), view.value(QStringLiteral("shows")),
                     view.value(QStringLiteral("caption"))});
    // Null stands for a field that is present without a value, Undefined for one that is not there
    // at all. QJsonValue treats the two as different.
    const QJsonValue none = QJsonValue::Null;
    const QJsonValue absent = QJsonValue::Undefined;
    // Five items give eight rows. The two local pictures give one each; the remote one adds its
    // placeholder, and each video adds a VideoItemView after its MediaItemView: 1 + 1 + 2 + 2 + 2.
    // The upper-case .MP4 still counts as a video, and a caption is the file name without its
    // suffix.
    EXPECT_EQ(rows, (QList<Row>{
                        {QStringLiteral("MediaItemView"), QStringLiteral("picture"), QStringLiteral("harbour view")},
                        {QStringLiteral("MediaItemView"), QStringLiteral("failure"), none},
                        {QStringLiteral("MediaItemView"), QStringLiteral("placeholder"), none},
                        {QStringLiteral("RemoteMediaPlaceholder"), absent, absent},
                        {QStringLiteral("MediaItemView"), QStringLiteral("player"), QStringLiteral("boats")},
                        {QStringLiteral("VideoItemView"), QStringLiteral("player"), QStringLiteral("boats")},
                        {QStringLiteral("MediaItemView"), QStringLiteral("failure"), none},
                        {QStringLiteral("VideoItemView"), QStringLiteral("failure"), none},
                    }));
    // Stops here if the count is wrong, because at() must not be given an index past the end.
    ASSERT_EQ(media.size(), 8);
    EXPECT_EQ(media.at(0).value(QStringLiteral("label")).toString(), QStringLiteral("Image: '") + picture + QLatin1Char('\''));
    EXPECT_EQ(media.at(3).value(QStringLiteral("text")).toString(), QStringLiteral("https://example.com/remote.png"));
    EXPECT_EQ(media.at(3).value(QStringLiteral("label")).toString(),
              QStringLiteral("Remote media disabled: https://example.com/remote.png"));

    const QJsonObject &press = steps.at(1);
    EXPECT_FALSE(press.contains(QStringLiteral("error")));
    // The copied text is a Markdown image: the quoted path as its description and a file address
    // in which the space is written %20. The picture itself goes to the clipboard along with it,
    // as the image field shows.
    EXPECT_EQ(press.value(QStringLiteral("clipboard")).toString(),
              QStringLiteral("![") + QLatin1Char('\'') + picture + QStringLiteral("'](") +
                  QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded) + QLatin1Char(')'));
    EXPECT_TRUE(press.value(QStringLiteral("image")).toBool());
}

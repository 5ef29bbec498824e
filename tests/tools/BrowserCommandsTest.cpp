// tessaly-dev's note browser commands against a database in a temporary data
// folder.

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DevEnvironment.h"
#include "TestFiles.h"

using tessaly::test::DevRun;
using tessaly::test::readAll;
using tessaly::test::runDev;
using tessaly::test::runDevInUtc;

namespace {

// Each command is a separate process, so the notes live on only in the database and vault under
// `home`. The ids are taken from the printed JSON and handed to the later commands, which makes
// the order of steps matter.
TEST(BrowserCommands, CommandsFollowTheNoteIntoTheVaultAndBack)
{
    QTemporaryDir home;
    const QString vault = home.filePath(QStringLiteral("Vault"));
    ASSERT_TRUE(QDir().mkpath(vault));
    // The offset is deliberate: 07:08:09 at +02:00 is 05:08:09 in UTC, the form in which the
    // timestamps below are stored and printed.
    const QString now = QStringLiteral("2031-05-06T07:08:09+02:00");

    DevRun r = runDevInUtc(home, {"note-create", "--title", "Ideas", "--vault", vault, "--now", now});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const int ideas = r.json().value("id").toInt();
    EXPECT_EQ(r.json().value("createdAt").toString(), QStringLiteral("2031-05-06 05:08:09.000"));
    EXPECT_TRUE(QDir(vault).exists(QStringLiteral(".tessaly")));
    r = runDevInUtc(home, {"note-create", "--title", "Plans", "--vault", vault, "--now", now});
    const QString plans = QString::number(r.json().value("id").toInt());

    // A rename onto a taken title is numbered, and the file follows.
    r = runDevInUtc(home, {"note-rename", plans, "Ideas", "--vault", vault});
    EXPECT_EQ(r.json().value("title").toString(), QStringLiteral("Ideas (2)"));
    EXPECT_TRUE(QFile::exists(vault + QStringLiteral("/Ideas (2).tessaly")));
    EXPECT_TRUE(QFile::exists(vault + QStringLiteral("/Ideas.tessaly")));

    // `--now` also takes the stored form, a space and milliseconds without an offset, and
    // `updatedAt` shows it unchanged.
    r = runDevInUtc(home, {"note-pin", plans, "--now", "2031-05-07 00:00:00.000"});
    EXPECT_TRUE(r.json().value("isPinned").toBool());
    EXPECT_EQ(r.json().value("updatedAt").toString(), QStringLiteral("2031-05-07 00:00:00.000"));

    // Deleting moves the note to the trash: its file leaves the vault, but the row stays with
    // `deletedAt` set, which is what lets the restore below write the file again.
    r = runDevInUtc(home, {"note-delete", QString::number(ideas), "--vault", vault, "--now", now});
    EXPECT_EQ(r.json().value("deletedAt").toString(), QStringLiteral("2031-05-06 05:08:09.000"));
    EXPECT_FALSE(QFile::exists(vault + QStringLiteral("/Ideas.tessaly")));
    r = runDevInUtc(home, {"trash"});
    EXPECT_EQ(r.out.count('\n'), 1);
    r = runDevInUtc(home, {"note-restore", QString::number(ideas), "--vault", vault});
    EXPECT_TRUE(r.json().value("deletedAt").isNull());
    EXPECT_TRUE(QFile::exists(vault + QStringLiteral("/Ideas.tessaly")));

    // Puts the note back in the trash so that there is exactly one to purge.
    r = runDevInUtc(home, {"note-delete", QString::number(ideas)});
    r = runDevInUtc(home, {"empty-trash", "--vault", vault});
    EXPECT_EQ(r.out, "{\"deleted\":1}\n");
    // The purged id no longer names a note. That is not an error: the command prints null and ends
    // with status 0.
    r = runDevInUtc(home, {"note-pin", QString::number(ideas)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "null\n");
}

TEST(BrowserCommands, SectionsSearchAgesAndTheSweep)
{
    QTemporaryDir home;
    // The zone (TZ) decides which day "Today" is: 21:30 UTC on 5 May is
    // the 5th in UTC and the 6th in Tokyo.
    runDevInUtc(home, {"note-create", "--title", "Late", "--now", "2031-05-05T21:30:00Z"});
    // The second note in a fresh database, hence id 2 in the search result below.
    runDevInUtc(home, {"note-create", "--title", "Grocery list", "--now", "2031-05-06T08:00:00Z"});
    DevRun r = runDev(home, {"note-sections", "--now", "2031-05-06T09:00:00Z"}, {}, QStringLiteral("Asia/Tokyo"));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // In Tokyo 21:30 UTC is 06:30 on the 6th: both today.
    EXPECT_EQ(r.out.count('\n'), 1);
    EXPECT_TRUE(r.out.startsWith("{\"section\":\"Today\",\"ids\":[")) << r.out.toStdString();
    // The same two notes at the same moment, but in UTC "Late" belongs to the 5th, so it gets a
    // section of its own and a second line is printed.
    r = runDev(home, {"note-sections", "--now", "2031-05-06T09:00:00Z"}, {}, QStringLiteral("UTC"));
    EXPECT_EQ(r.out.count('\n'), 2);
    EXPECT_TRUE(r.out.contains("\"section\":\"Yesterday\"")) << r.out.toStdString();

    r = runDevInUtc(home, {"search", "gro"});
    // "gro" is found in the title regardless of case. As the match is in the title alone, there is
    // no snippet, no counted match and no runs.
    EXPECT_EQ(r.out, "{\"id\":2,\"title\":\"Grocery list\",\"snippet\":null,\"matchCount\":0,\"runs\":[]}\n");

    r = runDevInUtc(home, {"relative-age"}, "59.9\n60\n-5.5\n31536000\n");
    // Ages are cut towards zero, not rounded: 59.9 stays 59s and -5.5 becomes -5s, not -6s.
    // 31536000 is 365 * 86400 seconds, exactly one year.
    EXPECT_EQ(r.out, "59s\n1m\n-5s\n1y\n");
    r = runDevInUtc(home, {"relative-age"}, "soon\n");
    EXPECT_EQ(r.status, 2);
    // A bad line is reported and left empty; the lines around it are answered.
    r = runDevInUtc(home, {"relative-age"}, "60\nsoon\n\n-5.5\n");
    EXPECT_EQ(r.status, 2);
    // Output line n answers input line n, so both bad lines, "soon" and the empty one, leave a
    // blank line and -5s stays fourth.
    EXPECT_EQ(r.out, "1m\n\n\n-5s\n");
    EXPECT_EQ(r.err, "tessaly-dev relative-age: line 2: not an age in seconds: soon\n"
                     "tessaly-dev relative-age: line 3: not an age in seconds: \n");

    // The notes are about 55 days old by now, but no setting has been stored in this home, and the
    // sweep leaves them alone.
    r = runDevInUtc(home, {"ttl-sweep", "--now", "2031-06-30T00:00:00Z"});
    EXPECT_EQ(r.out, "{\"trashed\":0,\"purged\":0}\n");
}

TEST(BrowserCommands, BadArgumentsChangeNothing)
{
    QTemporaryDir home;
    // One case for each kind of mistake: an id that is not a number, a time with `T` but no
    // offset, a vault folder that does not exist, a missing title and an unknown option.
    const struct {
        QStringList args;
    } cases[] = {
        {{"note-pin", "x"}},
        {{"note-create", "--now", "2031-05-06T07:08:09"}},
        {{"note-create", "--vault", home.filePath(QStringLiteral("missing"))}},
        {{"note-rename", "1"}},
        {{"ttl-sweep", "--bogus"}},
    };
    for (const auto &c : cases) {
        const DevRun r = runDevInUtc(home, c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Status 2 alone would not show that nothing was written, so both lists are read back: no case
    // may have left a note behind.
    EXPECT_EQ(runDevInUtc(home, {"trash"}).out, "");
    EXPECT_EQ(runDevInUtc(home, {"notes"}).out, "");
}

} // namespace

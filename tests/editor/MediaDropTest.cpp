/*
 * Checks how dropped media files become lines of a note. Of the dropped URLs, mediaURLs keeps the
 * local media files, copyIn copies those into the vault and returns one prefixed line for each
 * success, and insertion shapes such lines into the text to put in at a position. Failures reach
 * the caller through a callback.
 */
#include "editor/MediaDrop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace tessaly;

TEST(MediaDrop, LinesStartOnALineOfTheirOwnAndEndInALineFeed)
{
    struct Case {
        const char *name;
        QString text;
        qsizetype position;
        QString expected;
    };
    const QStringList lines{QStringLiteral("@ media/a.png"), QStringLiteral("@ media/b.mp4")};
    // The leading line feed is left out only at position 0 or right after another line feed, as at
    // position 3 of the fourth text. A lone carriage return does not count as a line end.
    const std::vector<Case> cases{
        {"empty text", "", 0, "@ media/a.png\n@ media/b.mp4\n"},
        {"middle of a line", "ab", 1, "\n@ media/a.png\n@ media/b.mp4\n"},
        {"end of the last line", "ab", 2, "\n@ media/a.png\n@ media/b.mp4\n"},
        {"start of an empty line", "ab\n\ncd", 3, "@ media/a.png\n@ media/b.mp4\n"},
        {"after a carriage return", "ab\r", 3, "\n@ media/a.png\n@ media/b.mp4\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MediaDrop::insertion(lines, c.text, c.position), c.expected) << c.name;
}

TEST(MediaDrop, CopiesLocalMediaFilesAndReportsTheOnesThatFail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
    // The content is no real picture, so the files are told apart by their names.
    const auto file = [&](const QString &name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
        return QUrl::fromLocalFile(dir.filePath(name));
    };
    const QUrl picture = file(QStringLiteral("Photo.JPG"));
    const QUrl text = file(QStringLiteral("notes.txt"));
    const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png")));
    const QUrl remote(QStringLiteral("https://example.com/a.png"));

    // The missing file passes, since whether a file can be read only matters when it is copied.
    const QList<QUrl> media = MediaDrop::mediaURLs({text, picture, remote, missing});
    EXPECT_EQ(media, (QList<QUrl>{picture, missing}));

    QStringList reports;
    const QStringList lines = MediaDrop::copyIn(media, QStringLiteral("!"),
                                                QUrl::fromLocalFile(dir.filePath(QStringLiteral("vault"))),
                                                [&](const QString &message) { reports.push_back(message); });
    // The missing file costs its own line but does not spoil the copy of the other one.
    ASSERT_EQ(lines.size(), 1);
    ASSERT_TRUE(lines.first().startsWith(QStringLiteral("! media/"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(".jpg")));
    // mid(2) cuts off the "! " and leaves the path relative to the vault.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("vault/")) + lines.first().mid(2)));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().startsWith(QStringLiteral("Image drop failed for gone.png: ")))
        << reports.first().toStdString();
}

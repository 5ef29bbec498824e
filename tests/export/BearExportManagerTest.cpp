// The step-wise export to Bear: splitting the Markdown, the chain of URLs
// and its answers, and what it refuses to send.

#include "export/BearExportManager.h"

#include "LogCapture.h"

#include "platform/DesktopServices.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessaly;

namespace {

// Gives each test a media folder inside a temporary root, so a file placed directly in the root
// lies outside the allowed folder. The splitting tests pass Markdown through split() and compare
// steps and log lines. The chain tests let a recording opener collect the URLs and play Bear's
// part by calling handleCallback() with the chain's token.
struct MediaFixture : ::testing::Test {
    QTemporaryDir dir;
    QString root;
    QString media;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Expected steps and log lines are compared as path text, and the split resolves links, so
        // the root must not itself contain a symbolic link.
        root = QDir(dir.path()).canonicalPath();
        media = root + QStringLiteral("/media");
        ASSERT_TRUE(QDir().mkpath(media));
    }
    // Writes `size` bytes of "x" and returns the path, or an empty string if the file cannot be
    // opened. No file made here holds real image data, so a file counts as media without its
    // contents being looked at.
    QString write(const QString &path, qint64 size)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QByteArray(size, 'x'));
        return path;
    }
    // Encodes the path as a file URL, so a space or similar character in it cannot break the
    // Markdown link.
    static QString link(const QString &path, const char *alt = "i")
    {
        return QStringLiteral("![%1](%2)").arg(QLatin1String(alt), QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
    }
    // Allows only `media` as a source of files. The limit is 100 bytes unless given, small enough
    // to test with tiny files.
    BearExportManager::Split split(const QString &markdown, qint64 maxSize = 100) const
    {
        return BearExportManager::buildSteps(markdown, maxSize, {media});
    }
};

// A query item of a URL, percent escapes decoded.
QString item(const QUrl &url, const QString &name)
{
    // The query is split while still encoded and each value decoded afterwards. Decoded first, the
    // "&" in "Hello & bye" would end the value early.
    return QUrlQuery(url.query(QUrl::FullyEncoded)).queryItemValue(name, QUrl::FullyDecoded);
}

// Runs the event loop until the condition holds or ten seconds have passed. The condition is asked
// once more at the end, so one met by the last round of events still counts.
bool spinUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST_F(MediaFixture, MarkdownWithoutLocalImagesIsOneTextStep)
{
    const QString markdown = QStringLiteral("\n![w](https://e.com/a.png) ![r](media/a.png)\n\n");
    const BearExportManager::Split result = split(markdown);
    EXPECT_FALSE(result.linksLocalImages);
    // Neither a web address nor a relative path counts as a local image, and the text keeps its
    // outer newlines because nothing was cut out of it.
    EXPECT_EQ(result.steps, QList<BearExportStep>{BearExportStep::text(markdown)});
}

TEST_F(MediaFixture, ImagesSplitTheTextIntoSteps)
{
    const QString small = write(media + QStringLiteral("/small.png"), 10);
    // Exactly 100 bytes is still allowed and the 101 of big.png are too many. The upper-case
    // extension is accepted as well.
    const QString exact = write(media + QStringLiteral("/exact.JPG"), 100);
    write(media + QStringLiteral("/big.png"), 101);
    // Around images, newlines at the ends of each piece are dropped but spaces kept: "\n\n  \n"
    // becomes the step "  ", while the "\n\n" between the oversized file and the next image leaves
    // no step. The last link has an unescaped space in its URL and disappears without a step.
    const QString markdown = QStringLiteral("First line\n\n") + link(small) + QStringLiteral("\n\n  \n")
        + link(media + QStringLiteral("/big.png")) + QStringLiteral("\n\n") + link(exact)
        + QStringLiteral("![bad](file:///a b.png)\nLast line\n");
    const test::LogCapture log(log::bearExport());
    const BearExportManager::Split result = split(markdown);
    EXPECT_TRUE(result.linksLocalImages);
    EXPECT_EQ(result.steps, (QList<BearExportStep>{BearExportStep::text(QStringLiteral("First line")),
                                                   BearExportStep::file(small, QStringLiteral("small.png")),
                                                   BearExportStep::text(QStringLiteral("  ")),
                                                   BearExportStep::file(exact, QStringLiteral("exact.JPG")),
                                                   BearExportStep::text(QStringLiteral("Last line"))}));
    // The size is shown in megabytes with one decimal, so 101 bytes read as 0.0. The malformed
    // link adds no line of its own.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Skipping oversized file (0.0 MB): big.png")});

    // Every link dropped and no text around them: still a chain, of nothing.
    const BearExportManager::Split empty = split(link(media + QStringLiteral("/big.png")) + u'\n');
    // The flag tells this result apart from Markdown without local images: links were found
    // although no step is left.
    EXPECT_TRUE(empty.linksLocalImages);
    EXPECT_TRUE(empty.steps.isEmpty());
}

TEST_F(MediaFixture, OnlyMediaFilesInsideTheMediaFoldersAreAttached)
{
    const QString secret = write(root + QStringLiteral("/id_ed25519"), 10);
    const QString outsideImage = write(root + QStringLiteral("/outside.png"), 10);
    const QString notMedia = write(media + QStringLiteral("/notes.txt"), 10);
    // The link lies inside the media folder but its target does not, so the resolved path has to
    // decide.
    ASSERT_TRUE(QFile::link(secret, media + QStringLiteral("/planted.png")));
    ASSERT_TRUE(QDir().mkpath(media + QStringLiteral("/folder.png")));
    // Opening a pipe for reading blocks until something writes to it, so it has to be refused by
    // its kind before any read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(media + QStringLiteral("/pipe.png")).constData(), 0600), 0);
    const QString kept = write(media + QStringLiteral("/kept.png"), 10);
    struct Case {
        QString path;
        const char *logged;
    };
    // A wrong place, a wrong extension and a wrong kind of file share one message; only a path
    // with nothing behind it is reported as not found.
    const Case cases[] = {
        {secret, "Skipping file outside the media folders: "},
        {outsideImage, "Skipping file outside the media folders: "},
        {media + QStringLiteral("/../outside.png"), "Skipping file outside the media folders: "},
        {notMedia, "Skipping file outside the media folders: "},
        {media + QStringLiteral("/planted.png"), "Skipping file outside the media folders: "},
        {media + QStringLiteral("/folder.png"), "Skipping file outside the media folders: "},
        {media + QStringLiteral("/pipe.png"), "Skipping file outside the media folders: "},
        {media + QStringLiteral("/missing.png"), "File not found, skipping: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const test::LogCapture log(log::bearExport());
        // Raw paths, so that ".." reaches the check unresolved.
        const QString markdown = QStringLiteral("a ![x](file://") + c.path + QStringLiteral(") b");
        const BearExportManager::Split result = split(markdown);
        EXPECT_TRUE(result.linksLocalImages);
        // The pieces on either side of a dropped link stay two steps and are not merged, and their
        // inner spaces survive.
        EXPECT_EQ(result.steps, (QList<BearExportStep>{BearExportStep::text(QStringLiteral("a ")),
                                                       BearExportStep::text(QStringLiteral(" b"))}));
        // The log repeats the path as the Markdown gave it, with ".." left in and links not
        // followed.
        EXPECT_EQ(log.lines(), QStringList{QLatin1String(c.logged) + c.path});
    }
    // A link inside the folder to a media file inside it is followed.
    ASSERT_TRUE(QFile::link(kept, media + QStringLiteral("/alias.png")));
    // The step reads from the resolved target but keeps the name used in the link, so Bear is
    // given "alias.png" and not "kept.png".
    EXPECT_EQ(split(link(media + QStringLiteral("/alias.png"))).steps,
              QList<BearExportStep>{BearExportStep::file(kept, QStringLiteral("alias.png"))});
}

TEST_F(MediaFixture, TheChainSendsOneStepPerAnswerCarryingItsToken)
{
    const QString image = write(media + QStringLiteral("/a.png"), 3);
    RecordingDesktopServices opener;
    // An hour's wait keeps the timeout out of this test.
    BearExportManager bear(&opener, std::chrono::hours(1));
    const QList<BearExportStep> steps{BearExportStep::text(QStringLiteral("Hello & bye")),
                                      BearExportStep::file(image, QStringLiteral("a.png")),
                                      BearExportStep::text(QStringLiteral("end"))};
    ASSERT_TRUE(bear.startExport(QStringLiteral("Title+1"), steps, QStringLiteral("  work, notes \n")));
    const QString token = bear.token();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(token).hasMatch());
    // Starting sends only the request that creates the note; every step waits for an answer.
    ASSERT_EQ(opener.opened().size(), 1);
    const QUrl create = opener.opened().front();
    // The plus sign is sent as %2B, since a bare plus is often read as a space, and the tags are
    // trimmed at both ends. The return address is a whole URL inside one value, so its own
    // separators are escaped and the token travels within it.
    EXPECT_EQ(create.toEncoded(),
              "bear://x-callback-url/create?title=Title%2B1&tags=work,%20notes&open_note=no&x-success="
              "tessaly%3A%2F%2Fx-callback-url%2Fbear-export-step%3Ftoken%3D"
                  + token.toLatin1());

    // Answers without the token, with another one, or of nobody's chain.
    const test::LogCapture log(log::bearExport());
    bear.handleCallback(QStringLiteral("EVIL"), QString());
    bear.handleCallback(QStringLiteral("EVIL"), QString(32, u'0'));
    // A callback with a missing or wrong token neither sends the next step nor sets the note id,
    // so the chain still waits for its real answer.
    EXPECT_EQ(opener.opened().size(), 1);
    EXPECT_FALSE(bear.bearNoteId());
    EXPECT_EQ(log.lines().count(QStringLiteral("Ignoring Bear callback outside its export chain")), 2);

    bear.handleCallback(QStringLiteral("NOTE-1"), token);
    // The first accepted answer does two things: it supplies the id that later steps append to,
    // and it releases the first step.
    EXPECT_EQ(bear.bearNoteId(), QStringLiteral("NOTE-1"));
    ASSERT_EQ(opener.opened().size(), 2);
    const QUrl text = opener.opened()[1];
    EXPECT_EQ(text.path(), QStringLiteral("/add-text"));
    EXPECT_EQ(item(text, QStringLiteral("id")), QStringLiteral("NOTE-1"));
    EXPECT_EQ(item(text, QStringLiteral("text")), QStringLiteral("Hello & bye"));
    EXPECT_EQ(item(text, QStringLiteral("mode")), QStringLiteral("append"));
    EXPECT_EQ(item(text, QStringLiteral("new_line")), QStringLiteral("yes"));
    // More steps follow, so this request must ask for an answer too, or the chain would stop here.
    EXPECT_TRUE(text.query().contains(QStringLiteral("x-success=")));

    // A later identifier does not replace the first.
    bear.handleCallback(QStringLiteral("OTHER"), token);
    EXPECT_EQ(bear.bearNoteId(), QStringLiteral("NOTE-1"));
    // The other identifier is ignored, but its token is right, so the answer still moves the chain
    // on by one step.
    ASSERT_EQ(opener.opened().size(), 3);
    const QUrl file = opener.opened()[2];
    EXPECT_EQ(file.path(), QStringLiteral("/add-file"));
    EXPECT_EQ(item(file, QStringLiteral("id")), QStringLiteral("NOTE-1"));
    // Base64 of the three bytes "xxx" that write() put in the file.
    EXPECT_EQ(item(file, QStringLiteral("file")), QStringLiteral("eHh4"));
    EXPECT_EQ(item(file, QStringLiteral("filename")), QStringLiteral("a.png"));

    // The last step asks for no answer; an answer after it ends the chain.
    bear.handleCallback(QString(), token);
    ASSERT_EQ(opener.opened().size(), 4);
    EXPECT_FALSE(opener.opened()[3].query().contains(QStringLiteral("x-success")));
    // With its last URL sent, the chain stays armed until one more answer or the timeout closes
    // it.
    EXPECT_TRUE(bear.isRunning());
    bear.handleCallback(QString(), token);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Bear export complete")));
    EXPECT_FALSE(bear.isRunning());
    // Ending the chain clears the id, and the old token no longer counts: the late answer below
    // opens nothing.
    EXPECT_FALSE(bear.bearNoteId());
    bear.handleCallback(QStringLiteral("LATE"), token);
    EXPECT_EQ(opener.opened().size(), 4);
    EXPECT_EQ(log.lines().last(), QStringLiteral("Ignoring Bear callback outside its export chain"));
}

TEST_F(MediaFixture, BrokenChainsEndAndFreshChainsGetFreshTokens)
{
    RecordingDesktopServices opener;
    BearExportManager bear(&opener, std::chrono::hours(1));
    const test::LogCapture log(log::bearExport());

    // A file gone by the time its step comes is skipped at once.
    ASSERT_TRUE(bear.startExport(QStringLiteral("T"),
                                 {BearExportStep::file(media + QStringLiteral("/gone.png"), QStringLiteral("gone.png")),
                                  BearExportStep::text(QStringLiteral("after"))},
                                 std::nullopt));
    const QString first = bear.token();
    // The generation counts starts, 1 here and 2 after the next one, while the token changes with
    // each.
    EXPECT_EQ(bear.exportGeneration(), 1);
    EXPECT_FALSE(opener.opened().front().query().contains(QStringLiteral("tags=")));
    bear.handleCallback(QStringLiteral("N"), first);
    // One answer leads past the missing file straight to the text. A skipped step sends no URL, so
    // waiting for its answer would stall the chain.
    ASSERT_EQ(opener.opened().size(), 2);
    EXPECT_EQ(item(opener.opened()[1], QStringLiteral("text")), QStringLiteral("after"));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Could not read file at ") + media + QStringLiteral("/gone.png, skipping")));

    // A new start drops the running chain.
    ASSERT_TRUE(bear.startExport(QStringLiteral("T2"), {BearExportStep::text(QStringLiteral("x"))}, QStringLiteral(" ")));
    EXPECT_EQ(bear.exportGeneration(), 2);
    EXPECT_NE(bear.token(), first);
    bear.handleCallback(QStringLiteral("N"), first);
    // The three are the first create, its text step and the second create. The answer carrying the
    // old token added none.
    EXPECT_EQ(opener.opened().size(), 3);

    // An answer without an identifier before one is known breaks the chain.
    bear.handleCallback(QString(), bear.token());
    EXPECT_FALSE(bear.isRunning());
    EXPECT_EQ(opener.opened().size(), 3);
    // The step that could not be sent is still counted as pending, hence the 1.
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("sendNextStep: bearNoteId is nil — cannot append to note (pendingSteps=1)")));

    // Refused by the system: the start fails and nothing stays armed.
    RecordingDesktopServices refusing(false);
    BearExportManager refused(&refusing, std::chrono::hours(1));
    // The step list is empty and the opener turns the create request down, so the failure comes
    // from the opening and not from a step.
    EXPECT_FALSE(refused.startExport(QStringLiteral("T"), {}, std::nullopt));
    EXPECT_FALSE(refused.isRunning());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Failed to open Bear URL — is Bear installed?")));
}

TEST_F(MediaFixture, EachAnswerIsAwaitedOnlySoLong)
{
    RecordingDesktopServices opener;
    // The wait is 20 milliseconds and nothing answers, so the timeout is what ends this chain.
    BearExportManager bear(&opener, std::chrono::milliseconds(20));
    const test::LogCapture log(log::bearExport());
    ASSERT_TRUE(bear.startExport(QStringLiteral("T"), {BearExportStep::text(QStringLiteral("x"))}, std::nullopt));
    const QString token = bear.token();
    // The timeout needs a running event loop to fire, so the test has to process events and not
    // just sleep.
    ASSERT_TRUE(spinUntil([&] { return !bear.isRunning(); }));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Bear export timed out waiting for callback")));
    bear.handleCallback(QStringLiteral("N"), token);
    // The token was right for this chain, but the timeout has retired it: the create request stays
    // the only URL opened.
    EXPECT_EQ(opener.opened().size(), 1);
}

// tessaly-dev's media commands as a test or a person runs them: resolving
// line by line with folders that change, storing copies, content types, the
// media browser's list with its groups and deletion, and thumbnails.

#include "DevEnvironment.h"
#include "LocalHttpServer.h"
#include "PictureBytes.h"
#include "TestFiles.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::test::DevRun;
using tessaly::test::devEnvironment;
using tessaly::test::jsonLines;
using tessaly::test::runDevInUtc;
using tessaly::test::writeFile;

namespace {

// Makes a plain green PNG of the given size under the test's home and returns its full path.
// Callers give files of the same name different sizes, so that a size in the output tells which
// file a command picked.
QString picturePath(const QTemporaryDir &home, const QString &relative, QSize size)
{
    const QString path = home.filePath(relative);
    // QImage::save creates no folders, so the parents have to be there first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    // The format is named outright, so the bytes are PNG however the file name is spelled.
    image.save(path, "PNG");
    return path;
}

} // namespace

// One run of the command reads four lines, and a folder set by one line holds for that lookup
// until a later line changes it. The lines therefore depend on their order: the third gets the
// vault's picture back only because it sets the external folder to null.
TEST(MediaCommands, ResolveFollowsTheFoldersEachLineSets)
{
    QTemporaryDir home;
    picturePath(home, QStringLiteral("vault/media/a.png"), {3, 2});
    picturePath(home, QStringLiteral("outer/media/a.png"), {5, 4});
    const QString vault = home.filePath(QStringLiteral("vault"));
    const QString outer = home.filePath(QStringLiteral("outer"));
    // A line is either a bare JSON string or an object that also sets a folder. The second asks
    // for images/a.png, which exists nowhere; it is expected to end at outer/media/a.png, so the
    // other folder name is tried as well. Both roots hold media/a.png, so this also shows the
    // external folder winning over the active vault.
    const QByteArray input = "\"media/a.png\"\n"
                             "{\"reference\": \"images/a.png\", \"external\": \"" + outer.toUtf8() + "\"}\n"
                             "{\"reference\": \"media/a.png\", \"external\": null}\n"
                             "\"https://example.com/x.png\"\n";
    const DevRun run = runDevInUtc(home, {"media-resolve", "--active-vault", vault}, input);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QJsonObject> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].value("path").toString(), vault + QStringLiteral("/media/a.png"));
    EXPECT_EQ(lines[0].value("alternates").toArray().first().toString(), QStringLiteral("images/a.png"));
    // The image field is width, then height: [3, 2] can only be the vault's file and [5, 4] only
    // the outer one.
    EXPECT_EQ(lines[0].value("image").toArray(), (QJsonArray{3, 2}));
    EXPECT_EQ(lines[1].value("path").toString(), outer + QStringLiteral("/media/a.png"));
    EXPECT_EQ(lines[1].value("image").toArray(), (QJsonArray{5, 4}));
    EXPECT_EQ(lines[2].value("image").toArray(), (QJsonArray{3, 2}));
    EXPECT_EQ(lines[3].value("source").toString(), QStringLiteral("https://example.com/x.png"));
    // isNull is false for a missing key, so the field has to be present with an explicit null for
    // a web address.
    EXPECT_TRUE(lines[3].value("image").isNull());
}

TEST(MediaCommands, CopyContentTypesAndWords)
{
    QTemporaryDir home;
    // The suffix is upper case on purpose: the stored copy is expected to end in .png.
    const QString source = picturePath(home, QStringLiteral("Photo.PNG"), {2, 2});
    const QString vault = home.filePath(QStringLiteral("vault"));
    QDir().mkpath(vault);
    DevRun run = runDevInUtc(home, {"media-copy", source, "--vault", vault});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString reference = jsonLines(run.out).first().value("reference").toString();
    EXPECT_TRUE(reference.startsWith(QStringLiteral("media/")) && reference.endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(QFile::exists(vault + QLatin1Char('/') + reference));
    // A source that does not exist ends with status 1 and some message on standard error.
    run = runDevInUtc(home, {"media-copy", home.filePath(QStringLiteral("none.png"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.err.isEmpty());

    // Each input line gets one output line, even when there is no answer. Parameters after the
    // semicolon are ignored, so the first gives jpg; the upper-case IMAGE/PNG is not recognised
    // and gives an empty line, which keeps the answers in step with the input.
    run = runDevInUtc(home, {"media-content-type"}, "image/jpeg; charset=x\nIMAGE/PNG\nvideo/quicktime\n");
    EXPECT_EQ(run.out, "jpg\n\nmov\n");
    run = runDevInUtc(home, {"media-words"});
    // Without trimming, the final line feed would add an empty last element and upset both the
    // count and the last word. Adding or removing a word in the list means changing the count
    // here.
    const QList<QByteArray> words = run.out.trimmed().split('\n');
    EXPECT_EQ(words.size(), 4305);
    EXPECT_EQ(words.first(), "abacus");
    EXPECT_EQ(words.last(), "zucchini");
}

TEST(MediaCommands, ListGroupsRecordsByDateAndDeletesScannedFiles)
{
    QTemporaryDir home;
    // The times sit on either side of midnight, one millisecond apart. old.png was created in
    // January but added on 9 March, and it is the added date that places it under yesterday.
    // today.png has no added date, so its created date, the first instant of 10 March, places it
    // under today.
    writeFile(home.filePath(QStringLiteral("records.json")),
              R"([{"filename": "today.png", "createdDate": "2025-03-10T00:00:00.000Z"},
                  {"filename": "old.png", "fileSize": 1500, "createdDate": "2025-01-05T10:00:00Z",
                   "addedDate": "2025-03-09T23:59:59.999Z"},
                  {"filename": "undated.mov", "referencingNotes": [{"noteId": 4, "noteTitle": "Trip"}]}])");
    // A fixed --now together with UTC keeps the day borders the same on whatever day and in
    // whatever time zone the test runs.
    DevRun run = runDevInUtc(home, {"media-list", "--records", home.filePath(QStringLiteral("records.json")), "--group",
                               "date", "--now", "2025-03-10T12:00:00Z", "--select", "old.png"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QList<QJsonObject> lines = jsonLines(run.out);
    // A summary line comes first, then one line for each of the three groups.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].value("total").toInt(), 3);
    // Only old.png has a size, so the total is its 1500 bytes, shown as whole kilobytes.
    EXPECT_EQ(lines[0].value("totalSizeText").toString(), QStringLiteral("2 KB"));
    EXPECT_EQ(lines[0].value("countText").toString(), QStringLiteral("3 files"));
    // The selection was given as a bare file name and is reported with its media folder in front.
    EXPECT_EQ(lines[0].value("selected").toString(), QStringLiteral("media/old.png"));
    EXPECT_TRUE(lines[0].value("query").toObject().value("filter").isNull());
    EXPECT_EQ(lines[1].value("id").toString(), QStringLiteral("date-today"));
    EXPECT_EQ(lines[2].value("id").toString(), QStringLiteral("date-yesterday"));
    const QJsonObject undated = lines[3].value("items").toArray().first().toObject();
    // With neither date given, the record carries the lowest date, year 1, and lands in the last
    // group. Its record names no type either, so being a video follows from the .mov suffix.
    EXPECT_EQ(undated.value("addedDate").toString(), QStringLiteral("0001-01-01T00:00:00.000Z"));
    EXPECT_TRUE(undated.value("isVideo").toBool());
    EXPECT_EQ(undated.value("referencingNotes").toArray().first().toObject().value("noteTitle").toString(),
              QStringLiteral("Trip"));

    // From here the list comes from scanning a real vault instead of a records file, so that a
    // deletion has a file to remove.
    const QString vault = home.filePath(QStringLiteral("vault"));
    picturePath(home, QStringLiteral("vault/media/x.png"), {2, 2});
    picturePath(home, QStringLiteral("vault/media/y.png"), {2, 2});
    // The search text is taken apart: filter:orphaned becomes the query's filter and the remaining
    // x its text.
    run = runDevInUtc(home, {"media-list", "--vault", vault, "--search", "filter:orphaned x", "--select", "x.png",
                        "--delete", "x.png"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    lines = jsonLines(run.out);
    EXPECT_TRUE(lines[0].value("deleted").toBool());
    EXPECT_EQ(lines[0].value("total").toInt(), 1);
    EXPECT_EQ(lines[0].value("query").toObject().value("filter").toString(), QStringLiteral("orphaned"));
    EXPECT_EQ(lines[0].value("query").toObject().value("text").toString(), QStringLiteral("x"));
    // The reported deletion has to have reached the disk.
    EXPECT_FALSE(QFile::exists(vault + QStringLiteral("/media/x.png")));
}

TEST(MediaCommands, ThumbnailSizesAndFailure)
{
    QTemporaryDir home;
    // 1000 by 500 is scaled by 0.48 to 480 by 240, which keeps the two-to-one shape.
    const QString big = picturePath(home, QStringLiteral("big.png"), {1000, 500});
    const QString out = home.filePath(QStringLiteral("thumb.png"));
    DevRun run = runDevInUtc(home, {"media-thumbnail", big, "--png", out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Whole objects are compared, so a further field in the answer would fail here. The written
    // file is then measured separately from the reported size.
    EXPECT_EQ(jsonLines(run.out).first(), (QJsonObject{{"width", 480}, {"height", 240}}));
    EXPECT_EQ(QImage(out).size(), QSize(480, 240));
    run = runDevInUtc(home, {"media-thumbnail", home.filePath(QStringLiteral("missing.png"))});
    EXPECT_EQ(run.status, 1);
}

// media-download against a server on this test's event loop: a picture is
// stored in the vault's media folder under a new name with the extension the
// answer's type gives; a refused address, a failed status, an answer past
// the byte limit and a server that never answers fail with a message and
// leave the media folder empty.
TEST(MediaCommands, DownloadStoresAGoodAnswerAndNothingElse)
{
    tessaly::test::LocalHttpServer server;
    ASSERT_TRUE(server.listening);
    const QByteArray png = tessaly::test::pngPictureBytes();
    using Server = tessaly::test::LocalHttpServer;
    // The address has no suffix, so the .png of the stored name can only come from the content
    // type.
    server.answer(QStringLiteral("/pic"), Server::status(200, png, "Content-Type: image/png"));
    server.answer(QStringLiteral("/gone.png"), Server::status(404, "missing"));
    server.answer(QStringLiteral("/endless.png"),
                  {"HTTP/1.1 200 OK\r\nContent-Type: image/png", {}, Server::Mode::Endless});
    server.answer(QStringLiteral("/silent.png"), {{}, {}, Server::Mode::Silent});
    // This answer claims to be a PNG but holds HTML. It is there to show that the bytes are
    // examined and the header alone is not enough.
    server.answer(QStringLiteral("/page.png"),
                  Server::status(200, "<!doctype html><title>Sign in</title>", "Content-Type: image/png"));

    // The small byte limit and the one-second timeout below keep the endless and the silent answer
    // from holding up the test.
    const struct {
        const char *name;
        QString url;
        QStringList options;
        const char *message; // empty: stored
    } cases[] = {
        {"picture", server.url(QStringLiteral("/pic")).toString(), {}, ""},
        {"not http", QStringLiteral("ftp://127.0.0.1/pic.png"), {}, "Only http and https addresses are downloaded"},
        {"failed status", server.url(QStringLiteral("/gone.png")).toString(), {}, "HTTP status 404"},
        {"too large", server.url(QStringLiteral("/endless.png")).toString(), {"--max-bytes", "4096"},
         "exceeds the limit of 4096 bytes"},
        {"no answer", server.url(QStringLiteral("/silent.png")).toString(), {"--timeout", "1"}, "No complete answer"},
        {"a web page", server.url(QStringLiteral("/page.png")).toString(), {}, "The answer is neither a picture nor a video"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home for each case, so that the media folder holds nothing from the case before.
        QTemporaryDir home;
        const QString vault = home.filePath(QStringLiteral("vault"));
        ASSERT_TRUE(QDir().mkpath(vault));
        // Counted before the run, because the server and its request list are shared by all cases.
        const qsizetype requests = server.requests.size();
        const DevRun run = tessaly::test::runDevServed(
            devEnvironment(home), QStringList{"media-download", c.url, "--vault", vault} + c.options);
        // Hidden files are listed too, so a partial download under a dotted name would be noticed.
        // A media folder that was never created also gives an empty list, which the failing cases
        // accept.
        const QStringList stored = QDir(vault + QStringLiteral("/media")).entryList(QDir::Files | QDir::Hidden);
        if (*c.message == '\0') {
            ASSERT_EQ(run.status, 0) << run.err.toStdString();
            const QString reference = QJsonDocument::fromJson(run.out).object().value("reference").toString();
            // The new name is three lower-case words joined by hyphens, and owes nothing to the
            // address.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^media/[a-z]+-[a-z]+-[a-z]+\\.png$"))
                            .match(reference)
                            .hasMatch())
                << reference.toStdString();
            // mid(6) drops "media/", leaving the bare name that must be the only file in the
            // folder.
            ASSERT_EQ(stored, QStringList{reference.mid(6)});
            QFile file(vault + QLatin1Char('/') + reference);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The picture is stored byte for byte, not encoded again.
            EXPECT_EQ(file.readAll(), png);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(run.out.isEmpty());
            EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
            EXPECT_TRUE(stored.isEmpty()) << stored.join(' ').toStdString();
        }
        // The ftp address must be turned down without a request arriving at the server.
        if (c.url.startsWith(QLatin1String("ftp"))) {
            EXPECT_EQ(server.requests.size(), requests);
        }
    }
}

// A drawing holding text is checked without drawing it: drawing text needs
// a graphical application's fonts, which this command has none of (Qt
// ended the program for it). One that does not parse is still refused.
TEST(MediaCommands, DownloadOfADrawingWithTextKeepsItWithoutDrawingIt)
{
    tessaly::test::LocalHttpServer server;
    ASSERT_TRUE(server.listening);
    using Server = tessaly::test::LocalHttpServer;
    const QByteArray drawing = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                               "<text x=\"1\" y=\"12\" font-family=\"sans-serif\">Hello</text></svg>";
    server.answer(QStringLiteral("/label.svg"), Server::status(200, drawing, "Content-Type: image/svg+xml"));
    // The last 20 bytes are the closing quote and bracket of the text tag, the word Hello and both
    // end tags. The cut therefore falls inside an attribute value, and what is left is not
    // well-formed XML.
    server.answer(QStringLiteral("/cut.svg"),
                  Server::status(200, drawing.left(drawing.size() - 20), "Content-Type: image/svg+xml"));
    const struct {
        const char *path;
        bool stored;
    } cases[] = {{"/label.svg", true}, {"/cut.svg", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        QTemporaryDir home;
        const QString vault = home.filePath(QStringLiteral("vault"));
        ASSERT_TRUE(QDir().mkpath(vault));
        const DevRun run = tessaly::test::runDevServed(
            devEnvironment(home),
            {"media-download", server.url(QString::fromLatin1(c.path)).toString(), "--vault", vault});
        if (c.stored) {
            ASSERT_EQ(run.status, 0) << run.err.toStdString();
            const QString reference = QJsonDocument::fromJson(run.out).object().value("reference").toString();
            EXPECT_TRUE(reference.endsWith(QLatin1String(".svg"))) << reference.toStdString();
            QFile file(vault + QLatin1Char('/') + reference);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The drawing is kept exactly as it was served, its text element included.
            EXPECT_EQ(file.readAll(), drawing);
        } else {
            EXPECT_EQ(run.status, 1) << run.err.toStdString();
            // A broken drawing gets the same refusal as a web page, although its content type
            // names an SVG.
            EXPECT_TRUE(run.err.contains("The answer is neither a picture nor a video")) << run.err.toStdString();
        }
    }
}

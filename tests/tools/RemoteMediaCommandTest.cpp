// tessaly-dev remote-media: a note settled with its remote media, against a
// local server that runs on this test's event loop (so the program is never
// waited for with a blocking call).

#include "LocalHttpServer.h"
#include "PictureBytes.h"

#include "TessalyCore/PrefixMapping.h"

#include "DevEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using tessaly::ItemType;
using tessaly::PrefixMapping;
using tessaly::test::LocalHttpServer;

namespace {

// Feeds a note with a media address to the remote-media command and checks the text that comes
// back, the stored file and the number of sync passes. SetUp allows remote media in the settings
// and registers one real picture and two answers that are not pictures. run() then passes the note
// as input, and result() reads the JSON object it printed. These bytes are both what the server
// sends and what the stored file must equal.
const QByteArray png = tessaly::test::pngPictureBytes();

struct RemoteMediaCommand : ::testing::Test {
    QTemporaryDir home;
    LocalHttpServer server;
    QByteArray out;
    QByteArray err;

    void SetUp() override
    {
        // The folder and settings must be in place before run(), since the program gets its
        // environment from this home folder.
        ASSERT_TRUE(home.isValid() && server.listening);
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("config/Tessaly")));
        tessaly::test::writeFile(home.filePath(QStringLiteral("config/Tessaly/settings.json")),
                                 R"({"allowRemoteMedia": true})");
        server.answer(QStringLiteral("/pic.png"),
                      {"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size()),
                       png});
        // The path and the content type both claim a PNG, so only the bytes can give the web page
        // away.
        const QByteArray page("<!doctype html><title>Sign in</title>");
        server.answer(QStringLiteral("/page.png"),
                      {"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(page.size()),
                       page});
        server.answer(QStringLiteral("/empty.png"), {"HTTP/1.1 204 No Content", {}});
    }

    // Takes the prefix from the default mapping instead of spelling it out, so the tests follow a
    // change of that default.
    static QString media() { return PrefixMapping::defaults().prefix(ItemType::media) + QLatin1Char(' '); }

    int run(const QStringList &args, const QString &input)
    {
        const tessaly::test::DevRun run = tessaly::test::runDevServed(
            tessaly::test::devEnvironment(home), QStringList(QStringLiteral("remote-media")) + args, input.toUtf8());
        EXPECT_NE(run.status, -1);
        out = run.out;
        err = run.err;
        return run.status;
    }
    // Output that is not a JSON object gives an empty one here, whose text is empty and whose
    // syncPasses reads as 0.
    QJsonObject result() const { return QJsonDocument::fromJson(out).object(); }
};

TEST_F(RemoteMediaCommand, StoresThePictureInTheVaultOrTheDataFolder)
{
    QTemporaryDir vault;
    const QString line = media() + server.url(QStringLiteral("/pic.png")).toString();
    // With --vault the picture goes to the vault's media folder, without it to the one under the
    // home's data folder. The rewritten line says "media/" in both cases.
    const struct {
        QStringList args;
        QString mediaFolder;
    } cases[] = {
        {{QStringLiteral("--vault"), vault.path()}, vault.filePath(QStringLiteral("media"))},
        {{}, home.filePath(QStringLiteral("data/Tessaly/media"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mediaFolder.toStdString());
        ASSERT_EQ(run(c.args, QStringLiteral("# Trip\n") + line), 0) << err.toStdString();
        const QStringList lines = result().value(QStringLiteral("text")).toString().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("# Trip"));
        // The prefix is escaped because it may hold characters with a meaning in a pattern. The
        // capture is the bare file name, looked up below in the folder of the case.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^%1media/(.+\\.png)$").arg(QRegularExpression::escape(media())))
                .match(lines[1]);
        ASSERT_TRUE(match.hasMatch()) << lines[1].toStdString();
        EXPECT_EQ(tessaly::test::readAll(QDir(c.mediaFolder).filePath(match.captured(1))), png);
        // The pass after loading, then the one the rewrite armed.
        EXPECT_EQ(result().value(QStringLiteral("syncPasses")).toInt(), 2);
    }
}

TEST_F(RemoteMediaCommand, LeavesTheLineOnAFailedDownloadAndRefusesBadArguments)
{
    const QString line = media() + server.url(QStringLiteral("/pic.png")).toString();
    // A PNG is longer than ten bytes, so the limit makes the download fail. The command still
    // exits with 0: the line stays, no rewrite arms a second pass, and the failure is logged once.
    ASSERT_EQ(run({QStringLiteral("--max-bytes"), QStringLiteral("10")}, line), 0) << err.toStdString();
    EXPECT_EQ(result().value(QStringLiteral("text")).toString(), line);
    EXPECT_EQ(result().value(QStringLiteral("syncPasses")).toInt(), 1);
    EXPECT_EQ(err.count("Image download failed for"), 1) << err.toStdString();

    // Neither a web page nor an empty answer is a picture: the line keeps its
    // address and nothing is stored.
    for (const char *path : {"/page.png", "/empty.png"}) {
        SCOPED_TRACE(path);
        const QString answered = media() + server.url(QString::fromLatin1(path)).toString();
        ASSERT_EQ(run({}, answered), 0) << err.toStdString();
        EXPECT_EQ(result().value(QStringLiteral("text")).toString(), answered);
        EXPECT_TRUE(err.contains("The answer is neither a picture nor a video")) << err.toStdString();
    }

    // A zero limit, a timeout that is no number, a vault folder that does not exist and an option
    // the command does not accept. Each gives status 2, no output and a single line of error text.
    for (const QStringList &args : {QStringList{QStringLiteral("--max-bytes"), QStringLiteral("0")},
                                    QStringList{QStringLiteral("--timeout"), QStringLiteral("soon")},
                                    QStringList{QStringLiteral("--vault"), home.filePath(QStringLiteral("none"))},
                                    QStringList{QStringLiteral("--retries"), QStringLiteral("2")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(run(args, line), 2);
        EXPECT_TRUE(out.isEmpty());
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    }
}

} // namespace

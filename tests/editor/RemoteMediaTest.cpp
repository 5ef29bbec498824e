// The remote media pass of the editor's sync job, against a local server.

#include "editor/EditorViewModel.h"

#include "platform/Logging.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"

#include "LocalHttpServer.h"
#include "PictureBytes.h"
#include "LogCapture.h"
#include "TestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::test::LocalHttpServer;
using tessaly::test::LogCapture;

namespace {

// The two pictures differ in their bytes, so a test can tell which download ended up in which
// stored file.
const QByteArray png = tessaly::test::pngPictureBytes();
const QByteArray otherPng = tessaly::test::pngPictureBytes(Qt::blue);

// The length is taken from the body, so an oversized body is also announced at its true size.
LocalHttpServer::Answer picture(const QByteArray &body = png)
{
    return {"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size()), body};
}

// Members are destroyed in reverse order: the editor goes before the server, the context, the
// database and the settings it works with, and the temporary directory goes last. Keep that order
// when adding a member.
struct RemoteMediaFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<VaultManager> vault;
    std::unique_ptr<WindowContext> context;
    LocalHttpServer server;
    std::unique_ptr<EditorViewModel> editor;
    // take() hands over the lines logged since the last take, so each check sees only its own
    // stretch of the log.
    LogCapture log{log::editorViewModel()};
    int notesOpened = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid() && server.listening);
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.json")));
        settings->setBool(QStringLiteral("allowRemoteMedia"), true);
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(),
                                           settings.get());
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
        vault = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")),
                                               std::make_shared<WriteEchoTracker>());
        vault->ensureDirectories();
        context = std::make_unique<WindowContext>(*db, *settings);
        context->setVault(vault);
        editor = std::make_unique<EditorViewModel>(*context);
        // The limits are small so that failures come quickly: a body of 5000 bytes is too large,
        // and the 500 ms limit runs out long before the 10 seconds the waits below allow.
        editor->setRemoteMediaLimits({4096, std::chrono::milliseconds(500)});
        server.answer(QStringLiteral("/pic.png"), picture());
        server.answer(QStringLiteral("/other.png"), picture(otherPng));
        // This address gets no answer, which keeps its download in flight until the time limit, an
        // edit or a change of note ends it.
        server.answer(QStringLiteral("/slow.png"), {{}, {}, LocalHttpServer::Mode::Silent});
    }

    // The prefix comes from the editor's own mapping, so the tests hold for whatever prefix media
    // lines have. The space belongs to the result; callers must not add another.
    QString media() const { return editor->prefixMapping().prefix(ItemType::media) + QLatin1Char(' '); }
    QString remote(const QString &path) const { return media() + server.url(path).toString(); }

    // Saves the note before loading it, so that its row exists when the editor syncs. The copy
    // returned carries the id by which tests read the row back.
    Note open(const QString &text)
    {
        Note note(QStringLiteral("Trip %1").arg(++notesOpened));
        note.rawText = text;
        db->saveNote(note);
        editor->loadNote(note);
        return note;
    }
    // Runs the sync jobs until none is armed and nothing is downloading.
    bool settle()
    {
        // Both conditions are needed: a download may be running when no job is armed, and a
        // rewritten line is an edit that arms another job after the last download.
        return QTest::qWaitFor([&] { return !editor->isSyncPending() && editor->activeDownloads().isEmpty(); },
                               10000);
    }
    bool downloading(const QString &path)
    {
        // Downloads run one at a time in line order, so once a later address is active, those
        // above it have finished.
        return QTest::qWaitFor([&] { return editor->activeDownloads().contains(server.url(path).toString()); },
                               10000);
    }
    // The stored file a line "<prefix> media/NAME" names; empty when the
    // line is anything else.
    QByteArray storedFile(const QString &line) const
    {
        // The prefix is escaped because it may hold characters with a meaning in a pattern. The
        // anchors make a line with leftover indentation or trailing text count as no stored file.
        const QRegularExpression local(QStringLiteral("^%1media/([a-z0-9-]+\\.png)$")
                                           .arg(QRegularExpression::escape(media())));
        const QRegularExpressionMatch match = local.match(line);
        if (!match.hasMatch())
            return {};
        return test::readAll(QDir(vault->vaultURL().toLocalFile()).filePath(QStringLiteral("media/") + match.captured(1)));
    }
};

// Each remote line is downloaded, one after the other, and rewritten without
// its indentation; a repeated address gets a file of its own. The rewrite is
// an edit: synced into the row by the next pass.
TEST_F(RemoteMediaFixture, ReplacesRemotePictureLinesByTheirStoredFiles)
{
    // %1 stands twice, so the first and last picture lines hold the same address.
    const Note note = open(QStringLiteral("# Trip\n%1\n\t %2\n%1").arg(remote(QStringLiteral("/pic.png")),
                                                                        remote(QStringLiteral("/other.png"))));
    ASSERT_TRUE(settle());
    const QStringList lines = editor->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("# Trip"));
    EXPECT_EQ(storedFile(lines[1]), png);
    EXPECT_EQ(storedFile(lines[2]), otherPng);
    EXPECT_EQ(storedFile(lines[3]), png);
    EXPECT_NE(lines[1], lines[3]);
    EXPECT_EQ(server.requestedPaths,
              QStringList({QStringLiteral("/pic.png"), QStringLiteral("/other.png"), QStringLiteral("/pic.png")}));
    EXPECT_EQ(db->fetchNote(*note.id)->rawText, editor->text());
    EXPECT_TRUE(log.take().isEmpty());
}

TEST_F(RemoteMediaFixture, DoesNothingWhileTheSettingIsOff)
{
    // SetUp turned the setting on; it has to be off before the note is opened, as opening it
    // starts the pass.
    settings->setBool(QStringLiteral("allowRemoteMedia"), false);
    const QString text = remote(QStringLiteral("/pic.png"));
    open(text);
    ASSERT_TRUE(settle());
    EXPECT_EQ(editor->text(), text);
    EXPECT_TRUE(server.requestedPaths.isEmpty());
}

// Bad lines and bad answers leave the line as it is, with one log line each
// pass; the next pass tries again.
TEST_F(RemoteMediaFixture, LeavesTheLineAndLogsOnceForBadInputAndBadAnswers)
{
    server.answer(QStringLiteral("/broken.png"), {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0", {}});
    server.answer(QStringLiteral("/huge.png"), picture(QByteArray(5000, 'x')));
    // No length is announced here, so the limit can only take effect by counting the bytes as they
    // arrive.
    server.answer(QStringLiteral("/endless.png"),
                  {"HTTP/1.1 200 OK\r\nContent-Type: image/png", {}, LocalHttpServer::Mode::Endless});
    // Port 0 lets the system choose a free port. Closing the server again leaves an address where
    // nobody listens, and the port must be read before that, since a closed server reports 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/a.png").arg(closed.serverPort());
    closed.close();
    // media() already ends in a space, so the first case has two of them before the address.
    const struct {
        QString line;
        const char *logged;
    } cases[] = {
        {media() + QLatin1Char(' ') + server.url(QStringLiteral("/pic.png")).toString(), "one space"},
        {media() + QStringLiteral("ftp://127.0.0.1/a.png"), "only http and https"},
        {media() + QStringLiteral("http://127.0.0.1/a b.png"), "not a valid address"},
        {media() + QStringLiteral("https://"), "not a valid address"},
        {remote(QStringLiteral("/missing.png")), "HTTP status 404"},
        {remote(QStringLiteral("/broken.png")), "HTTP status 500"},
        {remote(QStringLiteral("/huge.png")), "exceeds the limit of 4096 bytes"},
        {remote(QStringLiteral("/endless.png")), "exceeds the limit of 4096 bytes"},
        {remote(QStringLiteral("/slow.png")), "within 500 ms"},
        {media() + refused, "Connection refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        open(c.line);
        ASSERT_TRUE(settle());
        EXPECT_EQ(editor->text(), c.line);
        const QStringList lines = log.take();
        // Exactly one line also shows that a failed download, which leaves the text unchanged,
        // does not set off further passes by itself.
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.logged))) << lines[0].toStdString();
    }
    // Text before the prefix, or a local reference, is no remote line at all.
    for (const QString &line : {QStringLiteral("see ") + remote(QStringLiteral("/pic.png")),
                                media() + QStringLiteral("media/a.png")}) {
        open(line);
        ASSERT_TRUE(settle());
        EXPECT_EQ(editor->text(), line);
    }
    EXPECT_TRUE(log.take().isEmpty());
    // This holds for the case with two spaces as well as for the "see" line: both are turned down
    // before a request is sent.
    EXPECT_FALSE(server.requestedPaths.contains(QStringLiteral("/pic.png")));
}

// An edit cancels the download in flight (logged); what was downloaded
// before is applied only where its line still holds its address.
TEST_F(RemoteMediaFixture, AnEditCancelsTheDownloadAndKeepsEditedLines)
{
    const QString pic = remote(QStringLiteral("/pic.png"));
    const QString slow = remote(QStringLiteral("/slow.png"));
    const struct {
        QString edited;     // the text typed while /slow.png is downloading
        bool firstReplaced; // whether line 0 then names the stored picture
    } cases[] = {
        {pic + QLatin1Char('\n') + slow + QStringLiteral("\ntyped"), true},
        {remote(QStringLiteral("/other.png")) + QLatin1Char('\n') + slow, false},
        {QStringLiteral("new first line\n") + pic + QLatin1Char('\n') + slow, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edited.toStdString());
        open(pic + QLatin1Char('\n') + slow);
        // From here on /pic.png has been downloaded but its line still holds the address, which is
        // the state each edit has to meet.
        ASSERT_TRUE(downloading(QStringLiteral("/slow.png")));
        log.take();
        editor->setText(c.edited);
        QStringList expected = c.edited.split(QLatin1Char('\n'));
        // Read without waiting: the finished download is applied and the running one cancelled
        // before setText returns.
        const QStringList lines = editor->text().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), expected.size());
        EXPECT_EQ(storedFile(lines[0]) == png, c.firstReplaced);
        // The stored name is not known beforehand, so the line is taken over once storedFile has
        // shown that it names the right picture.
        if (c.firstReplaced)
            expected[0] = lines[0];
        EXPECT_EQ(lines, expected);
        EXPECT_TRUE(editor->activeDownloads().isEmpty());
        EXPECT_EQ(log.take(), QStringList(QStringLiteral("Image download failed for %1: Download cancelled")
                                              .arg(server.url(QStringLiteral("/slow.png")).toString())));
        editor->flush();
    }
}

// Opening another note ends the pass of the note before: what it downloaded
// goes into that note, never into the one opened.
TEST_F(RemoteMediaFixture, SwitchingNotesKeepsDownloadsToTheirOwnNote)
{
    const QString pic = remote(QStringLiteral("/pic.png"));
    const QString slow = remote(QStringLiteral("/slow.png"));
    const Note first = open(pic + QLatin1Char('\n') + slow);
    ASSERT_TRUE(downloading(QStringLiteral("/slow.png")));
    const QString secondText = remote(QStringLiteral("/other.png")) + QLatin1Char('\n') + slow;
    Note second(QStringLiteral("Other"));
    second.rawText = secondText;
    db->saveNote(second);
    editor->loadNote(second);
    // No events run between loading and this check, so the second note's own pass cannot have
    // changed the text yet.
    EXPECT_EQ(editor->text(), secondText);
    // The first note is no longer in the editor, so its row is read. It must already hold the new
    // line, as nothing waits for a later save.
    const QStringList firstLines = db->fetchNote(*first.id)->rawText.split(QLatin1Char('\n'));
    ASSERT_EQ(firstLines.size(), 2);
    EXPECT_EQ(storedFile(firstLines[0]), png);
    EXPECT_EQ(firstLines[1], slow);
}

// The matching rule alone, including what the view model never lets happen
// (a pass ending after another note was opened).
TEST(RemoteMediaPassApply, RewritesOnlyLinesOfTheSameNoteThatStillHoldTheAddress)
{
    const QString a = QStringLiteral("! https://example.test/a.png");
    const QString b = QStringLiteral("! https://example.test/b.png");
    const QList<RemoteMediaPass::Replacement> found{{7, 1, QStringLiteral("https://example.test/a.png"),
                                                     QStringLiteral("media/a.png")}};
    const struct {
        qint64 noteId;
        QString text;
        QString expected;
    } cases[] = {
        {7, QStringLiteral("x\n  ") + a + QStringLiteral("\ny"), QStringLiteral("x\n! media/a.png\ny")},
        {8, QStringLiteral("x\n") + a, QStringLiteral("x\n") + a},
        {7, QStringLiteral("x\n") + b, QStringLiteral("x\n") + b},
        {7, QStringLiteral("x"), QStringLiteral("x")},
        {7, QStringLiteral("x\n") + b + QLatin1Char('\n') + a, QStringLiteral("x\n") + b + QLatin1Char('\n') + a},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(RemoteMediaPass::apply(c.text, c.noteId, found, QStringLiteral("! ")), c.expected);
    }
}

TEST(RemoteMediaPassAddress, TrimsSpacesAndTabsAndNeedsOneSpaceAndAWebAddress)
{
    const QString prefix = QStringLiteral("! ");
    const QString address = QStringLiteral("https://example.test/a.png");
    // The trimming takes in the em space and the no-break space, not just the plain space and tab.
    EXPECT_EQ(RemoteMediaPass::remoteAddress(QStringLiteral("\t\u2003! %1\u00a0 ").arg(address), prefix), address);
    EXPECT_EQ(RemoteMediaPass::remoteAddress(QStringLiteral("! http://example.test/a.png?s=2"), prefix),
              QStringLiteral("http://example.test/a.png?s=2"));
    // The carriage return at the end is not trimmed and spoils the line, and the scheme has to be
    // in lower case. A tab or a second space after the prefix does not pass for the one space.
    for (const QString &line : {QStringLiteral("!  %1").arg(address), QStringLiteral("!\t%1").arg(address),
                                QStringLiteral("! %1\r").arg(address), QStringLiteral("x! %1").arg(address),
                                QStringLiteral("! HTTPS://example.test/a.png"), QStringLiteral("! media/a.png"),
                                QStringLiteral("!")}) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(RemoteMediaPass::remoteAddress(line, prefix), std::nullopt);
    }
}

} // namespace

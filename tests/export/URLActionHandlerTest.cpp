/*
 * Checks what the URL handler keeps for later and what it does at once. Files that arrive before a
 * database is set are queued and opened in order once one is there and the queue is asked to open;
 * URLs are answered with an error instead of waiting. The fixture replaces the file opener and the
 * window call with recorders, so the tests see the order and number of calls without making notes.
 */
#include "export/URLActionHandler.h"

#include "platform/DesktopServices.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;

namespace {

// Used only for its lifetime, in the test that destroys it while the handler still refers to it.
class SilentDelegate : public URLActionDelegate {
public:
    std::optional<qint64> currentNoteId() const override { return 1; }
    void exportCurrentNote(const std::optional<QString> &) override {}
    QString renderedMarkdown() const override { return {}; }
    QString renderedHTML() const override { return {}; }
};

struct URLActionHandlerTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    URLActionHandler handler;
    QStringList opened;
    int broughtToFront = 0;

    // Sets no database: tests that need one set it themselves, since its absence is what makes
    // files wait.
    void SetUp() override
    {
        handler.setFileOpener([this](const QUrl &url, AppDatabase &database) {
            EXPECT_EQ(&database, &db);
            opened << url.fileName();
        });
        handler.setBringMainWindowToFront([this] { ++broughtToFront; });
    }

    static QList<QUrl> files(const QStringList &names)
    {
        QList<QUrl> urls;
        for (const QString &name : names)
            urls << QUrl::fromLocalFile(QStringLiteral("/notes/") + name);
        return urls;
    }
};

TEST_F(URLActionHandlerTest, FilesWaitForADatabaseAndOpenInArrivalOrderOnce)
{
    QSignalSpy queued(&handler, &URLActionHandler::pendingFileURLsChanged);
    handler.openFiles(files({QStringLiteral("a.md"), QStringLiteral("b.md")}));
    handler.openFiles(files({QStringLiteral("c.tessaly")}));
    // One signal for each call, not for each file.
    EXPECT_EQ(queued.count(), 2);
    EXPECT_TRUE(opened.isEmpty());
    // Without a database this leaves the queue as it is.
    handler.openPendingFiles();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(handler.pendingFileURLs().size(), 3);

    handler.setAppDatabase(&db);
    handler.openPendingFiles();
    EXPECT_EQ(opened, (QStringList{"a.md", "b.md", "c.tessaly"}));
    EXPECT_TRUE(handler.pendingFileURLs().isEmpty());
    // Emptying the queue of three files adds one signal to the two from queueing.
    EXPECT_EQ(queued.count(), 3);
    // Opening pending files brings no window forward.
    EXPECT_EQ(broughtToFront, 0);

    // The queue is empty by now, so nothing opens twice and nothing is signalled.
    handler.openPendingFiles();
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(queued.count(), 3);
}

TEST_F(URLActionHandlerTest, WithADatabaseFilesOpenAtOnceAndTheMainWindowComesForward)
{
    handler.setAppDatabase(&db);
    QSignalSpy queued(&handler, &URLActionHandler::pendingFileURLsChanged);
    handler.openFiles(files({QStringLiteral("x.md"), QStringLiteral("y.md")}));
    EXPECT_EQ(opened, (QStringList{"x.md", "y.md"}));
    EXPECT_EQ(broughtToFront, 1);
    EXPECT_EQ(queued.count(), 0);
}

TEST_F(URLActionHandlerTest, FilesWaitWhileNoRoutineOpensThem)
{
    // A handler of its own, since the fixture's already has an opener. A database alone does not
    // empty the queue.
    URLActionHandler bare;
    bare.setAppDatabase(&db);
    bare.openFiles(files({QStringLiteral("a.md")}));
    bare.openPendingFiles();
    EXPECT_EQ(bare.pendingFileURLs(), files({QStringLiteral("a.md")}));
}

TEST_F(URLActionHandlerTest, PendingRequestsSignalOnlyARealChangeOtherFieldsEveryAssignment)
{
    QSignalSpy select(&handler, &URLActionHandler::pendingSelectNoteIdChanged);
    QSignalSpy query(&handler, &URLActionHandler::pendingBrowseQueryChanged);
    QSignalSpy newWindow(&handler, &URLActionHandler::pendingNewWindowNoteIdChanged);
    QSignalSpy database(&handler, &URLActionHandler::appDatabaseChanged);
    // The second round assigns the same values again, which tells the two kinds of setter apart.
    for (int i = 0; i < 2; ++i) {
        handler.setPendingSelectNoteId(5);
        handler.setPendingBrowseQuery(QStringLiteral("plan"));
        handler.setPendingNewWindowNoteId(42);
        handler.setAppDatabase(&db);
    }
    EXPECT_EQ(select.count(), 1);
    EXPECT_EQ(query.count(), 1);
    EXPECT_EQ(newWindow.count(), 1);
    EXPECT_EQ(database.count(), 2);

    // An empty query is a request too.
    handler.setPendingBrowseQuery(QString());
    EXPECT_EQ(query.count(), 2);
    EXPECT_EQ(handler.pendingBrowseQuery(), QString());
}

TEST_F(URLActionHandlerTest, TheDelegateIsHeldWeakly)
{
    auto delegate = std::make_unique<SilentDelegate>();
    handler.setDelegate(delegate.get());
    EXPECT_EQ(handler.delegate(), delegate.get());
    // The handler is not told of the deletion; it must read back null, not a dangling pointer.
    delegate.reset();
    EXPECT_EQ(handler.delegate(), nullptr);
}

TEST_F(URLActionHandlerTest, UrlsAreNotKeptUntilThereIsADatabase)
{
    RecordingDesktopServices opener;
    DesktopServices::setCurrent(&opener);
    handler.handle(QStringLiteral("tessaly://open?title=A&x-error=caller://x-callback-url/failed"));
    handler.setAppDatabase(&db);
    // The opener is a local object, so the global pointer to it is cleared before it goes.
    DesktopServices::setCurrent(nullptr);
    EXPECT_EQ(opener.opened(),
              (QList<QUrl>{QUrl(QStringLiteral("caller://x-callback-url/failed?errorCode=-1&errorMessage=Database%20not%20available"))}));
    // Setting the database afterwards did not run the refused URL.
    EXPECT_FALSE(handler.pendingSelectNoteId());
}

} // namespace

/*
 * Checks what LaunchRouter does with the arguments of a launch, whether the program is starting
 * (routeStart) or a later launch was forwarded to it (routeMessage). The router talks to a
 * Recorder, which plays both the window list and the handlers and writes what it is asked into one
 * list of strings, so that order can be compared across them. URLs, files and quick capture reach
 * the handlers as posted jobs, so the tests run nextTurns before looking for them; an empty
 * forwarded launch acts within the call.
 */
#include "shell/LaunchRouter.h"

#include "platform/Logging.h"
#include "shell/LaunchWindows.h"

#include "LogCapture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tessaly;
using tessaly::test::LogCapture;

namespace {

struct WindowState {
    const char *name;
    bool visible;
    bool minimized;
};

// Main windows as a list, and every call the router makes, in order.
class Recorder : public LaunchWindows {
public:
    // Replaces both lists together: the entries of m_windows point at objects that m_objects owns,
    // so a window pointer is good only until the next call. The order of the states is kept, since
    // the choice of a window to raise depends on it.
    void setWindows(const std::vector<WindowState> &states)
    {
        m_objects.clear();
        m_windows.clear();
        for (const WindowState &state : states) {
            auto object = std::make_unique<QObject>();
            object->setObjectName(state.name);
            m_windows.push_back({object.get(), state.visible, state.minimized});
            m_objects.push_back(std::move(object));
        }
    }
    QList<Window> mainWindows() const override { return m_windows; }
    void raise(QObject *window, const QString &token) override
    {
        // The token is part of the record, which lets a test see that the one from the launch
        // message reaches the window unchanged.
        calls.push_back("raise " + window->objectName() + " " + token);
    }
    void openNewWindow() override { calls.push_back("new window"); }

    // The callbacks capture this Recorder, so it has to outlive the router they are given to.
    LaunchRouter::Handlers handlers()
    {
        return {[this](const QString &url) { calls.push_back("url " + url); },
                [this](const QList<QUrl> &files) {
                    QStringList paths;
                    for (const QUrl &file : files)
                        paths.push_back(file.toLocalFile());
                    calls.push_back("files " + paths.join(" | "));
                    // With queueFiles set, the files count as taken but not yet opened, as when
                    // there is no window to show them. pendingFiles then stays true until a test
                    // resets it.
                    if (queueFiles)
                        pendingFiles = true;
                },
                [this] { return pendingFiles; }, [this] { calls.push_back("quick capture"); }};
    }

    QStringList calls;
    bool queueFiles = false;
    bool pendingFiles = false;

private:
    std::vector<std::unique_ptr<QObject>> m_objects;
    QList<Window> m_windows;
};

class LaunchRouterTest : public ::testing::Test {
protected:
    // Runs the jobs the router posted.
    static void nextTurns() { QCoreApplication::sendPostedEvents(); }

    // Declared before the router, which is built from it and must be destroyed first.
    Recorder windows;
    LaunchRouter router{windows, windows.handlers()};
};

TEST_F(LaunchRouterTest, RoutesUrlsAndNoteFilesAndDropsTheRestSilently)
{
    // Each row gives the arguments, the lines expected in the log and the calls expected at the
    // handlers. An empty log beside empty calls means the argument is dropped without a trace.
    // File names are logged without their folder, while the handler gets the full path.
    const struct {
        QStringList arguments;
        QStringList log;
        QStringList calls;
    } cases[] = {
        {{"/n/a.md", "/n/b.txt", "/n/c.markdown"},
         {R"(Open files: ["a.md", "c.markdown"])"},
         {"files /n/a.md | /n/c.markdown"}},
        {{"/n/A.TESSALY", "/n/b.Md", "/n/c.MarkDown", "/n/d.MDOWN"},
         {R"(Open files: ["A.TESSALY", "b.Md", "c.MarkDown", "d.MDOWN"])"},
         {"files /n/A.TESSALY | /n/b.Md | /n/c.MarkDown | /n/d.MDOWN"}},
        {{"/n/picture.png", "/n/notes.md.txt", "/n/md", "/n/.hidden"}, {}, {}},
        // What no sender should send: relative paths and foreign URLs.
        {{"a.md", "file:///n/a.md", "https://example.com/a.md", "mailto:a@b.md"}, {}, {}},
        {{"/n/say \"hi\".md", "/n/it's.md", "/n/back\\slash.md"},
         {R"(Open files: ["say \"hi\".md", "it\'s.md", "back\\slash.md"])"},
         {"files /n/say \"hi\".md | /n/it's.md | /n/back\\slash.md"}},
        // Only the action is logged: the query may hold a note's text.
        {{"tessaly://x-callback-url/get?title=Secret&x-success=caller%3Adone"},
         {"Received URL: tessaly://get"},
         {"url tessaly://x-callback-url/get?title=Secret&x-success=caller%3Adone"}},
        {{"tessaly://open?title=Groceries"}, {"Received URL: tessaly://open"}, {"url tessaly://open?title=Groceries"}},
        // A text that names no action is dropped without a word.
        {{"TESSALY:create?text=x", "tessaly:create", "tessaly://nothing?x=1"}, {}, {}},
        {{"tessaly://open?title=%zz", "tessaly://[oops/", "tessaly://open?title=a b"}, {}, {}},
        // Nor is what comes before the action.
        {{"tessaly://secret@open?title=x"}, {"Received URL: tessaly://open"}, {"url tessaly://secret@open?title=x"}},
        {{"--quick-capture", "/n/a.md"}, {R"(Open files: ["a.md"])"}, {"quick capture", "files /n/a.md"}},
        // URLs in their order, then the files of the launch together.
        {{"tessaly://list", "/n/x.md", "tessaly://search?query=b", "/n/y.mdown"},
         {"Received URL: tessaly://list", "Received URL: tessaly://search", R"(Open files: ["x.md", "y.mdown"])"},
         {"url tessaly://list", "url tessaly://search?query=b", "files /n/x.md | /n/y.mdown"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(", ").toStdString());
        // Both ways into the router must treat the same arguments alike, so each row runs once as
        // a start and once as a forwarded launch.
        for (const bool forwarded : {false, true}) {
            windows.calls.clear();
            LogCapture log(log::dockReopen());
            const LaunchMessage message{c.arguments, "tok"};
            forwarded ? router.routeMessage(message) : router.routeStart(message);
            // Compared before the posted jobs run: the log lines are written during routing
            // itself, the calls come later.
            EXPECT_EQ(log.lines(), c.log);
            // Nothing is handed on while the router's caller still runs.
            EXPECT_TRUE(windows.calls.isEmpty());
            nextTurns();
            EXPECT_EQ(windows.calls, c.calls);
        }
    }
}

TEST_F(LaunchRouterTest, HandsOnInTheOrderOfRouting)
{
    // Starts and forwarded launches share one order. The third message comes out as its URL and
    // then its file, after the work of the first two, and its file is not merged with /n/a.md from
    // the start.
    router.routeMessage({{"tessaly://list"}, {}});
    router.routeStart({{"/n/a.md"}, {}});
    router.routeMessage({{"tessaly://search", "/n/b.md"}, {}});
    EXPECT_TRUE(windows.calls.isEmpty());
    nextTurns();
    EXPECT_EQ(windows.calls, (QStringList{"url tessaly://list", "files /n/a.md", "url tessaly://search", "files /n/b.md"}));
}

TEST_F(LaunchRouterTest, ALaunchWithNothingToOpenBringsAWindowForward)
{
    // The rows fix the order of preference. A visible window that is not minimized wins, even when
    // a minimized one stands before it in the list; next comes a visible minimized one; with none
    // visible the first in the list is raised, so "hidden" is taken before "small" in the last
    // row.
    const struct {
        std::vector<WindowState> windows;
        QString call;
    } cases[] = {
        {{{"hidden", false, false}, {"shown", true, false}}, "raise shown tok-7"},
        {{{"small", true, true}}, "raise small tok-7"},
        {{{"small", true, true}, {"shown", true, false}, {"later", true, false}}, "raise shown tok-7"},
        {{{"hidden", false, false}, {"small", false, true}}, "raise hidden tok-7"},
    };
    for (const auto &c : cases) {
        windows.setWindows(c.windows);
        windows.calls.clear();
        LogCapture log(log::dockReopen());
        router.routeMessage({{}, "tok-7"});
        // No nextTurns before this check: the window is raised while routeMessage runs, unlike the
        // handing on of URLs and files.
        EXPECT_EQ(windows.calls, QStringList{c.call});
        EXPECT_TRUE(log.lines().isEmpty());
    }

    windows.setWindows({});
    windows.calls.clear();
    LogCapture log(log::dockReopen());
    router.routeMessage({{}, "tok-7"});
    EXPECT_EQ(windows.calls, QStringList{"new window"});
    EXPECT_EQ(log.lines(), QStringList{"Dock reopen: no main window found, requesting new one"});

    // Only a later launch asks for this: at start the first window opens anyway.
    windows.calls.clear();
    router.routeStart({{}, "tok-7"});
    nextTurns();
    EXPECT_TRUE(windows.calls.isEmpty());
    // Arguments that are all dropped are not an empty launch.
    router.routeMessage({{"/n/picture.png"}, "tok-7"});
    nextTurns();
    EXPECT_TRUE(windows.calls.isEmpty());
}

TEST_F(LaunchRouterTest, FilesWaitingAtTheEndOfStartUpGetAWindow)
{
    // A new window is wanted just in the first row, where files are left waiting and no main
    // window exists. Either a window in the list or an opener that keeps nothing waiting makes it
    // needless.
    const struct {
        bool filesQueue;
        std::vector<WindowState> windows;
        QStringList calls;
    } cases[] = {
        {true, {}, {"files /n/a.md", "new window"}},
        {true, {{"main", true, false}}, {"files /n/a.md"}},
        {false, {}, {"files /n/a.md"}},
    };
    for (const auto &c : cases) {
        windows.calls.clear();
        // The flag outlives a round, so a row that queued files would otherwise pass its waiting
        // files on to the next.
        windows.pendingFiles = false;
        windows.queueFiles = c.filesQueue;
        windows.setWindows(c.windows);
        router.routeStart({{"/n/a.md"}, {}});
        // Called before the posted file job has run, when pendingFiles is still false. The
        // question whether files wait must therefore be put after that job, which is why "new
        // window" is expected behind "files /n/a.md".
        router.finishLaunching();
        nextTurns();
        EXPECT_EQ(windows.calls, c.calls);
    }
}

} // namespace

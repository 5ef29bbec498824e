// Main windows in this process, on an X server, over a scratch database and
// settings:
//   - switching to a 200 KB note, until the editor holds its text and until
//     the editor has painted it (target under 100 ms);
//   - the frames of the animated pane toggles with a 2,000-line note: the
//     intervals between the window's frames while a toggle runs (target:
//     none over 33 ms);
//   - the processor use of three idle main windows, the pointer outside
//     them, over 10 s (target under 1 %);
//   - a line typed into a 5.9 MB note: from the last key until the database
//     holds it (target under 1 s), and the longest the event loop was
//     blocked meanwhile (target under 100 ms);
//   - appends of 10 kB on the bus (AddTextToNote) to the note a window
//     shows, of 1 MB, 3 MB and 3.75 MB (the text limit of 4 MiB refuses
//     appends past it): 30 sent at once, as a sender pipelining its calls,
//     then 10 one at a time; the longest the event loop was blocked until
//     the window settled, the window's busy time per append, and the
//     process's memory before, after and once idle (target: an append costs
//     in proportion to what it adds, not to the note's length);
//   - opening a note of 6 web picture lines, then one of 6 web video lines
//     (whose address never answers), with remote media allowed and the
//     rendered pane shown: until the pane shows them, and the longest the
//     event loop was blocked (target: the videos as quick as the pictures).
// Run by hand: xvfb-run -a build/bench/bench_main_window [switch] [toggle] [idle] [big] [appends] [videos]
// (appends1000, appends3000 or appends3750: the appends to one size alone)

#include "BenchSupport.h"

#include "browser/NoteListViewModel.h"
#include "capture/QuickCaptureService.h"
#include "editor/EditorViewModel.h"
#include "editor/IdleHeapRelease.h"
#include "editor/widgets/LazyDocumentLayout.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "export/AutomationService.h"
#include "export/TypeOptionsProvider.h"
#include "export/URLActionHandler.h"
#include "platform/DesktopAppearance.h"
#include "platform/PaletteApplicationAppearance.h"
#include "platform/Settings.h"
#include "shell/MainWindowController.h"
#include "shell/widgets/MainWindow.h"
#include "shell/widgets/SplitPaneView.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "themes/ThemeManager.h"
#include "vault/AppendedLines.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

constexpr int patience = 30000;

class LightDesktop : public DesktopAppearance {
public:
    bool isDark() const override { return false; }
};

// The process-wide services a main window is built over, in a scratch folder.
struct Services {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase database{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    LightDesktop desktop;
    PaletteApplicationAppearance appearance{&desktop};
    ThemeManager themes{settings, desktop, appearance};
    QuickCaptureService capture{settings, &database};
    URLActionHandler urlActions;

    MainWindowServices forWindows() { return {database, settings, themes, capture, urlActions, nullptr, nullptr, {}}; }

    qint64 addNote(const QString &title, const QString &text)
    {
        Note note(title);
        note.rawText = text;
        database.saveNote(note);
        return *note.id;
    }
};

// Runs the event loop until the condition holds, by default as long as a
// window may take; false when it never did.
template <typename Condition>
bool spinUntil(Condition condition, int ms = patience)
{
    return bench::spinUntil(condition, ms);
}

// Notes the time of every event of one type that reaches one object: the
// paints of a widget, or the frames of a window (each frame is painted while
// the window handles an update request).
class EventClock : public QObject {
public:
    EventClock(QObject *target, QEvent::Type type) : m_type(type)
    {
        target->installEventFilter(this);
        m_clock.start();
    }
    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    std::vector<double> times;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            times.push_back(now());
        return false;
    }

private:
    const QEvent::Type m_type;
    QElapsedTimer m_clock;
};

std::unique_ptr<MainWindow> openWindow(Services &services, int number, const QRect &frame)
{
    auto window = std::make_unique<MainWindow>(services.forWindows(), number);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setGeometry(frame);
    window->show();
    spinUntil([&] {
        return window->controller().hasLoaded() && window->windowHandle() && window->windowHandle()->isExposed();
    });
    return window;
}

// Lets the window finish what its last change started (the sync, the
// rendered pane, the repaint).
void settle(MainWindow &window)
{
    spinUntil([&] { return !window.controller().editor().isSyncPending(); });
    spinFor(300);
}

void noteSwitch()
{
    Services services;
    const QString large = generatedNote(1, 200 * 1024);
    const qint64 smallId = services.addNote(QStringLiteral("Small"), QStringLiteral("# Small\n+ one task\n"));
    const qint64 largeId = services.addNote(QStringLiteral("Large"), large);
    const auto window = openWindow(services, 1, {40, 40, 1200, 700});
    auto *editor = window->findChild<MarkupTextEditor *>();
    EventClock editorPaints(editor->viewport(), QEvent::Paint);
    // The moment the editor's text became the large note's.
    double loadedAt = -1;
    QObject::connect(editor, &QTextEdit::textChanged, [&] {
        if (loadedAt < 0 && editor->document()->characterCount() == large.size() + 1)
            loadedAt = editorPaints.now();
    });
    NoteListViewModel &notes = window->controller().noteList();

    std::vector<double> holds, painted;
    bool exact = true;
    for (int i = 0; i < 9; ++i) {
        notes.setSelectedNoteId(smallId);
        settle(*window);
        loadedAt = -1;
        editorPaints.times.clear();
        const double start = editorPaints.now();
        notes.setSelectedNoteId(largeId);
        const auto paintAfterLoad = [&]() -> std::optional<double> {
            for (const double paint : editorPaints.times) {
                if (loadedAt >= 0 && paint >= loadedAt)
                    return paint;
            }
            return std::nullopt;
        };
        if (!spinUntil([&] { return paintAfterLoad().has_value(); }))
            break;
        holds.push_back(loadedAt - start);
        painted.push_back(*paintAfterLoad() - start);
        exact = exact && editor->exactText() == large;
        settle(*window);
    }
    std::printf("switch to a 200 KB note, until the editor holds it:  %7.1f ms median  %7.1f ms max%s\n",
                median(holds), maximum(holds), exact ? "" : "  (TEXT DIFFERS)");
    std::printf("switch to a 200 KB note, until the editor painted it: %6.1f ms median  %7.1f ms max  "
                "(target under 100 ms)\n",
                median(painted), maximum(painted));
    window->finish();
}

void paneToggleFrames()
{
    Services services;
    QString text = QStringLiteral("# Two thousand lines\n");
    for (int line = 1; line < 2000; ++line) {
        text += line % 5 == 0 ? QStringLiteral("! highlight %1\n").arg(line)
                              : QStringLiteral("+ task %1 with a few words\n").arg(line);
    }
    services.addNote(QStringLiteral("Long"), text);
    const auto window = openWindow(services, 1, {40, 40, 1200, 700});
    settle(*window);
    EventClock windowFrames(window.get(), QEvent::UpdateRequest);
    SplitPaneView &split = window->splitPane();

    struct Frames {
        std::vector<double> intervals;
        int slow = 0;
    };
    struct Toggle {
        const char *pane;
        void (SplitPaneView::*run)();
        Frames hide, show;
    };
    Toggle toggles[] = {
        {"rendered", &SplitPaneView::toggleRenderedPaneAnimated, {}, {}},
        {"text", &SplitPaneView::toggleTextPaneAnimated, {}, {}},
    };
    for (int round = 0; round < 3; ++round) {
        for (Toggle &toggle : toggles) {
            for (Frames *frames : {&toggle.hide, &toggle.show}) {
                windowFrames.times.clear();
                const double start = windowFrames.now();
                (split.*toggle.run)();
                spinUntil([&] { return !split.isAnimating(); });
                const double end = windowFrames.now();
                double last = start;
                for (const double frame : windowFrames.times) {
                    if (frame > end)
                        break;
                    frames->intervals.push_back(frame - last);
                    frames->slow += frame - last > 33 ? 1 : 0;
                    last = frame;
                }
                spinFor(100);
            }
        }
    }
    for (const Toggle &toggle : toggles) {
        for (const auto &[verb, frames] : {std::pair{"hide", &toggle.hide}, std::pair{"show", &toggle.show}}) {
            std::printf("pane toggle, 2,000-line note, %s %-8s %3zu frames in 3 runs, interval %5.1f ms median  "
                        "%5.1f ms max, %d over 33 ms\n",
                        verb, toggle.pane, frames->intervals.size(), median(frames->intervals),
                        maximum(frames->intervals), frames->slow);
        }
    }
    window->finish();
}

void idleWindows()
{
    Services services;
    services.addNote(QStringLiteral("Idle"), generatedNote(1, 4096));
    std::vector<std::unique_ptr<MainWindow>> windows;
    for (int i = 0; i < 3; ++i)
        windows.push_back(openWindow(services, i + 1, {40 + 60 * i, 40 + 40 * i, 900, 600}));
    // The pointer outside every window, in the screen's far corner: over
    // one, the window polls it for its title-bar corner.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    for (const auto &window : windows)
        settle(*window);
    spinFor(1000);
    constexpr int idleMs = 10000;
    const double before = processCpuMs();
    spinFor(idleMs);
    const double used = processCpuMs() - before;
    std::printf("idle processor use, three main windows, 10 s:     %6.2f %%  (%.0f ms; target under 1 %%)\n",
                used / idleMs * 100.0, used);
    for (const auto &window : windows)
        window->finish();
}

// Measures the longest stretch in which the event loop ran nothing: a 5 ms
// timer notes the gaps between its ticks.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = double(m_clock.nsecsElapsed()) / 1e6;
            longest = std::max(longest, now - m_last);
            // What the loop spent on anything but this timer, when it kept
            // it waiting.
            if (now - m_last > 10)
                blocks.push_back(now - m_last - 5);
            m_last = now;
        });
    }
    void start()
    {
        longest = 0;
        blocks.clear();
        m_last = double(m_clock.nsecsElapsed()) / 1e6;
        m_timer.start(5);
    }
    void stop() { m_timer.stop(); }
    double longest = 0;
    // Each gap between ticks longer than 10 ms, less the 5 ms wait.
    std::vector<double> blocks;

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    double m_last = 0;
};

// Types `word` into `editor` as key events, 30 ms apart; notes how long
// each press took to handle, and restarts `sinceLastKey` at each.
void typeWord(QWidget *editor, const QString &word, std::vector<double> &keys, QElapsedTimer &sinceLastKey)
{
    for (const QChar c : word) {
        const int key = c == QLatin1Char('\n') ? Qt::Key_Return : Qt::Key_A;
        const QString text(c == QLatin1Char('\n') ? QChar('\r') : c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        // Without a window manager the window may never become active;
        // the keys then go to the editor, where the focus would be.
        QWidget *focus = QApplication::focusWidget();
        QWidget *target = focus && focus->window() == editor->window() ? focus : editor;
        QElapsedTimer keyTime;
        keyTime.start();
        sinceLastKey.start();
        QCoreApplication::sendEvent(target, &press);
        keys.push_back(double(keyTime.nsecsElapsed()) / 1e6);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &release);
        spinFor(30);
    }
}

// The floor of the typing below: Qt's own text editor, with the same text
// and nothing of ours attached, typed the same way.
void bareEditorTyping(const QString &text, std::vector<double> &keys, std::vector<double> &blocked)
{
    QTextEdit editor;
    editor.setAcceptRichText(false);
    editor.setGeometry(40, 40, 1200, 700);
    editor.setPlainText(text);
    editor.show();
    spinUntil([&] { return editor.windowHandle() && editor.windowHandle()->isExposed(); });
    editor.setFocus();
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(text.size() / 2);
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    spinFor(500);
    for (int round = 0; round < 3; ++round) {
        LoopWatch watch;
        watch.start();
        QElapsedTimer sinceLastKey;
        typeWord(&editor, QStringLiteral("\nmarker%1").arg(round), keys, sinceLastKey);
        spinFor(300);
        watch.stop();
        blocked.push_back(watch.longest);
    }
}

void bigNoteTyping()
{
    const QString big = generatedNote(1, 5900 * 1024);
    std::vector<double> bareKeys, bareBlocked;
    bareEditorTyping(big, bareKeys, bareBlocked);
    Services services;
    const qint64 id = services.addNote(QStringLiteral("Big"), big);
    const auto window = openWindow(services, 1, {40, 40, 1200, 700});
    window->controller().noteList().setSelectedNoteId(id);
    auto *editor = window->findChild<MarkupTextEditor *>();
    spinUntil([&] { return editor->document()->characterCount() == big.size() + 1; }, 120000);
    settle(*window);
    window->activateWindow();
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(big.size() / 2);
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor->setTextCursor(cursor);
    spinFor(500);
    AppDatabase reader{services.dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &services.settings};

    std::vector<double> stored, blocked, keys;
    for (int round = 0; round < 3; ++round) {
        const QString word = QStringLiteral("\nmarker%1").arg(round);
        LoopWatch watch;
        watch.start();
        // From the moment the last key is sent: a slow key press counts.
        QElapsedTimer sinceLastKey;
        typeWord(editor, word, keys, sinceLastKey);
        const QString marker = word.mid(1);
        // The row is read every 50 ms, from a thread and a connection of its
        // own: read on the main thread, the 5.9 MB row took the event loop's
        // time, and waited there for a store in progress on another thread.
        std::atomic<qint64> reachedAt{-1};
        std::atomic<bool> stopWatching{false};
        std::thread rowWatch([&] {
            while (!stopWatching) {
                const bool found = reader.dbQueue().read([&](Connection &c) {
                    const std::optional<Row> row = c.fetchOne(
                        QStringLiteral("SELECT instr(rawText, ?) > 0 AS found FROM note WHERE id = ?"), {marker, id});
                    return row && row->boolean(QStringLiteral("found"));
                });
                if (found) {
                    reachedAt = sinceLastKey.nsecsElapsed();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const bool reached = spinUntil([&] { return reachedAt >= 0; }, 60000);
        stopWatching = true;
        rowWatch.join();
        stored.push_back(reached ? double(reachedAt) / 1e6 : -1);
        settle(*window);
        watch.stop();
        blocked.push_back(watch.longest);
    }
    std::printf("a line typed into a 5.9 MB note, last key to the database: %7.0f ms median  %7.0f ms max "
                "(target under 1 s)\n",
                median(stored), maximum(stored));
    std::printf("  one key press, until the editor handled it:              %7.0f ms median  %7.0f ms max\n",
                median(keys), maximum(keys));
    std::printf("  longest the event loop was blocked meanwhile:           %7.0f ms median  %7.0f ms max "
                "(target under 100 ms)\n",
                median(blocked), maximum(blocked));
    window->finish();
    std::printf("  the same typed into a bare QTextEdit: one key press      %7.0f ms median  %7.0f ms max\n",
                median(bareKeys), maximum(bareKeys));
    std::printf("                                        longest block      %7.0f ms median  %7.0f ms max\n",
                median(bareBlocked), maximum(bareBlocked));
}

void appendsToShownNote(int kilobytes)
{
    constexpr int pipelined = 30;
    constexpr int single = 10;
    Services services;
    // Lines of about 70 characters: the note stays under the limit of
    // 100,000 lines with its appends.
    QString start = QStringLiteral("# Appended\n");
    for (int line = 0; start.size() < kilobytes * 1000; ++line) {
        start += QStringLiteral("+ task %1 of a long note, with words enough to fill a line of ninety\n"
                                "! highlight %1, which also runs on for a while to make its line long\n"
                                "plain line %1 of ordinary prose, written out to the same length or so\n")
                     .arg(line);
    }
    const qint64 id = services.addNote(QStringLiteral("Appended"), start);
    const QString uuid = services.database.fetchNote(id)->uuid;
    const auto window = openWindow(services, 1, {40, 40, 1200, 700});
    window->controller().noteList().setSelectedNoteId(id);
    auto *editor = window->findChild<MarkupTextEditor *>();
    spinUntil([&] { return editor->document()->characterCount() == start.size() + 1; }, 120000);
    settle(*window);
    // Every line measured: the measuring of the loaded note, a slice at a
    // time, is not the appends' cost.
    const auto *layout = qobject_cast<const LazyDocumentLayout *>(editor->document()->documentLayout());
    spinUntil([&] { return !layout || layout->estimatedCount() == 0; }, 300000);
    spinFor(1000);
    const qint64 before = statusKib("VmRSS:");
    QString chunk;
    for (int line = 0; chunk.size() < 10000; ++line)
        chunk += QStringLiteral("+ appended task %1 with a few words to fill its line\n").arg(line, 4);
    chunk.chop(1);
    AutomationService bus(services.database, services.urlActions, [] { return TypeOptionsProvider::Choices(); });
    QString expected = start;
    int answered = 0;
    int refused = 0;
    const auto send = [&] {
        expected = AppendedLines::joined(expected, chunk);
        bus.call(QStringLiteral("AddTextToNote"), {uuid, chunk, QString()}, [&](const AutomationService::Reply &r) {
            ++answered;
            refused += r.isError() ? 1 : 0;
        });
    };
    LoopWatch watch;
    watch.start();
    QElapsedTimer wall;
    wall.start();
    // All sent at once, as a sender pipelining its calls on the bus: each
    // is answered once the note's row holds its text.
    for (int n = 0; n < pipelined; ++n)
        send();
    spinUntil([&] { return answered == pipelined; }, 600000);
    const double allAnswered = double(wall.nsecsElapsed()) / 1e6;
    settle(*window);
    watch.stop();
    const double longestPipelined = watch.longest;
    double busy = 0;
    for (const double block : watch.blocks)
        busy += block;
    const qint64 after = statusKib("VmRSS:");
    // Then one at a time, each sent once the one before was answered and
    // the window settled: what one append costs the window.
    std::vector<double> stalls;
    for (int n = 0; n < single; ++n) {
        watch.start();
        send();
        spinUntil([&] { return answered == pipelined + n + 1; }, 600000);
        settle(*window);
        watch.stop();
        stalls.push_back(watch.longest);
    }
    spinFor(5000);
    const qint64 idle = statusKib("VmRSS:");
    const bool whole = services.database.fetchNote(id)->rawText == expected
        && window->controller().editor().text() == expected;
    std::printf("appends of 10 kB on the bus to a shown note of %.2f MB (%d refused%s):\n", kilobytes / 1000.0,
                refused, whole ? "" : ", TEXT DIFFERS");
    std::printf("  %d sent at once: longest block %7.1f ms, window busy %6.1f ms per append, all answered "
                "after %6.0f ms\n",
                pipelined, longestPipelined, busy / pipelined, allAnswered);
    std::printf("  %d one at a time: longest block %7.1f ms median %7.1f ms max\n", single, median(stalls),
                maximum(stalls));
    std::printf("  memory: %lld MiB before, %lld MiB after those sent at once, %lld MiB once idle\n",
                before / 1024, after / 1024, idle / 1024);
    window->finish();
}

void webMediaOpening()
{
    Services services;
    services.settings.setBool(QStringLiteral("allowRemoteMedia"), true);
    // An address that takes the connection and never answers: what is
    // measured is the opening, before anything arrives.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held.append(socket);
    });
    const auto lines = [&](const char *extension) {
        QStringList out{QStringLiteral("# Media")};
        for (int n = 0; n < 6; ++n)
            out << QStringLiteral("@ http://127.0.0.1:%1/m%2.%3").arg(silent.serverPort()).arg(n).arg(
                       QLatin1String(extension));
        return out.join(QLatin1Char('\n'));
    };
    const qint64 other = services.addNote(QStringLiteral("Words"), QStringLiteral("+ nothing to load"));
    const qint64 pictures = services.addNote(QStringLiteral("Pictures"), lines("png"));
    const qint64 videos = services.addNote(QStringLiteral("Videos"), lines("mp4"));
    const auto window = openWindow(services, 1, {40, 40, 1200, 700});
    window->controller().noteList().setSelectedNoteId(other);
    settle(*window);
    for (const auto &[name, id] : {std::pair{"pictures", pictures}, std::pair{"videos", videos}}) {
        LoopWatch watch;
        watch.start();
        QElapsedTimer opened;
        opened.start();
        window->controller().noteList().setSelectedNoteId(id);
        spinUntil([&] { return window->controller().editor().noteId() == id; });
        settle(*window);
        watch.stop();
        std::printf("opening a note of 6 web %-8s lines: %6.0f ms until settled, longest block %6.0f ms\n", name,
                    double(opened.nsecsElapsed()) / 1e6 - 300, watch.longest);
        window->controller().noteList().setSelectedNoteId(other);
        settle(*window);
    }
    window->finish();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X server: xvfb-run -a %s\n", argv[0]);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // As the program does.
    IdleHeapRelease::keepLargeBlocksInHeap();
    QApplication app(argc, argv);
    // With names, only those parts run.
    const QStringList parts = QCoreApplication::arguments().mid(1);
    const auto runs = [&](const char *name) { return parts.isEmpty() || parts.contains(QLatin1String(name)); };
    if (runs("switch"))
        noteSwitch();
    if (runs("toggle"))
        paneToggleFrames();
    if (runs("idle"))
        idleWindows();
    if (runs("big"))
        bigNoteTyping();
    // One size alone: appends1000, appends3000 or appends3750.
    for (const int kilobytes : {1000, 3000, 3750}) {
        if (runs("appends") || parts.contains(QStringLiteral("appends%1").arg(kilobytes)))
            appendsToShownNote(kilobytes);
    }
    if (runs("videos"))
        webMediaOpening();
    return 0;
}

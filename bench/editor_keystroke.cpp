// Typing into the real editor: a generated mixed note in the editor widget,
// bound to its view model as a window binds it, drawn offscreen. Each
// keystroke is timed from sending the key event to the end of its colouring
// and a synchronous repaint of the viewport: 500 keys (letters, Return,
// Backspace) at 20 places in the middle of the note.
//
// Reported, for a 5,000-line note (about 200 KB) with the shipped settings:
//   - the keystrokes: median, 95th percentile, largest;
//   - the same keys into a bare QTextEdit holding the same text (the floor
//     Qt sets), and the ratio of the medians;
//   - the view update that follows the debounced sync, which must skip its
//     pass: far below a keystroke's time, nothing laid out again;
//   - loading the note with its first colouring and repaint.
// Then the keystrokes into a 20,000-line note, and, with multi-line blocks
// on, a block delimiter typed in the middle of the note (every line after it
// changes colour).
//
// Targets: keystroke median under 8 ms and none over 16 ms at 5,000 lines,
// 95th percentile at most 40 ms at 20,000 lines, loading under 300 ms.
// Figures vary with the machine; run by hand: build/bench/bench_editor_keystroke
//
// With --page-walk, only this: the caret walked a page at a time through a
// 50,000-line note, and the heap it holds after 100 pages and after
// another 6,500 lines, with the count of lines that hold a layout of their
// own with lines in it. The lines passed should give their layouts up again:
// the heap after the walk within a few megabytes of the one after 100 pages.

#include "editor/EditorViewModel.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "editor/widgets/MarkupTextEditorCoordinator.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/WindowContext.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <functional>
#include <memory>
#include <vector>

using namespace tessaly;

namespace {

// About 40 UTF-16 units a line on average: every kind of line a note holds, inline
// formatting, a code block and the completions of some tasks.
QStringList mixedNote(int count)
{
    QStringList lines;
    int section = 0;
    while (lines.size() < count) {
        ++section;
        lines << QStringLiteral("# Section %1 of the long note about the project").arg(section)
              << QStringLiteral("+ call the supplier about order %1 before noon today").arg(section)
              << QStringLiteral("+ review the *draft* of chapter %1 tonight with Ben").arg(section)
              << QStringLiteral("- call the supplier about order %1").arg(section)
              << QStringLiteral("! the deadline moved to Friday, tell Ann and the team")
              << QStringLiteral("? who keeps the keys to the archive room on weekends")
              << QStringLiteral("\" Well begun is half done, said someone long ago")
              << QStringLiteral("* pick up `bread`, milk and the newspaper on the way")
              << QStringLiteral("  * and the parcel waiting at the post office")
              << QStringLiteral("= 12 * %1 + 7 for the monthly budget").arg(section)
              << QStringLiteral("/ a comment nobody will read, hopefully")
              << QStringLiteral("`")
              << QStringLiteral("let total = items.reduce(0, +)")
              << QStringLiteral("`")
              << QStringLiteral("Plain words that carry the context of this part of the note.")
              << QStringLiteral("\\+ an escaped line that stays as it is")
              << QString();
    }
    lines.resize(count);
    return lines;
}

struct Summary {
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Summary summarise(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 95 / 100], v.back()};
}

double elapsedMs(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// The 25 keys typed at each place: letters, Return and Backspace.
std::vector<std::pair<Qt::Key, QString>> keysAtOnePlace()
{
    std::vector<std::pair<Qt::Key, QString>> keys;
    const auto letters = [&keys](const char *text) {
        for (const char *c = text; *c; ++c)
            keys.emplace_back(Qt::Key(QChar(*c).toUpper().unicode()), QString(QLatin1Char(*c)));
    };
    const auto press = [&keys](Qt::Key key, int times) {
        for (int i = 0; i < times; ++i)
            keys.emplace_back(key, key == Qt::Key_Return ? QStringLiteral("\r") : QStringLiteral("\b"));
    };
    letters(" quick");
    press(Qt::Key_Return, 1);
    letters("+ note");
    press(Qt::Key_Backspace, 3);
    letters("brown");
    press(Qt::Key_Return, 1);
    letters("fox");
    press(Qt::Key_Backspace, 2);
    return keys;
}

struct Timings {
    std::vector<double> all;
    std::vector<double> returns;
};

// Times every key of `keysAtOnePlace` at 20 places between 40 % and 60 % of
// the text, each from sending it to the end of the repaint that follows.
Timings typeAtTwentyPlaces(QTextEdit &target, int lineCount)
{
    Timings times;
    const auto keys = keysAtOnePlace();
    for (int place = 0; place < 20; ++place) {
        const int line = lineCount * 2 / 5 + place * lineCount / 100;
        QTextCursor cursor(target.document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        target.setTextCursor(cursor);
        for (const auto &[key, text] : keys) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QElapsedTimer timer;
            timer.start();
            QCoreApplication::sendEvent(&target, &press);
            target.viewport()->repaint();
            times.all.push_back(elapsedMs(timer));
            if (key == Qt::Key_Return)
                times.returns.push_back(times.all.back());
            QCoreApplication::sendEvent(&target, &release);
            // What the event loop does between two keys (the view update
            // after each edit), untimed.
            QCoreApplication::processEvents();
        }
    }
    return times;
}

void show(QTextEdit &widget)
{
    widget.resize(900, 700);
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    QCoreApplication::processEvents();
}

// A note open in the editor bound to its model, over its own scratch
// database and settings.
struct Session {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    WindowContext context{db, settings};
    EditorViewModel model{context};
    MarkupTextEditor editor;
    std::unique_ptr<MarkupTextEditorCoordinator> coordinator;
    double loadMs = 0;

    Session(const QString &text, const std::function<void(Settings &)> &configure)
    {
        configure(settings);
        coordinator = std::make_unique<MarkupTextEditorCoordinator>(model, editor, context);
        show(editor);
        Note note(QStringLiteral("Bench"), db.clock());
        note.rawText = text;
        db.saveNote(note);
        QElapsedTimer timer;
        timer.start();
        model.loadNote(note);
        coordinator->update();
        editor.viewport()->repaint();
        loadMs = elapsedMs(timer);
        // As after opening a note: its first sync has run, and the update
        // after it, before the user types.
        waitForSync();
        QCoreApplication::processEvents();
    }

    // Runs the event loop until the debounced sync has run.
    void waitForSync()
    {
        QEventLoop loop;
        QObject::connect(&model, &EditorViewModel::syncPassFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

void shippedSettings(Settings &) {}

void blocksOn(Settings &settings)
{
    settings.setBool(QStringLiteral("multiLineBlocksDisabled"), false);
    settings.setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
}

void printSummary(const char *label, const Summary &s)
{
    std::printf("  %-46s median %6.2f ms   p95 %6.2f ms   max %6.2f ms\n", label, s.median, s.p95, s.max);
}

// All keys, then the Returns alone (a new line moves every line after it).
Summary printTimings(const Timings &t)
{
    const Summary all = summarise(t.all);
    printSummary("500 keystrokes, colouring and repaint", all);
    printSummary("  of which the 40 Returns", summarise(t.returns));
    return all;
}

// The bytes the heap has handed out and not taken back.
double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

void pageWalk()
{
    Session session(mixedNote(50000).join(QLatin1Char('\n')), shippedSettings);
    std::printf("50,000-line note, the caret a page at a time\n");
    const auto pageDown = [&session] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&session.editor, &press);
        QCoreApplication::processEvents();
        // Painted as on the screen: the lines in view are drawn.
        session.editor.viewport()->grab();
    };
    const auto linesHeld = [&session] {
        int held = 0;
        for (QTextBlock block = session.editor.document()->begin(); block.isValid(); block = block.next())
            held += int(block.layout()->lineCount() > 0);
        return held;
    };
    for (int i = 0; i < 100; ++i)
        pageDown();
    malloc_trim(0);
    const double after100 = heapMb();
    const int from = session.editor.textCursor().blockNumber();
    std::printf("  %-46s %6.1f MB, caret on line %d\n", "heap after 100 pages", after100, from);
    int pages = 100;
    QElapsedTimer timer;
    timer.start();
    while (session.editor.textCursor().blockNumber() < from + 6500) {
        pageDown();
        ++pages;
    }
    const double walkMs = elapsedMs(timer);
    malloc_trim(0);
    const double after = heapMb();
    std::printf("  %-46s %6.1f MB, caret on line %d, %d pages, %.2f ms a page\n", "heap after 6,500 more lines", after,
                session.editor.textCursor().blockNumber(), pages, walkMs / (pages - 100));
    std::printf("  %-46s %6.1f MB\n", "grown by", after - after100);
    std::printf("  %-46s %d\n", "lines holding their own lines (counted last)", linesHeld());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--page-walk") == 0) {
        pageWalk();
        return 0;
    }

    // 5,000 lines, shipped settings.
    const QString text = mixedNote(5000).join(QLatin1Char('\n'));
    Summary typed;
    {
        Session session(text, shippedSettings);
        std::printf("5,000-line note, %lld UTF-16 units, shipped settings\n", qlonglong(text.size()));
        std::printf("  %-46s %6.1f ms\n", "load with first colouring and repaint", session.loadMs);
        typed = printTimings(typeAtTwentyPlaces(session.editor, 5000));

        // The sync after the typing brings completion results for the moved
        // lines; its update re-colours them. Then a few letters that move no
        // line, and the sync's update: same text, same completion results,
        // new items. Skipped, it reads the text and compares the key; a
        // pass would parse and style the whole note again, as a keystroke
        // does.
        session.waitForSync();
        QCoreApplication::processEvents();
        for (const QChar letter : QStringLiteral("more")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key(letter.toUpper().unicode()), Qt::NoModifier, QString(letter));
            QCoreApplication::sendEvent(&session.editor, &press);
            QCoreApplication::processEvents();
        }
        session.waitForSync();
        int relayouts = 0;
        QObject::connect(session.editor.document()->documentLayout(), &QAbstractTextDocumentLayout::update,
                         [&relayouts](const QRectF &) { ++relayouts; });
        QElapsedTimer timer;
        timer.start();
        session.coordinator->update();
        std::printf("  %-46s %6.2f ms, %d relayouts\n", "update after the sync", elapsedMs(timer), relayouts);
    }
    {
        QTextEdit bare;
        bare.setPlainText(text);
        show(bare);
        const Summary floor = summarise(typeAtTwentyPlaces(bare, 5000).all);
        printSummary("the same keys into a bare QTextEdit", floor);
        std::printf("  %-46s %6.2f\n", "ratio of the medians (editor / bare)", typed.median / floor.median);
    }

    // 20,000 lines.
    {
        const QString large = mixedNote(20000).join(QLatin1Char('\n'));
        Session session(large, shippedSettings);
        std::printf("20,000-line note, %lld UTF-16 units, shipped settings\n", qlonglong(large.size()));
        std::printf("  %-46s %6.1f ms\n", "load with first colouring and repaint", session.loadMs);
        printTimings(typeAtTwentyPlaces(session.editor, 20000));
        QTextEdit bare;
        bare.setPlainText(large);
        show(bare);
        printSummary("the same keys into a bare QTextEdit", summarise(typeAtTwentyPlaces(bare, 20000).all));
    }

    // A block delimiter typed mid-note with blocks on: a lone code prefix on
    // a new line opens a block that runs to the end of the note.
    {
        Session session(text, blocksOn);
        std::printf("5,000-line note, multi-line blocks on, every type enabled\n");
        std::printf("  %-46s %6.1f ms\n", "load with first colouring and repaint", session.loadMs);
        QTextCursor cursor(session.editor.document()->findBlockByNumber(2500));
        cursor.movePosition(QTextCursor::EndOfBlock);
        session.editor.setTextCursor(cursor);
        const auto time = [&session](Qt::Key key, const QString &typed) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
            QElapsedTimer timer;
            timer.start();
            QCoreApplication::sendEvent(&session.editor, &press);
            session.editor.viewport()->repaint();
            const double ms = elapsedMs(timer);
            QCoreApplication::processEvents();
            return ms;
        };
        time(Qt::Key_Return, QStringLiteral("\r"));
        std::printf("  %-46s %6.2f ms\n", "a lone code prefix typed (opens a block)", time(Qt::Key_QuoteLeft, QStringLiteral("`")));
        std::printf("  %-46s %6.2f ms\n", "Backspace (closes it again)", time(Qt::Key_Backspace, QStringLiteral("\b")));
        printTimings(typeAtTwentyPlaces(session.editor, 5000));
    }
    return 0;
}

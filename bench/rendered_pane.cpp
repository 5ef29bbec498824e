// The rendered pane over a generated 5,000-line mixed note: its first show
// (views made, laid out and painted); its update after a one-line edit of a
// line in view beside the rendered model's own rebuild in the same run
// (target: under 30 ms and within twice the rebuild); and one scrolled
// frame (target: under 16 ms). Then the first show of a 9,360-line note of
// about 200 KB. Run by hand, offscreen.
//   bench_rendered_pane            every measure
//   bench_rendered_pane road [N]   only the typed line's road, N rounds
//                                  (default 200): for a profiler

#include "BenchSupport.h"

#include "TessalyCore/PrefixMapping.h"
#include "editor/EditorViewModel.h"
#include "pane/RenderedPaneView.h"
#include "platform/Settings.h"
#include "rendered/RenderSettings.h"
#include "rendered/RenderedViewModel.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/SyncEngine.h"
#include "vault/WindowContext.h"

#include <QApplication>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace tessaly;

namespace {

// Lays the pane out and paints what its viewport shows, as one frame.
void frame(RenderedPaneView &pane)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    const QPixmap picture = pane.grab();
    Q_UNUSED(picture);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool roadOnly = argc > 1 && qstrcmp(argv[1], "road") == 0;
    const int roadRounds = roadOnly ? (argc > 2 ? std::max(1, std::atoi(argv[2])) : 200) : 15;
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    RenderSettings renderSettings(settings);
    SyncEngine engine(PrefixMapping::defaults());
    WindowContext context(db, settings);
    context.setRenderSettings(&renderSettings);
    // One model drawn by the pane, one alone: the same rebuild with and
    // without the views that follow it.
    RenderedViewModel shown(context);
    RenderedViewModel alone(context);
    shown.setLanguageDetection({});
    alone.setLanguageDetection({});
    EditorViewModel editor(context);

    // Stores a note's text through the sync engine; its items.
    const auto storeNote = [&](Note &note, const QStringList &lines) {
        note.rawText = lines.join(QLatin1Char('\n'));
        db.saveNote(note);
        engine.store(db, note, engine.sync(*note.id, note.rawText, {}, false, true));
        return db.fetchItems(*note.id);
    };
    // The model's first rebuild, the pane's views and its first frame.
    const auto firstShowOf = [](RenderedViewModel &model, RenderedPaneView &pane, const QList<NoteItem> &items) {
        pane.resize(800, 900);
        pane.setAttribute(Qt::WA_DontShowOnScreen);
        return bench::millis([&] {
            model.rebuild(items);
            pane.show();
            frame(pane);
        });
    };

    QStringList lines = bench::mixedNoteLines(5000);
    Note note(QStringLiteral("Bench"));
    const QList<NoteItem> first = storeNote(note, lines);
    const qint64 id = *note.id;
    alone.rebuild(first);
    RenderedPaneView pane(shown, editor, context);
    const double firstShow = firstShowOf(shown, pane, first);

    // Typing happens where the pane shows: bring the edited line into view.
    if (const std::optional<PaneGeometry::Box> box = pane.boxForLine(2502))
        pane.scrollArea()->verticalScrollBar()->setValue(box->top - 200);
    frame(pane);

    std::vector<double> modelMs, paneMs, frameMs;
    for (int round = 0; round < (roadOnly ? 0 : 15); ++round) {
        lines[2501] = QStringLiteral("* edited bullet, round %1").arg(round);
        engine.store(db, note, engine.sync(id, lines.join(QLatin1Char('\n')), {}, false, true));
        const QList<NoteItem> items = db.fetchItems(id);
        modelMs.push_back(bench::millis([&] { alone.rebuild(items); }));
        // The shown model's rebuild runs the pane's update within it.
        paneMs.push_back(bench::millis([&] { shown.rebuild(items); }));
        frameMs.push_back(bench::millis([&] { frame(pane); }));
    }

    QScrollBar *bar = pane.scrollArea()->verticalScrollBar();
    std::vector<double> scrollMs;
    for (int step = 0; step < (roadOnly ? 0 : 30); ++step) {
        scrollMs.push_back(bench::millis([&] {
            bar->setValue(bar->value() + 120);
            frame(pane);
        }));
    }

    // The whole road of a typed line as the window runs it: the editor's
    // sync once its delay ran out, the store, the observation's delivery,
    // the model's rebuild with the pane's update, then the frame. All of it
    // runs on this thread; only the time spent handling events counts.
    std::optional<Note> open = db.fetchNote(id);
    editor.loadNote(*open);
    shown.startObserving(id);
    const auto settle = [&] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    std::vector<double> roadMs, roadFrameMs;
    for (int round = 0; round < roadRounds; ++round) {
        lines[2503] = QStringLiteral("+ typed task, round %1").arg(round);
        editor.setText(lines.join(QLatin1Char('\n')));
        const qint64 generation = shown.rebuildGeneration();
        // Past the editor's delay, so that its sync is due at the first turn.
        QThread::msleep(static_cast<unsigned long>(EditorViewModel::syncDelay * 1000) + 30);
        double busy = 0;
        QElapsedTimer patience;
        patience.start();
        while (shown.rebuildGeneration() == generation && patience.elapsed() < 5000)
            busy += bench::millis([] { QCoreApplication::processEvents(); });
        roadMs.push_back(busy);
        roadFrameMs.push_back(bench::millis([&] { frame(pane); }));
        settle();
    }

    if (roadOnly) {
        std::printf("one typed line, sync to rebuilt pane, median of %d: %.2f ms (worst %.2f ms)\n", roadRounds,
                    bench::median(roadMs), bench::maximum(roadMs));
        return 0;
    }

    // A note of about 200 KB, shown for the first time in a pane of its own.
    const QStringList longLines = bench::mixedNoteLines(9360);
    Note longNote(QStringLiteral("Long"));
    const QList<NoteItem> longItems = storeNote(longNote, longLines);
    RenderedViewModel longModel(context);
    longModel.setLanguageDetection({});
    RenderedPaneView longPane(longModel, editor, context);
    const double longShow = firstShowOf(longModel, longPane, longItems);

    const double model = bench::median(modelMs);
    const double update = bench::median(paneMs) - model;
    std::printf("rendered pane, 5,000-line note (%lld items), 800 x 900 offscreen:\n",
                static_cast<long long>(first.size()));
    std::printf("  first show (views, layout, paint)     %8.2f ms\n", firstShow);
    std::printf("  one-line edit, median of 15:\n");
    std::printf("    model rebuild alone                 %8.2f ms\n", model);
    std::printf("    pane update (views in place)        %8.2f ms\n", update);
    std::printf("    layout and paint of the frame       %8.2f ms\n", bench::median(frameMs));
    std::printf("    update + frame                      %8.2f ms   (target < 30 ms and < 2 x rebuild = %.2f ms)\n",
                update + bench::median(frameMs), 2 * model);
    std::printf("  one typed line, sync to rebuilt pane, median of 15:\n");
    std::printf("    sync, store, delivery, rebuild      %8.2f ms   (worst %.2f ms)\n", bench::median(roadMs),
                bench::maximum(roadMs));
    std::printf("    + layout and paint of the frame     %8.2f ms   (target < 16 ms in all)\n",
                bench::median(roadMs) + bench::median(roadFrameMs));
    std::printf("  one scrolled frame, median of 30      %8.2f ms   (target < 16 ms; worst %.2f ms)\n",
                bench::median(scrollMs), bench::maximum(scrollMs));
    std::printf("200 KB note (%lld bytes, %lld lines, %lld items):\n", static_cast<long long>(longNote.rawText.size()),
                static_cast<long long>(longLines.size()), static_cast<long long>(longItems.size()));
    std::printf("  first show (model, views, layout, paint) %8.2f ms\n", longShow);
    return 0;
}

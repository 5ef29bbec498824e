// The rendered pane's share of one typed line: after a one-line edit of a
// generated 5,000-line note, one sync pass (derive, store) and the rendered
// model's rebuild from the stored items (target: under 50 ms together); and
// code-language detection of a 200-line block on the highlighter's thread,
// uncached (target: under 50 ms from question to answer) and cached, with
// what the asking thread spends. Run by hand.

#include "BenchSupport.h"

#include "TessalyCore/PrefixMapping.h"
#include "code/CodeHighlightService.h"
#include "code/CodeLanguageDetector.h"
#include "platform/Settings.h"
#include "rendered/RenderedViewModel.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/SyncEngine.h"
#include "vault/WindowContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace tessaly;

namespace {

// Takes the list by value, so the sort leaves the caller's order alone. An even count gives the
// upper of the two middle values: of 10 values it returns the sixth smallest, of 15 the eighth.
// The list must not be empty, since at(0) would then be out of range.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Three header lines are followed by functions of five lines each until the count is reached, and
// the surplus is cut off. For 200 lines, 40 functions make 203 lines, so the last function stops
// after its second line. The variant goes into every function name, so two variants never give the
// same text.
QString codeBlock(int lines, int variant)
{
    QStringList code;
    code << QStringLiteral("#include <vector>") << QStringLiteral("#include <string>") << QString();
    for (int i = 0; code.size() < lines; ++i) {
        code << QStringLiteral("static int compute_%1_%2(const std::vector<int> &values) {").arg(variant).arg(i)
             << QStringLiteral("    int total = 0;")
             << QStringLiteral("    for (size_t k = 0; k < values.size(); ++k) total += values[k] * %1;").arg(i)
             << QStringLiteral("    return total;") << QStringLiteral("}");
    }
    return code.mid(0, lines).join(QLatin1Char('\n'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the settings and the database, so it is destroyed after them and the folder
    // outlives their use of it.
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    SyncEngine engine(PrefixMapping::defaults());
    WindowContext context(db, settings);
    RenderedViewModel model(context);

    QStringList lines = bench::mixedNoteLines(5000);
    Note note(QStringLiteral("Bench"));
    note.rawText = lines.join(QLatin1Char('\n'));
    db.saveNote(note);
    const qint64 id = *note.id;
    engine.store(db, note, engine.sync(id, note.rawText, {}, false, true));
    // This first fill stays outside the timings, so that each round below measures an update of a
    // model that already holds the note.
    model.rebuild(db.fetchItems(id));

    QList<double> syncMs, storeMs, fetchMs, rebuildMs, totalMs;
    for (int round = 0; round < 15; ++round) {
        lines[2501] = QStringLiteral("* edited bullet, round %1").arg(round);
        const QString text = lines.join(QLatin1Char('\n'));
        QElapsedTimer timer;
        // Started after the join, so that putting the text together is not counted. The timer then
        // runs on through all four stages, and each stage's share is the difference of two
        // readings: 12 ms after the sync and 20 ms after the store mean 8 ms for the store.
        timer.start();
        const auto result = engine.sync(id, text, {}, false, true);
        const double afterSync = timer.nsecsElapsed() / 1e6;
        engine.store(db, note, result);
        const double afterStore = timer.nsecsElapsed() / 1e6;
        const QList<NoteItem> items = db.fetchItems(id);
        const double afterFetch = timer.nsecsElapsed() / 1e6;
        const bool rebuilt = model.rebuild(items);
        const double total = timer.nsecsElapsed() / 1e6;
        // A round whose rebuild was skipped still enters the medians, so this message is the sign
        // that the rebuild and total figures may be too low.
        if (!rebuilt)
            std::puts("rebuild skipped: the edit changed nothing");
        syncMs << afterSync;
        storeMs << afterStore - afterSync;
        fetchMs << afterFetch - afterStore;
        rebuildMs << total - afterFetch;
        totalMs << total;
    }
    std::printf("5,000-line note (%lld items), one-line edit, median of 15:\n",
                static_cast<long long>(db.fetchItems(id).size()));
    std::printf("  sync pass (parse, derive, hash)   %7.2f ms\n", median(syncMs));
    std::printf("  store (row and item rows)         %7.2f ms\n", median(storeMs));
    std::printf("  fetch items (observation's read)  %7.2f ms\n", median(fetchMs));
    std::printf("  rebuild (sections, chunks, anchors) %5.2f ms\n", median(rebuildMs));
    // This is the median of the rounds' totals, not the sum of the medians above, so the lines
    // need not add up. Two stages taking 1, 5, 2 and 5, 1, 3 ms have medians 2 and 3, while their
    // totals 6, 6, 5 have median 6.
    std::printf("  total                             %7.2f ms   (target < 50 ms)\n", median(totalMs));

    // Each detection asked for, then waited for: the round trip to the
    // highlighter's thread, and the asking thread's share of it.
    CodeHighlightService &service = CodeHighlightService::shared();
    QElapsedTimer timer;
    timer.start();
    service.start();
    // Plain text asks nothing of the library: answered once it has loaded.
    service.highlight(QStringLiteral("x"), std::nullopt, QStringLiteral("monokai"), nullptr, [](const auto &) {});
    service.waitForAnswers();
    const double load = timer.nsecsElapsed() / 1e6;
    timer.restart();
    // Variant -1 is not among the variants 0 to 9 timed below, so this warm-up puts none of their
    // blocks in the cache.
    detectCodeLanguage(codeBlock(200, -1));
    service.waitForAnswers();
    const double first = timer.nsecsElapsed() / 1e6;
    QList<double> uncached, asking, cached;
    for (int variant = 0; variant < 10; ++variant) {
        const QString block = codeBlock(200, variant);
        // Restarted once the block is built. The same run of the timer is read twice, when the
        // call returns and when the answer is in, so the uncached time includes the asking
        // thread's share.
        timer.restart();
        detectCodeLanguage(block);
        asking << timer.nsecsElapsed() / 1e6;
        service.waitForAnswers();
        uncached << timer.nsecsElapsed() / 1e6;
        timer.restart();
        // The same text again, right after its answer came in. Nothing waits here, so an empty
        // result means that no answer was kept, and the cached time is then not that of a hit.
        const auto again = detectCodeLanguage(block);
        cached << timer.nsecsElapsed() / 1e6;
        if (!again)
            std::puts("no language kept");
    }
    std::printf("detectCodeLanguage, 200-line block (%lld characters, looks at the first %lld):\n",
                static_cast<long long>(codeBlock(200, 0).size()),
                static_cast<long long>(CodeLanguageDetector::detectedPart(codeBlock(200, 0)).size()));
    std::printf("  load highlight.js once           %8.2f ms\n", load);
    std::printf("  first detection (grammars built) %8.2f ms\n", first);
    std::printf("  uncached, median of 10           %8.2f ms   (target < 50 ms)\n", median(uncached));
    std::printf("  the asking thread's share        %8.4f ms\n", median(asking));
    std::printf("  cached, median of 10             %8.4f ms\n", median(cached));
    return 0;
}

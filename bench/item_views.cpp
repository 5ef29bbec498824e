// The live item views: a note with code blocks that name no language opened
// at start, with the longest time the main thread stood still until every
// block was coloured (target: no stall over 16 ms); colouring a 200-line code block with a known
// language (target: under 50 ms) and the same block again (under 1 ms); one
// tick of 50 timers on screen (under 1 ms); one quote change among 200 math
// lines, which must evaluate and redraw only the lines naming the ticker
// (under 20 ms); a 500-row, 6-column table laid out (under 150 ms); and the
// first display of a 20-megapixel JPEG as a media item, read from its file
// (under 300 ms).
// Run by hand, offscreen; `bench_item_views code` measures the code note
// at start alone.

#include "BenchSupport.h"

#include "TessalyCore/PrefixMapping.h"
#include "code/CodeColoring.h"
#include "code/CodeHighlightService.h"
#include "code/CodeHighlighter.h"
#include "editor/EditorViewModel.h"
#include "items/widgets/CodeBlockCard.h"
#include "items/widgets/ItemViewContext.h"
#include "items/widgets/MathItemView.h"
#include "items/widgets/MediaItemView.h"
#include "items/widgets/TableBlockView.h"
#include "items/widgets/TimerItemView.h"
#include "media/ImageCache.h"
#include "pane/RenderedPaneView.h"
#include "platform/Settings.h"
#include "rendered/RenderSettings.h"
#include "rendered/RenderedViewModel.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/SyncEngine.h"
#include "themes/TextStyles.h"
#include "vault/WindowContext.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <vector>

using namespace tessaly;

namespace {

NoteItem item(ItemType type, const QString &content, qint64 line)
{
    NoteItem made;
    made.type = type;
    made.content = content;
    made.lineNumber = line;
    return made;
}

QString codeBlock(int lines, int seed)
{
    QStringList code;
    for (int i = 0; i < lines; ++i) {
        switch (i % 4) {
        case 0:
            code << QStringLiteral("def step_%1_%2(value, limit=%1):").arg(seed).arg(i);
            break;
        case 1:
            code << QStringLiteral("    \"\"\"Moves value %1 towards the limit.\"\"\"").arg(i);
            break;
        case 2:
            code << QStringLiteral("    return min(value + %1, limit)  # clamp").arg(i);
            break;
        default:
            code << QString();
        }
    }
    return code.join(QLatin1Char('\n'));
}

// Code in six languages, none of them named: the pane shows it as soon as
// the note is opened, and every block's language must be guessed.
QStringList unnamedCodeNote()
{
    const QStringList blocks{
        QStringLiteral("def total(values):\n    \"\"\"Adds them up.\"\"\"\n    return sum(v for v in values if v > 0)"),
        QStringLiteral("#include <vector>\nint total(const std::vector<int> &values) {\n    int sum = 0;\n"
                       "    for (int v : values) sum += v;\n    return sum;\n}"),
        QStringLiteral("SELECT name, COUNT(*) FROM notes\nWHERE created > '2024-01-01'\nGROUP BY name ORDER BY 2 DESC;"),
        QStringLiteral("{\n  \"name\": \"tessaly\",\n  \"version\": \"1.0.0\",\n  \"private\": true\n}"),
        QStringLiteral("body {\n  font-family: sans-serif;\n  margin: 0 auto;\n  max-width: 40em;\n}"),
        QStringLiteral("#!/bin/sh\nset -e\nfor f in *.md; do\n  echo \"$f\"\n  wc -l \"$f\"\ndone"),
    };
    QStringList lines{QStringLiteral("# Snippets")};
    for (int i = 0; i < blocks.size(); ++i) {
        lines << QStringLiteral("Snippet %1").arg(i) << QStringLiteral("`");
        lines << blocks.at(i).split(QLatin1Char('\n'));
        lines << QStringLiteral("`") << QString();
    }
    return lines;
}

struct Opened {
    double done = 0; // ms until the pane showed what it had to
    double longestStall = 0;
    double longestBusy = 0;
    qsizetype colored = 0;
    qsizetype cards = 0;
};

// The note opened in a new, empty pane as the window opens it at start; the
// event loop then turns until every code block is coloured with its guessed
// language (a note without code: for half a second), a 1 ms timer watching
// how long it stood still at most.
Opened openAtStart(const QTemporaryDir &dir, const QString &title, const QStringList &lines)
{
    Settings settings(dir.filePath(title + QStringLiteral(".json")));
    AppDatabase db(dir.filePath(title + QStringLiteral(".sqlite")), Clock::system(), &settings);
    RenderSettings renderSettings(settings);
    WindowContext context(db, settings);
    context.setRenderSettings(&renderSettings);
    SyncEngine engine(PrefixMapping::defaults());
    Note note(title);
    note.rawText = lines.join(QLatin1Char('\n'));
    db.saveNote(note);
    engine.store(db, note, engine.sync(*note.id, note.rawText, {}, false, true));

    RenderedViewModel model(context);
    EditorViewModel editor(context);
    RenderedPaneView pane(model, editor, context);
    pane.resize(800, 900);
    pane.setAttribute(Qt::WA_DontShowOnScreen);

    // The pane is shown and drawn empty first, as the window is before its
    // note's items land: its first drawing (a fresh backing store, 8 to 22 ms
    // here) is the window's and would hide what the note costs.
    pane.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    bench::StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    model.startObserving(*note.id);
    // As the program does once its window shows.
    QTimer::singleShot(0, [] { CodeHighlightService::shared().start(); });
    const auto shown = [&] {
        const QList<CodeBlockCard *> cards = pane.findChildren<CodeBlockCard *>();
        if (cards.isEmpty())
            return clock.elapsed() >= 500;
        return std::all_of(cards.begin(), cards.end(),
                           [](const CodeBlockCard *card) { return card->isColored() && card->language(); });
    };
    while (!shown() && clock.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    Opened opened;
    opened.done = double(clock.nsecsElapsed()) / 1e6;
    // The probe sees a stall at its next turn only.
    while (clock.elapsed() < opened.done + 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    opened.longestStall = probe.longest();
    opened.longestBusy = probe.longestBusy();
    const QList<CodeBlockCard *> cards = pane.findChildren<CodeBlockCard *>();
    opened.cards = cards.size();
    opened.colored = std::count_if(cards.begin(), cards.end(), [](const CodeBlockCard *card) { return card->isColored(); });
    return opened;
}

// The code note at start, and beside it two measures of what the pane costs
// without any colouring: the same lines without their code fences (plain
// lines), and the same note opened again once every colour and language is
// kept (nothing is asked of the highlighter). A pane shown once before all
// of them takes the process's first-use costs out of the comparison.
void codeAtStart(const QTemporaryDir &dir)
{
    QStringList plain = unnamedCodeNote();
    plain.removeAll(QStringLiteral("`"));
    openAtStart(dir, QStringLiteral("Warm"), {QStringLiteral("# Warm"), QStringLiteral("a line")});
    // The monospaced faces are found and opened at their first use, which is
    // the process's and not the colouring's; in the size the cards use.
    Settings settings(dir.filePath(QStringLiteral("warm.json")));
    const double size = RenderSettings(settings).renderedFontSize();
    QImage scratch(400, 60, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
        for (const bool italic : {false, true}) {
            QFont font = TextStyles::font(size, weight, true);
            font.setItalic(italic);
            painter.setFont(font);
            painter.drawText(QPointF(0, 20), QStringLiteral("int total = 0; // sum"));
        }
    }
    painter.end();
    // So is the pool of threads that fills large antialiased shapes (a
    // card's rounded background), started at the first such fill.
    QImage page(800, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter pagePainter(&page);
    pagePainter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(page.rect()), 6, 6);
    pagePainter.fillPath(rounded, Qt::gray);
    pagePainter.end();
    const Opened code = openAtStart(dir, QStringLiteral("Snippets"), unnamedCodeNote());
    const Opened bare = openAtStart(dir, QStringLiteral("Plain"), plain);
    const Opened kept = openAtStart(dir, QStringLiteral("Again"), unnamedCodeNote());
    std::printf("code at start: %lld of %lld blocks without a language coloured after %.1f ms; longest main-thread "
                "stall %.1f ms, of it busy %.1f ms (target: none over 16 ms from code colouring)\n",
                static_cast<long long>(code.colored), static_cast<long long>(code.cards), code.done, code.longestStall,
                code.longestBusy);
    std::printf("code at start: the same note again, all kept: longest stall %.1f ms, of it busy %.1f ms; as plain "
                "lines: %.1f ms, of it busy %.1f ms (the pane's own)\n",
                kept.longestStall, kept.longestBusy, bare.longestStall, bare.longestBusy);
}

// The highlighting itself, as the highlighter's thread does it, here on
// this one.
void coloring()
{
    const double load = bench::millis([] { CodeHighlighter::shared().isAvailable(); });
    CodeHighlighter &highlighter = CodeHighlighter::shared();
    const auto coloringOver = [&highlighter] {
        return std::make_unique<CodeColoring>([&highlighter](const QString &code, const std::optional<QString> &language,
                                                             const QString &theme, QObject *,
                                                             const CodeColoring::HighlightAnswer &answer) {
            highlighter.setTheme(theme);
            answer(highlighter.highlight(code, language));
        });
    };
    // The grammar is compiled on its first use; then every new text costs
    // the highlighting alone.
    const auto warm = coloringOver();
    const double firstUse = bench::millis([&] { warm->color(codeBlock(200, 0), QStringLiteral("python"), QStringLiteral("atom-one-light")); });
    std::vector<double> cold;
    std::vector<double> again;
    for (int run = 1; run <= 9; ++run) {
        const auto coloring = coloringOver();
        const QString code = codeBlock(200, run);
        cold.push_back(bench::millis([&] { coloring->color(code, QStringLiteral("python"), QStringLiteral("atom-one-light")); }));
        again.push_back(bench::millis([&] { coloring->color(code, QStringLiteral("python"), QStringLiteral("atom-one-light")); }));
    }
    std::printf("code: library load %.1f ms, first block (grammar compiled) %.1f ms\n", load, firstUse);
    std::printf("code: 200-line block cold median %.2f ms (max %.2f), again median %.4f ms (max %.4f)\n",
                bench::median(cold), bench::maximum(cold), bench::median(again), bench::maximum(again));
}

void timers(ItemViewContext &context)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    for (int i = 0; i < 50; ++i) {
        auto *timer = new TimerItemView(context, &page);
        timer->setItem(item(i % 2 ? ItemType::loopingTimer : ItemType::timer,
                            QStringLiteral("%1m work, 5m break, 1m stretch").arg(20 + i), i),
                       i % 2 == 1);
        layout->addWidget(timer);
    }
    page.resize(600, 3000);
    page.show();
    QCoreApplication::processEvents();
    std::vector<double> ticks;
    for (int run = 0; run < 30; ++run)
        ticks.push_back(bench::millis([&] { context.timerTick().tick(); }));
    std::vector<double> frames;
    for (int run = 0; run < 10; ++run) {
        frames.push_back(bench::millis([&] {
            context.timerTick().tick();
            const QPixmap picture = page.grab();
            Q_UNUSED(picture);
        }));
    }
    std::printf("timers: one tick of 50 shown timers median %.3f ms (max %.3f); with their repaint %.2f ms\n",
                bench::median(ticks), bench::maximum(ticks), bench::median(frames));
}

void math(ItemViewContext &context)
{
    QuoteTable quotes;
    context.setQuoteSource([&quotes] { return quotes; });
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    QList<MathItemView *> views;
    for (int i = 0; i < 200; ++i) {
        auto *view = new MathItemView(context, &page);
        const QString line = i % 20 == 0 ? QStringLiteral("$aapl * %1 + 7").arg(i)
                                         : QStringLiteral("$t%1 * 2 + %1 km to m").arg(i);
        view->setItem(item(ItemType::math, line, i));
        layout->addWidget(view);
        views.append(view);
    }
    page.resize(600, 12000);
    page.show();
    QCoreApplication::processEvents();
    std::vector<double> changes;
    for (int run = 0; run < 15; ++run) {
        quotes.insert(QStringLiteral("AAPL"), CachedQuote{100.0 + run, std::nullopt, std::nullopt,
                                                          QDateTime::currentDateTimeUtc()});
        changes.push_back(bench::millis([&] {
            context.notifyQuotesChanged({QStringLiteral("AAPL")});
            QCoreApplication::processEvents();
        }));
    }
    int evaluated = 0;
    for (const MathItemView *view : views)
        evaluated += view->model().evaluationCount() > 1 ? 1 : 0;
    std::printf("math: one quote change among 200 lines median %.2f ms (max %.2f); lines evaluated again: %d of 200\n",
                bench::median(changes), bench::maximum(changes), evaluated);
    context.setQuoteSource({});
}

void table(ItemViewContext &context)
{
    QList<NoteItem> rows;
    rows.append(item(ItemType::table, QStringLiteral("Name | Kind | Count | Price | Where | Note"), 0));
    rows.append(item(ItemType::table, QStringLiteral("--- | --- | ---: | ---: | --- | ---"), 1));
    for (int i = 0; i < 500; ++i) {
        rows.append(item(ItemType::table,
                         QStringLiteral("item %1 | kind %2 | %3 | %4.50 | shelf %5 | see https://example.com/%1 for more")
                             .arg(i).arg(i % 7).arg(i * 3).arg(i % 90).arg(i % 12),
                         i + 2));
    }
    const QStringList columns{QStringLiteral("Name"), QStringLiteral("Kind"), QStringLiteral("Count"),
                              QStringLiteral("Price"), QStringLiteral("Where"), QStringLiteral("Note")};
    // A new card, given its width by the pane after its rows; and a card
    // already at its width given its rows (an edit).
    std::vector<double> fresh;
    std::vector<double> sized;
    for (int run = 0; run < 5; ++run) {
        fresh.push_back(bench::millis([&] {
            TableBlockView view(context);
            view.setBlock(rows, columns, QStringLiteral("Stock"));
            view.resize(800, view.heightForWidth(800));
        }));
        TableBlockView view(context);
        view.resize(800, 100);
        sized.push_back(bench::millis([&] {
            view.setBlock(rows, columns, QStringLiteral("Stock"));
            view.resize(800, view.heightForWidth(800));
        }));
    }
    std::printf("table: 500 rows x 6 columns made and laid out median %.1f ms (max %.1f); into a card at its width "
                "median %.1f ms (max %.1f)\n",
                bench::median(fresh), bench::maximum(fresh), bench::median(sized), bench::maximum(sized));
}

void picture(ItemViewContext &context, const QTemporaryDir &dir)
{
    // 5472 x 3648, a camera's 20 megapixels, with detail the encoder keeps.
    QImage photo(5472, 3648, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256);
    }
    QDir().mkpath(dir.filePath(QStringLiteral("vault/media")));
    photo.save(dir.filePath(QStringLiteral("vault/media/photo.jpg")), "JPEG", 90);
    context.setVaultURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("vault"))));
    std::vector<double> firsts;
    for (int run = 0; run < 5; ++run) {
        imageCache().clear();
        firsts.push_back(bench::millis([&] {
            MediaItemView view(context);
            view.setItem(item(ItemType::media, QStringLiteral("media/photo.jpg"), 0));
            view.resize(800, view.heightForWidth(800));
            view.grab();
        }));
    }
    std::printf("media: first display of a 20-megapixel JPEG median %.1f ms (max %.1f)\n", bench::median(firsts),
                bench::maximum(firsts));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    RenderSettings renderSettings(settings);
    ItemViewContext context(settings, renderSettings);

    codeAtStart(dir);
    // `bench_item_views code` stops here, for profiling the code cards.
    if (argc > 1 && qstrcmp(argv[1], "code") == 0)
        return 0;
    coloring();
    timers(context);
    math(context);
    table(context);
    picture(context, dir);
    return 0;
}

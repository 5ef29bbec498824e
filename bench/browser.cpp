// The note browser over 10,000 notes of about 2 KB. Reports, beside the
// floor (every text read with one statement and a plain substring test):
// a query change to the filtered list plus the snippets of the first 40
// rows, for a 3- and a 2-character query (target 50 ms each), the first
// one after the notes changed (the texts are read then) apart from the
// others; opening the browser to its first paint (150 ms) and a page
// scroll (16 ms a frame); a delivery after one note's update to the
// browser's rows and its list view (5 ms) and groupedNotes (2 ms); a sweep
// with nothing to do (8 ms).
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/bench_browser

#include "browser/BrowserListModel.h"
#include "browser/NoteListViewModel.h"
#include "browser/TTLManager.h"
#include "browser/widgets/NoteBrowserView.h"
#include "database/Connection.h"
#include "database/DatabaseDate.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "themes/Theme.h"
#include "vault/WindowContext.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

using namespace tessaly;

namespace {

QString generatedText(int n)
{
    QStringList lines;
    for (int i = 0; lines.join(QLatin1Char('\n')).size() < 2000; ++i)
        lines << QStringLiteral("+ item %1 of note %2 with some ordinary words about plans").arg(i).arg(n);
    return lines.join(QLatin1Char('\n'));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Work>
double timeMs(Work &&work, int runs = 9)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

void awaitDelivery(NoteListViewModel &model)
{
    QEventLoop loop;
    QObject::connect(&model, &NoteListViewModel::notesChanged, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    db.dbQueue().write([&](Connection &c) {
        for (int i = 0; i < 10'000; ++i) {
            const QString date = *DatabaseDate::toText(now.addSecs(-60 * i));
            c.execute(QStringLiteral("INSERT INTO note (uuid, title, rawText, createdAt, updatedAt, isPinned, ttlEnabled) "
                                     "VALUES (?, ?, ?, ?, ?, 0, 0)"),
                      {Note::newUuid(), QStringLiteral("Note %1 about things").arg(i), generatedText(i), date, date});
        }
    });

    WindowContext context(db, settings);
    NoteListViewModel model(context);
    // Started by each delivery before the rows see it.
    QElapsedTimer deliveryTimer;
    QObject::connect(&model, &NoteListViewModel::notesChanged, [&] { deliveryTimer.start(); });
    // The rows a browser would keep while the model is measured alone; the
    // browser's own take their place below.
    auto rows = std::make_unique<BrowserListModel>(model);
    model.startObserving();
    awaitDelivery(model);
    std::printf("notes: %lld\n", qlonglong(model.notes().size()));

    for (const QString &query : {QStringLiteral("pla"), QStringLiteral("pl")}) {
        const double floor = timeMs([&] {
            int found = 0;
            db.dbQueue().read([&](Connection &c) {
                for (const Row &row : c.fetchAll(QStringLiteral("SELECT id, rawText FROM note WHERE deletedAt IS NULL")))
                    found += row.text(QStringLiteral("rawText")).contains(query) ? 1 : 0;
            });
            return found;
        });
        const auto searchFor = [&] {
            model.setSearchQuery(QString());
            model.setSearchQuery(query);
            const QList<Note> shown = model.filteredNotes();
            for (qsizetype i = 0; i < std::min<qsizetype>(40, shown.size()); ++i)
                model.searchSnippet(shown[i]);
        };
        // The first query after the notes changed reads the texts; the
        // texts then stay until the next change, for later keystrokes and
        // later searches.
        const double cold = timeMs([&] {
            model.setSearching(false);
            model.setSearchQuery(QString());
            Note note = *db.fetchNote(1);
            db.saveNote(note);
            awaitDelivery(model);
            model.setSearching(true);
            searchFor();
        }, 3);
        const double first = timeMs([&] {
            model.setSearching(false);
            model.setSearching(true);
            searchFor();
        });
        const double next = timeMs(searchFor);
        // Typed one character after another, each change narrowing the last.
        const double typed = timeMs([&] {
            model.setSearchQuery(QString());
            for (qsizetype n = 1; n <= query.size(); ++n) {
                model.setSearchQuery(query.left(n));
                const QList<Note> shown = model.filteredNotes();
                for (qsizetype i = 0; i < std::min<qsizetype>(40, shown.size()); ++i)
                    model.searchSnippet(shown[i]);
            }
        });
        std::printf("query \"%s\": after the notes changed %.1f ms (texts read), first of a search %.1f ms, each "
                    "change after %.1f ms, typed a character at a time %.1f ms in all (floor %.1f ms, target 50 ms)\n",
                    qPrintable(query), cold, first, next, typed, floor);
    }
    model.setSearching(false);
    model.setSearchQuery(QString());

    // The browser itself, offscreen.
    rows.reset();
    std::vector<double> opens;
    for (int i = 0; i < 5; ++i) {
        opens.push_back(timeMs([&] {
            NoteBrowserView view(model, Theme::named(QStringLiteral("system-light")));
            view.resize(420, 640);
            view.setAttribute(Qt::WA_DontShowOnScreen);
            view.show();
            (void)view.grab();
        }, 1));
    }
    std::printf("open the browser to its first paint: %.1f ms (target 150 ms)\n", median(opens));

    NoteBrowserView view(model, Theme::named(QStringLiteral("system-light")));
    view.resize(420, 640);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    QScrollBar *scroller = view.list()->verticalScrollBar();
    std::vector<double> frames;
    for (int i = 0; i < 30; ++i) {
        frames.push_back(timeMs([&] {
            scroller->setValue(scroller->value() + scroller->pageStep());
            (void)view.list()->viewport()->grab();
        }, 1));
    }
    std::printf("a page scroll, drawn: %.2f ms a frame, max %.2f ms (target 16 ms)\n", median(frames),
                *std::max_element(frames.begin(), frames.end()));

    // From one typed character (after the query without it) to the
    // browser's list laid out and drawn.
    model.setSearching(true);
    for (const QString &query : {QStringLiteral("pla"), QStringLiteral("pl")}) {
        std::vector<double> times;
        for (int i = 0; i < 9; ++i) {
            model.setSearchQuery(query.left(1) == query ? QStringLiteral("q") : query.left(query.size() - 1));
            (void)view.list()->viewport()->grab();
            QElapsedTimer timer;
            timer.start();
            model.setSearchQuery(query);
            (void)view.list()->viewport()->grab();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double shown = median(times);
        std::printf("query \"%s\" to the browser's list drawn: %.1f ms (target 50 ms)\n", qPrintable(query), shown);
    }
    model.setSearching(false);
    model.setSearchQuery(QString());
    QApplication::processEvents();

    std::vector<double> deliveries;
    for (int i = 0; i < 9; ++i) {
        Note note = *db.fetchNote(5000 + i);
        note.rawText += QStringLiteral("\nmore");
        db.saveNote(note);
        QEventLoop loop;
        // Heard after the browser's rows and list have taken the delivery
        // (slots run in the order they were connected); the paint follows.
        QObject::connect(&model, &NoteListViewModel::notesChanged, &loop, [&] {
            deliveries.push_back(double(deliveryTimer.nsecsElapsed()) / 1e6);
            loop.quit();
        });
        loop.exec();
    }
    std::printf("delivery to rows and the list view, laid out: %.2f ms, worst %.2f ms (target 5 ms)\n",
                median(deliveries), *std::max_element(deliveries.begin(), deliveries.end()));
    std::printf("groupedNotes: %.2f ms (target 2 ms)\n", timeMs([&] { return model.groupedNotes().size(); }));
    std::printf("sweep, nothing to do: %.2f ms (target 8 ms)\n",
                timeMs([&] { return TTLManager::sweep(context.keeper()).trashed; }));
    return 0;
}

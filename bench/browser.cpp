// The note browser over 10,000 notes of about 2 KB. Reports, beside the
// floor (every text read with one statement and a plain substring test):
// a query change to the filtered list plus the snippets of the first 40
// rows, for a 3- and a 2-character query (target 50 ms each); a delivery
// after one note's update to the browser's rows (5 ms) and groupedNotes
// (2 ms); a sweep with nothing to do (8 ms).
// Run by hand: build/bench/bench_browser

#include "browser/BrowserListModel.h"
#include "browser/NoteListViewModel.h"
#include "browser/TTLManager.h"
#include "database/Connection.h"
#include "database/DatabaseDate.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/WindowContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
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
    QCoreApplication app(argc, argv);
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
    BrowserListModel rows(model);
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
        // The first query of a search reads the texts; later keystrokes of
        // the same search reuse them.
        const double first = timeMs([&] {
            model.setSearching(false);
            model.setSearching(true);
            searchFor();
        });
        const double next = timeMs(searchFor);
        std::printf("query \"%s\": first of a search %.1f ms, each change after %.1f ms (floor %.1f ms, target 50 ms)\n",
                    qPrintable(query), first, next, floor);
    }
    model.setSearching(false);

    std::vector<double> deliveries;
    for (int i = 0; i < 9; ++i) {
        Note note = *db.fetchNote(5000 + i);
        note.rawText += QStringLiteral("\nmore");
        db.saveNote(note);
        QEventLoop loop;
        QObject::connect(&rows, &BrowserListModel::layoutChanged, &loop, [&] {
            deliveries.push_back(double(deliveryTimer.nsecsElapsed()) / 1e6);
            loop.quit();
        });
        loop.exec();
    }
    std::printf("delivery to rows: %.2f ms (target 5 ms)\n", median(deliveries));
    std::printf("groupedNotes: %.2f ms (target 2 ms)\n", timeMs([&] { return model.groupedNotes().size(); }));
    std::printf("sweep, nothing to do: %.2f ms (target 8 ms)\n",
                timeMs([&] { return TTLManager::sweep(db, nullptr).trashed; }));
    return 0;
}

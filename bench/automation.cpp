// The roads other programs take to the notes, against their floors: "list"
// and the title search over 10,000 notes beside reading those notes alone;
// a URL's add-text into a note of 10,000 lines beside one save of that text
// with its items and file; and taking 10,000 URLs apart. Run by hand:
// build/bench/bench_automation

#include "BenchSupport.h"

#include "export/AutomationService.h"
#include "export/URLActionHandler.h"
#include "export/URLSchemeRouter.h"
#include "platform/DesktopServices.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

// Turns the callback style of call() into a plain return value. The callback writes to the local
// reply by reference, so the function must not return before it has run; with no reply it waits
// for good. A reply without text comes back as an empty string.
QString methodText(AutomationService &service, const QString &method, const QStringList &arguments)
{
    std::optional<AutomationService::Reply> reply;
    service.call(method, arguments, [&reply](const AutomationService::Reply &r) { reply = r; });
    // A reply given inside call() skips the loop. Otherwise each pass sleeps until events arrive,
    // so the wait does not spin.
    while (!reply)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return reply->text.value_or(QString());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the settings and the database, so the directory is removed only after both
    // are destroyed.
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    {
        QList<AppDatabase::NoteWithItems> notes;
        for (int i = 0; i < 10000; ++i) {
            Note note(QStringLiteral("Meeting notes %1 about the plan").arg(i));
            note.rawText = QStringLiteral("a short text\n");
            notes.push_back({note, {}});
        }
        db.saveNotesWithItems(notes);
    }
    URLActionHandler handler;
    handler.setAppDatabase(&db);
    RecordingDesktopServices desktop;
    DesktopServices::setCurrent(&desktop);
    AutomationService service(db, handler, [] { return TypeOptionsProvider::Choices(); });

    // The four are timed in turn within each run, so a slow spell of the machine falls on the
    // floor as well as on what is measured against it.
    std::vector<double> floor, list, matching, urlList;
    for (int run = 0; run < 7; ++run) {
        floor.push_back(millis([&] { db.fetchAllNotes(); }));
        list.push_back(millis([&] { methodText(service, QStringLiteral("ListNotes"), {QString()}); }));
        // Differs from the titles in case and word order: "Meeting notes 9 about the plan" does
        // not contain "PLAN 9" as it stands, even with case ignored.
        matching.push_back(millis([&] { methodText(service, QStringLiteral("EntitiesMatching"), {QStringLiteral("PLAN 9")}); }));
        urlList.push_back(millis([&] { handler.handle(QStringLiteral("tessaly://list?x-success=caller%3A%2F%2F")); }));
    }
    std::printf("10,000 notes: fetchAllNotes %.1f ms; ListNotes %.1f ms; EntitiesMatching %.1f ms; URL list %.1f ms\n",
                median(floor), median(list), median(matching), median(urlList));

    const auto vault = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")), std::make_shared<WriteEchoTracker>());
    QDir().mkpath(vault->vaultPath());
    vault->ensureDirectories();
    handler.setVaultManager(vault);
    const QString text = tenThousandLineNote();
    std::vector<double> syncFloor, addText;
    // Each run gets a fresh note, so add-text starts from the same 10,000 lines and not from a
    // text grown by earlier runs. The id read below has to be set by saveNote.
    for (int run = 0; run < 7; ++run) {
        Note note(QStringLiteral("Inbox %1").arg(run));
        note.rawText = text;
        db.saveNote(note);
        syncFloor.push_back(millis([&] {
            SyncEngine engine(PrefixMapping::defaults());
            engine.store(db, note, engine.sync(*note.id, text, {}, false, false));
            vault->writeNote(note.title, text);
        }));
        addText.push_back(millis([&] {
            // QString::arg fills the lowest-numbered marker, here %1. The %20 counts as marker 20
            // and survives only because there is a single arg call; a second one would replace it.
            handler.handle(QStringLiteral("tessaly://x-callback-url/add-text?id=%1&text=added%20line").arg(*note.id));
        }));
    }
    std::printf("add-text to %lld bytes: %.1f ms (floor, one save with items and file: %.1f ms)\n",
                static_cast<long long>(text.toUtf8().size()), median(addText), median(syncFloor));

    QStringList urls;
    for (int i = 0; i < 10000; ++i) {
        // One arg call fills both %1 markers: for 7, id=7 and n%3D7. Escapes such as %2F and %3A
        // stay, being higher markers.
        urls << QStringLiteral("tessaly://x-callback-url/add-text?id=%1&text=some%20text%20%E2%9C%93&mode=prepend"
                               "&type=task&x-success=caller%3A%2F%2Fdone%3Fn%3D%1&x-error=caller%3A%2F%2Ffail")
                    .arg(i);
    }
    std::vector<double> parse;
    for (int run = 0; run < 7; ++run) {
        parse.push_back(millis([&] {
            for (const QString &url : urls)
                URLSchemeRouter::parse(url);
        }));
    }
    std::printf("parsing 10,000 URLs: %.1f ms\n", median(parse));
    // Clears the pointer while desktop, a local of main, still exists.
    DesktopServices::setCurrent(nullptr);
    return 0;
}

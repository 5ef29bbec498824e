// Quick capture against its floors: a direct capture into a note of 10,000
// lines (about 500 KB) beside one save of that text with its items through a
// fresh SyncEngine; and the hot-key handler's work, from the toggle to the
// panel shown with its field focused, drawn offscreen. Run by hand:
// QT_QPA_PLATFORM=offscreen build/bench/bench_capture

#include "BenchSupport.h"

#include "capture/QuickCaptureService.h"
#include "capture/widgets/CaptureInputEdit.h"
#include "capture/widgets/CaptureInputZone.h"
#include "capture/widgets/CapturePopover.h"
#include "capture/widgets/QuickCapturePanel.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"
#include "themes/ThemeManager.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaly;
using namespace tessaly::bench;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    const auto vault = std::make_shared<VaultManager>(dir.path(), std::make_shared<WriteEchoTracker>());
    vault->ensureDirectories();
    const QString text = tenThousandLineNote();
    std::printf("note: %lld bytes of UTF-8\n", static_cast<long long>(text.toUtf8().size()));

    std::vector<double> floor;
    std::vector<double> capture;
    for (int run = 0; run < 7; ++run) {
        Note note(QStringLiteral("Inbox %1").arg(run));
        note.rawText = text;
        db.saveNote(note);
        floor.push_back(millis([&] {
            SyncEngine engine(PrefixMapping::defaults());
            engine.store(db, note, engine.sync(*note.id, text, {}, false, false));
            vault->writeNote(note.title, text);
        }));
        QuickCaptureService service(settings, &db);
        VaultKeeper::of(db)->setVault(vault);
        service.setTargetNoteId(*note.id);
        capture.push_back(millis([&] { service.capture(QStringLiteral("+ captured")); }));
    }
    std::printf("direct capture: %.1f ms (floor, one save with items and file: %.1f ms)\n", median(capture),
                median(floor));

    QuickCaptureService service(settings, &db);
    service.setTargetNoteId(1);
    QuickCapturePanel panel(service, settings, ThemeManager::shared().currentTheme());
    std::vector<double> show;
    for (int run = 0; run < 7; ++run) {
        show.push_back(millis([&] {
            panel.showAt(QPoint(400, 0), true);
            QApplication::processEvents();
        }));
        // Whether the window system activates it is its own business.
        if (panel.focusWidget() != panel.popover()->inputZone()->edit())
            std::printf("run %d: the field had no focus\n", run);
        panel.hide();
        QApplication::processEvents();
    }
    std::printf("hot key to panel shown and focused: %.1f ms\n", median(show));
    return 0;
}

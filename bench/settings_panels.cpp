// The settings panels: one keystroke in an open callout's name field (the
// model's edit, the settings write and its change signal; target under
// 8 ms) with a 2,000-line note open in a rendered view model, beside that
// model's rebuild of the note alone and the two in a row; and building and
// showing the settings frame at each tab (target under 100 ms); and loading
// the acknowledgements, the program's own and 20 font families with licences
// of 100 KB (target under 20 ms). Run by hand with QT_QPA_PLATFORM=offscreen.

#include "BenchSupport.h"

#include "keys/ShortcutStore.h"
#include "platform/ApplicationAppearance.h"
#include "platform/DesktopAppearance.h"
#include "platform/Settings.h"
#include "rendered/RenderedViewModel.h"
#include "settings/Acknowledgement.h"
#include "settings/FontLicense.h"
#include "settings/MarkupSettingsModel.h"
#include "settings/widgets/SettingsPanel.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/SyncEngine.h"
#include "themes/FontCatalog.h"
#include "themes/ThemeManager.h"
#include "vault/WindowContext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

// A fixed answer, so that the themes timed below do not depend on the desktop the benchmark runs
// on.
class LightDesktop : public DesktopAppearance {
public:
    bool isDark() const override { return false; }
};

// Drops whatever appearance it is given, so that the theme manager can be built as usual without
// changing the running application through it.
class NoApplication : public ApplicationAppearance {
public:
    void setAppearance(Appearance) override {}
};

// Builds sections of ten lines: a heading, then three rounds of task, highlight and plain line.
// Both loops check the size, so the count is exact even when it ends within a section: 25 lines
// are two full sections, a heading and four lines. The 2,000 lines used here make 200 sections.
QString longNote(int lines)
{
    QStringList out;
    for (int i = 0; out.size() < lines; ++i) {
        out << QStringLiteral("# Section %1").arg(i);
        for (int j = 0; j < 9 && out.size() < lines; ++j)
            out << (j % 3 == 0 ? QStringLiteral("+ task %1.%2").arg(i).arg(j)
                               : j % 3 == 1 ? QStringLiteral("! highlight %1.%2").arg(i).arg(j)
                                            : QStringLiteral("plain line %1.%2 with a few words").arg(i).arg(j));
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    Note note(QStringLiteral("Long"));
    db.saveNote(note);
    SyncEngine engine(PrefixMapping::defaults());
    engine.store(db, note, engine.sync(*note.id, longNote(2000), {}, false, true));
    WindowContext context(db, settings);
    RenderedViewModel vm(context);
    vm.setLanguageDetection({});
    {
        // Waits for the first rebuild, so that the timings start with the note loaded. The signal
        // is connected before observing starts, and the timer ends the wait after 10 seconds if no
        // rebuild comes. Both are tied to the loop object, so neither outlives this block.
        QEventLoop loop;
        QObject::connect(&vm, &RenderedViewModel::rebuildGenerationChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        vm.startObserving(*note.id);
        loop.exec();
    }

    MarkupSettingsModel model(settings, &vm);
    // Opens the callout whose name the keystrokes below edit, so it has to come before the first
    // setEditName.
    model.toggleExpanded(QStringLiteral("highlight"));
    std::vector<double> keystroke, rebuild, both, write;
    QString name = QStringLiteral("Important");
    for (int i = 0; i < 60; ++i) {
        // One letter is added here and another before the combined measure, so every edit brings a
        // name not seen before. The remainder keeps the letter between a and z: round 25 adds z,
        // round 26 a again. The name grows from 9 to 129 characters over the 60 rounds.
        name += QChar(u'a' + i % 26);
        keystroke.push_back(millis([&] { model.setEditName(name); }));
        rebuild.push_back(millis([&] { vm.reload(); }));
        // Writes the same name under a key of its own, which shows how much of a keystroke is the
        // settings write.
        write.push_back(millis([&] { settings.setString(QStringLiteral("benchKey"), name); }));
        name += QChar(u'a' + i % 26);
        both.push_back(millis([&] {
            model.setEditName(name);
            vm.reload();
        }));
    }
    std::printf("callout name keystroke (model, write, signal): median %.2f ms, max %.2f ms (target < 8 ms)\n",
                median(keystroke), maximum(keystroke));
    std::printf("the settings write alone (same size of text):  median %.2f ms, max %.2f ms\n", median(write),
                maximum(write));
    std::printf("rendered rebuild of the 2,000-line note alone: median %.2f ms, max %.2f ms\n", median(rebuild),
                maximum(rebuild));
    std::printf("keystroke followed by that rebuild:           median %.2f ms, max %.2f ms\n", median(both),
                maximum(both));

    LightDesktop desktop;
    NoApplication application;
    ThemeManager themes(settings, desktop, application);
    ShortcutStore shortcuts(settings);
    FontCatalog fonts([] { return QFontDatabase::families(); });
    for (const SettingsTab tab : SettingsTab::allCases()) {
        std::vector<double> times;
        for (int i = 0; i < 15; ++i) {
            // The panel lives inside the timed function, so its destruction counts as well as its
            // building. The services are made once outside and shared by all runs, so whatever
            // they keep from an earlier run is there for the next.
            times.push_back(millis([&] {
                SettingsPanel panel(SettingsServices{settings, themes, shortcuts, fonts, &vm});
                panel.selectTab(tab);
                panel.resize(900, 700);
                // Has to be set before show(), which then lays the panel out without putting a
                // window on the screen.
                panel.setAttribute(Qt::WA_DontShowOnScreen);
                panel.show();
                // Handles the events that showing has posted, so that their work falls within the
                // measure. The grab after it renders the panel into a pixmap, which brings the
                // painting in too.
                QApplication::processEvents();
                (void)panel.grab();
            }));
        }
        std::printf("build and show the %s tab: median %.1f ms, max %.1f ms (target < 100 ms)\n",
                    qPrintable(tab.rawValue()), median(times), maximum(times));
    }

    // The program's file, and beside it a root with 20 font families.
    QDir fontRoot(dir.filePath(QStringLiteral("acknowledgements")));
    // QDir only names a path. The folder itself has to exist before the copy, since QFile::copy
    // creates no folders.
    fontRoot.mkpath(QStringLiteral("."));
    QFile::copy(Acknowledgement::bundledRoot + QLatin1Char('/') + Acknowledgement::fileName,
                fontRoot.filePath(Acknowledgement::fileName));
    // The sentence is 46 bytes with its closing space, so 2,200 of them make 101,200 bytes, the
    // 100 KB named in the printed line.
    const QByteArray licence = QByteArray("Permission is hereby granted, free of charge. ").repeated(2200);
    for (int i = 0; i < 20; ++i) {
        const QString family = QStringLiteral("Fonts/Family %1").arg(i);
        fontRoot.mkpath(family);
        // The file closes at the end of each pass, so every licence is written out before the
        // loads below read it.
        QFile file(fontRoot.filePath(family + QStringLiteral("/LICENSE.txt")));
        if (file.open(QIODevice::WriteOnly))
            file.write(licence);
    }
    for (const QString &root : {Acknowledgement::bundledRoot, fontRoot.path()}) {
        std::vector<double> times;
        qsizetype entries = 0;
        for (int i = 0; i < 30; ++i) {
            // Each run loads both lists from the root anew. The count is overwritten, not added
            // up, so the line printed below shows the entries of one load, acknowledgements and
            // font licences together.
            times.push_back(millis([&] {
                entries = Acknowledgement::loadAll(root).size() + FontLicense::loadAll(root).size();
            }));
        }
        std::printf("acknowledgements load (%lld entries, %s): median %.2f ms, max %.2f ms (target < 20 ms)\n",
                    qlonglong(entries), root == Acknowledgement::bundledRoot ? "bundled" : "with 20 fonts of 100 KB",
                    median(times), maximum(times));
    }
    return 0;
}

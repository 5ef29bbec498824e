// The cheat sheet: building its page with all fifteen sections from the
// settings (target under 2 ms), drawing its view again offscreen on a theme
// change (target under 50 ms) and making it anew on a font size change, and
// the change of a key it does not read, which must build and draw nothing.
// Run by hand with QT_QPA_PLATFORM=offscreen.

#include "BenchSupport.h"

#include "cheatsheet/CheatSheetBuilder.h"
#include "cheatsheet/widgets/CheatSheetView.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::bench;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    settings.setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
    settings.setBool(QStringLiteral("multiLineBlocksDisabled"), false);
    settings.setBool(QStringLiteral("inlineFormattingDisabled"), false);

    std::vector<double> builds;
    qsizetype sections = 0;
    for (int i = 0; i < 200; ++i) {
        builds.push_back(millis([&] {
            const CheatSheetPage page =
                CheatSheetBuilder::build(CheatSheetInputs::read(settings, PrefixMapping::defaults()));
            sections = page.sections.size();
        }));
    }
    std::printf("build the page with %lld sections (settings read included): median %.3f ms, max %.3f ms "
                "(target < 2 ms)\n",
                qlonglong(sections), median(builds), maximum(builds));

    CheatSheetView view(settings, PrefixMapping::defaults(), Theme::named(QStringLiteral("system-light")));
    view.resize(720, 900);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    std::vector<double> rebuilds, redraws;
    for (int i = 0; i < 30; ++i) {
        const Theme &theme = Theme::named(i % 2 ? QStringLiteral("system-light") : QStringLiteral("system-dark"));
        rebuilds.push_back(millis([&] { view.setTheme(theme); }));
        redraws.push_back(millis([&] {
            QApplication::processEvents();
            (void)view.grab();
        }));
    }
    std::printf("draw the view again in another theme (all 15 sections): median %.1f ms, max %.1f ms "
                "(target < 50 ms)\n",
                median(rebuilds), maximum(rebuilds));
    std::printf("then lay out and paint the visible part offscreen: median %.1f ms, max %.1f ms\n", median(redraws),
                maximum(redraws));

    // Another font size changes every text's layout: the page is made anew.
    std::vector<double> remakes;
    for (int i = 0; i < 20; ++i) {
        remakes.push_back(millis([&] { settings.setNumber(QStringLiteral("renderedFontSize"), i % 2 ? 15 : 16); }));
        QApplication::processEvents();
        (void)view.grab();
    }
    std::printf("make the view anew for another font size: median %.1f ms, max %.1f ms\n", median(remakes),
                maximum(remakes));

    int pages = 0;
    int drawn = 0;
    QObject::connect(&view.model(), &CheatSheetModel::pageChanged, [&pages] { ++pages; });
    QObject::connect(&view, &CheatSheetView::rebuilt, [&drawn] { ++drawn; });
    std::vector<double> unrelated;
    for (int i = 0; i < 100; ++i)
        unrelated.push_back(millis([&] { settings.setNumber(QStringLiteral("editorFontSize"), 12 + i % 8); }));
    std::printf("an unrelated key changed 100 times: median %.3f ms; pages built %lld, views drawn %lld "
                "(must be 0)\n",
                median(unrelated), qlonglong(pages), qlonglong(drawn));
    return pages == 0 && drawn == 0 ? 0 : 1;
}

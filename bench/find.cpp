// Find directives in the rendered pane: every shown item passes through all
// of the note's directives. Target: 50 directives over 5,000 items within
// 50 ms. Run by hand.

#include "TessalyCore/FindDirective.h"
#include "TessalyCore/PrefixMapping.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace tessaly;

int main()
{
    // Built before any timer starts, so the figures cover applying the directives and not
    // constructing them.
    QList<FindDirective> directives;
    for (int i = 0; i < 50; ++i) {
        directives.push_back(FindDirective(QStringLiteral("word%1 | replaced %1").arg(i), PrefixMapping::defaults(),
                                           100000, false));
    }
    QStringList ascii, accented;
    // The remainder runs from word0 to word69 while the directives stop at word49: item 49 names a
    // directive's word in full, item 60 a word no directive has.
    for (int i = 0; i < 5000; ++i) {
        ascii << QStringLiteral("Item %1 with word%2 and some more text to search through").arg(i).arg(i % 70);
        accented << QStringLiteral("Élément %1 avec Word%2 et un peu plus de texte à parcourir").arg(i).arg(i % 70);
    }
    for (const auto &[name, items] : {std::pair{"ASCII items", &ascii}, std::pair{"accented items", &accented}}) {
        // Starts above any real time, so the first round replaces it and the fastest of the five
        // is kept.
        double best = 1e300;
        qsizetype sink = 0;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < items->size(); ++i) {
                sink += FindDirective::applyReplacements((*items)[i], directives, ItemType::task, i,
                                                         QStringLiteral("Heading"), std::nullopt)
                            .size();
            }
            best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        }
        // The sink adds up all five rounds, so a fifth of it is one round's output; printing it
        // also keeps the results in use.
        std::printf("50 directives x 5000 %-15s %7.2f ms (%lld chars out)\n", name, best, (long long)sink / 5);
    }
    return 0;
}

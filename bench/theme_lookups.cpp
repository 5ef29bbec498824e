// The text editor asks a theme for an item type's colour on every line of
// every highlighting pass, and views look themes up by id; both must stay
// table lookups. Run by hand: bench_theme_lookups

#include "themes/Theme.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

using namespace tessaly;

namespace {

template <typename F>
double nanosecondsPerCall(long calls, F &&body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / double(calls);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long rounds = 2'000'000;
    const Theme &theme = Theme::named(QStringLiteral("dracula"));
    const QList<ItemType> &types = ItemType::allCases();

    long colours = 0;
    const double perColour = nanosecondsPerCall(rounds * types.size(), [&] {
        for (long i = 0; i < rounds; ++i) {
            for (const ItemType type : types)
                colours += theme.colorFor(type).has_value();
        }
    });
    std::printf("Theme::colorFor: %.2f ns per call (%ld colours)\n", perColour, colours);

    const QString ids[] = {QStringLiteral("system-light"), QStringLiteral("ember"), QStringLiteral("unknown")};
    long found = 0;
    const double perLookup = nanosecondsPerCall(rounds / 10 * 3, [&] {
        for (long i = 0; i < rounds / 10; ++i) {
            for (const QString &id : ids)
                found += Theme::named(id).isDark();
        }
    });
    std::printf("Theme::named: %.2f ns per call (%ld dark)\n", perLookup, found);
    return 0;
}

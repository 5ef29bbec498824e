// Seeded interleavings of the typist, the store passes, the delayed writes,
// the watcher's queue, the time-to-live sweep and another program at the
// vault's edge (VaultRaces). A fixed set of seeds runs here; bench/vault_races.sh
// runs any number through the same test:
//   TESSALY_RACE_SEEDS=FIRST:COUNT  the seeds to run in place of the fixed set
//   TESSALY_RACE_STEPS=N            steps of each run
//   TESSALY_RACE_LOG=1              print the steps of each failing run
// Each failing seed prints "race seed N failed", and replays exactly.

#include "VaultRaces.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdio>

using tessaly::test::VaultRaces;

namespace {

// The fixed set: the first 250 seeds, each 120 steps, some 30 s on one core.
struct SeedRange {
    quint64 first = 1;
    quint64 count = 250;
};

SeedRange seedsToRun()
{
    SeedRange range;
    const QByteArray asked = qgetenv("TESSALY_RACE_SEEDS");
    if (const qsizetype colon = asked.indexOf(':'); colon > 0) {
        range.first = asked.left(colon).toULongLong();
        range.count = asked.mid(colon + 1).toULongLong();
    }
    return range;
}

} // namespace

TEST(VaultRaces, EveryKeyAndEveryOutsideWordOutlivesEveryInterleaving)
{
    const SeedRange seeds = seedsToRun();
    VaultRaces::Options options;
    if (const int steps = qEnvironmentVariableIntValue("TESSALY_RACE_STEPS"); steps > 0)
        options.steps = steps;
    options.keepLog = qEnvironmentVariableIntValue("TESSALY_RACE_LOG") != 0;
    int failed = 0;
    int seamHits = 0;
    for (quint64 seed = seeds.first; seed < seeds.first + seeds.count; ++seed) {
        const VaultRaces::Run run = VaultRaces::run(seed, options);
        seamHits += run.seamHits;
        if (run.findings.isEmpty())
            continue;
        ++failed;
        std::printf("race seed %llu failed\n", static_cast<unsigned long long>(seed));
        for (const QString &line : run.log)
            std::printf("  step %s\n", qPrintable(line));
        ADD_FAILURE() << "seed " << seed << ":\n  " << qPrintable(run.findings.join(QStringLiteral("\n  ")));
    }
    std::printf("%llu interleavings of %d steps, %d with the other program inside a file write: %d failed\n",
                static_cast<unsigned long long>(seeds.count), options.steps, seamHits, failed);
}

// A seed is the whole run: the same seed takes the same steps to the same
// findings, so a failure found in the bench replays here.
TEST(VaultRaces, ASeedReplaysItsRunStepForStep)
{
    VaultRaces::Options options;
    options.keepLog = true;
    const VaultRaces::Run first = VaultRaces::run(7, options);
    const VaultRaces::Run again = VaultRaces::run(7, options);
    const auto lines = [](const QStringList &list) { return list.join(QLatin1Char('\n')).toStdString(); };
    ASSERT_FALSE(first.log.isEmpty());
    EXPECT_EQ(lines(first.log), lines(again.log));
    EXPECT_EQ(lines(first.findings), lines(again.findings));
    EXPECT_NE(lines(first.log), lines(VaultRaces::run(8, options).log));
}

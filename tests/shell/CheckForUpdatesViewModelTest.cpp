/*
 * Checks how the view model mirrors an updater's availability and passes a check request on, with
 * a fake updater that counts the checks it is asked for. The fake emits its signal on each set,
 * and the tests compare what the model then reports, signals and forwards.
 */
#include "shell/CheckForUpdatesViewModel.h"

#include "platform/NullUpdater.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;

namespace {

class FakeUpdater : public Updater {
public:
    explicit FakeUpdater(bool canCheck) : m_canCheck(canCheck) {}
    bool canCheckForUpdates() const override { return m_canCheck; }
    void checkForUpdates() override { ++checks; }
    void setCanCheck(bool canCheck)
    {
        m_canCheck = canCheck;
        // Emitted even when the value did not change, so that dropping repeats is left to the
        // model.
        Q_EMIT canCheckForUpdatesChanged(canCheck);
    }
    int checks = 0;

private:
    bool m_canCheck;
};

TEST(CheckForUpdatesViewModelTest, FollowsTheUpdaterFromItsFirstValue)
{
    for (const bool initial : {false, true}) {
        FakeUpdater updater(initial);
        CheckForUpdatesViewModel model(updater);
        EXPECT_EQ(model.canCheckForUpdates(), initial);
        QSignalSpy changes(&model, &CheckForUpdatesViewModel::canCheckForUpdatesChanged);
        updater.setCanCheck(!initial);
        // The second, equal set must not signal again: the updater emits twice, the model once.
        updater.setCanCheck(!initial);
        EXPECT_EQ(model.canCheckForUpdates(), !initial);
        EXPECT_EQ(changes.count(), 1);
    }
}

TEST(CheckForUpdatesViewModelTest, StartsACheckOnlyWhileEnabled)
{
    auto updater = std::make_unique<FakeUpdater>(false);
    CheckForUpdatesViewModel model(*updater);
    model.checkForUpdates();
    EXPECT_EQ(updater->checks, 0);
    updater->setCanCheck(true);
    model.checkForUpdates();
    EXPECT_EQ(updater->checks, 1);

    // The model outlives its updater here. It must then report false, and a further request must
    // return without touching the destroyed object.
    updater.reset();
    EXPECT_FALSE(model.canCheckForUpdates());
    model.checkForUpdates();
}

TEST(CheckForUpdatesViewModelTest, ThePackagedProgramNeverOffersACheck)
{
    NullUpdater updater;
    CheckForUpdatesViewModel model(updater);
    EXPECT_FALSE(model.canCheckForUpdates());
    EXPECT_EQ(CheckForUpdatesViewModel::title, QStringLiteral("Check for Updates..."));
}

} // namespace

/*
 * Drives UnlockButtonModel against a real settings file in a temporary folder, with presses, moves
 * and releases as input and signal spies to wait on. A press held long enough first sets
 * didUnlock, and only later are three settings written that unlock everything, after which the
 * model resets and the button hides. The tests check each stage of that path, and the ways a press
 * can end before it. They run on real timers, so a wait that must succeed has a wide limit, and
 * one that must fail lasts longer than the hold.
 */
#include "editor/UnlockButtonModel.h"

#include "platform/Settings.h"

#include "TessalyCore/ItemType.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;

namespace {

struct UnlockFixture : ::testing::Test {
    // Declared before the settings, which take their path from it: members are built in this order
    // and destroyed in reverse, so the folder outlives the store.
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};

    // Looks for the keys themselves, not their values: even writing a default back would count as
    // a change.
    void expectLockedDefaults() const
    {
        EXPECT_FALSE(settings.contains(QStringLiteral("disabledPrefixes")));
        EXPECT_FALSE(settings.contains(QStringLiteral("multiLineBlocksDisabled")));
        EXPECT_FALSE(settings.contains(QStringLiteral("inlineFormattingDisabled")));
    }
    void expectUnlocked() const
    {
        EXPECT_EQ(settings.stringValue(QStringLiteral("disabledPrefixes")), QStringLiteral("[]"));
        EXPECT_EQ(settings.boolValue(QStringLiteral("multiLineBlocksDisabled")), false);
        EXPECT_EQ(settings.boolValue(QStringLiteral("inlineFormattingDisabled")), false);
    }
};

TEST_F(UnlockFixture, LockedTypesAndShownButton)
{
    // An empty optional leaves its key out of the store, so the row tests the default rather than
    // a stored value.
    struct Case {
        std::optional<QString> prefixes;
        std::optional<bool> blocksDisabled, inlineDisabled, showButton;
        bool locked;
    };
    const Case cases[] = {
        {{}, {}, {}, {}, true}, // as shipped
        {QStringLiteral("[]"), false, false, {}, false},
        {QStringLiteral("[]"), false, true, {}, true},
        {QStringLiteral("[]"), true, false, {}, true},
        {QStringLiteral("not json"), false, false, {}, true},
        {QStringLiteral("[1]"), false, false, {}, true},
        {QStringLiteral("{}"), false, false, {}, true},
        {QStringLiteral("[\"nosuchtype\"]"), false, false, {}, true}, // any entry counts
        {{}, false, false, {}, !ItemType::defaultDisabledPrefixes().isEmpty()},
        {{}, {}, {}, false, true},
    };
    for (const Case &c : cases) {
        // A store of its own for each row, so that no key set by an earlier row remains.
        QTemporaryDir caseDir;
        Settings store(caseDir.filePath(QStringLiteral("settings.json")));
        if (c.prefixes)
            store.setString(QStringLiteral("disabledPrefixes"), *c.prefixes);
        if (c.blocksDisabled)
            store.setBool(QStringLiteral("multiLineBlocksDisabled"), *c.blocksDisabled);
        if (c.inlineDisabled)
            store.setBool(QStringLiteral("inlineFormattingDisabled"), *c.inlineDisabled);
        if (c.showButton)
            store.setBool(QStringLiteral("showLockButton"), *c.showButton);
        const QString what = c.prefixes.value_or(QStringLiteral("(default)"));
        EXPECT_EQ(UnlockButtonModel::hasLockedTypes(store), c.locked) << what.toStdString();
        const UnlockButtonModel model(store);
        // A locked type alone is not enough: showLockButton must also be true, which it is when
        // unset.
        EXPECT_EQ(model.isShown(), c.locked && c.showButton.value_or(true)) << what.toStdString();
    }
}

TEST_F(UnlockFixture, FollowsTheSettings)
{
    UnlockButtonModel model(settings);
    QSignalSpy shown(&model, &UnlockButtonModel::shownChanged);
    ASSERT_TRUE(model.isShown());
    settings.setBool(QStringLiteral("showLockButton"), false);
    settings.setBool(QStringLiteral("showLockButton"), true);
    // Two of the three locks opened: the third still holds the button up, so neither write may
    // emit shownChanged.
    settings.setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
    settings.setBool(QStringLiteral("multiLineBlocksDisabled"), false);
    EXPECT_TRUE(model.isShown());
    settings.setBool(QStringLiteral("inlineFormattingDisabled"), false);
    EXPECT_FALSE(model.isShown());
    // Hidden, shown again, then hidden by the last unlock.
    ASSERT_EQ(shown.count(), 3);
    EXPECT_EQ(shown.at(2).at(0).toBool(), false);
}

TEST_F(UnlockFixture, ReleaseOrMoveBeforeTheHoldCompletesChangesNothing)
{
    UnlockButtonModel model(settings);
    model.setReduceMotion(true); // appearance changes at once, so the end state can be checked
    // All endings run on the same model, so each round also shows that an abandoned press leaves
    // nothing behind for the next one.
    const std::vector<std::function<void()>> endings = {
        [&] { model.release(); },
        [&] { model.move(QPointF(17, 10)); }, // 11 px to the right
        [&] { model.move(QPointF(13.6, 18)); }, // 10.1 px diagonally
    };
    for (const auto &end : endings) {
        model.press(QPointF(6, 10));
        EXPECT_TRUE(model.isPressingLock());
        EXPECT_TRUE(model.isActive());
        EXPECT_EQ(model.scale(), 1.2);
        end();
        EXPECT_FALSE(model.isPressingLock());
        EXPECT_FALSE(model.isActive());
        EXPECT_EQ(model.unlockProgress(), 0.0);
        EXPECT_EQ(model.scale(), 1.0);
    }
    model.press(QPointF(6, 10));
    model.move(QPointF(16, 10)); // exactly 10 px: still held
    EXPECT_TRUE(model.isPressingLock());
    // Ends the press that was still held, or the wait below would see it complete.
    model.release();

    QSignalSpy didUnlock(&model, &UnlockButtonModel::didUnlockChanged);
    // Generous: the hold would have completed well within this.
    EXPECT_FALSE(didUnlock.wait(int(UnlockButtonModel::holdDuration * 1000) + 500));
    expectLockedDefaults();
}

// didUnlock changes twice, and the two waits split the test there: to true when the hold
// completes, with nothing stored yet, and back to false once the settings are written.
TEST_F(UnlockFixture, HoldingUnlocksEverythingAfterTheDelay)
{
    UnlockButtonModel model(settings);
    QSignalSpy didUnlock(&model, &UnlockButtonModel::didUnlockChanged);
    // Watches from before the press, so a write made too early would be counted too.
    QSignalSpy changed(&settings, &Settings::changed);
    model.press(QPointF(0, 0));
    EXPECT_TRUE(model.shakePhase());
    // 5 px from the press point, within the 10 px allowed, so the hold goes on.
    model.move(QPointF(3, 4));
    ASSERT_TRUE(didUnlock.wait(10000));
    EXPECT_TRUE(model.didUnlock());
    EXPECT_FALSE(model.isPressingLock());
    EXPECT_FALSE(model.shakePhase());
    EXPECT_EQ(model.unlockProgress(), 1.0);
    EXPECT_TRUE(model.isActive());
    model.release(); // the gesture's end after completion changes nothing
    EXPECT_TRUE(model.didUnlock());
    expectLockedDefaults();

    ASSERT_TRUE(didUnlock.wait(10000));
    expectUnlocked();
    // One change for each key, in this order; the signal's first argument is the key.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("disabledPrefixes"));
    EXPECT_EQ(changed.at(1).at(0).toString(), QStringLiteral("multiLineBlocksDisabled"));
    EXPECT_EQ(changed.at(2).at(0).toString(), QStringLiteral("inlineFormattingDisabled"));
    EXPECT_FALSE(model.didUnlock());
    EXPECT_EQ(model.unlockProgress(), 0.0);
    EXPECT_FALSE(model.isShown());
}

TEST_F(UnlockFixture, ReduceMotionLeavesOutRockingButNotTheFill)
{
    UnlockButtonModel model(settings);
    model.setReduceMotion(true);
    QSignalSpy progress(&model, &UnlockButtonModel::unlockProgressChanged);
    QSignalSpy didUnlock(&model, &UnlockButtonModel::didUnlockChanged);
    model.press(QPointF(0, 0));
    // Without reduced motion the same press turns this on at once.
    EXPECT_FALSE(model.shakePhase());
    EXPECT_EQ(model.rotation(), 0.0);
    ASSERT_TRUE(didUnlock.wait(10000));
    EXPECT_GT(progress.count(), 1); // rose in steps, not in one jump
    // The look at the end of the hold: grown and faded out, but never turned.
    EXPECT_EQ(model.scale(), 1.5);
    EXPECT_EQ(model.opacity(), 0.0);
    EXPECT_EQ(model.rotation(), 0.0);
}

TEST_F(UnlockFixture, PressWhileUnlockPendingIsIgnoredAndWritesOutliveTheModel)
{
    auto model = std::make_unique<UnlockButtonModel>(settings);
    QSignalSpy didUnlock(model.get(), &UnlockButtonModel::didUnlockChanged);
    model->press(QPointF(0, 0));
    ASSERT_TRUE(didUnlock.wait(10000));
    // The hold is over but its writes are still due; a second press now must not start another
    // hold.
    model->press(QPointF(0, 0));
    EXPECT_FALSE(model->isPressingLock());
    // Destroyed between the completed hold and the writes, which therefore cannot depend on the
    // model being alive.
    model.reset();

    QSignalSpy changed(&settings, &Settings::changed);
    ASSERT_TRUE(changed.wait(10000));
    // A wait returns after the first change it sees. The rest may have come with it, so the count
    // decides whether to wait again; an unconditional wait could time out with all three already
    // in.
    while (changed.count() < 3)
        ASSERT_TRUE(changed.wait(10000));
    expectUnlocked();
}

TEST_F(UnlockFixture, ButtonGoingAwayAbandonsThePress)
{
    UnlockButtonModel model(settings);
    model.press(QPointF(0, 0));
    // Hides the button in the middle of the hold; the press must be dropped within this call, as
    // no event loop runs before the checks.
    settings.setBool(QStringLiteral("showLockButton"), false);
    EXPECT_FALSE(model.isPressingLock());
    EXPECT_EQ(model.unlockProgress(), 0.0);
    // A hidden button takes no new press either.
    model.press(QPointF(0, 0));
    EXPECT_FALSE(model.isPressingLock());
    QSignalSpy didUnlock(&model, &UnlockButtonModel::didUnlockChanged);
    EXPECT_FALSE(didUnlock.wait(int(UnlockButtonModel::holdDuration * 1000) + 500));
    // Does not look at showLockButton, which this test stored itself.
    expectLockedDefaults();
}

} // namespace

/*
 * Checks the tracker that remembers writes and removals by path and tells whether content met
 * later is the one just recorded. Each case records, moves a ManualClock and then asks, so the
 * window of two seconds is tested without waiting. Calls with text and calls with bytes share one
 * digest and can be mixed. Asking does not use up a fresh entry, but an expired one does not come
 * back, so the order of the checks matters.
 */
#include "vault/WriteEchoTracker.h"

#include "platform/ManualClock.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {
const QString path = QStringLiteral("/vault/Plan.tessaly");
}

TEST(WriteEchoTracker, DigestIsStandardSha256InLowerCaseHex)
{
    EXPECT_EQ(WriteEchoTracker::contentHash(QByteArray()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(WriteEchoTracker::contentHash("abc"),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Only turns bytes into hex, without hashing them. The explicit length is needed because the
    // data starts with a zero byte, and the result shows that leading zeros are kept.
    EXPECT_EQ(WriteEchoTracker::sha256Hex(QByteArray("\x00\x0f\xab", 3)), QStringLiteral("000fab"));
}

TEST(WriteEchoTracker, EchoWindowIsInclusiveAtTwoSeconds)
{
    const struct {
        double after;
        bool echo;
        bool entryKept;
    } cases[] = {
        {0.0, true, true},   {1.999, true, true}, {2.0, true, true},
        {2.001, false, false}, {-5.0, true, true}, // a clock set back counts as fresh
    };
    for (const auto &c : cases) {
        // A new clock and tracker for each row, so no entry or elapsed time carries over.
        ManualClock clock;
        WriteEchoTracker tracker(clock);
        tracker.record(path, QStringLiteral("text"));
        clock.advance(c.after);
        EXPECT_EQ(tracker.isEcho(path, QStringLiteral("text")), c.echo) << c.after;
        EXPECT_EQ(tracker.entry(path).has_value(), c.entryKept) << c.after;
    }
}

TEST(WriteEchoTracker, EntryOutlivesMismatchesUntilItExpires)
{
    ManualClock clock;
    WriteEchoTracker tracker(clock);
    EXPECT_FALSE(tracker.isEcho(path, QString())); // never recorded
    EXPECT_FALSE(tracker.entry(path));

    tracker.record(path, QStringLiteral("one"));
    clock.advance(0.5);
    EXPECT_TRUE(tracker.isEcho(path, QStringLiteral("one")));
    EXPECT_TRUE(tracker.isEcho(path, QStringLiteral("one"))); // a match does not consume it
    EXPECT_FALSE(tracker.isEcho(path, QStringLiteral("other")));
    EXPECT_TRUE(tracker.isEcho(path, QStringLiteral("one")));

    clock.advance(1.6); // 2.1 s after the record
    EXPECT_FALSE(tracker.isEcho(path, QStringLiteral("other")));
    EXPECT_FALSE(tracker.entry(path));
    // The clock now stands 0.1 s after the record (2.1 - 2), where a tracker that merely compared
    // times would say true.
    clock.set(clock.now().addSecs(-2)); // even back inside the window the entry is gone
    EXPECT_FALSE(tracker.isEcho(path, QStringLiteral("one")));
}

TEST(WriteEchoTracker, LaterRecordReplacesAndTextSharesTheByteDigest)
{
    ManualClock clock;
    WriteEchoTracker tracker(clock);
    tracker.record(path, QStringLiteral("first"));
    clock.advance(1.5);
    tracker.record(path, QStringLiteral("Grüße ✓"));
    clock.advance(1.5); // 3.0 s after the first, 1.5 s after the second
    // The second record took the place of the first, and its own time starts the window anew: at
    // 3.0 s the path still has a fresh entry, but for the other text.
    EXPECT_FALSE(tracker.isEcho(path, QStringLiteral("first")));
    EXPECT_TRUE(tracker.isEchoData(path, QStringLiteral("Grüße ✓").toUtf8()));

    // The other way round: recorded as bytes and asked as text. Empty content is a record like any
    // other, unlike a path never recorded.
    tracker.recordData(QStringLiteral("/vault/empty.tessaly"), QByteArray());
    EXPECT_TRUE(tracker.isEcho(QStringLiteral("/vault/empty.tessaly"), QString()));
    // Keys are exact path strings.
    EXPECT_FALSE(tracker.isEcho(QStringLiteral("/vault//Plan.tessaly"), QStringLiteral("Grüße ✓")));
    EXPECT_FALSE(tracker.isEcho(QStringLiteral("/vault/plan.tessaly"), QStringLiteral("Grüße ✓")));
}

TEST(WriteEchoTracker, RemovalIsAnEchoOfItsOwnKindWithinTheWindow)
{
    ManualClock clock;
    WriteEchoTracker tracker(clock);
    tracker.recordRemoval(QStringLiteral("/v/a.tessaly"));
    // A removal is not a write of empty content, so neither empty text nor empty bytes may match
    // it.
    EXPECT_FALSE(tracker.isEcho(QStringLiteral("/v/a.tessaly"), QString()));
    EXPECT_FALSE(tracker.isEchoData(QStringLiteral("/v/a.tessaly"), QByteArray()));
    EXPECT_TRUE(tracker.isRemovalEcho(QStringLiteral("/v/a.tessaly")));
    EXPECT_FALSE(tracker.isRemovalEcho(QStringLiteral("/v/b.tessaly")));
    clock.advance(2.5);
    EXPECT_FALSE(tracker.isRemovalEcho(QStringLiteral("/v/a.tessaly")));

    // A write of the path after its removal replaces the removal.
    tracker.recordRemoval(QStringLiteral("/v/a.tessaly"));
    // A path has one current record, so the later call decides which kind of echo is recognised.
    tracker.record(QStringLiteral("/v/a.tessaly"), QStringLiteral("back"));
    EXPECT_FALSE(tracker.isRemovalEcho(QStringLiteral("/v/a.tessaly")));
    EXPECT_TRUE(tracker.isEcho(QStringLiteral("/v/a.tessaly"), QStringLiteral("back")));
}

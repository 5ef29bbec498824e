/*
 * Runs a VaultEventWriter against a temporary database and checks that the result of a finished
 * write reaches its caller once, either taken by hand or through the delivery callback. The saving
 * step is replaced by one the test holds back, so the writer can be looked at in the middle of a
 * write. The note to store is built with its matching task item, and the result is polled for
 * without letting a queued delivery run.
 */
#include "vault/VaultEventWriter.h"

#include "platform/Settings.h"
#include "storage/AppDatabase.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "HeldVaultWrite.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessaly;

namespace {

VaultEventWriter::Store addOf(const QString &title)
{
    Note note(title);
    note.rawText = QStringLiteral("+ ") + title;
    NoteItem item;
    item.type = ItemType::task;
    item.content = title;
    return {VaultEventWriter::Store::Kind::add, title, note, {item}, {}, {}};
}

// Takes the result of the write in progress as soon as it has ended,
// without turning the event loop (which would hand it to the delivery).
std::optional<VaultEventWriter::Result> takeWhenEnded(VaultEventWriter &writer)
{
    const QDeadlineTimer deadline(10000);
    std::optional<VaultEventWriter::Result> taken;
    // An empty answer means the write is still running. After ten seconds the empty value goes
    // back and fails the caller's assertion instead of hanging the test.
    while (!(taken = writer.takeFinished()) && !deadline.hasExpired())
        QThread::msleep(1);
    return taken;
}

} // namespace

TEST(VaultEventWriterTest, AnEndedWriteIsTakenWithoutWaitingAndNotDeliveredAgain)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    std::vector<VaultEventWriter::Result> delivered;
    VaultEventWriter writer(db, [&](VaultEventWriter::Result result) { delivered.push_back(std::move(result)); });
    test::HeldVaultWrite held;
    writer.setSaveNotes(held.save());

    EXPECT_FALSE(writer.takeFinished()); // none in progress
    writer.write({addOf(QStringLiteral("First"))}, {});
    EXPECT_FALSE(writer.takeFinished()); // still held
    EXPECT_TRUE(writer.isWriting());
    held.release();

    const std::optional<VaultEventWriter::Result> taken = takeWhenEnded(writer);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(writer.isWriting());
    ASSERT_EQ(taken->stores.size(), 1);
    EXPECT_EQ(taken->stores.front().outcome, VaultEventWriter::Outcome::written);
    ASSERT_TRUE(taken->stores.front().noteId);
    EXPECT_EQ(db.fetchNote(*taken->stores.front().noteId)->rawText, QStringLiteral("+ First"));
    ASSERT_TRUE(taken->notes);
    // The lookup that comes with the result already knows the new note: the title First gives the
    // id the write assigned.
    EXPECT_EQ(taken->notes->find(QStringLiteral("First"), false), taken->stores.front().noteId);

    // The next write's result is delivered; the taken one, whose delivery
    // was queued before, is not delivered as well.
    writer.write({addOf(QStringLiteral("Second"))}, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, 10000));
    // One more turn of the event loop gives a leftover delivery of First the chance to arrive
    // before the count.
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_EQ(delivered.front().stores.size(), 1);
    EXPECT_EQ(delivered.front().stores.front().fileTitle, QStringLiteral("Second"));
    EXPECT_EQ(delivered.front().stores.front().outcome, VaultEventWriter::Outcome::written);
    EXPECT_FALSE(writer.isWriting());
}

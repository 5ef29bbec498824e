// The store of a shown note's text an append asks for, landed by whoever
// added the text, on its own thread: it lands in the order the stores were
// asked for at the note's gate, and one that finds a newer store asked
// answers as that one lands or fails.

#include "database/Connection.h"
#include "storage/AppDatabase.h"
#include "vault/NoteStoreGate.h"
#include "vault/NoteTextStore.h"

#include "platform/ManualClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <vector>

using namespace tessaly;

namespace {

struct NoteTextStoreTest : ::testing::Test {
    QTemporaryDir dir;
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    AppDatabase database{dir.filePath(QStringLiteral("db.sqlite")), clock};
    std::shared_ptr<NoteStoreGate> gate = std::make_shared<NoteStoreGate>();
    QObject view;
    std::vector<NoteTextStore::Landed> told;
    qint64 id = 0;

    void SetUp() override
    {
        Note note(QStringLiteral("Shown"));
        note.rawText = QStringLiteral("+ first");
        database.saveNote(note);
        id = *note.id;
    }
    // Asked for on the main thread, as the storing view asks for it.
    NoteTextStore ask(const QString &text)
    {
        return NoteTextStore(database, gate, text, id, &view,
                             [this](const NoteTextStore::Landed &landed) { told.push_back(landed); });
    }
    static NoteTextStore::Result landElsewhere(NoteTextStore store)
    {
        return std::async(std::launch::async, [store]() mutable { return store.land(); }).get();
    }
    QString rowText() { return database.fetchNote(id)->rawText; }
    void breakNoteWrites()
    {
        database.dbQueue().write([](Connection &c) {
            c.execute(QStringLiteral("CREATE TRIGGER fail_note BEFORE UPDATE ON \"note\" BEGIN "
                                     "SELECT RAISE(ABORT, 'database is locked'); END"));
        });
    }
};

TEST_F(NoteTextStoreTest, LandsOnTheCallersThreadAndTellsTheViewOnTheMainThread)
{
    const QString text = QStringLiteral("+ first\n+ appended");
    EXPECT_EQ(landElsewhere(ask(text)), NoteTextStore::Result::stored);
    EXPECT_EQ(rowText(), text);
    EXPECT_TRUE(told.empty()) << "told on the thread that landed it";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 10000));
    EXPECT_EQ(told.front().text, text);
    EXPECT_EQ(told.front().title, QStringLiteral("Shown"));
    EXPECT_FALSE(told.front().error);
}

// Whichever lands first, the row ends with the newest text; the older
// store lands nothing and answers as the newer one does.
TEST_F(NoteTextStoreTest, AStoreAskedBeforeANewerOneAnswersAsThatOneLands)
{
    const QString older = QStringLiteral("+ first\n+ one");
    const QString newer = QStringLiteral("+ first\n+ one\n+ two");
    NoteTextStore first = ask(older);
    NoteTextStore second = ask(newer);
    auto waiting = std::async(std::launch::async, [first]() mutable { return first.land(); });
    // The older one waits for the newer one's landing.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(landElsewhere(second), NoteTextStore::Result::stored);
    EXPECT_EQ(waiting.get(), NoteTextStore::Result::stored);
    EXPECT_EQ(rowText(), newer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(told.size(), 1u) << "only the store that landed is told";
    EXPECT_EQ(told.front().text, newer);
}

// A sender's pipelined appends each ask for a store before the first one
// lands: the gate keeps the newest text only, not a long note's copy for
// each of them.
TEST_F(NoteTextStoreTest, StoresWaitingToLandHoldOneTextBetweenThem)
{
    // Of its own (not a literal's data), so that it tells whether another holds it.
    QString older = QString::fromLatin1("+ first\n+ one");
    const QString newer = QStringLiteral("+ first\n+ one\n+ two");
    NoteTextStore first = ask(older);
    EXPECT_FALSE(older.isDetached()) << "the gate holds the text to land";
    NoteTextStore second = ask(newer);
    EXPECT_TRUE(older.isDetached()) << "an older text is let go once a newer store is asked for";
    EXPECT_EQ(landElsewhere(second), NoteTextStore::Result::stored);
    EXPECT_EQ(landElsewhere(first), NoteTextStore::Result::stored);
    EXPECT_EQ(rowText(), newer);
}

TEST_F(NoteTextStoreTest, AFailedStoreIsToldAndAnswersNotStoredForTheOlderOnesToo)
{
    NoteTextStore first = ask(QStringLiteral("+ first\n+ one"));
    NoteTextStore second = ask(QStringLiteral("+ first\n+ one\n+ two"));
    breakNoteWrites();
    auto waiting = std::async(std::launch::async, [first]() mutable { return first.land(); });
    EXPECT_EQ(landElsewhere(second), NoteTextStore::Result::notStored);
    EXPECT_EQ(waiting.get(), NoteTextStore::Result::notStored);
    EXPECT_EQ(rowText(), QStringLiteral("+ first"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 10000));
    ASSERT_TRUE(told.front().error);
    EXPECT_TRUE(told.front().error->contains(QStringLiteral("database is locked")));
}

} // namespace

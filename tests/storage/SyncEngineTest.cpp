// The sync engine's change detection and its contract with the store; the
// derivation of items itself is covered by tests/data/storage-sync.txt.

#include "database/DatabaseError.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"

#include "TessalyCore/PrefixMapping.h"
#include "platform/ManualClock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace tessaly;

namespace {

class SyncEngineTest : public ::testing::Test {
protected:
    SyncEngine::Result sync(SyncEngine &engine, qint64 id, const QString &text, bool blocksDisabled = false)
    {
        return engine.sync(id, text, {}, blocksDisabled, false);
    }
    SyncEngine m_engine{PrefixMapping::defaults()};
};

TEST_F(SyncEngineTest, ReportsAChangeOnlyWhenTheItemsDiffer)
{
    const QString text = QStringLiteral("# Shop\n+ milk\n+ bread\n- milk");
    EXPECT_TRUE(sync(m_engine, 1, text).changed);
    EXPECT_FALSE(sync(m_engine, 1, text).changed);
    SyncEngine fresh(PrefixMapping::defaults());
    EXPECT_TRUE(sync(fresh, 1, text).changed) << "a new engine has seen nothing";

    const struct {
        const char *what;
        QString text;
        bool blocksDisabled;
    } variants[] = {
        {"one character", QStringLiteral("# Shop\n+ milk\n+ bread\n- milK"), false},
        {"two lines swapped", QStringLiteral("# Shop\n+ bread\n+ milk\n- milk"), false},
        {"a comment above that moves every line down", QStringLiteral("/ c\n# Shop\n+ milk\n+ bread\n- milk"), false},
    };
    for (const auto &v : variants) {
        sync(m_engine, 1, text);
        EXPECT_TRUE(sync(m_engine, 1, v.text).changed) << v.what;
    }
    // A comment gives no item: editing one below everything changes nothing.
    sync(m_engine, 1, QStringLiteral("+ a\n/ c"));
    EXPECT_FALSE(sync(m_engine, 1, QStringLiteral("+ a\n/ other")).changed);

    // A setting that changes the items is a change.
    const QString block = QStringLiteral("+\na\n+");
    sync(m_engine, 2, block, false);
    EXPECT_TRUE(sync(m_engine, 2, block, true).changed);
}

TEST_F(SyncEngineTest, KeepsOneHashPerNote)
{
    EXPECT_TRUE(sync(m_engine, 1, QStringLiteral("+ one")).changed);
    EXPECT_TRUE(sync(m_engine, 2, QStringLiteral("+ two")).changed);
    EXPECT_FALSE(sync(m_engine, 1, QStringLiteral("+ one")).changed);
    EXPECT_TRUE(sync(m_engine, 2, QStringLiteral("+ one")).changed);
}

TEST_F(SyncEngineTest, ItemsCarryTheNoteIdAndNoRowId)
{
    const auto result = sync(m_engine, 42, QStringLiteral("+ a\n- a\nplain"));
    ASSERT_EQ(result.items.size(), 3);
    for (const NoteItem &item : result.items) {
        EXPECT_EQ(item.noteId, 42);
        EXPECT_FALSE(item.id.has_value());
    }
    EXPECT_EQ(result.completionResults, (QMap<int, bool>{{1, true}}));
    EXPECT_EQ(result.processedItems.size(), 3);
}

// A store that fails after a changed sync must not leave the engine
// believing the rows are current.
TEST_F(SyncEngineTest, AFailedStoreIsRetriedByTheNextSync)
{
    QTemporaryDir dir;
    ManualClock clock;
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), clock);
    Note note(QStringLiteral("n"), clock);
    db.saveNote(note);
    const qint64 id = *note.id;
    db.replaceItems(id, sync(m_engine, id, QStringLiteral("+ old")).items);

    const QString text = QStringLiteral("+ new");
    auto first = sync(m_engine, id, text);
    ASSERT_TRUE(first.changed);
    // Make the store fail, as a full disk would.
    db.dbQueue().write([&](Connection &c) {
        c.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON noteItem BEGIN SELECT RAISE(ABORT, 'full'); END"));
    });
    EXPECT_THROW(db.replaceItems(id, first.items), DatabaseError);
    m_engine.forget(id);
    db.dbQueue().write([](Connection &c) { c.execute(QStringLiteral("DROP TRIGGER refuse")); });
    EXPECT_EQ(db.fetchItems(id)[0].content, QStringLiteral("old")) << "the failed store changed nothing";

    const auto retry = sync(m_engine, id, text);
    ASSERT_TRUE(retry.changed) << "the next sync of the same text must store again";
    db.replaceItems(id, retry.items);
    EXPECT_EQ(db.fetchItems(id)[0].content, QStringLiteral("new"));
    EXPECT_FALSE(sync(m_engine, id, text).changed);
}

TEST_F(SyncEngineTest, SeveralThreadsMayShareOneEngine)
{
    std::vector<std::thread> threads;
    std::atomic<int> firstChanges{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const auto r = sync(m_engine, t, QStringLiteral("+ task %1\n- task").arg(t));
                if (r.changed)
                    ++firstChanges;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(firstChanges, 4) << "each note changes once, then stays the same";
}

} // namespace

namespace {

// Matching among many candidates goes through the engine's token index; the
// answers must be those of testing every candidate.
TEST(SyncEngineMatching, ManyCandidatesGiveTheSameAnswers)
{
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("+ item %1 alpha").arg(i);
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("# Heading %1").arg(i) << QStringLiteral("+ under %1").arg(i);
    lines << QStringLiteral("- item 7")     // unique: only "7" begins with 7
          << QStringLiteral("- item 1")     // ambiguous: 1, 10 to 19
          << QStringLiteral("- alpha")      // ambiguous: all forty
          << QStringLiteral("- item 39 al") // unique
          << QStringLiteral("- beta")       // none
          << QStringLiteral("- 7")          // item 7 is done, so only "under 7" is open
          << QStringLiteral("> heading 29") // section move into the current section
          << QStringLiteral("> +under 3 | heading 12"); // "under 3" only: no "under 30" exists
    SyncEngine engine(PrefixMapping::defaults());
    const auto result = engine.sync(1, lines.join(QLatin1Char('\n')), {}, false, false);
    const int first = 100; // line of the first completion
    EXPECT_EQ(result.completionResults.value(first), true);
    EXPECT_EQ(result.completionResults.value(first + 1), false);
    EXPECT_EQ(result.completionResults.value(first + 2), false);
    EXPECT_EQ(result.completionResults.value(first + 3), true);
    EXPECT_EQ(result.completionResults.value(first + 4), false);
    EXPECT_EQ(result.completionResults.value(first + 5), true);
    EXPECT_EQ(result.completionResults.value(first + 6), true);
    EXPECT_EQ(result.completionResults.value(first + 7), true);
    QStringList completed;
    for (const NoteItem &item : result.items) {
        if (item.type == ItemType::task && item.isCompleted)
            completed << item.content;
        if (item.type == ItemType::task && item.content == QStringLiteral("under 3")) {
            EXPECT_EQ(item.sectionHeading, QStringLiteral("Heading 12"));
        }
        if (item.type == ItemType::heading && item.content == QStringLiteral("Heading 29")) {
            EXPECT_TRUE(item.isRemoved);
        }
    }
    EXPECT_EQ(completed, (QStringList{"item 7 alpha", "item 39 alpha", "under 7"}));
}

} // namespace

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
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    SyncEngine::Result sync(SyncEngine &engine, qint64 id, const QString &text, bool blocksDisabled = false)
    {
        return engine.sync(id, text, {}, blocksDisabled, false);
    }
    // A stored note, with no items yet.
    qint64 newNote()
    {
        Note note(QStringLiteral("n"), m_clock);
        m_db.saveNote(note);
        return *note.id;
    }
    void store(SyncEngine &engine, qint64 id, const QString &text, bool blocksDisabled = false)
    {
        Note note = *m_db.fetchNote(id);
        engine.store(m_db, note, sync(engine, id, text, blocksDisabled));
    }
    QStringList storedContents(qint64 id)
    {
        QStringList contents;
        for (const NoteItem &item : m_db.fetchItems(id))
            contents << item.content;
        return contents;
    }
    // Makes every item write fail, as a full disk would.
    void breakItemWrites()
    {
        m_db.dbQueue().write([](Connection &c) {
            c.execute(QStringLiteral(
                "CREATE TRIGGER refuse BEFORE INSERT ON noteItem BEGIN SELECT RAISE(ABORT, 'full'); END"));
        });
    }
    void repairItemWrites()
    {
        m_db.dbQueue().write([](Connection &c) { c.execute(QStringLiteral("DROP TRIGGER refuse")); });
    }

    QTemporaryDir m_dir;
    ManualClock m_clock;
    AppDatabase m_db{m_dir.filePath(QStringLiteral("db.sqlite")), m_clock};
    SyncEngine m_engine{PrefixMapping::defaults()};
};

TEST_F(SyncEngineTest, ReportsAChangeOnlyWhenTheItemsDifferFromTheStoredOnes)
{
    const qint64 id = newNote();
    const QString text = QStringLiteral("# Shop\n+ milk\n+ bread\n- milk");
    EXPECT_TRUE(sync(m_engine, id, text).changed);
    EXPECT_TRUE(sync(m_engine, id, text).changed) << "a sync alone records nothing";
    store(m_engine, id, text);
    EXPECT_FALSE(sync(m_engine, id, text).changed);
    SyncEngine fresh(PrefixMapping::defaults());
    EXPECT_TRUE(sync(fresh, id, text).changed) << "a new engine has stored nothing";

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
        store(m_engine, id, text);
        EXPECT_TRUE(sync(m_engine, id, v.text).changed) << v.what;
    }
    // A comment gives no item: editing one below everything changes nothing.
    store(m_engine, id, QStringLiteral("+ a\n/ c"));
    EXPECT_FALSE(sync(m_engine, id, QStringLiteral("+ a\n/ other")).changed);

    // A setting that changes the items is a change.
    const qint64 other = newNote();
    const QString block = QStringLiteral("+\na\n+");
    store(m_engine, other, block, false);
    EXPECT_TRUE(sync(m_engine, other, block, true).changed);
}

TEST_F(SyncEngineTest, KeepsOneHashPerNote)
{
    const qint64 one = newNote();
    const qint64 two = newNote();
    store(m_engine, one, QStringLiteral("+ one"));
    store(m_engine, two, QStringLiteral("+ two"));
    EXPECT_FALSE(sync(m_engine, one, QStringLiteral("+ one")).changed);
    EXPECT_TRUE(sync(m_engine, two, QStringLiteral("+ one")).changed);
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

TEST_F(SyncEngineTest, StoreWritesTheTextWithItsItemsAndSkipsItemsAlreadyStored)
{
    // A new note gets its id and its items from one write.
    Note note(QStringLiteral("new"), m_clock);
    m_engine.store(m_db, note, sync(m_engine, 0, QStringLiteral("+ a\n* b")));
    ASSERT_TRUE(note.id.has_value());
    EXPECT_EQ(m_db.fetchNote(*note.id)->rawText, QStringLiteral("+ a\n* b"));
    EXPECT_EQ(storedContents(*note.id), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    // Items already stored are not written again: rows another writer put
    // there stay, while the text is saved.
    m_db.replaceItems(*note.id, {});
    m_engine.store(m_db, note, sync(m_engine, *note.id, QStringLiteral("+ a\n* b\n/ a comment")));
    EXPECT_EQ(m_db.fetchNote(*note.id)->rawText, QStringLiteral("+ a\n* b\n/ a comment"));
    EXPECT_TRUE(storedContents(*note.id).isEmpty());
}

// The store by note id runs on the editor's sync thread, beside the main
// thread's writes of the same row: what those changed meanwhile must stay.
TEST_F(SyncEngineTest, StoreByIdKeepsWhatAnotherWriterChangedInTheRow)
{
    const qint64 id = newNote();
    const SyncEngine::Result result = sync(m_engine, id, QStringLiteral("+ a\n* b"));
    Note renamed = *m_db.fetchNote(id);
    renamed.title = QStringLiteral("renamed");
    renamed.isPinned = true;
    m_db.saveNote(renamed);

    const std::optional<Note> saved = m_engine.store(m_db, id, result);
    ASSERT_TRUE(saved);
    const Note row = *m_db.fetchNote(id);
    for (const Note &note : {*saved, row}) {
        EXPECT_EQ(note.title, QStringLiteral("renamed"));
        EXPECT_TRUE(note.isPinned);
        EXPECT_EQ(note.uuid, renamed.uuid);
        EXPECT_EQ(note.rawText, QStringLiteral("+ a\n* b"));
    }
    EXPECT_EQ(storedContents(id), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(sync(m_engine, id, QStringLiteral("+ a\n* b")).changed);

    // Items already stored are not written again, the text is.
    m_db.replaceItems(id, {});
    ASSERT_TRUE(m_engine.store(m_db, id, sync(m_engine, id, QStringLiteral("+ a\n* b\n/ c"))));
    EXPECT_EQ(m_db.fetchNote(id)->rawText, QStringLiteral("+ a\n* b\n/ c"));
    EXPECT_TRUE(storedContents(id).isEmpty());

    // A note that is gone gets nothing, and the engine records nothing.
    ASSERT_TRUE(m_db.deleteNote(id));
    EXPECT_FALSE(m_engine.store(m_db, id, sync(m_engine, id, QStringLiteral("+ z"))));
    EXPECT_FALSE(m_db.fetchNote(id));
    EXPECT_TRUE(sync(m_engine, id, QStringLiteral("+ z")).changed);
}

// A store that fails must not leave the engine believing the rows are
// current, and no caller has anything to undo.
TEST_F(SyncEngineTest, AFailedStoreIsRetriedByTheNextSync)
{
    const qint64 id = newNote();
    store(m_engine, id, QStringLiteral("+ old"));

    const QString text = QStringLiteral("+ new");
    breakItemWrites();
    EXPECT_THROW(store(m_engine, id, text), DatabaseError);
    repairItemWrites();
    EXPECT_EQ(storedContents(id), QStringList{QStringLiteral("old")}) << "the failed store changed nothing";
    EXPECT_EQ(m_db.fetchNote(id)->rawText, QStringLiteral("+ old"));

    const auto retry = sync(m_engine, id, text);
    ASSERT_TRUE(retry.changed) << "the next sync of the same text must store again";
    Note note = *m_db.fetchNote(id);
    m_engine.store(m_db, note, retry);
    EXPECT_EQ(storedContents(id), QStringList{QStringLiteral("new")});
    EXPECT_FALSE(sync(m_engine, id, text).changed);

    // Going back to the text the failed store left in place is a change too.
    store(m_engine, id, QStringLiteral("+ old"));
    EXPECT_EQ(storedContents(id), QStringList{QStringLiteral("old")});
}

TEST_F(SyncEngineTest, SeveralThreadsMayShareOneEngine)
{
    QList<qint64> ids;
    for (int t = 0; t < 4; ++t)
        ids << newNote();
    const qint64 shared = newNote();
    std::vector<std::thread> threads;
    std::atomic<int> firstChanges{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const QString text = QStringLiteral("+ task %1\n- task").arg(t);
                const auto r = sync(m_engine, ids[t], text);
                if (r.changed) {
                    ++firstChanges;
                    Note note = *m_db.fetchNote(ids[t]);
                    m_engine.store(m_db, note, r);
                }
                // All threads also store their own text into one shared note.
                Note note = *m_db.fetchNote(shared);
                m_engine.store(m_db, note, sync(m_engine, shared, text));
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(firstChanges, 4) << "each note changes once, then stays the same";
    // Whichever store came last, the recorded hash is that of the rows it wrote.
    const QString last = m_db.fetchNote(shared)->rawText;
    const auto again = sync(m_engine, shared, last);
    EXPECT_FALSE(again.changed);
    QStringList expected;
    for (const NoteItem &item : again.items)
        expected << item.content;
    EXPECT_EQ(storedContents(shared), expected);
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

// Note, NoteItem and DisplayPreference: reading rows, the stored forms, the
// default preference and the content hashes.

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "storage/DisplayPreference.h"
#include "storage/Hasher.h"
#include "storage/Note.h"
#include "storage/NoteItem.h"

#include "platform/ManualClock.h"
#include "platform/Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace tessaly;

namespace {

// Checks that notes, items and display preferences survive their trips between memory, SQL rows,
// settings and hashes. Rows come from literal SELECT statements run through the fixture's
// database, so the readers face real SQLite values without any table being filled. Hash tests
// compare digests with each other, never with a fixed number, so they pin which input counts
// rather than the algorithm. Each test gets its own fixture, with a fresh temporary directory
// holding its database and any settings file.
quint64 contentHash(const NoteItem &item)
{
    Hasher h;
    item.hashContent(h);
    return h.finalize();
}

class RecordsTest : public ::testing::Test {
protected:
    // A failed ASSERT returns from SetUp at once, so no database is opened on a path that does not
    // exist.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<Database>(m_dir.filePath(QStringLiteral("r.sqlite")));
    }
    // The result of fetchOne is dereferenced unchecked, so the statement must yield a row. A
    // SELECT of constants without FROM always yields exactly one.
    Row row(const QString &select)
    {
        return m_db->read([&](Connection &c) { return *c.fetchOne(select); });
    }
    // Declared before m_db so that it is destroyed after it: the database closes before its
    // directory is deleted.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

TEST_F(RecordsTest, NewNoteHasFreshIdentityAndOneInstant)
{
    ManualClock clock;
    const Note a(QStringLiteral(""), clock), b(QStringLiteral("b"), clock);
    EXPECT_NE(a.uuid, b.uuid);
    // 32 hex digits and 4 hyphens make 36, so a form with braces would fail here.
    EXPECT_EQ(a.uuid.size(), 36);
    EXPECT_EQ(a.uuid, a.uuid.toUpper());
    EXPECT_EQ(a.title, QString());
    EXPECT_EQ(a.createdAt, clock.now());
    EXPECT_EQ(a.createdAt, a.updatedAt);
    EXPECT_FALSE(a.id || a.ttlDays || a.expiresAt || a.deletedAt || a.permanentlyDeleteAt || a.isPinned || a.ttlEnabled);
}

TEST_F(RecordsTest, NoteRowsReadLenientlyOnlyWhereAllowed)
{
    // Leaves out id and rawText on purpose. The checks below read it once with rawText as NULL and
    // once without that column, and both must give an empty text.
    const QString base = QStringLiteral("SELECT 'U' AS uuid, 'T' AS title, '2025-01-02 03:04:05.678' AS createdAt, "
                                        "'2025-01-02 03:04:05.678' AS updatedAt, 1 AS isPinned, 0 AS ttlEnabled");
    const Note note = Note::fromRow(row(base + QStringLiteral(", NULL AS rawText")));
    EXPECT_EQ(note.rawText, QString());
    EXPECT_FALSE(note.id.has_value());
    EXPECT_TRUE(note.isPinned);
    EXPECT_EQ(note.createdAt, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
    EXPECT_EQ(Note::fromRow(row(base)).rawText, QString());

    EXPECT_THROW(Note::fromRow(row(QStringLiteral("SELECT 'U' AS uuid, NULL AS title, '2025-01-02 03:04:05.678' AS "
                                                  "createdAt, '2025-01-02' AS updatedAt, 0 AS isPinned, 0 AS ttlEnabled"))),
                 DatabaseError);
    EXPECT_THROW(Note::fromRow(row(QStringLiteral("SELECT 'U' AS uuid, 'T' AS title, 'yesterday' AS createdAt, "
                                                  "'2025-01-02' AS updatedAt, 0 AS isPinned, 0 AS ttlEnabled"))),
                 DatabaseError);
}

TEST_F(RecordsTest, ItemTypeIsStoredByRawNameAndMediaIsImage)
{
    // Everything an item row needs except its type, starting with a comma so that it can follow
    // any type column.
    const QString columns = QStringLiteral(", 'x' AS content, 0 AS isCompleted, 0 AS isRemoved, 1 AS sortOrder, "
                                           "2 AS lineNumber, 0 AS isIgnored, 0 AS isBlock, 0 AS indentLevel, 5 AS noteId");
    EXPECT_EQ(NoteItem::fromRow(row(QStringLiteral("SELECT 'image' AS type") + columns)).type, ItemType::media);
    EXPECT_EQ(NoteItem::fromRow(row(QStringLiteral("SELECT 'loopingTimer' AS type") + columns)).type,
              ItemType::loopingTimer);
    // The enumerator's own name is not a stored name: only 'image' reads as media, and 'media'
    // must throw rather than fall back to some type.
    EXPECT_THROW(NoteItem::fromRow(row(QStringLiteral("SELECT 'media' AS type") + columns)), DatabaseError);
    // The type is valid here, so the throw comes from the columns left out.
    EXPECT_THROW(NoteItem::fromRow(row(QStringLiteral("SELECT 'task' AS type, 'x' AS content"))), DatabaseError);
}

TEST_F(RecordsTest, ContentHashCoversDisplayedFieldsOnly)
{
    NoteItem item;
    item.type = ItemType::task;
    item.content = QStringLiteral("buy milk");
    item.sortOrder = 3;
    NoteItem other = item;
    other.id = 99;
    other.noteId = 7;
    EXPECT_EQ(contentHash(item), contentHash(other));
    // Equality is stricter than the hash: it sees the row's identity, so equal hashes do not imply
    // equal items.
    EXPECT_FALSE(item == other);

    struct Change {
        const char *what;
        std::function<void(NoteItem &)> apply;
    };
    // Each entry alters one field of the base item. An absent heading and an empty one must hash
    // differently, so presence has to be fed to the hash as well as the text.
    const std::vector<Change> changes = {
        {"sortOrder", [](NoteItem &i) { i.sortOrder = 4; }},
        {"isIgnored", [](NoteItem &i) { i.isIgnored = true; }},
        {"absent to empty heading", [](NoteItem &i) { i.sectionHeading = QString(); }},
        {"type", [](NoteItem &i) { i.type = ItemType::highlight; }},
        {"calloutId", [](NoteItem &i) { i.calloutId = QStringLiteral("c"); }},
        {"indentLevel", [](NoteItem &i) { i.indentLevel = 1; }},
    };
    for (const Change &c : changes) {
        NoteItem changed = item;
        c.apply(changed);
        EXPECT_NE(contentHash(changed), contentHash(item)) << c.what;
    }
}

TEST_F(RecordsTest, HashesKeepFieldBoundaries)
{
    // Texts moved across a field boundary feed different input.
    NoteItem a, b;
    // Joined without boundaries, both items would feed "abc".
    a.content = QStringLiteral("ab");
    a.sectionHeading = QStringLiteral("c");
    b.content = QStringLiteral("a");
    b.sectionHeading = QStringLiteral("bc");
    EXPECT_NE(contentHash(a), contentHash(b));

    // A list's elements cannot slide into the next list.
    DisplayPreference p, q;
    // Both preferences hold a then b across the two lists, so only the boundary between the lists
    // tells them apart.
    p.hiddenCategories = {QStringLiteral("a"), QStringLiteral("b")};
    q.hiddenCategories = {QStringLiteral("a")};
    q.categoryOrder = {QStringLiteral("b")};
    Hasher hp, hq;
    p.hash(hp);
    q.hash(hq);
    EXPECT_NE(hp.finalize(), hq.finalize());
}

// Long input is hashed a block at a time: the same fields give the same
// hash, and a change anywhere (first block, a block's last byte, the part
// after the last whole block) gives another.
TEST_F(RecordsTest, LongInputHashesByEveryByte)
{
    const auto hashOf = [](const QStringList &texts) {
        Hasher h;
        h.addStringList(texts);
        return h.finalize();
    };
    QStringList texts;
    for (int i = 0; i < 500; ++i)
        texts.push_back(QStringLiteral("line %1 of a long note").arg(i));
    const quint64 base = hashOf(texts);
    EXPECT_EQ(hashOf(texts), base);
    // 8 bytes of list length, then each text's 8-byte length and UTF-16.
    const auto offsetOf = [&](qsizetype text, qsizetype character) {
        qsizetype offset = 8;
        for (qsizetype t = 0; t < text; ++t)
            offset += 8 + 2 * texts.at(t).size();
        return offset + 8 + 2 * character;
    };
    ASSERT_GT(offsetOf(499, 0), 4 * 4096);
    // The first character and one close to the end, at offset 26784, beyond the sixth whole block,
    // which ends at 24576.
    std::vector<std::pair<qsizetype, qsizetype>> places{{0, 0}, {499, 21}};
    // The character holding a block's last byte.
    for (qsizetype t = 0; t < texts.size(); ++t) {
        for (qsizetype c = 0; c < texts.at(t).size(); ++c) {
            // True when a character's two bytes reach a multiple of 4096. Character 21 of text 78
            // starts at 4094, and 4094 / 4096 is 0 while 4096 / 4096 is 1. A boundary inside a
            // length prefix adds no place.
            if (offsetOf(t, c) / 4096 != (offsetOf(t, c) + 2) / 4096)
                places.emplace_back(t, c);
        }
    }
    ASSERT_GT(places.size(), size_t(5));
    for (const auto &[text, character] : places) {
        SCOPED_TRACE(text);
        QStringList changed = texts;
        // No text contains '#', so every replacement is a real change.
        changed[text][character] = QLatin1Char('#');
        EXPECT_NE(hashOf(changed), base);
    }
}

TEST_F(RecordsTest, DefaultPreferenceFollowsTheDisplayDefaults)
{
    Settings settings(m_dir.filePath(QStringLiteral("settings.json")));
    const QStringList four = {"task", "highlight", "question", "quotation"};
    DisplayPreference pref(12, settings);
    EXPECT_EQ(pref.noteId, 12);
    EXPECT_TRUE(pref.collapsedSections.isEmpty() && pref.hiddenCategories.isEmpty() && pref.categoryOrder.isEmpty());
    EXPECT_EQ(pref.upliftedCategories, four);

    settings.setString(QStringLiteral("defaultUpliftedCategories"), QStringLiteral("[]"));
    settings.setString(QStringLiteral("defaultHiddenCategories"), QStringLiteral("[\"comment\",\"callout:x\"]"));
    settings.setString(QStringLiteral("defaultCategoryOrder"), QStringLiteral("[\"b\",\"a\"]"));
    pref = DisplayPreference(1, settings);
    // A stored empty array is a valid choice and must not bring back the four defaults.
    EXPECT_TRUE(pref.upliftedCategories.isEmpty());
    EXPECT_EQ(pref.hiddenCategories, (QStringList{"comment", "callout:x"}));
    EXPECT_EQ(pref.categoryOrder, (QStringList{"b", "a"}));

    // Unreadable values fall back: not JSON, not an array of strings, not text.
    for (const QString &bad : {QStringLiteral("task"), QStringLiteral("[1]"), QStringLiteral("{}")}) {
        settings.setString(QStringLiteral("defaultUpliftedCategories"), bad);
        EXPECT_EQ(DisplayPreference(1, settings).upliftedCategories, four) << bad.toStdString();
    }
    // The fallback is the built-in empty list, not the two categories set earlier.
    settings.setNumber(QStringLiteral("defaultHiddenCategories"), 3);
    EXPECT_TRUE(DisplayPreference(1, settings).hiddenCategories.isEmpty());
}

TEST_F(RecordsTest, ListsAreStoredAsCompactJsonArrays)
{
    DisplayPreference pref;
    pref.noteId = 3;
    pref.hiddenCategories = {QStringLiteral("a/b"), QStringLiteral("\"q\"")};
    const auto values = pref.columnValues();
    // The positions depend on the column order of columnValues: index 2 is hiddenCategories.
    EXPECT_EQ(values[1].second.text(), QStringLiteral("[]"));
    // Unescaped from C++, the stored text is ["a\/b","\"q\""], with the slash escaped as well as
    // the quotes.
    EXPECT_EQ(values[2].second.text(), QStringLiteral("[\"a\\/b\",\"\\\"q\\\"\"]"));
    // SQLite gives backslashes in a string literal no special meaning, so the reader gets the same
    // JSON that was written above.
    const QString select = QStringLiteral("SELECT 3 AS noteId, '[]' AS collapsedSections, '[\"a\\/b\",\"\\\"q\\\"\"]' "
                                          "AS hiddenCategories, '[]' AS categoryOrder, '[]' AS upliftedCategories");
    EXPECT_EQ(DisplayPreference::fromRow(row(select)).hiddenCategories, pref.hiddenCategories);
}

} // namespace

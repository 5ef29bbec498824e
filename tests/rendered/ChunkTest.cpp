#include "rendered/Chunk.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessaly;

namespace {

Chunk codeBlockChunk()
{
    NoteItem first;
    first.type = ItemType::code;
    first.content = QStringLiteral("fn main() {");
    first.lineNumber = 4;
    NoteItem second = first;
    second.content = QStringLiteral("}");
    second.lineNumber = 5;
    Chunk chunk(Chunk::Kind::codeBlock, {first, second});
    chunk.setName(QStringLiteral("Entry"));
    chunk.setLanguage(QStringLiteral("rust"));
    return chunk;
}

// Every edit of a block's own fields makes a chunk that no longer equals the
// block it was copied from, and leaves that block as it was: the views and
// the pane's rows take a chunk equal to the last build's as unchanged, and
// the last build's chunks share their data with the copies edited later.
TEST(ChunkTest, AnEditedCopyDiffersAndLeavesTheOriginal)
{
    const struct {
        const char *name;
        std::function<void(Chunk &)> edit;
    } cases[] = {
        {"renamed", [](Chunk &c) { c.setName(QStringLiteral("Other")); }},
        {"unnamed", [](Chunk &c) { c.setName(std::nullopt); }},
        {"empty name", [](Chunk &c) { c.setName(QString()); }},
        {"other language", [](Chunk &c) { c.setLanguage(QStringLiteral("go")); }},
        {"no language", [](Chunk &c) { c.setLanguage(std::nullopt); }},
        {"columns", [](Chunk &c) { c.setColumns({QStringLiteral("a")}); }},
        {"kind", [](Chunk &c) { c.kind = Chunk::Kind::namedBlock; }},
        {"item",
         [](Chunk &c) {
             QList<NoteItem> items = c.items.toList();
             items[1].content = QStringLiteral("};");
             c.items = items;
         }},
    };
    const Chunk original = codeBlockChunk();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Chunk edited = original;
        EXPECT_EQ(edited, original);
        c.edit(edited);
        EXPECT_NE(edited, original);
        EXPECT_NE(original, edited);
        EXPECT_EQ(original, codeBlockChunk());
        EXPECT_EQ(original.name(), QStringLiteral("Entry"));
        EXPECT_EQ(original.language(), QStringLiteral("rust"));
        EXPECT_TRUE(original.columns().isEmpty());
    }
}

// Equality is by value: how the fields came to be empty does not count.
TEST(ChunkTest, ChunksWithTheSameFieldsAreEqual)
{
    NoteItem item;
    item.type = ItemType::bullet;
    item.content = QStringLiteral("milk");
    const Chunk plain = Chunk::loose(item);
    Chunk cleared = Chunk::loose(item);
    cleared.setName(QStringLiteral("List"));
    cleared.setLanguage(QStringLiteral("go"));
    cleared.setColumns({QStringLiteral("a")});
    EXPECT_NE(cleared, plain);
    cleared.setName(std::nullopt);
    cleared.setLanguage(std::nullopt);
    cleared.setColumns({});
    EXPECT_EQ(cleared, plain);
    EXPECT_EQ(plain, cleared);
    EXPECT_EQ(plain.name(), std::nullopt);
    EXPECT_EQ(plain.language(), std::nullopt);
    EXPECT_TRUE(plain.columns().isEmpty());

    EXPECT_EQ(codeBlockChunk(), codeBlockChunk());
}

// The pane keys its rows and views by Chunk::Key instead of the id text:
// the two must tell the same chunks apart, no more and no less.
TEST(ChunkTest, KeysAreEqualExactlyWhenIdsAre)
{
    const auto chunk = [](Chunk::Kind kind, qint64 line, std::optional<QString> name, const char *content) {
        NoteItem item;
        item.type = ItemType::bullet;
        item.content = QString::fromLatin1(content);
        item.lineNumber = line;
        Chunk made(kind, {item});
        made.setName(std::move(name));
        return made;
    };
    using Kind = Chunk::Kind;
    const struct {
        const char *name;
        Chunk a;
        Chunk b;
        bool same;
    } cases[] = {
        {"same line, other text", chunk(Kind::loose, 3, {}, "a"), chunk(Kind::loose, 3, {}, "b"), true},
        {"other line", chunk(Kind::loose, 3, {}, "a"), chunk(Kind::loose, 4, {}, "a"), false},
        {"other kind", chunk(Kind::loose, 3, {}, "a"), chunk(Kind::codeBlock, 3, {}, "a"), false},
        {"code blocks, other names", chunk(Kind::codeBlock, 3, QStringLiteral("x"), "a"),
         chunk(Kind::codeBlock, 3, QStringLiteral("y"), "a"), true},
        {"named blocks, same name", chunk(Kind::namedBlock, 3, QStringLiteral("List"), "a"),
         chunk(Kind::namedBlock, 3, QStringLiteral("List"), "b"), true},
        {"named blocks, other names", chunk(Kind::namedBlock, 3, QStringLiteral("List"), "a"),
         chunk(Kind::namedBlock, 3, QStringLiteral("Other"), "a"), false},
        {"named blocks, empty and no name", chunk(Kind::namedBlock, 3, QString(), "a"),
         chunk(Kind::namedBlock, 3, std::nullopt, "a"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.key() == c.b.key(), c.same);
        EXPECT_EQ(c.a.id() == c.b.id(), c.same);
        EXPECT_EQ(c.a.key().toString(), c.a.id());
        if (c.same) {
            EXPECT_EQ(qHash(c.a.key()), qHash(c.b.key()));
        }
    }
    EXPECT_EQ(chunk(Kind::namedBlock, 7, QStringLiteral("List"), "a").id(), QStringLiteral("block-List-7"));
}

} // namespace

/*
 * Writes small notes to a temporary folder, imports their attributes and checks the title, text,
 * description, heading count and JSON form. Each note in the table is checked twice: against
 * values written by hand, and against the same values worked out from the full item list of
 * NoteFile::items. The importer has to agree with the parser, so a change in how blocks or
 * headings are parsed shows up here too.
 */
#include "extensions/common/NoteAttributes.h"
#include "extensions/common/NoteFile.h"

#include "TessalyCore/Graphemes.h"

#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::test::writeFile;

namespace {

TEST(NoteAttributes, TitleTextDescriptionAndHeadings)
{
    // 150 one-unit letters and 350 letters of two code points each make 500 characters. The first
    // 200 are 150 + 50, which take 250 UTF-16 units: a cut counted in units would stop too early.
    const QString longLine = QString::fromUtf8("\xC3\xA9").repeated(150) + QString::fromUtf8("e\xCC\x81").repeated(350);
    const QString first200 = QString::fromUtf8("\xC3\xA9").repeated(150) + QString::fromUtf8("e\xCC\x81").repeated(50);
    const struct {
        const char *name;
        QByteArray text;
        std::optional<QString> description;
        std::optional<int> pages;
    } cases[] = {
        {"empty", "", std::nullopt, std::nullopt},
        {"headings, comments, breaks and empty lines are passed over",
         "# Plans\n/ private\n~ break\n\n# Week 1\n+ buy milk\n! later\n", QString("buy milk"), 2},
        {"headings only", "# One\n# Two\n# Three\n", std::nullopt, 3},
        {"a block's delimiters are passed over, its content is not", "+\nBread\n+\n", QString("Bread"), std::nullopt},
        {"a lone heading mark is a heading too", "#\n# A\n", std::nullopt, 2},
        {"the first 200 characters", longLine.toUtf8(), first200, std::nullopt},
        // Runs of empty lines, however long, count as the lines they are.
        {"empty lines before the text", QByteArray(100000, '\n') + "# A\n\n\n\nplain\n", QString("plain"), 1},
        {"empty lines inside a code block", "`\n\n\n\n# not a heading\n`\n# B\n", QString("# not a heading"), 1},
        {"empty lines between a named block's opener and closer",
         "# Named\nx\n\n\n\n#\n# C\n", QString("x"), 3},
        {"empty lines right after a named block's opener", "# Named\n\n\n\nx\n#\n", QString("x"), 2},
        {"only empty lines", QByteArray(100000, '\n'), std::nullopt, std::nullopt},
        // The carriage return of a Windows line end ends the line with it.
        {"Windows line ends", "# Plans\r\n+ task\r\n", QString("task"), 1},
        {"blank Windows lines are passed over", "\r\n \r\n\r\nplain\r\n", QString("plain"), std::nullopt},
        {"a carriage return ending the text", "# A\r\nlast\r", QString("last"), 1},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is rewritten for each case. Its name has two dots, so the title shows that
        // only the last extension is dropped.
        const QString path = dir.filePath("My.Week.tessaly");
        writeFile(path, c.text);
        QString error;
        const std::optional<NoteAttributes> attributes = importNoteAttributes(path, &error);
        ASSERT_TRUE(attributes) << error.toStdString();
        EXPECT_EQ(attributes->title, "My.Week");
        EXPECT_EQ(attributes->textContent, QString::fromUtf8(c.text));
        EXPECT_EQ(attributes->description, c.description);
        EXPECT_EQ(attributes->numberOfPages, c.pages);
        // What the note's whole list of items says.
        int headings = 0;
        std::optional<QString> first;
        for (const ProcessedItem &item : NoteFile::items(QString::fromUtf8(c.text))) {
            // Delimiters of a block are not counted, yet the opener and closer of a named block
            // are headings in their own right: "# Named", "#" and "# C" give 3.
            if (item.type == ItemType::heading && !item.isBlockDelimiter)
                ++headings;
            if (!first && !item.isBlockDelimiter && !item.content.isEmpty() && item.type != ItemType::heading
                && item.type != ItemType::comment && item.type != ItemType::hardBreak)
                first = Graphemes::left(item.content, 200).toString();
        }
        // A note without headings has no page count at all rather than 0, hence the default.
        EXPECT_EQ(attributes->numberOfPages.value_or(0), headings);
        EXPECT_EQ(attributes->description, first);
    }
}

TEST(NoteAttributes, NothingForAFileThatIsNoNote)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("latin1.tessaly");
    // The byte E9 announces a longer UTF-8 sequence, but a line feed follows.
    writeFile(path, "# caf\xE9\n");
    QString error;
    EXPECT_EQ(importNoteAttributes(path, &error), std::nullopt);
    EXPECT_EQ(error, path + " is not valid UTF-8");
    // A folder is refused as well, and the error argument may be left out.
    EXPECT_EQ(importNoteAttributes(dir.path()), std::nullopt);
}

TEST(NoteAttributes, JsonLeavesOutWhatIsUnset)
{
    NoteAttributes attributes{"a \"b\"", "line\n\ttab", std::nullopt, std::nullopt};
    // The JSON is compared as text, so the order of the keys and the escapes are fixed along with
    // the values.
    EXPECT_EQ(attributes.toJson(), R"({"title":"a \"b\"","textContent":"line\n\ttab"})");
    attributes.description = "d";
    attributes.numberOfPages = 3;
    EXPECT_EQ(attributes.toJson(), R"({"title":"a \"b\"","textContent":"line\n\ttab","description":"d","numberOfPages":3})");
}

} // namespace

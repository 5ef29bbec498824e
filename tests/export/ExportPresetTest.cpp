// The six export presets, their URL templates and the text functions the
// exporters share.

#include "export/ExportPreset.h"
#include "export/ExportText.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Lets the tables write nullptr for a field that is not set, which differs from an empty string,
// and for a preset without a template.
std::optional<QString> text(const char *value)
{
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

} // namespace

TEST(ExportPreset, NamesSymbolsAndFieldsFollowThePickerOrder)
{
    struct Case {
        const char *raw;
        const char *name;
        const char *icon;
        QStringList fields; // key:label
    };
    const Case cases[] = {
        {"obsidian", "Obsidian", "circle.hexagongrid", {"vault:Vault", "folder:Folder"}},
        {"iaWriter", "iA Writer", "doc.text", {"folder:Path"}},
        {"bear", "Bear", "pawprint", {"tags:Tags"}},
        {"drafts", "Drafts", "square.and.pencil", {"tags:Tags"}},
        {"antinote", "Antinote", "note.text.badge.plus", {}},
        {"customFolder", "Custom Folder", "folder", {}},
    };
    // The loop below uses one index for both lists, so a different length must end the test here.
    // Position matters too: swapping two presets fails the test even if their data is right.
    ASSERT_EQ(ExportPreset::allCases().size(), std::size(cases));
    for (qsizetype i = 0; i < ExportPreset::allCases().size(); ++i) {
        const ExportPreset preset = ExportPreset::allCases()[i];
        const Case &c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(preset.rawValue(), QLatin1String(c.raw));
        EXPECT_EQ(ExportPreset::fromRawValue(QLatin1String(c.raw)), preset);
        EXPECT_EQ(preset.displayName(), QLatin1String(c.name));
        EXPECT_EQ(preset.iconName(), QLatin1String(c.icon));
        // Flattened to "key:label" strings so that order, keys and labels are compared at once and
        // a mismatch prints readably.
        QStringList fields;
        for (const ExportFieldDescriptor &field : preset.fields())
            fields.push_back(ExportFieldDescriptor::rawValue(field.key) + u':' + field.label);
        EXPECT_EQ(fields, c.fields);
    }
    // The lookup wants the exact raw value: other letter case, a trailing space, an empty string
    // and a partial name find nothing.
    for (const char *other : {"Obsidian", "bear ", "", "custom"})
        EXPECT_FALSE(ExportPreset::fromRawValue(QLatin1String(other))) << other;
    EXPECT_EQ(ExportPreset(ExportPreset::drafts).fields().front().placeholder,
              QStringLiteral("Tags, comma-separated (e.g. work, imported)"));
}

TEST(ExportPreset, TemplatesKeepThePlaceholdersAndEncodeTheFields)
{
    struct Case {
        ExportPreset preset;
        const char *vault;
        const char *folder;
        const char *tags;
        const char *expected; // nullptr: no template
    };
    // Fields are trimmed, and blank ones leave out their parameter. For Obsidian a folder turns
    // name={title} into file=folder/{title}: "Notes/Inbox/" loses its last slash and gets one back
    // before the title, and "a//" becomes "a/" plus "/{title}". Drafts splits its tags at commas
    // and drops blank parts, so " a, ,b " gives &tag=a&tag=b, while Bear passes the list on as one
    // value. Antinote ignores all three fields.
    const Case cases[] = {
        {ExportPreset::obsidian, "Work", "Notes/Inbox/", nullptr,
         "obsidian://new?vault=Work&file=Notes/Inbox/{title}&content={content}&overwrite&silent"},
        {ExportPreset::obsidian, "   ", nullptr, nullptr,
         "obsidian://new?name={title}&content={content}&overwrite&silent"},
        // Only one trailing slash goes.
        {ExportPreset::obsidian, nullptr, "a//", nullptr,
         "obsidian://new?file=a//{title}&content={content}&overwrite&silent"},
        // "&", "=" and "+" in a value stay part of it.
        {ExportPreset::obsidian, "R&D", "a=b+c", nullptr,
         "obsidian://new?vault=R%26D&file=a%3Db%2Bc/{title}&content={content}&overwrite&silent"},
        {ExportPreset::obsidian, "Caf\xc3\xa9 #1", nullptr, nullptr,
         "obsidian://new?vault=Caf%C3%A9%20%231&name={title}&content={content}&overwrite&silent"},
        {ExportPreset::iaWriter, nullptr, nullptr, nullptr,
         "ia-writer://new?path=/{title}.md&text={content}&new-window=true"},
        {ExportPreset::iaWriter, nullptr, " /Locations/iCloud/ ", nullptr,
         "ia-writer://new?path=/Locations/iCloud/{title}.md&text={content}&new-window=true"},
        {ExportPreset::bear, nullptr, nullptr, " work, notes ",
         "bear://x-callback-url/create?title={title}&text={content}&tags=work,%20notes&open_note=no"},
        {ExportPreset::bear, nullptr, nullptr, "R&D",
         "bear://x-callback-url/create?title={title}&text={content}&tags=R%26D&open_note=no"},
        {ExportPreset::bear, nullptr, nullptr, "\n",
         "bear://x-callback-url/create?title={title}&text={content}&open_note=no"},
        {ExportPreset::drafts, nullptr, nullptr, " a, ,b ", "drafts://x-callback-url/create?text={content}&tag=a&tag=b"},
        {ExportPreset::drafts, nullptr, nullptr, ",", "drafts://x-callback-url/create?text={content}"},
        {ExportPreset::drafts, nullptr, nullptr, "x&y,\ta b\t", "drafts://x-callback-url/create?text={content}&tag=x%26y&tag=a%20b"},
        {ExportPreset::antinote, "v", "f", "t",
         "antinote://x-callback-url/createNote?content=%23%20{title}%0A%0A{content}"},
        {ExportPreset::customFolder, "v", "f", "t", nullptr},
    };
    for (const Case &c : cases) {
        // The custom folder has no expected template, and a null pointer must not be streamed into
        // the trace.
        SCOPED_TRACE(c.expected ? c.expected : "none");
        EXPECT_EQ(c.preset.urlTemplate(text(c.vault), text(c.folder), text(c.tags)), text(c.expected));
    }
}

// Missing and blank input give the same result, so callers have one case to check for "not set".
// White space inside the text is kept.
TEST(ExportText, NonEmptyTrimmedDropsWhiteSpaceAndNothingElse)
{
    EXPECT_EQ(ExportText::nonEmptyTrimmed(std::nullopt), std::nullopt);
    EXPECT_EQ(ExportText::nonEmptyTrimmed(QStringLiteral(" \t\n ")), std::nullopt);
    EXPECT_EQ(ExportText::nonEmptyTrimmed(QStringLiteral("\n a b \r\n")), QStringLiteral("a b"));
}

// The percent sign is escaped as well, so text that is already encoded gets encoded a second time
// and must be passed in raw. Escaped braces keep a field value such as "{title}" from acting as a
// placeholder when the template is filled later.
TEST(ExportText, QueryValuesEscapeWhatWouldEndOrChangeAValue)
{
    EXPECT_EQ(ExportText::queryValue(QStringLiteral("a&b=c+d e#f{title}%")),
              QStringLiteral("a%26b%3Dc%2Bd%20e%23f%7Btitle%7D%25"));
    // Slashes and commas stay readable, which is what lets the templates above contain
    // file=Notes/Inbox/ and tags=work,%20notes.
    EXPECT_EQ(ExportText::queryValue(QStringLiteral("-._~!$'()*,;:@/?")), QStringLiteral("-._~!$'()*,;:@/?"));
}

// After a heading all blank lines go; before one, a single blank line goes and a longer run left
// over shrinks to one. Three blank lines before "## H" thus become two, then one. Runs between
// ordinary lines shrink as well, keeping the first blank line with its spaces. A carriage return
// does not count as blank, so the "\r" line stays.
TEST(ExportText, BearAdaptationTightensBlankLinesAroundHeadings)
{
    struct Case {
        QStringList lines;
        QStringList expected;
    };
    const Case cases[] = {
        {{"Intro", "", "", "# Head", "", "", "Text"}, {"Intro", "", "# Head", "Text"}},
        // Only one blank line before a heading goes; the run then shrinks.
        {{"a", "", "", "", "## H"}, {"a", "", "## H"}},
        // Blank lines hold only horizontal white space.
        {{"# H", " \t\u00a0", "x", "  ", "\u3000", "y"}, {"# H", "x", "  ", "y"}},
        // A line with a space before its "#" is no heading.
        {{"a", "", " # not", "", "b"}, {"a", "", " # not", "", "b"}},
        {{"# H", "", "# I", "", ""}, {"# H", "# I"}},
        {{"# only"}, {"# only"}},
        {{"x", "\r", "# H"}, {"x", "\r", "# H"}},
    };
    for (const Case &c : cases) {
        // Joining adds no newline at the end, so a text that ends in a line break is written with
        // an empty last string.
        const QString markdown = c.lines.join(u'\n');
        SCOPED_TRACE(markdown.toStdString());
        EXPECT_EQ(ExportText::adaptMarkdownForFlavor(markdown, 3), c.expected.join(u'\n'));
    }
    // Has a heading, a long blank run and a final newline, all of which flavour 3 could alter. The
    // other flavours, unknown numbers included, must return it unchanged.
    const QString untouched = QStringLiteral("# H\n\n\n\nText\n");
    for (const int flavor : {0, 1, 2, 4, -1})
        EXPECT_EQ(ExportText::adaptMarkdownForFlavor(untouched, flavor), untouched);
    EXPECT_EQ(ExportText::adaptMarkdownForFlavor(QString(), 3), QString());
    // A single final newline after ordinary text is kept, unlike the blank lines that follow a
    // heading at the end.
    EXPECT_EQ(ExportText::adaptMarkdownForFlavor(QStringLiteral("a\n"), 3), QStringLiteral("a\n"));
}

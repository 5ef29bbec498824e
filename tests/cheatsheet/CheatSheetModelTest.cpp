/*
 * Builds cheat sheet pages from stored settings and checks their sections, example lines, preview
 * rows, JSON form and the model's change signal. Most tests write settings first and then call
 * page(), which reads them anew each time and keeps nothing between calls. Two tests keep a live
 * CheatSheetModel instead and count its signals as settings change. Prefixes reach a page by two
 * ways: those of built-in kinds from the mapping passed to page(), those of custom callouts from
 * the stored mapping.
 */
#include "cheatsheet/CheatSheetBuilder.h"
#include "cheatsheet/CheatSheetJson.h"
#include "cheatsheet/CheatSheetModel.h"
#include "platform/Settings.h"
#include "vault/WindowContext.h"

#include "TempSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

using namespace tessaly;

namespace {

using Row = CheatSheetPreviewRow;

// The stored value is a JSON array of kind names that are off, so an empty array turns every kind
// on.
const QString allEnabled = QStringLiteral("[]");

// Tests start with no stored values of their own, which means the default kinds: six sections,
// with both syntax features off.
class CheatSheetModelTest : public test::TempSettingsTest {
protected:
    // Every kind enabled and both syntax features on, unless a test says otherwise.
    void enableEverything()
    {
        settings->setString(QStringLiteral("disabledPrefixes"), allEnabled);
        settings->setBool(QStringLiteral("multiLineBlocksDisabled"), false);
        settings->setBool(QStringLiteral("inlineFormattingDisabled"), false);
    }

    // Storing "prefixMapping" alone does not move the built-in prefixes here; a test that wants
    // them moved has to pass the mapping as well.
    CheatSheetPage page(const PrefixMapping &mapping = PrefixMapping::defaults()) const
    {
        return CheatSheetBuilder::build(CheatSheetInputs::read(*settings, mapping));
    }

    static QStringList titles(const CheatSheetPage &page)
    {
        QStringList out;
        for (const CheatSheetSection &section : page.sections)
            out.append(section.title);
        return out;
    }

    // Points into the given page, so the page must be kept in a variable for as long as the result
    // is used. A section that is not on the page gives null, which callers check before use.
    static const CheatSheetSection *section(const CheatSheetPage &page, const QString &title)
    {
        for (const CheatSheetSection &section : page.sections) {
            if (section.title == title)
                return &section;
        }
        return nullptr;
    }

    // Keeps the page's order but leaves out the texts in between, so an index into the result
    // counts examples only.
    static QList<CheatSheetExample> examples(const CheatSheetSection &section)
    {
        QList<CheatSheetExample> out;
        for (const CheatSheetElement &element : section.elements) {
            if (element.kind == CheatSheetElement::Kind::example)
                out.append(element.example);
        }
        return out;
    }

    // The counterpart of examples: the sentences of a section in order, each with its runs joined
    // to plain text.
    static QStringList texts(const CheatSheetSection &section)
    {
        QStringList out;
        for (const CheatSheetElement &element : section.elements) {
            if (element.kind == CheatSheetElement::Kind::text)
                out.append(element.text.text());
        }
        return out;
    }

    // The store writes the whole list, so the built-in callouts have to be part of it. A second
    // call replaces the custom callouts of the first.
    void setCustomCallouts(const QList<CalloutDefinition> &custom)
    {
        QList<CalloutDefinition> all = CalloutDefinition::builtInDefaults();
        all.append(custom);
        CalloutStore(all).save(*settings);
    }
};

// The disabled text is stored exactly as given, so a case can also hold something that is not a
// valid list.
struct SectionCase {
    const char *disabled; // nullptr: not stored
    bool syntaxOn;
    QStringList titles;
};

TEST_F(CheatSheetModelTest, SectionsFollowTheDisabledKindsAndSyntaxSwitches)
{
    // What a missing or unreadable list gives when the syntax features are off.
    const QStringList defaults{"Line Prefixes", "Headings & Sections", "Tasks & Completions",
                               "Highlights, Questions & Quotes", "Lists", "Media"};
    const QStringList all{"Line Prefixes", "Headings & Sections", "Tasks & Completions", "Highlights, Questions & Quotes",
                          "Lists", "Inline Formatting", "Multi-Line Blocks", "Timers", "Code", "Math", "Tables", "Media",
                          "Move", "Find & Replace", "Comments & Breaks"};
    // Gives the full list with one title replaced, or left out if the new title is empty. The old
    // title has to be in the list, since the index is used unchecked.
    const auto allBut = [&all](const QString &from, const QString &to) {
        QStringList titles = all;
        const qsizetype at = titles.indexOf(from);
        if (to.isEmpty())
            titles.removeAt(at);
        else
            titles[at] = to;
        return titles;
    };
    // Broken JSON and an array with an entry that is not a string count as if nothing were stored.
    // A section stays while one of its kinds is on: without "task" the title "Tasks & Completions"
    // remains, and it goes only when "completion" is off too. The media kind is stored as "image",
    // so "media" turns nothing off.
    const QList<SectionCase> cases{
        {nullptr, false, defaults},
        {"not json", false, defaults},
        {"[\"code\", null]", false, defaults},
        {"[]", true, all},
        {"[\"timer\"]", true, allBut("Timers", "Looping Timers")},
        {"[\"loopingTimer\"]", true, all},
        {"[\"comment\"]", true, allBut("Comments & Breaks", "Breaks")},
        {"[\"hardBreak\"]", true, allBut("Comments & Breaks", "Comments")},
        {"[\"comment\",\"hardBreak\"]", true, allBut("Comments & Breaks", QString())},
        {"[\"image\"]", true, allBut("Media", QString())},
        {"[\"media\"]", true, all},
        {"[\"question\"]", true, allBut("Highlights, Questions & Quotes", "Highlights & Quotes")},
        {"[\"highlight\"]", true, allBut("Highlights, Questions & Quotes", "Questions & Quotes")},
        {"[\"highlight\",\"question\",\"quotation\"]", true, allBut("Highlights, Questions & Quotes", QString())},
        {"[\"task\"]", true, all},
        {"[\"task\",\"completion\"]", true, allBut("Tasks & Completions", QString())},
        {"[\"bullet\",\"numbered\"]", true, allBut("Lists", QString())},
        // Callout is block-capable too: the twelve others are not enough.
        {"[\"task\",\"highlight\",\"question\",\"quotation\",\"bullet\",\"numbered\",\"code\",\"math\",\"timer\","
         "\"loopingTimer\",\"table\",\"comment\"]",
         true,
         {"Line Prefixes", "Headings & Sections", "Tasks & Completions", "Inline Formatting", "Multi-Line Blocks",
          "Media", "Move", "Find & Replace", "Breaks"}},
        {"[\"task\",\"highlight\",\"question\",\"quotation\",\"bullet\",\"numbered\",\"code\",\"math\",\"timer\","
         "\"loopingTimer\",\"table\",\"comment\",\"callout\"]",
         true,
         {"Line Prefixes", "Headings & Sections", "Tasks & Completions", "Inline Formatting", "Media", "Move",
          "Find & Replace", "Breaks"}},
    };
    // All cases share one settings store, so each one has to set or remove all three keys, or it
    // would inherit values from the case before.
    for (const SectionCase &c : cases) {
        SCOPED_TRACE(c.disabled ? c.disabled : "(none)");
        if (c.disabled)
            settings->setString(QStringLiteral("disabledPrefixes"), QString::fromUtf8(c.disabled));
        else
            settings->remove(QStringLiteral("disabledPrefixes"));
        // The stored switches say "disabled", the reverse of syntaxOn.
        settings->setBool(QStringLiteral("multiLineBlocksDisabled"), !c.syntaxOn);
        settings->setBool(QStringLiteral("inlineFormattingDisabled"), !c.syntaxOn);
        const CheatSheetPage built = page();
        EXPECT_EQ(built.title, QStringLiteral("Cheat Sheet"));
        EXPECT_EQ(titles(built), c.titles);
    }
}

// The section depends on the three built-in kinds alone. A custom callout with a prefix does not
// keep it on the page, though its row under Line Prefixes remains.
TEST_F(CheatSheetModelTest, TheCalloutSectionStaysAwayWithItsKindsEvenWithCustomCallouts)
{
    enableEverything();
    setCustomCallouts({CalloutDefinition(QStringLiteral("idea"), QStringLiteral("Idea"), QStringLiteral("lightbulb"),
                                         QStringLiteral("blue"), QStringLiteral("regular"), false, false)});
    settings->setString(QStringLiteral("prefixMapping"),
                        QStringLiteral("{\"callout:idea\":\"_\"}"));
    settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[\"highlight\",\"question\",\"quotation\"]"));
    const CheatSheetPage built = page();
    // Searching the joined titles finds the section under its shortened titles too, such as
    // "Highlights & Quotes".
    EXPECT_FALSE(titles(built).join(QLatin1Char('|')).contains(QStringLiteral("Quotes")));
    // The Line Prefixes row stays, whatever the kinds.
    const CheatSheetSection &prefixes = built.sections.first();
    bool listed = false;
    for (const CheatSheetElement &element : prefixes.elements)
        listed = listed || (element.prefixRow.callout && element.prefixRow.prefix == QStringLiteral("_"));
    EXPECT_TRUE(listed);
}

// The variant's type decides how the value is stored: none removes the key, a string is stored as
// a string, and anything else as a number.
struct FontCase {
    QVariant stored;
    double size;
};

TEST_F(CheatSheetModelTest, TheFontSizeIsHeldToTheZoomRange)
{
    // Sizes are held between 10 and 24, so -4 becomes 10 and 1e9 becomes 24. A missing value or
    // one of the wrong type is not converted: the string "20" gives the default of 15, not 20.
    const QList<FontCase> cases{{QVariant(), 15},   {20.0, 20},  {QStringLiteral("20"), 15}, {0.0, 10},
                                {-4.0, 10},         {1e9, 24},   {10.0, 10},                 {24.0, 24}};
    for (const FontCase &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // Removing the key matters, because the value of the previous case is still stored.
        if (!c.stored.isValid())
            settings->remove(QStringLiteral("renderedFontSize"));
        else if (c.stored.typeId() == QMetaType::QString)
            settings->setString(QStringLiteral("renderedFontSize"), c.stored.toString());
        else
            settings->setNumber(QStringLiteral("renderedFontSize"), c.stored.toDouble());
        const CheatSheetPage built = page();
        EXPECT_DOUBLE_EQ(built.fontSize, c.size);
        EXPECT_DOUBLE_EQ(built.titleSize(), c.size * 1.6);
    }
    // Checked against a plain number as well: 20 * 1.6 = 32.
    settings->setNumber(QStringLiteral("renderedFontSize"), 20);
    EXPECT_DOUBLE_EQ(page().titleSize(), 32);
}

TEST_F(CheatSheetModelTest, LinePrefixesListEnabledKindsCustomCalloutsAndPlainText)
{
    setCustomCallouts(
        {CalloutDefinition(QStringLiteral("idea"), QStringLiteral("Idea"), QStringLiteral("lightbulb"),
                           QStringLiteral("blue"), QStringLiteral("regular"), false, false),
         CalloutDefinition(QStringLiteral("warn"), QStringLiteral("Warn"), QStringLiteral("flag"), QStringLiteral("red"),
                           QStringLiteral("medium"), false, false)});
    // Only "idea" gets a prefix. "warn" is left without one to show what its row then says.
    PrefixMapping stored;
    ASSERT_TRUE(stored.setCalloutPrefix(QStringLiteral("_"), QStringLiteral("idea")));
    settings->setString(QStringLiteral("prefixMapping"), stored.rawValue());

    const CheatSheetPage built = page();
    const CheatSheetSection &prefixes = built.sections.first();
    EXPECT_EQ(prefixes.spacing, 4);
    QStringList rows;
    for (const CheatSheetElement &element : prefixes.elements) {
        // The sentences around the rows are elements of the same section and are checked
        // separately below.
        if (element.kind != CheatSheetElement::Kind::prefixRow)
            continue;
        const CheatSheetPrefixRow &row = element.prefixRow;
        rows.append(row.prefix + QLatin1Char(' ') + row.label + QLatin1Char(' ') + row.description);
    }
    // The enabled built-in kinds come first, then the custom callouts in stored order, then the
    // row for plain text. "Warn" has no prefix and shows "?", which here only looks like the
    // question's prefix.
    EXPECT_EQ(rows, QStringList({"# Heading Section header", "+ Task To-do item", "- Done Mark item complete",
                                 "! Highlight Important text", "? Question Question or uncertainty",
                                 "\" Quote Quotation", "* Bullet Bullet list item", "@ Media Media",
                                 "_ Idea Custom callout", "? Warn Custom callout", "T Text Plain paragraph"}));
    EXPECT_EQ(texts(prefixes),
              QStringList({"Start a line with a prefix character and a space.",
                           "Prefix a line with \\ to escape — the rest becomes plain text regardless of its first "
                           "character."}));
}

// The example index counts the examples of that section from 0, without the texts between them.
// Both line lists belong to the same example.
struct LinesCase {
    QString section;
    int example;
    QStringList defaultLines;
    QStringList changedLines;
};

TEST_F(CheatSheetModelTest, ExampleLinesAreWrittenInTheWindowsPrefixes)
{
    enableEverything();
    // Each of the listed kinds gets another character than it has by default, so no line with a
    // prefix in it can come out right by chance.
    const std::optional<PrefixMapping> changed = PrefixMapping::fromRawValue(QStringLiteral(
        R"m({"heading":"=","task":"[","completion":"]","highlight":"(","question":")","quotation":"'",)m"
        R"m("bullet":",","numbered":".","code":"{","image":"}","math":"<","timer":"_","loopingTimer":"|",)m"
        R"m("table":"#","move":"@","comment":"$","hardBreak":"%","stock":"`","find":"!"})m"));
    ASSERT_TRUE(changed && changed->isValid());

    // Prefixes change wherever they occur in a line, not only at its start: "- !server" becomes "]
    // (server" and "> +milk | Today" becomes "@ [milk | Today". The lone character that closes a
    // block changes with the one that opens it. The "|" between cells or arguments and the
    // asterisks of inline formatting are not prefixes and stay.
    const QList<LinesCase> cases{
        {"Headings & Sections", 0, {"# Shopping", "+ Buy milk", "+ Buy eggs", "", "# Work", "+ Send report"},
         {"= Shopping", "[ Buy milk", "[ Buy eggs", "", "= Work", "[ Send report"}},
        {"Tasks & Completions", 0, {"+ Buy groceries", "+ Call dentist", "- groceries"},
         {"[ Buy groceries", "[ Call dentist", "] groceries"}},
        {"Tasks & Completions", 1, {"! Server is down", "- !server"}, {"( Server is down", "] (server"}},
        {"Highlights, Questions & Quotes", 0,
         {"! Don't forget passport", "? Is the flight on time?", "\" Better late than never"},
         {"( Don't forget passport", ") Is the flight on time?", "' Better late than never"}},
        {"Lists", 0, {"* First item", "  * Nested item", "% Step one", "% Step two"},
         {", First item", "  , Nested item", ". Step one", ". Step two"}},
        {"Inline Formatting", 0,
         {"This has *italic* text", "This has **bold** text", "This has ***both*** styles", "Escape with \\*literal\\*"},
         {"This has *italic* text", "This has **bold** text", "This has ***both*** styles", "Escape with \\*literal\\*"}},
        {"Multi-Line Blocks", 0, {"+", "Buy milk", "Call dentist", "+"}, {"[", "Buy milk", "Call dentist", "["}},
        {"Multi-Line Blocks", 1, {"+ Shopping List", "Milk", "Eggs", "Bread", "+"},
         {"[ Shopping List", "Milk", "Eggs", "Bread", "["}},
        {"Timers", 0, {": 5m", ": 1hr 30min", ": 90s", ": 5"}, {"_ 5m", "_ 1hr 30min", "_ 90s", "_ 5"}},
        {"Timers", 1, {": 25m work, 5m break"}, {"_ 25m work, 5m break"}},
        {"Timers", 2, {"; 25m focus, 5m break"}, {"| 25m focus, 5m break"}},
        {"Code", 0, {"` let x = 42"}, {"{ let x = 42"}},
        {"Code", 1, {"`swift", "let x = 42", "print(x)", "`"}, {"{swift", "let x = 42", "print(x)", "{"}},
        {"Math", 0, {"= 2 + 2", "= sqrt(144)", "= 100 km to mi"}, {"< 2 + 2", "< sqrt(144)", "< 100 km to mi"}},
        {"Tables", 0, {"&", "Name | Score | Grade", "Ada | 95 | A", "Ben | 87 | B+", "&"},
         {"#", "Name | Score | Grade", "Ada | 95 | A", "Ben | 87 | B+", "#"}},
        {"Tables", 1, {"&results", "Team | Wins | Losses", "East | 8 | 4", "&"},
         {"#results", "Team | Wins | Losses", "East | 8 | 4", "#"}},
        {"Media", 0, {"@ path/to/image.png", "@ https://example.com/photo.jpg", "@ presentation.mp4"},
         {"} path/to/image.png", "} https://example.com/photo.jpg", "} presentation.mp4"}},
        {"Move", 0, {"# Inbox", "+ Buy milk", "+ Write report", "", "# Today", "> +milk | Today"},
         {"= Inbox", "[ Buy milk", "[ Write report", "", "= Today", "@ [milk | Today"}},
        {"Move", 1, {"# Backlog", "+ Build feature", "", "# Active", "> Backlog"},
         {"= Backlog", "[ Build feature", "", "= Active", "@ Backlog"}},
        {"Find & Replace", 0, {"+ Buy groceries", "+ Call dentist", "^ groceries | vegetables"},
         {"[ Buy groceries", "[ Call dentist", "! groceries | vegetables"}},
        {"Find & Replace", 1, {"+ Call", "! Call is at 3pm", "^ +call | Call doctor"},
         {"[ Call", "( Call is at 3pm", "! [call | Call doctor"}},
        {"Comments & Breaks", 0, {"+ Buy milk", "/ Check if store is open first", "+ Pick up package"},
         {"[ Buy milk", "$ Check if store is open first", "[ Pick up package"}},
        {"Comments & Breaks", 1, {"# Old Section", "+ Old task", "~", "+ Fresh start"},
         {"= Old Section", "[ Old task", "%", "[ Fresh start"}},
    };
    // Both pages are built from the same settings, so any difference between them comes from the
    // mapping.
    const CheatSheetPage defaults = page();
    const CheatSheetPage moved = page(*changed);
    for (const LinesCase &c : cases) {
        SCOPED_TRACE((c.section + QLatin1Char(' ') + QString::number(c.example)).toStdString());
        const CheatSheetSection *before = section(defaults, c.section);
        const CheatSheetSection *after = section(moved, c.section);
        // Stops the test before either pointer is read; the next check does the same for the
        // index.
        ASSERT_TRUE(before && after);
        ASSERT_GT(examples(*before).size(), c.example);
        const CheatSheetExample example = examples(*before).at(c.example);
        EXPECT_EQ(example.lines, c.defaultLines);
        EXPECT_EQ(examples(*after).at(c.example).lines, c.changedLines);
        // Previews are fixed: the same rows under either mapping.
        std::vector<Row> movedPreview = examples(*after).at(c.example).preview;
        // The loop below reads both previews by one index, so their lengths have to agree first.
        ASSERT_EQ(example.preview.size(), movedPreview.size());
        for (size_t i = 0; i < movedPreview.size(); ++i)
            EXPECT_EQ(CheatSheetJson::previewRow(example.preview.at(i)), CheatSheetJson::previewRow(movedPreview.at(i)));
    }
}

// Holds the expected answers of three builder functions for one set of disabled kinds: the target
// of the typed completion example, the first kind a find can be limited to, and the two kinds its
// example contrasts. An empty value means that no kind is left for that role.
struct TargetCase {
    QStringList disabled;
    std::optional<ItemType> sample;
    std::optional<ItemType> firstFind;
    std::optional<std::pair<ItemType, ItemType>> pair;
};

TEST_F(CheatSheetModelTest, TargetKindsComeFromTheEnabledKindsInTheirListOrder)
{
    // The kinds a typed completion can name besides task, in the order they are tried. Task is
    // never the sample, so with all of these off there is none.
    const QStringList completionOthers{"highlight", "question", "quotation", "bullet", "media", "numbered", "code",
                                       "math", "timer", "loopingTimer", "table", "heading"};
    QStringList allButTaskAndHeading = completionOthers;
    allButTaskAndHeading.removeAll(QStringLiteral("heading"));
    QStringList allButQuotation = completionOthers;
    allButQuotation.removeAll(QStringLiteral("quotation"));
    // The kinds a find can be limited to. The pair takes the first two that are still on, so one
    // remaining kind is not enough.
    QStringList findAll{"task", "highlight", "question", "quotation", "bullet", "numbered", "heading"};
    QStringList findAllButNumbered = findAll;
    findAllButNumbered.removeAll(QStringLiteral("numbered"));
    // The last two cases show that the lists differ. With all find kinds off, highlight, question,
    // quotation and bullet are gone from the completion list, and media is the next in line; media
    // is no find target, so the other two answers stay empty. Leaving numbered on gives a first
    // find target but still no pair, and media still comes before it as the sample.
    const QList<TargetCase> cases{
        {{}, ItemType::highlight, ItemType::task, std::pair{ItemType(ItemType::task), ItemType(ItemType::highlight)}},
        {{"task"}, ItemType::highlight, ItemType::highlight,
         std::pair{ItemType(ItemType::highlight), ItemType(ItemType::question)}},
        // Only task among the completion targets: no typed example.
        {completionOthers, std::nullopt, ItemType::task, std::nullopt},
        {allButTaskAndHeading, ItemType::heading, ItemType::task,
         std::pair{ItemType(ItemType::task), ItemType(ItemType::heading)}},
        {allButQuotation, ItemType::quotation, ItemType::task,
         std::pair{ItemType(ItemType::task), ItemType(ItemType::quotation)}},
        {findAll, ItemType::media, std::nullopt, std::nullopt},
        {findAllButNumbered, ItemType::media, ItemType::numbered, std::nullopt},
    };
    for (const TargetCase &c : cases) {
        SCOPED_TRACE(c.disabled.join(QLatin1Char(',')).toStdString());
        QSet<ItemType> disabled;
        // The lists above say "media", but the raw name of that type is "image". The result is
        // dereferenced at once, so each name in a case has to be a known one.
        for (const QString &name : c.disabled)
            disabled.insert(*ItemType::fromRawValue(name == QStringLiteral("media") ? QStringLiteral("image") : name));
        EXPECT_EQ(CheatSheetBuilder::sampleCompletionTarget(disabled), c.sample);
        EXPECT_EQ(CheatSheetBuilder::firstFindTarget(disabled), c.firstFind);
        EXPECT_EQ(CheatSheetBuilder::findTargetPair(disabled), c.pair);
    }
}

TEST_F(CheatSheetModelTest, TypedExamplesFollowTheChosenKinds)
{
    enableEverything();
    // Replaces the empty list stored by enableEverything. With task and highlight off, question
    // moves up to first place and quotation to second in both kinds of example.
    settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[\"task\",\"highlight\"]"));
    const CheatSheetPage built = page();
    const CheatSheetSection *tasks = section(built, QStringLiteral("Tasks & Completions"));
    ASSERT_TRUE(tasks);
    EXPECT_EQ(examples(*tasks).at(1).lines, QStringList({"? Server is down", "- ?server"}));
    EXPECT_EQ(examples(*tasks).at(1).preview.at(0).text, QStringLiteral("(question removed)"));
    // The sentence lists only prefixes of kinds that are on, so "+" and "!" are missing.
    EXPECT_EQ(texts(*tasks).last(),
              QStringLiteral("The prefix after - targets that type. Works with ? \" * @ % ` = : ; & #."));

    const CheatSheetSection *find = section(built, QStringLiteral("Find & Replace"));
    ASSERT_TRUE(find);
    const QList<CheatSheetExample> finds = examples(*find);
    ASSERT_EQ(finds.size(), 2);
    EXPECT_EQ(finds.at(0).lines, QStringList({"? Buy groceries", "? Call dentist", "^ groceries | vegetables"}));
    // The preview shows the text after the replacement, while the example's lines keep
    // "groceries". As the item is now a question, it is drawn as a callout card and not as a task.
    EXPECT_EQ(CheatSheetJson::previewRow(finds.at(0).preview.at(0)),
              QStringLiteral(R"({"row":"calloutCard","text":"Buy vegetables","calloutId":"question",)"
                             R"("symbol":"questionmark.circle.fill","palette":"purple","weight":"regular","italic":true})"));
    // Both items contain the word "call", and the "?" typed after "^" is what keeps the quote out
    // of the replacement.
    EXPECT_EQ(finds.at(1).lines, QStringList({"? Call", "\" Call is at 3pm", "^ ?call | Call doctor"}));
    EXPECT_EQ(texts(*find).last(),
              QStringLiteral("The ? after ^ limits replacement to question items only — the quote is unchanged."));
}

// The number of cards is also the number of example lines, one for each enabled kind.
struct CalloutSentenceCase {
    QStringList disabled;
    QString sentence;
    int cards;
};

TEST_F(CheatSheetModelTest, TheCalloutSentenceJoinsTheEnabledKinds)
{
    // Three parts are joined with commas and a final "and", two with "and" alone, and a single one
    // stands by itself.
    const QList<CalloutSentenceCase> cases{
        {{}, "Use ! for important callouts, ? for open questions, and \" for citations.", 3},
        {{"question"}, "Use ! for important callouts and \" for citations.", 2},
        {{"highlight", "quotation"}, "Use ? for open questions.", 1},
    };
    for (const CalloutSentenceCase &c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        settings->setString(QStringLiteral("disabledPrefixes"),
                            QStringLiteral("[\"") + c.disabled.join(QStringLiteral("\",\"")) + QStringLiteral("\"]"));
        // Joining an empty list above would give [""], a list holding one empty name, so that case
        // is stored as a plain empty array instead.
        if (c.disabled.isEmpty())
            settings->setString(QStringLiteral("disabledPrefixes"), allEnabled);
        const CheatSheetPage built = page();
        // The index holds for every case here: the three sections before it are on by default, and
        // at least one of the three callout kinds is left on.
        const CheatSheetSection &callouts = built.sections.at(3);
        EXPECT_EQ(callouts.elements.first().text.text(), c.sentence);
        EXPECT_EQ(int(examples(callouts).first().preview.size()), c.cards);
        EXPECT_EQ(examples(callouts).first().lines.size(), c.cards);
    }
}

// Being first is decided by the stored order, not by who has a prefix. If the first custom callout
// has none, the second does not take its place.
TEST_F(CheatSheetModelTest, OnlyTheFirstCustomCalloutWithAPrefixIsTaught)
{
    enableEverything();
    const CalloutDefinition first(QStringLiteral("a1"), QStringLiteral("Big Idea"), QStringLiteral("lightbulb"),
                                  QStringLiteral("nope"), QStringLiteral("bold"), true, false);
    const CalloutDefinition second(QStringLiteral("b2"), QStringLiteral("Second"), QStringLiteral("flag"),
                                   QStringLiteral("red"), QStringLiteral("medium"), false, false);
    setCustomCallouts({first, second});
    // Only the second has a prefix: no custom part.
    settings->setString(QStringLiteral("prefixMapping"), QStringLiteral("{\"callout:b2\":\"_\"}"));
    // The one example left is the built-in one.
    EXPECT_EQ(examples(page().sections.at(3)).size(), 1);

    settings->setString(QStringLiteral("prefixMapping"), QStringLiteral("{\"callout:a1\":\"_\"}"));
    const CheatSheetPage built = page();
    const CheatSheetSection &callouts = built.sections.at(3);
    ASSERT_EQ(examples(callouts).size(), 2);
    const CheatSheetExample custom = examples(callouts).at(1);
    // The name is put into the sentence in lower case: "Big Idea" gives "Example big idea item".
    EXPECT_EQ(custom.lines, QStringList({"_ Example big idea item"}));
    // Its own definition; an unknown palette falls back to amber and any
    // weight but "medium" is regular.
    EXPECT_EQ(CheatSheetJson::previewRow(custom.preview.at(0)),
              QStringLiteral(R"({"row":"calloutCard","text":"Example big idea item","calloutId":"a1",)"
                             R"("symbol":"lightbulb","palette":"amber","weight":"regular","italic":true})"));
    EXPECT_EQ(texts(callouts),
              QStringList({"Use ! for important callouts, ? for open questions, and \" for citations.",
                           "Custom callouts work the same way:",
                           "Define custom callouts in Settings. They support blocks and completions too."}));
}

TEST_F(CheatSheetModelTest, BuiltInCalloutsPreviewWithTheirConstantDefinitions)
{
    enableEverything();
    // Saves a highlight callout with another name, icon and colour. The preview below still has
    // the original symbol and palette, so stored edits of a built-in callout do not reach the
    // page.
    CalloutStore store = CalloutStore::defaultStore();
    CalloutDefinition edited = CalloutDefinition::highlight();
    edited.setName(QStringLiteral("Renamed"));
    edited.setIcon(QStringLiteral("flag"));
    edited.setPaletteColorId(QStringLiteral("green"));
    store.update(edited);
    store.save(*settings);
    const CheatSheetExample callouts = examples(page().sections.at(3)).first();
    EXPECT_EQ(CheatSheetJson::previewRow(callouts.preview.at(0)),
              QStringLiteral(R"({"row":"calloutCard","text":"Don't forget passport","calloutId":"highlight",)"
                             R"("symbol":"exclamationmark.triangle.fill","palette":"amber","weight":"medium","italic":false})"));
}

// Each row ends in a number that depends on the kind: the nesting level, from 0, for a bullet, and
// the position, from 1, for a numbered item.
struct ListCase {
    QStringList disabled;
    QStringList lines;
    QStringList rows;
};

// Nested lines carry their indentation in front of the prefix, where the
// parser reads the nesting level from.
TEST_F(CheatSheetModelTest, ListExamplesIndentInFrontOfThePrefix)
{
    // With both kinds on, the example has two lines of each. With one kind off, the other fills
    // the example alone. Two spaces make one level, so the four in front of "Deep nested" give
    // level 2, and the line after it returns to level 0.
    const QList<ListCase> cases{
        {{}, {"* First item", "  * Nested item", "% Step one", "% Step two"},
         {"bullet First item 0", "bullet Nested item 1", "numbered Step one 1", "numbered Step two 2"}},
        {{"numbered"}, {"* First item", "  * Nested item", "    * Deep nested", "* Second item"},
         {"bullet First item 0", "bullet Nested item 1", "bullet Deep nested 2", "bullet Second item 0"}},
        {{"bullet"}, {"% Step one", "% Step two", "% Step three"},
         {"numbered Step one 1", "numbered Step two 2", "numbered Step three 3"}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.disabled.join(QLatin1Char(',')).toStdString());
        // Stores the first name only, which is enough because no case disables more than one kind.
        settings->setString(QStringLiteral("disabledPrefixes"),
                            c.disabled.isEmpty() ? allEnabled
                                                 : QStringLiteral("[\"") + c.disabled.first() + QStringLiteral("\"]"));
        const CheatSheetPage built = page();
        const CheatSheetSection *lists = section(built, QStringLiteral("Lists"));
        ASSERT_TRUE(lists);
        const CheatSheetExample example = examples(*lists).first();
        EXPECT_EQ(example.lines, c.lines);
        QStringList rows;
        for (const Row &row : example.preview) {
            const bool isBullet = row.kind == Row::Kind::bullet;
            rows.append(QString(isBullet ? "bullet " : "numbered ") + row.text + QLatin1Char(' ') +
                        QString::number(isBullet ? row.level : row.number));
        }
        EXPECT_EQ(rows, c.rows);
        // Only the end is compared, because the start of the sentence depends on which kinds are
        // on.
        EXPECT_TRUE(texts(*lists).first().endsWith(QStringLiteral(". Indent 2 spaces per level for nesting.")));
    }
}

TEST_F(CheatSheetModelTest, TableRowsAndTheirDescriptionUseThePipe)
{
    enableEverything();
    const CheatSheetPage built = page();
    const CheatSheetSection *tables = section(built, QStringLiteral("Tables"));
    ASSERT_TRUE(tables);
    // A reference into the page, which stays valid because the page is held in a variable.
    const CheatSheetText &description = tables->elements.first().text;
    EXPECT_EQ(description.text(), QStringLiteral("Create data tables with &. The first line defines column headers "
                                                 "(separated by |), and subsequent lines are data rows."));
    // The joined text reads the same whether or not the "|" is marked as a pipe, so the mark is
    // looked for in the JSON, where exactly one run may carry it.
    EXPECT_EQ(CheatSheetJson::element(tables->elements.first()).count(QStringLiteral(R"("pipe":true)")), 1);
    EXPECT_EQ(texts(*tables).at(1), QStringLiteral("Named tables use &name to add a label:"));
    // The name after "&" becomes the title, and the header line is kept apart from the one data
    // row.
    EXPECT_EQ(CheatSheetJson::previewRow(examples(*tables).at(1).preview.at(0)),
              QStringLiteral(R"({"row":"table","title":"results","headers":["Team","Wins","Losses"],)"
                             R"("rows":[["East","8","4"]]})"));
}

TEST_F(CheatSheetModelTest, TheModelRebuildsOnItsSevenKeysAndTheWindowsMappingOnly)
{
    CheatSheetModel model(*settings, PrefixMapping::defaults());
    // Connected after the model has built its first page, so the count starts at 0 and covers
    // changes only.
    QSignalSpy spy(&model, &CheatSheetModel::pageChanged);
    // Three settings that the page does not use, none of which may cause a rebuild.
    settings->setBool(QStringLiteral("showTextPane"), false);
    settings->setNumber(QStringLiteral("editorFontSize"), 18);
    settings->setString(QStringLiteral("copyFormat"), QStringLiteral("plain"));
    EXPECT_EQ(spy.count(), 0);
    // Setting a mapping equal to the current one must stay silent too.
    model.setPrefixMapping(PrefixMapping::defaults());
    EXPECT_EQ(spy.count(), 0);

    settings->setString(QStringLiteral("disabledPrefixes"), allEnabled);
    EXPECT_EQ(spy.count(), 1);
    // All kinds are on now, but inline formatting and multi-line blocks are still off by default:
    // 15 - 2 = 13.
    EXPECT_EQ(model.page().sections.size(), 13);
    settings->setBool(QStringLiteral("multiLineBlocksDisabled"), false);
    settings->setBool(QStringLiteral("inlineFormattingDisabled"), false);
    EXPECT_EQ(model.page().sections.size(), 15);
    settings->setNumber(QStringLiteral("renderedFontSize"), 20);
    EXPECT_DOUBLE_EQ(model.page().titleSize(), 32);
    settings->setString(QStringLiteral("renderedFontFamily"), QStringLiteral("Serif"));
    EXPECT_EQ(model.page().fontFamily, QStringLiteral("Serif"));
    // Saving the whole list of callouts counts as a single change.
    setCustomCallouts({CalloutDefinition(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("flag"),
                                         QStringLiteral("red"), QStringLiteral("medium"), false, false)});
    settings->setString(QStringLiteral("prefixMapping"), QStringLiteral("{\"callout:x\":\"_\"}"));
    // One signal for each key: disabled kinds, the two syntax switches, font size, font family,
    // callouts and the stored mapping.
    EXPECT_EQ(spy.count(), 7);

    PrefixMapping mapping;
    // The window's mapping is set directly this time, without touching the settings, and gives the
    // eighth signal.
    ASSERT_TRUE(mapping.setPrefix(QStringLiteral("["), ItemType::task));
    model.setPrefixMapping(mapping);
    EXPECT_EQ(spy.count(), 8);
    // The first element of the section is its description, so the example is at index 1, and its
    // second line is the task.
    EXPECT_EQ(model.page().sections.at(1).elements.at(1).example.lines.at(1), QStringLiteral("[ Buy milk"));
}

TEST_F(CheatSheetModelTest, AnEditOfTheStoredMappingBuildsThePageOnce)
{
    // The window follows the stored mapping from a connection made before
    // the model's, as the window's context does; the model then hears of
    // the edit twice, as the window's mapping and as its own key.
    std::unique_ptr<CheatSheetModel> model;
    // Qt calls slots in the order they were connected, so this one runs before the model's own.
    // The model is still empty when the connection is made, and the lambda sees it later through
    // the reference; the check covers the time before.
    QObject::connect(settings.get(), &Settings::changed, [&](const QString &key) {
        if (key == QStringLiteral("prefixMapping") && model)
            model->setPrefixMapping(WindowContext::storedPrefixMapping(*settings));
    });
    model = std::make_unique<CheatSheetModel>(*settings, PrefixMapping::defaults());
    QSignalSpy spy(model.get(), &CheatSheetModel::pageChanged);
    settings->setString(QStringLiteral("prefixMapping"), QStringLiteral("{\"task\":\"[\"}"));
    // The first notice already brings the page up to date, and the second finds nothing new and
    // must not signal again.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model->page().sections.at(1).elements.at(1).example.lines.at(1), QStringLiteral("[ Buy milk"));
    // A setting written again with the value it holds builds nothing.
    settings->setNumber(QStringLiteral("renderedFontSize"), 1e9);
    // The size 1e9 was already held to 24, so this write changes the stored number but not the
    // page. Of the two writes only the first counts, which makes 2 in all.
    settings->setNumber(QStringLiteral("renderedFontSize"), 24);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(CheatSheetModelTest, BadSettingsFallBackAndDataStaysVerbatim)
{
    // Each value is wrong in its own way: an object where an array belongs, an id that is a
    // number, JSON that breaks off, a bool for a font name and a string for a switch.
    settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("{\"task\":1}"));
    settings->setString(QStringLiteral("calloutDefinitions"), QStringLiteral("[{\"id\":3}]"));
    settings->setString(QStringLiteral("prefixMapping"), QStringLiteral("{\"task\":"));
    settings->setBool(QStringLiteral("renderedFontFamily"), true);
    settings->setString(QStringLiteral("multiLineBlocksDisabled"), QStringLiteral("no"));
    CheatSheetPage built = page();
    // The same six sections as with nothing stored, so no bad value disturbs the others.
    EXPECT_EQ(titles(built).size(), 6);
    EXPECT_TRUE(built.fontFamily.isEmpty());

    // Names that look like markup, a mnemonic, right-to-left text and a very
    // long name; two kinds on one prefix and prefixes beyond ASCII.
    const QString longName(10000, QLatin1Char('n'));
    const QStringList names{"<b>Bold</b>", "Tom & Jerry", QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd"), longName};
    QList<CalloutDefinition> custom;
    // The index serves as the id, so "callout:0" in the mapping below belongs to the first name.
    // The other three have no prefix.
    for (qsizetype i = 0; i < names.size(); ++i) {
        custom.append(CalloutDefinition(QString::number(i), names.at(i), QStringLiteral("<i>"), QStringLiteral("??"),
                                        QStringLiteral("medium"), false, false));
    }
    setCustomCallouts(custom);
    // Task and heading share one prefix here. The mapping is still read and used as it is, since
    // this test does not ask whether it is valid.
    settings->setString(QStringLiteral("prefixMapping"),
                        QString::fromUtf8(R"({"callout:0":"→","task":"é","heading":"é"})"));
    settings->setString(QStringLiteral("disabledPrefixes"), allEnabled);
    // Passed as an argument too, because the stored mapping alone would leave heading and task at
    // their default prefixes.
    built = page(*PrefixMapping::fromRawValue(settings->stringValue(QStringLiteral("prefixMapping")).value()));
    QStringList rows;
    for (const CheatSheetElement &element : built.sections.first().elements) {
        if (element.prefixRow.callout)
            rows.append(element.prefixRow.prefix + QLatin1Char(' ') + element.prefixRow.label);
    }
    // Names come through unescaped and uncut, with "?" in front of each callout that has no
    // prefix.
    EXPECT_EQ(rows, QStringList({QString::fromUtf8("→ <b>Bold</b>"), "? Tom & Jerry",
                                 QString::fromUtf8("? \u05e9\u05dc\u05d5\u05dd"), QStringLiteral("? ") + longName}));
    const CheatSheetSection *headings = section(built, QStringLiteral("Headings & Sections"));
    ASSERT_TRUE(headings);
    EXPECT_EQ(examples(*headings).first().lines.first(), QString::fromUtf8("é Shopping"));
    // Heading and task lines start alike, since both kinds were given the same character.
    EXPECT_EQ(examples(*headings).first().lines.at(1), QString::fromUtf8("é Buy milk"));
    const CheatSheetExample custom0 = examples(built.sections.at(3)).at(1);
    // Markup in a name is treated as plain letters, so lower case applies inside the tags as well:
    // "<b>Bold</b>" becomes "<b>bold</b>".
    EXPECT_EQ(custom0.lines, QStringList({QString::fromUtf8("→ Example <b>bold</b> item")}));

    // The whole page still writes as one line of valid JSON.
    const QString json = CheatSheetJson::page(built);
    EXPECT_FALSE(json.contains(QLatin1Char('\n')));
    QJsonParseError error;
    QJsonDocument::fromJson(json.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
}

TEST_F(CheatSheetModelTest, JsonNamesKindsByTheirRawNames)
{
    enableEverything();
    // The local variable hides the fixture's method from its own declaration on, so the call needs
    // this->.
    const QJsonObject page = QJsonDocument::fromJson(CheatSheetJson::page(this->page()).toUtf8()).object();
    EXPECT_EQ(page.value(QStringLiteral("title")).toString(), QStringLiteral("Cheat Sheet"));
    // The default font size of 15 times 1.6.
    EXPECT_EQ(page.value(QStringLiteral("titleSize")).toDouble(), 24);
    const QJsonArray sections = page.value(QStringLiteral("sections")).toArray();
    ASSERT_EQ(sections.size(), 15);
    const QJsonArray prefixes = sections.at(0).toObject().value(QStringLiteral("elements")).toArray();
    QStringList kinds;
    for (const QJsonValue &element : prefixes) {
        const QJsonObject object = element.toObject();
        // Plain text has no kind and is written with an explicit null. A missing key would be
        // undefined rather than null and give an empty string, so the comparison below would
        // notice it.
        if (object.value(QStringLiteral("element")) == QStringLiteral("prefixRow"))
            kinds.append(object.value(QStringLiteral("kind")).isNull() ? QStringLiteral("null")
                                                                      : object.value(QStringLiteral("kind")).toString());
    }
    // Nineteen kinds in the order of the rows, with "image" as the raw name of the media kind. The
    // null at the end is the row for plain text.
    EXPECT_EQ(kinds, QStringList({"heading", "task", "completion", "highlight", "question", "quotation", "bullet",
                                  "image", "numbered", "code", "math", "timer", "loopingTimer", "table", "stock", "move",
                                  "comment", "hardBreak", "find", "null"}));
    const QJsonObject headings = sections.at(1).toObject().value(QStringLiteral("elements")).toArray().at(0).toObject();
    // QJsonObject keeps its keys sorted, so this checks names and values but not the order in
    // which they were written. The run with the "#" also names the kind it stands for, while the
    // "text" beside the runs repeats the whole sentence as plain text.
    EXPECT_EQ(QJsonDocument(headings).toJson(QJsonDocument::Compact),
              QByteArray(R"({"element":"text","runs":[{"text":"Headings "},{"prefix":"heading","text":"#"},)"
                         R"({"text":" group everything below them into a section, until the next heading."}],)"
                         R"("style":"description","text":"Headings # group everything below them into a section, )"
                         R"(until the next heading."})"));
}

} // namespace

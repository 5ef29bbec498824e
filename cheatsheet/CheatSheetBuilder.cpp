/*
 * Builds the syntax cheat sheet as plain data: a page of titled sections whose elements are prefix
 * rows, sentences, and examples that pair typed lines with the rows they turn into. build()
 * decides from the disabled types and two flags which sections to add, and a Sections object makes
 * the elements of each from the same inputs. Prefixes are looked up in the caller's mapping, so
 * text and samples follow remapped prefixes. The preview rows are written by hand and nothing here
 * parses the sample lines, so an edit to a sample needs the matching edit to its preview. The
 * public helpers choose the labels, the orders and the types used as samples.
 */
#include "CheatSheetBuilder.h"

namespace tessaly {

namespace {

using Row = CheatSheetPreviewRow;
using Run = CheatSheetRun;
using Token = CheatSheetCodeToken::Token;

const QString quote = QStringLiteral("\"");

// A sentence built piece by piece: fixed texts (neighbours merged into one
// run), prefixes and the pipe.
class Sentence {
public:
    // The style belongs to the whole text, not to a single run, so it is fixed here and has no
    // setter. Body sentences take the default; note() makes the other kind.
    explicit Sentence(CheatSheetText::Style style = CheatSheetText::Style::description) { m_text.style = style; }

    // The building calls return the object itself so that they can be chained. A chain that starts
    // from a temporary Sentence has to end in element() within the same statement, because the
    // temporary is gone after it.
    Sentence &text(const QString &text)
    {
        // Empty text adds no run, so a run of kind text holds at least one character.
        if (text.isEmpty())
            return *this;
        // Only a directly preceding text run is extended. text("a").text("b") gives the one run
        // "ab", while text("a"), a prefix and text("b") give three runs, since the last run is
        // then a prefix.
        if (!m_text.runs.isEmpty() && m_text.runs.last().kind == Run::Kind::text)
            m_text.runs.last().text += text;
        else
            m_text.runs.append({Run::Kind::text, text, ItemType::plainText});
        return *this;
    }
    Sentence &prefix(ItemType type, const PrefixMapping &mapping)
    {
        // The prefix is resolved now and stored next to its type, so the finished element no
        // longer needs the mapping. Prefix runs are not merged: two in a row stay two runs.
        m_text.runs.append({Run::Kind::prefix, mapping.prefix(type), type});
        return *this;
    }
    Sentence &pipe()
    {
        // A pipe has no item type of its own, so plainText merely fills the slot. Being a separate
        // kind of run, it also stops the next text from joining the text before it.
        m_text.runs.append({Run::Kind::pipe, QStringLiteral("|"), ItemType::plainText});
        return *this;
    }
    Sentence &above(int space)
    {
        m_text.spaceAbove = space;
        return *this;
    }
    Sentence &below(int space)
    {
        m_text.spaceBelow = space;
        return *this;
    }

    CheatSheetElement element() const
    {
        // The text is copied into the element, so going on with the sentence afterwards does not
        // change an element already handed out.
        CheatSheetElement element;
        element.kind = CheatSheetElement::Kind::text;
        element.text = m_text;
        return element;
    }

private:
    CheatSheetText m_text;
};

Sentence note() { return Sentence(CheatSheetText::Style::note); }

// Joins what the user types (lines) with what the page shows for it (preview). The two need not be
// equally long: blank lines, directives and block markers are lines without a row of their own.
// The horizontal flag comes after spacing, so a caller that sets it has to spell out the default 4
// as well.
CheatSheetElement example(QStringList lines, std::vector<Row> preview, int spacing = 4, bool horizontal = false)
{
    CheatSheetElement element;
    element.kind = CheatSheetElement::Kind::example;
    element.example.lines = std::move(lines);
    element.example.preview = std::move(preview);
    element.example.spacing = spacing;
    element.example.horizontal = horizontal;
    return element;
}

// Shared start of the rows that carry a text. It sets just the kind and the text; the makers below
// add the one field their kind needs and leave the rest at the defaults of Row.
Row textRow(Row::Kind kind, const QString &text)
{
    Row row;
    row.kind = kind;
    row.text = text;
    return row;
}

Row heading(const QString &text) { return textRow(Row::Kind::heading, text); }

Row task(const QString &text, bool completed = false)
{
    Row row = textRow(Row::Kind::task, text);
    row.completed = completed;
    return row;
}

// One row stands for the sample's tasks, but it carries the text and state of the first one alone.
// Both callers also type a second task, "Call dentist", which is not part of this data, so
// renaming it in their lines does not alter the row.
Row taskPair(const QString &text, bool completed)
{
    Row row = textRow(Row::Kind::taskPair, text);
    row.completed = completed;
    return row;
}

Row card(const QString &text, const CalloutDefinition &definition)
{
    Row row = textRow(Row::Kind::calloutCard, text);
    row.callout = definition;
    return row;
}

// The level counts from 0 and has to agree with the sample line: no indent is 0, two spaces are 1,
// four spaces are 2.
Row bullet(const QString &text, int level)
{
    Row row = textRow(Row::Kind::bullet, text);
    row.level = level;
    return row;
}

// The number is passed in, not counted, so the caller numbers its consecutive rows itself.
Row numbered(const QString &text, qint64 number)
{
    Row row = textRow(Row::Kind::numbered, text);
    row.number = number;
    return row;
}

// The duration is text that is already formatted, such as "1:30:00"; nothing here converts the
// typed form. The symbol tells the countdown samples from the looping ones.
Row timer(const QString &duration, const QString &symbol)
{
    Row row;
    row.kind = Row::Kind::timer;
    row.duration = duration;
    row.symbol = symbol;
    return row;
}

Row phasedTimer(const QString &symbol, const QString &phaseName)
{
    // Starts as an ordinary timer row and then has its kind replaced. The fixed 25:00 means that
    // the first phase in each caller's sample line has to last 25m.
    Row row = timer(QStringLiteral("25:00"), symbol);
    row.kind = Row::Kind::phasedTimer;
    row.phaseName = phaseName;
    return row;
}

// A table without a name passes std::nullopt as its title, which keeps it distinct from one with a
// name. Each inner list of rows is one data row, with its cells in the order of the headers.
Row table(const std::optional<QString> &title, const QStringList &headers, const QList<QStringList> &rows)
{
    Row row;
    row.kind = Row::Kind::table;
    row.title = title;
    row.headers = headers;
    row.rows = rows;
    return row;
}

Row styled(QList<CheatSheetStyledRun> runs)
{
    Row row;
    row.kind = Row::Kind::styledText;
    // The parameter is moved from here, so the loop below has to read row.runs. It also fills the
    // plain text by joining the runs: "This has ", "italic" and " text" become "This has italic
    // text".
    row.runs = std::move(runs);
    for (const CheatSheetStyledRun &run : row.runs)
        row.text += run.text;
    return row;
}

// The result is a fixed text and is not calculated, so it has to be worked out by hand whenever
// the expression changes.
Row math(const QString &expression, const QString &result)
{
    Row row;
    row.kind = Row::Kind::math;
    row.expression = expression;
    row.result = result;
    return row;
}

// The outer list holds the lines of the block and each inner list the coloured pieces of one line,
// from left to right.
Row code(QList<QList<CheatSheetCodeToken>> lines)
{
    Row row;
    row.kind = Row::Kind::code;
    row.codeLines = std::move(lines);
    return row;
}

Row mediaTile(const QString &symbol, const QString &fileName)
{
    Row row;
    row.kind = Row::Kind::mediaTile;
    row.symbol = symbol;
    row.fileName = fileName;
    return row;
}

// "let x = 42" in its four fixed colours.
QList<CheatSheetCodeToken> letLine()
{
    // The pieces have to join up to exactly the typed line. The spaces therefore sit inside the
    // plain pieces: "let" + " x " + "= " + "42" gives "let x = 42".
    return {{QStringLiteral("let"), Token::keyword},
            {QStringLiteral(" x "), Token::plain},
            {QStringLiteral("= "), Token::plain},
            {QStringLiteral("42"), Token::number}};
}

// The order of the rows in the prefix table. Callout and plainText are left out on purpose of the
// loop that reads it: linePrefixes() adds the custom callouts and the plain text row itself. The
// list is built at the first call and lives until the program ends, so returning a reference is
// fine.
const QList<ItemType> &linePrefixOrder()
{
    static const QList<ItemType> order{
        ItemType::heading, ItemType::task,  ItemType::completion,   ItemType::highlight, ItemType::question,
        ItemType::quotation, ItemType::bullet, ItemType::media,      ItemType::numbered,  ItemType::code,
        ItemType::math,    ItemType::timer, ItemType::loopingTimer, ItemType::table,     ItemType::stock,
        ItemType::move,    ItemType::comment, ItemType::hardBreak,  ItemType::find,
    };
    return order;
}

// The types a typed completion can aim at, in the order the note in tasks() lists them. The order
// also picks the sample: the first enabled entry other than task is used, which is highlight when
// nothing is disabled.
const QList<ItemType> &completionTargetOrder()
{
    static const QList<ItemType> order{
        ItemType::task,   ItemType::highlight, ItemType::question, ItemType::quotation, ItemType::bullet,
        ItemType::media,  ItemType::numbered,  ItemType::code,     ItemType::math,      ItemType::timer,
        ItemType::loopingTimer, ItemType::table, ItemType::heading,
    };
    return order;
}

// The order decides which types the find samples use: the first enabled entry for the plain search
// and the first two for the typed one. With nothing disabled these are task and highlight.
const QList<ItemType> &findTargetOrder()
{
    static const QList<ItemType> order{ItemType::task,   ItemType::highlight, ItemType::question, ItemType::quotation,
                                       ItemType::bullet, ItemType::numbered,  ItemType::heading};
    return order;
}

QList<ItemType> enabledOf(const QList<ItemType> &order, const QSet<ItemType> &disabled)
{
    // Walks the ordered list and merely asks the set, because a QSet has no dependable order. The
    // result keeps the order given; if everything is disabled it is empty.
    QList<ItemType> enabled;
    for (const ItemType type : order) {
        if (!disabled.contains(type))
            enabled.append(type);
    }
    return enabled;
}

// The sections of the page, each from the same inputs.
class Sections {
public:
    explicit Sections(const CheatSheetInputs &inputs)
        : in(inputs)
    {
    }

    bool enabled(ItemType type) const { return !in.disabledTypes.contains(type); }
    // Looks the prefix up without asking whether the type is enabled; that test is separate, in
    // enabled() and in build(). Custom callouts do not go through here but through storedMapping,
    // by their id.
    QString p(ItemType type) const { return in.mapping.prefix(type); }
    // Returns the sentence it was given, so text can follow directly. It takes a non-const
    // reference and so cannot bind to a temporary, which is why sentences with prefixes are named
    // variables in the sections below.
    Sentence &withPrefix(Sentence &sentence, ItemType type) const { return sentence.prefix(type, in.mapping); }

    QList<CheatSheetElement> linePrefixes() const;
    QList<CheatSheetElement> headings() const;
    QList<CheatSheetElement> tasks() const;
    QList<CheatSheetElement> callouts() const;
    QList<CheatSheetElement> lists() const;
    QList<CheatSheetElement> inlineFormatting() const;
    QList<CheatSheetElement> multiLineBlocks() const;
    QList<CheatSheetElement> timers() const;
    QList<CheatSheetElement> code() const;
    QList<CheatSheetElement> math() const;
    QList<CheatSheetElement> tables() const;
    QList<CheatSheetElement> media() const;
    QList<CheatSheetElement> move() const;
    QList<CheatSheetElement> findReplace() const;
    QList<CheatSheetElement> commentsBreaks() const;

private:
    // A find target as the pane draws an item of its kind.
    static Row findRow(ItemType type, const QString &text);

    // A reference, not a copy: the inputs have to outlive this object. In build() they do, since
    // the object is local and the inputs belong to the caller; an object made from temporary
    // inputs would be left dangling.
    const CheatSheetInputs &in;
};

// At most one of type and callout is set: the type for a built-in prefix, the definition for a
// custom callout, and neither for the plain text row. The values are filled in by position, so
// their order below has to stay that of the struct's fields.
CheatSheetElement prefixRow(const QString &prefix, const QString &label, const QString &description,
                            std::optional<ItemType> type, std::optional<CalloutDefinition> callout)
{
    CheatSheetElement element;
    element.kind = CheatSheetElement::Kind::prefixRow;
    element.prefixRow = {prefix, label, description, type, std::move(callout)};
    return element;
}

QList<CheatSheetElement> Sections::linePrefixes() const
{
    QList<CheatSheetElement> out;
    out.append(Sentence().text(QStringLiteral("Start a line with a prefix character and a space.")).below(4).element());
    // Disabled types drop out here, so the rows are those a user can really type, in the order of
    // linePrefixOrder().
    for (const ItemType type : CheatSheetBuilder::enabledTypes(in.disabledTypes)) {
        out.append(prefixRow(p(type), CheatSheetBuilder::shortLabel(type), CheatSheetBuilder::typeDescription(type),
                             type, std::nullopt));
    }
    // Custom callouts are not filtered by the disabled types. One without a stored prefix still
    // gets its row, with "?" in place of the prefix, whereas callouts() shows no sample for such a
    // callout.
    for (const CalloutDefinition &definition : in.calloutStore.customDefinitions()) {
        out.append(prefixRow(in.storedMapping.prefixForCalloutId(definition.id()).value_or(QStringLiteral("?")),
                             definition.name(), QStringLiteral("Custom callout"), std::nullopt, definition));
    }
    // This row is a fixed text and not a mapped prefix, and it does not depend on any setting.
    // Even with every type disabled the table keeps it.
    out.append(prefixRow(QStringLiteral("T"), QStringLiteral("Text"), QStringLiteral("Plain paragraph"), std::nullopt,
                         std::nullopt));
    // The doubled backslash is C++ escaping; the page shows a single one.
    out.append(note()
                   .text(QStringLiteral("Prefix a line with \\ to escape — the rest becomes plain text regardless of "
                                        "its first character."))
                   .above(4)
                   .element());
    return out;
}

QList<CheatSheetElement> Sections::headings() const
{
    const QString h = p(ItemType::heading);
    const QString t = p(ItemType::task);
    Sentence sentence;
    sentence.text(QStringLiteral("Headings "));
    withPrefix(sentence, ItemType::heading)
        .text(QStringLiteral(" group everything below them into a section, until the next heading."));
    // Six typed lines give five rows: the empty string is the blank line before the second heading
    // and has no row. The wider spacing of 8 belongs to previews that contain headings.
    return {sentence.element(),
            example({h + QStringLiteral(" Shopping"), t + QStringLiteral(" Buy milk"), t + QStringLiteral(" Buy eggs"),
                     QString(), h + QStringLiteral(" Work"), t + QStringLiteral(" Send report")},
                    {heading(QStringLiteral("Shopping")), task(QStringLiteral("Buy milk")),
                     task(QStringLiteral("Buy eggs")), heading(QStringLiteral("Work")),
                     task(QStringLiteral("Send report"))},
                    8)};
}

QList<CheatSheetElement> Sections::tasks() const
{
    const QString t = p(ItemType::task);
    const QString c = p(ItemType::completion);
    Sentence sentence;
    sentence.text(QStringLiteral("Create tasks with "));
    withPrefix(sentence, ItemType::task).text(QStringLiteral(", then mark them done with "));
    withPrefix(sentence, ItemType::completion).text(QStringLiteral(" by fuzzy-matching the text."));
    // "groceries" alone is enough to match "Buy groceries", so the preview row is marked
    // completed. This part appears whenever the section does; the part on typed completions below
    // needs a suitable target.
    QList<CheatSheetElement> out{
        sentence.element(),
        example({t + QStringLiteral(" Buy groceries"), t + QStringLiteral(" Call dentist"),
                 c + QStringLiteral(" groceries")},
                {taskPair(QStringLiteral("Buy groceries"), true)}),
        note().text(QStringLiteral("The match is fuzzy — you only need enough words to uniquely identify the task."))
            .element(),
    };
    // Without a sample type there is nothing to show for typed completions, so the section ends
    // here. Past this point at least two targets are enabled, and the list built further down
    // cannot be empty.
    const std::optional<ItemType> target = CheatSheetBuilder::sampleCompletionTarget(in.disabledTypes);
    if (!target)
        return out;
    const QString label = CheatSheetBuilder::shortLabel(*target).toLower();
    out.append(Sentence()
                   .text(QStringLiteral("Typed completions remove items of a specific type from the rendered view:"))
                   .above(4)
                   .element());
    // In the second line the target's prefix is joined to the search word without a space, as that
    // is how a completion names its type. The preview is a caption and not an item, because the
    // completed item disappears: with nothing disabled it reads "(highlight removed)".
    out.append(example({p(*target) + QStringLiteral(" Server is down"),
                        c + QStringLiteral(" ") + p(*target) + QStringLiteral("server")},
                       {textRow(Row::Kind::caption, QStringLiteral("(") + label + QStringLiteral(" removed)"))}));
    Sentence targets = note();
    targets.text(QStringLiteral("The prefix after "));
    withPrefix(targets, ItemType::completion).text(QStringLiteral(" targets that type. Works with "));
    const QList<ItemType> kinds = CheatSheetBuilder::enabledCompletionTargets(in.disabledTypes);
    // Lists the prefixes with a space between them but none before the first, which follows the
    // space in "Works with ". The final full stop is added after the loop.
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        if (i > 0)
            targets.text(QStringLiteral(" "));
        withPrefix(targets, kinds.at(i));
    }
    targets.text(QStringLiteral("."));
    out.append(targets.element());
    return out;
}

// Shows those built-in callouts that are enabled and then, if there is one with a prefix, a custom
// callout. build() calls this when at least one of the three built-in types is enabled; with none
// the sentence would have no content and the example no lines.
QList<CheatSheetElement> Sections::callouts() const
{
    struct BuiltIn {
        ItemType type;
        QString phrase;
        QString text;
        CalloutDefinition definition;
    };
    const QList<BuiltIn> builtIns{
        {ItemType::highlight, QStringLiteral(" for important callouts"), QStringLiteral("Don't forget passport"),
         CalloutDefinition::highlight()},
        {ItemType::question, QStringLiteral(" for open questions"), QStringLiteral("Is the flight on time?"),
         CalloutDefinition::question()},
        {ItemType::quotation, QStringLiteral(" for citations"), QStringLiteral("Better late than never"),
         CalloutDefinition::quotation()},
    };
    // Filtered before any text is made, because the separators below depend on how many callouts
    // are shown and not on how many exist.
    QList<BuiltIn> shown;
    for (const BuiltIn &builtIn : builtIns) {
        if (enabled(builtIn.type))
            shown.append(builtIn);
    }
    Sentence usage;
    usage.text(QStringLiteral("Use "));
    QStringList lines;
    std::vector<Row> cards;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i > 0) {
            const bool last = i == shown.size() - 1;
            // Picks the separator before each callout after the first. Two callouts are joined by
            // " and "; with three, the second gets ", " and the third gets ", and ".
            usage.text(!last ? QStringLiteral(", ")
                             : shown.size() == 2 ? QStringLiteral(" and ") : QStringLiteral(", and "));
        }
        withPrefix(usage, shown.at(i).type).text(shown.at(i).phrase);
        // Lines and cards grow together, so the line at each index is the source of the card at
        // the same index.
        lines.append(p(shown.at(i).type) + QStringLiteral(" ") + shown.at(i).text);
        cards.push_back(card(shown.at(i).text, shown.at(i).definition));
    }
    usage.text(QStringLiteral("."));
    QList<CheatSheetElement> out{usage.element(), example(lines, cards)};

    // Only the first custom callout is shown, and only with a prefix.
    const QList<CalloutDefinition> custom = in.calloutStore.customDefinitions();
    if (custom.isEmpty())
        return out;
    // Refers into the local list above, which has to stay alive until the end of the function.
    const CalloutDefinition &definition = custom.first();
    const std::optional<QString> prefix = in.storedMapping.prefixForCalloutId(definition.id());
    if (!prefix)
        return out;
    // The same text goes into the typed line and onto the card. For a callout named "Idea" it is
    // "Example idea item".
    const QString text = QStringLiteral("Example ") + definition.name().toLower() + QStringLiteral(" item");
    out.append(Sentence().text(QStringLiteral("Custom callouts work the same way:")).above(4).element());
    out.append(example({*prefix + QStringLiteral(" ") + text}, {card(text, definition)}));
    out.append(note()
                   .text(QStringLiteral("Define custom callouts in Settings. They support blocks and completions too."))
                   .element());
    return out;
}

QList<CheatSheetElement> Sections::lists() const
{
    const bool bullets = enabled(ItemType::bullet);
    const bool numbers = enabled(ItemType::numbered);
    const QString b = p(ItemType::bullet);
    const QString n = p(ItemType::numbered);
    // Starts with a full stop because it follows a prefix run directly in all three variants.
    const QString nesting = QStringLiteral(". Indent 2 spaces per level for nesting.");
    Sentence sentence;
    // Nested lines carry their two spaces per level in front of the prefix:
    // only whitespace there makes a line nest.
    if (bullets && numbers) {
        // The bullet and the numbered rows count separately: bullets carry a level, 0 and then 1,
        // while the steps carry the numbers 1 and 2.
        sentence.text(QStringLiteral("Bullet lists with "));
        withPrefix(sentence, ItemType::bullet).text(QStringLiteral(", numbered lists with "));
        withPrefix(sentence, ItemType::numbered).text(nesting);
        return {sentence.element(),
                example({b + QStringLiteral(" First item"), QStringLiteral("  ") + b + QStringLiteral(" Nested item"),
                         n + QStringLiteral(" Step one"), n + QStringLiteral(" Step two")},
                        {bullet(QStringLiteral("First item"), 0), bullet(QStringLiteral("Nested item"), 1),
                         numbered(QStringLiteral("Step one"), 1), numbered(QStringLiteral("Step two"), 2)},
                        2)};
    }
    if (bullets) {
        sentence.text(QStringLiteral("Bullet lists with "));
        withPrefix(sentence, ItemType::bullet).text(nesting);
        // With bullets alone there is room for a third level: the four spaces before "Deep nested"
        // make it level 2, and the unindented line after it returns to level 0.
        return {sentence.element(),
                example({b + QStringLiteral(" First item"), QStringLiteral("  ") + b + QStringLiteral(" Nested item"),
                         QStringLiteral("    ") + b + QStringLiteral(" Deep nested"), b + QStringLiteral(" Second item")},
                        {bullet(QStringLiteral("First item"), 0), bullet(QStringLiteral("Nested item"), 1),
                         bullet(QStringLiteral("Deep nested"), 2), bullet(QStringLiteral("Second item"), 0)},
                        2)};
    }
    // Reached when bullets are disabled. Numbered lists are then known to be enabled, because
    // build() adds the section only if one of the two is.
    sentence.text(QStringLiteral("Numbered lists with "));
    withPrefix(sentence, ItemType::numbered).text(nesting);
    return {sentence.element(),
            example({n + QStringLiteral(" Step one"), n + QStringLiteral(" Step two"), n + QStringLiteral(" Step three")},
                    {numbered(QStringLiteral("Step one"), 1), numbered(QStringLiteral("Step two"), 2),
                     numbered(QStringLiteral("Step three"), 3)},
                    2)};
}

QList<CheatSheetElement> Sections::inlineFormatting() const
{
    const QString hasText = QStringLiteral("This has ");
    // These samples use no line prefix, so they depend neither on the mapping nor on the disabled
    // types. In a styled run the first flag is bold and the second italic, and a run with text
    // alone is neither. The escaped asterisks in the last line come out as ordinary characters in
    // one plain run.
    return {
        Sentence().text(QStringLiteral("Wrap text in asterisks for emphasis. Works inside any line type.")).element(),
        example({QStringLiteral("This has *italic* text"), QStringLiteral("This has **bold** text"),
                 QStringLiteral("This has ***both*** styles"), QStringLiteral("Escape with \\*literal\\*")},
                {styled({{hasText}, {QStringLiteral("italic"), false, true}, {QStringLiteral(" text")}}),
                 styled({{hasText}, {QStringLiteral("bold"), true, false}, {QStringLiteral(" text")}}),
                 styled({{hasText}, {QStringLiteral("both"), true, true}, {QStringLiteral(" styles")}}),
                 styled({{QStringLiteral("Escape with *literal*")}})},
                2),
    };
}

QList<CheatSheetElement> Sections::multiLineBlocks() const
{
    const QString t = p(ItemType::task);
    const QString h = p(ItemType::highlight);
    const QString q = p(ItemType::question);
    QList<CheatSheetElement> out{
        Sentence()
            .text(QStringLiteral("A prefix character alone on a line opens a block. Repeat it to close. All lines "
                                 "between become items of that type."))
            .element(),
    };
    // One sample is enough, so the first enabled type of task, highlight and question supplies it.
    // If all three are off while some other block type is on, the section consists of the sentence
    // above.
    if (enabled(ItemType::task)) {
        out.append(example({t, QStringLiteral("Buy milk"), QStringLiteral("Call dentist"), t},
                           {taskPair(QStringLiteral("Buy milk"), false)}));
    } else if (enabled(ItemType::highlight)) {
        const CalloutDefinition definition = CalloutDefinition::highlight();
        out.append(example({h, QStringLiteral("First important thing"), QStringLiteral("Second important thing"), h},
                           {card(QStringLiteral("First important thing"), definition),
                            card(QStringLiteral("Second important thing"), definition)}));
    } else if (enabled(ItemType::question)) {
        const CalloutDefinition definition = CalloutDefinition::question();
        out.append(example({q, QStringLiteral("Is the server up?"), QStringLiteral("Is the deploy ready?"), q},
                           {card(QStringLiteral("Is the server up?"), definition),
                            card(QStringLiteral("Is the deploy ready?"), definition)}));
    }
    // The named block is shown with tasks, so it is left out when they are disabled, whichever
    // sample was chosen above.
    if (!enabled(ItemType::task))
        return out;
    out.append(Sentence().text(QStringLiteral("Named blocks create a labeled group:")).above(4).element());
    // A single row holds the whole group. Its title is the text typed after the opening prefix,
    // and the lines inside the block become tasks without a prefix of their own.
    Row block;
    block.kind = Row::Kind::namedBlock;
    block.title = QStringLiteral("Shopping List");
    block.items = {task(QStringLiteral("Milk")), task(QStringLiteral("Eggs")), task(QStringLiteral("Bread"))};
    out.append(example({t + QStringLiteral(" Shopping List"), QStringLiteral("Milk"), QStringLiteral("Eggs"),
                        QStringLiteral("Bread"), t},
                       {block}));
    return out;
}

// Covers three cases: countdown timers alone, looping timers alone, or both. The rules on
// durations and phases are explained once, by the countdown part if it is there and otherwise by
// the looping part. build() calls this with at least one of the two enabled.
QList<CheatSheetElement> Sections::timers() const
{
    const QString t = p(ItemType::timer);
    const QString l = p(ItemType::loopingTimer);
    const QString durations = QStringLiteral(" Durations use h/m/s units; a bare number defaults to minutes.");
    const QString phases = QStringLiteral(
        "Multiple phases run in sequence, separated by commas. Text after the duration becomes the phase name:");
    const QString timerSymbol = QStringLiteral("timer");
    const QString repeatSymbol = QStringLiteral("repeat");
    QList<CheatSheetElement> out;
    const bool countdown = enabled(ItemType::timer);
    if (countdown) {
        Sentence sentence;
        sentence.text(QStringLiteral("Live countdown timers with "));
        withPrefix(sentence, ItemType::timer).text(QStringLiteral(".") + durations);
        out.append(sentence.element());
        // Each duration is the typed line worked out by hand: 90s is 1:30, and the bare 5 counts
        // as minutes and so gives 5:00, the same as 5m.
        out.append(example({t + QStringLiteral(" 5m"), t + QStringLiteral(" 1hr 30min"), t + QStringLiteral(" 90s"),
                            t + QStringLiteral(" 5")},
                           {timer(QStringLiteral("5:00"), timerSymbol), timer(QStringLiteral("1:30:00"), timerSymbol),
                            timer(QStringLiteral("1:30"), timerSymbol), timer(QStringLiteral("5:00"), timerSymbol)}));
        out.append(Sentence().text(phases).above(4).element());
        // The row shows the first phase, "work" at 25:00; the 5m break that follows it has no row.
        // The phased samples are the two that are laid out horizontally.
        out.append(example({t + QStringLiteral(" 25m work, 5m break")},
                           {phasedTimer(timerSymbol, QStringLiteral("work"))}, 4, true));
    }
    if (!enabled(ItemType::loopingTimer))
        return out;
    Sentence sentence;
    sentence.text(QStringLiteral("Looping timers with "));
    // After the countdown part a short sentence ending in a colon leads straight to the phased
    // sample, with a gap above it. Alone, this part has to bring the duration rules, its own
    // simple samples and the text on phases.
    if (countdown) {
        withPrefix(sentence, ItemType::loopingTimer)
            .text(QStringLiteral(" restart automatically after all phases complete:"))
            .above(4);
        out.append(sentence.element());
    } else {
        withPrefix(sentence, ItemType::loopingTimer).text(QStringLiteral(" restart automatically.") + durations);
        out.append(sentence.element());
        out.append(example({l + QStringLiteral(" 5m"), l + QStringLiteral(" 1hr 30min")},
                           {timer(QStringLiteral("5:00"), repeatSymbol), timer(QStringLiteral("1:30:00"), repeatSymbol)}));
        out.append(Sentence().text(phases).above(4).element());
    }
    // Common to both branches, and so each of them ends in a text that leads up to a phased
    // sample.
    out.append(example({l + QStringLiteral(" 25m focus, 5m break")}, {phasedTimer(repeatSymbol, QStringLiteral("focus"))},
                       4, true));
    return out;
}

QList<CheatSheetElement> Sections::code() const
{
    const QString c = p(ItemType::code);
    Sentence sentence;
    sentence.text(QStringLiteral("Single-line code with "));
    withPrefix(sentence, ItemType::code)
        .text(QStringLiteral(", or blocks for multiple lines. Add a language name right after the prefix (no space) "
                             "for syntax highlighting."));
    Sentence closing = note();
    closing.text(QStringLiteral("The language ("));
    // No space between the prefix and the language name: the sentence itself shows the form it
    // describes.
    withPrefix(closing, ItemType::code).text(QStringLiteral("swift, "));
    withPrefix(closing, ItemType::code)
        .text(QStringLiteral("python, etc.) goes right after the prefix with no space. Blank lines and indentation "
                             "are preserved."));
    // The free function has to be called as tessaly::code, because inside this class the name code
    // means the member function, which takes no arguments. The same goes for tessaly::math in
    // math(). In the block sample the prefix with "swift" opens, the bare prefix closes, and the
    // two lines between them are the two token lines.
    return {
        sentence.element(),
        example({c + QStringLiteral(" let x = 42")}, {tessaly::code({letLine()})}),
        Sentence().text(QStringLiteral("Block with language hint:")).element(),
        example({c + QStringLiteral("swift"), QStringLiteral("let x = 42"), QStringLiteral("print(x)"), c},
                {tessaly::code({letLine(),
                                {{QStringLiteral("print"), Token::function}, {QStringLiteral("(x)"), Token::plain}}})}),
        closing.element(),
    };
}

QList<CheatSheetElement> Sections::math() const
{
    const QString m = p(ItemType::math);
    Sentence sentence;
    sentence.text(QStringLiteral("Evaluates expressions and unit conversions inline with "));
    withPrefix(sentence, ItemType::math).text(QStringLiteral("."));
    // For the conversion the row's expression is just the quantity, "100 km", and the target unit
    // appears in the result: 100 km is about 62.137 miles, rounded to 62.14.
    return {
        sentence.element(),
        example({m + QStringLiteral(" 2 + 2"), m + QStringLiteral(" sqrt(144)"), m + QStringLiteral(" 100 km to mi")},
                {tessaly::math(QStringLiteral("2 + 2"), QStringLiteral("4")),
                 tessaly::math(QStringLiteral("sqrt(144)"), QStringLiteral("12")),
                 tessaly::math(QStringLiteral("100 km"), QStringLiteral("62.14 mi"))}),
        note()
            .text(QStringLiteral("Supports +, -, *, /, ^ (power), sqrt(), parentheses. Unit conversions for length, "
                                 "mass, temperature, time, volume, speed, and area."))
            .element(),
    };
}

QList<CheatSheetElement> Sections::tables() const
{
    const QString t = p(ItemType::table);
    // Cells are split at the pipe, so the rows are written with it.
    Sentence sentence;
    sentence.text(QStringLiteral("Create data tables with "));
    withPrefix(sentence, ItemType::table).text(QStringLiteral(". The first line defines column headers (separated by "));
    // The pipe is a run of its own and not a character in the text, so that it keeps its kind in
    // the finished sentence.
    sentence.pipe().text(QStringLiteral("), and subsequent lines are data rows."));
    Sentence named;
    named.text(QStringLiteral("Named tables use "));
    withPrefix(named, ItemType::table).text(QStringLiteral("name to add a label:"));
    // A prefix alone opens an unnamed table, hence std::nullopt; with "results" attached to it
    // without a space, that word becomes the title. In both samples the first line inside gives
    // the headers, the others one data row each, and the bare prefix closes the table.
    return {
        sentence.element(),
        example({t, QStringLiteral("Name | Score | Grade"), QStringLiteral("Ada | 95 | A"), QStringLiteral("Ben | 87 | B+"),
                 t},
                {table(std::nullopt, {QStringLiteral("Name"), QStringLiteral("Score"), QStringLiteral("Grade")},
                       {{QStringLiteral("Ada"), QStringLiteral("95"), QStringLiteral("A")},
                        {QStringLiteral("Ben"), QStringLiteral("87"), QStringLiteral("B+")}})}),
        named.element(),
        example({t + QStringLiteral("results"), QStringLiteral("Team | Wins | Losses"), QStringLiteral("East | 8 | 4"), t},
                {table(QStringLiteral("results"), {QStringLiteral("Team"), QStringLiteral("Wins"), QStringLiteral("Losses")},
                       {{QStringLiteral("East"), QStringLiteral("8"), QStringLiteral("4")}})}),
    };
}

QList<CheatSheetElement> Sections::media() const
{
    const QString m = p(ItemType::media);
    const QString photo = QStringLiteral("photo.fill");
    Sentence sentence;
    sentence.text(QStringLiteral("Embed images and videos with "));
    withPrefix(sentence, ItemType::media).text(QStringLiteral(" followed by a file path or URL."));
    // Each tile shows the last part of its path or URL. The symbol is chosen by hand, the picture
    // one for images and the play one for the video, and no file is opened for it.
    return {
        sentence.element(),
        example({m + QStringLiteral(" path/to/image.png"), m + QStringLiteral(" https://example.com/photo.jpg"),
                 m + QStringLiteral(" presentation.mp4")},
                {mediaTile(photo, QStringLiteral("image.png")), mediaTile(photo, QStringLiteral("photo.jpg")),
                 mediaTile(QStringLiteral("play.rectangle.fill"), QStringLiteral("presentation.mp4"))}),
    };
}

QList<CheatSheetElement> Sections::move() const
{
    const QString h = p(ItemType::heading);
    const QString t = p(ItemType::task);
    const QString mv = p(ItemType::move);
    Sentence usage;
    usage.text(QStringLiteral("Relocate items to the current section with "));
    withPrefix(usage, ItemType::move).text(QStringLiteral(". Use a pipe "));
    usage.pipe().text(QStringLiteral(" to target a different destination heading."));
    Sentence typed = note();
    typed.text(QStringLiteral("The type prefix after "));
    withPrefix(typed, ItemType::move)
        .text(QStringLiteral(" targets that item type. ") + quote + QStringLiteral("Buy milk") + quote +
              QStringLiteral(" moves from Inbox to Today."));
    // In the first sample "milk" finds "Buy milk", which leaves Inbox for the heading named after
    // the pipe, while "Write report" stays. In the second there is no pipe: "Backlog" matches a
    // heading, so its task lands under Active, the section the directive stands in, and the
    // preview has no Backlog row.
    return {
        usage.element(),
        example({h + QStringLiteral(" Inbox"), t + QStringLiteral(" Buy milk"), t + QStringLiteral(" Write report"),
                 QString(), h + QStringLiteral(" Today"), mv + QStringLiteral(" ") + t + QStringLiteral("milk | Today")},
                {heading(QStringLiteral("Inbox")), task(QStringLiteral("Write report")), heading(QStringLiteral("Today")),
                 task(QStringLiteral("Buy milk"))},
                8),
        typed.element(),
        Sentence().text(QStringLiteral("Move an entire section by matching its heading (no pipe needed):")).above(4)
            .element(),
        example({h + QStringLiteral(" Backlog"), t + QStringLiteral(" Build feature"), QString(),
                 h + QStringLiteral(" Active"), mv + QStringLiteral(" Backlog")},
                {heading(QStringLiteral("Active")), task(QStringLiteral("Build feature"))}, 8),
        note()
            .text(QStringLiteral("All items under ") + quote + QStringLiteral("Backlog") + quote +
                  QStringLiteral(" move into Active; the Backlog heading is removed."))
            .element(),
    };
}

Row Sections::findRow(ItemType type, const QString &text)
{
    // Has a case for each type in findTargetOrder() except task, which is served by the default. A
    // type added to that list needs a case here too, or its sample will be drawn as a task.
    switch (type.kind()) {
    case ItemType::highlight:
        return card(text, CalloutDefinition::highlight());
    case ItemType::question:
        return card(text, CalloutDefinition::question());
    case ItemType::quotation:
        return card(text, CalloutDefinition::quotation());
    case ItemType::bullet:
        return bullet(text, 0);
    case ItemType::numbered:
        return numbered(text, 1);
    case ItemType::heading:
        return heading(text);
    default:
        return task(text);
    }
}

// Grows with the number of types a find can act on: the description is there in any case, the
// plain sample needs one enabled type and the typed sample needs two.
QList<CheatSheetElement> Sections::findReplace() const
{
    const QString f = p(ItemType::find);
    Sentence usage;
    usage.text(QStringLiteral("Search and replace text with "));
    withPrefix(usage, ItemType::find).text(QStringLiteral(". Use a pipe "));
    usage.pipe().text(QStringLiteral(" to separate the search term from its replacement. Only affects items above the "));
    withPrefix(usage, ItemType::find).text(QStringLiteral(" line."));
    QList<CheatSheetElement> out{usage.element()};
    if (const std::optional<ItemType> k = CheatSheetBuilder::firstFindTarget(in.disabledTypes)) {
        // Both items have the same type, but only the first contains the search term, so "Buy
        // groceries" becomes "Buy vegetables" and the other stays. The directive has to be the
        // last line, as a find acts on the items above it.
        out.append(example({p(*k) + QStringLiteral(" Buy groceries"), p(*k) + QStringLiteral(" Call dentist"),
                            f + QStringLiteral(" groceries | vegetables")},
                           {findRow(*k, QStringLiteral("Buy vegetables")), findRow(*k, QStringLiteral("Call dentist"))}));
        out.append(note()
                       .text(quote + QStringLiteral("groceries") + quote + QStringLiteral(" is replaced with ") + quote +
                             QStringLiteral("vegetables") + quote + QStringLiteral(" in all items above the directive."))
                       .element());
    }
    if (const auto pair = CheatSheetBuilder::findTargetPair(in.disabledTypes)) {
        // The search aims at a; b contains "Call" as well and is there to show that it is left
        // alone. The two differ, because findTargetPair() takes two entries of a list without
        // duplicates.
        const auto [a, b] = *pair;
        out.append(Sentence()
                       .text(QStringLiteral("Target a specific type by adding its prefix after the search prefix:"))
                       .above(4)
                       .element());
        // A find replaces only the matched text: the item holds "Call" alone
        // so that it reads "Call doctor" afterwards, as the preview shows.
        out.append(example({p(a) + QStringLiteral(" Call"), p(b) + QStringLiteral(" Call is at 3pm"),
                            f + QStringLiteral(" ") + p(a) + QStringLiteral("call | Call doctor")},
                           {findRow(a, QStringLiteral("Call doctor")), findRow(b, QStringLiteral("Call is at 3pm"))}));
        Sentence limits = note();
        limits.text(QStringLiteral("The "));
        withPrefix(limits, a).text(QStringLiteral(" after "));
        // The labels are lower-cased to fit into the sentence. With nothing disabled it ends
        // "limits replacement to task items only — the highlight is unchanged."
        withPrefix(limits, ItemType::find)
            .text(QStringLiteral(" limits replacement to ") + CheatSheetBuilder::shortLabel(a).toLower() +
                  QStringLiteral(" items only — the ") + CheatSheetBuilder::shortLabel(b).toLower() +
                  QStringLiteral(" is unchanged."));
        out.append(limits.element());
    }
    return out;
}

QList<CheatSheetElement> Sections::commentsBreaks() const
{
    const QString h = p(ItemType::heading);
    const QString t = p(ItemType::task);
    QList<CheatSheetElement> out;
    // Kept in a variable because it is needed twice: for the comment part itself and for the gap
    // above the break part.
    const bool comments = enabled(ItemType::comment);
    if (comments) {
        Sentence usage;
        usage.text(QStringLiteral("Comments "));
        withPrefix(usage, ItemType::comment)
            .text(QStringLiteral(" are visible in the editor but hidden from the rendered view."));
        out.append(usage.element());
        // The comment line has no row in the preview, which is the point of the sample: three
        // lines, two tasks.
        out.append(example({t + QStringLiteral(" Buy milk"), p(ItemType::comment) + QStringLiteral(" Check if store is open first"),
                            t + QStringLiteral(" Pick up package")},
                           {task(QStringLiteral("Buy milk")), task(QStringLiteral("Pick up package"))}));
        out.append(note()
                       .text(QStringLiteral("The comment is only visible in the editor — it doesn't appear in the "
                                            "rendered output."))
                       .element());
    }
    if (enabled(ItemType::hardBreak)) {
        Sentence usage;
        usage.text(QStringLiteral("A hard break "));
        // The gap of 4 separates this text from the comment part. If comments are disabled it is
        // the first text of the section and gets none.
        withPrefix(usage, ItemType::hardBreak)
            .text(QStringLiteral(" resets the current section. Items above the break are hidden; items below start "
                                 "fresh with no heading."))
            .above(comments ? 4 : 0);
        out.append(usage.element());
        // The heading and the task above the break are both missing from the preview, and the new
        // task stands without a heading.
        out.append(example({h + QStringLiteral(" Old Section"), t + QStringLiteral(" Old task"), p(ItemType::hardBreak),
                            t + QStringLiteral(" Fresh start")},
                           {task(QStringLiteral("Fresh start"))}));
        out.append(
            note().text(QStringLiteral("Everything above the break is hidden. Only items below are rendered.")).element());
    }
    return out;
}

} // namespace

// The short name shown in the prefix table. Callers also lower-case it and put it in the middle of
// sentences, as in "(highlight removed)", so a new label has to read well that way too.
QString CheatSheetBuilder::shortLabel(ItemType type)
{
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // without a label. Until it gets one, the return below treats it as plain text.
    // typeDescription() is built the same way, and a new kind needs an entry in both.
    switch (type.kind()) {
    case ItemType::heading: return QStringLiteral("Heading");
    case ItemType::task: return QStringLiteral("Task");
    case ItemType::completion: return QStringLiteral("Done");
    case ItemType::highlight: return QStringLiteral("Highlight");
    case ItemType::question: return QStringLiteral("Question");
    case ItemType::quotation: return QStringLiteral("Quote");
    case ItemType::bullet: return QStringLiteral("Bullet");
    case ItemType::numbered: return QStringLiteral("Numbered");
    case ItemType::code: return QStringLiteral("Code");
    case ItemType::media: return QStringLiteral("Media");
    case ItemType::math: return QStringLiteral("Math");
    case ItemType::timer: return QStringLiteral("Timer");
    case ItemType::loopingTimer: return QStringLiteral("Loop");
    case ItemType::table: return QStringLiteral("Table");
    case ItemType::move: return QStringLiteral("Move");
    case ItemType::comment: return QStringLiteral("Comment");
    case ItemType::hardBreak: return QStringLiteral("Break");
    case ItemType::stock: return QStringLiteral("Stock");
    case ItemType::find: return QStringLiteral("Find");
    case ItemType::callout: return QStringLiteral("Callout");
    case ItemType::plainText: return QStringLiteral("Text");
    }
    return QStringLiteral("Text");
}

// The longer wording beside the label in the prefix table. The table's loop does not ask for
// callout or plainText, since linePrefixOrder() lacks them; the rows for these bring their own
// texts.
QString CheatSheetBuilder::typeDescription(ItemType type)
{
    switch (type.kind()) {
    case ItemType::heading: return QStringLiteral("Section header");
    case ItemType::task: return QStringLiteral("To-do item");
    case ItemType::completion: return QStringLiteral("Mark item complete");
    case ItemType::highlight: return QStringLiteral("Important text");
    case ItemType::question: return QStringLiteral("Question or uncertainty");
    case ItemType::quotation: return QStringLiteral("Quotation");
    case ItemType::bullet: return QStringLiteral("Bullet list item");
    case ItemType::numbered: return QStringLiteral("Numbered list");
    case ItemType::code: return QStringLiteral("Code block");
    case ItemType::media: return QStringLiteral("Media");
    case ItemType::math: return QStringLiteral("Math expression");
    case ItemType::timer: return QStringLiteral("Countdown timer");
    case ItemType::loopingTimer: return QStringLiteral("Looping timer");
    case ItemType::table: return QStringLiteral("Data table");
    case ItemType::move: return QStringLiteral("Move to section");
    case ItemType::comment: return QStringLiteral("Editor-only note");
    case ItemType::hardBreak: return QStringLiteral("Force section break");
    case ItemType::stock: return QStringLiteral("Live stock price");
    case ItemType::find: return QStringLiteral("Search & replace");
    case ItemType::callout: return QStringLiteral("Custom callout");
    case ItemType::plainText: return QStringLiteral("Plain paragraph");
    }
    return QStringLiteral("Plain paragraph");
}

QList<ItemType> CheatSheetBuilder::enabledTypes(const QSet<ItemType> &disabled)
{
    return enabledOf(linePrefixOrder(), disabled);
}

QList<ItemType> CheatSheetBuilder::enabledCompletionTargets(const QSet<ItemType> &disabled)
{
    return enabledOf(completionTargetOrder(), disabled);
}

// Picks the type for the typed completion sample, preferring the order of completionTargetOrder()
// but passing over task, which the sample before it already uses.
std::optional<ItemType> CheatSheetBuilder::sampleCompletionTarget(const QSet<ItemType> &disabled)
{
    const QList<ItemType> targets = enabledCompletionTargets(disabled);
    // A single enabled target gives no sample, even if it is not task: with just highlight enabled
    // the result is empty.
    if (targets.size() < 2)
        return std::nullopt;
    for (const ItemType type : targets) {
        if (type != ItemType::task)
            return type;
    }
    // The targets have no duplicates, so of two or more at least one is not task and the loop has
    // already returned. This line is there to give the function a result on every path.
    return std::nullopt;
}

std::optional<ItemType> CheatSheetBuilder::firstFindTarget(const QSet<ItemType> &disabled)
{
    const QList<ItemType> targets = enabledOf(findTargetOrder(), disabled);
    if (targets.isEmpty())
        return std::nullopt;
    return targets.first();
}

// The first type is the one the sample search aims at and the second the one it leaves alone, so
// their order matters to findReplace().
std::optional<std::pair<ItemType, ItemType>> CheatSheetBuilder::findTargetPair(const QSet<ItemType> &disabled)
{
    const QList<ItemType> targets = enabledOf(findTargetOrder(), disabled);
    if (targets.size() < 2)
        return std::nullopt;
    return std::make_pair(targets.at(0), targets.at(1));
}

// The types that can be written as a block. build() drops the section on blocks only if every one
// of them is disabled, so a type added here can keep the section on the page by itself.
const QSet<ItemType> &CheatSheetBuilder::blockCapableTypes()
{
    static const QSet<ItemType> types{ItemType::task,   ItemType::highlight, ItemType::question, ItemType::quotation,
                                      ItemType::callout, ItemType::bullet,   ItemType::numbered, ItemType::code,
                                      ItemType::math,   ItemType::timer,     ItemType::loopingTimer, ItemType::table,
                                      ItemType::comment};
    return types;
}

// Names just the enabled callout types. The result is empty if all three are disabled, a case
// build() rules out before it calls this.
QString CheatSheetBuilder::calloutSectionTitle(const QSet<ItemType> &disabled)
{
    QStringList words;
    if (!disabled.contains(ItemType::highlight))
        words.append(QStringLiteral("Highlights"));
    if (!disabled.contains(ItemType::question))
        words.append(QStringLiteral("Questions"));
    if (!disabled.contains(ItemType::quotation))
        words.append(QStringLiteral("Quotes"));
    // Three words need a comma as well: "Highlights, Questions & Quotes". For fewer the join below
    // is enough: two give "Highlights & Quotes", and one stays as it is.
    if (words.size() == 3)
        return words.at(0) + QStringLiteral(", ") + words.at(1) + QStringLiteral(" & ") + words.at(2);
    return words.join(QStringLiteral(" & "));
}

// The order of the add() calls is the order of the sections on the page. The conditions in front
// of them are also what the section functions rely on: callouts(), lists() and timers() expect at
// least one of their types to be enabled and do not check it again.
CheatSheetPage CheatSheetBuilder::build(const CheatSheetInputs &inputs)
{
    const QSet<ItemType> &disabled = inputs.disabledTypes;
    const auto on = [&disabled](ItemType type) { return !disabled.contains(type); };
    const Sections sections(inputs);
    CheatSheetPage page;
    page.title = QStringLiteral("Cheat Sheet");
    page.fontSize = inputs.fontSize;
    page.fontFamily = inputs.fontFamily;
    // Appends to the page by reference. The spacing between elements is 8 unless given; the prefix
    // table passes 4 to keep its rows closer together.
    const auto add = [&page](const QString &title, QList<CheatSheetElement> elements, int spacing = 8) {
        page.sections.append(CheatSheetSection{title, spacing, std::move(elements)});
    };

    // Added without a condition, so the page has at least this section. Stock has no section
    // further down and appears in this table alone.
    add(QStringLiteral("Line Prefixes"), sections.linePrefixes(), 4);
    if (on(ItemType::heading))
        add(QStringLiteral("Headings & Sections"), sections.headings());
    if (on(ItemType::task) || on(ItemType::completion))
        add(QStringLiteral("Tasks & Completions"), sections.tasks());
    if (on(ItemType::highlight) || on(ItemType::question) || on(ItemType::quotation))
        add(calloutSectionTitle(disabled), sections.callouts());
    if (on(ItemType::bullet) || on(ItemType::numbered))
        add(QStringLiteral("Lists"), sections.lists());
    if (!inputs.inlineFormattingDisabled)
        add(QStringLiteral("Inline Formatting"), sections.inlineFormatting());
    // QSet::contains() with a set asks whether all of its elements are in there. With everything
    // but comment disabled the answer is no, and the section stays.
    if (!inputs.multiLineBlocksDisabled && !disabled.contains(blockCapableTypes()))
        add(QStringLiteral("Multi-Line Blocks"), sections.multiLineBlocks());
    // "Timers" covers both kinds; the narrower title is for looping timers without countdown
    // timers.
    if (on(ItemType::timer) || on(ItemType::loopingTimer))
        add(on(ItemType::timer) ? QStringLiteral("Timers") : QStringLiteral("Looping Timers"), sections.timers());
    if (on(ItemType::code))
        add(QStringLiteral("Code"), sections.code());
    if (on(ItemType::math))
        add(QStringLiteral("Math"), sections.math());
    if (on(ItemType::table))
        add(QStringLiteral("Tables"), sections.tables());
    if (on(ItemType::media))
        add(QStringLiteral("Media"), sections.media());
    if (on(ItemType::move))
        add(QStringLiteral("Move"), sections.move());
    if (on(ItemType::find))
        add(QStringLiteral("Find & Replace"), sections.findReplace());
    if (on(ItemType::comment) || on(ItemType::hardBreak)) {
        // At least one of the two types is enabled here, so if comments are off, breaks must be
        // on, and the reverse. The last title is for both.
        const QString title = !on(ItemType::comment)   ? QStringLiteral("Breaks")
                              : !on(ItemType::hardBreak) ? QStringLiteral("Comments")
                                                         : QStringLiteral("Comments & Breaks");
        add(title, sections.commentsBreaks());
    }
    return page;
}

} // namespace tessaly

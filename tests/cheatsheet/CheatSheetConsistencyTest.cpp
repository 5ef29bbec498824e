// The cheat sheet's previews are fixed pictures. Here every example's lines
// go through the program's own code, as a note the rendered pane shows, and
// what the pane would show is compared with the fixed rows wherever both say
// the same thing: the items in the pane's order with their kind and text,
// completion, nesting, numbers, math results, countdowns, tables, media file
// names and what a typed completion removes.

#include "cheatsheet/CheatSheetBuilder.h"

#include "TessalyCore/DurationParser.h"
#include "TessalyCore/InlineFormatter.h"
#include "TessalyCore/MathEvaluator.h"
#include "pane/CategoryGroupView.h"
#include "platform/Settings.h"
#include "rendered/ExportItemText.h"
#include "rendered/RenderedViewModel.h"
#include "rendered/SectionBuilder.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/SyncEngine.h"
#include "vault/WindowContext.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;

namespace {

using Row = CheatSheetPreviewRow;

// One thing the pane shows, described the way a preview row is.
QString describeRow(const Row &row)
{
    // The strings built here are compared letter for letter with those of describeItem and
    // shownRows, so a change of wording has to be made on both sides. taskPair and caption have no
    // wording of their own and give an empty string; expectedRows deals with them before it calls
    // this.
    switch (row.kind) {
    case Row::Kind::heading:
        return QStringLiteral("heading ") + row.text;
    case Row::Kind::task:
        return QStringLiteral("task ") + row.text + (row.completed ? QStringLiteral(" done") : QStringLiteral(" open"));
    case Row::Kind::calloutCard:
        // The callout is read without a check, so a card row must carry one.
        return QStringLiteral("callout ") + row.callout->id() + QLatin1Char(' ') + row.text;
    case Row::Kind::bullet:
        return QStringLiteral("bullet ") + row.text + QStringLiteral(" level ") + QString::number(row.level);
    case Row::Kind::numbered:
        return QStringLiteral("numbered ") + row.text + QStringLiteral(" #") + QString::number(row.number);
    case Row::Kind::timer:
        // A fixed row tells a looping timer only by its "repeat" symbol. The words chosen here
        // have to equal the raw type names that describeItem writes.
        return (row.symbol == QStringLiteral("repeat") ? QStringLiteral("loopingTimer ") : QStringLiteral("timer ")) +
               row.duration;
    case Row::Kind::phasedTimer:
        return (row.symbol == QStringLiteral("repeat") ? QStringLiteral("loopingTimer ") : QStringLiteral("timer ")) +
               row.duration + QStringLiteral(" phase ") + row.phaseName;
    case Row::Kind::table: {
        QStringList rows;
        for (const QStringList &cells : row.rows)
            rows.append(cells.join(QLatin1Char(',')));
        return QStringLiteral("table ") + row.title.value_or(QStringLiteral("-")) + QStringLiteral(" [") +
               row.headers.join(QLatin1Char(',')) + QStringLiteral("] [") + rows.join(QLatin1Char(';')) +
               QLatin1Char(']');
    }
    case Row::Kind::namedBlock:
        return QStringLiteral("block ") + row.title.value_or(QString());
    case Row::Kind::styledText: {
        QString text = QStringLiteral("text ") + row.text;
        // Counts the characters of the runs passed so far, which gives each styled run its
        // position in the text without markers. The runs "This has ", "italic" and " text" add "
        // [italic 9+6]". Plain runs add nothing but still move the position on.
        qsizetype at = 0;
        for (const CheatSheetStyledRun &run : row.runs) {
            if (run.bold || run.italic) {
                text += QStringLiteral(" [") + (run.bold && run.italic ? QStringLiteral("boldItalic")
                                                : run.bold             ? QStringLiteral("bold")
                                                                       : QStringLiteral("italic")) +
                        QLatin1Char(' ') + QString::number(at) + QLatin1Char('+') + QString::number(run.text.size()) +
                        QLatin1Char(']');
            }
            at += run.text.size();
        }
        return text;
    }
    case Row::Kind::math:
        return QStringLiteral("math ") + row.expression + QStringLiteral(" = ") + row.result;
    case Row::Kind::code: {
        QStringList lines;
        // Tokens are joined with nothing between them, so the comparison covers the code's text
        // and not how a preview splits it into tokens.
        for (const QList<CheatSheetCodeToken> &line : row.codeLines) {
            QString joined;
            for (const CheatSheetCodeToken &token : line)
                joined += token.text;
            lines.append(joined);
        }
        return QStringLiteral("code ") + lines.join(QStringLiteral(" / "));
    }
    case Row::Kind::mediaTile:
        return QStringLiteral("media ") + row.fileName;
    case Row::Kind::taskPair:
    case Row::Kind::caption:
        break;
    }
    return QString();
}

// Flattens a preview to one string per visible row, a block's own row before its items, which is
// the order shownRows produces.
QStringList expectedRows(const std::vector<Row> &preview)
{
    QStringList out;
    for (const Row &row : preview) {
        if (row.kind == Row::Kind::taskPair) {
            // One pair row stands for two tasks but holds the text and state of the first only.
            // The second is written out below with its fixed text and is always open.
            Row first = row;
            first.kind = Row::Kind::task;
            out.append(describeRow(first));
            out.append(QStringLiteral("task Call dentist open"));
        } else if (row.kind == Row::Kind::caption) {
            // A typed completion: its target is removed and nothing shows.
        } else {
            out.append(describeRow(row));
            // Goes one level deep: items of items would not be described.
            for (const Row &item : row.items)
                out.append(describeRow(item));
        }
    }
    return out;
}

// The number of decimals a fixed result is written with ("62.14 mi": 2).
int decimals(const QString &result)
{
    // The unit is cut off first, or its letters would count as decimals. "62.14" has 5 characters
    // with the dot at 2, so 5 - 2 - 1 = 2; a result without a dot, such as "12", gives 0.
    const QString number = result.section(QLatin1Char(' '), 0, 0);
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(number.size() - dot - 1);
}

// Runs each example of the cheat sheet along two paths. The lines go through show, shownRows and
// evaluated; the fixed preview goes through expectedRows; checkEveryExample compares the two. A
// test must call useMapping first, because the context and the model do not exist until then.
class CheatSheetConsistencyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.json")));
        // An empty list disables nothing. With no stored value some kinds would be off by default,
        // and their sections would be missing from the page.
        settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
        settings->setBool(QStringLiteral("multiLineBlocksDisabled"), false);
        settings->setBool(QStringLiteral("inlineFormattingDisabled"), false);
        // The built-in callouts are included because the saved list is the whole list. The added
        // "idea" callout gives the page one more example, provided the mapping has a prefix for
        // it.
        QList<CalloutDefinition> callouts = CalloutDefinition::builtInDefaults();
        callouts.append(CalloutDefinition(QStringLiteral("idea"), QStringLiteral("Bright Idea"),
                                          QStringLiteral("lightbulb"), QStringLiteral("blue"),
                                          QStringLiteral("medium"), false, false));
        CalloutStore(callouts).save(*settings);
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), settings.get());
    }

    // The mapping is stored before the context is built from the settings. The copy kept here is
    // what show parses with and what checkEveryExample writes the examples with; if the two
    // differed, the parser would read the prefixes as other kinds.
    void useMapping(const PrefixMapping &value)
    {
        mapping = value;
        settings->setString(QStringLiteral("prefixMapping"), mapping.rawValue());
        context = std::make_unique<WindowContext>(*db, *settings);
        model = std::make_unique<RenderedViewModel>(*context);
        model->setLanguageDetection({});
    }

    // The example's lines as a note that the pane shows, with every kind
    // and both syntax features on.
    QList<RenderedSection> show(const QStringList &lines, QList<NoteItem> *allItems)
    {
        const QString text = lines.join(QLatin1Char('\n'));
        Note note(QStringLiteral("Example"));
        // Saving gives the note the id that is dereferenced below. Each example gets a new note,
        // so items of earlier examples cannot mix in.
        db->saveNote(note);
        SyncEngine engine(mapping);
        const SyncEngine::Result result = engine.sync(*note.id, text, {}, false, false);
        // The items are stored before the model starts observing, so its first rebuild already
        // finds them.
        engine.store(*db, note, result);
        *allItems = result.items;
        QSignalSpy spy(model.get(), &RenderedViewModel::rebuildGenerationChanged);
        // Read before observing starts, so a rebuild that is done by the time the loop is reached
        // still counts and the loop does not wait for a signal that has already passed.
        const qint64 before = model->rebuildGeneration();
        model->startObserving(*note.id);
        while (model->rebuildGeneration() == before) {
            // Ten seconds without a signal end the loop, and the check after it then reports the
            // missing rebuild instead of hanging.
            if (!spy.wait(10000))
                break;
        }
        EXPECT_GT(model->rebuildGeneration(), before);
        return model->sections();
    }

    // The number is passed in because an item does not know its place in a list; only numbered
    // items use it.
    QString describeItem(const NoteItem &item, qint64 number) const
    {
        // Find directives are applied here, to the shown text: with "^ groceries | vegetables" in
        // the note, the task "Buy groceries" has to read "Buy vegetables".
        const QString text = ExportItemText::displayText(item, model->findDirectives());
        switch (item.type.kind()) {
        case ItemType::task:
            return QStringLiteral("task ") + text + (item.isCompleted ? QStringLiteral(" done") : QStringLiteral(" open"));
        case ItemType::highlight:
        case ItemType::question:
        case ItemType::quotation:
        case ItemType::callout:
            // An item without a callout id falls back to its raw type name, so a built-in kind is
            // still described by a name such as "highlight".
            return QStringLiteral("callout ") + item.calloutId.value_or(item.type.rawValue()) + QLatin1Char(' ') + text;
        case ItemType::bullet:
            return QStringLiteral("bullet ") + text + QStringLiteral(" level ") + QString::number(item.indentLevel);
        case ItemType::numbered:
            return QStringLiteral("numbered ") + text + QStringLiteral(" #") + QString::number(number);
        case ItemType::timer:
        case ItemType::loopingTimer: {
            const QString kind = item.type.rawValue() + QLatin1Char(' ');
            // Parses the raw content. Only the first phase's countdown is described, as a timer
            // that has not run shows it; "25m work, 5m break" has two phases, so " phase work"
            // follows.
            const std::optional<QList<Phase>> phases = DurationParser::parseNamedPhases(item.content);
            // Content that does not parse gets a text no preview row has, so the comparison fails
            // and no missing phase is read.
            if (!phases || phases->isEmpty())
                return kind + QStringLiteral("(no duration)");
            QString out = kind + DurationParser::formatCountdown(phases->first().duration);
            if (phases->size() > 1)
                out += QStringLiteral(" phase ") + phases->first().name.value_or(QString());
            return out;
        }
        case ItemType::math:
            // Holds the expression alone; evaluated adds the result later.
            return QStringLiteral("math ") + text;
        case ItemType::media:
            // Only the last part of a path counts: "path/to/image.png" gives "image.png".
            return QStringLiteral("media ") + QUrl(item.content).fileName();
        case ItemType::code:
            return QStringLiteral("code ") + text;
        case ItemType::plainText: {
            // The formatter takes the markers out, and its ranges are written as positions in the
            // remaining text, which is how describeRow counts its runs.
            const InlineFormatResult formatted = InlineFormatter::parse(text);
            QString out = QStringLiteral("text ") + formatted.text;
            for (const InlineFormat &format : formatted.formats) {
                out += QStringLiteral(" [") + inlineStyleName(format.style) + QLatin1Char(' ') +
                       QString::number(format.range.location) + QLatin1Char('+') +
                       QString::number(format.range.length) + QLatin1Char(']');
            }
            return out;
        }
        // Other kinds still give a line, so an item that the preview does not know shows up as a
        // difference instead of vanishing.
        default:
            return item.type.rawValue() + QLatin1Char(' ') + text;
        }
    }

    // What the pane shows, top to bottom, described as the rows are.
    QStringList shownRows(const QList<RenderedSection> &sections) const
    {
        QStringList out;
        for (const RenderedSection &section : sections) {
            // Items in front of the first heading form a section without one, which adds no line.
            if (section.heading)
                out.append(QStringLiteral("heading ") + *section.heading);
            for (const CategoryGroup &group : section.categoryGroups) {
                // Worked out over all chunks of the group and read by chunk index below, so the
                // list needs one entry per chunk.
                const QList<qint64> numbers = CategoryGroupView::chunkNumbers(group.chunks);
                for (qsizetype c = 0; c < group.chunks.size(); ++c) {
                    const Chunk &chunk = group.chunks.at(c);
                    switch (chunk.kind) {
                    case Chunk::Kind::tableBlock: {
                        // The first line holds the headers; the block's name is
                        // the word after its opening prefix.
                        QStringList rows;
                        // The headers come from chunk.columns(), so the first item is skipped
                        // here, or they would be repeated as a data row.
                        for (const NoteItem &item : chunk.items.mid(1)) {
                            if (ExportItemText::isTableDataRow(item))
                                rows.append(ExportItemText::fittedCells(item.content, chunk.columns().size())
                                                .join(QLatin1Char(',')));
                        }
                        // A chunk without a name falls back to the hint on its first item.
                        // value(0) gives an empty item for an empty chunk, so the name then
                        // becomes "-".
                        const std::optional<QString> name =
                            chunk.name() ? chunk.name() : std::optional<QString>(chunk.items.value(0).languageHint);
                        out.append(QStringLiteral("table ") + name.value_or(QStringLiteral("-")) +
                                   QStringLiteral(" [") + chunk.columns().join(QLatin1Char(',')) +
                                   QStringLiteral("] [") + rows.join(QLatin1Char(';')) + QLatin1Char(']'));
                        break;
                    }
                    case Chunk::Kind::codeBlock: {
                        QStringList lines;
                        for (const NoteItem &item : chunk.items)
                            lines.append(item.content);
                        out.append(QStringLiteral("code ") + lines.join(QStringLiteral(" / ")));
                        break;
                    }
                    // Gives the block's name and then falls through, so its items follow as lines
                    // of their own, as expectedRows writes them.
                    case Chunk::Kind::namedBlock:
                        out.append(QStringLiteral("block ") + chunk.name().value_or(QString()));
                        [[fallthrough]];
                    default: {
                        // A loose chunk takes the number found for it within the whole group, so a
                        // count can run on over neighbouring chunks. A block numbers its own
                        // items.
                        const QList<qint64> blockNumbers = chunk.kind == Chunk::Kind::loose
                                                               ? QList<qint64>{numbers.at(c)}
                                                               : ExportItemText::displayNumbers(chunk.items.toList());
                        // value() gives 0 for an item beyond the end of the numbers.
                        for (qsizetype i = 0; i < chunk.items.size(); ++i)
                            out.append(describeItem(chunk.items.at(i), blockNumbers.value(i)));
                        break;
                    }
                    }
                }
            }
        }
        return out;
    }

    // Math rows carry the results the evaluator gives, at the row's precision.
    static QStringList evaluated(const QStringList &shown, const std::vector<Row> &preview)
    {
        // Pairs math rows by order: the first math row of the preview belongs to the first "math "
        // line shown, and so on. The index only moves forward, and other lines stay untouched.
        QStringList out = shown;
        qsizetype next = 0;
        for (const Row &row : preview) {
            if (row.kind != Row::Kind::math)
                continue;
            while (next < out.size() && !out.at(next).startsWith(QStringLiteral("math ")))
                ++next;
            if (next == out.size())
                break;
            // Drops the five characters of "math ".
            const QString expression = out.at(next).mid(5);
            const MathEvaluator::Result result = MathEvaluator().evaluate(expression);
            // The preview gives only the precision; the value comes from the evaluator. For "100
            // km to mi" a fixed "62.14 mi" asks for two decimals, and 62.137... is written as
            // 62.14.
            const int places = decimals(row.result);
            // Any other kind of result leaves the line without " = ", which then fails the
            // comparison.
            if (result.kind == MathEvaluator::Result::Kind::value) {
                out[next] = QStringLiteral("math ") + expression + QStringLiteral(" = ") +
                            QString::number(result.value, 'f', places);
            } else if (result.kind == MathEvaluator::Result::Kind::converted) {
                // The left side is rebuilt from the source value and unit, since the fixed row
                // shows "100 km" there and not the typed "100 km to mi".
                out[next] = QStringLiteral("math ") + MathEvaluator::format(result.value) + QLatin1Char(' ') +
                            result.fromUnit + QStringLiteral(" = ") + QString::number(result.toValue, 'f', places) +
                            QLatin1Char(' ') + result.toUnit;
            }
            ++next;
        }
        return out;
    }

    void checkEveryExample()
    {
        // Uses the mapping the context was built with, so the lines are written in the prefixes
        // they are parsed in.
        CheatSheetInputs inputs = CheatSheetInputs::read(*settings, mapping);
        const CheatSheetPage page = CheatSheetBuilder::build(inputs);
        ASSERT_EQ(page.sections.size(), 15);
        // Counts the examples that were really compared, so that a page with missing examples
        // cannot pass: 23 with the built-in kinds and one for the custom callout.
        int checked = 0;
        for (const CheatSheetSection &section : page.sections) {
            for (const CheatSheetElement &element : section.elements) {
                if (element.kind != CheatSheetElement::Kind::example)
                    continue;
                const CheatSheetExample &example = element.example;
                // One test runs through all examples, so a failure has to name its section and
                // lines.
                SCOPED_TRACE((section.title + QStringLiteral(": ") + example.lines.join(QStringLiteral(" / "))).toStdString());
                QList<NoteItem> items;
                const QList<RenderedSection> sections = show(example.lines, &items);
                const QStringList shown = evaluated(shownRows(sections), example.preview);
                // Joined into one string each, which lets a failure print as a line by line
                // difference.
                EXPECT_EQ(shown.join(QLatin1Char('\n')).toStdString(),
                          expectedRows(example.preview).join(QLatin1Char('\n')).toStdString());
                // A typed completion leaves the pane empty and expectedRows gives nothing for it,
                // so the comparison above would pass even if nothing had been parsed. The stored
                // items show whether the target was really found and removed.
                if (example.preview.front().kind == Row::Kind::caption) {
                    // The typed target is removed, the completion line with it.
                    const auto target = CheatSheetBuilder::sampleCompletionTarget(inputs.disabledTypes);
                    ASSERT_TRUE(target);
                    bool removed = false;
                    for (const NoteItem &item : items)
                        removed = removed || (item.type == *target && item.isRemoved);
                    EXPECT_TRUE(removed);
                    EXPECT_EQ(example.preview.front().text,
                              QStringLiteral("(") + CheatSheetBuilder::shortLabel(*target).toLower() +
                                  QStringLiteral(" removed)"));
                }
                ++checked;
            }
        }
        // Every box the page shows with everything on, the custom callout's included.
        EXPECT_EQ(checked, 24);
    }

    // Members are destroyed from the bottom up: the model goes before its context, the context
    // before the database and settings, and the directory with their files goes last.
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<WindowContext> context;
    std::unique_ptr<RenderedViewModel> model;
    PrefixMapping mapping;
};

TEST_F(CheatSheetConsistencyTest, EveryExampleGivesItsPreviewInDefaultPrefixes)
{
    PrefixMapping defaults;
    // Without a prefix the custom callout would have no example, and the count would be 23.
    ASSERT_TRUE(defaults.setCalloutPrefix(QStringLiteral("_"), QStringLiteral("idea")));
    useMapping(defaults);
    checkEveryExample();
}

TEST_F(CheatSheetConsistencyTest, EveryExampleGivesItsPreviewInChangedPrefixes)
{
    // Many characters change their meaning here: "=" starts a heading instead of math and "#"
    // opens a table instead of a heading. A prefix fixed in the builder would therefore parse as
    // the wrong kind. The raw string needs its delimiter m, because the question's ")" followed by
    // a quote would end a plain one.
    const std::optional<PrefixMapping> changed = PrefixMapping::fromRawValue(QStringLiteral(
        R"m({"heading":"=","task":"[","completion":"]","highlight":"(","question":")","quotation":"'",)m"
        R"m("bullet":",","numbered":".","code":"{","image":"}","math":"<","timer":"_","loopingTimer":"|",)m"
        R"m("table":"#","move":"@","comment":"$","hardBreak":"%","stock":"`","find":"!","callout:idea":"~"})m"));
    // The first operand guards the dereference. The wider check is used because this mapping also
    // holds a callout's prefix.
    ASSERT_TRUE(changed && changed->isValidIncludingCallouts());
    useMapping(*changed);
    checkEveryExample();
}

} // namespace

#include "editor/HighlightModel.h"

#include "editor/MovingCompletionResults.h"
#include "platform/Settings.h"

#include "LineStylePrinting.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

using namespace tessaly;

namespace {

using Appearance = HighlightModel::Appearance;

struct HighlightModelFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<HighlightModel> model;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        reset();
    }

    // A new model over new, empty settings.
    void reset()
    {
        model.reset();
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings-%1.json").arg(++resets)));
        model = std::make_unique<HighlightModel>(*settings);
    }
    int resets = 0;

    // One pass with everything but what `change` alters as in the first pass.
    struct Inputs {
        QString text = QStringLiteral("# Plan\n+ call Ann\n- call\nplain");
        QMap<int, bool> completionResults{{2, true}};
        QList<HighlightItem> items;
        Appearance appearance{QStringLiteral("dracula"), QString(), 16};
        PrefixMapping mapping = PrefixMapping::defaults();
    };
    HighlightModel::Pass pass(const Inputs &in)
    {
        return model->highlight(in.text, in.completionResults, in.items, in.appearance, in.mapping);
    }
};

QList<int> allLines(int count)
{
    QList<int> lines(count);
    std::iota(lines.begin(), lines.end(), 0);
    return lines;
}

// Each of the nine inputs of the key makes the pass run again on its own; the
// processed items do not.
TEST_F(HighlightModelFixture, APassRunsOnlyWhenSomethingThatAffectsColoursChanged)
{
    struct Change {
        const char *name;
        std::function<void(Inputs &, Settings &)> apply;
        bool runs;
    };
    const QList<Change> changes{
        {"one character more", [](Inputs &in, Settings &) { in.text += u'x'; }, true},
        {"same length, other text", [](Inputs &in, Settings &) { in.text.replace(u'A', u'B'); }, true},
        {"completion results", [](Inputs &in, Settings &) { in.completionResults[2] = false; }, true},
        {"theme", [](Inputs &in, Settings &) { in.appearance.themeId = QStringLiteral("nord"); }, true},
        {"font family", [](Inputs &in, Settings &) { in.appearance.fontFamily = QStringLiteral("Mono"); }, true},
        {"font size", [](Inputs &in, Settings &) { in.appearance.fontSize = 17; }, true},
        {"locked types",
         [](Inputs &, Settings &s) { s.setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[\"task\"]")); },
         true},
        {"prefix mapping", [](Inputs &in, Settings &) { in.mapping.setPrefix(QStringLiteral("|"), ItemType::task); },
         true},
        {"block setting",
         [](Inputs &, Settings &s) { s.setBool(QStringLiteral("multiLineBlocksDisabled"), false); }, true},
        {"processed items only",
         [](Inputs &in, Settings &) {
             ProcessedItem item;
             item.type = ItemType::comment;
             in.items = {item};
         },
         false},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        reset();
        Inputs in;
        ASSERT_TRUE(pass(in).styled) << "the first pass always runs";
        EXPECT_FALSE(pass(in).styled) << "the same inputs again";
        change.apply(in, *settings);
        EXPECT_EQ(pass(in).styled, change.runs);
        EXPECT_FALSE(pass(in).styled);
    }
}

// An empty text styles nothing and keeps the key, so the text styled before
// it is still known afterwards.
TEST_F(HighlightModelFixture, AnEmptyTextLeavesTheKeyAsItWas)
{
    Inputs in;
    ASSERT_TRUE(pass(in).styled);
    const QList<LineStyle> styled = model->styles();
    Inputs empty = in;
    empty.text.clear();
    const HighlightModel::Pass none = pass(empty);
    EXPECT_FALSE(none.styled);
    EXPECT_TRUE(none.changedLines.isEmpty());
    EXPECT_FALSE(pass(in).styled);
    EXPECT_EQ(model->styles(), styled);
}

// The settings are read at every pass: the block setting and the callout
// definitions change the styles themselves.
TEST_F(HighlightModelFixture, SettingsAreReadAtEveryPass)
{
    Inputs in;
    in.text = QStringLiteral("|\nsaid\n|");
    in.completionResults.clear();
    in.mapping = *PrefixMapping::fromRawValue(QStringLiteral(R"({"callout:warn":"|"})"));
    settings->setString(QStringLiteral("calloutDefinitions"),
                        QStringLiteral(R"([{"fontWeight":"regular","icon":"x","id":"warn","isBuiltIn":false,)"
                                       R"("isItalic":false,"name":"Warn","paletteColorId":"green"}])"));
    pass(in);
    EXPECT_EQ(model->styles()[0], LineStyle()) << "blocks are off by default: a lone prefix is plain text";

    settings->setBool(QStringLiteral("multiLineBlocksDisabled"), false);
    ASSERT_TRUE(pass(in).styled);
    EXPECT_EQ(model->styles()[1], (LineStyle{0, 4, ThemeRoles::editorText, LineStyle::Font::none, QStringLiteral("green")}));

    settings->setString(QStringLiteral("calloutDefinitions"), QStringLiteral("not json"));
    in.appearance.fontSize = 12; // the definitions are not part of the key
    ASSERT_TRUE(pass(in).styled);
    EXPECT_EQ(model->styles()[1], LineStyle()) << "the built-ins have no \"warn\"";
}

// Lines whose style did not change are not handed back; a new theme or font
// changes every line's formats although no style changed.
TEST_F(HighlightModelFixture, OnlyChangedLinesAreReapplied)
{
    Inputs in;
    in.text = QStringLiteral("# A\n+ b\nc\n* d");
    in.completionResults.clear();
    EXPECT_EQ(pass(in).changedLines, allLines(4));

    in.text = QStringLiteral("# A\n+ b\n+c\n* d");
    model->linesReplaced(2, 1, 1);
    EXPECT_EQ(pass(in).changedLines, QList<int>{2});

    model->linesReplaced(1, 1, 2); // a line break typed at the end of line 1
    in.text = QStringLiteral("# A\n+ b\n\n+c\n* d");
    EXPECT_EQ(pass(in).changedLines, (QList<int>{1, 2}));

    in.appearance.themeId = QStringLiteral("nord");
    EXPECT_EQ(pass(in).changedLines, allLines(5));

    model->linesReplaced(0, 1, 1); // the same character typed over itself
    const HighlightModel::Pass same = pass(in);
    EXPECT_FALSE(same.styled);
    EXPECT_EQ(same.changedLines, QList<int>{0}) << "a touched line is re-applied even when the pass is skipped";
}

// A document of lines holding the styles applied to them, changed the way a
// text view changes its blocks: an edit keeps the lines it does not touch
// with their formats, and leaves the lines it touches with formats that can
// be anything.
struct SimulatedDocument {
    QString text;
    QList<LineStyle> applied;

    // Replaces `length` units at `position` with `inserted`; answers the first
    // touched line and the touched line counts before and after.
    std::tuple<int, int, int> edit(qsizetype position, qsizetype length, const QString &inserted)
    {
        const int first = int(QStringView(text).first(position).count(u'\n'));
        const int oldCount = int(QStringView(text).sliced(position, length).count(u'\n')) + 1;
        const int newCount = int(inserted.count(u'\n')) + 1;
        text.replace(position, length, inserted);
        const LineStyle stale{0, 1, ThemeRoles::stock, LineStyle::Font::heading, QStringLiteral("pink")};
        applied.remove(first, std::min<qsizetype>(oldCount, applied.size() - first));
        applied.insert(first, newCount, stale);
        return {first, oldCount, newCount};
    }
};

// Re-applying only the lines a pass answers leaves every line exactly as
// removing all styles and adding them afresh would, through random edits
// that add and remove lines, open and close blocks and change prefixes.
TEST_F(HighlightModelFixture, ReapplyingChangedLinesEqualsRestylingEverything)
{
    settings->setBool(QStringLiteral("multiLineBlocksDisabled"), false);
    settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
    const QStringList pieces{QStringLiteral("\n"),   QStringLiteral("# "), QStringLiteral("+ "),  QStringLiteral("`"),
                             QStringLiteral("\n`\n"), QStringLiteral("x"), QStringLiteral("- "),  QStringLiteral("/ "),
                             QStringLiteral("\\"),   QStringLiteral("  "), QStringLiteral("?\n"), QStringLiteral("= 1")};
    QRandomGenerator random(20240613);
    SimulatedDocument doc;
    doc.text = QStringLiteral("# Plan\n+ call Ann\n`\ncode\n`\n- call\n/ note\n?\nwhy\n?\nplain");
    Inputs in;
    in.completionResults = {{5, true}};
    in.text = doc.text;
    const HighlightModel::Pass first = pass(in);
    doc.applied = QList<LineStyle>(first.changedLines.size());
    for (int line : first.changedLines)
        doc.applied[line] = model->styles()[line];

    int reappliedLines = 0;
    for (int round = 0; round < 400; ++round) {
        const qsizetype position = random.bounded(doc.text.size() + 1);
        const qsizetype length = std::min<qsizetype>(random.bounded(4), doc.text.size() - position);
        const QString inserted = random.bounded(3) == 0 ? QString() : pieces[random.bounded(pieces.size())];
        if (length == 0 && inserted.isEmpty())
            continue;
        const auto [line, oldCount, newCount] = doc.edit(position, length, inserted);
        model->linesReplaced(line, oldCount, newCount);
        in.text = doc.text;
        if (round % 7 == 0)
            in.completionResults = {{int(random.bounded(8)), random.bounded(2) == 0}};

        const HighlightModel::Pass result = pass(in);
        if (doc.text.isEmpty())
            continue; // nothing to style; the touched line stays unknown until text returns
        for (int changed : result.changedLines)
            doc.applied[changed] = model->styles()[changed];
        reappliedLines += int(result.changedLines.size());

        HighlightStyler fresh;
        const QList<LineStyle> expected = fresh.styles(
            doc.text, in.completionResults, {},
            {{}, false, PrefixMapping::defaults(), CalloutStore::defaultStore()});
        ASSERT_EQ(doc.applied, expected) << "round " << round << " text:\n" << doc.text.toStdString();
    }
    // Most edits touch one line; re-applying every line each time would be
    // ten times as many.
    EXPECT_LT(reappliedLines, 400 * 10);
}

// The view's text line by line, as the editor hands it to highlightEdits(),
// counting what the pass reads.
struct CountedLines {
    QStringList lines;
    int linesRead = 0;
    int wholeReads = 0;

    HighlightModel::Lines of(const QString &text)
    {
        lines = text.split(QLatin1Char('\n'));
        return {int(lines.size()),
                [this](int n) {
                    ++linesRead;
                    return lines.value(n);
                },
                [this] {
                    ++wholeReads;
                    return lines.join(QLatin1Char('\n'));
                }};
    }
};

// A note with every kind of state a line hands on to the next: delimited
// blocks, a named block, hard breaks, completions with results.
QString mixedNote(int sections)
{
    QStringList out;
    for (int s = 0; s < sections; ++s) {
        out << QStringLiteral("# Part %1").arg(s) << QStringLiteral("+ Shopping") << QStringLiteral("milk")
            << QStringLiteral("+") << QStringLiteral("- call %1").arg(s) << QStringLiteral("`")
            << QStringLiteral("let x = %1").arg(s) << QStringLiteral("`") << QStringLiteral("~")
            << QStringLiteral("! note") << QStringLiteral("plain %1").arg(s) << QString();
    }
    return out.join(QLatin1Char('\n'));
}

// After each edit (and each undo, the reverse edit), the styles a pass over
// the edited lines leaves on the view's lines are those of a fresh pass over
// the whole text, wherever the edit changes how later or earlier lines group.
TEST_F(HighlightModelFixture, APassOverTheEditedLinesStylesAsAFreshPass)
{
    settings->setBool(QStringLiteral("multiLineBlocksDisabled"), false);
    settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
    const QString base = mixedNote(40);
    // The start of line n of the base note.
    const QStringList baseLines = base.split(QLatin1Char('\n'));
    const auto lineStart = [&](int n) { return qsizetype(baseLines.mid(0, n).join(QLatin1Char('\n')).size() + (n ? 1 : 0)); };
    const qsizetype mid = lineStart(12 * 20 + 10); // "plain 20"
    struct Edit {
        const char *name;
        qsizetype position;
        qsizetype length;
        QString inserted;
    };
    const QList<Edit> edits{
        {"typing in a plain line", mid + 3, 0, QStringLiteral("x")},
        {"a line break in a plain line", mid + 3, 0, QStringLiteral("\n")},
        {"opening a code fence", mid, 0, QStringLiteral("`\n")},
        {"closing fence removed", lineStart(12 * 20 + 7), 2, QString()},
        {"fence opened by typing over a prefix", lineStart(12 * 20 + 9), 6, QStringLiteral("`")},
        {"a named block's closer removed", lineStart(12 * 20 + 3), 2, QString()},
        {"a named block closed further down", lineStart(12 * 20 + 4), 0, QStringLiteral("+\n")},
        {"a hard break inserted into a named block", lineStart(12 * 20 + 2), 0, QStringLiteral("~\n")},
        {"a hard break removed", lineStart(12 * 20 + 8), 2, QString()},
        {"a heading typed inside a named block", lineStart(12 * 20 + 2), 0, QStringLiteral("# ")},
        {"many lines pasted", mid, 0, mixedNote(3) + QStringLiteral("\n`\nopen")},
        {"a range deleted across blocks", lineStart(12 * 20 + 1), lineStart(12 * 23 + 6) - lineStart(12 * 20 + 1),
         QString()},
        {"the first line changed", 0, 1, QStringLiteral("`")},
        {"typing at the end", base.size(), 0, QStringLiteral("\n+ last")},
        {"a completion's prefix typed", mid, 0, QStringLiteral("- ")},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        reset();
        settings->setBool(QStringLiteral("multiLineBlocksDisabled"), false);
        settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
        SimulatedDocument doc;
        doc.text = base;
        CountedLines view;
        Inputs in;
        in.completionResults = {{4, true}, {12 * 30 + 4, false}};
        MovingCompletionResults results;
        results.reset(in.completionResults);
        const HighlightModel::Pass first = model->highlightEdits(view.of(doc.text), results.results(), in.appearance, in.mapping);
        ASSERT_TRUE(first.styled);
        doc.applied = model->styles();

        const QString removed = doc.text.mid(edit.position, edit.length);
        const QList<Edit> steps{edit, {"undo", edit.position, edit.inserted.size(), removed}};
        for (const Edit &step : steps) {
            SCOPED_TRACE(step.name);
            const auto [line, oldCount, newCount] = doc.edit(step.position, step.length, step.inserted);
            model->linesReplaced(line, oldCount, newCount);
            results.linesReplaced(line, oldCount, newCount);
            view.wholeReads = 0;
            const HighlightModel::Pass pass =
                model->highlightEdits(view.of(doc.text), results.results(), in.appearance, in.mapping);
            EXPECT_EQ(view.wholeReads, 0) << "an edit of a few lines is styled without reading the whole text";
            for (int changed : pass.changedLines)
                doc.applied[changed] = model->styles()[changed];
            const QList<LineStyle> expected = HighlightStyler().styles(
                doc.text, results.results(), {}, {{}, false, PrefixMapping::defaults(), CalloutStore::defaultStore()});
            ASSERT_EQ(model->styles(), expected);
            ASSERT_EQ(doc.applied, expected);
        }
    }
}

// A keystroke in a plain line of a long note reads a few lines around it;
// one that opens a block reads on as far as the block changes the styles.
TEST_F(HighlightModelFixture, APassAfterAnEditReadsOnlyTheLinesItCanAffect)
{
    settings->setBool(QStringLiteral("multiLineBlocksDisabled"), false);
    settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
    SimulatedDocument doc;
    doc.text = mixedNote(200);
    CountedLines view;
    Inputs in;
    model->highlightEdits(view.of(doc.text), {}, in.appearance, in.mapping);
    doc.applied = model->styles();
    const qsizetype plain = doc.text.indexOf(QStringLiteral("plain 100"));

    auto [line, oldCount, newCount] = doc.edit(plain, 0, QStringLiteral("y"));
    model->linesReplaced(line, oldCount, newCount);
    view.linesRead = 0;
    model->highlightEdits(view.of(doc.text), {}, in.appearance, in.mapping);
    EXPECT_LT(view.linesRead, 30);

    // An unclosed fence turns every line after it into code.
    std::tie(line, oldCount, newCount) = doc.edit(plain, 0, QStringLiteral("`\n"));
    model->linesReplaced(line, oldCount, newCount);
    view.linesRead = 0;
    const HighlightModel::Pass opened = model->highlightEdits(view.of(doc.text), {}, in.appearance, in.mapping);
    EXPECT_GT(view.linesRead, 12 * 99);
    EXPECT_GT(opened.changedLines.size(), 600);
    EXPECT_EQ(model->styles(), HighlightStyler().styles(doc.text, {}, {},
                                                        {{}, false, PrefixMapping::defaults(), CalloutStore::defaultStore()}));
}

// Random edits, each styled from the lines it touched, with blocks on and
// off, leave the same styles as a fresh pass.
TEST_F(HighlightModelFixture, RandomEditsStyledFromTheEditedLinesMatchAFreshPass)
{
    const QStringList pieces{QStringLiteral("\n"),   QStringLiteral("# "), QStringLiteral("+ "),  QStringLiteral("`"),
                             QStringLiteral("\n`\n"), QStringLiteral("x"), QStringLiteral("- "),  QStringLiteral("~\n"),
                             QStringLiteral("\\"),   QStringLiteral("  "), QStringLiteral("?\n"), QStringLiteral("+\n")};
    for (const bool blocksDisabled : {false, true}) {
        SCOPED_TRACE(blocksDisabled ? "blocks off" : "blocks on");
        reset();
        settings->setBool(QStringLiteral("multiLineBlocksDisabled"), blocksDisabled);
        settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
        QRandomGenerator random(977);
        SimulatedDocument doc;
        doc.text = mixedNote(6);
        CountedLines view;
        Inputs in;
        model->highlightEdits(view.of(doc.text), {}, in.appearance, in.mapping);
        doc.applied = model->styles();
        view.wholeReads = 0;
        for (int round = 0; round < 600; ++round) {
            const qsizetype position = random.bounded(doc.text.size() + 1);
            const qsizetype length = std::min<qsizetype>(random.bounded(4), doc.text.size() - position);
            const QString inserted = random.bounded(3) == 0 ? QString() : pieces[random.bounded(pieces.size())];
            if ((length == 0 && inserted.isEmpty()) || doc.text.size() - length + inserted.size() == 0)
                continue;
            // Now and then two edits before one pass, as when a paste and
            // a key command land in one turn of the event loop.
            const int editsBeforePass = round % 5 == 0 ? 2 : 1;
            for (int e = 0; e < editsBeforePass; ++e) {
                const qsizetype at = e == 0 ? position : random.bounded(doc.text.size() + 1);
                const qsizetype cut = e == 0 ? length : 0;
                const auto [line, oldCount, newCount] = doc.edit(at, cut, inserted.isEmpty() && cut == 0 ? QStringLiteral("z") : inserted);
                model->linesReplaced(line, oldCount, newCount);
            }
            const HighlightModel::Pass pass = model->highlightEdits(view.of(doc.text), {}, in.appearance, in.mapping);
            for (int changed : pass.changedLines)
                doc.applied[changed] = model->styles()[changed];
            const QList<LineStyle> expected = HighlightStyler().styles(
                doc.text, {}, {}, {{}, blocksDisabled, PrefixMapping::defaults(), CalloutStore::defaultStore()});
            ASSERT_EQ(doc.applied, expected) << "round " << round << " text:\n" << doc.text.toStdString();
        }
        EXPECT_LT(view.wholeReads, 60) << "most passes read only the lines around the edits";
    }
}

} // namespace


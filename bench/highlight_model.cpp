// Live highlighting of a 5,000-line mixed note while typing mid-document: a
// one-character edit, then a whole pass over the text (fresh parse, styles of
// every line, the re-highlight key, the per-line comparison with the styles
// already applied), and the pass the text view runs after a keystroke (the
// lines the edit can affect alone). Reported: both passes, and the per-line
// comparison alone (the part that decides which lines the view re-applies).
// Run by hand: build/bench/bench_highlight_model

#include "editor/AppliedLineStyles.h"
#include "editor/HighlightModel.h"
#include "editor/HighlightStyler.h"

#include "platform/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaly;

namespace {

// Headings, tasks, bullets, callouts, completions, comments, escaped lines
// and a code block in every section.
QStringList generatedLines(int count)
{
    QStringList out;
    int section = 0;
    while (out.size() < count) {
        out << QStringLiteral("# Section %1").arg(++section);
        for (int i = 0; i < 8 && out.size() < count; ++i)
            out << QStringLiteral("+ task %1 of section %2 with some words").arg(i).arg(section);
        out << QStringLiteral("  * a bullet about *this* and `that`") << QStringLiteral("! a highlight worth keeping")
            << QStringLiteral("Plain words for context, nothing special.") << QStringLiteral("`")
            << QStringLiteral("let x = %1").arg(section) << QStringLiteral("`")
            << QStringLiteral("/ a comment") << QStringLiteral("\\+ not a task")
            << QStringLiteral("- task 3 of section %1").arg(section) << QString();
    }
    out.resize(count);
    return out;
}

struct Summary {
    double median;
    double p95;
};

Summary summarise(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 95 / 100]};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    settings.setBool(QStringLiteral("multiLineBlocksDisabled"), false);
    settings.setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));

    const QStringList lines = generatedLines(5000);
    QString text = lines.join(QLatin1Char('\n'));
    const QMap<int, bool> completionResults{{15, true}, {31, false}};
    const HighlightModel::Appearance appearance{QStringLiteral("dracula"), QString(), 16};
    const PrefixMapping mapping = PrefixMapping::defaults();

    HighlightModel model(settings);
    model.highlight(text, completionResults, {}, appearance, mapping);

    // Typing in the middle of line 2,500 of the note, one character a pass.
    const int typedLine = 2500;
    const qsizetype typeAt = lines.mid(0, typedLine).join(QLatin1Char('\n')).size() + 1 + lines[typedLine].size();
    std::vector<double> passes, skipped;
    const int rounds = 200;
    for (int round = 0; round < rounds; ++round) {
        text.insert(typeAt, QLatin1Char('a' + round % 26));
        model.linesReplaced(typedLine, 1, 1);
        QElapsedTimer timer;
        timer.start();
        const HighlightModel::Pass pass = model.highlight(text, completionResults, {}, appearance, mapping);
        passes.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (pass.changedLines.size() > 1)
            std::printf("unexpected: %lld lines re-applied\n", qlonglong(pass.changedLines.size()));

        timer.restart();
        model.highlight(text, completionResults, {}, appearance, mapping);
        skipped.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    // The pass the editor runs after a keystroke: only the lines the edit
    // can affect, each read on its own.
    QStringList shownLines = text.split(QLatin1Char('\n'));
    const HighlightModel::Lines view{int(shownLines.size()), [&](int n) { return shownLines.at(n); },
                                     [&] { return shownLines.join(QLatin1Char('\n')); }};
    HighlightModel editsModel(settings);
    editsModel.highlightEdits(view, completionResults, appearance, mapping);
    std::vector<double> editPasses;
    for (int round = 0; round < rounds; ++round) {
        shownLines[typedLine].append(QLatin1Char('a' + round % 26));
        editsModel.linesReplaced(typedLine, 1, 1);
        QElapsedTimer timer;
        timer.start();
        const HighlightModel::Pass pass = editsModel.highlightEdits(view, completionResults, appearance, mapping);
        editPasses.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (pass.changedLines.size() > 1)
            std::printf("unexpected: %lld lines re-applied\n", qlonglong(pass.changedLines.size()));
    }

    // The comparison alone: two style lists that differ in one line.
    HighlightStyler styler;
    const HighlightStyler::Rules rules{{}, false, mapping, CalloutStore::defaultStore()};
    const QList<LineStyle> before = styler.styles(text, completionResults, {}, rules);
    QList<LineStyle> after = before;
    std::vector<double> diffs;
    AppliedLineStyles applied;
    applied.apply(before);
    for (int round = 0; round < rounds; ++round) {
        after[typedLine].length = round % 2 ? 0 : 1;
        applied.replaceLines(typedLine, 1, 1);
        QElapsedTimer timer;
        timer.start();
        const QList<int> changed = applied.apply(after);
        diffs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (changed.size() != 1)
            std::printf("unexpected: %lld lines changed\n", qlonglong(changed.size()));
    }

    const Summary pass = summarise(passes), skip = summarise(skipped), diff = summarise(diffs),
                  editPass = summarise(editPasses);
    std::printf("5,000-line note (%lld UTF-16 units), one character typed per pass, %d passes\n",
                qlonglong(text.size()), rounds);
    std::printf("  pass after an edit (parse, styles, key, diff): median %.2f ms, p95 %.2f ms\n", pass.median,
                pass.p95);
    std::printf("  pass over the edited lines alone:              median %.3f ms, p95 %.3f ms\n", editPass.median,
                editPass.p95);
    std::printf("  skipped pass (same inputs again):              median %.3f ms, p95 %.3f ms\n", skip.median,
                skip.p95);
    std::printf("  per-line diff alone:                           median %.3f ms, p95 %.3f ms\n", diff.median,
                diff.p95);
    return 0;
}

// The editor's part of one typed line in a 5,000-line note: after a one-line
// edit, flush() runs the sync pass (parse, block grouping, matching, item
// hash) and stores the row with its items in one write, then writes the vault
// file. Reported without and with a vault; the rendered model's rebuild is
// measured on its own. The same for a note of about 5.9 MB, and for one of
// 6,000 tasks and 6,000 completion lines, whose matching makes its pass slow.
// Run by hand: build/bench/bench_editor_sync

#include "editor/EditorViewModel.h"
#include "editor/IdleHeapRelease.h"

#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaly;

namespace {

QStringList generatedLines(int count)
{
    QStringList out;
    int section = 0;
    while (out.size() < count) {
        out << QStringLiteral("# Section %1").arg(++section);
        for (int i = 0; i < 12 && out.size() < count; ++i)
            out << QStringLiteral("+ task %1 of section %2 with some words").arg(i).arg(section);
        out << QStringLiteral("* a bullet about *this* and `that`") << QStringLiteral("! a highlight worth keeping")
            << QStringLiteral("Plain words for context, nothing special.")
            << QStringLiteral("- task 3 of section %1").arg(section);
    }
    out.resize(count);
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The slow note of steady typing (bench/steady_typing.sh --note slow): 6,000
// tasks and 6,000 completion lines, each matched against the tasks.
QStringList completionLines()
{
    QStringList out;
    for (int n = 1; n <= 6000; ++n)
        out << QStringLiteral("+ beta alpha %1").arg(n);
    for (int n = 1; n <= 6000; ++n)
        out << QStringLiteral("- alpha beta");
    return out;
}

void run(const char *label, QStringList lines, bool withVault, int rounds = 30)
{
    const int lineCount = int(lines.size());
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    QDir(dir.path()).mkdir(QStringLiteral("vault"));
    auto vault = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")),
                                                std::make_shared<WriteEchoTracker>());
    vault->ensureDirectories();

    Note note(QStringLiteral("Bench"));
    note.rawText = lines.join(QLatin1Char('\n'));
    db.saveNote(note);

    WindowContext context(db, settings);
    if (withVault)
        context.setVault(vault);
    EditorViewModel editor(context);
    editor.loadNote(note);
    editor.setText(editor.text() + QStringLiteral("\n+ first"));
    editor.flush();

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        lines[lineCount / 2] = QStringLiteral("+ edited line, round %1").arg(round);
        editor.setText(lines.join(QLatin1Char('\n')));
        QElapsedTimer timer;
        timer.start();
        editor.flush();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("%-34s median %7.2f ms   min %7.2f ms\n", label, median(times),
                *std::min_element(times.begin(), times.end()));
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does.
    IdleHeapRelease::keepLargeBlocksInHeap();
    QCoreApplication app(argc, argv);
    run("one-line edit, sync and store", generatedLines(5000), false);
    run("one-line edit, sync, store, vault", generatedLines(5000), true);
    // About 5.9 MB of text.
    run("5.9 MB note: sync and store", generatedLines(140000), false, 5);
    run("5.9 MB note: sync, store, vault", generatedLines(140000), true, 5);
    run("6,000 completions: sync and store", completionLines(), false, 5);
    return 0;
}

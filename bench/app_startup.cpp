// The real tessaly program as a user meets it, each run in a profile of its
// own (home, settings, data and runtime folders in a temporary folder):
//   - process start to the first painted frame with its note (the start-up
//     log's "First paint"), with an empty profile (target under 300 ms) and
//     with 10,000 notes of 5 KB and their unchanged vault (target under
//     500 ms plus the vault's reconcile), beside the time to read and hash
//     the vault's files;
//   - a second launch handing one file to the running program, until it
//     exits (target under 50 ms);
//   - the running program's processor use with one idle window over 10 s
//     (target under 1 %);
//   - a note of 5,000, 50,000 and 100,000 lines of mixed items opened from
//     the command line in an empty profile: the first paint of the window
//     the note opens in, after the empty first window's ("shown"), the
//     time until the program is quiet (no 10 ms of processor time in half a
//     second: "settled"), and its resident memory 3 s after that and at its
//     peak; medians of 3.
// With --per-line, in this process instead: the heap each part keeps for a
// note of 50,000 lines of mixed items, in bytes per line (the text itself,
// the sync's item rows and processed items, the highlight state, the editor's
// document laid out, the rendered pane's sections and its rows); the big
// notes' resident memory per line is the slope between the 5,000 and
// 50,000-line notes.
// Needs an X server. Run by hand: xvfb-run -a build/bench/bench_app_startup
// [--big-notes] (the big notes alone) [--per-line]

#include "BenchSupport.h"

#include "editor/HighlightModel.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "pane/PaneRows.h"
#include "rendered/RenderedBuild.h"
#include "storage/SyncEngine.h"

#include "platform/FolderBookmark.h"
#include "platform/Settings.h"
#include "platform/VaultConfiguration.h"
#include "storage/AppDatabase.h"
#include "vault/VaultMigrator.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <QThread>

#include <algorithm>

#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

constexpr int patience = 60000;

// One user's folders, as the program finds them through the environment.
class Profile {
public:
    Profile()
    {
        for (const char *folder : {"home", "config/Tessaly", "data/Tessaly", "run", "work"})
            QDir().mkpath(path(QString::fromLatin1(folder)));
        QFile::setPermissions(path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.orvend.Tessaly.Startup.info=true"));
        env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
        return env;
    }

private:
    QTemporaryDir m_dir;
};

// One process of the program, with the time since its start at which each
// log line arrived.
class Run {
public:
    Run(const Profile &profile, const QStringList &arguments)
    {
        m_process.setProcessEnvironment(profile.environment());
        m_process.setWorkingDirectory(profile.path(QStringLiteral("work")));
        m_process.setReadChannel(QProcess::StandardError);
        m_sinceStart.start();
        m_process.start(QStringLiteral(TESSALY_BINARY), arguments);
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(patience);
        }
    }

    // Milliseconds from the start to the arrival of the first line that
    // holds the text (or the one after `skip` others that do), whether it
    // came before this call or comes within the patience; none when the
    // program ended or took too long.
    std::optional<double> lineArrival(const QByteArray &text, int skip = 0)
    {
        for (const auto &[line, arrival] : m_lines) {
            if (line.contains(text) && skip-- == 0)
                return arrival;
        }
        const QDeadlineTimer deadline(patience);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const double arrival = double(m_sinceStart.nsecsElapsed()) / 1e6;
                m_lines.emplace_back(m_process.readLine(), arrival);
                if (m_lines.back().first.contains(text) && skip-- == 0)
                    return arrival;
            }
            if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        return std::nullopt;
    }

    // Milliseconds from the start to the end, or none.
    std::optional<double> exitTime()
    {
        if (!m_process.waitForFinished(patience) || m_process.exitCode() != 0)
            return std::nullopt;
        return double(m_sinceStart.nsecsElapsed()) / 1e6;
    }

    void stop()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        m_process.waitForFinished(patience);
    }

    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QElapsedTimer m_sinceStart;
    // Every line read so far, with its arrival.
    std::vector<std::pair<QByteArray, double>> m_lines;
};

// The processor time the process has used, from /proc (utime + stime).
std::optional<double> cpuMsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which may hold spaces itself.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

void printTimes(const char *label, const std::vector<double> &times, const char *target)
{
    if (times.empty()) {
        std::printf("%-44s no figure: the program never got there\n", label);
        return;
    }
    std::printf("%-44s %8.1f ms median  %8.1f ms max  (%zu runs; %s)\n", label, median(times), maximum(times),
                times.size(), target);
}

void emptyProfile()
{
    std::vector<double> paints;
    for (int i = 0; i < 7; ++i) {
        const Profile profile;
        Run run(profile, {});
        if (const auto paint = run.lineArrival("First paint"))
            paints.push_back(*paint);
        run.stop();
    }
    printTimes("start to first paint, empty profile:", paints, "target under 300 ms");
}

void largeVault()
{
    constexpr int notes = 10000;
    constexpr int noteBytes = 5 * 1024;
    const Profile profile;
    const QString vaultPath = profile.path(QStringLiteral("Vault"));
    QDir().mkpath(vaultPath);
    fillVault(vaultPath, notes, [](int i) { return generatedNote(i, noteBytes); });
    Settings settings(profile.path(QStringLiteral("config/Tessaly/settings.json")));
    settings.setData(VaultConfiguration::settingsKey, FolderBookmark::bookmarkData(vaultPath));
    const QString databasePath = profile.path(QStringLiteral("data/Tessaly/db.sqlite"));
    std::vector<double> opens, reconciles, fetches;
    for (int i = 0; i < 4; ++i) {
        // What the program does with them at its start, on a database just
        // opened as the program's is: the first reconcile adds every note,
        // the later ones find nothing changed.
        std::unique_ptr<AppDatabase> database;
        const double open = millis([&] {
            database = std::make_unique<AppDatabase>(databasePath, Clock::system(), &settings);
        });
        VaultManager vault(vaultPath, std::make_shared<WriteEchoTracker>());
        const double reconcile = millis([&] { VaultMigrator::reconcile(vault, *database); });
        const double fetch = millis([&] { (void)database->fetchAllNotes(); });
        if (i > 0) {
            opens.push_back(open);
            reconciles.push_back(reconcile);
            fetches.push_back(fetch);
        }
    }
    std::vector<double> floors;
    for (int i = 0; i < 3; ++i)
        floors.push_back(vaultFloorMs(vaultPath));

    // The window paints its first note before the vault's pass, which logs
    // "Vault reconciled" when it ends.
    std::vector<double> paints, reconciled, passes;
    for (int i = 0; i < 5; ++i) {
        Run run(profile, {});
        const auto paint = run.lineArrival("First paint");
        const auto line = run.lineArrival("Vault reconciled:");
        if (line)
            reconciled.push_back(*line);
        if (paint)
            paints.push_back(*paint);
        if (line && paint)
            passes.push_back(*line - *paint);
        run.stop();
    }
    printTimes("start to first paint, 10,000 notes of 5 KB:", paints, "target under 500 ms");
    printTimes("  start to \"Vault reconciled\" in the log:", reconciled, "unchanged vault");
    printTimes("  first paint to \"Vault reconciled\":", passes, "the vault's pass after the paint");
    std::printf("  in-process, fresh connection: open %.1f ms, reconcile of the unchanged vault %.1f ms, "
                "all notes fetched %.1f ms (medians)\n",
                median(opens), median(reconciles), median(fetches));
    std::printf("  read and hash of the vault's files (floor):    %8.1f ms median\n", median(floors));
}

void secondLaunchAndIdle()
{
    const Profile profile;
    Run first(profile, {});
    if (!first.lineArrival("First paint")) {
        std::printf("second launch: the first program never painted\n");
        return;
    }
    QFile(profile.path(QStringLiteral("work/x.md"))).open(QIODevice::WriteOnly);
    std::vector<double> handovers;
    for (int i = 0; i < 11; ++i) {
        Run later(profile, {QStringLiteral("x.md")});
        if (const auto end = later.exitTime())
            handovers.push_back(*end);
    }
    printTimes("second launch handing over one file:", handovers, "target under 50 ms");

    // Idle: the window settles first, then 10 s of nothing.
    QThread::sleep(2);
    const auto before = cpuMsOf(first.pid());
    constexpr double idleMs = 10000;
    QThread::msleep(ulong(idleMs));
    const auto after = cpuMsOf(first.pid());
    if (before && after) {
        std::printf("idle processor use, one window, 10 s:        %8.2f %%  (%.0f ms; target under 1 %%)\n",
                    (*after - *before) / idleMs * 100.0, *after - *before);
    }
    first.stop();
}

// The resident memory now and at its peak, in MB, from /proc.
std::pair<double, double> residentMB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {0, 0};
    double now = 0, peak = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "VmRSS:")
            now = fields[1].toDouble() / 1024.0;
        else if (fields.size() >= 2 && fields[0] == "VmHWM:")
            peak = fields[1].toDouble() / 1024.0;
    }
    return {now, peak};
}

// Bytes the heap holds for the program now.
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

void perLine()
{
    constexpr int lineCount = 50000;
    const auto report = [](const char *part, double bytes) {
        std::printf("  %-34s %7.0f B a line\n", part, bytes / lineCount);
    };
    std::printf("a note of %d lines of mixed items, the heap each part keeps:\n", lineCount);
    double before = heapBytes();
    QString text = mixedNoteLines(lineCount).join(QLatin1Char('\n'));
    report("the text", heapBytes() - before);

    before = heapBytes();
    SyncEngine engine(PrefixMapping::defaults());
    SyncEngine::Result result = engine.sync(1, text, {}, false, true);
    const double synced = heapBytes() - before;
    before = heapBytes();
    QList<ProcessedItem> processed = std::exchange(result.processedItems, {});
    processed.clear();
    processed.squeeze();
    const double processedBytes = before - heapBytes();
    report("item rows (sync result)", synced - processedBytes);
    report("processed items (freed on sync)", processedBytes);
    result = engine.sync(1, text, {}, false, true);

    const QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    MarkupTextEditor editor;
    editor.resize(900, 700);
    editor.show();
    spinUntil([&] { return editor.windowHandle() && editor.windowHandle()->isExposed(); }, patience);

    before = heapBytes();
    const QList<HighlightItem> highlightItems = HighlightItem::of(result.processedItems);
    report("items kept for colouring", heapBytes() - before);

    before = heapBytes();
    auto highlight = std::make_unique<HighlightModel>(settings);
    highlight->highlight(text, result.completionResults, highlightItems,
                         {editor.theme().id(), editor.editorFontFamily(), editor.editorFontSize()},
                         PrefixMapping::defaults());
    report("highlight state", heapBytes() - before);

    before = heapBytes();
    editor.loadText(text, highlight->styles());
    (void)editor.document()->documentLayout()->documentSize();
    spinFor(200);
    report("editor document, laid out", heapBytes() - before);

    before = heapBytes();
    RenderedBuild::Input input;
    input.items = result.items;
    input.mapping = PrefixMapping::defaults();
    RenderedBuild::Result built = RenderedBuild::run(std::move(input));
    report("rendered sections", heapBytes() - before);

    before = heapBytes();
    const QList<PaneGeometry::Section> rows = PaneRows::build(built.sections, {}, CalloutStore(), {});
    report("pane rows", heapBytes() - before);
    std::fflush(stdout);
}

void bigNotes()
{
    std::vector<std::pair<int, double>> memoryByLines;
    for (const int lines : {5000, 50000, 100000}) {
        std::vector<double> shown, settled, memory, peaks;
        for (int i = 0; i < 3; ++i) {
            const Profile profile;
            const QString path = profile.path(QStringLiteral("work/Big.tessaly"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)
                || file.write(mixedNoteLines(lines).join(QLatin1Char('\n')).toUtf8()) < 0)
                return;
            file.close();
            Run run(profile, {path});
            const auto paint = run.lineArrival("First paint", 1);
            if (!paint) {
                std::printf("%d lines: the program never painted\n", lines);
                return;
            }
            shown.push_back(*paint);
            // Quiet: under 10 ms of processor time in the last half second.
            QElapsedTimer since;
            since.start();
            std::vector<std::pair<double, double>> samples; // (ms since start, processor ms)
            for (;;) {
                const auto cpu = cpuMsOf(run.pid());
                if (!cpu)
                    break;
                const double at = *paint + double(since.nsecsElapsed()) / 1e6;
                samples.emplace_back(at, *cpu);
                auto first = std::find_if(samples.begin(), samples.end(),
                                          [&](const auto &s) { return s.first >= at - 500; });
                if (at - samples.front().first >= 500 && first != samples.end() && *cpu - first->second < 10) {
                    settled.push_back(first->first);
                    break;
                }
                if (at > patience)
                    break;
                QThread::msleep(50);
            }
            QThread::sleep(3);
            const auto [now, peak] = residentMB(run.pid());
            memory.push_back(now);
            peaks.push_back(peak);
            run.stop();
        }
        std::printf("%6d lines of mixed items from the command line: shown %6.0f ms, settled %6.0f ms, "
                    "memory %4.0f MB (peak %4.0f MB)  (medians of 3)\n",
                    lines, median(shown), median(settled), median(memory), median(peaks));
        std::fflush(stdout);
        memoryByLines.emplace_back(lines, median(memory));
    }
    if (memoryByLines.size() >= 2) {
        const auto &[fewer, fewerMB] = memoryByLines[0];
        const auto &[more, moreMB] = memoryByLines[1];
        std::printf("resident memory per line, %d to %d lines: %.0f B\n", fewer, more,
                    (moreMB - fewerMB) * 1024 * 1024 / (more - fewer));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--per-line") {
        QApplication app(argc, argv);
        perLine();
        return 0;
    }
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X server: xvfb-run -a %s\n", argv[0]);
        return 1;
    }
    if (argc > 1 && QByteArray(argv[1]) == "--big-notes") {
        bigNotes();
        return 0;
    }
    emptyProfile();
    secondLaunchAndIdle();
    largeVault();
    bigNotes();
    return 0;
}

// The desktop tools as the desktop runs them, one process per file, each
// beside a floor from the same run:
//   - tessaly-thumbnailer on a 10 KB note, start-up included (target under
//     150 ms wall), beside a bare offscreen QGuiApplication start
//     (bench_gui_start);
//   - tessaly-metadata on a 100 KB note (target under 50 ms), beside the
//     same tool on an empty note;
//   - tessaly-metadata on a 10 MB note (target within 2x of parsing the
//     same text in this process).
// Run by hand: build/bench/bench_desktop_tools

#include "BenchSupport.h"

#include "extensions/common/NoteAttributes.h"
#include "extensions/common/NoteFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

constexpr int runs = 15;

double runMs(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    const double ms = millis([&] {
        process.start(program, arguments);
        process.waitForFinished(60000);
    });
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
    return ms;
}

double medianRunMs(const QString &program, const QStringList &arguments, int count = runs)
{
    std::vector<double> times;
    runMs(program, arguments); // warm the page cache
    for (int i = 0; i < count; ++i)
        times.push_back(runMs(program, arguments));
    return median(times);
}

void writeNote(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void report(const char *what, double ms, const char *floorName, double floorMs)
{
    std::printf("%-40s %8.1f ms   %-34s %8.1f ms\n", what, ms, floorName, floorMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.tessaly"));
    const QString medium = dir.filePath(QStringLiteral("medium.tessaly"));
    const QString large = dir.filePath(QStringLiteral("large.tessaly"));
    const QString empty = dir.filePath(QStringLiteral("empty.tessaly"));
    writeNote(small, generatedNote(1, 10 * 1000));
    writeNote(medium, generatedNote(2, 100 * 1000));
    writeNote(large, generatedNote(3, 10 * 1000 * 1000));
    writeNote(empty, QString());

    const QString png = dir.filePath(QStringLiteral("out.png"));
    report("thumbnailer, 10 KB note, 256 px", medianRunMs(TESSALY_THUMBNAILER, {"-s", "256", small, png}),
           "bare offscreen QGuiApplication", medianRunMs(BENCH_GUI_START, {}));
    report("metadata, 100 KB note", medianRunMs(TESSALY_METADATA, {medium}), "metadata, empty note",
           medianRunMs(TESSALY_METADATA, {empty}));

    const QString text = *NoteFile::read(large).text;
    std::vector<double> parse;
    std::vector<double> import;
    for (int i = 0; i < 5; ++i) {
        parse.push_back(millis([&] { (void)NoteFile::items(text); }));
        import.push_back(millis([&] { (void)importNoteAttributes(large); }));
    }
    const double tool = medianRunMs(TESSALY_METADATA, {large}, 5);
    report("metadata, 10 MB note", tool, "parsing it in this process", median(parse));
    report("", tool, "read + parse + attributes in process", median(import));
    std::printf("10 MB: the tool takes %.2fx the in-process parse\n", tool / median(parse));
    return 0;
}

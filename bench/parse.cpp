// Parse benchmark: line parsing plus block grouping over a generated corpus
// of mixed notes, against the md4c Markdown parser (parse only, empty
// callbacks) on the same bytes. Run by hand:
//
//   build/bench/bench_parse [megabytes] [notes]
//
// With `notes` only the notes one by one are parsed (for profiling).
//
// Both parsers get the corpus once as separate notes (as the application
// parses them) and once as one long text, then that text doubled, to check
// that the cost grows linearly with the length of a note.

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <md4c.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

using namespace tessaly;

namespace {

// A small deterministic generator, so every run measures the same corpus.
class Random {
public:
    quint32 next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(m_state >> 33);
    }
    int below(int n) { return int(next() % quint32(n)); }

private:
    quint64 m_state = 0x5eed;
};

const char *const words[] = {
    "the", "plan", "server", "deploy", "milk", "report", "review", "meeting", "draft", "budget",
    "café", "naïve", "résumé", "日本語", "quarterly", "numbers", "ship", "fix", "call", "Anna",
    "*important*", "`code`", "today", "tomorrow", "notes", "idea", "👍🏽", "cost", "15", "km",
};

QByteArray sentence(Random &r, int minWords, int maxWords)
{
    QByteArray s;
    const int n = minWords + r.below(maxWords - minWords + 1);
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += words[r.below(int(std::size(words)))];
    }
    return s;
}

QByteArray note(Random &r)
{
    QByteArray t;
    t += "# " + sentence(r, 2, 5) + "\n";
    const int lines = 40 + r.below(200);
    for (int i = 0; i < lines; ++i) {
        switch (r.below(24)) {
        case 0: case 1: case 2: case 3: case 4:
            t += sentence(r, 6, 16) + "\n"; break;
        case 5: case 6: t += "+ " + sentence(r, 2, 8) + "\n"; break;
        case 7: t += "- " + sentence(r, 1, 3) + "\n"; break;
        case 8: t += "* " + sentence(r, 2, 8) + "\n"; break;
        case 9: t += "    * " + sentence(r, 2, 6) + "\n"; break;
        case 10: t += "% " + sentence(r, 2, 6) + "\n"; break;
        case 11: t += "! " + sentence(r, 3, 8) + "\n"; break;
        case 12: t += "? " + sentence(r, 3, 8) + "\n"; break;
        case 13: t += "\" " + sentence(r, 4, 10) + "\n"; break;
        case 14: t += "= 2 + 3 * 4\n"; break;
        case 15: t += ": 25m Focus, 5m Break\n"; break;
        case 16: t += "> " + sentence(r, 1, 3) + " | Today\n"; break;
        case 17: t += "\n"; break;
        case 18: t += "`swift\n  let x = 1\n\n  print(x)\n`\n"; break;
        case 19: t += "+ Shopping\nBread\n\nMilk\n+\n"; break;
        case 20: t += "&results East, 8, 4\n"; break;
        case 21: t += "=\nrate = 15\nrate * 2\n=\n"; break;
        case 22: t += "## " + sentence(r, 1, 4) + "\n"; break;
        default: t += "\\+ " + sentence(r, 2, 5) + "\n"; break;
        }
    }
    return t;
}

// The best of `repeats` runs, by wall time and by the calling thread's CPU
// time apart: on a shared, busy machine the wall time of one run mostly
// tells how long the thread waited for a core; its CPU time (page faults
// included) does not.
struct Timing {
    double wall = 1e30;
    double cpu = 1e30;
};

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

Timing secondsOf(const std::function<void()> &work, int repeats)
{
    Timing best;
    for (int i = 0; i < repeats; ++i) {
        const double cpuStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best.wall = std::min(best.wall, elapsed.count());
        best.cpu = std::min(best.cpu, threadCpuSeconds() - cpuStart);
    }
    return best;
}

volatile qsizetype sink = 0;

// As the sync derives a note's items: lines grouped while they are read.
qsizetype tessalyParse(const MarkupParser &parser, const QString &text)
{
    return BlockParser().process(parser, text, {}, false).size();
}

int md4cText(MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *) { return 0; }
int md4cBlock(MD_BLOCKTYPE, void *, void *) { return 0; }
int md4cSpan(MD_SPANTYPE, void *, void *) { return 0; }

void md4cParse(const QByteArray &bytes)
{
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = 0;
    parser.enter_block = md4cBlock;
    parser.leave_block = md4cBlock;
    parser.enter_span = md4cSpan;
    parser.leave_span = md4cSpan;
    parser.text = md4cText;
    sink = sink + md_parse(bytes.constData(), MD_SIZE(bytes.size()), &parser, nullptr);
}

QString decoded(const QByteArray &bytes) { return QStringDecoder(QStringDecoder::Utf8).decode(bytes); }

} // namespace

int main(int argc, char **argv)
{
    const double targetMegabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
    Random random;
    QList<QByteArray> notes;
    QByteArray corpus;
    while (corpus.size() < qsizetype(targetMegabytes * 1e6)) {
        notes.push_back(note(random));
        corpus += notes.back();
        corpus += '\n';
    }
    QList<QString> noteTexts;
    for (const QByteArray &n : notes)
        noteTexts.push_back(decoded(n));
    const QString corpusText = decoded(corpus);
    const QByteArray doubled = corpus + corpus;
    const QString doubledText = corpusText + corpusText;
    const double megabytes = double(corpus.size()) / 1e6;
    const MarkupParser parser(PrefixMapping::defaults());
    const int repeats = 5;

    std::printf("corpus: %.2f MB of UTF-8, %lld notes, %lld lines\n", megabytes, qlonglong(notes.size()),
                qlonglong(corpus.count('\n') + 1));

    const auto rate = [&](double seconds) { return megabytes / seconds; };
    const auto compare = [&](const char *title, const Timing &tessaly, const Timing &md4c) {
        std::printf("\n%-28sTessaly parse+grouping  md4c\n", title);
        std::printf("  time (ms)                 %10.1f              %8.1f\n", tessaly.wall * 1e3, md4c.wall * 1e3);
        std::printf("  CPU time (ms)             %10.1f              %8.1f\n", tessaly.cpu * 1e3, md4c.cpu * 1e3);
        std::printf("  throughput (MB/s)         %10.1f              %8.1f\n", rate(tessaly.wall), rate(md4c.wall));
        std::printf("  Tessaly / md4c speed      %10.2f  (by CPU time %.2f)\n", md4c.wall / tessaly.wall,
                    md4c.cpu / tessaly.cpu);
    };
    const Timing tessalyNotes = secondsOf([&] {
        for (const QString &n : noteTexts)
            sink = sink + tessalyParse(parser, n);
    }, repeats);
    const Timing md4cNotes = secondsOf([&] {
        for (const QByteArray &n : notes)
            md4cParse(n);
    }, repeats);
    compare("as separate notes", tessalyNotes, md4cNotes);
    if (argc > 2 && std::strcmp(argv[2], "notes") == 0)
        return 0;

    const Timing tessalyOne = secondsOf([&] { sink = sink + tessalyParse(parser, corpusText); }, repeats);
    const Timing md4cOne = secondsOf([&] { md4cParse(corpus); }, repeats);
    const Timing tessalyTwo = secondsOf([&] { sink = sink + tessalyParse(parser, doubledText); }, repeats);
    const Timing md4cTwo = secondsOf([&] { md4cParse(doubled); }, repeats);
    const Timing decode = secondsOf([&] { sink = sink + decoded(corpus).size(); }, repeats);

    compare("as one text", tessalyOne, md4cOne);
    std::printf("  doubled text (ms)         %10.1f              %8.1f\n", tessalyTwo.wall * 1e3, md4cTwo.wall * 1e3);
    std::printf("  doubled / single          %10.2fx             %8.2fx  (limit 2.2x; by CPU time %.2fx, %.2fx)\n",
                tessalyTwo.wall / tessalyOne.wall, md4cTwo.wall / md4cOne.wall, tessalyTwo.cpu / tessalyOne.cpu,
                md4cTwo.cpu / md4cOne.cpu);
    std::printf("\nUTF-8 decoding of the corpus, not part of parsing: %.1f ms (%.1f MB/s)\n", decode.wall * 1e3,
                rate(decode.wall));

    // Hostile notes: every line a block-capable kind with text and no closer
    // anywhere (each line searches for one), and one long line of a single
    // character (a prefix followed by combining marks).
    const auto hostile = [](int copies) {
        QString manyNames;
        const char *const prefixes[] = {"+ ", "! ", "? ", "\" ", "* ", "% ", "` ", "/ ", ": ", "; ", "& ", "= ", "$ "};
        for (int i = 0; i < copies; ++i)
            manyNames += QString::fromLatin1(prefixes[i % std::size(prefixes)]) + QStringLiteral("name\n");
        return manyNames;
    };
    const auto marks = [](int count) { return QStringLiteral("+") + QString(count, QChar(0x301)) + QStringLiteral(" x"); };
    const QString hostileOne = hostile(200000), hostileTwo = hostile(400000);
    const QString marksTextOne = marks(500000), marksTextTwo = marks(1000000);
    const Timing namesOne = secondsOf([&] { sink = sink + tessalyParse(parser, hostileOne); }, repeats);
    const Timing namesTwo = secondsOf([&] { sink = sink + tessalyParse(parser, hostileTwo); }, repeats);
    const Timing marksOne = secondsOf([&] { sink = sink + tessalyParse(parser, marksTextOne); }, repeats);
    const Timing marksTwo = secondsOf([&] { sink = sink + tessalyParse(parser, marksTextTwo); }, repeats);
    std::printf("\nhostile notes                     single (ms)  doubled (ms)  doubled / single (by CPU time)\n");
    std::printf("  200k unclosed named lines     %10.1f  %12.1f  %10.2fx (%.2fx)\n", namesOne.wall * 1e3,
                namesTwo.wall * 1e3, namesTwo.wall / namesOne.wall, namesTwo.cpu / namesOne.cpu);
    std::printf("  one line of 500k marks        %10.1f  %12.1f  %10.2fx (%.2fx)\n", marksOne.wall * 1e3,
                marksTwo.wall * 1e3, marksTwo.wall / marksOne.wall, marksTwo.cpu / marksOne.cpu);
    return 0;
}

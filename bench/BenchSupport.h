#pragma once

// Small pieces the program benchmarks share: timing, medians, a generated
// vault of notes and the floor of any pass over it.

#include "vault/VaultFileSystem.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace tessaly::bench {

inline double millis(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double maximum(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The processor time this process has used so far.
inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A note of mixed kinds, `lineCount` lines long: sections of 50 lines with
// tasks, bullets, highlights, plain text, a code block with a language and a
// small table.
inline QStringList mixedNoteLines(int lineCount)
{
    QStringList lines;
    int n = 0;
    while (lines.size() < lineCount) {
        lines << QStringLiteral("# Section %1").arg(n);
        for (int i = 0; i < 6; ++i) {
            lines << QStringLiteral("+ task %1.%2 with some words").arg(n).arg(i);
            lines << QStringLiteral("* bullet %1.%2 and more text here").arg(n).arg(i);
            lines << QStringLiteral("plain line %1.%2 of ordinary prose").arg(n).arg(i);
            lines << QStringLiteral("! highlight %1.%2").arg(n).arg(i);
        }
        lines << QStringLiteral("`cpp") << QStringLiteral("int f%1() {").arg(n) << QStringLiteral("  return %1;").arg(n)
              << QStringLiteral("}") << QStringLiteral("`");
        lines << QStringLiteral("& a | b | c") << QStringLiteral("& 1 | 2 | 3") << QString();
        while (lines.size() % 50 != 0)
            lines << QStringLiteral("* filler %1").arg(lines.size());
        ++n;
    }
    return lines.mid(0, lineCount);
}

// A note of about `bytes` bytes, as people write them: a heading, then
// tasks, highlights and plain lines.
inline QString generatedNote(int number, int bytes)
{
    QString text = QStringLiteral("# Note %1\n").arg(number);
    for (int line = 0; text.size() < bytes; ++line) {
        text += QStringLiteral("+ task %1 of note %2 with a few words\n- task %1\n! highlight %1\nplain line %1\n")
                    .arg(line)
                    .arg(number);
    }
    text.truncate(bytes);
    return text;
}

// Writes `count` notes, "Note 0", "Note 1", ..., into the vault folder.
inline void fillVault(const QString &folder, int count, const std::function<QString(int)> &text)
{
    VaultManager vault(folder, std::make_shared<WriteEchoTracker>());
    vault.ensureDirectories();
    for (int i = 0; i < count; ++i)
        vault.writeNote(QStringLiteral("Note %1").arg(i), text(i));
}

// Reads and hashes every note file of the vault once: what any pass that
// looks at every file's content costs at least.
inline double vaultFloorMs(const QString &folder)
{
    return millis([&] {
        for (const auto &entry : VaultFileSystem::listNoteFiles(folder)) {
            const auto bytes = VaultFileSystem::readRegularFile(entry.path);
            (void)WriteEchoTracker::contentHash(bytes.value_or(QByteArray()));
        }
    });
}

// A note of 10,000 lines (about 500 KB): tasks, highlights, bullets and
// plain text in turn, the note that text is appended to.
inline QString tenThousandLineNote()
{
    QString text;
    const QString padding = QStringLiteral(" and then some");
    for (int line = 0; line < 10000; ++line) {
        switch (line % 4) {
        case 0: text += QStringLiteral("+ task %1 with a few more words to fill\n").arg(line); break;
        case 1: text += QStringLiteral("! something important, line %1 of many\n").arg(line); break;
        case 2: text += QStringLiteral("* a bullet point that says a little %1\n").arg(line); break;
        default: text += QStringLiteral("plain text that runs along for line %1\n").arg(line); break;
        }
        text.insert(text.size() - 1, padding);
    }
    return text;
}

// The processor time the calling thread has used so far.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The longest time the event loop went without turning, as a timer of 1 ms
// sees it: how long the main thread was blocked at most. Beside it the
// longest of those stretches counted in the thread's own processor time,
// which a loaded machine's scheduling does not lengthen: how long the
// thread was kept busy at most.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, double(m_sinceTurn.nsecsElapsed()) / 1e6 - 1.0);
            m_sinceTurn.restart();
            const double busy = threadCpuMs();
            m_longestBusy = std::max(m_longestBusy, busy - m_busyAtTurn);
            m_busyAtTurn = busy;
        });
        m_sinceTurn.start();
        m_busyAtTurn = threadCpuMs();
        m_timer.start(1);
    }
    double longest() const { return m_longest; }
    double longestBusy() const { return m_longestBusy; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTurn;
    double m_longest = 0;
    double m_busyAtTurn = 0;
    double m_longestBusy = 0;
};

// Runs the event loop until the condition holds; false when it never did
// within `ms`.
template <typename Condition>
bool spinUntil(Condition condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when
// missing.
inline qint64 statusKib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Runs the event loop for `ms`.
inline void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace tessaly::bench

#include "LimitedProcess.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tessaly {

namespace {

// How often a blocked run looks whether its caller still wants it.
constexpr int stopPollMs = 50;

// The process groups of the children running now, and whether the program
// is quitting. A child is in the set from its start until it is killed or
// has ended, so that stopForGood() reaches every one.
QMutex childrenMutex;
QSet<qint64> children;
bool closing = false;

// Kills the child and everything it started (it leads a process group of
// its own), and waits for it to end.
void kill(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    process.waitForFinished(5000);
}

// Takes the child out of the set; false when the program is quitting.
bool forget(qint64 pid)
{
    QMutexLocker lock(&childrenMutex);
    children.remove(pid);
    return !closing;
}

} // namespace

LimitedProcess::Outcome LimitedProcess::run(const QString &program, const QStringList &arguments,
                                            const QByteArray &input, const QStringList &environment,
                                            const Limits &limits,
                                            const std::function<Verdict(const QByteArray &output)> &judge,
                                            const std::function<bool()> &stop)
{
    Outcome outcome;
    {
        QMutexLocker lock(&childrenMutex);
        if (closing) {
            outcome.ending = Ending::stopped;
            return outcome;
        }
    }
    const QDeadlineTimer deadline(limits.timeout);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    // What the child says on failure is not needed, and must not pile up.
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : environment) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        processEnvironment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    process.setProcessEnvironment(processEnvironment);
    const rlim_t memory = rlim_t(limits.memoryBytes);
    const rlim_t cpu = rlim_t(limits.cpuSeconds);
    process.setChildProcessModifier([memory, cpu] {
        // Between fork and exec: system calls only.
        ::setpgid(0, 0);
        // Ends with the thread that started it, should this process die.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit space{memory, memory};
        ::setrlimit(RLIMIT_AS, &space);
        if (cpu > 0) {
            // SIGXCPU at the soft limit ends it; SIGKILL a second later
            // should it ever be caught.
            const rlimit time{cpu, cpu + 1};
            ::setrlimit(RLIMIT_CPU, &time);
        }
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
    process.start();
    if (!process.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime())))) {
        outcome.errorText = process.errorString();
        kill(process);
        outcome.ending = Ending::cannotStart;
        return outcome;
    }
    const qint64 pid = process.processId();
    {
        QMutexLocker lock(&childrenMutex);
        children.insert(pid);
        if (closing)
            ::kill(-pid_t(pid), SIGKILL);
    }
    if (!input.isEmpty()) {
        // Written while the output is read below; closed once all is out.
        process.write(input);
        process.closeWriteChannel();
    }
    const auto end = [&](Ending ending) {
        const bool quitting = !forget(pid);
        kill(process);
        outcome.ending = quitting ? Ending::stopped : ending;
        return outcome;
    };
    while (true) {
        outcome.output += process.readAllStandardOutput();
        const Verdict verdict = judge(outcome.output);
        if (verdict == Verdict::complete)
            // Whatever the child does after its answer is not waited for.
            return end(Ending::answered);
        if (verdict == Verdict::malformed)
            return end(Ending::malformed);
        if (process.state() == QProcess::NotRunning)
            break;
        if (stop && stop())
            return end(Ending::stopped);
        if (deadline.hasExpired())
            return end(Ending::timedOut);
        process.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(stopPollMs))));
    }
    const bool quitting = !forget(pid);
    // A child ended by a signal reports the signal as its exit code.
    if (process.exitStatus() == QProcess::CrashExit)
        outcome.signal = process.exitCode();
    else
        outcome.status = process.exitCode();
    if (quitting)
        outcome.ending = Ending::stopped;
    else if (outcome.signal == SIGXCPU)
        outcome.ending = Ending::overTime;
    else
        outcome.ending = Ending::ended;
    return outcome;
}

void LimitedProcess::stopForGood()
{
    QMutexLocker lock(&childrenMutex);
    closing = true;
    for (const qint64 pid : std::as_const(children))
        ::kill(-pid_t(pid), SIGKILL);
}

int LimitedProcess::running()
{
    QMutexLocker lock(&childrenMutex);
    return int(children.size());
}

} // namespace tessaly

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace tessaly {

// A helper program of ours run in a process of its own, for work whose cost
// the program cannot bound from the inside: a media player that hangs, a
// picture whose decoding takes minutes or gigabytes. The child leads a
// process group of its own, runs under a limit on its address space
// (RLIMIT_AS: memory as measured, not as estimated), optionally on its
// processor time (RLIMIT_CPU), and ends with the thread that started it.
// It is killed, with whatever it started, as soon as its answer is
// complete, when the wall time is up, when the caller stops wanting it, and
// when the program quits (stopForGood()).
//
// run() blocks the calling thread until one of those; it needs no event
// loop, so that a worker thread may call it. Never call it on the window's
// thread, nor on Qt's global thread pool, which the window's painting waits
// on.
//
// How a run ends:
//
//   ending        when                                         output
//   answered      judge() said the output is complete          what came
//   malformed     judge() said it can never be                 what came
//   cannotStart   the program did not start (errorText why)    empty
//   timedOut      no complete answer within the timeout        what came
//   stopped       the caller's stop() turned true, or the      what came
//                 program is quitting
//   overTime      killed by its processor time limit           what came
//   ended         ended on its own without a complete answer:  what came
//                 by another signal (an allocation past the
//                 memory limit aborts), or with a status
class LimitedProcess {
public:
    struct Limits {
        // From start to a complete answer, however the child spends it.
        std::chrono::milliseconds timeout{10000};
        // The child's address space, reserved and used alike.
        qint64 memoryBytes = 1536LL * 1024 * 1024;
        // The child's processor time in seconds; 0 for no limit.
        int cpuSeconds = 0;
    };

    enum class Verdict { incomplete, complete, malformed };
    enum class Ending { answered, malformed, cannotStart, timedOut, stopped, overTime, ended };

    struct Outcome {
        Ending ending = Ending::cannotStart;
        QByteArray output;
        // How an `ended` child ended: the signal that ended it, else 0 and
        // its exit status.
        int signal = 0;
        int status = 0;
        QString errorText;
    };

    // Runs `program` with `arguments`, `input` given on its standard input
    // (then closed), extra `environment` entries ("NAME=value") added to the
    // program's own; what it says on standard error is dropped. Its output
    // is handed to `judge` as it grows; `stop`, when given, is asked a few
    // times a second.
    static Outcome run(const QString &program, const QStringList &arguments, const QByteArray &input,
                       const QStringList &environment, const Limits &limits,
                       const std::function<Verdict(const QByteArray &output)> &judge,
                       const std::function<bool()> &stop = {});

    // Kills every child running now and makes every later run() end as
    // `stopped` before it starts one: for the quit, which then waits for no
    // helper.
    static void stopForGood();

    // How many children run now, for tests and benchmarks.
    static int running();
};

} // namespace tessaly

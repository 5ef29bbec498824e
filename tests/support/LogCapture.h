#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <utility>

namespace tessaly::test {

// Collects the log lines of one logging category while it lives, in place of
// the usual output, with the thread each was logged on: a pool thread may log
// while the test reads, so every access holds a lock. One capture at a time
// (the message handler is global).
class LogCapture {
public:
    explicit LogCapture(const QLoggingCategory &category)
    {
        QMutexLocker lock(&state().mutex);
        state().category = category.categoryName();
        state().lines.clear();
        state().threads.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            QMutexLocker lock(&state().mutex);
            if (state().category == context.category) {
                state().lines.push_back(message);
                state().threads.push_back(QThread::currentThread());
            }
        });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&state().mutex);
        return state().lines;
    }
    // The lines so far, which are then forgotten.
    QStringList take()
    {
        QMutexLocker lock(&state().mutex);
        state().threads.clear();
        return std::exchange(state().lines, {});
    }
    // The threads that logged the lines beginning with `prefix`, in order.
    QList<QThread *> threadsOf(QLatin1StringView prefix) const
    {
        QMutexLocker lock(&state().mutex);
        QList<QThread *> threads;
        for (qsizetype i = 0; i < state().lines.size(); ++i) {
            if (state().lines.at(i).startsWith(prefix))
                threads.push_back(state().threads.at(i));
        }
        return threads;
    }

private:
    struct State {
        QMutex mutex;
        QByteArray category;
        QStringList lines;
        QList<QThread *> threads;
    };
    static State &state()
    {
        static State s;
        return s;
    }

    QtMessageHandler m_previous;
};

} // namespace tessaly::test

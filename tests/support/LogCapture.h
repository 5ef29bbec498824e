#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>

#include <utility>

namespace tessaly::test {

// Collects the log lines of one logging category while it lives, in place of
// the usual output. One capture at a time (the message handler is global).
class LogCapture {
public:
    explicit LogCapture(const QLoggingCategory &category)
    {
        state().category = category.categoryName();
        state().lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            if (state().category == context.category)
                state().lines.push_back(message);
        });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return state().lines; }
    // The lines so far, which are then forgotten.
    QStringList take() { return std::exchange(state().lines, {}); }

private:
    struct State {
        QByteArray category;
        QStringList lines;
    };
    static State &state()
    {
        static State s;
        return s;
    }

    QtMessageHandler m_previous;
};

} // namespace tessaly::test

#pragma once

// Collects the log lines of one logging category while it lives, for tests
// that check what a failure logged. One capture at a time; it restores the
// handler it replaced.

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <utility>

namespace tessaly::test {

class LogCapture {
public:
    // `category`: the full name, such as "com.orvend.Tessaly.ShortcutStore".
    explicit LogCapture(const char *category)
    {
        state().category = category;
        state().lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            if (context.category && qstrcmp(context.category, state().category) == 0)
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
    // A message handler is a plain function, so what it fills is static.
    struct State {
        const char *category = nullptr;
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

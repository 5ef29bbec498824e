#pragma once

// The real tessaly program, run as a user runs it: each test gives it a home,
// settings, data and runtime folders of its own inside a temporary folder,
// and the test's own X server (the test program runs under xvfb-run).

#include "tests/support/X11Windows.h"

#include "platform/Logging.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessaly::test {

// Generous: these bound a wait so that a hang fails, they never measure one.
constexpr int patience = 30000;
// How long a quit may take: a quit that waits for more has gone wrong. A
// busy machine may take seconds to start and end a program; this stays
// below the 15 s a later launch waits for the running program's answer, so
// a launch that waits that out still fails.
constexpr int quitPatience = 12000;

// One started process of the program and what it wrote to standard error.
class ProgramRun {
public:
    explicit ProgramRun(std::unique_ptr<QProcess> process) : m_process(std::move(process)) {}
    ~ProgramRun()
    {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(patience);
        }
    }

    QProcess &process() const { return *m_process; }
    bool isRunning() const { return m_process->state() == QProcess::Running; }
    qint64 pid() const { return m_process->processId(); }

    // Everything written to standard error so far.
    QString errorOutput()
    {
        m_stderr += m_process->readAllStandardError();
        return QString::fromUtf8(m_stderr);
    }
    // Its lines (`category: message` for the log's).
    QStringList logLines()
    {
        QStringList lines = errorOutput().split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }
    // The log lines of one category, the category left off.
    QStringList messages(const QLoggingCategory &category)
    {
        const QString prefix = QString::fromLatin1(category.categoryName()) + QStringLiteral(": ");
        QStringList found;
        for (const QString &line : logLines()) {
            if (line.startsWith(prefix))
                found << line.mid(prefix.size());
        }
        return found;
    }
    bool waitForMessage(const QLoggingCategory &category, const QString &message)
    {
        return QTest::qWaitFor([&] { return messages(category).contains(message); }, patience);
    }

    void signal(int number) const { ::kill(pid_t(m_process->processId()), number); }

    // Waits for the end; true when the program ended by itself with status 0.
    bool finishesCleanly(int timeoutMs = patience)
    {
        if (!m_process->waitForFinished(timeoutMs))
            return false;
        return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    }

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_stderr;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *folder : {"home", "config", "data", "run", "work"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(folder))));
        // The runtime folder must be private, or the program looks elsewhere
        // for its socket.
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QString configHome() const { return dir.filePath(QStringLiteral("config")); }
    QString dataHome() const { return dir.filePath(QStringLiteral("data")); }
    QString workPath(const QString &name) const { return dir.filePath(QStringLiteral("work/") + name); }
    QString settingsPath() const { return configHome() + QStringLiteral("/Tessaly/settings.json"); }
    QString databasePath() const { return dataHome() + QStringLiteral("/Tessaly/db.sqlite"); }

    // The program's settings, as the program will read them (or did).
    std::unique_ptr<Settings> settings() const
    {
        QDir().mkpath(configHome() + QStringLiteral("/Tessaly"));
        return std::make_unique<Settings>(settingsPath());
    }
    // The notes the program stored; read only while no program runs.
    QList<Note> storedNotes() const
    {
        const std::unique_ptr<Settings> store = settings();
        return AppDatabase(databasePath(), Clock::system(), store.get()).fetchAllNotes();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The log as a user sees it by default, and the start-up's milestones.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.orvend.Tessaly.Startup.info=true"));
        for (const char *name : {"QT_MESSAGE_PATTERN", "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"})
            env.remove(QString::fromLatin1(name));
        return env;
    }

    // Starts the program in the work folder, through the launcher users
    // start (or another copy of it).
    ProgramRun &launch(const QStringList &arguments = {}) { return launch(arguments, environment()); }
    ProgramRun &launch(const QStringList &arguments, const QProcessEnvironment &env,
                       const QString &launcher = QStringLiteral(TESSALY_BINARY))
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(dir.filePath(QStringLiteral("work")));
        process->start(launcher, arguments);
        runs.push_back(std::make_unique<ProgramRun>(std::move(process)));
        return *runs.back();
    }

    // The program's main windows on the screen.
    static QList<X11Window> mainWindows()
    {
        QList<X11Window> found;
        for (const X11Window &window : x11TopLevelWindows()) {
            if (window.mapped && window.instanceName == QLatin1String("tessaly")
                && window.className == QLatin1String("Tessaly"))
                found << window;
        }
        return found;
    }

    // Waits until the program has painted its first note, then answers its
    // one main window (its title then is the note's).
    static std::optional<X11Window> waitForNoteWindow(ProgramRun &program)
    {
        if (!program.waitForMessage(log::startup(), QStringLiteral("First paint")))
            return std::nullopt;
        const QList<X11Window> windows = mainWindows();
        if (windows.size() != 1)
            return std::nullopt;
        return windows.first();
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<ProgramRun>> runs;
};

} // namespace tessaly::test

// Kills tessaly-dev with SIGKILL at random moments while it writes, and
// checks after each kill that nothing a user keeps was damaged:
//   - the database passes integrity_check and foreign_key_check;
//   - every note holds exactly its old or its new text, and items that
//     match that text;
//   - every vault file is whole (its old or its new bytes), and no file
//     counts as a note that the program did not write;
//   - the finishing pass (the command run again to its end) completes with
//     no duplicate or renamed note, and leaves the new text (every note's
//     file, for vault-migrate).
// Commands: sync of a large note, vault-write (at random moments of its
// write, then stopped and killed at each step of the door's, with and
// without another program holding the file open: vault-write-door-steps),
// vault-migrate (into an empty
// folder each time, so that every attempt writes every file) and
// vault-reconcile. Then vault-write on a disk that fills up while it writes
// (a file size limit drawn below the text's size): it must fail with status
// 1 and a message, the file keeping its old bytes and no other file left.
// The moments are drawn with --seed over the run time of the last attempt
// that ran to its end; for vault-write, over the write itself (from the
// file's opening to its rename), so that nearly every kill lands inside it.
// Then a window that types while another process holds the database's
// write lock, killed a few seconds after the lock went (window-store-locked).
// Last, a window killed while it types without a pause long enough for its
// store's delay (window-steady-typing).
// Prints one JSON line of counts per command and exits 1 on any damage.
//
//   crash_test [--notes N] [--kills K] [--seed S]

#include "ReliabilitySupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <span>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace tessaly;
using namespace tessaly::reliability;

namespace {

QString noteText(int index, int version, int lines = 6)
{
    QString text = QStringLiteral("# Note %1 version %2\n").arg(index).arg(version);
    for (int line = 0; line < lines; ++line)
        text += QStringLiteral("+ task %1 of %2, v%3\n! mark %1\n").arg(line).arg(index).arg(version);
    return text;
}

void setModifiedInFuture(const QString &path)
{
    const time_t future = ::time(nullptr) + 3600;
    const utimbuf times{future, future};
    ::utime(QFile::encodeName(path).constData(), &times);
}

QStringList noteFileNames(const QString &folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("*.tessaly")}, QDir::Files | QDir::Hidden, QDir::Name);
    return names;
}

using Counts = QMap<QString, qint64>;

// Holds the database's write lock from another connection, as a second
// program in the middle of a long write does.
class WriteLock {
public:
    explicit WriteLock(const QString &file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(m_db, 10000);
            m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~WriteLock()
    {
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;
    bool isHeld() const { return m_held; }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

class CrashTest {
public:
    CrashTest(int notes, int kills, quint32 seed) : m_noteCount(notes), m_kills(kills), m_random(seed) {}

    int run()
    {
        if (!m_home.isValid())
            return 2;
        m_vault = m_home.path(QStringLiteral("Vault"));
        QDir().mkpath(m_vault + QStringLiteral("/.tessaly"));
        for (int i = 0; i < m_noteCount; ++i)
            writeBytes(noteFile(i), noteText(i, 0).toUtf8());
        m_largeText = largeText(0);
        writeBytes(m_vault + QStringLiteral("/Large.tessaly"), m_largeText.toUtf8());
        const DevResult setUp = m_home.run({QStringLiteral("vault-reconcile"), m_vault});
        if (setUp.status != 0) {
            std::fprintf(stderr, "crash_test: set-up failed: %s\n", setUp.err.constData());
            return 2;
        }
        m_titles = titles();
        m_fileNames = noteFileNames(m_vault);

        QJsonObject report;
        report.insert(QStringLiteral("sync"), countsJson(killSync()));
        report.insert(QStringLiteral("vault-write"), countsJson(killVaultWrite()));
        report.insert(QStringLiteral("vault-write-door-steps"), countsJson(killAtDoorSteps()));
        report.insert(QStringLiteral("vault-migrate"), countsJson(killVaultMigrate()));
        report.insert(QStringLiteral("vault-reconcile"), countsJson(killVaultReconcile()));
        report.insert(QStringLiteral("vault-write-full-disk"), countsJson(fillDiskDuringVaultWrite()));
        report.insert(QStringLiteral("window-store-locked"), countsJson(killAfterLockedStores()));
        report.insert(QStringLiteral("window-steady-typing"), countsJson(killDuringSteadyTyping()));
        std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
        return m_damaged ? 1 : 0;
    }

private:
    QString noteFile(int index) const { return m_vault + QStringLiteral("/Note %1.tessaly").arg(index); }

    static QString largeText(int version)
    {
        QString text;
        for (int line = 0; line < 20000; ++line)
            text += QStringLiteral("+ large task %1 v%2\n").arg(line).arg(version);
        return text;
    }

    QStringList titles() const
    {
        QStringList result;
        for (const LiveNote &note : DatabaseLook(m_home.databaseFile()).liveNotes())
            result.push_back(note.title);
        result.sort();
        return result;
    }

    // Runs the command to its end once, timing it, then kills it `m_kills`
    // times at moments drawn over the run time of the last attempt that ran
    // to its end (a command can speed up or slow down as its input grows or
    // its work is found done). `input` sets up each attempt and gives its
    // standard input, `check` looks for damage after each attempt; the last
    // attempt, past `m_kills`, is the finishing pass.
    //
    // A command run with --mark prints "writing" and "written" around the
    // write that matters (vault-write): its moments are drawn over that span
    // alone, which is a few milliseconds of a run that mostly starts up.
    enum class Span { wholeRun, betweenMarks };
    Counts killRepeatedly(const std::function<QStringList(int attempt)> &arguments,
                          const std::function<QByteArray(int attempt)> &input,
                          const std::function<void(int attempt, Counts &)> &check, Span span = Span::wholeRun)
    {
        Counts counts{{QStringLiteral("kills"), 0}, {QStringLiteral("finishedFirst"), 0}};
        if (span == Span::betweenMarks)
            counts[QStringLiteral("killedInWrite")] = 0;
        const QByteArray firstInput = input(0);
        qint64 runUs = 1;
        {
            QProcess process;
            QElapsedTimer timer;
            m_home.start(process, arguments(0), firstInput);
            if (span == Span::betweenMarks)
                waitForLine(process, "writing\n");
            timer.start();
            if (span == Span::betweenMarks)
                waitForLine(process, "written\n");
            process.waitForFinished(300000);
            runUs = std::max<qint64>(timer.nsecsElapsed() / 1000, 1);
        }
        counts[QStringLiteral("runUs")] = runUs;
        check(0, counts); // the timed run's result is what the first attempt starts from
        for (int attempt = 1; attempt <= m_kills; ++attempt) {
            QProcess process;
            const QByteArray bytes = input(attempt);
            std::uniform_int_distribution<qint64> moment(0, runUs);
            const qint64 waitUs = moment(m_random);
            QElapsedTimer attemptTimer;
            m_home.start(process, arguments(attempt), bytes);
            bool finished = false;
            if (span == Span::betweenMarks) {
                waitForLine(process, "writing\n");
                attemptTimer.start();
                QThread::usleep(quint64(waitUs));
                finished = process.state() == QProcess::NotRunning || process.waitForFinished(0);
            } else {
                attemptTimer.start();
                finished = process.waitForFinished(int(waitUs / 1000));
            }
            if (finished) {
                ++counts[QStringLiteral("finishedFirst")];
                if (span == Span::wholeRun)
                    runUs = std::max<qint64>(attemptTimer.nsecsElapsed() / 1000, 1);
            } else {
                process.kill();
                process.waitForFinished(10000);
                ++counts[QStringLiteral("kills")];
                if (span == Span::betweenMarks && !process.readAllStandardOutput().contains("written"))
                    ++counts[QStringLiteral("killedInWrite")];
            }
            checkCommon(counts);
            check(attempt, counts);
        }
        // The finishing pass.
        const DevResult finish = m_home.run(arguments(m_kills + 1), input(m_kills + 1));
        if (finish.status != 0)
            damage(counts, QStringLiteral("finishingPassFailed"));
        checkCommon(counts);
        check(m_kills + 1, counts);
        if (titles() != m_titles)
            damage(counts, QStringLiteral("duplicateOrRenamedNote"));
        return counts;
    }

    // Waits until the process printed `line` (or ended).
    static void waitForLine(QProcess &process, const QByteArray &line)
    {
        while (!process.peek(1 << 16).contains(line)) {
            if (!process.waitForReadyRead(60000))
                break;
        }
    }

    void damage(Counts &counts, const QString &kind)
    {
        ++counts[kind];
        m_damaged = true;
    }

    // The checks every kill gets: the database whole, every note's items
    // those of its text, and no vault file that the program did not write.
    void checkCommon(Counts &counts)
    {
        const DatabaseLook db(m_home.databaseFile());
        if (!db.isOpen() || !db.integrityOk())
            damage(counts, QStringLiteral("integrity"));
        if (!db.foreignKeysOk())
            damage(counts, QStringLiteral("foreignKeys"));
        for (const LiveNote &note : db.liveNotes()) {
            if (db.items(note.id) != itemsOfText(note.text))
                damage(counts, QStringLiteral("itemsNotOfText"));
        }
        if (noteFileNames(m_vault) != m_fileNames)
            damage(counts, QStringLiteral("strayNoteFile"));
    }

    // The large note's text: the one before the attempt or the attempt's.
    Counts killSync()
    {
        qint64 id = 0;
        for (const LiveNote &note : DatabaseLook(m_home.databaseFile()).liveNotes())
            id = note.title == QLatin1String("Large") ? note.id : id;
        QString before = m_largeText;
        QString attempted;
        return killRepeatedly(
            [id](int) { return QStringList{QStringLiteral("sync"), QStringLiteral("--id"), QString::number(id)}; },
            [&](int attempt) {
                attempted = largeText(attempt + 1);
                return attempted.toUtf8();
            },
            [&](int attempt, Counts &counts) {
                QString now;
                for (const LiveNote &note : DatabaseLook(m_home.databaseFile()).liveNotes())
                    now = note.id == id ? note.text : now;
                if (now != before && now != attempted)
                    damage(counts, QStringLiteral("textNeitherOldNorNew"));
                if (attempt > m_kills && now != attempted)
                    damage(counts, QStringLiteral("finishingPassMissedText"));
                before = now;
            });
    }

    // A note file: its old or its new bytes.
    Counts killVaultWrite()
    {
        const QString file = noteFile(0);
        QByteArray before = fileBytes(file);
        QByteArray attempted;
        return killRepeatedly(
            [this](int) {
                return QStringList{QStringLiteral("vault-write"), m_vault, QStringLiteral("--title"),
                                   QStringLiteral("Note 0"), QStringLiteral("--mark")};
            },
            [&](int attempt) {
                attempted = (noteText(0, attempt + 100, 40000)).toUtf8();
                return attempted;
            },
            [&](int attempt, Counts &counts) {
                const QByteArray now = fileBytes(file);
                if (now != before && now != attempted)
                    damage(counts, QStringLiteral("fileNeitherOldNorNew"));
                if (attempt > m_kills && now != attempted)
                    damage(counts, QStringLiteral("finishingPassMissedText"));
                before = now;
            },
            Span::betweenMarks);
    }

    // vault-write killed at each step of the door's write (--stop-at), with
    // and without another program holding the note's file open for
    // appending (the in-place road, killed after its copy and in its
    // middle too); that program appends a line after each kill, and the
    // next start (vault-reconcile) runs. Then no hidden file of the door's
    // is left, the other program's lines are all in the file or a row, and
    // the file holds the old text, the new one or the row's, with those
    // lines after it: never a mix.
    Counts killAtDoorSteps()
    {
        const char *const plainSteps[] = {"read", "compared", "temp-written", "swapped", "swapped-out-read",
                                          "replaced"};
        const char *const heldSteps[] = {"read", "compared", "in-place-copied", "in-place-middle", "replaced"};
        Counts counts{{QStringLiteral("kills"), 0},
                      {QStringLiteral("killsInPlaceMiddle"), 0},
                      {QStringLiteral("notReached"), 0}};
        const QString title = QStringLiteral("Note 2");
        const QString file = noteFile(2);
        int attempt = 0;
        // One pass over the steps for each ten kills asked for.
        for (int pass = 0; pass < std::max(1, m_kills / 10); ++pass) {
            for (const bool held : {false, true}) {
                for (const char *step : held ? std::span<const char *const>(heldSteps)
                                             : std::span<const char *const>(plainSteps)) {
                    ++attempt;
                    const QByteArray before = fileBytes(file);
                    const QByteArray attempted = noteText(2, attempt + 300, 2000).toUtf8();
                    const int fd =
                        held ? ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
                    QProcess process;
                    m_home.start(process,
                                 {QStringLiteral("vault-write"), m_vault, QStringLiteral("--title"), title,
                                  QStringLiteral("--stop-at"), QString::fromLatin1(step)},
                                 attempted);
                    const QByteArray at = QByteArray("at ") + step + '\n';
                    waitForLine(process, at);
                    if (process.readAllStandardOutput().contains(at)) {
                        process.kill();
                        ++counts[QStringLiteral("kills")];
                        if (held && QByteArrayView(step) == "in-place-middle")
                            ++counts[QStringLiteral("killsInPlaceMiddle")];
                    } else {
                        ++counts[QStringLiteral("notReached")];
                        // A file held open always takes the in-place road.
                        if (QByteArrayView(step).startsWith("in-place"))
                            damage(counts, QStringLiteral("inPlaceRoadNotTaken"));
                    }
                    process.waitForFinished(10000);
                    const QByteArray afterKill = fileBytes(file);
                    QByteArray line;
                    if (fd >= 0) {
                        line = QStringLiteral("+ outside line %1\n").arg(attempt).toUtf8();
                        if (::write(fd, line.constData(), size_t(line.size())) != line.size())
                            damage(counts, QStringLiteral("outsideLineNotWritten"));
                    }
                    if (m_home.run({QStringLiteral("vault-reconcile"), m_vault}).status != 0)
                        damage(counts, QStringLiteral("reconcileFailed"));
                    if (fd >= 0)
                        ::close(fd);
                    // The line is in the file, or a row took it (the note, or a
                    // copy kept aside); the next write of the note may drop it
                    // from there, as the user's text does.
                    if (!line.isEmpty() && !fileBytes(file).contains(line)) {
                        const QList<QStringList> texts =
                            DatabaseLook(m_home.databaseFile()).rows("SELECT rawText FROM note");
                        if (std::none_of(texts.cbegin(), texts.cend(), [&](const QStringList &row) {
                                return row.value(0).toUtf8().contains(line);
                            }))
                            damage(counts, QStringLiteral("outsideLineLost"));
                    }
                    if (!QDir(m_vault).entryList({QStringLiteral(".*.door.*")}, QDir::Files | QDir::Hidden).isEmpty())
                        damage(counts, QStringLiteral("hiddenFileLeft"));
                    const QByteArray now = fileBytes(file);
                    const QByteArray row = storedText(title).toUtf8();
                    const QByteArray text = line.isEmpty() || !now.endsWith(line) ? now : now.chopped(line.size());
                    if (text != before && text != attempted && text != row)
                        damage(counts, QStringLiteral("fileNeitherOldNorNewNorRow"));
                    if (afterKill != before && afterKill != attempted && afterKill.size() > 0
                        && !(held && QByteArrayView(step) == "in-place-middle"))
                        damage(counts, QStringLiteral("mixOutsideInPlaceMiddle"));
                    checkCommon(counts);
                }
            }
        }
        return counts;
    }

    // As many attempts as kills, each with its own limit.
    Counts fillDiskDuringVaultWrite()
    {
        Counts counts{{QStringLiteral("attempts"), 0}};
        const QString file = noteFile(1);
        const QByteArray before = fileBytes(file);
        const auto entries = [this] {
            return QDir(m_vault).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        };
        const QStringList entriesBefore = entries();
        for (int attempt = 1; attempt <= m_kills; ++attempt) {
            const QByteArray text = noteText(1, attempt + 200, 400).toUtf8();
            const qint64 limit = std::uniform_int_distribution<qint64>(0, text.size() - 1)(m_random);
            QProcess process;
            m_home.start(process,
                         {QStringLiteral("vault-write"), m_vault, QStringLiteral("--title"), QStringLiteral("Note 1"),
                          QStringLiteral("--file-size-limit"), QString::number(limit)},
                         text);
            process.waitForFinished(60000);
            ++counts[QStringLiteral("attempts")];
            if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 1
                || process.readAllStandardError().trimmed().isEmpty())
                damage(counts, QStringLiteral("failureNotReported"));
            if (fileBytes(file) != before)
                damage(counts, QStringLiteral("fileNotOld"));
            if (entries() != entriesBefore)
                damage(counts, QStringLiteral("filesLeft"));
        }
        checkCommon(counts);
        return counts;
    }

    // Every file in the target folder is a whole note text; after the
    // finishing pass every note has its file. Each attempt starts from an
    // empty folder: a migration skips files that already hold their note,
    // so attempts into a filled folder would write nothing to kill.
    Counts killVaultMigrate()
    {
        const QString target = m_home.path(QStringLiteral("Migrated"));
        const auto emptyTarget = [target](int) {
            QDir(target).removeRecursively();
            QDir().mkpath(target);
            return QByteArray();
        };
        return killRepeatedly([target](int) { return QStringList{QStringLiteral("vault-migrate"), target}; },
                              emptyTarget, [&](int attempt, Counts &counts) {
                                  QHash<QString, QString> textByTitle;
                                  for (const LiveNote &note : DatabaseLook(m_home.databaseFile()).liveNotes())
                                      textByTitle.insert(note.title, note.text);
                                  const QStringList names = noteFileNames(target);
                                  for (const QString &name : names) {
                                      const QString title = name.chopped(8);
                                      if (!textByTitle.contains(title))
                                          damage(counts, QStringLiteral("strayNoteFile"));
                                      else if (fileBytes(target + QLatin1Char('/') + name)
                                               != textByTitle.value(title).toUtf8())
                                          damage(counts, QStringLiteral("fileNotWhole"));
                                  }
                                  if (attempt > m_kills && names.size() != textByTitle.size())
                                      damage(counts, QStringLiteral("finishingPassMissedFile"));
                              });
    }

    // Notes whose files changed take the file's text or keep theirs.
    Counts killVaultReconcile()
    {
        QHash<qint64, QString> before;
        QHash<QString, QString> fileText;
        const auto changeFiles = [&](int attempt) {
            before.clear();
            for (const LiveNote &note : DatabaseLook(m_home.databaseFile()).liveNotes())
                before.insert(note.id, note.text);
            fileText.clear();
            for (int i = 0; i < m_noteCount; ++i) {
                const QString text = noteText(i, attempt + 1000);
                writeBytes(noteFile(i), text.toUtf8());
                setModifiedInFuture(noteFile(i));
                fileText.insert(QStringLiteral("Note %1").arg(i), text);
            }
            return QByteArray();
        };
        return killRepeatedly([this](int) { return QStringList{QStringLiteral("vault-reconcile"), m_vault}; },
                              changeFiles, [&](int attempt, Counts &counts) {
                                  for (const LiveNote &note : DatabaseLook(m_home.databaseFile()).liveNotes()) {
                                      const QString old = before.value(note.id);
                                      const QString fresh = fileText.value(note.title, old);
                                      if (note.text != old && note.text != fresh)
                                          damage(counts, QStringLiteral("textNeitherOldNorNew"));
                                      if (attempt > m_kills && note.text != fresh)
                                          damage(counts, QStringLiteral("finishingPassMissedFile"));
                                  }
                              });
    }

    // A window types into its open note while another process holds the
    // database's write lock, longer than a store waits for it: the stores
    // fail and are tried again, and the note's file must not run ahead of
    // the database meanwhile. The lock goes, and a few seconds later the
    // window is killed: the next start (vault-reconcile) finds every typed
    // line in the note and its file.
    Counts killAfterLockedStores()
    {
        Counts counts{{QStringLiteral("rounds"), 0}};
        for (int round = 0; round < 2; ++round) {
            ++counts[QStringLiteral("rounds")];
            QProcess window;
            const QString open = startTypingWindow(window, counts);
            if (open.isEmpty())
                continue;
            const QString file = m_vault + QLatin1Char('/') + open + QStringLiteral(".tessaly");
            QString text = storedText(open);
            const QByteArray fileBefore = fileBytes(file);

            {
                WriteLock lock(m_home.databaseFile());
                if (!lock.isHeld())
                    damage(counts, QStringLiteral("lockNotTaken"));
                for (int line = 0; line < 3; ++line) {
                    const QString typed = QStringLiteral("+ typed while locked %1.%2\n").arg(round).arg(line);
                    window.write(typed.toUtf8());
                    window.waitForBytesWritten(10000);
                    text += typed;
                    QThread::msleep(100);
                }
                QThread::msleep(quint64(std::uniform_int_distribution<int>(6000, 8000)(m_random)));
                if (fileBytes(file) != fileBefore)
                    damage(counts, QStringLiteral("fileAheadOfDatabase"));
            }
            QThread::msleep(quint64(std::uniform_int_distribution<int>(4000, 6000)(m_random)));
            window.kill();
            window.waitForFinished(10000);

            checkNextStart(counts, open, file, text);
        }
        return counts;
    }

    // A window types lines into its open note 100 ms apart, never pausing
    // for the store's 0.2 s delay, and is killed in the middle of it: the
    // note's row holds every line typed more than the store's longest wait
    // (1 s, and a second more for a busy machine) before the kill, its file
    // nothing the row lacks, and the next start (vault-reconcile) keeps the
    // row's text and writes it to the file. Counts the longest time between
    // a lost line and its kill.
    Counts killDuringSteadyTyping()
    {
        constexpr qint64 typingMs = 5000;
        // The editor's longest wait for a store while the text keeps
        // changing, and the slack a busy machine gets on top of it.
        constexpr qint64 longestStoreWaitMs = 1000;
        constexpr qint64 slackMs = 1000;
        Counts counts{{QStringLiteral("rounds"), 0}, {QStringLiteral("lostForMsMost"), 0}};
        for (int round = 0; round < 2; ++round) {
            ++counts[QStringLiteral("rounds")];
            QProcess window;
            const QString open = startTypingWindow(window, counts);
            if (open.isEmpty())
                continue;
            const QString file = m_vault + QLatin1Char('/') + open + QStringLiteral(".tessaly");
            QString text = storedText(open);
            // The text after each line, and when it was sent.
            QList<std::pair<qint64, qsizetype>> sent;
            QElapsedTimer typing;
            typing.start();
            for (int line = 0; typing.elapsed() < typingMs; ++line) {
                const QString typed = QStringLiteral("+ typed steadily %1.%2\n").arg(round).arg(line);
                window.write(typed.toUtf8());
                window.waitForBytesWritten(10000);
                text += typed;
                sent.append({typing.elapsed(), text.size()});
                QThread::msleep(100);
            }
            const qint64 killedAt = typing.elapsed();
            window.kill();
            window.waitForFinished(10000);

            const QString stored = storedText(open);
            if (!text.startsWith(stored))
                damage(counts, QStringLiteral("storedWhatWasNotTyped"));
            qint64 lostForMs = 0;
            for (const auto &[at, size] : std::as_const(sent)) {
                if (size > stored.size()) {
                    lostForMs = killedAt - at;
                    break;
                }
            }
            counts[QStringLiteral("lostForMsMost")] = std::max(counts[QStringLiteral("lostForMsMost")], lostForMs);
            if (lostForMs > longestStoreWaitMs + slackMs)
                damage(counts, QStringLiteral("steadyTypingLost"));
            if (!stored.toUtf8().startsWith(fileBytes(file)))
                damage(counts, QStringLiteral("fileAheadOfDatabase"));

            checkNextStart(counts, open, file, stored);
        }
        return counts;
    }

    // The next start (vault-reconcile) after a window was killed finds
    // `text` in the row of the note titled `title` and in its file.
    void checkNextStart(Counts &counts, const QString &title, const QString &file, const QString &text)
    {
        if (m_home.run({QStringLiteral("vault-reconcile"), m_vault}).status != 0)
            damage(counts, QStringLiteral("reconcileFailed"));
        if (storedText(title) != text)
            damage(counts, QStringLiteral("typingLostInDatabase"));
        if (fileBytes(file) != text.toUtf8())
            damage(counts, QStringLiteral("typingLostInFile"));
        checkCommon(counts);
    }

    // Starts a window over the vault that types each line sent to it into
    // its open note, and waits until it watches: the open note's title, or
    // none (counted as damage, the window ended).
    QString startTypingWindow(QProcess &window, Counts &counts)
    {
        m_home.start(window,
                     {QStringLiteral("vault-watch"), m_vault, QStringLiteral("--window"), QStringLiteral("--type")}, {},
                     true);
        QByteArray err;
        window.setReadChannel(QProcess::StandardError);
        while (!err.contains("watching") && window.waitForReadyRead(60000))
            err += window.readAllStandardError();
        QString open;
        for (const QByteArray &line : err.split('\n')) {
            if (line.startsWith("open: "))
                open = QString::fromUtf8(line.mid(6));
        }
        if (open.isEmpty()) {
            damage(counts, QStringLiteral("windowWithoutNote"));
            window.kill();
            window.waitForFinished(10000);
        }
        return open;
    }

    // The text of the live note titled `title`, as the database holds it.
    QString storedText(const QString &title) const
    {
        QString text;
        for (const LiveNote &note : DatabaseLook(m_home.databaseFile()).liveNotes())
            text = note.title == title ? note.text : text;
        return text;
    }

    static QJsonObject countsJson(const Counts &counts)
    {
        QJsonObject object;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            object.insert(it.key(), it.value());
        return object;
    }

    DevHome m_home;
    QString m_vault;
    QString m_largeText;
    QStringList m_titles;
    QStringList m_fileNames;
    const int m_noteCount;
    const int m_kills;
    std::mt19937 m_random;
    bool m_damaged = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto options = wholeNumberOptions(
        app.arguments().mid(1), {{QStringLiteral("--notes"), 300}, {QStringLiteral("--kills"), 20}, {QStringLiteral("--seed"), 1}},
        "crash_test [--notes N] [--kills K] [--seed S]");
    if (!options)
        return 2;
    return CrashTest(std::max(options->value(QStringLiteral("--notes")), 2), options->value(QStringLiteral("--kills")),
                     quint32(options->value(QStringLiteral("--seed"))))
        .run();
}

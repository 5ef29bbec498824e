// Storms a watched vault as other programs would: edits in place (also twice
// within one batch), appends, atomic replaces, renames (also onto another
// note's file), deletes, new files, settings changes, and "*.tessaly"
// entries that are a link to a file outside, a FIFO, a folder or a file that
// is not UTF-8, with varied pauses. Two storms, each over a vault of its own:
//   watch:  tessaly-dev vault-watch reports the changes; one vault-reconcile
//           afterwards stores them;
//   window: a main window (vault-watch --window --type) takes and stores
//           them as it would for the user, the database checked after each
//           batch it stored, while lines are typed into its open note (with
//           --windows 2, into that note shown in two windows, in each in
//           turn); nothing runs after it.
// Prints one JSON line of counts for both and exits 1 on any loss:
//   unreported:   a change with no event for its path after it;
//   lostNotes:    a final file whose text is not its live note's, or a note
//                 whose file vanished that is neither live nor in the trash;
//   outsideReads: the outside file's text in the database, or an event for
//                 a planted entry;
//   damagedBatches (window): a stored batch after which the database failed
//                 its integrity check or a note's items were not its text's;
//   lostTyping (window): the open note's row or file without every typed
//                 line, in order, once the storm is over.
// Also prints the delay from the last change to the batch reporting it.
//
//   storm_test [--edits E] [--notes N] [--seed S] [--windows 1|2] [--only watch|window]

#include "ReliabilitySupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessaly::reliability;

namespace {

const QByteArray outsideSecret("outside text no note may hold");

struct Change {
    qint64 atMs;
    QStringList paths; // every path whose state it changed; a settings change names the settings file
};

struct Batch {
    qint64 atMs;
    QJsonArray events;
};

class Storm {
public:
    enum class Taker { watch, window };

    Storm(Taker taker, int edits, int notes, quint32 seed, int windows = 1)
        : m_taker(taker), m_windows(windows), m_edits(edits), m_noteCount(notes), m_random(seed)
    {
    }

    // The counts; `failed` tells whether any of them is a loss.
    QJsonObject run(bool &failed)
    {
        failed = true;
        if (!m_home.isValid())
            return {};
        m_vault = m_home.path(QStringLiteral("Vault"));
        QDir().mkpath(m_vault + QStringLiteral("/.tessaly"));
        writeBytes(m_home.path(QStringLiteral("outside.txt")), outsideSecret);
        for (int i = 0; i < m_noteCount; ++i)
            addNoteFile(QStringLiteral("Note %1").arg(i), QStringLiteral("+ task %1\n").arg(i).toUtf8());
        if (m_home.run({QStringLiteral("vault-reconcile"), m_vault}).status != 0)
            return {};
        m_startTitles = QSet<QString>(m_live.cbegin(), m_live.cend());
        // The notes' dates lie 2 s behind any change of the storm.
        QThread::msleep(2500);

        QProcess watch;
        QStringList arguments{QStringLiteral("vault-watch"), m_vault};
        if (m_taker == Taker::window)
            arguments.append({QStringLiteral("--window"), QStringLiteral("--type")});
        if (m_taker == Taker::window && m_windows == 2)
            arguments.append(QStringLiteral("--two-windows"));
        m_home.start(watch, arguments, {}, m_taker == Taker::window);
        QElapsedTimer clock;
        clock.start();
        QByteArray pending;
        QList<Batch> batches;
        const auto collect = [&] {
            pending += watch.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                batches.push_back({clock.elapsed(), QJsonDocument::fromJson(pending.left(end)).array()});
                m_lastBatchMs = batches.last().atMs;
                pending.remove(0, end + 1);
                if (m_taker == Taker::window)
                    checkStoredBatch();
            }
        };
        QByteArray err;
        watch.setReadChannel(QProcess::StandardError);
        while (!err.contains("watching") && watch.waitForReadyRead(30000))
            err += watch.readAllStandardError();
        watch.setReadChannel(QProcess::StandardOutput);
        // The window's open note keeps its outside changes for the user to
        // take: the storm leaves it alone.
        for (const QByteArray &line : err.split('\n')) {
            if (line.startsWith("open: "))
                m_open = QString::fromUtf8(line.mid(6));
        }
        // The open note's text, which the typing extends.
        QString typed;
        for (const LiveNote &note : DatabaseLook(m_home.databaseFile()).liveNotes())
            typed = note.title == m_open ? note.text : typed;
        qint64 typedLines = 0;

        std::uniform_int_distribution<int> kind(0, 12);
        std::uniform_int_distribution<int> pause(0, 9);
        for (int edit = 0; edit < m_edits; ++edit) {
            change(kind(m_random), clock.elapsed());
            if (m_taker == Taker::window && !m_open.isEmpty() && edit % 3 == 0) {
                const QString line = QStringLiteral("+ typed %1\n").arg(typedLines++);
                watch.write(line.toUtf8());
                typed += line;
            }
            const int p = pause(m_random);
            const int ms = p < 6 ? p * 20 : p < 9 ? 250 : 700; // bursts, gaps and quiet spells
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < ms) {
                watch.waitForReadyRead(int(ms - waited.elapsed()));
                collect();
            }
        }
        const qint64 lastChangeMs = m_changes.isEmpty() ? 0 : m_changes.last().atMs;
        while (clock.elapsed() < lastChangeMs + 3000) {
            watch.waitForReadyRead(200);
            collect();
        }
        qint64 lostTyping = 0;
        if (m_taker == Taker::window && !m_open.isEmpty()) {
            QString stored;
            for (const LiveNote &note : DatabaseLook(m_home.databaseFile()).liveNotes())
                stored = note.title == m_open ? note.text : stored;
            lostTyping = (stored != typed) + (fileBytes(pathOf(m_open)) != typed.toUtf8());
        }
        watch.terminate();
        watch.waitForFinished(10000);
        collect();

        DevResult reconcile{0, {}, {}};
        if (m_taker == Taker::watch)
            reconcile = m_home.run({QStringLiteral("vault-reconcile"), m_vault});
        QJsonObject report;
        qint64 events = 0;
        for (const Batch &batch : batches)
            events += batch.events.size();
        report.insert(QStringLiteral("changes"), qint64(m_changes.size()));
        report.insert(QStringLiteral("batches"), qint64(batches.size()));
        report.insert(QStringLiteral("events"), events);
        const qint64 unreported = countUnreported(batches);
        const qint64 outsideReads = countOutsideReads(batches);
        const qint64 lost = reconcile.status == 0 ? countLostNotes() : m_noteCount;
        report.insert(QStringLiteral("unreported"), unreported);
        report.insert(QStringLiteral("lostNotes"), lost);
        report.insert(QStringLiteral("outsideReads"), outsideReads);
        report.insert(QStringLiteral("lastChangeToBatchMs"), delayOfLastChange(batches));
        if (m_taker == Taker::watch)
            report.insert(QStringLiteral("reconcile"), QString::fromUtf8(reconcile.out.trimmed()));
        else {
            report.insert(QStringLiteral("damagedBatches"), m_damagedBatches);
            report.insert(QStringLiteral("typedLines"), typedLines);
            report.insert(QStringLiteral("lostTyping"), lostTyping);
        }
        failed = unreported + outsideReads + lost + m_damagedBatches + lostTyping > 0;
        return report;
    }

private:
    QString pathOf(const QString &title) const { return m_vault + QLatin1Char('/') + title + QStringLiteral(".tessaly"); }

    void addNoteFile(const QString &title, const QByteArray &text)
    {
        writeBytes(pathOf(title), text);
        m_live.push_back(title);
    }

    // Whether the watcher has rescanned since the path's last change: its
    // next change then falls into another batch and cannot cancel the
    // earlier one (a file made and removed within one batch is no change).
    bool isQuiet(const QString &key) const
    {
        const auto it = m_lastTouched.constFind(key);
        return it == m_lastTouched.cend() || *it < m_lastBatchMs - 100;
    }

    // After each batch the window stored: the database whole, every note's
    // items those of its text.
    void checkStoredBatch()
    {
        const DatabaseLook db(m_home.databaseFile());
        bool damaged = !db.isOpen() || !db.integrityOk();
        for (const LiveNote &note : db.liveNotes())
            damaged = damaged || db.items(note.id) != itemsOfText(note.text);
        m_damagedBatches += damaged;
    }

    std::optional<QString> pickNote(qint64)
    {
        QStringList quiet;
        for (const QString &title : m_live) {
            if (isQuiet(title) && title != m_open)
                quiet.push_back(title);
        }
        if (quiet.isEmpty())
            return std::nullopt;
        return quiet[std::uniform_int_distribution<qsizetype>(0, quiet.size() - 1)(m_random)];
    }

    void touched(const QString &title, qint64 nowMs) { m_lastTouched.insert(title, nowMs); }

    QString freshTitle() { return QStringLiteral("Fresh %1").arg(++m_fresh); }

    void change(int kind, qint64 nowMs)
    {
        // Deletions and renames stop short of half of the notes at once:
        // more would be taken as a vault that is partly away.
        const bool mayRemove = m_live.size() > m_noteCount * 3 / 4;
        const QByteArray line = QStringLiteral("+ change %1\n").arg(m_changes.size()).toUtf8();
        switch (kind) {
        case 0: // edit in place
        case 1: // append
        case 2: // atomic replace
        case 12: { // edit in place twice, within one batch
            const auto title = pickNote(nowMs);
            if (!title)
                return;
            if (kind == 0) {
                writeBytes(pathOf(*title), line);
            } else if (kind == 1) {
                writeBytes(pathOf(*title), line, QIODevice::Append);
            } else if (kind == 12) {
                writeBytes(pathOf(*title), line);
                QThread::msleep(5);
                writeBytes(pathOf(*title), line + QByteArrayLiteral("+ and again\n"));
            } else {
                writeBytes(m_vault + QStringLiteral("/.part"), line + line);
                ::rename(QFile::encodeName(m_vault + QStringLiteral("/.part")).constData(),
                         QFile::encodeName(pathOf(*title)).constData());
            }
            touched(*title, nowMs);
            m_changes.push_back({nowMs, {pathOf(*title)}});
            return;
        }
        case 3:
        case 4: { // rename, to a new name or onto another note's file
            const auto from = pickNote(nowMs);
            if (!from || !mayRemove)
                return;
            touched(*from, nowMs);
            std::optional<QString> to = kind == 3 ? std::optional<QString>(freshTitle()) : pickNote(nowMs);
            if (!to || *to == *from)
                return;
            ::rename(QFile::encodeName(pathOf(*from)).constData(), QFile::encodeName(pathOf(*to)).constData());
            m_live.removeAll(*from);
            if (!m_live.contains(*to))
                m_live.push_back(*to);
            touched(*to, nowMs);
            m_changes.push_back({nowMs, {pathOf(*from), pathOf(*to)}});
            return;
        }
        case 5: { // delete
            const auto title = pickNote(nowMs);
            if (!title || !mayRemove)
                return;
            QFile::remove(pathOf(*title));
            m_live.removeAll(*title);
            touched(*title, nowMs);
            m_changes.push_back({nowMs, {pathOf(*title)}});
            return;
        }
        case 6: { // a new file
            const QString title = freshTitle();
            addNoteFile(title, line);
            touched(title, nowMs);
            m_changes.push_back({nowMs, {pathOf(title)}});
            return;
        }
        case 7: { // settings
            if (!isQuiet(QStringLiteral(".settings")))
                return;
            writeBytes(m_vault + QStringLiteral("/.tessaly/settings.json"),
                       QStringLiteral("{\"change\": %1}").arg(m_changes.size()).toUtf8());
            touched(QStringLiteral(".settings"), nowMs);
            m_changes.push_back({nowMs, {m_vault + QStringLiteral("/.tessaly/settings.json")}});
            return;
        }
        default: { // entries that are no note file; never read, never reported
            const QString path = pathOf(QStringLiteral("Planted %1").arg(m_planted.size()));
            const QByteArray name = QFile::encodeName(path);
            if (kind == 8)
                ::symlink(QFile::encodeName(m_home.path(QStringLiteral("outside.txt"))).constData(), name.constData());
            else if (kind == 9)
                ::mkfifo(name.constData(), 0600);
            else if (kind == 10)
                QDir().mkpath(path);
            else
                writeBytes(path, "caf\xE9 \xFF");
            m_planted.insert(path);
            return;
        }
        }
    }

    qint64 countUnreported(const QList<Batch> &batches) const
    {
        qint64 unreported = 0;
        for (const Change &change : m_changes) {
            for (const QString &path : change.paths) {
                bool reported = false;
                for (const Batch &batch : batches) {
                    if (batch.atMs < change.atMs)
                        continue;
                    for (const QJsonValue &event : batch.events) {
                        const QJsonObject object = event.toObject();
                        const bool settings = object.value(QStringLiteral("event")).toString()
                            == QLatin1String("settingsChanged");
                        if (object.value(QStringLiteral("path")).toString() == path
                            || (settings && path.endsWith(QLatin1String("/settings.json"))))
                            reported = true;
                    }
                }
                unreported += !reported;
            }
        }
        return unreported;
    }

    qint64 countOutsideReads(const QList<Batch> &batches) const
    {
        qint64 reads = 0;
        for (const Batch &batch : batches) {
            for (const QJsonValue &event : batch.events)
                reads += m_planted.contains(event.toObject().value(QStringLiteral("path")).toString());
        }
        const DatabaseLook db(m_home.databaseFile());
        for (const LiveNote &note : db.liveNotes())
            reads += note.text.contains(QString::fromUtf8(outsideSecret));
        return reads;
    }

    qint64 countLostNotes() const
    {
        const DatabaseLook db(m_home.databaseFile());
        QHash<QString, QString> live;
        for (const LiveNote &note : db.liveNotes())
            live.insert(note.title, note.text);
        QSet<QString> trashed;
        for (const QStringList &row : db.rows("SELECT title FROM note WHERE deletedAt IS NOT NULL"))
            trashed.insert(row.value(0));
        qint64 lost = 0;
        for (const QString &title : m_live) {
            if (!live.contains(title) || live.value(title).toUtf8() != fileBytes(pathOf(title)))
                ++lost;
        }
        for (const QString &title : m_startTitles) {
            if (!m_live.contains(title) && !live.contains(title) && !trashed.contains(title))
                ++lost;
        }
        return lost;
    }

    qint64 delayOfLastChange(const QList<Batch> &batches) const
    {
        if (m_changes.isEmpty())
            return -1;
        const Change &last = m_changes.last();
        for (const Batch &batch : batches) {
            if (batch.atMs >= last.atMs)
                return batch.atMs - last.atMs;
        }
        return -1;
    }

    DevHome m_home;
    QString m_vault;
    const Taker m_taker;
    const int m_windows;
    QString m_open;
    qint64 m_damagedBatches = 0;
    const int m_edits;
    const int m_noteCount;
    std::mt19937 m_random;
    QStringList m_live;
    QSet<QString> m_startTitles;
    QHash<QString, qint64> m_lastTouched;
    QSet<QString> m_planted;
    QList<Change> m_changes;
    int m_fresh = 0;
    qint64 m_lastBatchMs = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *usage = "storm_test [--edits E] [--notes N] [--seed S] [--windows 1|2] [--only watch|window]";
    QStringList args = app.arguments().mid(1);
    // Which storms run: both unless one is named.
    bool watch = true;
    bool window = true;
    if (const qsizetype only = args.indexOf(QStringLiteral("--only")); only >= 0) {
        const QString taker = args.value(only + 1);
        if (taker != QLatin1String("watch") && taker != QLatin1String("window")) {
            std::fprintf(stderr, "usage: %s\n", usage);
            return 2;
        }
        watch = taker == QLatin1String("watch");
        window = !watch;
        args.remove(only, 2);
    }
    const auto options = wholeNumberOptions(
        args,
        {{QStringLiteral("--edits"), 200}, {QStringLiteral("--notes"), 50}, {QStringLiteral("--seed"), 1},
         {QStringLiteral("--windows"), 1}},
        usage);
    if (!options || options->value(QStringLiteral("--windows")) < 1 || options->value(QStringLiteral("--windows")) > 2) {
        if (options)
            std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    const int edits = options->value(QStringLiteral("--edits"));
    const int notes = std::max(options->value(QStringLiteral("--notes")), 4);
    const auto seed = quint32(options->value(QStringLiteral("--seed")));
    bool failed = false;
    QJsonObject report;
    if (watch) {
        bool watchFailed = true;
        report.insert(QStringLiteral("watch"), Storm(Storm::Taker::watch, edits, notes, seed).run(watchFailed));
        failed = failed || watchFailed;
    }
    if (window) {
        bool windowFailed = true;
        report.insert(QStringLiteral("window"), Storm(Storm::Taker::window, edits, notes, seed + 1,
                                                      options->value(QStringLiteral("--windows")))
                                                    .run(windowFailed));
        failed = failed || windowFailed;
    }
    std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    return failed ? 1 : 0;
}

// Storms a watched vault as other programs would: edits in place (also twice
// within one batch), appends, atomic replaces, renames (also onto another
// note's file), deletes, new files, settings changes, and "*.tessaly"
// entries that are a link to a file outside, a FIFO, a folder or a file that
// is not UTF-8, with varied pauses. An edit or a replace is made to the
// note's file as it is: its first line is rewritten (a first line the
// program inserted stays, after the new one) and the rest kept, and an
// append starts a line of its own; so a line the program inserted survives
// every later change but a rename of another file onto its note. Each note
// starts with --lines lines. Two storms, each over a vault of its own:
//   watch:  tessaly-dev vault-watch reports the changes; one vault-reconcile
//           afterwards stores them;
//   window: a main window (vault-watch --window --type --commands) takes and
//           stores them as it would for the user, the database checked
//           after each batch it stored, while lines are typed into its open
//           note (with --windows 2, into that note shown in two windows, in
//           each in turn): a line at every third change, and through a
//           fifth of the storm eight lines at each change, typed key by key
//           with no pause between keys or lines. Meanwhile lines are
//           inserted through the program's other roads (the bus's
//           AddTextToNote, a tessaly: link's add-text, quick capture): after
//           a third of the changes, into the open note or another one; and
//           after every other change of a note's text, into that note, 200
//           to 400 ms later, once or twice or eight times 20 ms apart, while
//           the window may still be taking the change, and half of those
//           times once more 0.4 to 2 s later, while it may be storing it.
//           The storm leaves a note alone while an insertion into it is
//           unanswered. Nothing runs after it.
// Prints one JSON line of counts for both and exits 1 on any loss:
//   unreported:   a change with no event for its path after it (but the last
//                 change before an insertion that the program wrote over:
//                 see unkeptTexts);
//   lostNotes:    a final file whose text is not its live note's, or a note
//                 whose file vanished that is neither live nor in the trash;
//   outsideReads: the outside file's text in the database, or an event for
//                 a planted entry;
//   damagedBatches (window): a stored batch after which the database failed
//                 its integrity check or a note's items were not its text's;
//   lostTyping (window): the open note's row not holding every typed line
//                 once and in order, with nothing else but inserted lines
//                 and empty lines (a line inserted while one is typed key by
//                 key leaves one), or its file not holding the row's text,
//                 once the storm is over;
//   lostInsertions (window): an insertion answered as done missing from its
//                 note's row at a stored batch (while no other program had
//                 changed the note since it was sent; the open note is
//                 checked at the end only), or at the end from its note's
//                 row or file, or for a note the storm deleted from the row
//                 the trash holds; a note the storm renamed takes its
//                 insertions along;
//   doubledInsertions (window): one found more than once there at the end;
//   failedInsertionsFound (window): an insertion answered as failed found
//                 in a live note's row or file at the end;
//   unansweredInsertions (window): an insertion with no answer at the end;
//   unkeptTexts (window): the storm's text in a note's file that the
//                 program wrote over to insert (writtenOver: the file it
//                 wrote does not begin with it, the window had not taken the
//                 change yet) and did not keep as a trashed note
//                 "TITLE (changed on disk)". Lines inserted before into the
//                 file of a note the storm renamed onto this one go with
//                 that text (insertionsInKeptTexts).
// Also counted (window), no loss: insertions, insertionsFailed (answered as
// failed: a note the program does not know yet), uncheckedInsertions (into a
// note whose file the storm then replaced by renaming another file onto
// it), typedLines, keyedLines (typed key by key), and banners: the
// changed-elsewhere banner raised on the open note, which no other program
// changes (its delayed writes then leave the file alone: lostTyping).
// Also prints the delay from the last change to the batch reporting it, and
// a line on standard error for each insertion, kept text or stored batch
// counted as a loss.
//
//   storm_test [--edits E] [--notes N] [--lines L] [--seed S] [--windows 1|2] [--only watch|window]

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
#include <QUrl>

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

// The program's roads for text from outside a window.
enum class Road { bus, link, capture };

// One line another program asked the window's process to add to a note.
struct Insertion {
    QString line;  // unique: "+ via ROAD N"
    QString title; // its note, followed through the storm's renames
    bool intoOpen = false;
    bool answered = false;
    bool ok = false;
    // False once the storm renamed another file onto the note.
    bool checked = true;
    // The storm deleted the note: the program keeps it in the trash.
    bool trashed = false;
    // Whether the storm changed the note after the insertion was sent.
    bool changedSince = false;
    // Missing from its note's row at a stored batch, or from the file the
    // program wrote to insert another line.
    bool missed = false;
    // In the file another program moved onto the note, which the program
    // kept as a trashed note when it wrote over that file to insert.
    bool keptAside = false;
};

// The storm's text in a note's file that the program wrote over to insert.
struct WrittenOver {
    QString title;
    QByteArray text;
    qint64 atMs; // when the insertion was answered
};

// An insertion the storm sends when it is due, after it changed the note.
struct Planned {
    qint64 dueMs;
    QString title;
    Road road;
};

class Storm {
public:
    enum class Taker { watch, window };

    Storm(Taker taker, int edits, int notes, int lines, quint32 seed, int windows = 1)
        : m_taker(taker)
        , m_windows(windows)
        , m_edits(edits)
        , m_noteCount(notes)
        , m_lineCount(lines)
        , m_random(seed)
        , m_insertRandom(seed ^ 0x9e3779b9U)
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
            addNoteFile(QStringLiteral("Note %1").arg(i), QStringLiteral("+ task %1\n").arg(i).toUtf8()
                                                              + QByteArray("- a line\n").repeated(m_lineCount - 1));
        if (m_home.run({QStringLiteral("vault-reconcile"), m_vault}).status != 0)
            return {};
        m_startTitles = QSet<QString>(m_live.cbegin(), m_live.cend());
        // The notes' dates lie 2 s behind any change of the storm.
        QThread::msleep(2500);

        QProcess watch;
        m_watch = &watch;
        QStringList arguments{QStringLiteral("vault-watch"), m_vault};
        if (m_taker == Taker::window)
            arguments.append({QStringLiteral("--window"), QStringLiteral("--type"), QStringLiteral("--commands")});
        if (m_taker == Taker::window && m_windows == 2)
            arguments.append(QStringLiteral("--two-windows"));
        m_home.start(watch, arguments, {}, m_taker == Taker::window);
        m_clock.start();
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
        for (const LiveNote &note : DatabaseLook(m_home.databaseFile()).liveNotes())
            m_typed = note.title == m_open ? note.text : m_typed;
        const bool driven = m_taker == Taker::window && !m_open.isEmpty();

        std::uniform_int_distribution<int> kind(0, 12);
        std::uniform_int_distribution<int> pause(0, 9);
        // The stretch of the storm in which keys are typed back to back.
        const int stretchStart = std::uniform_int_distribution<int>(m_edits / 5, m_edits / 2)(m_insertRandom);
        for (int edit = 0; edit < m_edits; ++edit) {
            const bool keying = driven && edit >= stretchStart && edit < stretchStart + std::max(m_edits / 5, 1);
            change(kind(m_random), m_clock.elapsed());
            if (driven && !keying && edit % 3 == 0)
                typeLine(QStringLiteral("type"), QStringLiteral("+ typed %1").arg(m_typedSent));
            // Keys typed back to back: lines enough for the typing to go on
            // while the storm does.
            for (int line = 0; keying && line < 8; ++line) {
                typeLine(QStringLiteral("keys"), QStringLiteral("+ keyed %1").arg(m_typedSent));
                ++m_keyedLines;
            }
            if (driven && std::uniform_int_distribution<int>(0, 2)(m_insertRandom) == 0)
                insertSomewhere();
            const int p = pause(m_random);
            const int ms = p < 6 ? p * 20 : p < 9 ? 250 : 700; // bursts, gaps and quiet spells
            const qint64 until = m_clock.elapsed() + ms;
            while (m_clock.elapsed() < until)
                step(until);
        }
        const qint64 lastChangeMs = m_changes.isEmpty() ? 0 : m_changes.last().atMs;
        // The insertions still planned go out, every answer and typed line
        // comes back (or a minute passes), then all is quiet for 3 s.
        const auto lastActivityMs = [&] { return std::max({lastChangeMs, m_lastAnswerMs, m_lastTypedMs}); };
        while (m_clock.elapsed() < lastActivityMs() + 3000
               || ((!m_planned.isEmpty() || unanswered() > 0 || m_typedAcked < m_typedSent)
                   && m_clock.elapsed() < lastChangeMs + 60000))
            step(m_clock.elapsed() + 200);
        QJsonObject report;
        qint64 lostTyping = 0;
        if (driven) {
            lostTyping = countLostTyping();
            countInsertions(report);
        }
        watch.terminate();
        watch.waitForFinished(10000);
        collect();

        DevResult reconcile{0, {}, {}};
        if (m_taker == Taker::watch)
            reconcile = m_home.run({QStringLiteral("vault-reconcile"), m_vault});
        qint64 events = 0;
        for (const Batch &batch : m_batches)
            events += batch.events.size();
        report.insert(QStringLiteral("changes"), qint64(m_changes.size()));
        report.insert(QStringLiteral("batches"), qint64(m_batches.size()));
        report.insert(QStringLiteral("events"), events);
        const qint64 unreported = countUnreported();
        const qint64 outsideReads = countOutsideReads();
        const qint64 lost = reconcile.status == 0 ? countLostNotes() : m_noteCount;
        report.insert(QStringLiteral("unreported"), unreported);
        report.insert(QStringLiteral("lostNotes"), lost);
        report.insert(QStringLiteral("outsideReads"), outsideReads);
        report.insert(QStringLiteral("lastChangeToBatchMs"), delayOfLastChange());
        if (m_taker == Taker::watch)
            report.insert(QStringLiteral("reconcile"), QString::fromUtf8(reconcile.out.trimmed()));
        else {
            report.insert(QStringLiteral("damagedBatches"), m_damagedBatches);
            report.insert(QStringLiteral("typedLines"), m_typedSent);
            report.insert(QStringLiteral("keyedLines"), m_keyedLines);
            report.insert(QStringLiteral("lostTyping"), lostTyping);
            report.insert(QStringLiteral("banners"), m_banners);
        }
        qint64 insertionLosses = 0;
        for (const char *key : {"lostInsertions", "doubledInsertions", "failedInsertionsFound",
                                "unansweredInsertions", "unkeptTexts"})
            insertionLosses += report.value(QLatin1String(key)).toInteger();
        failed = unreported + outsideReads + lost + m_damagedBatches + lostTyping + insertionLosses > 0
            || (m_taker == Taker::window && m_open.isEmpty());
        return report;
    }

private:
    QString pathOf(const QString &title) const { return m_vault + QLatin1Char('/') + title + QStringLiteral(".tessaly"); }

    void addNoteFile(const QString &title, const QByteArray &text)
    {
        writeBytes(pathOf(title), text);
        m_live.push_back(title);
        m_left.insert(title, text);
    }

    // Waits for output until `untilMs` at most, or the next planned
    // insertion, and takes what came; sends what is due.
    void step(qint64 untilMs)
    {
        qint64 next = untilMs;
        for (const Planned &planned : std::as_const(m_planned))
            next = std::min(next, planned.dueMs);
        m_watch->waitForReadyRead(int(std::max<qint64>(next - m_clock.elapsed(), 0)));
        collect();
        sendDue();
    }

    void collect()
    {
        m_pending += m_watch->readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (document.isObject()) {
                takeAnswer(document.object());
                continue;
            }
            m_batches.push_back({m_clock.elapsed(), document.array()});
            m_lastBatchMs = m_batches.last().atMs;
            if (m_taker == Taker::window)
                checkStoredBatch();
        }
    }

    void send(const QString &command)
    {
        m_watch->write(command.toUtf8() + '\n');
        m_watch->waitForBytesWritten(10000);
    }

    void typeLine(const QString &how, const QString &line)
    {
        send(how + QLatin1Char('\t') + line);
        m_typed += line + QLatin1Char('\n');
        ++m_typedSent;
    }

    // An insertion into the open note, or into a note open nowhere.
    void insertSomewhere()
    {
        QStringList others = m_live;
        others.removeAll(m_open);
        const bool open = others.isEmpty() || std::uniform_int_distribution<int>(0, 2)(m_insertRandom) == 0;
        const QString title =
            open ? m_open : others[std::uniform_int_distribution<qsizetype>(0, others.size() - 1)(m_insertRandom)];
        insert(title, randomRoad());
    }

    Road randomRoad() { return Road(std::uniform_int_distribution<int>(0, 2)(m_insertRandom)); }

    void sendDue()
    {
        for (qsizetype i = 0; i < m_planned.size();) {
            if (m_planned[i].dueMs > m_clock.elapsed()) {
                ++i;
                continue;
            }
            const Planned planned = m_planned.takeAt(i);
            // A note the storm renamed or deleted meanwhile is gone.
            if (m_live.contains(planned.title))
                insert(planned.title, planned.road);
        }
    }

    void insert(const QString &title, Road road)
    {
        const QString id = QString::number(m_insertions.size());
        const char *roads[] = {"bus", "link", "capture"};
        const QString line = QStringLiteral("+ via %1 %2").arg(QLatin1String(roads[int(road)]), id);
        if (road == Road::link) {
            send(QStringLiteral("link\t%1\ttessaly://x-callback-url/add-text?title=%2&text=%3")
                     .arg(id, QString::fromLatin1(QUrl::toPercentEncoding(title)),
                          QString::fromLatin1(QUrl::toPercentEncoding(line))));
        } else {
            send(QStringList{QLatin1String(roads[int(road)]), id, title, line}.join(QLatin1Char('\t')));
        }
        Insertion insertion;
        insertion.line = line;
        insertion.title = title;
        insertion.intoOpen = title == m_open;
        m_insertions.push_back(insertion);
        ++m_inFlight[title];
    }

    void takeAnswer(const QJsonObject &answer)
    {
        if (answer.contains(QStringLiteral("banner"))) {
            ++m_banners;
            return;
        }
        if (answer.contains(QStringLiteral("typed"))) {
            m_typedAcked = answer.value(QStringLiteral("typed")).toInteger();
            m_lastTypedMs = m_clock.elapsed();
            return;
        }
        const qsizetype index = answer.value(QStringLiteral("answer")).toString().toLongLong();
        if (index < 0 || index >= m_insertions.size() || m_insertions[index].answered)
            return;
        Insertion &insertion = m_insertions[index];
        insertion.answered = true;
        insertion.ok = answer.value(QStringLiteral("ok")).toBool();
        m_lastAnswerMs = m_clock.elapsed();
        if (--m_inFlight[insertion.title] == 0)
            m_inFlight.remove(insertion.title);
        if (!insertion.ok || insertion.intoOpen)
            return;
        // The storm leaves a note alone while an insertion into it is
        // unanswered: the file is as the program wrote it. It either began
        // with what the storm had left there, or the program kept that.
        const QByteArray written = fileBytes(pathOf(insertion.title));
        const QByteArray left = m_left.value(insertion.title);
        if (!written.startsWith(left)) {
            m_writtenOver.push_back({insertion.title, left, m_clock.elapsed()});
            // The lines inserted before are in the file the program wrote,
            // or in the kept text (the file of a note the storm renamed
            // onto this one).
            for (Insertion &before : m_insertions) {
                if (&before == &insertion || !before.answered || !before.ok || before.intoOpen || !before.checked
                    || before.trashed || before.keptAside || before.title != insertion.title
                    || linesEqualTo(QString::fromUtf8(written), before.line) > 0)
                    continue;
                before.keptAside = linesEqualTo(QString::fromUtf8(left), before.line) == 1;
                before.missed = before.missed || !before.keptAside;
            }
        }
        m_left.insert(insertion.title, written);
    }

    qint64 unanswered() const
    {
        return std::count_if(m_insertions.cbegin(), m_insertions.cend(),
                             [](const Insertion &insertion) { return !insertion.answered; });
    }

    // Whether the watcher has rescanned since the path's last change: its
    // next change then falls into another batch and cannot cancel the
    // earlier one (a file made and removed within one batch is no change).
    bool isQuiet(const QString &key) const
    {
        const auto it = m_lastTouched.constFind(key);
        return it == m_lastTouched.cend() || *it < m_lastBatchMs - 100;
    }

    // Occurrences of the line among the text's lines.
    static qsizetype linesEqualTo(const QString &text, const QString &line)
    {
        return text.split(QLatin1Char('\n')).count(line);
    }

    // After each batch the window stored: the database whole, every note's
    // items those of its text, and every answered insertion in its note's
    // row while no other program changed the note since.
    void checkStoredBatch()
    {
        const DatabaseLook db(m_home.databaseFile());
        // The window goes on writing (typing, insertions) while it is read.
        db.holdSnapshot();
        bool damaged = !db.isOpen() || !db.integrityOk();
        QHash<QString, QString> rows;
        for (const LiveNote &note : db.liveNotes()) {
            if (db.items(note.id) != itemsOfText(note.text)) {
                std::fprintf(stderr, "note \"%s\": items not its text's at a stored batch\n",
                             qUtf8Printable(note.title));
                damaged = true;
            }
            rows.insert(note.title, note.text);
        }
        m_damagedBatches += damaged;
        for (Insertion &insertion : m_insertions) {
            const bool held = !insertion.ok || !insertion.checked || insertion.changedSince || insertion.intoOpen
                || insertion.keptAside || linesEqualTo(rows.value(insertion.title), insertion.line) == 1;
            insertion.missed = insertion.missed || !held;
        }
    }

    std::optional<QString> pickNote(qint64)
    {
        QStringList quiet;
        for (const QString &title : m_live) {
            if (isQuiet(title) && title != m_open && !m_inFlight.contains(title))
                quiet.push_back(title);
        }
        if (quiet.isEmpty())
            return std::nullopt;
        return quiet[std::uniform_int_distribution<qsizetype>(0, quiet.size() - 1)(m_random)];
    }

    void touched(const QString &title, qint64 nowMs)
    {
        m_lastTouched.insert(title, nowMs);
        for (Insertion &insertion : m_insertions)
            insertion.changedSince = insertion.changedSince || insertion.title == title;
    }

    QString freshTitle() { return QStringLiteral("Fresh %1").arg(++m_fresh); }

    // The note's file with its first line replaced by `head`; a first line
    // the program inserted stays, after `head`.
    QByteArray edited(const QString &title, const QByteArray &head) const
    {
        const QByteArray text = fileBytes(pathOf(title));
        const qsizetype end = text.indexOf('\n');
        if (text.startsWith("+ via ") || end < 0)
            return head + text;
        return head + text.mid(end + 1);
    }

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
                writeBytes(pathOf(*title), edited(*title, line));
            } else if (kind == 1) {
                const QByteArray text = fileBytes(pathOf(*title));
                writeBytes(pathOf(*title), text.isEmpty() || text.endsWith('\n') ? line : '\n' + line,
                           QIODevice::Append);
            } else if (kind == 12) {
                writeBytes(pathOf(*title), edited(*title, line));
                QThread::msleep(5);
                writeBytes(pathOf(*title), edited(*title, line + QByteArrayLiteral("+ and again\n")));
            } else {
                writeBytes(m_vault + QStringLiteral("/.part"), edited(*title, line + line));
                ::rename(QFile::encodeName(m_vault + QStringLiteral("/.part")).constData(),
                         QFile::encodeName(pathOf(*title)).constData());
            }
            touched(*title, nowMs);
            m_left.insert(*title, fileBytes(pathOf(*title)));
            m_changes.push_back({nowMs, {pathOf(*title)}});
            // Every other change, insertions follow while the window may
            // still be taking it: one or two, or a volley of eight, 20 ms
            // apart.
            const int following = m_taker == Taker::window && !m_open.isEmpty()
                ? std::uniform_int_distribution<int>(-2, 3)(m_insertRandom)
                : 0;
            if (following == 3) {
                const qint64 due = nowMs + std::uniform_int_distribution<int>(200, 260)(m_insertRandom);
                for (int i = 0; i < 8; ++i)
                    m_planned.push_back({due + 20 * i, *title, randomRoad()});
            }
            for (int i = 0; following < 3 && i < following; ++i) {
                const qint64 due = nowMs + std::uniform_int_distribution<int>(200, 400)(m_insertRandom);
                m_planned.push_back({due, *title, randomRoad()});
            }
            // And after every other change one comes later, while the window
            // may be storing it.
            if (following > 0 && std::uniform_int_distribution<int>(0, 1)(m_insertRandom) == 0) {
                const qint64 due = nowMs + std::uniform_int_distribution<int>(400, 2000)(m_insertRandom);
                m_planned.push_back({due, *title, randomRoad()});
            }
            return;
        }
        case 3:
        case 4: { // rename, to a new name or onto another note's file
            const auto from = pickNote(nowMs);
            if (!from || !mayRemove)
                return;
            // Not quiet any more: it is no target of its own rename.
            m_lastTouched.insert(*from, nowMs);
            std::optional<QString> to = kind == 3 ? std::optional<QString>(freshTitle()) : pickNote(nowMs);
            if (!to || *to == *from)
                return;
            ::rename(QFile::encodeName(pathOf(*from)).constData(), QFile::encodeName(pathOf(*to)).constData());
            touched(*from, nowMs);
            m_live.removeAll(*from);
            if (!m_live.contains(*to))
                m_live.push_back(*to);
            // The note's lines go with its file; those of the note whose
            // file it replaced are gone with that file.
            for (Insertion &insertion : m_insertions) {
                if (insertion.title == *to)
                    insertion.checked = false;
                else if (insertion.title == *from)
                    insertion.title = *to;
            }
            m_left.insert(*to, m_left.take(*from));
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
            for (Insertion &insertion : m_insertions)
                insertion.trashed = insertion.trashed || insertion.title == *title;
            m_left.remove(*title);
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

    // The open note's row holds the typed lines once and in order, with
    // the inserted lines and empty lines beside them (a line inserted while
    // one was being typed key by key leaves an empty line where the typing
    // went on); its file holds the row's text.
    qint64 countLostTyping() const
    {
        QString stored;
        for (const LiveNote &note : DatabaseLook(m_home.databaseFile()).liveNotes())
            stored = note.title == m_open ? note.text : stored;
        QSet<QString> inserted;
        for (const Insertion &insertion : m_insertions)
            inserted.insert(insertion.line);
        QStringList typed;
        for (const QString &line : stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!inserted.contains(line))
                typed.push_back(line);
        }
        return (typed != m_typed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            + (fileBytes(pathOf(m_open)) != stored.toUtf8());
    }

    // One line on standard error for each insertion counted as a loss.
    static void tell(const char *what, const Insertion &insertion)
    {
        std::fprintf(stderr, "insertion \"%s\" into \"%s\": %s\n", qUtf8Printable(insertion.line),
                     qUtf8Printable(insertion.title), what);
    }

    void countInsertions(QJsonObject &report) const
    {
        const DatabaseLook db(m_home.databaseFile());
        QHash<QString, QString> rows;
        for (const LiveNote &note : db.liveNotes())
            rows.insert(note.title, note.text);
        QHash<QString, QString> files;
        for (const QString &title : m_live)
            files.insert(title, QString::fromUtf8(fileBytes(pathOf(title))));
        QSet<QPair<QString, QString>> trashed;
        for (const QStringList &row : db.rows("SELECT title, rawText FROM note WHERE deletedAt IS NOT NULL"))
            trashed.insert({row.value(0), row.value(1)});
        qint64 failedAnswers = 0, unchecked = 0, keptAside = 0, lost = 0, doubled = 0, failedFound = 0, unanswered = 0;
        for (const Insertion &insertion : m_insertions) {
            if (!insertion.answered) {
                ++unanswered;
            } else if (!insertion.ok) {
                ++failedAnswers;
                bool found = false;
                for (const QHash<QString, QString> *texts : {&rows, &files}) {
                    for (const QString &text : *texts)
                        found = found || linesEqualTo(text, insertion.line) > 0;
                }
                failedFound += found;
                if (found)
                    tell("answered as failed, found", insertion);
            } else if (!insertion.checked) {
                ++unchecked;
            } else if (insertion.keptAside && !insertion.missed) {
                ++keptAside;
            } else if (insertion.trashed) {
                // The note's row as it went to the trash.
                qsizetype most = 0;
                for (const auto &[title, text] : std::as_const(trashed)) {
                    if (title == insertion.title)
                        most = std::max(most, linesEqualTo(text, insertion.line));
                }
                lost += insertion.missed || most == 0;
                doubled += !insertion.missed && most > 1;
                if (insertion.missed || most != 1)
                    tell(most > 1 ? "doubled in the trash" : "lost", insertion);
            } else {
                const qsizetype inRow = linesEqualTo(rows.value(insertion.title), insertion.line);
                const qsizetype inFile = linesEqualTo(files.value(insertion.title), insertion.line);
                if (insertion.missed || inRow == 0 || inFile == 0) {
                    ++lost;
                    tell(insertion.missed ? "missing from the row at a stored batch"
                             : inRow == 0 ? "missing from the row"
                                          : "missing from the file",
                         insertion);
                } else if (inRow > 1 || inFile > 1) {
                    ++doubled;
                    tell("doubled", insertion);
                }
            }
        }
        qint64 unkept = 0;
        for (const WrittenOver &over : m_writtenOver) {
            if (trashed.contains({over.title + QStringLiteral(" (changed on disk)"), QString::fromUtf8(over.text)}))
                continue;
            ++unkept;
            std::fprintf(stderr, "note \"%s\": another program's text written over and not kept\n",
                         qUtf8Printable(over.title));
        }
        report.insert(QStringLiteral("insertions"), qint64(m_insertions.size()));
        report.insert(QStringLiteral("insertionsFailed"), failedAnswers);
        report.insert(QStringLiteral("uncheckedInsertions"), unchecked);
        report.insert(QStringLiteral("insertionsInKeptTexts"), keptAside);
        report.insert(QStringLiteral("lostInsertions"), lost);
        report.insert(QStringLiteral("doubledInsertions"), doubled);
        report.insert(QStringLiteral("failedInsertionsFound"), failedFound);
        report.insert(QStringLiteral("unansweredInsertions"), unanswered);
        report.insert(QStringLiteral("writtenOver"), qint64(m_writtenOver.size()));
        report.insert(QStringLiteral("unkeptTexts"), unkept);
    }

    qint64 countUnreported() const
    {
        qint64 unreported = 0;
        for (const Change &change : m_changes) {
            for (const QString &path : change.paths) {
                bool reported = false;
                for (const Batch &batch : m_batches) {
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
                // The last change before an insertion that the program
                // wrote over, before the watcher saw it, leaves nothing to
                // report: its text is in the trash (unkeptTexts).
                const bool writtenOver =
                    std::any_of(m_writtenOver.cbegin(), m_writtenOver.cend(), [&](const WrittenOver &over) {
                        return pathOf(over.title) == path && change.atMs <= over.atMs
                            && std::none_of(m_changes.cbegin(), m_changes.cend(), [&](const Change &later) {
                                   return later.atMs > change.atMs && later.atMs <= over.atMs
                                       && later.paths.contains(path);
                               });
                    });
                unreported += !reported && !writtenOver;
            }
        }
        return unreported;
    }

    qint64 countOutsideReads() const
    {
        qint64 reads = 0;
        for (const Batch &batch : m_batches) {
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

    qint64 delayOfLastChange() const
    {
        if (m_changes.isEmpty())
            return -1;
        const Change &last = m_changes.last();
        for (const Batch &batch : m_batches) {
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
    const int m_lineCount;
    std::mt19937 m_random;
    // The insertions' and the typing's own draws, so that the storm's
    // changes draw as they did without them.
    std::mt19937 m_insertRandom;
    QStringList m_live;
    QSet<QString> m_startTitles;
    QHash<QString, qint64> m_lastTouched;
    QSet<QString> m_planted;
    QList<Change> m_changes;
    int m_fresh = 0;
    qint64 m_lastBatchMs = 0;

    QProcess *m_watch = nullptr;
    QElapsedTimer m_clock;
    QByteArray m_pending;
    QList<Batch> m_batches;
    // The open note's text as the typing makes it, inserted lines aside.
    QString m_typed;
    qint64 m_typedSent = 0;
    qint64 m_typedAcked = 0;
    qint64 m_keyedLines = 0;
    qint64 m_banners = 0;
    qint64 m_lastTypedMs = 0;
    qint64 m_lastAnswerMs = 0;
    QList<Insertion> m_insertions;
    // Unanswered insertions by title.
    QHash<QString, int> m_inFlight;
    QList<Planned> m_planned;
    // Each note's file as the storm left it, or as the program wrote it
    // when it answered an insertion.
    QHash<QString, QByteArray> m_left;
    // Each must be in the trash as "TITLE (changed on disk)".
    QList<WrittenOver> m_writtenOver;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *usage =
        "storm_test [--edits E] [--notes N] [--lines L] [--seed S] [--windows 1|2] [--only watch|window]";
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
        {{QStringLiteral("--edits"), 200}, {QStringLiteral("--notes"), 50}, {QStringLiteral("--lines"), 1},
         {QStringLiteral("--seed"), 1}, {QStringLiteral("--windows"), 1}},
        usage);
    if (!options || options->value(QStringLiteral("--windows")) < 1 || options->value(QStringLiteral("--windows")) > 2) {
        if (options)
            std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    const int edits = options->value(QStringLiteral("--edits"));
    const int notes = std::max(options->value(QStringLiteral("--notes")), 4);
    const int lines = std::max(options->value(QStringLiteral("--lines")), 1);
    const auto seed = quint32(options->value(QStringLiteral("--seed")));
    bool failed = false;
    QJsonObject report;
    if (watch) {
        bool watchFailed = true;
        report.insert(QStringLiteral("watch"), Storm(Storm::Taker::watch, edits, notes, lines, seed).run(watchFailed));
        failed = failed || watchFailed;
    }
    if (window) {
        bool windowFailed = true;
        report.insert(QStringLiteral("window"), Storm(Storm::Taker::window, edits, notes, lines, seed + 1,
                                                      options->value(QStringLiteral("--windows")))
                                                    .run(windowFailed));
        failed = failed || windowFailed;
    }
    std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    return failed ? 1 : 0;
}

#include "VaultRaces.h"

#include "browser/TTLManager.h"
#include "editor/EditorViewModel.h"
#include "platform/ManualDelayScheduler.h"
#include "platform/ManualJobRunner.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/FileWatcher.h"
#include "vault/NoteFileLedger.h"
#include "vault/NoteMeta.h"
#include "vault/OpenNoteView.h"
#include "vault/VaultEventQueue.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"
#include "vault/NoteFileWriteStep.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace tessaly::test {

namespace {

// Two emoji of one high surrogate: swapping one for the other is an edit
// inside a surrogate pair.
const QString grinning = QString::fromUtf8("\xF0\x9F\x98\x80");
const QString beaming = QString::fromUtf8("\xF0\x9F\x98\x81");

// One window's editor as the keeper reaches it, wired as the main window
// wires its own: edits, banners and answers go to the other views of the
// note, and a view whose note went to the trash shows another.
class RaceWindow final : public OpenNoteView {
public:
    RaceWindow(AppDatabase &database, Settings &settings, const DelayScheduler &delays)
        : context(database, settings)
        , editor(context, nullptr, delays, &syncJobs)
    {
        VaultKeeper &keeper = context.keeper();
        QObject::connect(&editor, &EditorViewModel::editedInView, &editor,
                         [this, &keeper](const NoteEdit &edit, const QString &text) {
                             if (const std::optional<qint64> id = editor.noteId(); id && !editor.isLoadingNote())
                                 keeper.textEdited(this, *id, edit, text);
                         });
        QObject::connect(&editor, &EditorViewModel::externallyModifiedChanged, &editor,
                         [this, &keeper](bool modified) {
                             const std::optional<qint64> id = editor.noteId();
                             if (!id)
                                 return;
                             if (modified)
                                 keeper.bannerRaised(this, *id);
                             else if (!editor.isLoadingNote())
                                 keeper.bannerLowered(this, *id);
                         });
        QObject::connect(&editor, &EditorViewModel::externalChangeAnswered, &editor,
                         [this, &keeper](const QString &fileText) {
                             if (const std::optional<qint64> id = editor.noteId())
                                 keeper.externalChangeAnswered(this, *id, fileText);
                         });
        QObject::connect(&editor, &EditorViewModel::shownNoteTrashed, &editor,
                         [this](qint64 id) { shownNoteTrashed(nextLiveNote(id)); });
        keeper.attach(this);
    }
    ~RaceWindow() { context.keeper().detach(this); }

    void show(std::optional<qint64> id)
    {
        std::optional<Note> row = id ? context.database().fetchNote(*id) : std::nullopt;
        if (!row)
            return;
        editor.loadNote(*row);
        context.keeper().viewMoved(this);
    }
    std::optional<qint64> nextLiveNote(std::optional<qint64> leaving) const
    {
        for (const Note &note : context.database().fetchNoteList()) {
            if (note.id != leaving)
                return note.id;
        }
        return std::nullopt;
    }

    std::optional<qint64> shownNoteId() const override { return editor.noteId(); }
    QString shownText() const override { return editor.text(); }
    void noteFileChanged() override { editor.fileChangedOnDisk(); }
    void appendToShownNote(const QString &markup) override { editor.appendLines(markup); }
    void takeAppendOfOtherView(const QString &markup) override { editor.takeLinesOfOtherEditor(markup); }
    void prependToShownNote(const QString &markup) override { editor.prependLines(markup); }
    void takeEditOfOtherView(const NoteEdit &edit, const QString &text) override
    {
        editor.takeEditOfOtherEditor(edit, text);
    }
    void takeTextOfOtherView(const QString &text) override { editor.takeTextOfOtherEditor(text); }
    bool followsOtherView() const override { return editor.showsTextOfOtherEditor(); }
    void stepShownNote(NoteEdit::Step step) override { editor.stepHistory(step); }
    void takeBannerOfOtherView() override { editor.setExternallyModified(true); }
    void takeAnswerOfOtherView(const QString &text) override { editor.takeExternalChangeAnswer(text); }
    bool storeShownNote() override { return editor.flush() || editor.databaseHoldsText(); }
    void shownNoteTrashed(std::optional<qint64> next) override { show(next ? next : nextLiveNote(editor.noteId())); }
    void vaultSettingsChanged() override {}

    WindowContext context;
    ManualJobRunner syncJobs;
    EditorViewModel editor;
};

enum class Outside { append, replace, remove, rename, recreate, sideFile };

const char *outsideName(Outside op)
{
    switch (op) {
    case Outside::append: return "append";
    case Outside::replace: return "replace by rename";
    case Outside::remove: return "delete";
    case Outside::rename: return "rename";
    case Outside::recreate: return "re-create";
    case Outside::sideFile: return "side file";
    }
    return "?";
}

bool holdsLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return true;
    }
    return false;
}

class Race {
public:
    Race(quint64 seed, const VaultRaces::Options &options, VaultRaces::Run &run)
        : m_random(seed)
        , m_options(options)
        , m_run(run)
    {
        m_run.seed = seed;
        m_settings = std::make_unique<Settings>(m_dir.filePath(QStringLiteral("settings.json")));
        m_db = std::make_unique<AppDatabase>(m_dir.filePath(QStringLiteral("db.sqlite")), m_clock, m_settings.get());
        m_keeper = VaultKeeper::of(*m_db);
        auto writes = std::make_unique<ManualJobRunner>();
        m_writes = writes.get();
        m_keeper->setWriteJobs(std::move(writes));
        QDir(m_dir.path()).mkdir(QStringLiteral("vault"));
        m_vault = m_keeper->useFolder(QDir(m_dir.filePath(QStringLiteral("vault"))).canonicalPath());
        for (int i = 1; i <= 3; ++i) {
            Note note(QStringLiteral("Note %1").arg(i), m_clock);
            note.rawText = QStringLiteral("Note %1\n").arg(i);
            m_db->saveNote(note);
            m_vault->writeNote(note.title, note.rawText);
            m_notes.append(*note.id);
        }
        // Notes no one touches: a vault of a few notes, some of them moved
        // away at once, looks to the watcher like a folder going away, and
        // it reports no deletion then.
        for (int i = 1; i <= 6; ++i) {
            Note note(QStringLiteral("Still %1").arg(i), m_clock);
            note.rawText = QStringLiteral("Still %1\n").arg(i);
            m_db->saveNote(note);
            m_vault->writeNote(note.title, note.rawText);
        }
        m_keeper->startWatching(*m_settings, 3600);
        // The folder is rescanned when a step says so, never by a timer.
        m_scanner = std::make_shared<FileWatcher>(m_vault->vaultPath(), m_vault->echoTracker(), 3600, 3600);
        m_scanner->start();
        QObject::connect(m_scanner.get(), &FileWatcher::onEvents, m_keeper.get(),
                         [this](QList<FileWatcherEvent> events) {
                             // The watcher's order within a batch follows its
                             // hash tables: the seed picks it, so that a run
                             // replays, keeping the deletions last as the
                             // watcher does.
                             std::sort(events.begin(), events.end(), [](const FileWatcherEvent &a, const FileWatcherEvent &b) {
                                 const bool aDeleted = a.kind == FileWatcherEvent::Kind::deleted;
                                 const bool bDeleted = b.kind == FileWatcherEvent::Kind::deleted;
                                 return aDeleted != bDeleted ? bDeleted : a.title < b.title;
                             });
                             const auto firstDeleted = std::find_if(events.begin(), events.end(), [](const FileWatcherEvent &e) {
                                 return e.kind == FileWatcherEvent::Kind::deleted;
                             });
                             std::shuffle(events.begin(), firstDeleted, m_random);
                             for (const FileWatcherEvent &event : std::as_const(events))
                                 log(QStringLiteral("  reported: %1 %2%3")
                                         .arg(event.kindName(), event.title,
                                              event.renamedFrom.isEmpty() ? QString()
                                                                          : QStringLiteral(" from ") + event.renamedFrom));
                             if (VaultEventQueue *queue = m_keeper->vaultEvents())
                                 queue->handle(events);
                         });
        for (int w = 0; w < 2; ++w)
            m_windows.push_back(std::make_unique<RaceWindow>(*m_db, *m_settings, m_delays));
        m_windows[0]->show(m_notes[0]);
        m_windows[1]->show(m_notes[pick(2)]);
        VaultKeeper::setWriteStepHook([this](NoteFileWriteStep step, const QString &path) { atWriteStep(step, path); });
    }
    ~Race()
    {
        VaultKeeper::setWriteStepHook({});
        m_writes->waitForDone();
        m_windows.clear();
        m_scanner->stop();
    }

    void play()
    {
        for (m_step = 0; m_step < m_options.steps; ++m_step)
            step();
        m_step = -1;
        quiet();
        check();
        m_run.steps = m_options.steps;
        m_run.seamHits = m_seamHits;
    }

private:
    int pick(int n) { return int(m_random() % quint64(n)); }
    void log(const QString &line)
    {
        if (m_options.keepLog)
            m_run.log.append(QStringLiteral("%1 %2").arg(m_step).arg(line));
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    QString vaultPath() const { return m_vault->vaultPath(); }
    QStringList noteFiles() const
    {
        return QDir(vaultPath()).entryList({QStringLiteral("*.tessaly")}, QDir::Files, QDir::Name);
    }
    static QString baseName(const QString &fileName) { return fileName.chopped(int(qstrlen(".tessaly"))); }

    void step()
    {
        const int roll = pick(100);
        if (roll < 28)
            type(pick(2));
        else if (roll < 32)
            typeEmoji(pick(2));
        else if (roll < 46)
            passTime();
        else if (roll < 56)
            runSyncJob(pick(2));
        else if (roll < 64)
            runWrite();
        else if (roll < 69)
            armSeam();
        else if (roll < 83)
            outside();
        else if (roll < 91)
            deliver();
        else if (roll < 93)
            changeTimeToLive();
        else if (roll < 95)
            sweep();
        else if (roll < 97)
            answerBanner(pick(2));
        else if (roll < 98)
            save(pick(2));
        else if (roll < 99)
            switchNote(pick(2));
        else
            retitle(pick(2));
        settle();
        // A note's text in a file the other program deleted, of a note no
        // window shows once the step is over, is the other program's to
        // drop: a file it writes anew under the name before the watcher
        // looks is its change of the note (the name was there at both
        // scans), as an editor saving over the file without those keys.
        for (const auto &[id, key] : std::as_const(m_deletedKeys)) {
            const bool shown = std::any_of(m_windows.cbegin(), m_windows.cend(), [id = id](const auto &window) {
                return window->editor.noteId() == id;
            });
            if (!shown)
                m_typed.removeAll(std::pair{id, key});
        }
        m_deletedKeys.clear();
    }

    // The typist ------------------------------------------------------------

    // Where a word may go without splitting another: before a space or a
    // line break, or at the end.
    qsizetype wordBoundary(const QString &text)
    {
        QList<qsizetype> boundaries{text.size()};
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\n'))
                boundaries.append(i);
        }
        return boundaries.at(pick(int(boundaries.size())));
    }
    void type(int w)
    {
        EditorViewModel &editor = m_windows[w]->editor;
        const std::optional<qint64> id = editor.noteId();
        if (!id)
            return;
        const QString key = QStringLiteral("[k%1x%2]").arg(*id).arg(++m_keys);
        QString text = editor.text();
        text.insert(wordBoundary(text), (pick(4) == 0 ? QStringLiteral("\n") : QStringLiteral(" ")) + key);
        m_typed.append({*id, key});
        log(QStringLiteral("type %1 into note %2 in window %3").arg(key).arg(*id).arg(w));
        editor.setText(text);
    }
    void typeEmoji(int w)
    {
        EditorViewModel &editor = m_windows[w]->editor;
        if (!editor.noteId())
            return;
        QString text = editor.text();
        const qsizetype at = std::max(text.indexOf(grinning), text.indexOf(beaming));
        if (at >= 0 && pick(2) == 0) {
            // Only the low surrogate differs.
            text.replace(at, 2, text.mid(at, 2) == grinning ? beaming : grinning);
            log(QStringLiteral("swap an emoji inside its pair in window %1").arg(w));
        } else {
            text.insert(wordBoundary(text), QStringLiteral(" ") + grinning);
            log(QStringLiteral("type an emoji in window %1").arg(w));
        }
        editor.setText(text);
    }
    void passTime()
    {
        static constexpr double waits[] = {0.05, 0.2, 0.45, 1.1, 2.1, 5.5};
        const double wait = waits[pick(6)];
        log(QStringLiteral("%1 s pass").arg(wait));
        m_delays.advance(wait);
    }
    void runSyncJob(int w)
    {
        if (m_windows[w]->syncJobs.pending() == 0)
            return;
        log(QStringLiteral("the sync job of window %1 runs").arg(w));
        m_windows[w]->syncJobs.runNext();
    }
    void runWrite()
    {
        if (m_writes->pending() == 0)
            return;
        log(QStringLiteral("a delayed write runs"));
        m_writes->runNext();
    }
    void answerBanner(int w)
    {
        EditorViewModel &editor = m_windows[w]->editor;
        if (!editor.externallyModified())
            return;
        log(QStringLiteral("dismiss the banner in window %1").arg(w));
        editor.dismissExternalChange();
    }
    void save(int w)
    {
        log(QStringLiteral("save in window %1").arg(w));
        m_windows[w]->editor.save();
    }
    // The live notes, those no one touches left out.
    QList<Note> touchedNotes() const
    {
        QList<Note> live = m_db->fetchNoteList();
        live.removeIf([](const Note &note) { return note.title.startsWith(QStringLiteral("Still ")); });
        return live;
    }
    void switchNote(int w)
    {
        const QList<Note> live = touchedNotes();
        if (live.isEmpty())
            return;
        const qint64 id = *live.at(pick(int(live.size()))).id;
        log(QStringLiteral("window %1 shows note %2").arg(w).arg(id));
        m_windows[w]->show(id);
    }
    void retitle(int w)
    {
        EditorViewModel &editor = m_windows[w]->editor;
        if (!editor.noteId())
            return;
        const QString title = QStringLiteral("Retitled %1").arg(++m_names);
        log(QStringLiteral("retitle the note of window %1 \"%2\"").arg(w).arg(title));
        editor.setNoteTitle(title);
    }
    void changeTimeToLive()
    {
        const QList<Note> live = touchedNotes();
        if (live.isEmpty())
            return;
        const qint64 id = *live.at(pick(int(live.size()))).id;
        const std::optional<Note> changed = m_db->changeNote(id, [](Note &note) {
            note.ttlEnabled = !note.ttlEnabled;
            note.ttlDays = 1;
        });
        if (!changed)
            return;
        log(QStringLiteral("time to live of note %1 %2").arg(id).arg(changed->ttlEnabled ? "on" : "off"));
        m_vault->writeMeta(changed->title, NoteMeta{changed->isPinned, changed->ttlEnabled, changed->ttlDays,
                                                    changed->createdAt});
    }
    void sweep()
    {
        log(QStringLiteral("a day passes; the time-to-live sweep"));
        m_delays.advance(24 * 3600 + 1);
        settle();
        TTLManager::sweep(*m_keeper);
    }

    // The folder watcher ------------------------------------------------------

    void deliver()
    {
        log(QStringLiteral("the watcher rescans"));
        m_scanner->processChanges();
        VaultEventQueue *queue = m_keeper->vaultEvents();
        // Each slice of the queue comes on a timer and each of its writes
        // ends with an event: the loop sleeps only until the next of them.
        bool stuck = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&stuck] { stuck = true; });
        watchdog.start(60000);
        while (queue->hasQueued() && !stuck)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (stuck)
            m_run.findings.append(QStringLiteral("the queue never drained"));
    }

    // The other program ---------------------------------------------------------

    QString outsideWord()
    {
        const QString word = QStringLiteral("[o%1]").arg(++m_words);
        m_outsideWords.insert(word);
        return word;
    }
    void outside()
    {
        static constexpr Outside ops[] = {Outside::append, Outside::append, Outside::append, Outside::replace,
                                          Outside::replace, Outside::remove, Outside::rename, Outside::rename,
                                          Outside::recreate, Outside::recreate, Outside::sideFile};
        const Outside op = ops[pick(int(std::size(ops)))];
        QStringList files = noteFiles();
        files.removeIf([](const QString &name) { return name.startsWith(QStringLiteral("Still ")); });
        if (op == Outside::recreate) {
            QStringList gone;
            for (const QString &name : std::as_const(m_gone)) {
                if (!files.contains(name))
                    gone.append(name);
            }
            gone.sort();
            if (!gone.isEmpty())
                act(op, QDir(vaultPath()).filePath(gone.at(pick(int(gone.size())))));
            return;
        }
        if (!files.isEmpty())
            act(op, QDir(vaultPath()).filePath(files.at(pick(int(files.size())))));
    }
    static std::optional<QByteArray> bytesOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    void act(Outside op, const QString &path)
    {
        const QString name = QFileInfo(path).fileName();
        const std::optional<QByteArray> before = bytesOf(path);
        if (!before && op != Outside::recreate)
            return;
        QString what = QStringLiteral("%1 %2").arg(QString::fromLatin1(outsideName(op)), name);
        switch (op) {
        case Outside::append: {
            QFile file(path);
            const QString word = outsideWord();
            if (file.open(QIODevice::Append))
                file.write((QStringLiteral(" ") + word).toUtf8());
            what += QStringLiteral(" ") + word;
            break;
        }
        case Outside::replace: {
            const QString word = outsideWord();
            const QString temporary = QDir(vaultPath()).filePath(QStringLiteral(".outside.tmp"));
            QFile file(temporary);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(*before + (QStringLiteral("\n") + word).toUtf8());
                file.close();
                QFile::remove(path);
                QFile::rename(temporary, path);
            }
            what += QStringLiteral(" ") + word;
            break;
        }
        case Outside::remove:
            // What it deleted, the other program no longer asks anyone to keep.
            for (auto word = m_outsideWords.begin(); word != m_outsideWords.end();) {
                word = QString::fromUtf8(*before).contains(*word) ? m_outsideWords.erase(word) : std::next(word);
            }
            for (const std::pair<qint64, QString> &typed : std::as_const(m_typed)) {
                if (QString::fromUtf8(*before).contains(typed.second))
                    m_deletedKeys.append(typed);
            }
            QFile::remove(path);
            m_gone.insert(name);
            break;
        case Outside::rename: {
            const QString to = QStringLiteral("Moved %1.tessaly").arg(++m_names);
            QFile::rename(path, QDir(vaultPath()).filePath(to));
            m_gone.insert(name);
            what += QStringLiteral(" to ") + to;
            break;
        }
        case Outside::recreate: {
            if (before)
                return;
            const QString word = outsideWord();
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write((word + QStringLiteral("\n")).toUtf8());
                file.commit();
            }
            what += QStringLiteral(" ") + word;
            break;
        }
        case Outside::sideFile: {
            // A note the other program gives a day to live, read when its
            // file comes (back) under this name.
            QSaveFile file(m_vault->metaFilePath(baseName(name)));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(NoteMeta{false, true, 1, m_clock.now()}.toJson());
                file.commit();
            }
            break;
        }
        }
        log(QStringLiteral("the other program: ") + what);
    }

    struct Seam {
        NoteFileWriteStep step;
        Outside op;
    };
    std::optional<Seam> m_seam;
    static const char *stepName(NoteFileWriteStep step)
    {
        switch (step) {
        case NoteFileWriteStep::read: return "read";
        case NoteFileWriteStep::compared: return "compared";
        case NoteFileWriteStep::tempWritten: return "temp written";
        case NoteFileWriteStep::replaced: return "replaced";
        case NoteFileWriteStep::held: return "held";
        case NoteFileWriteStep::swapped: return "swapped";
        case NoteFileWriteStep::swappedOutRead: return "swapped out read";
        case NoteFileWriteStep::swappedBack: return "swapped back";
        }
        return "?";
    }
    void armSeam()
    {
        static constexpr NoteFileWriteStep steps[] = {NoteFileWriteStep::read, NoteFileWriteStep::compared,
                                                      NoteFileWriteStep::tempWritten, NoteFileWriteStep::replaced};
        static constexpr Outside ops[] = {Outside::append, Outside::replace, Outside::remove, Outside::rename,
                                          Outside::recreate};
        m_seam = Seam{steps[pick(4)], ops[pick(int(std::size(ops)))]};
        log(QStringLiteral("the other program waits for the next write's step \"%1\" to %2")
                .arg(QString::fromLatin1(stepName(m_seam->step)), QString::fromLatin1(outsideName(m_seam->op))));
    }
    void atWriteStep(NoteFileWriteStep step, const QString &path)
    {
        if (!m_seam || m_seam->step != step || !path.endsWith(QStringLiteral(".tessaly")))
            return;
        const Outside op = std::exchange(m_seam, std::nullopt)->op;
        ++m_seamHits;
        log(QStringLiteral("at the write's step \"%1\":").arg(QString::fromLatin1(stepName(step))));
        act(op, path);
    }

    // Quiet, then the checks ----------------------------------------------------

    void quiet()
    {
        for (int round = 0; round < 4; ++round) {
            deliver();
            settle();
            for (const std::unique_ptr<RaceWindow> &window : m_windows) {
                if (window->editor.externallyModified())
                    window->editor.dismissExternalChange();
                settle();
            }
            m_delays.advance(10);
            for (const std::unique_ptr<RaceWindow> &window : m_windows) {
                while (window->syncJobs.runNext())
                    settle();
            }
            m_writes->waitForDone();
            settle();
            for (const std::unique_ptr<RaceWindow> &window : m_windows) {
                window->editor.flush();
                settle();
            }
        }
    }

    void find(const QString &finding) { m_run.findings.append(finding); }

    void check()
    {
        QList<Note> rows = m_db->fetchAllNotes();
        const qsizetype liveRows = rows.size();
        rows += m_db->fetchTrashedNotes();
        QMap<QString, QString> files;
        for (const QString &name : noteFiles()) {
            const QByteArray bytes = bytesOf(QDir(vaultPath()).filePath(name)).value_or(QByteArray());
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8(bytes);
            if (utf8.hasError())
                find(QStringLiteral("%1 is not UTF-8 (a lone surrogate written?)").arg(name));
            files.insert(name, text);
        }
        // A note's file in the vault's trash went there with its note.
        QStringList trashed;
        const QDir trash(QFileInfo(m_vault->trashedNoteFilePath(QStringLiteral("x"))).path());
        for (const QString &name : trash.entryList({QStringLiteral("*.tessaly")}, QDir::Files, QDir::Name))
            trashed.append(QString::fromUtf8(bytesOf(trash.filePath(name)).value_or(QByteArray())));
        if (m_options.keepLog) {
            for (const Note &row : std::as_const(rows))
                log(QStringLiteral("row %1 \"%2\"%3: %4")
                        .arg(*row.id)
                        .arg(row.title, row.deletedAt ? QStringLiteral(" (trashed)") : QString(),
                             QString(row.rawText).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            for (auto file = files.cbegin(); file != files.cend(); ++file)
                log(QStringLiteral("file %1: %2").arg(file.key(), QString(file.value()).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        }
        const auto somewhere = [&](const QString &word) {
            for (const QString &text : std::as_const(trashed)) {
                if (text.contains(word))
                    return true;
            }
            for (const Note &row : std::as_const(rows)) {
                if (row.rawText.contains(word))
                    return true;
            }
            for (const QString &text : std::as_const(files)) {
                if (text.contains(word))
                    return true;
            }
            return false;
        };
        for (const auto &[id, key] : std::as_const(m_typed)) {
            if (!somewhere(key))
                find(QStringLiteral("key %1 typed into note %2 is lost").arg(key).arg(id));
        }
        QStringList words(m_outsideWords.begin(), m_outsideWords.end());
        words.sort();
        for (const QString &word : std::as_const(words)) {
            if (!somewhere(word))
                find(QStringLiteral("%1, written by another program, is lost").arg(word));
        }
        // The notes the typist typed into hold no other one's keys.
        for (const qint64 id : std::as_const(m_notes)) {
            const std::optional<Note> row = m_db->fetchNote(id);
            if (!row)
                continue;
            const QString file = row->deletedAt ? QString() : files.value(VaultManager::fileName(row->title) + QStringLiteral(".tessaly"));
            for (const auto &[into, key] : std::as_const(m_typed)) {
                if (into == id)
                    continue;
                if (row->rawText.contains(key))
                    find(QStringLiteral("key %1 typed into note %2 is in the row of note %3").arg(key).arg(into).arg(id));
                if (file.contains(key))
                    find(QStringLiteral("key %1 typed into note %2 is in the file of note %3").arg(key).arg(into).arg(id));
            }
        }
        // Quiet: each live note's file holds its row's text, each file has
        // its note. One exception: the last window left the note while its
        // banner about another program's text was up. The file keeps that
        // text (its words are checked above), the row the note's, and the
        // banner on record asks again when the note is opened.
        const std::shared_ptr<NoteFileLedger> ledger = m_vault->ledger();
        const QSet<QString> banners = ledger ? ledger->pendingBanners() : QSet<QString>();
        const auto asked = [&](const Note &row, const QString &file) {
            const QString name = VaultManager::fileName(row.title);
            return banners.contains(name) && !ledger->holds(name, file);
        };
        QSet<QString> paired;
        for (qsizetype i = 0; i < liveRows; ++i) {
            const Note &row = rows.at(i);
            const QString name = VaultManager::fileName(row.title) + QStringLiteral(".tessaly");
            paired.insert(name);
            if (!files.contains(name))
                find(QStringLiteral("note %1 \"%2\" has no file").arg(*row.id).arg(row.title));
            else if (files.value(name) != row.rawText && !asked(row, files.value(name)))
                find(QStringLiteral("the file of note %1 \"%2\" differs from its row").arg(*row.id).arg(row.title));
        }
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            if (!paired.contains(file.key()))
                find(QStringLiteral("%1 has no note").arg(file.key()));
        }
        for (const Note &row : std::as_const(rows)) {
            if (holdsLoneSurrogate(row.rawText))
                find(QStringLiteral("the row of note %1 \"%2\" holds a lone surrogate").arg(*row.id).arg(row.title));
        }
        for (const std::unique_ptr<RaceWindow> &window : m_windows) {
            if (holdsLoneSurrogate(window->editor.text()))
                find(QStringLiteral("an editor shows a lone surrogate"));
        }
    }

    std::mt19937_64 m_random;
    const VaultRaces::Options &m_options;
    VaultRaces::Run &m_run;
    // In memory where the system has it: a run syncs its database and its
    // files to the disk a few hundred times.
    QTemporaryDir m_dir{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                            ? QStringLiteral("/dev/shm/tessaly-races-XXXXXX")
                            : QDir::tempPath() + QStringLiteral("/tessaly-races-XXXXXX")};
    ManualClock m_clock;
    ManualDelayScheduler m_delays{m_clock};
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<AppDatabase> m_db;
    std::shared_ptr<VaultKeeper> m_keeper;
    ManualJobRunner *m_writes = nullptr;
    std::shared_ptr<VaultManager> m_vault;
    std::shared_ptr<FileWatcher> m_scanner;
    std::vector<std::unique_ptr<RaceWindow>> m_windows;
    // The notes the typist types into, as made at the start.
    QList<qint64> m_notes;
    // Each key typed, with the note it went into.
    QList<std::pair<qint64, QString>> m_typed;
    // Keys in a file the other program deleted in this step.
    QList<std::pair<qint64, QString>> m_deletedKeys;
    // The words of the other program that must be somewhere.
    QSet<QString> m_outsideWords;
    // Note files that were there once and were deleted or moved away.
    QSet<QString> m_gone;
    int m_step = 0;
    int m_keys = 0;
    int m_words = 0;
    int m_names = 0;
    int m_seamHits = 0;
};

} // namespace

VaultRaces::Run VaultRaces::run(quint64 seed, const Options &options)
{
    Run run;
    {
        Race race(seed, options, run);
        race.play();
    }
    // What the windows and the keeper left for the event loop goes with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return run;
}

} // namespace tessaly::test

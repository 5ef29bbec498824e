#include "VaultRaces.h"

#include "browser/TTLManager.h"
#include "capture/QuickCaptureService.h"
#include "export/AutomationService.h"
#include "export/TypeOptionsProvider.h"
#include "export/URLActionHandler.h"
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
#include "vault/NoteFileDoor.h"
#include "vault/VaultFileSystem.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"
#include "vault/WindowContext.h"
#include "vault/NoteFileWriteStep.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMultiHash>
#include <QRegularExpression>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>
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
        // Lines added from outside the editor: a window's text view inserts
        // them as a step of its own, which it reports as any edit.
        QObject::connect(&editor, &EditorViewModel::linesAppended, &editor,
                         [this](qsizetype position, const QString &text, bool) {
                             if (reportsEdits)
                                 editor.viewEdited({position, 0, text, NoteEdit::Step::opens},
                                                   QString(editor.text()).insert(position, text));
                         });
        // Another window's editor of the note found no step to undo or
        // redo: this window's view takes it, as the text view does.
        QObject::connect(&editor, &EditorViewModel::historyStepAsked, &editor, [this](NoteEdit::Step step) {
            if (stepAsked)
                stepAsked(step);
        });
        keeper.attach(this);
    }
    ~RaceWindow() { context.keeper().detach(this); }

    void show(std::optional<qint64> id)
    {
        // The notes of the list: the trash (the copies kept aside in it
        // among them) is not shown.
        std::optional<Note> row = id ? context.database().fetchNote(*id) : std::nullopt;
        if (!row || row->deletedAt)
            return;
        editor.loadNote(*row);
        ++loads;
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
    bool typesOnEmptyLastLine() const override { return editor.typesOnEmptyLastLine(); }
    void appendToShownNote(const QString &markup, bool lastLineTyped) override
    {
        editor.appendLines(markup, lastLineTyped);
    }
    void takeAppendOfOtherView(const QString &markup, bool lastLineTyped) override
    {
        editor.takeLinesOfOtherEditor(markup, lastLineTyped);
    }
    void prependToShownNote(const QString &markup) override { editor.prependLines(markup); }
    void takeEditOfOtherView(const NoteEdit &edit, const QString &text) override
    {
        // A window's text view applies the edit to its document, where an
        // end inside a surrogate pair leaves half of a letter behind.
        const auto splits = [](const QString &in, qsizetype at) {
            return at > 0 && at < in.size() && in.at(at - 1).isHighSurrogate() && in.at(at).isLowSurrogate();
        };
        if (splits(editor.text(), edit.position) || splits(editor.text(), edit.position + edit.removed)
            || splits(text, edit.position + edit.inserted.size()))
            ++splitEdits;
        editor.takeEditOfOtherEditor(edit, text);
    }
    void takeTextOfOtherView(const QString &text) override { editor.takeTextOfOtherEditor(text); }
    void setStoresNote(bool stores) override { editor.setStoresNote(stores); }
    void stepShownNote(NoteEdit::Step step) override { editor.stepHistory(step); }
    void takeBannerOfOtherView() override { editor.setExternallyModified(true); }
    void takeAnswerOfOtherView(const QString &text) override { editor.takeExternalChangeAnswer(text); }
    bool storeShownNote() override { return editor.flush() || editor.databaseHoldsText(); }
    NoteTextStore askTextStore() override { return editor.askTextStore(); }
    void shownNoteTrashed(std::optional<qint64> next) override { show(next ? next : nextLiveNote(editor.noteId())); }
    void vaultSettingsChanged() override {}

    WindowContext context;
    ManualJobRunner syncJobs;
    EditorViewModel editor;
    // Edits handed to this window that end inside a surrogate pair.
    int splitEdits = 0;
    // Whether it types as a window does, through its view's report of
    // each edit.
    bool reportsEdits = false;
    // How many notes it loaded: a load starts the view's history anew.
    int loads = 0;
    // What this window's view does when asked to undo or redo.
    std::function<void(NoteEdit::Step)> stepAsked;
};

// A window's view's history of the typist's steps, as the text view keeps
// it: each step the text before and after it and the key it typed (none for
// an emoji). A text the view took otherwise (a load, another window's or
// another writer's change) starts it anew.
struct History {
    struct Step {
        NoteEdit edit;
        QString before;
        QString after;
        QString key;
    };
    std::optional<qint64> note;
    int loads = 0;
    QString text;
    std::vector<Step> undo;
    std::vector<Step> redo;
};

enum class Outside { append, replace, remove, rename, recreate, sideFile, away, back };

const char *outsideName(Outside op)
{
    switch (op) {
    case Outside::append: return "append";
    case Outside::replace: return "replace";
    case Outside::remove: return "delete";
    case Outside::rename: return "rename";
    case Outside::recreate: return "recreate";
    case Outside::sideFile: return "side";
    case Outside::away: return "away";
    case Outside::back: return "back";
    }
    return "?";
}

// A lone surrogate, or what Qt writes in its place (a question mark, the
// replacement character): no text of a run holds one otherwise.
bool holdsLoneSurrogate(const QString &text)
{
    if (text.contains(QLatin1Char('?')) || text.contains(QChar::ReplacementCharacter))
        return true;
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
    // A run of the seed's steps, or of `script`'s when given.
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
                             // hash tables: the step turns it, so that a run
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
                             if (const auto changed = firstDeleted - events.begin(); changed > 1)
                                 std::rotate(events.begin(), events.begin() + m_turn % changed, firstDeleted);
                             for (const FileWatcherEvent &event : std::as_const(events))
                                 note(QStringLiteral("reported: %1 %2%3")
                                          .arg(event.kindName(), event.title,
                                               event.renamedFrom.isEmpty() ? QString()
                                                                           : QStringLiteral(" from ") + event.renamedFrom));
                             learnHeldBack(events);
                             if (VaultEventQueue *queue = m_keeper->vaultEvents())
                                 queue->handle(events);
                         });
        m_capture = std::make_unique<QuickCaptureService>(*m_settings, m_db.get());
        m_links = std::make_unique<URLActionHandler>();
        m_links->setAppDatabase(m_db.get());
        m_links->setVaultManager(m_vault);
        m_bus = std::make_unique<AutomationService>(*m_db, *m_links, [this] {
            return TypeOptionsProvider::Choices::load(*m_settings, ItemType::advancedTypes());
        });
        for (int w = 0; w < 2; ++w) {
            m_windows.push_back(std::make_unique<RaceWindow>(*m_db, *m_settings, m_delays));
            m_windows.back()->stepAsked = [this, w](NoteEdit::Step step) { stepHistory(w, step); };
            QObject::connect(&m_windows.back()->editor, &EditorViewModel::externallyModifiedChanged,
                             &m_windows.back()->editor, [this, w](bool raised) {
                                 if (const std::optional<qint64> id = m_windows[w]->editor.noteId(); raised && id)
                                     m_told.insert(*id);
                             });
        }
        m_windows[0]->show(m_notes[0]);
        NoteFileDoor::setWriteStepHook(
            [this](NoteFileWriteStep step, const QString &path) { atWriteStep(step, path); });
    }
    ~Race()
    {
        joinSecondWriter();
        NoteFileDoor::setWriteStepHook({});
        m_writes->waitForDone();
        m_bus.reset();
        m_links.reset();
        m_capture.reset();
        VaultFileSystem::setAbilities({});
        m_windows.clear();
        m_scanner->stop();
    }

    void play()
    {
        // Which windows type as a window does, through the view's report of
        // its edit, and which note the second window starts on.
        const int road = pick(4);
        for (int w = 0; w < 2; ++w) {
            if (road & (1 << w))
                perform(QStringLiteral("road %1").arg(w));
        }
        // Every fifth seed splits each window's sync jobs at their store,
        // so that other steps come between a job's sync and its store (the
        // choice draws nothing from the seed's steps).
        if (m_run.seed % 5 == 4) {
            perform(QStringLiteral("split 0"));
            perform(QStringLiteral("split 1"));
        }
        // Some seeds run where the file system cannot swap two names (a
        // FUSE mount), or makes no hard links either: the door's other
        // roads (again drawing nothing from the seed's steps).
        if (m_run.seed % 7 == 5)
            perform(QStringLiteral("abilities links"));
        else if (m_run.seed % 7 == 6)
            perform(QStringLiteral("abilities none"));
        perform(QStringLiteral("show 1 %1").arg(m_notes[pick(2)]));
        for (m_step = 0; m_step < m_options.steps; ++m_step) {
            if (const QString line = nextStep(); !line.isEmpty())
                perform(line);
        }
        finish();
    }
    void replay(const QStringList &script)
    {
        for (const QString &line : script) {
            const QString step = line.trimmed();
            if (!step.isEmpty() && !step.startsWith(QLatin1Char('#')))
                perform(step);
        }
        finish();
    }

private:
    void finish()
    {
        m_step = -1;
        settleUntyped();
        checkSettled();
        quiet();
        check();
        m_run.steps = m_options.steps;
        m_run.seamHits = m_seamHits;
    }
    int pick(int n) { return int(m_random() % quint64(n)); }
    // A step, as a script names it.
    void log(const QString &line)
    {
        if (m_options.keepLog)
            m_run.log.append(line);
    }
    // What a step led to, for the reader of a log: skipped by a replay.
    void note(const QString &line) { log(QStringLiteral("# ") + line); }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    QString vaultPath() const { return m_vault->vaultPath(); }
    // Where the other program keeps the files it moved out of the vault.
    QString awayPath() const { return m_dir.filePath(QStringLiteral("away")); }
    QStringList noteFiles() const
    {
        return QDir(vaultPath()).entryList({QStringLiteral("*.tessaly")}, QDir::Files, QDir::Name);
    }
    static QString baseName(const QString &fileName) { return fileName.chopped(int(qstrlen(".tessaly"))); }
    static bool isKeptCopy(const Note &row) { return row.title.endsWith(QStringLiteral(" (changed on disk)")); }
    QSet<qint64> shownNotes() const
    {
        QSet<qint64> shown;
        for (const std::unique_ptr<RaceWindow> &window : m_windows) {
            if (const std::optional<qint64> id = window->editor.noteId())
                shown.insert(*id);
        }
        return shown;
    }
    QSet<QString> keptCopies() const
    {
        QSet<QString> copies;
        if (m_seams.empty())
            return copies;
        for (const Note &row : m_db->fetchTrashedNotes()) {
            if (isKeptCopy(row))
                copies.insert(QString::number(*row.id));
        }
        return copies;
    }
    // Every text each live note's row held after a step: what a file
    // holding one of them holds is the note's own.
    void learnRowTexts()
    {
        for (const Note &row : m_db->fetchAllNotes())
            m_rowTexts[*row.id].insert(row.rawText);
    }
    void learnTitles()
    {
        for (const Note &row : m_db->fetchNoteList()) {
            if (!m_titles.contains(row.title, *row.id))
                m_titles.insert(row.title, *row.id);

        }
    }

    // The next step of the seed, as a line of a script; none when what it
    // picked has nothing to act on.
    QString nextStep()
    {
        const int roll = pick(116);
        const int w = pick(2);
        EditorViewModel &editor = m_windows[w]->editor;
        if (roll < 28) {
            if (!editor.noteId())
                return {};
            const bool line = pick(4) == 0;
            return QStringLiteral("type %1%2 at %3").arg(w).arg(line ? QStringLiteral(" line") : QString()).arg(pick(1000));
        }
        if (roll < 32) {
            if (!editor.noteId())
                return {};
            const QString &text = editor.text();
            const bool swap = (text.contains(grinning) || text.contains(beaming)) && pick(2) == 0;
            return swap ? QStringLiteral("emoji %1 swap").arg(w) : QStringLiteral("emoji %1 at %2").arg(w).arg(pick(1000));
        }
        if (roll < 43) {
            static constexpr const char *waits[] = {"0.05", "0.2", "0.45", "1.1", "2.1", "5.5"};
            return QStringLiteral("wait %1").arg(QLatin1String(waits[pick(6)]));
        }
        if (roll < 53)
            return m_windows[w]->syncJobs.pending() > 0 ? QStringLiteral("sync %1").arg(w) : QString();
        if (roll < 61)
            return m_writes->pending() > 0 ? QStringLiteral("write") : QString();
        if (roll < 66) {
            static constexpr const char *steps[] = {"read", "compared", "temp", "replaced",
                                                    "held", "swapped", "swappedout", "swappedback"};
            static constexpr const char *ops[] = {"append", "replace", "delete", "rename", "recreate"};
            return QStringLiteral("seam %1 %2").arg(QLatin1String(steps[pick(8)]), QLatin1String(ops[pick(5)]));
        }
        if (roll < 80)
            return nextOutside();
        if (roll < 88)
            return QStringLiteral("rescan turn %1").arg(pick(6));
        if (roll < 90) {
            const QList<Note> live = touchedNotes();
            return live.isEmpty() ? QString() : QStringLiteral("ttl %1").arg(*live.at(pick(int(live.size()))).id);
        }
        if (roll < 92)
            return QStringLiteral("sweep");
        if (roll < 94)
            return editor.externallyModified() ? QStringLiteral("dismiss %1").arg(w) : QString();
        if (roll < 95)
            return QStringLiteral("save %1").arg(w);
        if (roll < 99) {
            // The note the other window shows, the same note again, or any.
            const std::optional<qint64> other = m_windows[1 - w]->editor.noteId();
            const QList<Note> live = touchedNotes();
            const int which = pick(3);
            if (which == 0 && other)
                return QStringLiteral("show %1 %2").arg(w).arg(*other);
            if (which == 1 && editor.noteId())
                return QStringLiteral("show %1 %2").arg(w).arg(*editor.noteId());
            return live.isEmpty() ? QString() : QStringLiteral("show %1 %2").arg(w).arg(*live.at(pick(int(live.size()))).id);
        }
        if (roll < 100)
            return editor.noteId() ? QStringLiteral("retitle %1").arg(w) : QString();
        if (roll < 102)
            return editor.externallyModified() ? QStringLiteral("reload %1").arg(w) : QString();
        if (roll < 106)
            return editor.noteId() ? QStringLiteral("undo %1").arg(w) : QString();
        if (roll < 108)
            return editor.noteId() ? QStringLiteral("redo %1").arg(w) : QString();
        if (roll < 112) {
            // Into a note a window shows, any, or one in the trash (quick
            // capture refuses it; a link and the bus add to it there).
            static constexpr const char *roads[] = {"capture", "link", "prepend", "bus"};
            const QString road = QLatin1String(roads[pick(4)]);
            QList<Note> live = touchedNotes();
            const int where = pick(4);
            if (where == 0 && editor.noteId())
                return QStringLiteral("append %1 %2").arg(road).arg(*editor.noteId());
            if (where == 1) {
                live = m_db->fetchTrashedNotes();
                live.removeIf([](const Note &row) { return isKeptCopy(row); });
            }
            return live.isEmpty() ? QString()
                                  : QStringLiteral("append %1 %2").arg(road).arg(*live.at(pick(int(live.size()))).id);
        }
        if (roll < 114)
            return editor.noteId() ? QStringLiteral("row %1").arg(w) : QString();
        // A delayed write waiting runs on a thread of its own at a step of
        // the next write on this one.
        static constexpr const char *steps[] = {"read", "compared", "temp", "replaced",
                                                "held", "swapped", "swappedout", "swappedback"};
        const QString step = QLatin1String(steps[pick(8)]);
        return m_writes->pending() > 0 ? QStringLiteral("seam %1 thread").arg(step) : QString();
    }
    QString nextOutside()
    {
        static constexpr const char *ops[] = {"append", "append", "append", "replace", "replace", "delete",
                                              "rename", "rename", "recreate", "recreate", "side"};
        const QString op = QLatin1String(ops[pick(int(std::size(ops)))]);
        QStringList files = noteFiles();
        files.removeIf([](const QString &name) { return name.startsWith(QStringLiteral("Still ")); });
        if (op == QStringLiteral("recreate")) {
            files.clear();
            for (const QString &name : std::as_const(m_gone)) {
                if (!QFileInfo::exists(QDir(vaultPath()).filePath(name)))
                    files.append(name);
            }
            files.sort();
        }
        if (files.isEmpty())
            return {};
        return QStringLiteral("outside %1 %2").arg(op, files.at(pick(int(files.size()))));
    }

    // Does one step of a script.
    void perform(const QString &line)
    {
        log(line);
        const QSet<qint64> shownBefore = shownNotes();
        m_told.clear();
        for (const std::unique_ptr<RaceWindow> &window : m_windows) {
            if (window->editor.externallyModified() && window->editor.noteId())
                m_told.insert(*window->editor.noteId());
        }
        m_seamTitles.clear();
        m_seamNotes.clear();
        const QSet<QString> copiesBefore = keptCopies();
        ++m_serial;
        execute(line);
        if (const QString overlap = joinSecondWriter(); !overlap.isEmpty())
            find(QStringLiteral("after \"%1\": %2").arg(line, overlap));
        settle();
        checkOneArmedWrite(line);
        learnTitles();
        learnRowTexts();
        // A note's text in a file the other program deleted, of a note no
        // window shows once the step is over, is the other program's to
        // drop: a file it writes anew under the name before the watcher
        // looks is its change of the note (the name was there at both
        // scans), as an editor saving over the file without those keys.
        const QSet<qint64> shownAfter = shownNotes();
        for (const auto &[id, key] : std::as_const(m_deletedKeys)) {
            if (!shownAfter.contains(id))
                m_typed.removeAll(std::pair{id, key});
        }
        m_deletedKeys.clear();
        checkDeletesStay(line);
        // Another program's change that met a write of a note a window
        // showed, kept aside, is told there: the banner was up, or went up
        // in this step.
        const QSet<qint64> shown = shownBefore + shownAfter;
        for (const Note &row : m_seamTitles.isEmpty() ? QList<Note>() : m_db->fetchTrashedNotes()) {
            if (!isKeptCopy(row) || copiesBefore.contains(QString::number(*row.id)))
                continue;
            const QString of = row.title.chopped(int(qstrlen(" (changed on disk)")));
            if (!m_seamTitles.contains(of))
                continue;
            // The note written then, not an older note of the same title.
            for (const qint64 id : m_seamNotes.contains(of) ? m_seamNotes.values(of) : m_titles.values(of)) {
                if (shown.contains(id) && !m_told.contains(id))
                    find(QStringLiteral("after \"%1\": another program's text in note %2 was kept aside, and no window "
                                        "showing it told")
                             .arg(line)
                             .arg(id));
            }
        }
    }
    // A note's file another program deleted stays deleted until a window
    // of the note told the user (its banner): made again before that, a
    // delete was undone behind the user's back. Once told, the answer (or
    // the last window leaving the note under its banner) may write it.
    void checkDeletesStay(const QString &line)
    {
        for (auto it = m_deletedUnasked.begin(); it != m_deletedUnasked.end();) {
            if (m_told.contains(it.value())) {
                it = m_deletedUnasked.erase(it);
                continue;
            }
            if (QFileInfo::exists(QDir(vaultPath()).filePath(it.key()))) {
                find(QStringLiteral("after \"%1\": %2, which another program deleted, is there again, and no "
                                    "window of note %3 told")
                         .arg(line, it.key())
                         .arg(it.value()));
                it = m_deletedUnasked.erase(it);
                continue;
            }
            ++it;
        }
    }
    // A note has one delayed file write waiting, whichever window typed: two
    // would land in either order, the older text maybe last. (A write
    // already running and one armed after it keep their order.)
    void checkOneArmedWrite(const QString &line)
    {
        const EditorViewModel &first = m_windows[0]->editor;
        const EditorViewModel &second = m_windows[1]->editor;
        const auto armed = [](const EditorViewModel &editor) {
            return editor.isVaultWritePending() && !editor.isVaultWriteRunning();
        };
        if (first.noteId() && first.noteId() == second.noteId() && armed(first) && armed(second))
            find(QStringLiteral("after \"%1\": both windows of note %2 have a file write waiting")
                     .arg(line)
                     .arg(*first.noteId()));
    }
    void execute(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '));
        const QString &verb = words.at(0);
        const auto number = [&words](qsizetype i) { return i < words.size() ? words.at(i).toInt() : 0; };
        const auto after = [&words](const QString &word) {
            const qsizetype at = words.indexOf(word);
            return at >= 0 && at + 1 < words.size() ? std::optional(words.at(at + 1).toInt()) : std::nullopt;
        };
        const int w = std::clamp(number(1), 0, 1);
        if (verb == QStringLiteral("type"))
            type(w, words.contains(QStringLiteral("line")), after(QStringLiteral("at")));
        else if (verb == QStringLiteral("emoji"))
            typeEmoji(w, words.contains(QStringLiteral("swap")), after(QStringLiteral("at")));
        else if (verb == QStringLiteral("wait"))
            m_delays.advance(words.value(1).toDouble());
        else if (verb == QStringLiteral("sync"))
            m_windows[w]->syncJobs.runNext();
        else if (verb == QStringLiteral("write"))
            runWrite();
        else if (verb == QStringLiteral("seam") && words.value(2) == QStringLiteral("thread"))
            m_threadSeams.insert(writeStep(words.value(1)));
        else if (verb == QStringLiteral("seam") && words.value(1) == QStringLiteral("ended"))
            m_afterWrite = outsideOp(words.value(2));
        else if (verb == QStringLiteral("seam"))
            m_seams[writeStep(words.value(1))] = outsideOp(words.value(2));
        else if (verb == QStringLiteral("outside"))
            act(outsideOp(words.value(1)), QDir(vaultPath()).filePath(words.mid(2).join(QLatin1Char(' '))));
        else if (verb == QStringLiteral("rescan"))
            deliver(after(QStringLiteral("turn")).value_or(0));
        else if (verb == QStringLiteral("ttl"))
            changeTimeToLive(number(1));
        else if (verb == QStringLiteral("sweep"))
            sweep();
        else if (verb == QStringLiteral("dismiss"))
            dismiss(w);
        else if (verb == QStringLiteral("save"))
            m_windows[w]->editor.save();
        else if (verb == QStringLiteral("show"))
            m_windows[w]->show(number(2));
        else if (verb == QStringLiteral("retitle"))
            retitle(w);
        else if (verb == QStringLiteral("road"))
            m_windows[w]->editor.setViewReportsEdits(m_road[w] = m_windows[w]->reportsEdits = true);
        else if (verb == QStringLiteral("split"))
            m_windows[w]->editor.splitSyncJobsAtStore(true);
        else if (verb == QStringLiteral("row"))
            storeElsewhere(w);
        else if (verb == QStringLiteral("reload"))
            reload(w);
        else if (verb == QStringLiteral("undo"))
            stepHistory(w, NoteEdit::Step::undo);
        else if (verb == QStringLiteral("redo"))
            stepHistory(w, NoteEdit::Step::redo);
        else if (verb == QStringLiteral("append"))
            appendElsewhere(words.value(1), number(2));
        else if (verb == QStringLiteral("abilities"))
            VaultFileSystem::setAbilities({false, words.value(1) == QStringLiteral("links")});
        else
            find(QStringLiteral("no such step: %1").arg(line));
    }

    // Every key the run made: those expected in their note, those undone and
    // those of another road's row the user was asked about.
    QList<std::pair<qint64, QString>> allKeys() const
    {
        QList<std::pair<qint64, QString>> keys = m_typed + m_asked;
        for (auto undone = m_undone.cbegin(); undone != m_undone.cend(); ++undone)
            keys.append(undone.key());
        return keys;
    }

    // The typist ------------------------------------------------------------

    // Dismiss is the banner's: without one, there is nothing to answer.
    void dismiss(int w)
    {
        if (m_windows[w]->editor.externallyModified())
            m_windows[w]->editor.dismissExternalChange();
    }

    // Where a word may go without splitting another: before a space or a
    // line break, or at the end; `at` picks one (the end when none given).
    static qsizetype wordBoundary(const QString &text, std::optional<int> at)
    {
        QList<qsizetype> boundaries{text.size()};
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\n'))
                boundaries.append(i);
        }
        return boundaries.at(at ? *at % boundaries.size() : 0);
    }
    // The typist's change of a window's text: through the view's report of
    // its edit, as a window's editor hears of typing, then its text; or as
    // the text alone, as the tools set it.
    void enter(int w, const NoteEdit &edit, QString text, const QString &key = {})
    {
        EditorViewModel &editor = m_windows[w]->editor;
        History &history = historyOf(w);
        history.undo.push_back({edit, editor.text(), text, key});
        history.redo.clear();
        history.text = text;
        if (m_road[w])
            editor.viewEdited(edit, text);
        editor.setText(text);
    }
    // The window's view's history, started anew when the view took a text
    // otherwise since its last step.
    History &historyOf(int w)
    {
        const RaceWindow &window = *m_windows[w];
        History &history = m_history[w];
        if (history.note != window.editor.noteId() || history.loads != window.loads
            || history.text != window.editor.text())
            history = History{window.editor.noteId(), window.loads, window.editor.text(), {}, {}};
        return history;
    }
    // Undo or redo in window `w`'s view, as its keys and menu do: the step
    // reported as one edit of the note's history, or, when the view has
    // none, asked of another window's view of the note (stepElsewhere). A
    // key undone is no longer expected in its note; redone, it is again.
    void stepHistory(int w, NoteEdit::Step step)
    {
        EditorViewModel &editor = m_windows[w]->editor;
        const std::optional<qint64> id = editor.noteId();
        if (!id || editor.isLoadingNote())
            return;
        const bool undoing = step == NoteEdit::Step::undo;
        History &history = historyOf(w);
        std::vector<History::Step> &from = undoing ? history.undo : history.redo;
        if (from.empty()) {
            editor.stepElsewhere(step);
            return;
        }
        const History::Step taken = from.back();
        from.pop_back();
        (undoing ? history.redo : history.undo).push_back(taken);
        const NoteEdit &edit = taken.edit;
        const QString &text = undoing ? taken.before : taken.after;
        const NoteEdit reported = undoing
            ? NoteEdit{edit.position, edit.inserted.size(), taken.before.mid(edit.position, edit.removed), step}
            : NoteEdit{edit.position, edit.removed, edit.inserted, step};
        history.text = text;
        if (!taken.key.isEmpty()) {
            const std::pair<qint64, QString> typed{*id, taken.key};
            note(QStringLiteral("%1 key %2 in note %3").arg(undoing ? QStringLiteral("undid") : QStringLiteral("redid"), taken.key).arg(*id));
            if (undoing) {
                m_typed.removeAll(typed);
                m_undone.insert(typed, m_serial);
            } else {
                m_undone.remove(typed);
                m_typed.append(typed);
            }
        }
        if (m_road[w])
            editor.viewEdited(reported, text);
        editor.setText(text);
    }
    // The banner's Reload: the window shows the file's text, and its row
    // holds it; the keys and the other program's words of the note the
    // file does not hold are the user's to drop.
    void reload(int w)
    {
        EditorViewModel &editor = m_windows[w]->editor;
        const std::optional<qint64> id = editor.noteId();
        const std::optional<Note> row = id ? m_db->fetchNote(*id) : std::nullopt;
        if (!row || !editor.externallyModified())
            return;
        const std::optional<QByteArray> bytes = bytesOf(m_vault->noteFilePath(row->title));
        const QString shown = editor.text();
        editor.reloadFromVault();
        settle();
        if (editor.externallyModified()) {
            note(QStringLiteral("not reloaded: ") + editor.reloadProblem());
            return;
        }
        const QString file = QString::fromUtf8(bytes.value_or(QByteArray()));
        if (!bytes || editor.text() != file)
            find(QStringLiteral("Reload in window %1 shows another text than the file of note %2").arg(w).arg(*id));
        if (const std::optional<Note> stored = m_db->fetchNote(*id); !stored || stored->rawText != editor.text())
            find(QStringLiteral("Reload in window %1 left the row of note %2 at another text").arg(w).arg(*id));
        m_fileTaken.insert(*id, m_serial);
        for (const std::pair<qint64, QString> &typed : QList(m_typed)) {
            if (typed.first == *id && !file.contains(typed.second)) {
                note(QStringLiteral("key %1 left out by the Reload").arg(typed.second));
                m_typed.removeAll(typed);
            }
        }
        for (auto word = m_outsideWords.begin(); word != m_outsideWords.end();) {
            if (shown.contains(*word) && !file.contains(*word)) {
                note(QStringLiteral("%1 left out by the Reload").arg(*word));
                word = m_outsideWords.erase(word);
            } else {
                ++word;
            }
        }
    }
    // Another way in appends a key to note `id` on a line of its own: quick
    // capture, a tessaly: link (appended, or prepended) or the bus, each
    // through its own code down to the keeper. Taken, it is expected in the
    // note as a key typed into it; refused, nowhere.
    void appendElsewhere(const QString &road, qint64 id)
    {
        const std::optional<Note> row = m_db->fetchNote(id);
        if (!row)
            return;
        const QString key = QStringLiteral("[k%1x%2]").arg(id).arg(++m_keys);
        note(QStringLiteral("key %1 into note %2 by %3").arg(key).arg(id).arg(road));
        // Known before it goes in: the other program may act at a step of
        // the write that takes it to the file.
        m_typed.append({id, key});
        bool taken = false;
        if (road == QStringLiteral("capture")) {
            m_capture->setTargetNoteId(id);
            taken = m_capture->capture(key);
        } else if (road == QStringLiteral("link") || road == QStringLiteral("prepend")) {
            const QString url = QStringLiteral("tessaly://x-callback-url/add-text?id=%1&mode=%2&text=%3")
                                    .arg(id)
                                    .arg(road == QStringLiteral("link") ? QStringLiteral("append") : road,
                                         QString::fromLatin1(QUrl::toPercentEncoding(key)));
            taken = !m_links->handleURL(url).error;
        } else if (road == QStringLiteral("bus")) {
            // Looked up on the bus's worker thread, appended on this one.
            std::optional<AutomationService::Reply> reply;
            m_bus->call(QStringLiteral("AddTextToNote"), {row->uuid, key, QString()},
                        [&reply](const AutomationService::Reply &answer) { reply = answer; });
            while (!reply)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            taken = !reply->isError();
        } else {
            find(QStringLiteral("no such way in: ") + road);
        }
        if (!taken) {
            note(QStringLiteral("refused"));
            m_typed.removeAll({id, key});
            m_refused.append({id, key});
        }
    }
    void type(int w, bool onALine, std::optional<int> at)
    {
        EditorViewModel &editor = m_windows[w]->editor;
        const std::optional<qint64> id = editor.noteId();
        if (!id)
            return;
        const QString key = QStringLiteral("[k%1x%2]").arg(*id).arg(++m_keys);
        note(QStringLiteral("key %1 into note %2").arg(key).arg(*id));
        QString text = editor.text();
        const qsizetype position = wordBoundary(text, at);
        const QString inserted = (onALine ? QStringLiteral("\n") : QStringLiteral(" ")) + key;
        text.insert(position, inserted);
        m_typed.append({*id, key});
        enter(w, {position, 0, inserted, NoteEdit::Step::opens}, text, key);
    }
    // Another road (another copy of the program on the same database)
    // stores the row of the note window `w` shows, with a key of that note
    // on a line of its own: the windows hear of it only through the row.
    // When every window of the note shows the row, the row's new text is
    // theirs to take; else a window with typing not stored asks (the
    // banner), and the user's answer may keep the window's text without
    // the key: then the key is no longer expected in the row, but never in
    // another note.
    void storeElsewhere(int w)
    {
        const std::optional<qint64> id = m_windows[w]->editor.noteId();
        const std::optional<Note> row = id ? m_db->fetchNote(*id) : std::nullopt;
        if (!row)
            return;
        // Every window of the note shows the row, no banner asks, and each
        // window that stores knows the row holds its text: the row's new
        // text is news to take, never a question to raise.
        bool calm = true;
        for (const std::unique_ptr<RaceWindow> &window : m_windows) {
            const EditorViewModel &editor = window->editor;
            if (editor.noteId() == id)
                calm = calm && editor.text() == row->rawText && !editor.externallyModified()
                    && (!editor.storesNote() || editor.databaseHoldsText());
        }
        const QString key = QStringLiteral("[k%1x%2]").arg(*id).arg(++m_keys);
        note(QStringLiteral("key %1 into the row of note %2").arg(key).arg(*id));
        // That copy of the program writes the note's file through its own
        // door right after, as this one does (a file the ledger knows gone
        // stays gone), with an echo tracker of its own: to this copy's
        // watcher, its write is another program's. The other program does
        // not act inside that write.
        const QString text = row->rawText + QLatin1Char('\n') + key;
        m_db->saveNoteText(*id, text, nullptr);
        if (!m_otherCopy) {
            m_otherCopy = std::make_shared<VaultManager>(vaultPath(), std::make_shared<WriteEchoTracker>());
            m_otherCopy->setLedger(std::make_shared<NoteFileLedger>(*m_db, vaultPath()));
        }
        m_elsewhere = true;
        NoteFileDoor::write(*m_db, *m_otherCopy, row->title, text, {}, NoteFileDoor::ForeignText::keep,
                            m_otherCopy->ledger()->entry(VaultManager::fileName(row->title))
                                ? NoteFileDoor::MissingFile::deleted
                                : NoteFileDoor::MissingFile::create);
        m_elsewhere = false;
        m_fileTaken.insert(*id, m_serial);
        // Known before the windows hear of it: the other program may act
        // inside a write that follows.
        m_asked.append({*id, key});
        settle();
        bool asked = false;
        bool shown = true;
        for (const std::unique_ptr<RaceWindow> &window : m_windows) {
            if (window->editor.noteId() != id)
                continue;
            if (calm && window->editor.externallyModified())
                find(QStringLiteral("a row another road stored over the text every window showed raised a banner"));
            asked = asked || window->editor.externallyModified();
            shown = shown && window->editor.text().contains(key);
        }
        if (calm || shown) {
            m_asked.removeAll({*id, key});
            m_typed.append({*id, key});
            return;
        }
        // A row no window's text holds: another's change, which the
        // windows ask about before they store over it.
        if (!asked)
            find(QStringLiteral("a row another road stored under typing not stored in note %1 raised no banner").arg(*id));
    }
    void typeEmoji(int w, bool swap, std::optional<int> at)
    {
        EditorViewModel &editor = m_windows[w]->editor;
        if (!editor.noteId())
            return;
        QString text = editor.text();
        const qsizetype found = std::max(text.indexOf(grinning), text.indexOf(beaming));
        if (swap && found >= 0) {
            // Only the low surrogate differs.
            const QString other = text.mid(found, 2) == grinning ? beaming : grinning;
            text.replace(found, 2, other);
            enter(w, {found, 2, other, NoteEdit::Step::opens}, text);
            return;
        }
        const qsizetype position = wordBoundary(text, at);
        const QString inserted = QStringLiteral(" ") + grinning;
        text.insert(position, inserted);
        enter(w, {position, 0, inserted, NoteEdit::Step::opens}, text);
    }
    // The live notes, those no one touches left out.
    QList<Note> touchedNotes() const
    {
        QList<Note> live = m_db->fetchNoteList();
        live.removeIf([](const Note &note) { return note.title.startsWith(QStringLiteral("Still ")); });
        return live;
    }
    void retitle(int w)
    {
        EditorViewModel &editor = m_windows[w]->editor;
        if (!editor.noteId())
            return;
        const QString title = QStringLiteral("Retitled %1").arg(++m_names);
        note(QStringLiteral("as \"%1\"").arg(title));
        editor.setNoteTitle(title);
    }
    void changeTimeToLive(qint64 id)
    {
        const std::optional<Note> changed = m_db->changeNote(id, [](Note &note) {
            note.ttlEnabled = !note.ttlEnabled;
            note.ttlDays = 1;
        });
        if (!changed)
            return;
        m_vault->writeMeta(changed->title, NoteMeta{changed->isPinned, changed->ttlEnabled, changed->ttlDays,
                                                    changed->createdAt});
    }
    void sweep()
    {
        m_delays.advance(24 * 3600 + 1);
        settle();
        // The trash keeps a note for AppDatabase::trashDays, then the sweep
        // purges it: what a copy kept aside held was kept that long, as
        // the copy promised, and counts as kept.
        QList<Note> expiring = m_db->fetchTrashedNotes();
        expiring.removeIf([now = m_clock.now()](const Note &row) {
            return !row.permanentlyDeleteAt || *row.permanentlyDeleteAt > now;
        });
        TTLManager::sweep(*m_keeper);
        for (const Note &row : std::as_const(expiring)) {
            if (!m_db->fetchNote(*row.id)) {
                note(QStringLiteral("purged from the trash: row %1 \"%2\"").arg(*row.id).arg(row.title));
                m_purged.append(row);
            }
        }
    }

    // The folder watcher ------------------------------------------------------

    // The watcher rescans, and reports the files changed in the order
    // turned `turn` times.
    void deliver(int turn)
    {
        m_turn = turn;
        m_scanner->processChanges();
        // Most note files gone at once: the watcher holds those back and
        // never reports them deleted (their notes stay live, fileless).
        for (const QString &path : m_scanner->heldBackFiles()) {
            for (const Note &row : m_db->fetchNoteList()) {
                if (VaultManager::fileName(row.title) + QStringLiteral(".tessaly") == QFileInfo(path).fileName())
                    m_heldBack.insert(*row.id);
            }
        }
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
        learnTakeovers();
    }
    // A batch whose deletions look like a folder going away (most note
    // files gone at once, which a long run between two scans reaches)
    // deletes nothing: the queue keeps those notes live, their files gone,
    // as it must for a vault that comes back in part.
    void learnHeldBack(const QList<FileWatcherEvent> &events)
    {
        qsizetype deleted = 0;
        qsizetype added = 0;
        for (const FileWatcherEvent &event : events) {
            deleted += event.kind == FileWatcherEvent::Kind::deleted;
            added += event.kind == FileWatcherEvent::Kind::added;
        }
        const qsizetype present = m_vault->listNoteFiles().size();
        if (deleted == 0 || !VaultManager::isMassDeletion(deleted, present - added + deleted))
            return;
        note(QStringLiteral("the queue holds back these deletions: the folder looks away"));
        const QList<Note> live = m_db->fetchNoteList();
        for (const FileWatcherEvent &event : events) {
            for (const Note &row : live) {
                if (event.kind == FileWatcherEvent::Kind::deleted && VaultManager::fileName(row.title) == event.title)
                    m_heldBack.insert(*row.id);
            }
        }
    }
    // The notes whose row took another program's text from the queue, as
    // a note no window shows takes its file's change: the keys typed into
    // it before then may be in a copy kept aside instead. A window showing
    // the note asks first (the banner), and its answer keeps the typing.
    void learnTakeovers()
    {
        static const QRegularExpression outsideWord(QStringLiteral("\\[o\\d+\\]"));
        const QSet<qint64> shown = shownNotes();
        for (const Note &row : m_db->fetchAllNotes()) {
            QString &seen = m_rowsSeen[*row.id];
            if (seen == row.rawText)
                continue;
            if (!shown.contains(*row.id)) {
                for (const QRegularExpressionMatch &word : outsideWord.globalMatch(row.rawText)) {
                    if (!seen.contains(word.captured())) {
                        m_takenOver.insert(*row.id, m_keys);
                        m_fileTaken.insert(*row.id, m_serial);
                        break;
                    }
                }
            }
            seen = row.rawText;
        }
    }

    // The other program ---------------------------------------------------------

    QString outsideWord()
    {
        const QString word = QStringLiteral("[o%1]").arg(++m_words);
        m_outsideWords.insert(word);
        return word;
    }
    static Outside outsideOp(const QString &name)
    {
        for (const Outside op : {Outside::append, Outside::replace, Outside::remove, Outside::rename,
                                 Outside::recreate, Outside::sideFile, Outside::away, Outside::back}) {
            if (name == QLatin1String(outsideName(op)))
                return op;
        }
        return Outside::append;
    }
    static std::optional<QByteArray> bytesOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    // False when there was nothing to do.
    bool act(Outside op, const QString &path)
    {
        const QString name = QFileInfo(path).fileName();
        // A file the other program puts back under the name is its own doing.
        if (op == Outside::recreate || op == Outside::back)
            m_deletedUnasked.remove(name);
        const std::optional<QByteArray> before = bytesOf(path);
        if (!before && op != Outside::recreate && op != Outside::back)
            return false;
        QString what = QStringLiteral("%1 %2").arg(QString::fromLatin1(outsideName(op)), name);
        // A file under a name the other program moved a note's file away
        // from is one made anew there (by a write of the note before the
        // watcher told, or by it): the note may follow the moved file, and
        // this one then makes a note of its own. What the other program
        // writes into it, the keys there included, that note holds rightly.
        if ((op == Outside::append || op == Outside::replace) && m_renamedAway.contains(name)) {
            for (const std::pair<qint64, QString> &typed : allKeys()) {
                if (QString::fromUtf8(*before).contains(typed.second))
                    m_carried.insert(baseName(name), typed);
            }
        }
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
            for (const Note &row : m_db->fetchNoteList()) {
                if (VaultManager::fileName(row.title) + QStringLiteral(".tessaly") == name)
                    m_deletedUnasked.insert(name, *row.id);
            }
            break;
        case Outside::rename: {
            const QString to = QStringLiteral("Moved %1.tessaly").arg(++m_names);
            // The keys in the file go with it: the note its new name
            // makes, when the watcher does not see a rename, holds them
            // rightly.
            for (const std::pair<qint64, QString> &typed : allKeys()) {
                if (QString::fromUtf8(*before).contains(typed.second))
                    m_carried.insert(baseName(to), typed);
            }
            QFile::rename(path, QDir(vaultPath()).filePath(to));
            m_deletedUnasked.remove(to);
            m_gone.insert(name);
            m_renamedAway.insert(name);
            what += QStringLiteral(" to ") + to;
            break;
        }
        case Outside::recreate: {
            if (before)
                return false;
            const QString word = outsideWord();
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write((word + QStringLiteral("\n")).toUtf8());
                file.commit();
            }
            what += QStringLiteral(" ") + word;
            break;
        }
        case Outside::away:
            // Moved out of the vault, bytes, inode and times kept (mv), to
            // come back under its name (back): scripts only, so that what
            // it holds is never lost out there.
            QDir().mkpath(awayPath());
            QFile::rename(path, QDir(awayPath()).filePath(name));
            break;
        case Outside::back:
            if (before || !QFile::rename(QDir(awayPath()).filePath(name), path))
                return false;
            break;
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
        note(QStringLiteral("the other program: ") + what);
        return true;
    }

    // What the other program does at a step of the next note-file write
    // that reaches it, one act a step: a write may meet two (a file deleted
    // under it, then made anew before it looks again).
    std::map<NoteFileWriteStep, Outside> m_seams;
    // What the other program does once the next delayed write ended, and
    // the note file the last one wrote.
    std::optional<Outside> m_afterWrite;
    QString m_lastWritten;
    static const char *stepName(NoteFileWriteStep step)
    {
        switch (step) {
        case NoteFileWriteStep::read: return "read";
        case NoteFileWriteStep::compared: return "compared";
        case NoteFileWriteStep::tempWritten: return "temp";
        case NoteFileWriteStep::replaced: return "replaced";
        case NoteFileWriteStep::held: return "held";
        case NoteFileWriteStep::swapped: return "swapped";
        case NoteFileWriteStep::swappedOutRead: return "swappedout";
        case NoteFileWriteStep::swappedBack: return "swappedback";
        case NoteFileWriteStep::inPlaceCopied: return "inplacecopied";
        case NoteFileWriteStep::inPlaceMiddle: return "inplacemiddle";
        }
        return "?";
    }
    static NoteFileWriteStep writeStep(const QString &name)
    {
        for (const NoteFileWriteStep step :
             {NoteFileWriteStep::read, NoteFileWriteStep::compared, NoteFileWriteStep::tempWritten,
              NoteFileWriteStep::replaced, NoteFileWriteStep::held, NoteFileWriteStep::swapped,
              NoteFileWriteStep::swappedOutRead, NoteFileWriteStep::swappedBack, NoteFileWriteStep::inPlaceCopied,
              NoteFileWriteStep::inPlaceMiddle}) {
            if (name == QLatin1String(stepName(step)))
                return step;
        }
        return NoteFileWriteStep::read;
    }
    // The next delayed write on the writer; then, when a script said so
    // ("seam ended OP"), the other program acts on the file it wrote after
    // the door answered and before the window takes the answer.
    void runWrite()
    {
        m_lastWritten.clear();
        m_writes->runNext();
        if (const std::optional<Outside> op = std::exchange(m_afterWrite, std::nullopt); op && !m_lastWritten.isEmpty()) {
            note(QStringLiteral("after the write ended:"));
            act(*op, m_lastWritten);
        }
    }
    void atWriteStep(NoteFileWriteStep step, const QString &path)
    {
        if (QThread::currentThread() != m_mainThread) {
            secondWriterAt(step, path);
            return;
        }
        if (m_elsewhere)
            return;
        m_lastWritten = path;
        if (path.endsWith(QStringLiteral(".tessaly")) && m_threadSeams.erase(step) > 0)
            startSecondWriter(step, path);
        const auto seam = m_seams.find(step);
        if (seam == m_seams.end() || !path.endsWith(QStringLiteral(".tessaly")))
            return;
        const Outside op = seam->second;
        m_seams.erase(seam);
        ++m_seamHits;
        // The note is written under the title it has now, which a copy of
        // the other program's text kept aside by this write is named after:
        // a title held only while a step settles (a rename, then another)
        // is learnt here.
        learnTitles();
        note(QStringLiteral("at the write's step \"%1\":").arg(QString::fromLatin1(stepName(step))));
        // Met by the write (after it, the change is any other).
        const QString name = baseName(QFileInfo(path).fileName());
        for (const Note &row : m_db->fetchNoteList()) {
            if (VaultManager::fileName(row.title) == name)
                m_seamNotes.insert(name, *row.id);
        }
        if (act(op, path) && step != NoteFileWriteStep::replaced)
            m_seamTitles.insert(name);
        // The file moved away, the write goes on under its name: another
        // file there by then takes the note's text, and the watcher makes a
        // note of it (the note follows its file), which holds those keys.
        if (op == Outside::rename && step != NoteFileWriteStep::replaced) {
            for (const std::pair<qint64, QString> &typed : allKeys()) {
                if (m_seamNotes.values(name).contains(typed.first))
                    m_carried.insert(name, typed);
            }
        }
    }

    // The second writer ------------------------------------------------------

    // The next delayed write waiting runs on a thread of its own, as the
    // keeper's writer thread runs it, while this thread's write of `path`
    // is at `step`. The door lets one write in at a time (NoteFileLock):
    // the second waits until the first is over, and comes to a step of its
    // own only then. This thread waits a moment for it to come to one (it
    // comes at once when nothing holds it back), then goes on; the step
    // joins it when it ends. Whichever order the two writes then take,
    // the checks of the run's end hold.
    void startSecondWriter(NoteFileWriteStep step, const QString &path)
    {
        if (m_secondWriter.joinable())
            return;
        std::function<void()> job = m_writes->takeNext();
        if (!job)
            return;
        ++m_seamHits;
        note(QStringLiteral("at the write's step \"%1\" of %2: the next delayed write on a second thread")
                 .arg(QString::fromLatin1(stepName(step)), QFileInfo(path).fileName()));
        std::unique_lock lock(m_secondMutex);
        m_secondAtDoor = false;
        m_secondDone = false;
        m_firstAt = QStringLiteral("while a write of %1 was at step \"%2\"")
                        .arg(QFileInfo(path).fileName(), QString::fromLatin1(stepName(step)));
        m_secondWriter = std::thread([this, job = std::move(job)] {
            job();
            const std::lock_guard done(m_secondMutex);
            m_secondDone = true;
            m_secondMoved.notify_all();
        });
        m_secondMoved.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_secondAtDoor || m_secondDone; });
        m_firstAt.clear();
    }
    void secondWriterAt(NoteFileWriteStep step, const QString &path)
    {
        const std::lock_guard lock(m_secondMutex);
        if (!m_firstAt.isEmpty() && m_overlap.isEmpty())
            m_overlap = QStringLiteral("a second writer came to step \"%1\" of its write of %2 %3")
                            .arg(QString::fromLatin1(stepName(step)), QFileInfo(path).fileName(), m_firstAt);
        m_secondAtDoor = true;
        m_secondMoved.notify_all();
    }
    // What the second writer met, once it ended (its answer queued for
    // this thread); empty when nothing went wrong.
    QString joinSecondWriter()
    {
        if (!m_secondWriter.joinable())
            return {};
        m_secondWriter.join();
        const std::lock_guard lock(m_secondMutex);
        return std::exchange(m_overlap, QString());
    }

    // Quiet, then the checks ----------------------------------------------------

    // No one types any more: the watcher reports, the stores and the
    // delayed writes run as their delays pass. Nothing is flushed, no banner
    // answered.
    void settleUntyped()
    {
        for (int round = 0; round < 4; ++round) {
            deliver(0);
            settle();
            m_delays.advance(10);
            settle();
            for (const std::unique_ptr<RaceWindow> &window : m_windows) {
                while (window->syncJobs.runNext())
                    settle();
            }
            m_writes->waitForDone();
            settle();
        }
    }
    // What must hold then already, without a flush: each window shows its
    // note's row, and the file of a shown note no banner asks about holds
    // that row's text; a banner that says the file was deleted is not up
    // over a file that is back at a text the note's row held (moved away
    // and back): it would tell the user what is not true, and keep the
    // delayed writes waiting for an answer.
    void checkSettled()
    {
        learnRowTexts();
        for (qsizetype w = 0; w < qsizetype(m_windows.size()); ++w) {
            const EditorViewModel &editor = m_windows[w]->editor;
            const std::optional<qint64> id = editor.noteId();
            const std::optional<Note> row = id ? m_db->fetchNote(*id) : std::nullopt;
            if (!row || row->deletedAt)
                continue;
            if (editor.text() != row->rawText)
                find(QStringLiteral("settled: window %1 shows another text than the row of note %2").arg(w).arg(*id));
            const bool asked = std::any_of(m_windows.cbegin(), m_windows.cend(), [&](const auto &window) {
                return window->editor.noteId() == id && window->editor.externallyModified();
            });
            const std::optional<QByteArray> file =
                bytesOf(QDir(vaultPath()).filePath(VaultManager::fileName(row->title) + QStringLiteral(".tessaly")));
            if (asked) {
                if (editor.externallyModified() && editor.reloadProblem().endsWith(QStringLiteral(" was deleted"))
                    && file && m_rowTexts.value(*id).contains(QString::fromUtf8(*file)))
                    find(QStringLiteral("settled: window %1 says the file of note %2 was deleted, and it is back at "
                                        "a text of the note's own")
                             .arg(w)
                             .arg(*id));
                continue;
            }
            if (!file && !m_heldBack.contains(*id))
                find(QStringLiteral("settled: the file of shown note %1 is missing, and no banner asks").arg(*id));
            else if (QString::fromUtf8(*file) != row->rawText) {
                find(QStringLiteral("settled: the file of shown note %1 differs from its row, and no banner asks").arg(*id));
                note(QStringLiteral("settled: row %1 \"%2\": %3").arg(*id).arg(row->title, QString(row->rawText).replace(QLatin1Char('\n'), QLatin1Char(' '))));
                note(QStringLiteral("settled: its file: %1").arg(QString::fromUtf8(*file).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            }
        }
    }

    void quiet()
    {
        for (int round = 0; round < 4; ++round) {
            deliver(0);
            settle();
            for (int w = 0; w < int(m_windows.size()); ++w) {
                dismiss(w);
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
        learnTitles();
        QList<Note> rows = m_db->fetchAllNotes();
        const qsizetype liveRows = rows.size();
        rows += m_db->fetchTrashedNotes();
        rows += m_purged;
        QMap<QString, QString> files;
        for (const QString &name : noteFiles()) {
            const QByteArray bytes = bytesOf(QDir(vaultPath()).filePath(name)).value_or(QByteArray());
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8(bytes);
            // Qt writes a lone surrogate as a question mark, or as the
            // replacement character; no text of the run holds either.
            if (utf8.hasError() || text.contains(QLatin1Char('?')) || text.contains(QChar::ReplacementCharacter))
                find(QStringLiteral("%1 holds a broken character (a lone surrogate written?)").arg(name));
            files.insert(name, text);
        }
        // A note's file in the vault's trash went there with its note.
        QStringList trashed;
        const QDir trash(QFileInfo(m_vault->trashedNoteFilePath(QStringLiteral("x"))).path());
        for (const QString &name : trash.entryList({QStringLiteral("*.tessaly")}, QDir::Files, QDir::Name))
            trashed.append(QString::fromUtf8(bytesOf(trash.filePath(name)).value_or(QByteArray())));
        if (m_options.keepLog) {
            for (const Note &row : std::as_const(rows))
                note(QStringLiteral("row %1 \"%2\"%3: %4")
                        .arg(*row.id)
                        .arg(row.title, row.deletedAt ? QStringLiteral(" (trashed)") : QString(),
                             QString(row.rawText).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            for (auto file = files.cbegin(); file != files.cend(); ++file)
                note(QStringLiteral("file %1: %2").arg(file.key(), QString(file.value()).replace(QLatin1Char('\n'), QLatin1Char(' '))));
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
        // Whether a row (a note's, or a copy kept aside of one titled
        // `title`) may hold the key: that of the note it went into, or of a
        // note made from a file the other program renamed with it.
        const auto mayHold = [&](const QString &title, qint64 rowId, const std::pair<qint64, QString> &typed) {
            if (rowId == typed.first)
                return true;
            for (const qint64 id : m_titles.values(title)) {
                if (id == typed.first)
                    return true;
            }
            for (const QString &name : m_carried.keys(typed)) {
                if (m_titles.values(name).contains(rowId) || title == name)
                    return true;
                // The note made from the renamed file, under a title it
                // took later (a copy kept aside of it is named so).
                const QList<qint64> titled = m_titles.values(title);
                for (const qint64 id : m_titles.values(name)) {
                    if (titled.contains(id))
                        return true;
                }
            }
            return false;
        };
        // Each key is in the row of the note it went into; or, where
        // another program's text took that note over after the key, while
        // no window showed it, in the copy of the note's text kept aside.
        for (const auto &[id, key] : std::as_const(m_typed)) {
            std::optional<Note> row = m_db->fetchNote(id);
            // A note in the trash kept what was typed into it until the
            // sweep purged it, as the trash promised.
            for (const Note &purged : std::as_const(m_purged)) {
                if (!row && *purged.id == id)
                    row = purged;
            }
            if (row && row->rawText.contains(key))
                continue;
            const bool carried = std::any_of(rows.cbegin(), rows.cend(), [&](const Note &other) {
                return !isKeptCopy(other) && other.rawText.contains(key) && *other.id != id
                    && mayHold(other.title, *other.id, {id, key});
            });
            if (carried)
                continue;
            // A key "[kNOTExN]" is the Nth typed.
            const int typedAs = key.section(QLatin1Char('x'), 1).chopped(1).toInt();
            const bool takenOver = row && row->rawText.contains(QStringLiteral("[o"))
                && m_takenOver.value(id, 0) >= typedAs;
            const bool keptAside = std::any_of(rows.cbegin(), rows.cend(), [&](const Note &copy) {
                return isKeptCopy(copy) && copy.rawText.contains(key)
                    && m_titles.values(copy.title.chopped(int(qstrlen(" (changed on disk)")))).contains(id);
            });
            if (!takenOver || !keptAside)
                find(QStringLiteral("key %1 typed into note %2 is not in its row").arg(key).arg(id));
        }
        QStringList words(m_outsideWords.begin(), m_outsideWords.end());
        words.sort();
        for (const QString &word : std::as_const(words)) {
            if (!somewhere(word))
                find(QStringLiteral("%1, written by another program, is lost").arg(word));
        }
        // No key is in another note than the one it went into: not in its
        // row, its file, nor a copy kept aside of it, whenever the note was
        // made.
        QMap<QString, qint64> noteOfFile;
        for (qsizetype i = 0; i < liveRows; ++i)
            noteOfFile.insert(VaultManager::fileName(rows.at(i).title) + QStringLiteral(".tessaly"), *rows.at(i).id);
        // Keys undone, and keys of another road's row the user was asked
        // about, are not expected in their note, but in no other either.
        for (const auto &[into, key] : allKeys()) {
            for (const Note &row : std::as_const(rows)) {
                if (!row.rawText.contains(key))
                    continue;
                const bool ofNote = isKeptCopy(row)
                    ? mayHold(row.title.chopped(int(qstrlen(" (changed on disk)"))), *row.id, {into, key})
                    : mayHold(row.title, *row.id, {into, key});
                if (!ofNote)
                    find(QStringLiteral("key %1 typed into note %2 is in the row of note %3 \"%4\"")
                             .arg(key)
                             .arg(into)
                             .arg(*row.id)
                             .arg(row.title));
            }
            for (auto file = files.cbegin(); file != files.cend(); ++file) {
                if (file.value().contains(key) && !mayHold(baseName(file.key()), noteOfFile.value(file.key(), into), {into, key}))
                    find(QStringLiteral("key %1 typed into note %2 is in %3").arg(key).arg(into).arg(file.key()));
            }
        }
        // A key undone is not back in its note's row, unless that row took
        // a text since that the windows did not make; a key a way in
        // refused is in no row nor file.
        for (auto undone = m_undone.cbegin(); undone != m_undone.cend(); ++undone) {
            const auto &[id, key] = undone.key();
            const std::optional<Note> row = m_db->fetchNote(id);
            if (row && !row->deletedAt && row->rawText.contains(key) && m_fileTaken.value(id, -1) < undone.value())
                find(QStringLiteral("key %1 undone in note %2 is in its row again").arg(key).arg(id));
        }
        for (const auto &[id, key] : std::as_const(m_refused)) {
            if (somewhere(key))
                find(QStringLiteral("key %1 refused for note %2 is in a note or a file").arg(key).arg(id));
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
            if (!files.contains(name)) {
                if (!m_heldBack.contains(*row.id))
                    find(QStringLiteral("note %1 \"%2\" has no file").arg(*row.id).arg(row.title));
            } else if (files.value(name) != row.rawText && !asked(row, files.value(name)))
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
            if (window->splitEdits > 0)
                find(QStringLiteral("a window was handed an edit that ends inside a surrogate pair"));
            const std::optional<qint64> id = window->editor.noteId();
            const std::optional<Note> row = id ? m_db->fetchNote(*id) : std::nullopt;
            if (row && !row->deletedAt && row->rawText != window->editor.text())
                find(QStringLiteral("a window shows another text than the row of note %1").arg(*id));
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
    // The names of files the other program renamed.
    QSet<QString> m_renamedAway;
    // Note files the other program deleted, with their note, until a window
    // of that note told the user.
    QMultiHash<QString, qint64> m_deletedUnasked;
    int m_step = 0;
    int m_keys = 0;
    int m_words = 0;
    int m_names = 0;
    int m_seamHits = 0;
    // How many times the watcher's next report is turned.
    int m_turn = 0;
    // The windows that type through the view's report of its edit.
    bool m_road[2] = {false, false};
    // The notes a banner was up for, or went up for, in this step.
    QSet<qint64> m_told;
    // The notes whose file write the other program met in this step.
    QSet<QString> m_seamTitles;
    // The notes whose file that was, by the file's name then.
    QMultiHash<QString, qint64> m_seamNotes;
    // Every title each note had.
    QMultiHash<QString, qint64> m_titles;
    // Each note's row as learnTakeovers saw it last, and how many keys had
    // been typed when another program's text last took a note no window
    // showed.
    QHash<qint64, QString> m_rowsSeen;
    // Every text each note's row held at the end of a step.
    QHash<qint64, QSet<QString>> m_rowTexts;
    // The trashed rows the sweep purged once their time in the trash was over.
    QList<Note> m_purged;
    // The notes whose file's deletion the watcher or the queue held back
    // (learnHeldBack).
    QSet<qint64> m_heldBack;
    QHash<qint64, int> m_takenOver;
    // The keys in a note file the other program renamed, by the new name.
    QMultiHash<QString, std::pair<qint64, QString>> m_carried;
    // Each window's view's history.
    History m_history[2];
    // The steps so far; the keys undone (and not redone), with the step
    // that undid each; the step at which each note's row last took a text
    // the windows did not make (a Reload, another program's text, another
    // road's row).
    int m_serial = 0;
    QHash<std::pair<qint64, QString>, int> m_undone;
    QHash<qint64, int> m_fileTaken;
    // Keys another road stored in a row under typing not stored (the user
    // was asked), and keys a way in refused.
    QList<std::pair<qint64, QString>> m_asked;
    QList<std::pair<qint64, QString>> m_refused;
    // Another copy of the program, on the same database and folder, and
    // whether it writes a note's file.
    std::shared_ptr<VaultManager> m_otherCopy;
    bool m_elsewhere = false;
    // The ways in of capture, tessaly: links and the bus.
    std::unique_ptr<QuickCaptureService> m_capture;
    std::unique_ptr<URLActionHandler> m_links;
    std::unique_ptr<AutomationService> m_bus;
    // The second writer: the steps of the next write at which it starts,
    // its thread, and what it met.
    QThread *const m_mainThread = QThread::currentThread();
    std::set<NoteFileWriteStep> m_threadSeams;
    std::thread m_secondWriter;
    std::mutex m_secondMutex;
    std::condition_variable m_secondMoved;
    bool m_secondAtDoor = false;
    bool m_secondDone = false;
    QString m_firstAt;
    QString m_overlap;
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

VaultRaces::Run VaultRaces::replay(const QStringList &script, const Options &options)
{
    Run run;
    {
        Race race(0, options, run);
        race.replay(script);
    }
    // What the windows and the keeper left for the event loop goes with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return run;
}

QStringList VaultRaces::shortest(const QStringList &script, const Options &options)
{
    QStringList steps = script;
    steps.removeIf([](const QString &line) { return line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')); });
    const auto fails = [&options](const QStringList &tried) { return !replay(tried, options).findings.isEmpty(); };
    if (!fails(steps))
        return steps;
    // Halves, quarters and so on down to single steps: each left out for
    // good when the run fails without it.
    for (qsizetype chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
        for (qsizetype at = 0; at < steps.size();) {
            QStringList fewer = steps;
            fewer.remove(at, std::min(chunk, steps.size() - at));
            if (fails(fewer))
                steps = std::move(fewer);
            else
                at += chunk;
        }
    }
    return steps;
}

} // namespace tessaly::test

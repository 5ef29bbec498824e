#include "editor/EditorViewModel.h"

#include "browser/DefaultNoteTitle.h"
#include "platform/Logging.h"
#include "platform/ManualClock.h"
#include "platform/ManualDelayScheduler.h"
#include "platform/ManualJobRunner.h"
#include "platform/Settings.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"
#include "vault/FileWatcher.h"
#include "vault/NoteFileLedger.h"
#include "vault/OpenNoteView.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "TimerWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

using namespace tessaly;
using tessaly::test::FileSizeLimit;
using tessaly::test::LogCapture;

namespace {

using Events = QList<FileWatcherEvent>;

// Holds the database's gate from another thread: a sync job that reaches
// its store meanwhile waits there, in flight. The hold lasts until it is let
// go, which its end does, or until a time set with endAfter() has passed: a
// case whose main thread waits for the job cannot let it go itself, so the
// gate is let go from the holding thread.
class DatabaseHold {
public:
    explicit DatabaseHold(AppDatabase &db)
    {
        std::promise<void> held;
        std::future<void> isHeld = held.get_future();
        m_thread = std::thread([this, &db, held = std::move(held)]() mutable {
            db.dbQueue().read([&](Connection &) {
                held.set_value();
                std::unique_lock lock(m_mutex);
                // However long a case takes, a hold never outlasts this.
                const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                for (;;) {
                    const auto until = m_end ? std::min(*m_end, limit) : limit;
                    if (std::chrono::steady_clock::now() >= until)
                        break;
                    m_changed.wait_until(lock, until);
                }
            });
            m_released = true;
        });
        isHeld.wait();
    }
    ~DatabaseHold()
    {
        endAfter(std::chrono::milliseconds(0));
        m_thread.join();
    }
    // The gate is still held.
    bool isHeld() const { return !m_released; }
    // Lets the gate go `time` from now.
    void endAfter(std::chrono::milliseconds time)
    {
        {
            std::lock_guard lock(m_mutex);
            m_end = std::chrono::steady_clock::now() + time;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::chrono::steady_clock::time_point> m_end;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

// One window's editor as the keeper reaches it, for the text alone: what its
// view changes goes to the other windows of the note, and what they change
// comes here (no banners, appends or history steps). Its sync jobs run when
// told.
class TextWindow final : public OpenNoteView {
public:
    TextWindow(WindowContext &context, const DelayScheduler &delays)
        : editor(context, nullptr, delays, &syncJobs)
        , m_keeper(context.keeper())
    {
        QObject::connect(&editor, &EditorViewModel::editedInView, &editor,
                         [this](const NoteEdit &edit, const QString &text) {
                             if (const std::optional<qint64> id = editor.noteId(); id && !editor.isLoadingNote())
                                 m_keeper.textEdited(this, *id, edit, text);
                         });
        m_keeper.attach(this);
    }
    ~TextWindow() { m_keeper.detach(this); }
    TextWindow(const TextWindow &) = delete;
    TextWindow &operator=(const TextWindow &) = delete;

    void show(const Note &note)
    {
        editor.loadNote(note);
        m_keeper.viewMoved(this);
    }

    std::optional<qint64> shownNoteId() const override { return editor.noteId(); }
    QString shownText() const override { return editor.text(); }
    void takeEditOfOtherView(const NoteEdit &edit, const QString &text) override
    {
        editor.takeEditOfOtherEditor(edit, text);
    }
    void takeTextOfOtherView(const QString &text) override { editor.takeTextOfOtherEditor(text); }
    void setStoresNote(bool stores) override { editor.setStoresNote(stores); }
    void noteFileChanged() override {}
    void appendToShownNote(const QString &, bool) override {}
    void takeAppendOfOtherView(const QString &, bool) override {}
    void prependToShownNote(const QString &) override {}
    void stepShownNote(NoteEdit::Step) override {}
    void takeBannerOfOtherView() override {}
    void takeAnswerOfOtherView(const QString &) override {}
    bool storeShownNote() override { return false; }
    void shownNoteTrashed(std::optional<qint64>) override {}
    void vaultSettingsChanged() override {}

    ManualJobRunner syncJobs;
    EditorViewModel editor;

private:
    VaultKeeper &m_keeper;
};

struct EditorFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<WriteEchoTracker> tracker = std::make_shared<WriteEchoTracker>();
    std::shared_ptr<VaultManager> vault;
    std::shared_ptr<FileWatcher> watcher;
    std::unique_ptr<WindowContext> context;
    std::unique_ptr<EditorViewModel> editor;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.json")));
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(),
                                           settings.get());
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
        vault = std::make_shared<VaultManager>(vaultPath(), tracker);
        vault->ensureDirectories();
        context = std::make_unique<WindowContext>(*db, *settings);
        context->setVault(vault);
        editor = std::make_unique<EditorViewModel>(*context);
    }
    void TearDown() override
    {
        if (watcher)
            watcher->stop();
    }

    QString vaultPath() const { return dir.filePath(QStringLiteral("vault")); }

    // A stored note with its vault file, as a window finds it.
    Note makeNote(const QString &title, const QString &text)
    {
        Note note(title);
        note.rawText = text;
        db->saveNote(note);
        vault->writeNote(title, text);
        return note;
    }
    // Runs what was handed to this thread's loop so far: the database's
    // observation refreshes (each reads at once, on this thread) and what
    // jobs sent back.
    static void runQueued() { QCoreApplication::sendPostedEvents(); }
    static std::chrono::milliseconds msecs(double seconds) { return std::chrono::milliseconds(qRound64(seconds * 1000)); }
    // Shows the note and settles: the sync that loading arms is run now.
    void open(const Note &note)
    {
        editor->loadNote(note);
        editor->flush();
    }
    Note row(const Note &note) const { return *db->fetchNote(*note.id); }
    // A line typed at the end of what `typing` shows: `other`, a window of
    // the same note, shows it at once, and once both are stored the row
    // holds it. The text after it.
    QString typeLineInBoth(TextWindow &typing, TextWindow &other, const Note &note, const QString &line)
    {
        const QString text = typing.editor.text() + QLatin1Char('\n') + line;
        typing.editor.setText(text);
        EXPECT_EQ(other.editor.text(), text);
        EXPECT_TRUE(other.editor.flush());
        EXPECT_TRUE(typing.editor.flush());
        EXPECT_EQ(row(note).rawText, text);
        return text;
    }

    QStringList vaultNoteFiles() const
    {
        QStringList names = QDir(vaultPath()).entryList({QStringLiteral("*.tessaly")}, QDir::Files, QDir::Name);
        return names;
    }
    QByteArray vaultFile(const QString &title) const
    {
        QFile file(vault->noteFilePath(title));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Another program saving into the vault, as editors do: a new file
    // moved over the old one.
    void writeAsOtherProgram(const QString &name, const QByteArray &bytes) const
    {
        QSaveFile file(QDir(vaultPath()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
    }
    void startWatcher()
    {
        watcher = std::make_shared<FileWatcher>(vaultPath(), tracker, 0.05);
        watcher->start();
    }
    static Events nextBatch(QSignalSpy &spy)
    {
        if (spy.isEmpty() && !spy.wait(10000))
            return {};
        return spy.takeFirst().at(0).value<Events>();
    }
    FileWatcherEvent fileEvent(FileWatcherEvent::Kind kind, const QString &title) const
    {
        return {kind, vault->noteFilePath(title), title};
    }
    // Makes every write of the table fail, as a full or broken disk would.
    void breakWrites(const QString &table)
    {
        db->dbQueue().write([&](Connection &c) {
            for (const char *op : {"INSERT", "UPDATE", "DELETE"}) {
                c.execute(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN "
                                         "SELECT RAISE(ABORT, 'disk is broken'); END")
                              .arg(table, QString::fromLatin1(op)));
            }
        });
    }
    void repairWrites(const QString &table)
    {
        db->dbQueue().write([&](Connection &c) {
            for (const char *op : {"INSERT", "UPDATE", "DELETE"})
                c.execute(QStringLiteral("DROP TRIGGER fail_%1_%2").arg(table, QString::fromLatin1(op)));
        });
    }
    QStringList itemContents(const Note &note) const
    {
        QStringList contents;
        for (const NoteItem &item : db->fetchItems(*note.id))
            contents << item.type.rawValue() + QLatin1Char(':') + item.content;
        return contents;
    }
};

} // namespace

TEST_F(EditorFixture, BurstOfEditsSyncsOnceThenWritesTheVaultOnceUnseenByTheWatcher)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("# Plan"));
    open(note);
    startWatcher();
    QSignalSpy events(watcher.get(), &FileWatcher::onEvents);
    QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
    QSignalSpy written(editor.get(), &EditorViewModel::vaultWriteFinished);
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);

    // Edits 60 ms apart while the event loop stands still, so that a busy
    // machine cannot stretch a pause past the delay: a sync that a later
    // edit failed to put off comes too soon after the last edit.
    QString text = QStringLiteral("# Plan\n+ buy");
    for (const char *more : {" m", "il", "k"}) {
        text += QLatin1String(more);
        editor->setText(text);
        QThread::msleep(60);
        ASSERT_EQ(synced.count(), 0) << "a sync ran inside the burst";
    }
    editor->setText(text + QStringLiteral("\n+ eggs"));
    QElapsedTimer sinceLastEdit;
    sinceLastEdit.start();

    // Once every timer due within the delay has fired, however late, the
    // sync has left its wait: it runs or has run.
    ASSERT_TRUE(test::waitPastTimersDueWithin(msecs(EditorViewModel::syncDelay)));
    EXPECT_TRUE(editor->isSyncRunning() || synced.count() == 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return synced.count() == 1; }, 10000));
    const qint64 syncAt = sinceLastEdit.elapsed();
    EXPECT_GE(syncAt, 190);
    const Note stored = row(note);
    EXPECT_EQ(stored.rawText, QStringLiteral("# Plan\n+ buy milk\n+ eggs"));
    EXPECT_GE(stored.updatedAt, before);
    EXPECT_EQ(itemContents(note), QStringList({QStringLiteral("heading:Plan"), QStringLiteral("task:buy milk"),
                                               QStringLiteral("task:eggs")}));
    EXPECT_EQ(editor->lastHighlightItems().size(), 3);
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("# Plan")); // not yet

    ASSERT_TRUE(test::waitPastTimersDueWithin(msecs(EditorViewModel::vaultWriteDelay)));
    EXPECT_TRUE(editor->isVaultWriteRunning() || written.count() == 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() == 1; }, 10000));
    const qint64 writeAfterSync = sinceLastEdit.elapsed() - syncAt;
    EXPECT_GE(writeAfterSync, 1950);
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), stored.rawText.toUtf8());

    // The watcher reports only the other program's file, never our write.
    writeAsOtherProgram(QStringLiteral("Marker.tessaly"), "x");
    EXPECT_EQ(nextBatch(events), Events({fileEvent(FileWatcherEvent::Kind::added, QStringLiteral("Marker"))}));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(synced.count(), 1);
    EXPECT_EQ(written.count(), 1);
}

// Keys 150 ms apart for 9 s never pause for the sync's delay, on waits that
// move only when the test moves them: the row still holds every key typed
// a longest wait (and one key) ago, and the vault file every key of the
// row's lag twice and a write's longest wait ago, never a text the row
// lacks.
TEST_F(EditorFixture, SteadyTypingReachesTheRowAndTheFileWithinTheirLongestWaits)
{
    ManualClock clock;
    ManualDelayScheduler delays(clock);
    editor = std::make_unique<EditorViewModel>(*context, nullptr, delays);
    const Note note = makeNote(QStringLiteral("Steady"), QStringLiteral("start "));
    open(note);
    constexpr qint64 keyApart = 150;
    constexpr auto ms = [](double seconds) { return qint64(seconds * 1000); };
    const qint64 rowBehind = ms(EditorViewModel::longestSyncWait) + keyApart;
    // The write's longest wait counts from the first store after the last
    // write, which holds a text up to a row's lag old.
    const qint64 fileBehind = 2 * rowBehind + ms(EditorViewModel::longestVaultWriteWait);
    // The text after each key, at its moment.
    std::vector<std::pair<qint64, QString>> typed{{-1, editor->text()}};
    const auto typedBy = [&](qint64 at) {
        QString text;
        for (const auto &[when, after] : typed)
            text = when <= at ? after : text;
        return text;
    };
    qint64 now = 0;
    for (int key = 0; key < 60; ++key) {
        editor->setText(editor->text() + QChar(QLatin1Char('a' + key % 26)));
        typed.push_back({now, editor->text()});
        delays.advance(double(keyApart) / 1000.0);
        now += keyApart;
        // A store or a vault write the waits started comes back through the
        // event loop.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !editor->isSyncRunning() && !editor->isVaultWriteRunning(); }, 10000));
        const QString stored = row(note).rawText;
        const QString file = QString::fromUtf8(vaultFile(QStringLiteral("Steady")));
        SCOPED_TRACE(now);
        ASSERT_TRUE(editor->text().startsWith(stored));
        ASSERT_TRUE(stored.startsWith(file)) << "the file ran ahead of the row";
        ASSERT_GE(stored.size(), typedBy(now - rowBehind).size());
        ASSERT_GE(file.size(), typedBy(now - fileBehind).size());
    }
    // The pause at the end stores the last key, and the file follows.
    delays.advance(EditorViewModel::syncDelay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isSyncRunning(); }, 10000));
    EXPECT_EQ(row(note).rawText, editor->text());
    delays.advance(EditorViewModel::vaultWriteDelay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVaultWriteRunning(); }, 10000));
    EXPECT_EQ(vaultFile(QStringLiteral("Steady")), editor->text().toUtf8());
}

// Keys 150 ms apart for 12 s while each sync job takes a given time on the
// manual clock (a long note's pass): the row holds every key typed a pass
// and a longest wait ago (and two keys, the steps of the case), also when
// every job is superseded by the next text before it ends; it never holds
// a text the editor does not show, nor an older text after a newer one.
// Once the typing pauses, the row holds the last key with its items.
TEST_F(EditorFixture, SteadyTypingReachesTheRowWhateverItsPassTakes)
{
    constexpr qint64 keyApart = 150;
    constexpr auto ms = [](double seconds) { return qint64(seconds * 1000); };
    for (const double pass : {0.5, 2.0, 4.0}) {
        SCOPED_TRACE(pass);
        ManualClock clock;
        ManualDelayScheduler delays(clock);
        ManualJobRunner jobs;
        editor = std::make_unique<EditorViewModel>(*context, nullptr, delays, &jobs);
        // Before its waits and its job runner go, whatever the case's end.
        const auto dropEditor = qScopeGuard([&] { editor.reset(); });
        const Note note = makeNote(QStringLiteral("Pass %1").arg(pass), QStringLiteral("+ task "));
        open(note);
        QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
        const qint64 rowBehind = ms(pass) + ms(EditorViewModel::longestSyncWait) + 2 * keyApart;
        std::vector<std::pair<qint64, QString>> typed{{-1, editor->text()}};
        const auto typedBy = [&](qint64 at) {
            QString text;
            for (const auto &[when, after] : typed)
                text = when <= at ? after : text;
            return text;
        };
        // When the job in flight started, on the manual clock.
        std::optional<qint64> jobStarted;
        QString stored = row(note).rawText;
        qint64 now = 0;
        for (int key = 0; key < 80; ++key) {
            editor->setText(editor->text() + QChar(QLatin1Char('a' + key % 26)));
            typed.push_back({now, editor->text()});
            delays.advance(double(keyApart) / 1000.0);
            now += keyApart;
            if (!jobStarted && jobs.pending())
                jobStarted = now;
            // The job ends once its pass has passed; the next one may start
            // at its end.
            while (jobStarted && now - *jobStarted >= ms(pass)) {
                const qsizetype ended = synced.count();
                ASSERT_TRUE(jobs.runNext());
                ASSERT_TRUE(QTest::qWaitFor([&] { return synced.count() > ended; }, 10000));
                jobStarted = jobs.pending() ? std::optional(now) : std::nullopt;
            }
            SCOPED_TRACE(now);
            const QString nowStored = row(note).rawText;
            ASSERT_TRUE(editor->text().startsWith(nowStored)) << "the row holds a text never shown";
            ASSERT_GE(nowStored.size(), stored.size()) << "an older text landed after a newer one";
            ASSERT_GE(nowStored.size(), typedBy(now - rowBehind).size());
            stored = nowStored;
        }
        // The pause: the job in flight, then the one of the last key.
        delays.advance(EditorViewModel::syncDelay);
        while (jobs.pending()) {
            const qsizetype ended = synced.count();
            jobs.runNext();
            ASSERT_TRUE(QTest::qWaitFor([&] { return synced.count() > ended; }, 10000));
        }
        EXPECT_EQ(row(note).rawText, editor->text());
        EXPECT_EQ(itemContents(note), QStringList({QStringLiteral("task:") + editor->text().mid(2)}));
        EXPECT_EQ(editor->lastProcessedText(), editor->text());
    }
}

// A job superseded by a text taken back to the one loaded stores that text
// alone, the row's items still those of the text the job before stored: a
// flush right then stores them, though the text equals the one loaded.
TEST_F(EditorFixture, ATextStoredAloneGetsItsItemsAtTheFlush)
{
    ManualClock clock;
    ManualDelayScheduler delays(clock);
    ManualJobRunner jobs;
    editor = std::make_unique<EditorViewModel>(*context, nullptr, delays, &jobs);
    const auto dropEditor = qScopeGuard([&] { editor.reset(); });
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ zero"));
    open(note);
    QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
    editor->setText(QStringLiteral("+ one"));
    delays.advance(EditorViewModel::syncDelay);
    ASSERT_TRUE(jobs.runNext());
    ASSERT_TRUE(synced.wait(10000));
    ASSERT_EQ(itemContents(note), QStringList({QStringLiteral("task:one")}));

    editor->setText(QStringLiteral("+ two"));
    delays.advance(EditorViewModel::syncDelay);
    ASSERT_EQ(jobs.pending(), 1);
    // Taken back while that job runs: its store gives way to this text.
    editor->setText(QStringLiteral("+ zero"));
    delays.advance(EditorViewModel::syncDelay);
    EXPECT_TRUE(editor->flush());
    EXPECT_EQ(row(note).rawText, QStringLiteral("+ zero"));
    EXPECT_EQ(itemContents(note), QStringList({QStringLiteral("task:zero")}));
}

// Keys into the title 150 ms apart for 6 s, never pausing for the title's
// delay: the row's title follows within a longest wait (and a key), and the
// note's one vault file goes by it, as a kill at any moment would leave
// them. The pause at the end stores the last key.
TEST_F(EditorFixture, ATitleTypedWithoutAPauseReachesTheRowAndTheFileName)
{
    ManualClock clock;
    ManualDelayScheduler delays(clock);
    editor = std::make_unique<EditorViewModel>(*context, nullptr, delays);
    const auto dropEditor = qScopeGuard([&] { editor.reset(); });
    const Note note = makeNote(QStringLiteral("Old"), QStringLiteral("the text"));
    open(note);
    constexpr qint64 keyApart = 150;
    const qint64 titleBehind = qint64(EditorViewModel::longestSyncWait * 1000) + keyApart;
    std::vector<std::pair<qint64, QString>> typed{{-1, QStringLiteral("Old")}};
    qint64 now = 0;
    QString title = QStringLiteral("New ");
    for (int key = 0; key < 40; ++key) {
        title += QChar(QLatin1Char('a' + key % 26));
        editor->setNoteTitle(title);
        typed.push_back({now, title});
        delays.advance(double(keyApart) / 1000.0);
        now += keyApart;
        SCOPED_TRACE(now);
        const QString stored = row(note).title;
        QString due;
        for (const auto &[when, after] : typed)
            due = when <= now - titleBehind ? after : due;
        ASSERT_TRUE(title.startsWith(stored) || stored == QStringLiteral("Old")) << qPrintable(stored);
        ASSERT_GE(stored.size(), due.size()) << qPrintable(stored);
        ASSERT_EQ(vaultNoteFiles(), QStringList({stored + QStringLiteral(".tessaly")}));
        ASSERT_EQ(vaultFile(stored), QByteArray("the text"));
    }
    delays.advance(EditorViewModel::titleSaveDelay);
    EXPECT_EQ(row(note).title, title);
    EXPECT_EQ(vaultNoteFiles(), QStringList({title + QStringLiteral(".tessaly")}));
}

// Typing goes on while a sync job holds the database at its store (a long
// note's store): the delayed vault write comes due meanwhile and the event
// loop does not wait for the database; the write lands once it is free,
// with the text the row holds.
TEST_F(EditorFixture, TheDelayedVaultWriteNeverWaitsForTheDatabaseOnTheMainThread)
{
    ManualClock clock;
    ManualDelayScheduler delays(clock);
    editor = std::make_unique<EditorViewModel>(*context, nullptr, delays);
    const auto dropEditor = qScopeGuard([&] { editor.reset(); });
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ one"));
    open(note);
    editor->setText(QStringLiteral("+ one\n+ two"));
    delays.advance(EditorViewModel::syncDelay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isSyncRunning(); }, 10000));
    ASSERT_TRUE(editor->isVaultWritePending());
    QSignalSpy written(editor.get(), &EditorViewModel::vaultWriteFinished);
    {
        // No event loop turns while it holds: what waits for the database
        // on the main thread would wait for the hold's end.
        DatabaseHold hold(*db);
        // Keys until the write came due; the sync of each second waits at
        // its store.
        QString text = editor->text();
        for (int key = 0; key < 20; ++key) {
            text += QLatin1Char('x');
            editor->setText(text);
            delays.advance(0.15);
        }
        ASSERT_TRUE(editor->isSyncRunning());
        EXPECT_TRUE(editor->isVaultWriteRunning());
        EXPECT_TRUE(hold.isHeld()) << "the main thread waited for the database";
    }
    ASSERT_TRUE(written.wait(10000));
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("+ one\n+ two"));
    EXPECT_TRUE(editor->flush());
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), editor->text().toUtf8());
}

// Another road renames or trashes the note after this editor last read its
// row, and the delayed write comes due before the row's news does: it
// writes nothing under the old name, which would bring back a file no live
// note has, and a renamed note's file gets the typed text within the
// delay all the same.
TEST_F(EditorFixture, ADelayedVaultWriteFollowsTheNoteRenamedOrTrashedElsewhere)
{
    for (const bool trash : {false, true}) {
        SCOPED_TRACE(trash ? "trashed" : "renamed");
        ManualClock clock;
        ManualDelayScheduler delays(clock);
        editor = std::make_unique<EditorViewModel>(*context, nullptr, delays);
        const auto dropEditor = qScopeGuard([&] { editor.reset(); });
        const QString title = trash ? QStringLiteral("Trashed") : QStringLiteral("Renamed");
        const QString renamed = title + QStringLiteral(" elsewhere");
        const Note note = makeNote(title, QStringLiteral("+ one"));
        open(note);
        editor->setText(QStringLiteral("+ one\n+ two"));
        delays.advance(EditorViewModel::syncDelay);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isSyncRunning(); }, 10000));
        ASSERT_TRUE(editor->isVaultWritePending());
        if (trash) {
            context->keeper().moveNoteFileToTrash(title);
            db->trashNote(*note.id, AppDatabase::trashDays);
        } else {
            db->changeNote(*note.id, [&](Note &row) { row.title = renamed; });
            context->keeper().moveNoteFiles([&](VaultManager &files) { files.renameNoteFile(title, renamed); });
        }
        // No event loop in between: the row's news waits.
        delays.advance(EditorViewModel::vaultWriteDelay);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVaultWriteRunning(); }, 10000));
        EXPECT_FALSE(QFileInfo::exists(vault->noteFilePath(title)));
        EXPECT_EQ(QFileInfo::exists(vault->noteFilePath(renamed)), !trash);
        EXPECT_EQ(QFileInfo::exists(vault->trashedNoteFilePath(title)), trash);
        // The skipped write is asked again, under the name the note has now.
        QCoreApplication::processEvents();
        EXPECT_EQ(editor->isVaultWritePending(), !trash);
        delays.advance(EditorViewModel::vaultWriteDelay);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVaultWriteRunning(); }, 10000));
        if (!trash) {
            EXPECT_EQ(vaultFile(renamed), QByteArray("+ one\n+ two"));
        }
        EXPECT_FALSE(QFileInfo::exists(vault->noteFilePath(title)));
    }
}

// Each case holds the database while a sync job of an older text waits at
// its store, then does what must wait for that job: the newest text ends up
// in the row, never the older one landing after it, and each note keeps its
// own text and items.
TEST_F(EditorFixture, WhatWaitsForASyncJobInFlightLandsAfterIt)
{
    enum class Then { flush, loadAnotherNote, reload, saveTitle, destroyModel };
    const struct {
        const char *what;
        Then then;
        const char *stored;
        // The text the editor's items are of at the end, and the sync
        // passes that ended meanwhile (the older text's job included).
        const char *processed;
        int syncPasses;
    } cases[] = {
        {"flush", Then::flush, "+ one\n+ newest", "+ one\n+ newest", 1},
        {"loading another note", Then::loadAnotherNote, "+ one\n+ newest", "+ other", 2},
        {"reload from the vault", Then::reload, "+ one\n+ from the file", "+ one\n+ from the file", 2},
        {"the title save", Then::saveTitle, "+ one\n+ newest", "+ one\n+ newest", 2},
        // The job's store completes; nothing is left to store the rest.
        {"destroying the model", Then::destroyModel, "+ one\n+ older", nullptr, 0},
    };
    const auto items = [](const QString &text) {
        QStringList list;
        for (const QString &line : text.split(QLatin1Char('\n')))
            list << QStringLiteral("task:") + line.mid(2);
        return list;
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString title = QStringLiteral("Note %1").arg(++round);
        const Note note = makeNote(title, QStringLiteral("+ one"));
        const Note other = makeNote(title + QStringLiteral(" other"), QStringLiteral("+ other"));
        open(note);
        runQueued(); // the row's observation reads before the hold
        QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
        {
            DatabaseHold hold(*db);
            editor->setText(QStringLiteral("+ one\n+ older"));
            // The job starts after its delay and then waits at its store.
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isSyncRunning(); }, 10000));
            ASSERT_EQ(synced.count(), 0);
            editor->setText(QStringLiteral("+ one\n+ newest"));
            // Each of these waits for the job on the main thread, which
            // cannot let the hold go then: it ends on its own a while after
            // the wait began. The title save begins only after its delay.
            hold.endAfter(c.then == Then::saveTitle ? std::chrono::seconds(3) : std::chrono::seconds(1));
            switch (c.then) {
            case Then::flush:
                ASSERT_TRUE(editor->flush());
                break;
            case Then::loadAnotherNote:
                editor->loadNote(other);
                break;
            case Then::reload:
                writeAsOtherProgram(title + QStringLiteral(".tessaly"), "+ one\n+ from the file");
                editor->reloadFromVault();
                break;
            case Then::saveTitle:
                // Its delay ends while the job still waits.
                editor->setNoteTitle(title + QStringLiteral(" renamed"));
                ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isTitleSavePending(); }, 10000));
                break;
            case Then::destroyModel:
                editor.reset();
                break;
            }
        }
        if (editor) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isSyncPending(); }, 10000));
        }
        runQueued(); // anything the job queued has run
        EXPECT_EQ(row(note).rawText, QString::fromUtf8(c.stored));
        EXPECT_EQ(itemContents(note), items(QString::fromUtf8(c.stored)));
        EXPECT_EQ(row(other).rawText, QStringLiteral("+ other"));
        if (c.then == Then::loadAnotherNote) {
            EXPECT_EQ(itemContents(other), QStringList({QStringLiteral("task:other")}));
        }
        if (c.then == Then::saveTitle) {
            EXPECT_EQ(row(note).title, title + QStringLiteral(" renamed"));
        }
        if (!editor) {
            editor = std::make_unique<EditorViewModel>(*context);
            continue;
        }
        EXPECT_EQ(editor->lastProcessedText(), QString::fromUtf8(c.processed));
        EXPECT_EQ(synced.count(), c.syncPasses);
    }
}

// Text typed while a job runs goes in one job after it, however many pauses
// it had; the results of the job's own text, outdated by then, are dropped.
TEST_F(EditorFixture, TextTypedWhileASyncJobRunsGoesInOneJobAfterIt)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ one"));
    open(note);
    runQueued();
    QStringList processedAtEachEnd;
    QObject::connect(editor.get(), &EditorViewModel::syncPassFinished, editor.get(),
                     [&] { processedAtEachEnd << editor->lastProcessedText(); });
    QList<QMap<int, bool>> resultsAtEachEnd;
    QObject::connect(editor.get(), &EditorViewModel::syncPassFinished, editor.get(),
                     [&] { resultsAtEachEnd << editor->completionResults(); });
    {
        // Held until the end of the block, however long its pauses take.
        DatabaseHold hold(*db);
        editor->setText(QStringLiteral("+ one\n- one"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isSyncRunning(); }, 10000));
        editor->setText(QStringLiteral("+ two\n- one"));
        // Its pass comes due while the job runs.
        ASSERT_TRUE(test::waitPastTimersDueWithin(msecs(EditorViewModel::syncDelay)));
        editor->setText(QStringLiteral("+ two\n- two"));
        ASSERT_TRUE(test::waitPastTimersDueWithin(msecs(EditorViewModel::syncDelay)));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isSyncPending(); }, 10000));
    runQueued();
    // The older texts' results never came: the load's (none) stood until the last job's.
    EXPECT_EQ(processedAtEachEnd, QStringList({QString(), QStringLiteral("+ two\n- two")}));
    EXPECT_EQ(resultsAtEachEnd, (QList<QMap<int, bool>>{{}, {{1, true}}}));
    EXPECT_EQ(row(note).rawText, QStringLiteral("+ two\n- two"));
    EXPECT_EQ(itemContents(note), QStringList({QStringLiteral("task:two"), QStringLiteral("completion:two")}));
}

TEST_F(EditorFixture, EqualValuesArmNothingAndLoadingArmsNoTitleSave)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("same"));
    editor->loadNote(note);
    EXPECT_TRUE(editor->isSyncPending()); // even though nothing changed
    EXPECT_FALSE(editor->isTitleSavePending());
    EXPECT_EQ(editor->loadedTitle(), QStringLiteral("Plan"));
    editor->flush();

    QSignalSpy textChanged(editor.get(), &EditorViewModel::textChanged);
    editor->setText(QStringLiteral("same"));
    editor->setNoteTitle(QStringLiteral("Plan"));
    editor->setPrefixMapping(PrefixMapping::defaults());
    EXPECT_FALSE(editor->isSyncPending());
    EXPECT_FALSE(editor->isTitleSavePending());
    EXPECT_EQ(textChanged.count(), 0);
}

TEST_F(EditorFixture, TitleEditRenamesTheVaultFilesAfterItsDelay)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("text"));
    NoteMeta meta;
    meta.isPinned = true;
    vault->writeMeta(QStringLiteral("Plan"), meta);
    open(note);
    QSignalSpy saved(editor.get(), &EditorViewModel::titleSaveFinished);

    editor->setNoteTitle(QStringLiteral("Groceries"));
    QElapsedTimer sinceEdit;
    sinceEdit.start();
    ASSERT_TRUE(saved.wait(10000));
    EXPECT_GE(sinceEdit.elapsed(), 390);
    EXPECT_EQ(row(note).title, QStringLiteral("Groceries"));
    EXPECT_EQ(vaultNoteFiles(), QStringList({QStringLiteral("Groceries.tessaly")}));
    EXPECT_EQ(vaultFile(QStringLiteral("Groceries")), QByteArray("text"));
    EXPECT_TRUE(QFileInfo::exists(vault->metaFilePath(QStringLiteral("Groceries"))));
    EXPECT_FALSE(QFileInfo::exists(vault->metaFilePath(QStringLiteral("Plan"))));
    EXPECT_FALSE(editor->isSyncPending()); // a title is no text edit

    // The later flush finds the files already moved and leaves them be.
    EXPECT_TRUE(editor->flush());
    EXPECT_EQ(vaultNoteFiles(), QStringList({QStringLiteral("Groceries.tessaly")}));
    EXPECT_EQ(editor->loadedTitle(), QStringLiteral("Groceries"));
}

// Renaming a note to the title of another note, by the debounced title save
// or by a flush, numbers the title instead of taking the other note's file.
static void renameOntoAnotherNote(EditorFixture &f, bool waitForTitleSave)
{
    const Note other = f.makeNote(QStringLiteral("Plan"), QStringLiteral("the other note"));
    const Note note = f.makeNote(QStringLiteral("Ideas"), QStringLiteral("mine"));
    f.open(note);

    f.editor->setNoteTitle(QStringLiteral("Plan"));
    if (waitForTitleSave) {
        QSignalSpy saved(f.editor.get(), &EditorViewModel::titleSaveFinished);
        ASSERT_TRUE(saved.wait(10000));
    }
    EXPECT_TRUE(f.editor->flush());

    EXPECT_EQ(f.row(note).title, QStringLiteral("Plan (2)"));
    EXPECT_EQ(f.row(other).title, QStringLiteral("Plan"));
    EXPECT_EQ(f.vaultFile(QStringLiteral("Plan")), QByteArray("the other note"));
    EXPECT_EQ(f.vaultFile(QStringLiteral("Plan (2)")), QByteArray("mine"));
    EXPECT_EQ(f.vaultNoteFiles(), QStringList({QStringLiteral("Plan (2).tessaly"), QStringLiteral("Plan.tessaly")}));
    EXPECT_EQ(f.editor->noteTitle(), QStringLiteral("Plan")); // the field keeps what was typed

    // A file no note owns yet is not taken over either.
    f.writeAsOtherProgram(QStringLiteral("Stray.tessaly"), "stray");
    f.editor->setNoteTitle(QStringLiteral("Stray"));
    EXPECT_TRUE(f.editor->flush());
    EXPECT_EQ(f.row(note).title, QStringLiteral("Stray (2)"));
    EXPECT_EQ(f.vaultFile(QStringLiteral("Stray")), QByteArray("stray"));
    EXPECT_EQ(f.vaultFile(QStringLiteral("Stray (2)")), QByteArray("mine"));
    EXPECT_EQ(f.vaultFile(QStringLiteral("Plan")), QByteArray("the other note"));
}

TEST_F(EditorFixture, RenamingOntoAnotherNotesTitleByTitleSaveKeepsThatNotesFile)
{
    renameOntoAnotherNote(*this, true);
}

TEST_F(EditorFixture, RenamingOntoAnotherNotesTitleByFlushKeepsThatNotesFile)
{
    renameOntoAnotherNote(*this, false);
}

TEST_F(EditorFixture, BlankTitleGivesOneVaultFileForEveryWrite)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("text"));
    open(note);
    QSignalSpy saved(editor.get(), &EditorViewModel::titleSaveFinished);
    QSignalSpy written(editor.get(), &EditorViewModel::vaultWriteFinished);

    editor->setNoteTitle(QStringLiteral("  \n"));
    editor->setText(QStringLiteral("new text"));
    ASSERT_TRUE(saved.wait(10000));
    ASSERT_TRUE(written.wait(10000)); // the debounced vault write
    const QString dateTitle = defaultNoteTitle();
    EXPECT_EQ(row(note).title, dateTitle);
    EXPECT_EQ(vaultNoteFiles(), QStringList({dateTitle + QStringLiteral(".tessaly")}));
    EXPECT_EQ(vaultFile(dateTitle), QByteArray("new text"));

    editor->setText(QStringLiteral("newer"));
    EXPECT_TRUE(editor->flush());
    editor->setExternallyModified(true);
    editor->setText(QStringLiteral("newest"));
    editor->dismissExternalChange();
    EXPECT_EQ(vaultNoteFiles(), QStringList({dateTitle + QStringLiteral(".tessaly")}));
    EXPECT_EQ(vaultFile(dateTitle), QByteArray("newest"));
    EXPECT_EQ(editor->noteTitle(), QStringLiteral("  \n"));
}

TEST_F(EditorFixture, SwitchingNotesFlushesThePreviousNoteAtOnce)
{
    const Note first = makeNote(QStringLiteral("First"), QStringLiteral("one"));
    const Note second = makeNote(QStringLiteral("Second"), QStringLiteral("+ two"));
    open(first);

    editor->setText(QStringLiteral("+ edited"));
    editor->setNoteTitle(QStringLiteral("First renamed"));
    editor->loadNote(second); // no waiting

    EXPECT_EQ(row(first).rawText, QStringLiteral("+ edited"));
    EXPECT_EQ(row(first).title, QStringLiteral("First renamed"));
    EXPECT_EQ(itemContents(first), QStringList({QStringLiteral("task:edited")}));
    EXPECT_EQ(vaultFile(QStringLiteral("First renamed")), QByteArray("+ edited"));
    EXPECT_FALSE(QFileInfo::exists(vault->noteFilePath(QStringLiteral("First"))));

    EXPECT_EQ(editor->noteId(), second.id);
    EXPECT_EQ(editor->text(), QStringLiteral("+ two"));
    EXPECT_EQ(editor->noteTitle(), QStringLiteral("Second"));
    EXPECT_EQ(editor->loadedText(), QStringLiteral("+ two"));
    EXPECT_FALSE(editor->isTitleSavePending());
    EXPECT_FALSE(editor->isVaultWritePending());
    EXPECT_TRUE(editor->isSyncPending());

    // The sync the load armed stores the second note (and stamps it).
    QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
    ASSERT_TRUE(synced.wait(10000));
    EXPECT_EQ(itemContents(second), QStringList({QStringLiteral("task:two")}));
    EXPECT_GT(row(second).updatedAt, second.updatedAt); // opening alone moves the update time
    EXPECT_EQ(row(first).rawText, QStringLiteral("+ edited"));
}

TEST_F(EditorFixture, QuittingWritesEditsStillWaitingForTheirDelay)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("old"));
    open(note);
    editor->setText(QStringLiteral("typed just before quitting"));
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(row(note).rawText, QStringLiteral("typed just before quitting"));
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("typed just before quitting"));
    EXPECT_FALSE(editor->isSyncPending());
}

// A note stored with its text alone and its items owed (a file opened with
// the program) is synced at its load, not after the typing pause: a quit
// right after finds its items stored. A note loaded again later waits for
// the pause as any other.
TEST_F(EditorFixture, ANoteOwingItsItemsIsSyncedAtItsLoad)
{
    const Note note = makeNote(QStringLiteral("Opened"), QStringLiteral("+ pack"));
    db->markItemsOwed(*note.id);
    editor->loadNote(note);
    EXPECT_TRUE(editor->isSyncRunning());
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(itemContents(note), QStringList{QStringLiteral("task:pack")});
    EXPECT_EQ(editor->lastProcessedText(), QStringLiteral("+ pack"));

    editor->loadNote(note);
    EXPECT_FALSE(editor->isSyncRunning());
    EXPECT_TRUE(editor->isSyncPending());
}

TEST_F(EditorFixture, ExternalChangeIsReloadedOrDismissed)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ mine"));
    open(note);
    startWatcher();
    QSignalSpy events(watcher.get(), &FileWatcher::onEvents);
    // The window's part: an outside change of the open note's file shows the banner.
    QObject::connect(watcher.get(), &FileWatcher::onEvents, editor.get(), [&](const Events &batch) {
        for (const FileWatcherEvent &event : batch) {
            if (event.kind == FileWatcherEvent::Kind::modified && event.title == VaultManager::fileName(row(note).title))
                editor->setExternallyModified(true);
        }
    });

    writeAsOtherProgram(QStringLiteral("Plan.tessaly"), "+ theirs\n+ more");
    EXPECT_EQ(nextBatch(events), Events({fileEvent(FileWatcherEvent::Kind::modified, QStringLiteral("Plan"))}));
    ASSERT_TRUE(editor->externallyModified());

    editor->reloadFromVault();
    EXPECT_FALSE(editor->externallyModified());
    EXPECT_EQ(editor->text(), QStringLiteral("+ theirs\n+ more"));
    EXPECT_EQ(editor->loadedText(), editor->text());
    EXPECT_EQ(row(note).rawText, editor->text());
    EXPECT_EQ(itemContents(note), QStringList({QStringLiteral("task:theirs"), QStringLiteral("task:more")}));
    EXPECT_EQ(editor->noteTitle(), QStringLiteral("Plan"));

    // Dismissing keeps the editor's text and writes it over theirs, unseen.
    writeAsOtherProgram(QStringLiteral("Plan.tessaly"), "+ theirs again");
    EXPECT_EQ(nextBatch(events), Events({fileEvent(FileWatcherEvent::Kind::modified, QStringLiteral("Plan"))}));
    ASSERT_TRUE(editor->externallyModified());
    editor->dismissExternalChange();
    EXPECT_FALSE(editor->externallyModified());
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("+ theirs\n+ more"));
    EXPECT_EQ(row(note).rawText, QStringLiteral("+ theirs\n+ more"));
    writeAsOtherProgram(QStringLiteral("Marker.tessaly"), "x");
    EXPECT_EQ(nextBatch(events), Events({fileEvent(FileWatcherEvent::Kind::added, QStringLiteral("Marker"))}));

    // A file that is no UTF-8 text gives nothing to reload: the banner
    // stays, and the editor keeps what was typed.
    writeAsOtherProgram(QStringLiteral("Plan.tessaly"), "\xff\xfe broken");
    editor->setExternallyModified(true);
    editor->setText(QStringLiteral("unsaved"));
    editor->reloadFromVault();
    EXPECT_TRUE(editor->externallyModified());
    EXPECT_EQ(editor->text(), QStringLiteral("unsaved"));
}

// The banner taken from another window of the note, which found the file
// deleted, answered here: Dismiss writes the file again, as it does where
// the banner was raised, and the banner goes only with the file written.
TEST_F(EditorFixture, DismissWritesAgainAFileDeletedUnderABannerTakenFromAnotherWindow)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ mine"));
    open(note);
    ASSERT_TRUE(QFile::remove(vault->noteFilePath(QStringLiteral("Plan"))));
    editor->setExternallyModified(true);
    editor->dismissExternalChange();
    EXPECT_FALSE(editor->externallyModified());
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("+ mine"));
}

TEST_F(EditorFixture, SaveReportsWhatWasWritten)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("old"));
    open(note);
    EXPECT_EQ(editor->save(), std::optional<bool>(true)); // nothing pending

    // A vault write that fails is a failed save, and is logged.
    editor->setText(QStringLiteral("new"));
    QFile::remove(vault->noteFilePath(QStringLiteral("Plan")));
    ASSERT_TRUE(QDir().mkdir(vault->noteFilePath(QStringLiteral("Plan"))));
    EXPECT_EQ(editor->save(), std::optional<bool>(false));
    EXPECT_EQ(row(note).rawText, QStringLiteral("new")); // the database still has it
    ASSERT_TRUE(QDir().rmdir(vault->noteFilePath(QStringLiteral("Plan"))));

    // So is a database write that fails.
    editor->setText(QStringLiteral("newer"));
    breakWrites(QStringLiteral("note"));
    QSignalSpy failed(editor.get(), &EditorViewModel::failed);
    EXPECT_EQ(editor->save(), std::optional<bool>(false));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(row(note).rawText, QStringLiteral("new"));
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("newer")); // the text is not lost
    EXPECT_EQ(editor->loadedText(), QStringLiteral("new")); // the next flush tries again
    repairWrites(QStringLiteral("note"));
    EXPECT_EQ(editor->save(), std::optional<bool>(true));
    EXPECT_EQ(row(note).rawText, QStringLiteral("newer"));
}

TEST_F(EditorFixture, SaveWithoutVaultUsesTheRememberedFile)
{
    context->setVault(nullptr);
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("old"));
    open(note);

    editor->setText(QStringLiteral("new"));
    EXPECT_EQ(editor->save(), std::nullopt); // ask for a file
    EXPECT_EQ(row(note).rawText, QStringLiteral("old")); // and write nothing
    EXPECT_TRUE(editor->isSyncPending());

    // A file remembered in another window is used here.
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    const QString file = dir.filePath(QStringLiteral("out/Plan.md"));
    EditorViewModel::recordExportPath(*settings, *note.id, QUrl::fromLocalFile(file));
    EXPECT_EQ(editor->exportFileURL(), QUrl::fromLocalFile(file));
    EXPECT_EQ(editor->save(), std::optional<bool>(true));
    EXPECT_EQ(row(note).rawText, QStringLiteral("new"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("new"));

    // Its folder deleted: flushed to the database, nothing on disk, false.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("out"))).removeRecursively());
    editor->setText(QStringLiteral("newer"));
    EXPECT_EQ(editor->save(), std::optional<bool>(false));
    EXPECT_EQ(row(note).rawText, QStringLiteral("newer"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out"))));
}

TEST_F(EditorFixture, VaultWriteAlsoRewritesTheRememberedFile)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("old"));
    const QString file = dir.filePath(QStringLiteral("Plan.md"));
    EditorViewModel::recordExportPath(*settings, *note.id, QUrl::fromLocalFile(file));
    open(note);
    QSignalSpy written(editor.get(), &EditorViewModel::vaultWriteFinished);
    editor->setText(QStringLiteral("+ new"));
    ASSERT_TRUE(written.wait(10000));
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), QByteArray("+ new"));
    exported.close();
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("+ new"));

    // Saving within the delays writes both files at once too.
    editor->setText(QStringLiteral("+ newer"));
    EXPECT_EQ(editor->save(), std::optional<bool>(true));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), QByteArray("+ newer"));
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("+ newer"));
    EXPECT_FALSE(editor->isVaultWritePending());
}

TEST_F(EditorFixture, FailedItemWriteIsWrittenAgainOnceTheDatabaseRecovers)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral(""));
    open(note);
    QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
    QSignalSpy written(editor.get(), &EditorViewModel::vaultWriteFinished);

    QSignalSpy failed(editor.get(), &EditorViewModel::failed);
    breakWrites(QStringLiteral("noteItem"));
    {
        LogCapture log(log::editorViewModel());
        editor->setText(QStringLiteral("+ task"));
        ASSERT_TRUE(synced.wait(10000));
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("Sync error: "))) << log.lines().front().toStdString();
    }
    EXPECT_TRUE(itemContents(note).isEmpty());
    // The file never holds a text the database lacks: a kill now must find
    // the file behind the database, never ahead of it.
    EXPECT_FALSE(editor->isVaultWritePending());
    ASSERT_EQ(failed.count(), 1) << "the delayed sync's failure reaches the window";
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("disk is broken")));

    // The store is tried again on its own once the database takes writes.
    repairWrites(QStringLiteral("noteItem"));
    ASSERT_TRUE(synced.wait(10000));
    EXPECT_EQ(itemContents(note), QStringList({QStringLiteral("task:task")}));
    ASSERT_TRUE(written.wait(10000));
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("+ task"));
}

// A long note's text goes into its row ahead of the sync, on its own: it is
// there even when the store of its items fails. A short one waits for the
// store of text and items together.
TEST_F(EditorFixture, ALongNotesTextIsStoredAheadOfItsItems)
{
    for (const bool isLong : {false, true}) {
        SCOPED_TRACE(isLong ? "long" : "short");
        const Note note = makeNote(isLong ? QStringLiteral("Long") : QStringLiteral("Short"), QStringLiteral("+ old"));
        open(note);
        QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
        QSignalSpy failed(editor.get(), &EditorViewModel::failed);
        const QString line = QStringLiteral("+ task\n");
        const QString text = isLong ? line.repeated(SyncWorker::textFirstLength / line.size() + 1) : line;
        breakWrites(QStringLiteral("noteItem"));
        {
            LogCapture log(log::editorViewModel());
            editor->setText(text);
            ASSERT_TRUE(synced.wait(10000));
            EXPECT_EQ(log.lines().size(), 1);
        }
        repairWrites(QStringLiteral("noteItem"));
        EXPECT_EQ(failed.count(), 1) << "the failed store of the items is reported";
        EXPECT_EQ(row(note).rawText, isLong ? text : QStringLiteral("+ old"));
        EXPECT_TRUE(itemContents(note).isEmpty());
        // The store is tried again on its own and lands. Waited for here:
        // left pending, the retry would re-arm the next note's sync in the
        // middle of its job, which then stores nothing.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !editor->isSyncPending() && row(note).rawText == text && !itemContents(note).isEmpty();
        }, 10000));
    }
}

TEST_F(EditorFixture, SettingsShapeEverySync)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ a\n= 1+1\n* b"));
    QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
    editor->loadNote(note);
    ASSERT_TRUE(synced.wait(10000));
    // Math is off by default: its line is plain text.
    EXPECT_EQ(itemContents(note), QStringList({QStringLiteral("task:a"), QStringLiteral("plainText:= 1+1"),
                                               QStringLiteral("bullet:b")}));

    settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[\"task\"]"));
    editor->scheduleSync();
    ASSERT_TRUE(synced.wait(10000));
    EXPECT_EQ(itemContents(note), QStringList({QStringLiteral("plainText:+ a"), QStringLiteral("math:1+1"),
                                               QStringLiteral("bullet:b")}));

    // Another mapping replaces the engine and rewrites the items of the same text.
    PrefixMapping mapping = PrefixMapping::defaults();
    ASSERT_TRUE(mapping.setPrefix(QStringLiteral("|"), ItemType::bullet));
    editor->setPrefixMapping(mapping);
    ASSERT_TRUE(synced.wait(10000));
    EXPECT_EQ(itemContents(note), QStringList({QStringLiteral("plainText:+ a"), QStringLiteral("math:1+1"),
                                               QStringLiteral("plainText:* b")}));
}

TEST_F(EditorFixture, WithoutANoteNothingIsWritten)
{
    QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
    editor->setText(QStringLiteral("no note"));
    editor->setNoteTitle(QStringLiteral("Nothing"));
    EXPECT_TRUE(editor->flush());
    editor->scheduleSync();
    ASSERT_TRUE(test::waitPastTimersDueWithin(std::chrono::milliseconds(400))); // its delay is over
    EXPECT_EQ(synced.count(), 0);
    EXPECT_FALSE(editor->isVaultWritePending());
    EXPECT_TRUE(vaultNoteFiles().isEmpty());
    EXPECT_EQ(editor->save(), std::optional<bool>(true)); // a vault, nothing to write
}

TEST_F(EditorFixture, DeletedNoteGetsNoVaultFileBack)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("text"));
    open(note);
    editor->setText(QStringLiteral("typed"));
    db->trashNote(*note.id, 30);
    vault->moveToTrash(QStringLiteral("Plan"));
    editor->flush();
    EXPECT_TRUE(vaultNoteFiles().isEmpty());
    EXPECT_EQ(row(note).rawText, QStringLiteral("typed")); // kept with the note in the trash
}

TEST_F(EditorFixture, FailedTitleSaveMovesTheVaultFilesBack)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("text"));
    open(note);
    QSignalSpy failed(editor.get(), &EditorViewModel::failed);
    breakWrites(QStringLiteral("note"));
    editor->setNoteTitle(QStringLiteral("Renamed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isTitleSavePending(); }, 10000));
    EXPECT_EQ(row(note).title, QStringLiteral("Plan"));
    EXPECT_EQ(vaultNoteFiles(), QStringList({QStringLiteral("Plan.tessaly")}));
    EXPECT_EQ(failed.count(), 1) << "the delayed title save's failure reaches the window";

    // The flush fails alike, and keeps the files where the row says.
    EXPECT_FALSE(editor->flush());
    EXPECT_EQ(vaultNoteFiles(), QStringList({QStringLiteral("Plan.tessaly")}));
    EXPECT_EQ(editor->loadedTitle(), QStringLiteral("Plan"));

    repairWrites(QStringLiteral("note"));
    EXPECT_TRUE(editor->flush());
    EXPECT_EQ(row(note).title, QStringLiteral("Renamed"));
    EXPECT_EQ(vaultNoteFiles(), QStringList({QStringLiteral("Renamed.tessaly")}));
    EXPECT_EQ(vaultFile(QStringLiteral("Renamed")), QByteArray("text"));
}

// Edits that the delayed sync or title save already stored, then took back
// before the next flush: the flush must store the taken-back state, even
// though it equals what was loaded.
TEST_F(EditorFixture, TakingBackAnEditAlreadyStoredIsFlushed)
{
    const Note first = makeNote(QStringLiteral("Plan"), QStringLiteral("+ one"));
    const Note second = makeNote(QStringLiteral("Other"), QStringLiteral("two"));
    open(first);

    QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
    editor->setText(QStringLiteral("+ one\n+ typo"));
    ASSERT_TRUE(synced.wait(10000));
    ASSERT_EQ(row(first).rawText, QStringLiteral("+ one\n+ typo"));
    QSignalSpy titled(editor.get(), &EditorViewModel::titleSaveFinished);
    editor->setNoteTitle(QStringLiteral("Plans"));
    ASSERT_TRUE(titled.wait(10000));
    ASSERT_EQ(row(first).title, QStringLiteral("Plans"));

    editor->setText(QStringLiteral("+ one"));
    editor->setNoteTitle(QStringLiteral("Plan"));
    editor->loadNote(second); // no waiting

    EXPECT_EQ(row(first).rawText, QStringLiteral("+ one"));
    EXPECT_EQ(itemContents(first), QStringList({QStringLiteral("task:one")}));
    EXPECT_EQ(row(first).title, QStringLiteral("Plan"));
    EXPECT_EQ(vaultNoteFiles(), QStringList({QStringLiteral("Other.tessaly"), QStringLiteral("Plan.tessaly")}));
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("+ one"));
}

// A vault write that failed is not forgotten: the next save tries it again
// and reports failure for as long as the file cannot be written.
TEST_F(EditorFixture, FailedVaultWriteIsRetriedBySave)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("old"));
    open(note);
    editor->setText(QStringLiteral("new"));
    QFile::remove(vault->noteFilePath(QStringLiteral("Plan")));
    ASSERT_TRUE(QDir().mkdir(vault->noteFilePath(QStringLiteral("Plan"))));
    QSignalSpy failed(editor.get(), &EditorViewModel::failed);
    EXPECT_EQ(editor->save(), std::optional<bool>(false));
    EXPECT_EQ(editor->save(), std::optional<bool>(false)); // still not in the vault
    EXPECT_EQ(failed.count(), 2);

    ASSERT_TRUE(QDir().rmdir(vault->noteFilePath(QStringLiteral("Plan"))));
    EXPECT_EQ(editor->save(), std::optional<bool>(true));
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("new"));
}

// Another program's change of the open note's file must outlive the delayed
// vault write, whether the banner already asks whether to reload it or the
// watcher has not told the window yet (the write would destroy the change,
// and the watcher would then take the file for the editor's own write and
// never report it): "Reload" must find it.
TEST_F(EditorFixture, DelayedVaultWriteKeepsAnExternalChangeUntilTheUserChooses)
{
    QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
    QSignalSpy written(editor.get(), &EditorViewModel::vaultWriteFinished);
    QString title;
    for (const bool reported : {true, false}) {
        title = reported ? QStringLiteral("Reported") : QStringLiteral("Unreported");
        SCOPED_TRACE(title.toStdString());
        const Note note = makeNote(title, QStringLiteral("old"));
        open(note);
        editor->setText(QStringLiteral("mine"));
        ASSERT_TRUE(synced.wait(10000));
        writeAsOtherProgram(title + QStringLiteral(".tessaly"), "theirs");
        if (reported)
            editor->setExternallyModified(true); // the window's part

        ASSERT_TRUE(written.wait(10000));
        EXPECT_EQ(vaultFile(title), QByteArray("theirs"));
        EXPECT_EQ(row(note).rawText, QStringLiteral("mine"));
        EXPECT_TRUE(editor->externallyModified());

        editor->reloadFromVault();
        EXPECT_EQ(editor->text(), QStringLiteral("theirs"));
        EXPECT_EQ(row(note).rawText, QStringLiteral("theirs"));
    }
    // Reloaded, the file is the editor's again: the next write goes through.
    editor->setText(QStringLiteral("after"));
    ASSERT_TRUE(written.wait(10000));
    EXPECT_EQ(vaultFile(title), QByteArray("after"));
}

// Two windows on one note: what one stores reaches the other, shown at once
// when nothing was typed there since, else raising its banner; the line the
// other window stored is never dropped without a copy.
TEST_F(EditorFixture, WhatAnotherWindowStoresReachesThisOne)
{
    auto otherVault = std::make_shared<VaultManager>(vaultPath(), std::make_shared<WriteEchoTracker>());
    WindowContext otherContext(*db, *settings);
    otherContext.setVault(otherVault);
    EditorViewModel other(otherContext);

    for (const bool typedHere : {false, true}) {
        SCOPED_TRACE(typedHere ? "typed here meanwhile" : "nothing typed here");
        const QString title = typedHere ? QStringLiteral("Typed") : QStringLiteral("Quiet");
        const Note note = makeNote(title, QStringLiteral("+ one"));
        open(note);
        other.loadNote(note);
        other.flush();
        if (typedHere)
            editor->setText(QStringLiteral("+ one\n+ mine"));

        other.setText(QStringLiteral("+ one\n+ theirs"));
        ASSERT_TRUE(other.flush());
        ASSERT_EQ(vaultFile(title), QByteArray("+ one\n+ theirs"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return editor->externallyModified() || editor->text() == other.text(); }, 10000));
        EXPECT_EQ(editor->externallyModified(), typedHere);
        if (!typedHere) {
            EXPECT_EQ(editor->text(), QStringLiteral("+ one\n+ theirs"));
            editor->setText(editor->text() + QStringLiteral("\n+ after"));
            ASSERT_TRUE(editor->flush());
            EXPECT_EQ(row(note).rawText, QStringLiteral("+ one\n+ theirs\n+ after"));
            EXPECT_EQ(vaultFile(title), QByteArray("+ one\n+ theirs\n+ after"));
            EXPECT_FALSE(other.externallyModified());
        } else {
            // Quitting writes this window's text; the other's is kept.
            ASSERT_TRUE(editor->flush());
            EXPECT_EQ(vaultFile(title), QByteArray("+ one\n+ mine"));
            const std::optional<Note> kept = db->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)"));
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->rawText, QStringLiteral("+ one\n+ theirs"));
        }
    }
}

// Two windows show a note; the other window's sync job of an older text is
// still in flight when that window takes the newer text typed here, and
// this window shows the note anew (after storing the newer text, as a
// reload does), or shows another note and comes back. Whenever that job
// ends, the keys typed here stay, in this window and in the row once both
// are stored.
TEST_F(EditorFixture, AnOlderStoreOfAnotherWindowInFlightWhenTheNoteIsShownAgainTakesNoKeyBack)
{
    ManualClock clock;
    ManualDelayScheduler delays(clock);
    for (const bool viaAnotherNote : {false, true}) {
        SCOPED_TRACE(viaAnotherNote ? "back from another note" : "shown anew");
        ManualJobRunner hereJobs;
        ManualJobRunner thereJobs;
        EditorViewModel here(*context, nullptr, delays, &hereJobs);
        auto otherVault = std::make_shared<VaultManager>(vaultPath(), std::make_shared<WriteEchoTracker>());
        WindowContext otherContext(*db, *settings);
        otherContext.setVault(otherVault);
        EditorViewModel there(otherContext, nullptr, delays, &thereJobs);

        const QString title = viaAnotherNote ? QStringLiteral("Plan 2") : QStringLiteral("Plan");
        const Note note = makeNote(title, QStringLiteral("+ one"));
        const Note another = makeNote(title + QStringLiteral(" elsewhere"), QStringLiteral("+ else"));
        for (EditorViewModel *editor : {&here, &there}) {
            editor->loadNote(note);
            ASSERT_TRUE(editor->flush());
        }
        // Typed there and passed on here, as the keeper passes it; its job
        // starts after the typing pause and stays in flight.
        const QString older = QStringLiteral("+ one\n+ typed there");
        there.setText(older);
        here.takeTextOfOtherEditor(older);
        delays.advance(1);
        ASSERT_EQ(thereJobs.pending(), 1);
        const QString newer = older + QStringLiteral("\n+ typed here");
        here.setText(newer);
        there.takeTextOfOtherEditor(newer);

        // Its text stored first, then read back.
        ASSERT_TRUE(here.flush());
        if (viaAnotherNote)
            here.loadNote(another);
        here.loadNote(row(note));
        ASSERT_EQ(here.text(), newer);

        thereJobs.runNext();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(row(note).rawText, newer);
        // The row as the note's observation brings it.
        here.takeStoredNote(row(note));
        EXPECT_EQ(here.text(), newer);
        EXPECT_FALSE(here.externallyModified());

        // Typed on here, into what this window shows.
        here.setText(here.text() + QStringLiteral("\n+ after"));
        there.takeTextOfOtherEditor(here.text());
        ASSERT_TRUE(here.flush());
        ASSERT_TRUE(there.flush());
        const QString last = newer + QStringLiteral("\n+ after");
        EXPECT_EQ(row(note).rawText, last);
        EXPECT_EQ(vaultFile(title), last.toUtf8());
    }
}

// A window may show its note anew from a row read before it stored what
// was typed (the note selected again after the list's selection went
// away): the load shows that older row, and the row's next delivery brings
// the typing back, taken as the row's newer text.
TEST_F(EditorFixture, ANoteShownAgainFromARowReadBeforeItsFlushTakesItsTypingBackFromTheRow)
{
    ManualClock clock;
    ManualDelayScheduler delays(clock);
    ManualJobRunner jobs;
    EditorViewModel here(*context, nullptr, delays, &jobs);
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ one"));
    here.loadNote(note);
    ASSERT_TRUE(here.flush());

    const QString typed = QStringLiteral("+ one\n+ typed");
    here.setText(typed);
    here.loadNote(row(note));
    ASSERT_EQ(row(note).rawText, typed);
    here.takeStoredNote(row(note));
    EXPECT_EQ(here.text(), typed);
    EXPECT_FALSE(here.externallyModified());

    here.setText(here.text() + QStringLiteral("\n+ after"));
    ASSERT_TRUE(here.flush());
    EXPECT_EQ(row(note).rawText, typed + QStringLiteral("\n+ after"));
}

// Another window's editor of the note passes on every key it takes, and
// stores now and then; this editor knows that editor's texts only so far
// back. The note's observation brings the row again at any write of the
// notes, long after that store: a row seen already is no news, and raises
// no banner however many keys came since.
TEST_F(EditorFixture, ARowSeenAlreadyIsNoNewsHoweverManyKeysCameSince)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ one"));
    open(note);
    QString text = QStringLiteral("+ one\n+ stored by the other window");
    editor->takeTextOfOtherEditor(text);
    ASSERT_TRUE(db->updateNote(*note.id, [&](Note &stored) {
        stored.rawText = text;
        return QList<NoteItem>();
    }));
    const Note stored = row(note);
    editor->takeStoredNote(stored);
    ASSERT_FALSE(editor->externallyModified());

    // Typed key by key there since, none of it stored yet.
    for (int key = 0; key < 1000; ++key) {
        const NoteEdit edit{text.size(), 0, QStringLiteral("k"), NoteEdit::Step::joins};
        text += QStringLiteral("k");
        editor->takeEditOfOtherEditor(edit, text);
    }
    editor->takeStoredNote(stored);
    EXPECT_FALSE(editor->externallyModified());
    EXPECT_EQ(editor->text(), text);
}

// An editor that shares the views' text takes a row of the note's last
// store through the gate for no news, however long ago it passed that text
// on; a row another road stored since (the bus, another copy of the
// program) holds another text, and is news: with keys typed here since,
// the banner asks rather than store them over it.
TEST_F(EditorFixture, ARowAnotherRoadStoredAfterTheViewsLastStoreIsNews)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ one"));
    open(note);
    const QString shared = QStringLiteral("+ one\n+ from the other window");
    editor->takeTextOfOtherEditor(shared);
    ASSERT_TRUE(editor->flush());
    editor->setText(shared + QStringLiteral("\n+ typed here"));
    editor->takeStoredNote(row(note));
    ASSERT_FALSE(editor->externallyModified());

    ASSERT_TRUE(db->updateNote(*note.id, [&](Note &stored) {
        stored.rawText = shared + QStringLiteral("\n+ from the bus");
        return QList<NoteItem>();
    }));
    editor->takeStoredNote(row(note));
    EXPECT_TRUE(editor->externallyModified());
    EXPECT_EQ(editor->text(), shared + QStringLiteral("\n+ typed here"));
}

// Two windows on one note: the first has a store of an older text still to
// land and a key typed since; the second comes to the note then, and Save
// there stores the newer text first. The older store, asked for before the
// Save's, no longer lands: the row keeps the newer text, and no window
// raises a banner or drops a key.
TEST_F(EditorFixture, AnOlderStoreOfAnotherWindowInFlightAtASaveHereNeverLandsAfterIt)
{
    ManualClock clock;
    ManualDelayScheduler delays(clock);
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ one"));
    TextWindow first(*context, delays);
    TextWindow second(*context, delays);
    first.show(note);
    ASSERT_TRUE(first.editor.flush());
    const QString older = QStringLiteral("+ one\n+ older");
    first.editor.setText(older);
    delays.advance(EditorViewModel::syncDelay);
    ASSERT_EQ(first.syncJobs.pending(), 1);
    const QString newer = older + QStringLiteral("\n+ newer");
    first.editor.setText(newer);

    second.show(row(note));
    ASSERT_EQ(second.editor.text(), newer);
    ASSERT_EQ(second.editor.save(), std::optional(true));
    ASSERT_TRUE(first.syncJobs.runNext());
    const Note landed = row(note);
    ASSERT_EQ(landed.rawText, newer);
    // As the note's observation brings the row to each window.
    second.editor.takeStoredNote(landed);
    first.editor.takeStoredNote(landed);
    EXPECT_EQ(second.editor.text(), newer);
    EXPECT_FALSE(second.editor.externallyModified());
    EXPECT_FALSE(first.editor.externallyModified());

    const QString last = typeLineInBoth(second, first, note, QStringLiteral("+ second"));
    EXPECT_EQ(last, newer + QStringLiteral("\n+ second"));
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), last.toUtf8());
}

// A window following another's typing leaves the row to that window's
// editor; a row another road stored (a vault pass took another program's
// text) reaches it all the same, whichever window hears of the row first,
// and a key typed there keeps that text.
TEST_F(EditorFixture, ARowAnotherRoadStoredReachesTheWindowFollowingAnothersTyping)
{
    ManualClock clock;
    ManualDelayScheduler delays(clock);
    for (const bool followerFirst : {true, false}) {
        SCOPED_TRACE(followerFirst ? "the following window hears first" : "the storing window hears first");
        const Note note = makeNote(followerFirst ? QStringLiteral("Plan") : QStringLiteral("Plan 2"),
                                   QStringLiteral("+ one"));
        TextWindow first(*context, delays);
        TextWindow second(*context, delays);
        first.show(note);
        second.show(row(note));
        first.editor.setText(QStringLiteral("+ one\n+ typed"));
        ASSERT_EQ(second.editor.text(), QStringLiteral("+ one\n+ typed"));
        ASSERT_TRUE(first.editor.flush());
        ASSERT_TRUE(second.editor.flush());

        const QString theirs = QStringLiteral("+ one\n+ typed\n+ theirs");
        const std::optional<Note> stored = db->saveNoteText(*note.id, theirs, nullptr);
        ASSERT_TRUE(stored);
        if (followerFirst)
            second.editor.takeStoredNote(*stored);
        first.editor.takeStoredNote(*stored);
        if (!followerFirst)
            second.editor.takeStoredNote(*stored);
        EXPECT_EQ(first.editor.text(), theirs);
        EXPECT_EQ(second.editor.text(), theirs);
        EXPECT_FALSE(first.editor.externallyModified());
        EXPECT_FALSE(second.editor.externallyModified());

        EXPECT_EQ(typeLineInBoth(second, first, note, QStringLiteral("+ second")),
                  theirs + QStringLiteral("\n+ second"));
    }
}

// Two windows on one note: the view that typed last stores the note and
// arms its one delayed file write; the view that stored before drops the
// write it had armed, and judges no row another road stored: it takes the
// row from the storing window, which passes on what it took. When the
// storing window leaves, the other stores, and stores its text at once,
// never having seen it stored.
TEST_F(EditorFixture, OnlyTheWindowThatTypedLastStoresArmsTheWriteAndJudgesARow)
{
    ManualClock clock;
    ManualDelayScheduler delays(clock);
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ one"));
    const Note another = makeNote(QStringLiteral("Plan elsewhere"), QStringLiteral("+ else"));
    TextWindow first(*context, delays);
    TextWindow second(*context, delays);
    first.show(note);
    second.show(row(note));
    const auto settle = [&] {
        delays.advance(EditorViewModel::syncDelay);
        while (first.syncJobs.runNext() || second.syncJobs.runNext()) {
        }
        runQueued();
    };
    settle();
    ASSERT_TRUE(first.editor.storesNote());
    ASSERT_FALSE(second.editor.storesNote());

    first.editor.setText(QStringLiteral("+ one\n+ first"));
    settle();
    EXPECT_TRUE(first.editor.isVaultWritePending());
    EXPECT_FALSE(second.editor.isVaultWritePending());

    // Typed in the second window: it stores from now on, and the first
    // window's write goes; the second's is armed once its store landed.
    const QString typed = QStringLiteral("+ one\n+ first\n+ second");
    second.editor.setText(typed);
    EXPECT_TRUE(second.editor.storesNote());
    EXPECT_FALSE(first.editor.storesNote());
    EXPECT_FALSE(first.editor.isVaultWritePending());
    settle();
    EXPECT_EQ(row(note).rawText, typed);
    EXPECT_TRUE(second.editor.isVaultWritePending());
    EXPECT_FALSE(first.editor.isVaultWritePending());

    // A vault pass stores another text; the window that follows hears of
    // it first and leaves it to the storing one.
    const QString theirs = typed + QStringLiteral("\n+ theirs");
    const std::optional<Note> stored = db->saveNoteText(*note.id, theirs, nullptr);
    ASSERT_TRUE(stored);
    first.editor.takeStoredNote(*stored);
    EXPECT_EQ(first.editor.text(), typed);
    second.editor.takeStoredNote(*stored);
    EXPECT_EQ(second.editor.text(), theirs);
    EXPECT_EQ(first.editor.text(), theirs);
    EXPECT_FALSE(first.editor.externallyModified() || second.editor.externallyModified());

    // The storing window shows another note, having flushed; the first
    // stores the text it shows again, as it never saw it stored.
    second.show(another);
    EXPECT_TRUE(first.editor.storesNote());
    EXPECT_TRUE(first.editor.isSyncPending());
}

// Every road that writes the editor's text over a file another program
// changed (quitting or switching notes, Dismiss, Save) first keeps that
// program's text as a note in the trash; the editor's own older text is
// written over without a copy.
TEST_F(EditorFixture, WritingOverAnotherProgramsTextKeepsItInTheTrash)
{
    const struct {
        const char *road;
        std::function<void(EditorViewModel &)> write;
    } roads[] = {
        {"flush", [](EditorViewModel &e) { EXPECT_TRUE(e.flush()); }},
        {"dismiss", [](EditorViewModel &e) { e.dismissExternalChange(); }},
        {"save", [](EditorViewModel &e) { EXPECT_EQ(e.save(), std::optional<bool>(true)); }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        const QString title = QStringLiteral("Plan ") + QString::fromLatin1(road.road);
        const Note note = makeNote(title, QStringLiteral("+ ours"));
        open(note);
        editor->setText(QStringLiteral("+ ours, typed"));
        writeAsOtherProgram(title + QStringLiteral(".tessaly"), "+ theirs");
        editor->setExternallyModified(true); // the window's part, from the watcher

        road.write(*editor);
        EXPECT_EQ(vaultFile(title), QByteArray("+ ours, typed"));
        const std::optional<Note> kept = db->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)"));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->rawText, QStringLiteral("+ theirs"));
        EXPECT_TRUE(kept->deletedAt);
    }

    // The file holds an older text of the editor's own: no copy.
    const Note own = makeNote(QStringLiteral("Own"), QStringLiteral("+ v1"));
    open(own);
    editor->setText(QStringLiteral("+ v2"));
    EXPECT_TRUE(editor->flush());
    EXPECT_EQ(vaultFile(QStringLiteral("Own")), QByteArray("+ v2"));
    EXPECT_FALSE(db->fetchNoteByTitle(QStringLiteral("Own (changed on disk)")));
}

// Another program's text over the text limit cannot be kept as a copy: it
// is never written over, whichever road the write takes.
TEST_F(EditorFixture, AnotherProgramsTextTooLargeToKeepIsNeverWrittenOver)
{
    const QByteArray theirs = QByteArray("\n").repeated(TextLimit::maximumLines + 1);
    const struct {
        const char *road;
        std::function<void(EditorViewModel &)> write;
    } roads[] = {
        {"flush", [](EditorViewModel &e) { e.flush(); }},
        {"dismiss", [](EditorViewModel &e) { e.dismissExternalChange(); }},
        {"save", [](EditorViewModel &e) { e.save(); }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        const QString title = QStringLiteral("Long ") + QString::fromLatin1(road.road);
        const Note note = makeNote(title, QStringLiteral("+ ours"));
        open(note);
        editor->setText(QStringLiteral("+ ours, typed"));
        writeAsOtherProgram(title + QStringLiteral(".tessaly"), theirs);
        editor->setExternallyModified(true);

        road.write(*editor);
        EXPECT_EQ(vaultFile(title), theirs);
        EXPECT_FALSE(db->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)")));
    }
}

// After a kill between the store of a typed line and the file's delayed
// write, the file holds an older text of the program's own. The vault's
// record of what the program wrote tells it from another program's text:
// the next write goes over it without a banner or a kept copy. Without the
// record the banner asks; the write the user then asks for keeps no copy
// either, as the note's text holds the file's whole.
TEST_F(EditorFixture, AnOlderTextOfAnEarlierRunIsTheNotesOwn)
{
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "recorded" : "no record");
        vault->setLedger(recorded ? std::make_shared<NoteFileLedger>(*db, vaultPath()) : nullptr);
        const QString title = recorded ? QStringLiteral("Recorded") : QStringLiteral("Unrecorded");
        Note note = makeNote(title, QStringLiteral("+ v1"));
        note.rawText = QStringLiteral("+ v1\n+ v2");
        db->saveNote(note); // the process ended here

        EditorViewModel restarted(*context);
        restarted.loadNote(note);
        QSignalSpy written(&restarted, &EditorViewModel::vaultWriteFinished);
        restarted.setText(QStringLiteral("+ v1\n+ v2\n+ v3"));
        ASSERT_TRUE(written.wait(10000));
        EXPECT_EQ(restarted.externallyModified(), !recorded);
        EXPECT_EQ(vaultFile(title), recorded ? QByteArray("+ v1\n+ v2\n+ v3") : QByteArray("+ v1"));
        ASSERT_TRUE(restarted.flush());
        EXPECT_FALSE(db->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)")));
        EXPECT_EQ(vaultFile(title), QByteArray("+ v1\n+ v2\n+ v3"));
    }
}

// The file holds the note's text behind a byte-order mark another program
// put there: the same text, so the delayed write goes through, no banner.
TEST_F(EditorFixture, DelayedVaultWriteTakesAByteOrderMarkForTheSameText)
{
    const Note note = makeNote(QStringLiteral("Marked"), QStringLiteral("old"));
    writeAsOtherProgram(QStringLiteral("Marked.tessaly"), "\xEF\xBB\xBFold");
    open(note);
    QSignalSpy written(editor.get(), &EditorViewModel::vaultWriteFinished);
    editor->setText(QStringLiteral("mine"));
    ASSERT_TRUE(written.wait(10000));
    EXPECT_FALSE(editor->externallyModified());
    EXPECT_EQ(vaultFile(QStringLiteral("Marked")), QByteArray("mine"));
}

// The delayed vault write runs with no one waiting for an answer: its
// failure must reach the window all the same.
TEST_F(EditorFixture, FailedDelayedVaultWriteIsReported)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("old"));
    open(note);
    QSignalSpy written(editor.get(), &EditorViewModel::vaultWriteFinished);
    QSignalSpy failed(editor.get(), &EditorViewModel::failed);
    QFile::remove(vault->noteFilePath(QStringLiteral("Plan")));
    ASSERT_TRUE(QDir().mkdir(vault->noteFilePath(QStringLiteral("Plan"))));
    editor->setText(QStringLiteral("new"));
    ASSERT_TRUE(written.wait(10000));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(vault->noteFilePath(QStringLiteral("Plan"))));
}

// A disk that stops taking writes (here: the file size limit, as on a full
// disk) must cost nothing typed: each delayed vault write fails, the window
// hears of it once, the file keeps its bytes and the database the text, and
// no "changed on disk" banner goes up, from the editor or from the watcher.
// Once the disk takes writes again, the next write brings the file up to date.
TEST_F(EditorFixture, DelayedVaultWriteThatTheDiskRefusesKeepsTheTextAndRaisesNoBanner)
{
    const QString title = QStringLiteral("Precious");
    const Note note = makeNote(title, QStringLiteral("old"));
    open(note);
    startWatcher();
    QSignalSpy events(watcher.get(), &FileWatcher::onEvents);
    QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
    QSignalSpy written(editor.get(), &EditorViewModel::vaultWriteFinished);
    QSignalSpy failed(editor.get(), &EditorViewModel::failed);

    QString text = QStringLiteral("# Precious\n");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        text += QStringLiteral("+ typed while the disk is full\n").repeated(8);
        editor->setText(text);
        ASSERT_TRUE(synced.wait(10000)); // stored before the disk fills up
        bool wrote = false;
        {
            FileSizeLimit limit(64);
            ASSERT_TRUE(limit.isActive());
            wrote = written.wait(10000);
        }
        ASSERT_TRUE(wrote);
        EXPECT_EQ(vaultFile(title), QByteArray("old"));
        EXPECT_EQ(row(note).rawText, text);
        EXPECT_FALSE(editor->externallyModified());
    }
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(vault->noteFilePath(title)));

    text += QStringLiteral("+ and after\n");
    editor->setText(text);
    ASSERT_TRUE(written.wait(10000));
    EXPECT_EQ(vaultFile(title), text.toUtf8());
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(editor->externallyModified());

    // Neither the failed writes nor the good one came back as another
    // program's change: the watcher's next batch is another program's file.
    writeAsOtherProgram(QStringLiteral("Marker.tessaly"), "x");
    EXPECT_EQ(nextBatch(events), Events({fileEvent(FileWatcherEvent::Kind::added, QStringLiteral("Marker"))}));
    EXPECT_TRUE(events.isEmpty());
}

// A title whose vault file cannot be moved there stays as the files go by,
// and the user is told why the title did not change.
TEST_F(EditorFixture, VaultFilesThatCannotMoveKeepTheTitleAndAreReported)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("text"));
    open(note);
    // A folder is no note file, so the name counts as free, but nothing can move onto it.
    ASSERT_TRUE(QDir().mkdir(vault->noteFilePath(QStringLiteral("Renamed"))));
    QSignalSpy failed(editor.get(), &EditorViewModel::failed);
    editor->setNoteTitle(QStringLiteral("Renamed"));
    EXPECT_TRUE(editor->flush());
    EXPECT_EQ(row(note).title, QStringLiteral("Plan"));
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("text"));
    EXPECT_EQ(failed.count(), 1);
}

// "Reload" was asked for, but the file gives nothing to take: over the text
// limits (kept from before them), not UTF-8, gone. Nothing changes: the
// editor keeps what was typed, the file what it holds, and the banner stays
// up saying why until it is answered.
TEST_F(EditorFixture, ReloadOfAFileThatCannotBeTakenKeepsTheBannerSayingWhy)
{
    const struct {
        const char *what;
        std::function<void(EditorFixture &)> spoil;
        const char *reason;
    } cases[] = {
        {"not UTF-8",
         [](EditorFixture &f) { f.writeAsOtherProgram(QStringLiteral("Plan.tessaly"), "\xff\xfe broken"); },
         "is not UTF-8 text"},
        {"gone", [](EditorFixture &f) { QFile::remove(f.vault->noteFilePath(QStringLiteral("Plan"))); },
         "could not be read"},
        {"over the limits",
         [](EditorFixture &f) {
             f.writeAsOtherProgram(QStringLiteral("Plan.tessaly"),
                                   (QStringLiteral("+ e") + QString(40, QChar(0x0301))).toUtf8());
         },
         "combining marks"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ stored"));
        open(note);
        c.spoil(*this);
        const QByteArray spoiled = vaultFile(QStringLiteral("Plan"));
        editor->setExternallyModified(true);
        editor->setText(QStringLiteral("unsaved"));
        QSignalSpy failed(editor.get(), &EditorViewModel::failed);
        editor->reloadFromVault();
        EXPECT_EQ(editor->text(), QStringLiteral("unsaved"));
        EXPECT_TRUE(editor->externallyModified());
        EXPECT_TRUE(editor->reloadProblem().contains(QLatin1String(c.reason))) << editor->reloadProblem().toStdString();
        ASSERT_EQ(failed.count(), 1);
        EXPECT_TRUE(failed.at(0).at(0).toString().contains(QLatin1String(c.reason)));
        EXPECT_EQ(vaultFile(QStringLiteral("Plan")), spoiled);

        // The reason goes with the banner.
        editor->setExternallyModified(false);
        EXPECT_TRUE(editor->reloadProblem().isEmpty());
        db->deleteNote(*note.id);
        QFile::remove(vault->noteFilePath(QStringLiteral("Plan")));
    }
}

// The reloaded text and its items are one write: a failure stores neither,
// and the next flush stores both.
TEST_F(EditorFixture, ReloadStoresTheTextAndItsItemsTogether)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("+ mine"));
    QSignalSpy synced(editor.get(), &EditorViewModel::syncPassFinished);
    editor->loadNote(note);
    ASSERT_TRUE(synced.wait(10000));
    ASSERT_EQ(itemContents(note), QStringList({QStringLiteral("task:mine")}));
    writeAsOtherProgram(QStringLiteral("Plan.tessaly"), "+ theirs");
    QSignalSpy failed(editor.get(), &EditorViewModel::failed);
    breakWrites(QStringLiteral("noteItem"));
    editor->reloadFromVault();
    EXPECT_EQ(editor->text(), QStringLiteral("+ theirs"));
    EXPECT_EQ(row(note).rawText, QStringLiteral("+ mine")) << "no new text over old items";
    EXPECT_EQ(itemContents(note), QStringList({QStringLiteral("task:mine")}));
    EXPECT_EQ(failed.count(), 1);

    repairWrites(QStringLiteral("noteItem"));
    EXPECT_TRUE(editor->flush());
    EXPECT_EQ(row(note).rawText, QStringLiteral("+ theirs"));
    EXPECT_EQ(itemContents(note), QStringList({QStringLiteral("task:theirs")}));
}

// Dismissing means "my text wins": when it cannot be written the question
// is still open, so the banner stays.
TEST_F(EditorFixture, DismissThatCannotWriteKeepsTheBanner)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("mine"));
    open(note);
    editor->setExternallyModified(true);
    QFile::remove(vault->noteFilePath(QStringLiteral("Plan")));
    ASSERT_TRUE(QDir().mkdir(vault->noteFilePath(QStringLiteral("Plan"))));
    QSignalSpy failed(editor.get(), &EditorViewModel::failed);
    editor->dismissExternalChange();
    EXPECT_TRUE(editor->externallyModified());
    EXPECT_EQ(failed.count(), 1);

    ASSERT_TRUE(QDir().rmdir(vault->noteFilePath(QStringLiteral("Plan"))));
    editor->dismissExternalChange();
    EXPECT_FALSE(editor->externallyModified());
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("mine"));
}

// The window may replace its vault: the editor's next write goes to the new one.
TEST_F(EditorFixture, WritesFollowTheWindowsCurrentVault)
{
    const Note note = makeNote(QStringLiteral("Plan"), QStringLiteral("old"));
    open(note);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("other")));
    auto other = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("other")), tracker);
    other->ensureDirectories();
    context->setVault(other);
    editor->setText(QStringLiteral("new"));
    EXPECT_TRUE(editor->flush());
    QFile moved(other->noteFilePath(QStringLiteral("Plan")));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("new"));
    EXPECT_EQ(vaultFile(QStringLiteral("Plan")), QByteArray("old"));
}

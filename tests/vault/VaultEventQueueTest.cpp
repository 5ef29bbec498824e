// The keeper's queue of outside changes with no window open: what it derives
// from the settings alone, and what it asks of the views through the keeper.

#include "vault/VaultEventQueue.h"

#include "TessalyCore/PrefixMapping.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"
#include "vault/NoteMeta.h"
#include "vault/OpenNoteView.h"
#include "vault/NoteFileDoor.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "LogCapture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// A window's editor as the keeper sees it: it shows one note with text typed
// into it, and records what it is asked.
struct RecordingView : OpenNoteView {
    explicit RecordingView(AppDatabase &database) : db(database) {}

    std::optional<qint64> shownNoteId() const override { return shown; }
    QString shownText() const override { return typed; }
    void noteFileChanged() override { told.append(QStringLiteral("file changed")); }
    void appendToShownNote(const QString &, bool) override {}
    void takeAppendOfOtherView(const QString &, bool) override {}
    void prependToShownNote(const QString &) override {}
    void takeEditOfOtherView(const NoteEdit &, const QString &) override {}
    void takeTextOfOtherView(const QString &) override {}
    void setStoresNote(bool) override {}
    void stepShownNote(NoteEdit::Step) override {}
    void takeAnswerOfOtherView(const QString &) override {}
    void takeBannerOfOtherView() override {}
    bool storeShownNote() override
    {
        db.changeNote(*shown, [this](Note &note) { note.rawText = typed; });
        told.append(QStringLiteral("stored"));
        return true;
    }
    void shownNoteTrashed(std::optional<qint64> next) override
    {
        told.append(QStringLiteral("trashed"));
        shown = next;
    }
    void vaultSettingsChanged() override { told.append(QStringLiteral("settings changed")); }

    AppDatabase &db;
    std::optional<qint64> shown;
    QString typed;
    QStringList told;
};

struct VaultEventQueueTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    std::shared_ptr<VaultKeeper> keeper = std::make_shared<VaultKeeper>(db);
    std::shared_ptr<VaultManager> vault;

    // The files in the vault, reconciled, then watched by the keeper. Its
    // watcher waits an hour after a notice: the batches are the test's.
    void open(const QStringList &titles)
    {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
        vault = keeper->useFolder(QDir(dir.filePath(QStringLiteral("vault"))).canonicalPath());
        for (const QString &title : titles)
            test::writeFile(vault->noteFilePath(title), ("text of " + title).toUtf8());
        VaultMigrator::reconcile(*vault, db);
        keeper->startWatching(settings, 3600);
        ASSERT_TRUE(keeper->vaultEvents());
    }
    VaultEventQueue &queue() const { return *keeper->vaultEvents(); }
    // Hands the events to the queue and waits until it stored all of them.
    void take(const QList<FileWatcherEvent> &events)
    {
        queue().handle(events);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !queue().hasQueued(); }, 10000));
    }
    FileWatcherEvent event(FileWatcherEvent (*make)(const QString &, const QString &), const QString &title) const
    {
        return make(vault->noteFilePath(title), title);
    }
    qint64 idOf(const QString &title) { return *db.fetchNoteByTitle(title)->id; }

    static QStringList itemsOf(const QList<NoteItem> &items)
    {
        QStringList listed;
        for (const NoteItem &item : items)
            listed.append(item.type.rawValue() + (item.isCompleted ? QStringLiteral(" done ") : QStringLiteral(" "))
                          + item.content);
        return listed;
    }
};

// A block, an inline format and a type switched off by default: the items
// of a new file are those of the settings when it is read, as the editor
// derives them.
TEST_F(VaultEventQueueTest, ItemsFollowTheItemSettingsWithNoWindowOpen)
{
    open({QStringLiteral("Kept")});
    // With inline formatting, the completion finds "buy" in "**buy**".
    const QString text = QStringLiteral("+\na\n+\n+ **buy** milk\n- buy\n= 2 + 2");
    const struct {
        const char *name;
        const char *key;
        QVariant stored;
        QSet<ItemType> locked;
        bool blocksDisabled;
        bool inlineFormattingDisabled;
    } cases[] = {
        {"nothing set", nullptr, {}, ItemType::advancedTypes(), true, true},
        {"every type", "disabledPrefixes", QStringLiteral("[]"), {}, true, true},
        {"blocks", "multiLineBlocksDisabled", false, ItemType::advancedTypes(), false, true},
        {"inline formatting", "inlineFormattingDisabled", false, ItemType::advancedTypes(), true, false},
    };
    QStringList unset;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *key : {"disabledPrefixes", "multiLineBlocksDisabled", "inlineFormattingDisabled"})
            settings.remove(QString::fromLatin1(key));
        if (c.key && c.stored.typeId() == QMetaType::Bool)
            settings.setBool(QString::fromLatin1(c.key), c.stored.toBool());
        else if (c.key)
            settings.setString(QString::fromLatin1(c.key), c.stored.toString());
        const QString title = QString::fromLatin1(c.name);
        test::writeFile(vault->noteFilePath(title), text.toUtf8());
        take({event(&FileWatcherEvent::added, title)});

        const QStringList stored = itemsOf(db.fetchItems(idOf(title)));
        SyncEngine engine(PrefixMapping::defaults());
        EXPECT_EQ(stored,
                  itemsOf(engine.sync(0, text, c.locked, c.blocksDisabled, c.inlineFormattingDisabled).items));
        if (!c.key)
            unset = stored;
        else
            EXPECT_NE(stored, unset);
    }
}

// The views hear of the open note's file and of the vault's settings; a
// deleted file of a note a view shows leaves the note where it is (keys may
// be on their way into it) and the view checks the file, which raises its
// banner; a deleted file of a note no view shows trashes it, and a file
// written again under its name is a new note, reported added or changed.
TEST_F(VaultEventQueueTest, TheViewsOfTheNotesAreReachedThroughTheKeeper)
{
    open({QStringLiteral("Open"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    RecordingView view(db);
    view.shown = idOf(QStringLiteral("Open"));
    view.typed = QStringLiteral("typed, not stored");
    keeper->attach(&view);

    test::writeFile(vault->noteFilePath(QStringLiteral("Open")), "theirs");
    take({event(&FileWatcherEvent::modified, QStringLiteral("Open"))});
    EXPECT_EQ(view.told, QStringList{QStringLiteral("file changed")});
    EXPECT_EQ(db.fetchNote(*view.shown)->rawText, QStringLiteral("text of Open"));

    test::writeFile(vault->settingsFilePath(), "{}");
    take({FileWatcherEvent::settingsChanged()});
    EXPECT_EQ(view.told.last(), QStringLiteral("settings changed"));

    const qint64 open = *view.shown;
    ASSERT_TRUE(QFile::remove(vault->noteFilePath(QStringLiteral("Open"))));
    view.told.clear();
    take({event(&FileWatcherEvent::deleted, QStringLiteral("Open"))});
    EXPECT_EQ(view.told, QStringList{QStringLiteral("file changed")});
    EXPECT_EQ(view.shown, open);
    const Note kept = *db.fetchNote(open);
    EXPECT_FALSE(kept.deletedAt);
    EXPECT_EQ(kept.title, QStringLiteral("Open"));

    ASSERT_TRUE(QFile::remove(vault->noteFilePath(QStringLiteral("B"))));
    take({event(&FileWatcherEvent::deleted, QStringLiteral("B"))});
    const qint64 trashed = idOf(QStringLiteral("B"));
    EXPECT_TRUE(db.fetchNote(trashed)->deletedAt);
    EXPECT_EQ(view.told, QStringList{QStringLiteral("file changed")});

    // Written again under the name of the note in the trash: a note of its
    // own, as the next start takes it, not a file no note shows.
    test::writeFile(vault->noteFilePath(QStringLiteral("B")), "B again");
    take({event(&FileWatcherEvent::added, QStringLiteral("B"))});
    const std::optional<Note> again = db.fetchNoteByTitle(QStringLiteral("B"));
    ASSERT_TRUE(again);
    EXPECT_NE(again->id, trashed);
    EXPECT_FALSE(again->deletedAt);
    EXPECT_EQ(again->rawText, QStringLiteral("B again"));
    EXPECT_EQ(db.fetchNote(trashed)->rawText, QStringLiteral("text of B"));
    // The same when the watcher saw the name at both of its scans (the file
    // replaced between them) and reports a change.
    ASSERT_TRUE(QFile::remove(vault->noteFilePath(QStringLiteral("C"))));
    take({event(&FileWatcherEvent::deleted, QStringLiteral("C"))});
    test::writeFile(vault->noteFilePath(QStringLiteral("C")), "C again");
    take({event(&FileWatcherEvent::modified, QStringLiteral("C"))});
    const std::optional<Note> changed = db.fetchNoteByTitle(QStringLiteral("C"));
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->deletedAt);
    EXPECT_EQ(changed->rawText, QStringLiteral("C again"));
    keeper->detach(&view);
}

// Another program's file under the name of a note no window shows is a
// change of the note however the watcher saw it, also as a file added (it
// came and went between two scans); a row text its file never held (the
// write was left for a banner, or found the file gone) is kept first, as
// "TITLE (changed on disk)" in the trash, as the start keeps it.
TEST_F(VaultEventQueueTest, AnotherProgramsFileOfANoteNoWindowShowsKeepsWhatOnlyTheRowHeld)
{
    open({QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")});
    const qint64 id = idOf(QStringLiteral("D"));
    test::writeFile(vault->noteFilePath(QStringLiteral("D")), "D anew");
    take({event(&FileWatcherEvent::added, QStringLiteral("D"))});
    EXPECT_EQ(db.fetchNote(id)->rawText, QStringLiteral("D anew"));

    db.changeNote(id, [](Note &note) { note.rawText = QStringLiteral("only in the row"); });
    test::writeFile(vault->noteFilePath(QStringLiteral("D")), "theirs");
    take({event(&FileWatcherEvent::modified, QStringLiteral("D"))});
    EXPECT_EQ(db.fetchNote(id)->rawText, QStringLiteral("theirs"));
    const std::optional<Note> kept = db.fetchNoteByTitle(QStringLiteral("D (changed on disk)"));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->deletedAt);
    EXPECT_EQ(kept->rawText, QStringLiteral("only in the row"));

    // A text the file held for the program needs no copy.
    test::writeFile(vault->noteFilePath(QStringLiteral("D")), "theirs again");
    take({event(&FileWatcherEvent::modified, QStringLiteral("D"))});
    EXPECT_EQ(db.fetchNote(id)->rawText, QStringLiteral("theirs again"));
    EXPECT_EQ(db.fetchTrashedNotes().size(), 1);
}

// Another program deletes the file of a note a view shows, the view moves
// on before the watcher looked, and a file of the other program's comes
// under the name: the watcher saw the name at both of its scans and reports
// a change. Had it looked while the view showed the note, the banner would
// have asked; had it looked after, the note would have gone to the trash
// with its text. The note takes the new file's text, which does not build
// on the text the program wrote there, and keeps its own as "TITLE (changed
// on disk)" in the trash. A file deleted while no view showed the note is
// the other program's to replace, as it ever was.
TEST_F(VaultEventQueueTest, AFileDeletedWhileShownAndBackBeforeTheWatcherLookedKeepsTheNotesText)
{
    open({QStringLiteral("Other"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    const struct {
        const char *title;
        bool shownAtTheDelete;
        FileWatcherEvent (*reported)(const QString &, const QString &);
    } cases[] = {
        {"Shown", true, &FileWatcherEvent::modified},
        {"Shown, reported added", true, &FileWatcherEvent::added},
        {"Left before", false, &FileWatcherEvent::modified},
    };
    RecordingView view(db);
    keeper->attach(&view);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromLatin1(c.title);
        const QString typed = QStringLiteral("typed into ") + title;
        Note note(title, db.clock());
        note.rawText = typed;
        db.saveNote(note);
        ASSERT_EQ(keeper->writeNoteFile(title, typed).outcome, NoteFileDoor::FileWrite::Outcome::written);
        view.shown = note.id;
        view.typed = typed;
        keeper->viewMoved(&view);
        const auto moveOn = [&] {
            view.shown = idOf(QStringLiteral("Other"));
            view.typed = QStringLiteral("text of Other");
            keeper->viewMoved(&view);
        };
        if (!c.shownAtTheDelete)
            moveOn();
        ASSERT_TRUE(QFile::remove(vault->noteFilePath(title)));
        if (c.shownAtTheDelete)
            moveOn();
        test::writeFile(vault->noteFilePath(title), "theirs");
        take({event(c.reported, title)});

        EXPECT_EQ(db.fetchNote(*note.id)->rawText, QStringLiteral("theirs"));
        const std::optional<Note> kept = db.fetchNoteByTitle(title + QStringLiteral(" (changed on disk)"));
        EXPECT_EQ(kept.has_value(), c.shownAtTheDelete);
        if (kept) {
            EXPECT_TRUE(kept->deletedAt);
            EXPECT_EQ(kept->rawText, typed);
        }
    }
    keeper->detach(&view);
}

// The shown note follows its file to the new name while another program
// writes a file of its own under the old one (the watcher reports it
// changed, before the move): that file is a note of its own.
TEST_F(VaultEventQueueTest, AFileWrittenUnderTheNameAShownNoteLeftIsANoteOfItsOwn)
{
    open({QStringLiteral("Away"), QStringLiteral("B"), QStringLiteral("C")});
    RecordingView view(db);
    const qint64 id = idOf(QStringLiteral("Away"));
    view.shown = id;
    view.typed = QStringLiteral("text of Away");
    keeper->attach(&view);
    ASSERT_TRUE(QFile::rename(vault->noteFilePath(QStringLiteral("Away")), vault->noteFilePath(QStringLiteral("Here"))));
    test::writeFile(vault->noteFilePath(QStringLiteral("Away")), "theirs");
    take({event(&FileWatcherEvent::modified, QStringLiteral("Away")),
          FileWatcherEvent::added(vault->noteFilePath(QStringLiteral("Here")), QStringLiteral("Here"),
                                  QStringLiteral("Away"))});
    EXPECT_EQ(db.fetchNote(id)->title, QStringLiteral("Here"));
    const std::optional<Note> theirs = db.fetchNoteByTitle(QStringLiteral("Away"));
    ASSERT_TRUE(theirs);
    EXPECT_NE(theirs->id, id);
    EXPECT_FALSE(theirs->deletedAt);
    EXPECT_EQ(theirs->rawText, QStringLiteral("theirs"));
    keeper->detach(&view);
}

// A file over the text limit, new or changed, is left alone and said so:
// taken in, the note's next write would cut it.
TEST_F(VaultEventQueueTest, AFileOverTheTextLimitIsSkippedAndLogged)
{
    open({QStringLiteral("Grown")});
    const QByteArray tooLong = QByteArray("\n").repeated(TextLimit::maximumLines + 1);
    test::writeFile(vault->noteFilePath(QStringLiteral("Huge")), tooLong);
    test::writeFile(vault->noteFilePath(QStringLiteral("Grown")), tooLong);
    test::LogCapture logs(log::vault());
    take({event(&FileWatcherEvent::added, QStringLiteral("Huge")), event(&FileWatcherEvent::modified, QStringLiteral("Grown"))});
    EXPECT_FALSE(db.fetchNoteByTitle(QStringLiteral("Huge")));
    EXPECT_EQ(db.fetchNoteByTitle(QStringLiteral("Grown"))->rawText, QStringLiteral("text of Grown"));
    const QStringList lines = logs.take();
    ASSERT_EQ(lines.size(), 2);
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("Skipped vault file longer than 100,000 lines"))) << qPrintable(line);
}

} // namespace

namespace {

// Another program gives the file of a note a view shows another name: the
// note takes the name (its title follows its file, as files pair with notes
// by name), keeps its id, its side file and the ledger's records, and stays
// in the view; no second note is made of the file. Whether the watcher saw
// the file itself move, or a copy under the new name holds the last text the
// program wrote there while the old name is gone. A copy beside the original
// is a note of its own, and a note no view shows goes the way it always
// went: a new note of the file, the old one to the trash.
TEST_F(VaultEventQueueTest, AShownNoteTakesTheNewNameAnotherProgramGaveItsFile)
{
    const struct {
        const char *name;
        const char *from;
        const char *to;
        bool shown;
        bool seenMoving; // the watcher saw the file itself move
        bool originalKept;
        // The program wrote the note under its old name again after the
        // move, before the watcher saw it: a stray copy of the row's text.
        bool writtenSinceUnderTheOldName;
        bool follows;
    } cases[] = {
        {"moved", "Moved away", "Moved here", true, true, false, false, true},
        {"copied anew, then removed", "Copied away", "Copied here", true, false, false, false, true},
        {"moved, then written under the old name", "Written away", "Written here", true, true, false, true, true},
        {"copied, the original kept", "Original", "Duplicate", true, false, true, false, false},
        {"moved, no view shows it", "Unshown", "Unshown here", false, true, false, false, false},
    };
    QStringList titles;
    for (const auto &c : cases)
        titles.append(QString::fromLatin1(c.from));
    open(titles);
    RecordingView view(db);
    keeper->attach(&view);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString from = QString::fromLatin1(c.from);
        const QString to = QString::fromLatin1(c.to);
        const qint64 id = idOf(from);
        view.shown = c.shown ? std::optional(id) : std::nullopt;
        keeper->viewMoved(&view);
        view.told.clear();
        vault->writeMeta(from, NoteMeta{true, false, std::nullopt, QDateTime::currentDateTimeUtc()});
        const QString text = QStringLiteral("text of ") + from;
        if (c.seenMoving) {
            ASSERT_TRUE(QFile::rename(vault->noteFilePath(from), vault->noteFilePath(to)));
        } else {
            test::writeFile(vault->noteFilePath(to), text.toUtf8());
            if (!c.originalKept) {
                ASSERT_TRUE(QFile::remove(vault->noteFilePath(from)));
            }
        }
        QString rowText = text;
        if (c.writtenSinceUnderTheOldName) {
            rowText = QStringLiteral("typed since");
            ASSERT_TRUE(db.updateNote(id, [&rowText](Note &note) {
                note.rawText = rowText;
                return QList<NoteItem>();
            }));
            vault->writeNote(from, rowText);
        }
        QList<FileWatcherEvent> batch{
            FileWatcherEvent::added(vault->noteFilePath(to), to, c.seenMoving ? from : QString())};
        if (!c.originalKept && !c.writtenSinceUnderTheOldName)
            batch.append(event(&FileWatcherEvent::deleted, from));
        take(batch);

        const Note note = *db.fetchNote(id);
        const std::optional<Note> named = db.fetchNoteByTitle(to);
        ASSERT_TRUE(named);
        if (c.follows) {
            EXPECT_EQ(note.title, to);
            EXPECT_FALSE(note.deletedAt);
            EXPECT_EQ(named->id, id);
            EXPECT_EQ(note.rawText, rowText);
            EXPECT_EQ(view.told, QStringList{QStringLiteral("file changed")});
            EXPECT_TRUE(QFile::exists(vault->metaFilePath(to)));
            EXPECT_FALSE(QFile::exists(vault->metaFilePath(from)));
            EXPECT_FALSE(QFile::exists(vault->noteFilePath(from)));
            EXPECT_EQ(test::readAll(vault->noteFilePath(to)), text.toUtf8());
            EXPECT_TRUE(vault->ledger()->holds(to, text));
            EXPECT_TRUE(vault->ledger()->holds(to, rowText));
        } else {
            EXPECT_NE(named->id, id);
            EXPECT_EQ(named->rawText, text);
            EXPECT_EQ(note.title, from);
            EXPECT_EQ(bool(note.deletedAt), !c.originalKept);
            EXPECT_TRUE(view.told.isEmpty()) << view.told.join(QStringLiteral(", ")).toStdString();
        }
        int sharingTheName = 0;
        for (const Note &any : db.fetchAllNotes())
            sharingTheName += any.title == to;
        EXPECT_EQ(sharingTheName, 1);
    }
    keeper->detach(&view);
}

} // namespace

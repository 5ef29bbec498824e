// Journeys where another program moves the file of the note a window shows
// while the user types into it: gives it another name (a sync tool, a file
// manager), or deletes it and writes it back. The note stays the one shown,
// every key lands in it, and no typed text ends up in another note or only
// in the trash.

#include "AssembledWindowTest.h"

#include "browser/NoteListViewModel.h"
#include "database/Connection.h"
#include "editor/widgets/EditorPaneView.h"
#include "vault/VaultEventQueue.h"
#include "vault/NoteFileDoor.h"
#include "vault/VaultKeeper.h"

#include <QFile>
#include <QScopeGuard>
#include <QProcess>

#include "TestFiles.h"

#include <atomic>

using namespace tessaly;

namespace {

class MovedNoteFileJourneyTest : public test::AssembledWindowTest {
protected:
    // Shows the note, with the caret at the end of its text. The watcher
    // has seen the note files there are by then: a file it never saw
    // cannot be reported gone.
    void showAndClickInto(qint64 id)
    {
        outside(QStringLiteral("printf seen > 'Seen %1.tessaly'").arg(id));
        controller().noteList().setSelectedNoteId(id);
        ASSERT_EQ(editorModel().noteId(), id);
        clickIntoEditor();
        press(Qt::Key_End, Qt::ControlModifier);
    }
    // Another program runs the shell command in the vault folder; returns
    // once the keeper's queue took the batch the watcher made of it.
    void outside(const QString &command)
    {
        VaultKeeper &keeper = *VaultKeeper::of(*database);
        QSignalSpy batches(&keeper, &VaultKeeper::vaultEventsReceived);
        QProcess shell;
        shell.setWorkingDirectory(vaultPath);
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        ASSERT_TRUE(shell.waitForFinished(10000));
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
        ASSERT_TRUE(batches.wait(10000)) << command.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !keeper.vaultEvents()->hasQueued(); }, 10000));
    }
    // Stores that change a note's text fail from now on, as with a database
    // another process holds, until mended; other writes of a row (its
    // title) go through.
    void refuseTextStores()
    {
        database->dbQueue().write([](Connection &c) {
            c.execute(QStringLiteral("CREATE TRIGGER refuse_text BEFORE UPDATE ON note "
                                     "WHEN NEW.rawText IS NOT OLD.rawText "
                                     "BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
        });
    }
    void mendTextStores()
    {
        database->dbQueue().write([](Connection &c) { c.execute(QStringLiteral("DROP TRIGGER refuse_text")); });
    }
    // Every note, live or trashed, whose row holds `text`.
    QStringList notesHolding(const QString &text)
    {
        QStringList holding;
        for (const QList<Note> &notes : {database->fetchAllNotes(), database->fetchTrashedNotes()}) {
            for (const Note &note : notes) {
                if (database->fetchNote(*note.id)->rawText.contains(text))
                    holding.append(note.title + (note.deletedAt ? QStringLiteral(" (trashed)") : QString()));
            }
        }
        return holding;
    }
    bool bannerShown(MainWindow *of = nullptr)
    {
        auto *pane = (of ? of : window.get())->findChild<EditorPaneView *>();
        return pane && pane->isBannerShown();
    }
};

// Alpha is shown and typed into; another program runs
// `mv Alpha.tessaly Beta.tessaly`, which the watcher reports as Beta added
// and Alpha deleted. Alpha takes the name Beta and stays shown: the keys
// typed before and after the move are all in its row, then in Beta.tessaly;
// no note is trashed and no second note is made of the file. Whether the
// typing before the move was stored by then or not.
TEST_F(MovedNoteFileJourneyTest, AnotherProgramRenamingTheShownNotesFileKeepsEveryKeyInTheNote)
{
    const struct {
        const char *name;
        bool storesRefused;
    } cases[] = {
        {"typing stored as it goes", false},
        {"typing not stored when the move comes", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString from = c.storesRefused ? QStringLiteral("Alpha unstored") : QStringLiteral("Alpha");
        const QString to = c.storesRefused ? QStringLiteral("Beta unstored") : QStringLiteral("Beta");
        const qint64 alpha = makeNoteWithFile(from, QStringLiteral("+ ") + from);
        const qint64 zeta = makeNoteWithFile(QStringLiteral("Zeta ") + from, QStringLiteral("+ zeta"));
        showAndClickInto(alpha);
        if (c.storesRefused)
            refuseTextStores();
        typeText(QStringLiteral(" before"));

        outside(QStringLiteral("mv '%1.tessaly' '%2.tessaly'").arg(from, to));
        typeText(QStringLiteral(" after"));
        if (c.storesRefused)
            mendTextStores();

        const QString typed = QStringLiteral("+ ") + from + QStringLiteral(" before after");
        EXPECT_EQ(editorModel().noteId(), alpha);
        EXPECT_EQ(editorModel().text(), typed);
        EXPECT_TRUE(waitForStored(alpha, typed));
        EXPECT_TRUE(QTest::qWaitFor([&] { return editorModel().noteTitle() == to; }, 10000))
            << editorModel().noteTitle().toStdString();
        EXPECT_EQ(database->fetchNote(alpha)->title, to);
        EXPECT_FALSE(database->fetchNote(alpha)->deletedAt);
        EXPECT_EQ(database->fetchNote(zeta)->rawText, QStringLiteral("+ zeta"));
        EXPECT_EQ(notesHolding(QStringLiteral("+ ") + from + QStringLiteral(" before")), QStringList{to});
        EXPECT_TRUE(database->fetchTrashedNotes().isEmpty());
        EXPECT_FALSE(database->fetchNoteByTitle(from));

        ASSERT_TRUE(editorModel().flush());
        EXPECT_EQ(test::readAll(noteFile(to)), typed.toUtf8());
        EXPECT_FALSE(QFile::exists(noteFile(from)));
    }
}

// Alpha is shown and typed into; another program deletes its file and,
// later, writes one back. While the file is gone the note stays shown with
// its banner, which says why, and the keys go on into it (its delayed write
// leaves the file away meanwhile). The file written back is taken in: at an
// older text of the program's (a sync client restoring it) the banner goes
// and the file takes the note's newest text; at another program's text the
// banner stays, and Reload takes it. Nothing typed is only in the trash.
TEST_F(MovedNoteFileJourneyTest, DeletingTheShownNotesFileAndWritingItBackKeepsEveryKeyInTheNote)
{
    const struct {
        const char *name;
        const char *title;
        bool writtenBackOwn;
        bool secondWindow; // a second window shows the note too
    } cases[] = {
        {"written back at an older text of the note's", "Own", true, false},
        {"written back with another program's text", "Theirs", false, false},
        {"written back at an older text, two windows showing the note", "Shared", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QString::fromLatin1(c.title);
        // Two texts written: the one written back is not the write the
        // watcher saw last (that one it takes for the program's own).
        const qint64 alpha = makeNoteWithFile(title, QStringLiteral("+ older"));
        const qint64 zeta = makeNoteWithFile(QStringLiteral("Zeta ") + title, QStringLiteral("+ zeta"));
        const QString shown = QStringLiteral("+ ") + title;
        ASSERT_EQ(VaultKeeper::of(*database)->writeNoteFile(title, shown).outcome,
                  NoteFileDoor::FileWrite::Outcome::written);
        ASSERT_TRUE(database->updateNote(alpha, [&shown](Note &note) {
            note.rawText = shown;
            return QList<NoteItem>();
        }));
        std::unique_ptr<MainWindow> second;
        if (c.secondWindow) {
            second = openAnotherWindow(2);
            second->controller().noteList().setSelectedNoteId(alpha);
            activate(*window);
        }
        showAndClickInto(alpha);
        ASSERT_EQ(editorModel().text(), shown);
        refuseTextStores();
        typeText(QStringLiteral(" before"));

        outside(QStringLiteral("rm '%1.tessaly'").arg(title));
        EXPECT_TRUE(bannerShown());
        if (second) {
            EXPECT_TRUE(bannerShown(second.get()));
        }
        EXPECT_EQ(editorModel().reloadProblem(), title + QStringLiteral(".tessaly was deleted"));
        typeText(QStringLiteral(" while gone"));
        mendTextStores();
        const QString typed = shown + QStringLiteral(" before while gone");
        EXPECT_EQ(editorModel().noteId(), alpha);
        EXPECT_TRUE(waitForStored(alpha, typed));
        EXPECT_FALSE(QFile::exists(noteFile(title)));

        const QString theirs = QStringLiteral("+ their text");
        outside(QStringLiteral("printf '%1' > '.%2.part' && mv '.%2.part' '%2.tessaly'")
                    .arg(c.writtenBackOwn ? QStringLiteral("+ older") : theirs, title));
        typeText(QStringLiteral(" back"));
        EXPECT_EQ(editorModel().noteId(), alpha);
        EXPECT_TRUE(waitForStored(alpha, typed + QStringLiteral(" back")));
        EXPECT_EQ(database->fetchNote(zeta)->rawText, QStringLiteral("+ zeta"));
        EXPECT_EQ(notesHolding(shown + QStringLiteral(" before")), QStringList{title});
        if (c.writtenBackOwn) {
            EXPECT_FALSE(bannerShown());
            if (second) {
                EXPECT_FALSE(bannerShown(second.get()));
                EXPECT_EQ(second->controller().editor().text(), typed + QStringLiteral(" back"));
            }
            ASSERT_TRUE(editorModel().flush());
            EXPECT_EQ(test::readAll(noteFile(title)), (typed + QStringLiteral(" back")).toUtf8());
        } else {
            EXPECT_TRUE(bannerShown());
            EXPECT_TRUE(editorModel().reloadProblem().isEmpty()) << editorModel().reloadProblem().toStdString();
            editorModel().reloadFromVault();
            EXPECT_FALSE(bannerShown());
            EXPECT_EQ(database->fetchNote(alpha)->rawText, theirs);
        }
        EXPECT_TRUE(database->fetchTrashedNotes().isEmpty());
        EXPECT_FALSE(database->fetchNote(alpha)->deletedAt);
        if (second)
            second->close();
    }
}

// Alpha is shown and typed into; when its delayed write has read and judged
// the file and written the new text aside, another program appends a line
// to Alpha.tessaly, or deletes it. The write does not go over it: the line
// stays in the file and the banner asks; a deleted file stays deleted, and
// the banner says so. The keys typed are in the note's row either way.
TEST_F(MovedNoteFileJourneyTest, AnotherProgramsChangeThatMeetsTheDelayedWriteIsLeftForTheBanner)
{
    const struct {
        const char *name;
        const char *title;
        bool deletes;
    } cases[] = {
        {"a line appended", "Appended", false},
        {"the file deleted", "Deleted", true},
    };
    const auto dropHook = qScopeGuard([] { NoteFileDoor::setWriteStepHook({}); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QString::fromLatin1(c.title);
        const qint64 alpha = makeNoteWithFile(title, QStringLiteral("+ alpha"));
        showAndClickInto(alpha);
        const QString path = noteFile(title);
        std::atomic<bool> changed = false;
        NoteFileDoor::setWriteStepHook([&](NoteFileWriteStep step, const QString &written) {
            if (step != NoteFileWriteStep::tempWritten || written != path || changed.exchange(true))
                return;
            QFile file(path);
            if (c.deletes)
                file.remove();
            else if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write("\n+ theirs");
        });
        typeText(QStringLiteral(" typed"));
        const QString typed = QStringLiteral("+ alpha typed");
        ASSERT_TRUE(QTest::qWaitFor([&] { return changed && !editorModel().isVaultWriteRunning(); }, 20000));
        NoteFileDoor::setWriteStepHook({});

        EXPECT_TRUE(QTest::qWaitFor([&] { return bannerShown(); }, 10000));
        EXPECT_TRUE(waitForStored(alpha, typed));
        if (c.deletes) {
            EXPECT_FALSE(QFile::exists(path));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return editorModel().reloadProblem() == title + QStringLiteral(".tessaly was deleted"); },
                10000))
                << editorModel().reloadProblem().toStdString();
        } else {
            EXPECT_EQ(test::readAll(path), QByteArray("+ alpha\n+ theirs"));
            // Reload takes their line.
            editorModel().reloadFromVault();
            EXPECT_FALSE(bannerShown());
            EXPECT_EQ(database->fetchNote(alpha)->rawText, QStringLiteral("+ alpha\n+ theirs"));
        }
        EXPECT_FALSE(database->fetchNote(alpha)->deletedAt);
    }
}

} // namespace

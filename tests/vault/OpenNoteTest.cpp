// The open notes the keeper holds: one per note id its views show, made
// with the first view and dropped with the last; a view's change reaches
// the other views of its note, and no others, as the same step, and the
// banner is the note's.

#include "storage/AppDatabase.h"
#include "vault/NoteFileLedger.h"
#include "vault/OpenNote.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include "platform/ManualClock.h"
#include "platform/TextLimit.h"

#include "TessalyCore/PrefixMapping.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "ShowingNoteView.h"
#include "TestFiles.h"

using namespace tessaly;
using test::ShowingNoteView;

namespace {

struct OpenNoteFixture : ::testing::Test {
    QTemporaryDir dir;
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    AppDatabase database{dir.filePath(QStringLiteral("db.sqlite")), clock};
    VaultKeeper keeper{database};

    QList<OpenNoteView *> views(qint64 id) { return keeper.viewsOf(id); }
};

TEST_F(OpenNoteFixture, IsMadeWithItsFirstViewAndDroppedWithItsLast)
{
    ShowingNoteView first(keeper, 1, QStringLiteral("+ typed, not stored"));
    ASSERT_TRUE(keeper.openNote(1));
    EXPECT_EQ(keeper.openNote(1)->text(), QStringLiteral("+ typed, not stored"));
    {
        // A second view of the note shows what the first shows.
        ShowingNoteView second(keeper, 1, QStringLiteral("+ stored"));
        EXPECT_EQ(second.text, QStringLiteral("+ typed, not stored"));
        EXPECT_EQ(views(1), (QList<OpenNoteView *>{&first, &second}));

        // A view showing another note moves to that note's open note, told
        // or not.
        second.id = 2;
        second.text = QStringLiteral("+ two");
        keeper.viewMoved(&second);
        EXPECT_EQ(views(1), QList<OpenNoteView *>{&first});
        ASSERT_TRUE(keeper.openNote(2));
        EXPECT_EQ(keeper.openNote(2)->text(), QStringLiteral("+ two"));
        first.id = 3;
        EXPECT_FALSE(keeper.openNote(1));
        EXPECT_EQ(views(3), QList<OpenNoteView *>{&first});
    }
    EXPECT_FALSE(keeper.openNote(2));
    EXPECT_EQ(keeper.openNoteIds(), QSet<qint64>{3});
    first.id.reset();
    EXPECT_TRUE(keeper.openNoteIds().isEmpty());
}

// An editor that shows a note anew, or takes the row another road stored,
// takes that text as a load, which it passes on to no one: a view joining
// later takes what the note's views show then, never an older text.
TEST_F(OpenNoteFixture, AViewJoiningTakesWhatTheOtherViewsShowThen)
{
    ShowingNoteView first(keeper, 1, QStringLiteral("+ loaded"));
    ASSERT_TRUE(keeper.openNote(1));
    first.text = QStringLiteral("+ loaded\n+ stored since");
    ShowingNoteView second(keeper, 1, QStringLiteral("+ loaded"));
    EXPECT_EQ(second.text, first.text);
    EXPECT_EQ(keeper.openNote(1)->text(), first.text);
}

// The last view leaving a note whose file another program deleted while
// the banner asked: no one is left to answer, and the file is written again
// from the row, as Dismiss writes it (and as the next start would, for the
// banner on record). A delete no view was told of is the watcher's queue's
// (the note goes to the trash); a file another program wrote stays.
TEST_F(OpenNoteFixture, TheLastViewLeavingABannerOverADeletedFileHasTheFileWrittenAgain)
{
    const QString vaultPath = dir.filePath(QStringLiteral("Vault"));
    ASSERT_TRUE(QDir().mkpath(vaultPath));
    auto vault = std::make_shared<VaultManager>(vaultPath, std::make_shared<WriteEchoTracker>(clock));
    vault->setLedger(std::make_shared<NoteFileLedger>(database, vaultPath));
    vault->ensureDirectories();
    keeper.setVault(vault);
    const auto note = [&](const QString &title) {
        Note made(title, clock);
        made.rawText = QStringLiteral("+ typed into ") + title;
        database.saveNote(made);
        vault->writeNote(title, made.rawText);
        return *made.id;
    };
    const qint64 asked = note(QStringLiteral("Asked"));
    const qint64 untold = note(QStringLiteral("Untold"));
    const qint64 theirs = note(QStringLiteral("Theirs"));
    ASSERT_TRUE(QFile::remove(vault->noteFilePath(QStringLiteral("Asked"))));
    ASSERT_TRUE(QFile::remove(vault->noteFilePath(QStringLiteral("Untold"))));
    test::writeFile(vault->noteFilePath(QStringLiteral("Theirs")), "their text");
    ShowingNoteView first(keeper, asked);
    ShowingNoteView second(keeper, asked);
    ShowingNoteView third(keeper, untold);
    auto fourth = std::make_unique<ShowingNoteView>(keeper, theirs);
    vault->ledger()->raiseBanner(QStringLiteral("Asked"));
    keeper.bannerRaised(&first, asked);
    keeper.bannerRaised(fourth.get(), theirs);

    // Another view still asks.
    first.id.reset();
    keeper.viewMoved(&first);
    EXPECT_FALSE(QFile::exists(vault->noteFilePath(QStringLiteral("Asked"))));
    second.id = untold;
    keeper.viewMoved(&second);
    EXPECT_EQ(test::readAll(vault->noteFilePath(QStringLiteral("Asked"))), QByteArray("+ typed into Asked"));
    EXPECT_TRUE(vault->ledger()->pendingBanners().isEmpty());

    second.id.reset();
    third.id.reset();
    keeper.viewMoved(&second);
    keeper.viewMoved(&third);
    EXPECT_FALSE(QFile::exists(vault->noteFilePath(QStringLiteral("Untold"))));
    fourth.reset();
    EXPECT_EQ(test::readAll(vault->noteFilePath(QStringLiteral("Theirs"))), QByteArray("their text"));
    EXPECT_FALSE(database.fetchNote(asked)->deletedAt);
}

TEST_F(OpenNoteFixture, PassesEachChangeOnToTheOtherViewsOfItsNote)
{
    ShowingNoteView typing(keeper, 1, QStringLiteral("+ one"));
    ShowingNoteView other(keeper, 1);
    ShowingNoteView elsewhere(keeper, 2, QStringLiteral("+ two"));

    const NoteEdit typed{5, 0, QStringLiteral(" more"), NoteEdit::Step::opens};
    typing.text = QStringLiteral("+ one more");
    keeper.textEdited(&typing, 1, typed, typing.text);
    EXPECT_EQ(other.edits, QList<NoteEdit>{typed});
    EXPECT_EQ(other.text, QStringLiteral("+ one more"));
    EXPECT_TRUE(typing.edits.isEmpty());
    EXPECT_TRUE(elsewhere.edits.isEmpty());
    EXPECT_EQ(keeper.openNote(1)->text(), QStringLiteral("+ one more"));

    // An undo in the other view is undone in the typing one.
    const NoteEdit undone{5, 5, QString(), NoteEdit::Step::undo};
    other.text = QStringLiteral("+ one");
    keeper.textEdited(&other, 1, undone, other.text);
    EXPECT_EQ(typing.edits, QList<NoteEdit>{undone});
    EXPECT_EQ(typing.text, QStringLiteral("+ one"));

    // A range that does not lead from the note's text to the view's (the
    // view went its own way): the others take the view's text whole.
    typing.text = QStringLiteral("+ its own way");
    const int wholeTexts = other.wholeTexts;
    keeper.textEdited(&typing, 1, NoteEdit{0, 0, QStringLiteral("x"), NoteEdit::Step::opens}, typing.text);
    EXPECT_EQ(other.edits, QList<NoteEdit>{typed});
    EXPECT_EQ(other.wholeTexts, wholeTexts + 1);
    EXPECT_EQ(other.text, QStringLiteral("+ its own way"));
}

// One view of a note stores it; the role moves only as OpenNote's table
// says: the first view has it, a view joining follows, a view editing takes
// it, the keeper's appends go to the view that has it, and when that view
// leaves the first remaining view takes it. A row the storing view took
// reaches the followers only.
TEST_F(OpenNoteFixture, OneViewStoresTheNoteAndTheRoleMovesAsItsTableSays)
{
    ShowingNoteView a(keeper, 1, QStringLiteral("+ one"));
    ShowingNoteView b(keeper, 1);
    ShowingNoteView c(keeper, 2, QStringLiteral("+ two"));
    const auto type = [&](ShowingNoteView &view, const QString &more) {
        const NoteEdit edit{view.text.size(), 0, more, NoteEdit::Step::opens};
        view.text += more;
        keeper.textEdited(&view, 1, edit, view.text);
    };
    const auto move = [&](ShowingNoteView &view, qint64 id) {
        view.id = id;
        keeper.viewMoved(&view);
    };
    const auto append = [&](const QString &markup) {
        ASSERT_TRUE(keeper.append(1, markup, PrefixMapping::defaults()).succeeded());
    };
    const struct {
        const char *step;
        std::function<void()> act;
        ShowingNoteView *storing;
    } steps[] = {
        {"the first view stores, a joining one follows", [] {}, &a},
        {"the following view types", [&] { type(b, QStringLiteral(" typed in b")); }, &b},
        {"the storing view types on", [&] { type(b, QStringLiteral(" more")); }, &b},
        {"the keeper appends", [&] { append(QStringLiteral("+ captured")); }, &b},
        {"the other view types", [&] { type(a, QStringLiteral(" typed in a")); }, &a},
        {"a third view joins", [&] { move(c, 1); }, &a},
        {"the storing view leaves", [&] { move(a, 2); }, &b},
        {"a follower leaves", [&] { move(c, 2); }, &b},
        {"a view comes back", [&] { move(a, 1); }, &b},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        EXPECT_EQ(keeper.openNote(1)->storingView(), step.storing);
        for (const auto &[name, view] : {std::pair{"a", &a}, std::pair{"b", &b}, std::pair{"c", &c}}) {
            if (view->id == 1) {
                EXPECT_EQ(view->storing, view == step.storing) << "view " << name;
            }
        }
    }
    // Stored once, by the view that stored then; the other took it.
    EXPECT_EQ(b.appended, QStringList{QStringLiteral("+ captured")});
    EXPECT_EQ(b.storeCalls, 1);
    EXPECT_EQ(a.storeCalls, 0);
    // The view that left stores the note it shows alone.
    EXPECT_TRUE(c.storing);
    EXPECT_EQ(keeper.openNote(2)->storingView(), &c);

    // A row the storing view's editor took reaches the views that follow
    // it; the storing view is not told its own text again.
    const int storingWholeTexts = b.wholeTexts;
    b.text = QStringLiteral("+ stored by another road");
    keeper.rowTaken(1, b.text);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(b.wholeTexts, storingWholeTexts);
    // A prepend is the storing view's edit, which the others take.
    ASSERT_TRUE(keeper.prepend(1, QStringLiteral("+ linked"), PrefixMapping::defaults()).succeeded());
    EXPECT_EQ(b.prepended, QStringList{QStringLiteral("+ linked")});
    EXPECT_TRUE(a.prepended.isEmpty());
    EXPECT_EQ(a.text, b.text);
}

// Text added from outside goes into every view of the note, and only the
// storing view stores it: once, whatever the number of views. The answer
// says whether that store went through.
TEST_F(OpenNoteFixture, AnAppendIsTakenByEveryViewAndStoredByOne)
{
    for (const bool stores : {true, false}) {
        SCOPED_TRACE(stores ? "stored" : "store refused");
        ShowingNoteView storing(keeper, 1, QStringLiteral("+ one"));
        ShowingNoteView other(keeper, 1);
        ShowingNoteView elsewhere(keeper, 2, QStringLiteral("+ two"));
        storing.stores = stores;
        const VaultKeeper::Appended appended = keeper.append(1, QStringLiteral("+ added"), PrefixMapping::defaults());
        EXPECT_EQ(appended.outcome, stores ? VaultKeeper::Appended::Outcome::stored : VaultKeeper::Appended::Outcome::taken);
        EXPECT_EQ(storing.appended, QStringList{QStringLiteral("+ added")});
        EXPECT_EQ(storing.storeCalls, 1);
        EXPECT_EQ(other.appendedElsewhere, QStringList{QStringLiteral("+ added")});
        EXPECT_TRUE(other.appended.isEmpty());
        EXPECT_EQ(other.storeCalls, 0);
        EXPECT_EQ(other.text, storing.text);
        EXPECT_EQ(keeper.openNote(1)->text(), QStringLiteral("+ one\n+ added"));
        EXPECT_TRUE(elsewhere.appended.isEmpty() && elsewhere.appendedElsewhere.isEmpty());
        EXPECT_EQ(elsewhere.storeCalls, 0);
    }
}

// The note with an append is held to the text limit by its whole size,
// which the open note keeps from one append to the next: the text a view
// shows anew since (here one of the same length, fewer bytes) is measured
// anew.
TEST_F(OpenNoteFixture, HoldsEachAppendToTheLimitByTheWholeNoteItMakes)
{
    // Two bytes a character, 100 bytes short of the limit.
    ShowingNoteView view(keeper, 1, QString((TextLimit::maximumBytes - 100) / 2, QChar(0xe9)));
    // 29 bytes, 30 with the line feed before them.
    const QString markup = QStringLiteral("+ ") + QString(27, QLatin1Char('x'));
    const auto append = [&] { return keeper.append(1, markup, PrefixMapping::defaults()).outcome; };
    for (int taken = 0; taken < 3; ++taken)
        ASSERT_EQ(append(), VaultKeeper::Appended::Outcome::stored) << taken;
    EXPECT_EQ(append(), VaultKeeper::Appended::Outcome::tooLarge);
    EXPECT_EQ(view.appended.size(), 3);
    view.text = QString(view.text.size(), QLatin1Char('a'));
    EXPECT_EQ(append(), VaultKeeper::Appended::Outcome::stored);
    EXPECT_EQ(keeper.openNote(1)->text().size(), (TextLimit::maximumBytes - 100) / 2 + 4 * 30);
}

// A view that came to the note later has none of its earlier steps: its
// undo is asked of the other views in turn until one takes it, and that
// view's undo reaches every view.
TEST_F(OpenNoteFixture, AsksForAStepTheAskingViewLacksUntilAViewTakesIt)
{
    ShowingNoteView late(keeper, 1, QStringLiteral("+ one more"));
    ShowingNoteView older(keeper, 1);
    ShowingNoteView oldest(keeper, 1);
    // As an editor without the step does: it asks the note again.
    late.onStep = [&](NoteEdit::Step step) { keeper.stepNote(1, step); };
    const NoteEdit undone{5, 5, QString(), NoteEdit::Step::undo};
    older.onStep = [&](NoteEdit::Step) {
        older.text = QStringLiteral("+ one");
        keeper.textEdited(&older, 1, undone, older.text);
    };

    keeper.stepNote(1, NoteEdit::Step::undo);
    EXPECT_EQ(late.steps, QList<NoteEdit::Step>{NoteEdit::Step::undo});
    EXPECT_EQ(older.steps, QList<NoteEdit::Step>{NoteEdit::Step::undo});
    EXPECT_TRUE(oldest.steps.isEmpty());
    EXPECT_EQ(late.edits, QList<NoteEdit>{undone});
    EXPECT_EQ(oldest.text, QStringLiteral("+ one"));
}

// Whether a view's range leads from the note's text to the view's text
// decides between passing the range on and passing the whole text.
TEST(NoteEditTest, LeadsOnlyFromTheTextItWasMadeInToTheTextItMade)
{
    using Step = NoteEdit::Step;
    const struct {
        const char *name;
        NoteEdit edit;
        QString before;
        QString after;
        bool leads;
    } cases[] = {
        {"typed at the end", {5, 0, QStringLiteral(" more"), Step::joins}, QStringLiteral("+ one"),
         QStringLiteral("+ one more"), true},
        {"a word replaced", {2, 3, QStringLiteral("two"), Step::opens}, QStringLiteral("+ one"),
         QStringLiteral("+ two"), true},
        {"undone to the start", {0, 5, QString(), Step::undo}, QStringLiteral("+ one"), QString(), true},
        {"another text of the same length", {2, 3, QStringLiteral("two"), Step::opens}, QStringLiteral("+ one"),
         QStringLiteral("+ six"), false},
        {"another start", {5, 0, QStringLiteral("!"), Step::opens}, QStringLiteral("+ one"),
         QStringLiteral("- one!"), false},
        {"another end", {0, 1, QStringLiteral("-"), Step::opens}, QStringLiteral("+ one"),
         QStringLiteral("- two"), false},
        {"a range past the end", {4, 3, QString(), Step::opens}, QStringLiteral("+ one"), QStringLiteral("+ on"),
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.edit.leads(c.before, c.after), c.leads) << c.name;
}

TEST_F(OpenNoteFixture, RaisesAndAnswersTheBannerInEveryViewOfTheNote)
{
    ShowingNoteView finder(keeper, 1, QStringLiteral("+ mine"));
    ShowingNoteView other(keeper, 1);
    ShowingNoteView elsewhere(keeper, 2);

    keeper.bannerRaised(&finder, 1);
    EXPECT_TRUE(keeper.openNote(1)->isBannerRaised());
    EXPECT_TRUE(other.banner);
    EXPECT_FALSE(elsewhere.banner);
    // A view coming to the note while the banner is up shows it too.
    ShowingNoteView late(keeper, 1);
    EXPECT_TRUE(late.banner);
    EXPECT_EQ(late.text, QStringLiteral("+ mine"));

    // Reload in one view: every other shows the file's text, bannerless.
    keeper.externalChangeAnswered(&other, 1, QStringLiteral("+ theirs"));
    EXPECT_FALSE(keeper.openNote(1)->isBannerRaised());
    for (const ShowingNoteView *view : {&finder, &late}) {
        EXPECT_FALSE(view->banner);
        EXPECT_EQ(view->text, QStringLiteral("+ theirs"));
    }
    EXPECT_EQ(keeper.openNote(1)->text(), QStringLiteral("+ theirs"));
    ShowingNoteView afterwards(keeper, 1);
    EXPECT_FALSE(afterwards.banner);
}

// A window showing its note again loads it anew, which takes its banner
// down; the open note stays, and so does the question: the view raises
// the banner again, also when no other view shows the note.
TEST_F(OpenNoteFixture, AViewShowingItsNoteAgainRaisesTheNotesBannerAgain)
{
    for (const bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "the only view" : "with another view");
        ShowingNoteView view(keeper, 1, QStringLiteral("+ mine"));
        std::optional<ShowingNoteView> other;
        if (!alone)
            other.emplace(keeper, 1);
        keeper.bannerRaised(&view, 1);
        view.banner = false;
        keeper.viewMoved(&view);
        EXPECT_TRUE(view.banner);
        EXPECT_TRUE(keeper.openNote(1)->isBannerRaised());
    }
}

} // namespace

/*
 * Drives a RenderedViewModel over a database and checks what it shows, stores and reports. New
 * sections come by two paths: startObserving() has the items delivered later through the event
 * loop and built on a worker, which raises the rebuild generation when something changed, while
 * rebuild() and reload() finish within the call and leave the generation alone. Tests of the first
 * path therefore wait for a generation before they read sections, and call settle() where nothing
 * more should happen. Edits to the display preference go to the open note's record, and its
 * defaults come from the settings or the vault.
 */
#include "rendered/RenderedViewModel.h"

#include "RenderedNoteFixture.h"

#include "TessalyCore/PrefixMapping.h"
#include "code/CodeHighlightService.h"
#include "code/CodeLanguageDetector.h"
#include "database/Connection.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/SyncEngine.h"
#include "vault/VaultManager.h"
#include "vault/VaultSettings.h"

#include <QTest>
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace tessaly;

namespace {

// Adds waiting helpers to the fixture, whose model, context, db and settings the tests share.
// Waiting for a generation shows that a build has arrived; settle() is for the opposite, to give a
// build that should not arrive every chance to do so before the counts are read.
class RenderedViewModelTest : public test::RenderedNoteFixture {
protected:
    // Runs the rebuild jobs that deliveries already handled have queued,
    // and waits for the builds they started.
    void settle()
    {
        // Handling one event may queue the next, so several passes are made before isBuilding() is
        // asked. Asked too early, it would be false although a build is about to start.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // A failed ASSERT leaves settle() alone: the test is marked as failed, but the caller goes
        // on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isBuilding(); }, 10000));
        // One more pass, for what the end of the build may have queued.
        QCoreApplication::processEvents();
    }

    // Runs events until the model has a build on the way.
    bool waitUntilBuilding()
    {
        return QTest::qWaitFor([&] { return model->isBuilding(); }, 10000);
    }

    // Gives the group ids of a section in shown order. An uplifted category has its bare name as
    // id, such as task, while one left in the flow carries a number, such as bullet-0. A section
    // that does not exist gives an empty list, so the comparison in the test fails instead of an
    // index running out of range.
    QStringList groupIds(qsizetype section = 0) const
    {
        QStringList ids;
        if (section < model->sections().size()) {
            for (const CategoryGroup &group : model->sections().at(section).categoryGroups)
                ids.push_back(group.id());
        }
        return ids;
    }
};

TEST_F(RenderedViewModelTest, FollowsTheDatabaseAndCountsOnlyRebuildsThatChangedSomething)
{
    const qint64 id = createNote(QStringLiteral("# Plan\n* a"));
    model->startObserving(id);
    // Never inside the call: the first delivery comes later.
    EXPECT_TRUE(model->sections().isEmpty());
    ASSERT_TRUE(waitForGeneration(1));
    ASSERT_EQ(model->sections().size(), 1);
    // The heading makes the section and gives no group of its own.
    EXPECT_EQ(groupIds(), QStringList{QStringLiteral("bullet-0")});

    store(id, QStringLiteral("# Plan\n* a\n+ t"));
    ASSERT_TRUE(waitForGeneration(2));
    // The task stands after the bullet in the text but is shown before it, because task is
    // uplifted by default.
    EXPECT_EQ(groupIds(), (QStringList{QStringLiteral("task"), QStringLiteral("bullet-0")}));

    // The same items written again wake the observation but change nothing.
    QSignalSpy sectionsSpy(model.get(), &RenderedViewModel::sectionsChanged);
    int witnessed = 0;
    // The model is expected to stay silent, so it cannot tell when the database has delivered; a
    // second observer of the same note can. Its first call is the initial delivery, hence the wait
    // for 1 before the write and for 2 after it.
    ValueObservation witness = db->observeItems(id, [&](QList<NoteItem>) { ++witnessed; });
    QSignalSpy idle(model.get(), &RenderedViewModel::rebuildGenerationChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return witnessed == 1; }, 10000));
    // Saving the same items writes no row; a write that touches every row
    // and leaves each as it was still wakes the observation.
    db->dbQueue().write([id](Connection &c) {
        c.execute(QStringLiteral("UPDATE noteItem SET content = content WHERE noteId = ?"), {id});
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return witnessed == 2; }, 10000));
    // The witness having been called does not show that the model's own rebuild has run. Without
    // this, the counts below could hold merely because the job was still waiting.
    settle();
    EXPECT_EQ(model->rebuildGeneration(), 2);
    EXPECT_EQ(sectionsSpy.count(), 0);
    EXPECT_EQ(idle.count(), 0);
}

TEST_F(RenderedViewModelTest, OnlyANoteSwitchAsksToScrollToTheTop)
{
    const qint64 first = createNote(QStringLiteral("* a"));
    const qint64 second = createNote(QStringLiteral("* b"));
    model->startObserving(first);
    // The first note opened is not a switch, and neither is opening the same note again; a
    // different id raises the flag.
    EXPECT_FALSE(model->shouldScrollToTop());
    model->startObserving(first);
    EXPECT_FALSE(model->shouldScrollToTop());
    model->startObserving(second);
    EXPECT_TRUE(model->shouldScrollToTop());
    // The three calls above ran without a turn of the event loop between them, so the content to
    // appear is that of the note opened last.
    ASSERT_TRUE(waitForGeneration(1));
    ASSERT_EQ(model->sections().size(), 1);
    EXPECT_EQ(model->sections()[0].categoryGroups[0].items()[0].content, QStringLiteral("b"));
    model->clearShouldScrollToTop();
    EXPECT_FALSE(model->shouldScrollToTop());
}

// A rebuild queued for the previous note is dropped when another note is
// opened before it runs (a click already waiting in the event queue).
TEST_F(RenderedViewModelTest, RebuildQueuedForThePreviousNoteIsDropped)
{
    const qint64 first = createNote(QStringLiteral("* first"));
    const qint64 second = createNote(QStringLiteral("* second"));
    QSignalSpy sectionsSpy(model.get(), &RenderedViewModel::sectionsChanged);
    model->startObserving(first);
    // Delivered right after the model's own first delivery, whose rebuild
    // job is then waiting in the queue.
    bool switched = false;
    ValueObservation witness = db->observeItems(first, [&](QList<NoteItem>) {
        // The witness may be called again later; the flag makes sure that the second note is
        // opened once.
        if (!switched) {
            switched = true;
            model->startObserving(second);
        }
    });
    ASSERT_TRUE(waitForGeneration(1));
    settle();
    EXPECT_TRUE(switched);
    // Had the job queued for the first note run as well, there would be two signals, and its
    // content might have been shown in between.
    EXPECT_EQ(model->rebuildGeneration(), 1);
    EXPECT_EQ(sectionsSpy.count(), 1);
    EXPECT_EQ(model->sections()[0].categoryGroups[0].items()[0].content, QStringLiteral("second"));
}

// What a delivery asks for is built on a worker; whatever happens on the main
// thread while that build runs (the witness's job runs right after the
// model's request, before the build can report back) outdates it, and it is
// dropped rather than shown over the newer state.
TEST_F(RenderedViewModelTest, ABuildOutdatedWhileItRunsIsDropped)
{
    // The generation is what the model must have reached at the end: a synchronous rebuild is not
    // counted and leaves 0, while the second note is built through its observation and gives 1.
    const struct {
        const char *name;
        std::function<void(RenderedViewModel &, qint64 other)> meanwhile;
        const char *shown;
        qint64 generation;
    } cases[] = {
        {"a synchronous rebuild",
         [](RenderedViewModel &model, qint64) {
             model.rebuild({test::noteItem(ItemType::bullet, QStringLiteral("rebuilt"), 0)});
         },
         "rebuilt", 0},
        {"a note switch", [](RenderedViewModel &model, qint64 other) { model.startObserving(other); }, "second", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case starts its generation at 0 and ends the observation held by
        // the model before it.
        model = std::make_unique<RenderedViewModel>(*context);
        model->setLanguageDetection({});
        const qint64 first = createNote(QStringLiteral("# One\n* first\n+ task\n# Two\n* more"));
        const qint64 second = createNote(QStringLiteral("* second"));
        QSignalSpy sectionsSpy(model.get(), &RenderedViewModel::sectionsChanged);
        model->startObserving(first);
        bool ran = false;
        bool wasBuilding = false;
        ValueObservation witness = db->observeItems(first, [&](QList<NoteItem>) {
            // std::exchange returns the old value while setting the new one, so every delivery
            // after the first leaves here and queues nothing.
            if (std::exchange(ran, true))
                return;
            // Queued rather than called, so that the model's own request, already waiting, runs
            // first and has started its build by then. The lambda captures locals by reference;
            // this holds because settle() runs the job before they go out of scope.
            QMetaObject::invokeMethod(
                model.get(),
                [&] {
                    wasBuilding = model->isBuilding();
                    c.meanwhile(*model, second);
                },
                Qt::QueuedConnection);
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
        settle();
        // The synchronous case has no generation to wait for, since its rebuild does not raise the
        // count.
        if (c.generation > 0) {
            ASSERT_TRUE(waitForGeneration(c.generation));
        }
        settle();
        // Without this check the test could pass with no build under way when the step ran, and
        // would say nothing about outdated builds.
        EXPECT_TRUE(wasBuilding);
        EXPECT_EQ(model->rebuildGeneration(), c.generation);
        // The one signal is that of the step itself; the dropped build must add none.
        EXPECT_EQ(sectionsSpy.count(), 1);
        ASSERT_EQ(model->sections().size(), 1);
        EXPECT_EQ(model->sections()[0].categoryGroups[0].items()[0].content, QString::fromUtf8(c.shown));
    }
}

// The model may go while a build of it runs: the build keeps its own copies
// and its result goes with the model.
TEST_F(RenderedViewModelTest, TheModelMayGoWhileABuildRuns)
{
    // 3000 headings, each with a bullet and a task, make the build long enough to be still running
    // when the model goes. arg() replaces all three %1 with the same number.
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("# H%1\n* item %1\n+ task %1\n").arg(i);
    const qint64 id = createNote(text);
    model->startObserving(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->isBuilding(); }, 10000));
    // No events are handled between the wait and this line, so the build cannot hand over its
    // result to the model before it is destroyed.
    model.reset();
    // Gives the worker time to finish and its result time to come back while there is no model.
    QTest::qWait(50);
    // The observation ended with the model: a later store reaches nobody.
    store(id, text + QStringLiteral("* after"));
    QTest::qWait(50);
    // A new model opens the same note, which shows that the abandoned build left nothing behind
    // that blocks a later one.
    model = std::make_unique<RenderedViewModel>(*context);
    model->setLanguageDetection({});
    model->startObserving(id);
    ASSERT_TRUE(waitForGeneration(1));
    // The bullet added above falls under the last heading, so the number of sections stays 3000.
    EXPECT_EQ(model->sections().size(), 3000);
}

// The directives follow the settings even when the guard finds nothing new.
TEST_F(RenderedViewModelTest, FindDirectivesAreRefreshedBeforeTheGuard)
{
    NoteItem removed = test::noteItem(ItemType::find, QStringLiteral("x | y"), 2);
    removed.isRemoved = true;
    const QList<NoteItem> items{test::noteItem(ItemType::bullet, QStringLiteral("milk"), 0),
                                test::noteItem(ItemType::find, QStringLiteral("**milk** | bread"), 1), removed,
                                test::noteItem(ItemType::find, QString(), 3)};
    ASSERT_TRUE(model->rebuild(items));
    ASSERT_EQ(model->findDirectives().size(), 1);
    EXPECT_EQ(model->findDirectives()[0].lineNumber, 1);
    const QString before = model->findDirectives()[0].searchTerm;

    // With formatting on, the bold marks leave the search term: "**milk** | bread" now gives
    // "milk", the part before the bar. The term kept in before was a different one.
    settings->setBool(QStringLiteral("inlineFormattingDisabled"), false);
    QSignalSpy spy(model.get(), &RenderedViewModel::findDirectivesChanged);
    // The result false says that the sections did not change. The signal comes all the same, so
    // the directives must be worked out before the early return for equal items.
    EXPECT_FALSE(model->rebuild(items));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model->findDirectives()[0].searchTerm, QStringLiteral("milk"));
    EXPECT_NE(before, QStringLiteral("milk"));
}

TEST_F(RenderedViewModelTest, CodeBlocksWithoutAHintGetTheDetectedLanguage)
{
    QStringList asked;
    // Answers within the call and records each text it is asked about, so the test can check both
    // the questions and their order. nullopt stands for no known language.
    model->setLanguageDetection([&](const QString &code) -> std::optional<QString> {
        asked.push_back(code);
        if (code.startsWith(QStringLiteral("fn")))
            return QStringLiteral("rust");
        return std::nullopt;
    });
    const auto inBlock = [](NoteItem i, const char *group, std::optional<QString> hint = std::nullopt) {
        i.blockGroupId = QString::fromLatin1(group);
        i.languageHint = hint;
        return i;
    };
    const QList<NoteItem> items{
        inBlock(test::noteItem(ItemType::code, QStringLiteral("fn main() {"), 1), "a"),
        inBlock(test::noteItem(ItemType::code, QStringLiteral("}"), 2), "a"),
        inBlock(test::noteItem(ItemType::code, QStringLiteral("print(1)"), 5), "b", QStringLiteral("python")),
        test::noteItem(ItemType::code, QStringLiteral("unknown"), 8),
    };
    ASSERT_TRUE(model->rebuild(items));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("fn main() {\n}"), QStringLiteral("unknown")}));
    // The three blocks are chunks of one group, in line order: detected, hinted and unknown.
    const QList<Chunk> &chunks = model->sections()[0].categoryGroups[0].chunks;
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[0].language(), QStringLiteral("rust"));
    EXPECT_EQ(chunks[1].language(), QStringLiteral("python"));
    EXPECT_EQ(chunks[2].language(), std::nullopt);
}

// The program's own detection guesses on the highlighter's thread: blocks
// show without a language until the guess comes back, then get it; a guess
// for a block edited away meanwhile changes nothing.
TEST_F(RenderedViewModelTest, GuessesThatComeBackLaterReachTheBlocksStillShown)
{
    model->setLanguageDetection(&detectCodeLanguage);
    const auto block = [](const QString &code, const char *group, qint64 firstLine) {
        QList<NoteItem> items;
        // Each line of the code becomes an item, blank lines too, since split() keeps empty parts.
        // The number is raised after use, so the first item gets firstLine itself.
        for (const QString &line : code.split(QLatin1Char('\n'))) {
            NoteItem i = test::noteItem(ItemType::code, line, firstLine++);
            i.blockGroupId = QString::fromLatin1(group);
            items.append(i);
        }
        return items;
    };
    const QString css = QStringLiteral("body {\n  font-family: \"Helvetica Neue\", sans-serif;\n  margin: 0 auto;\n"
                                       "  max-width: 40em;\n}\n\n.note h1 {\n  color: #333;\n"
                                       "  border-bottom: 1px solid #ccc;\n}");
    const QString python = QStringLiteral("import os\n\ndef size(path):\n    return os.path.getsize(path)");
    ASSERT_TRUE(model->rebuild(block(python, "a", 1) + block(css, "b", 10)));
    const auto chunks = [&] { return model->sections().at(0).categoryGroups.at(0).chunks; };
    ASSERT_EQ(chunks().size(), 2);
    EXPECT_EQ(chunks()[0].language(), std::nullopt);
    EXPECT_EQ(chunks()[1].language(), std::nullopt);

    // The python block is edited away before any guess is back.
    ASSERT_TRUE(model->rebuild(block(css, "b", 10)));
    // A copy, because the model's own section is changed once the guess arrives and the old
    // identities are needed for comparison.
    const RenderedSection unguessed = model->sections().at(0);
    QSignalSpy changed(model.get(), &RenderedViewModel::sectionsChanged);
    // When this returns, the answers have been handed over, so the count can be read at once. Two
    // questions were asked but one signal is expected: the guess for the python block finds
    // nothing to change.
    CodeHighlightService::shared().waitForAnswers();
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(chunks().size(), 1);
    EXPECT_EQ(chunks()[0].language(), QStringLiteral("css"));
    // Changed: new identities, so that the pane makes its rows again.
    EXPECT_NE(model->sections().at(0).identity, unguessed.identity);
    EXPECT_NE(model->sections().at(0).categoryGroups.at(0).identity, unguessed.categoryGroups.at(0).identity);
    EXPECT_NE(chunks()[0].identity, unguessed.categoryGroups.at(0).chunks.at(0).identity);
    EXPECT_EQ(chunks()[0].items.first().lineNumber, 10);

    // Known now: a rebuild that shows the block again has it at once.
    ASSERT_TRUE(model->rebuild(block(python, "a", 1) + block(css, "b", 20)));
    EXPECT_EQ(chunks()[1].language(), QStringLiteral("css"));
    // Neither block was asked about again: the python guess had come back too, although its block
    // was no longer shown then.
    EXPECT_EQ(CodeHighlightService::shared().pendingCount(), 0);
}

// A guess that came back after its section was built stays when an edit
// elsewhere rebuilds the note.
TEST_F(RenderedViewModelTest, AGuessThatCameBackLaterSurvivesAnEditElsewhere)
{
    model->setLanguageDetection(&detectCodeLanguage);
    // An item belongs to a section through its sectionHeading. The common group id makes the css
    // lines one block.
    const auto under = [](NoteItem i, const char *heading) {
        i.sectionHeading = QString::fromLatin1(heading);
        i.blockGroupId = QStringLiteral("css");
        return i;
    };
    const QStringList css{QStringLiteral("body {"), QStringLiteral("  font-family: \"Helvetica Neue\", sans-serif;"),
                          QStringLiteral("  margin: 0 auto;"), QStringLiteral("  max-width: 40em;"), QStringLiteral("}")};
    QList<NoteItem> items{test::noteItem(ItemType::heading, QStringLiteral("Code"), 0)};
    for (qsizetype i = 0; i < css.size(); ++i)
        items.append(under(test::noteItem(ItemType::code, css[i], 1 + i), "Code"));
    // A second section, so that the edit further down leaves the code and its section untouched.
    items.append(test::noteItem(ItemType::heading, QStringLiteral("Words"), 10));
    NoteItem word = test::noteItem(ItemType::bullet, QStringLiteral("a"), 11);
    word.sectionHeading = QStringLiteral("Words");
    items.append(word);
    ASSERT_TRUE(model->rebuild(items));
    CodeHighlightService::shared().waitForAnswers();
    // Looks the block up at each call, because a rebuild replaces the sections and a reference
    // taken before it could dangle.
    const auto language = [&] { return model->sections().at(0).categoryGroups.at(0).chunks.at(0).language(); };
    // Makes sure that the guess has arrived before the edit; otherwise the last check would not be
    // about keeping it.
    ASSERT_EQ(language(), QStringLiteral("css"));

    items.last().content = QStringLiteral("b");
    ASSERT_TRUE(model->rebuild(items));
    ASSERT_EQ(model->sections().size(), 2);
    EXPECT_EQ(model->sections()[1].categoryGroups[0].items()[0].content, QStringLiteral("b"));
    // Checked without waiting for answers: the language must be there as soon as rebuild()
    // returns.
    EXPECT_EQ(language(), QStringLiteral("css"));
}

// The model keeps no older list of the note's items than the last it was
// given, also when that one holds the same items: its sections, and what it
// keeps for the next build, read the last one.
TEST_F(RenderedViewModelTest, NoOlderListOfTheItemsIsKept)
{
    // Each call makes a list of its own, so two lists with equal items still have separate
    // storage.
    const auto itemsOf = [](const char *bullet) {
        NoteItem a = test::noteItem(ItemType::bullet, QStringLiteral("a"), 1);
        a.sectionHeading = QStringLiteral("One");
        NoteItem b = test::noteItem(ItemType::bullet, QString::fromLatin1(bullet), 3);
        b.sectionHeading = QStringLiteral("Two");
        return QList<NoteItem>{test::noteItem(ItemType::heading, QStringLiteral("One"), 0), a,
                               test::noteItem(ItemType::heading, QStringLiteral("Two"), 2), b};
    };
    const QList<NoteItem> first = itemsOf("b");
    ASSERT_TRUE(model->rebuild(first));
    QSignalSpy changed(model.get(), &RenderedViewModel::sectionsChanged);

    const QList<NoteItem> same = itemsOf("b");
    // Equal items mean false and no signal, yet the model must let go of the first list and hold
    // this one.
    EXPECT_FALSE(model->rebuild(same));
    // isDetached() is true when no other QList shares the storage, which here means that the model
    // has dropped its copy. The test waits for it, since the release need not happen within the
    // call.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isDetached(); }, 10000));
    EXPECT_EQ(changed.count(), 0);

    const QList<NoteItem> edited = itemsOf("c");
    EXPECT_TRUE(model->rebuild(edited));
    // The edit touches section "Two" alone. Section "One" must read the new list as well, or the
    // old one would stay shared.
    EXPECT_TRUE(QTest::qWaitFor([&] { return same.isDetached(); }, 10000));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(model->sections().size(), 2);
    EXPECT_EQ(model->sections()[1].categoryGroups[0].items()[0].content, QStringLiteral("c"));
}

// A rebuild detects languages only in the sections whose items changed; the
// others keep what was detected for them.
TEST_F(RenderedViewModelTest, LanguagesAreDetectedOnlyWhereItemsChanged)
{
    int asked = 0;
    model->setLanguageDetection([&](const QString &) -> std::optional<QString> {
        ++asked;
        return QStringLiteral("rust");
    });
    const auto under = [](NoteItem i, const char *heading) {
        i.sectionHeading = QString::fromLatin1(heading);
        return i;
    };
    QList<NoteItem> items{
        test::noteItem(ItemType::heading, QStringLiteral("Code"), 0),
        under(test::noteItem(ItemType::code, QStringLiteral("fn main() {}"), 1), "Code"),
        test::noteItem(ItemType::heading, QStringLiteral("Words"), 2),
        under(test::noteItem(ItemType::bullet, QStringLiteral("a"), 3), "Words"),
    };
    ASSERT_TRUE(model->rebuild(items));
    // One code block makes one question; the bullet asks none.
    EXPECT_EQ(asked, 1);
    items[3].content = QStringLiteral("b");
    ASSERT_TRUE(model->rebuild(items));
    // The edit was under "Words", so "Code" keeps its answer and the count does not move.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(model->sections().size(), 2);
    EXPECT_EQ(model->sections()[0].categoryGroups[0].chunks[0].language(), QStringLiteral("rust"));
    EXPECT_EQ(model->sections()[1].categoryGroups[0].items()[0].content, QStringLiteral("b"));

    // Another detection starts over.
    model->setLanguageDetection([&](const QString &) -> std::optional<QString> {
        ++asked;
        return QStringLiteral("go");
    });
    // The edit is again under "Words". With the detection unchanged, "Code" would keep "rust"; the
    // new one has to be asked, which takes the shared counter from 1 to 2.
    items[3].content = QStringLiteral("c");
    ASSERT_TRUE(model->rebuild(items));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(model->sections()[0].categoryGroups[0].chunks[0].language(), QStringLiteral("go"));
}

// Each shown line anchors at its chunk's first line; a line not shown at the
// greatest shown line before it.
TEST_F(RenderedViewModelTest, AnchorLinesFollowTheChunks)
{
    const auto inBlock = [](NoteItem i) {
        i.blockGroupId = QStringLiteral("a");
        return i;
    };
    const QList<NoteItem> items{
        inBlock(test::noteItem(ItemType::code, QStringLiteral("fn main() {"), 2)),
        inBlock(test::noteItem(ItemType::code, QStringLiteral("}"), 3)),
        test::noteItem(ItemType::bullet, QStringLiteral("a"), 5),
        test::noteItem(ItemType::comment, QStringLiteral("not shown"), 6),
        test::noteItem(ItemType::bullet, QStringLiteral("b"), 8),
    };
    ASSERT_TRUE(model->rebuild(items));
    const struct {
        qint64 line;
        std::optional<qint64> anchor;
    } cases[] = {{0, std::nullopt}, {1, std::nullopt}, {2, 2}, {3, 2}, {4, 2}, {5, 5},
                 {6, 5},            {7, 5},            {8, 8}, {100, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(model->anchorLine(c.line), c.anchor);
    }
}

TEST_F(RenderedViewModelTest, WithoutANoteNothingHappens)
{
    // No note is open, so there is nothing to read and the model stays empty.
    model->reload();
    EXPECT_TRUE(model->sections().isEmpty());
    EXPECT_EQ(model->anchorLine(3), std::nullopt);

    // A vault is set so that the toggles would have a file to write. Its absence at the end then
    // comes from there being no open note.
    auto vault = std::make_shared<VaultManager>(dir.path(), std::make_shared<WriteEchoTracker>());
    vault->ensureDirectories();
    context->setVault(vault);
    model->toggleHidden(QStringLiteral("bullet"));
    model->toggleCollapsed(QStringLiteral("H"));
    EXPECT_FALSE(model->displayPreference().has_value());
    EXPECT_FALSE(QFile::exists(vault->settingsFilePath()));
}

// The default preference comes from the display defaults, stored as JSON
// text the way the settings panel writes them.
TEST_F(RenderedViewModelTest, DefaultPreferenceReadsTheDisplayDefaultsAsJsonText)
{
    const qint64 id = createNote(QStringLiteral("+ t\n* a\n* b"));
    model->startObserving(id);
    ASSERT_TRUE(waitForGeneration(1));
    EXPECT_EQ(groupIds(), (QStringList{QStringLiteral("task"), QStringLiteral("bullet-0")}));

    // The setting holds a JSON array as text. It takes effect here because nothing has stored a
    // preference for this note.
    settings->setString(QStringLiteral("defaultUpliftedCategories"), QStringLiteral("[\"bullet\"]"));
    model->reload();
    // The new list replaces the built-in one: bullet is uplifted, and task, no longer named in it,
    // goes into the flow as task-0.
    EXPECT_EQ(groupIds(), (QStringList{QStringLiteral("bullet"), QStringLiteral("task-0")}));
    // reload() has rebuilt within the call, which the generation does not count.
    EXPECT_EQ(model->rebuildGeneration(), 1);
}

TEST_F(RenderedViewModelTest, CollapseIsStoredWithoutRebuilding)
{
    const qint64 id = createNote(QStringLiteral("# H\n* a"));
    model->startObserving(id);
    ASSERT_TRUE(waitForGeneration(1));
    // Made after the first build, so that it counts what the toggles alone cause.
    QSignalSpy sectionsSpy(model.get(), &RenderedViewModel::sectionsChanged);

    model->toggleCollapsed(QStringLiteral("H"));
    EXPECT_EQ(model->collapsedSections(), QSet<QString>{QStringLiteral("H")});
    // Read from the database right after the toggle: the edit is stored within the call.
    DisplayPreference stored = db->fetchDisplayPreference(id);
    EXPECT_EQ(stored.collapsedSections, QStringList{QStringLiteral("H")});
    // The other lists are the defaults, stored with it.
    EXPECT_EQ(stored.upliftedCategories, (QStringList{QStringLiteral("task"), QStringLiteral("highlight"),
                                                      QStringLiteral("question"), QStringLiteral("quotation")}));

    model->toggleCollapsed(QStringLiteral("H"));
    EXPECT_TRUE(model->collapsedSections().isEmpty());
    EXPECT_TRUE(db->fetchDisplayPreference(id).collapsedSections.isEmpty());
    EXPECT_EQ(sectionsSpy.count(), 0);

    // A heading stored twice loses one occurrence per toggle.
    stored.collapsedSections = {QStringLiteral("H"), QStringLiteral("H")};
    // Written past the model, which still holds its earlier preference; reload() makes it read
    // this one.
    db->saveDisplayPreference(stored);
    model->reload();
    // The model shows a set, so the two entries appear as one.
    EXPECT_EQ(model->collapsedSections(), QSet<QString>{QStringLiteral("H")});
    model->toggleCollapsed(QStringLiteral("H"));
    EXPECT_EQ(db->fetchDisplayPreference(id).collapsedSections, QStringList{QStringLiteral("H")});
    EXPECT_TRUE(model->collapsedSections().isEmpty());
    EXPECT_EQ(model->rebuildGeneration(), 1);
}

TEST_F(RenderedViewModelTest, HidingWritesTheVaultDefaultsAndRebuilds)
{
    auto vault = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")), std::make_shared<WriteEchoTracker>());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
    vault->ensureDirectories();
    context->setVault(vault);
    // Stored before the note is opened, so the first toggle starts from a list that holds
    // "comment" and appends "bullet" to it.
    settings->setString(QStringLiteral("defaultHiddenCategories"), QStringLiteral("[\"comment\"]"));

    const qint64 id = createNote(QStringLiteral("# A\n* a\n+ t\n# B\n* b"));
    model->startObserving(id);
    ASSERT_TRUE(waitForGeneration(1));

    model->toggleHidden(QStringLiteral("bullet"));
    EXPECT_EQ(groupIds(0), QStringList{QStringLiteral("task")});
    EXPECT_EQ(model->sections().size(), 1); // B held only bullets
    EXPECT_EQ(db->fetchDisplayPreference(id).hiddenCategories,
              (QStringList{QStringLiteral("comment"), QStringLiteral("bullet")}));
    // The vault gets the defaults from the settings, not the list edited for this note: "comment"
    // alone, without "bullet".
    const VaultSettings expected = VaultSettings::fromDefaults(*settings);
    EXPECT_EQ(expected.defaultHiddenCategories, QStringList{QStringLiteral("comment")});
    EXPECT_EQ(model->vaultSettings(), expected);
    EXPECT_EQ(VaultSettings::readFile(vault->settingsFilePath()), expected);

    // The second toggle takes "bullet" out again, and with it section B comes back.
    model->toggleHidden(QStringLiteral("bullet"));
    EXPECT_EQ(groupIds(0), (QStringList{QStringLiteral("task"), QStringLiteral("bullet-0")}));
    EXPECT_EQ(model->sections().size(), 2);
    EXPECT_EQ(model->rebuildGeneration(), 1);
}

TEST_F(RenderedViewModelTest, OrderAndUpliftEditsRebuild)
{
    const qint64 id = createNote(QStringLiteral("! h\n+ t\n* b"));
    model->startObserving(id);
    ASSERT_TRUE(waitForGeneration(1));
    EXPECT_EQ(groupIds(), (QStringList{QStringLiteral("task"), QStringLiteral("highlight"), QStringLiteral("bullet-0")}));

    // The order names what goes first. Task is not named and follows highlight; bullet is not
    // uplifted and stays after both.
    model->setCategoryOrder({QStringLiteral("highlight")});
    EXPECT_EQ(groupIds(), (QStringList{QStringLiteral("highlight"), QStringLiteral("task"), QStringLiteral("bullet-0")}));
    QSignalSpy sectionsSpy(model.get(), &RenderedViewModel::sectionsChanged);
    // The same order gives equal sections, so no signal may come.
    model->setCategoryOrder({QStringLiteral("highlight")});
    EXPECT_EQ(sectionsSpy.count(), 0);

    // A newly uplifted category joins the end of the list: bullet keeps its place but loses its
    // number.
    model->toggleUplifted(QStringLiteral("bullet"));
    EXPECT_EQ(groupIds(), (QStringList{QStringLiteral("highlight"), QStringLiteral("task"), QStringLiteral("bullet")}));
    model->toggleUplifted(QStringLiteral("task"));
    EXPECT_EQ(groupIds(), (QStringList{QStringLiteral("highlight"), QStringLiteral("bullet"), QStringLiteral("task-0")}));
    // From the default list, "task" was removed and "bullet" appended. "question" and "quotation"
    // have no items here and make no group, but they stay stored.
    EXPECT_EQ(db->fetchDisplayPreference(id).upliftedCategories,
              (QStringList{QStringLiteral("highlight"), QStringLiteral("question"), QStringLiteral("quotation"),
                           QStringLiteral("bullet")}));
}

// When the preference cannot be read, the vault's display defaults stand in.
TEST_F(RenderedViewModelTest, UnreadablePreferenceFallsBackToTheVaultDefaults)
{
    const qint64 id = createNote(QStringLiteral("+ t\n* b"));
    model->startObserving(id);
    ASSERT_TRUE(waitForGeneration(1));
    // The middle list is that of the uplifted categories, as the check below shows.
    model->setVaultSettings(VaultSettings{{}, {QStringLiteral("bullet")}, {}});
    // Without the table the read fails, which differs from a note that merely has no stored
    // preference.
    db->dbQueue().write([](Connection &c) { c.execute(QStringLiteral("DROP TABLE displayPreference")); });
    model->reload();
    // The failed read still leaves a preference to work with, and the groups are built from it.
    ASSERT_TRUE(model->displayPreference().has_value());
    EXPECT_EQ(model->displayPreference()->upliftedCategories, QStringList{QStringLiteral("bullet")});
    EXPECT_EQ(groupIds(), (QStringList{QStringLiteral("bullet"), QStringLiteral("task-0")}));
}

// What the pane cannot show by itself reaches the window: a lost edit, a
// vault file not written, items that could not be read.
TEST_F(RenderedViewModelTest, FailuresAreReported)
{
    const qint64 id = createNote(QStringLiteral("# H\n* a"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
    auto vault = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")), std::make_shared<WriteEchoTracker>());
    vault->ensureDirectories();
    context->setVault(vault);
    model->startObserving(id);
    ASSERT_TRUE(waitForGeneration(1));
    QSignalSpy failed(model.get(), &RenderedViewModel::failed);

    // A directory at the path of the settings file makes writing that file fail.
    ASSERT_TRUE(QDir().mkdir(vault->settingsFilePath()));
    model->writeVaultDisplayDefaults();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(vault->settingsFilePath()));
    // The defaults are taken over in memory although the file could not be written.
    EXPECT_EQ(model->vaultSettings(), VaultSettings::fromDefaults(*settings));

    db->dbQueue().write([](Connection &c) { c.execute(QStringLiteral("DROP TABLE displayPreference")); });
    // The edit cannot be stored without the table, and this is reported within the call.
    model->toggleCollapsed(QStringLiteral("H"));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(model->collapsedSections(), QSet<QString>{QStringLiteral("H")}); // the pane keeps the edit

    db->dbQueue().write([](Connection &c) { c.execute(QStringLiteral("DROP TABLE noteItem")); });
    // Both tables are gone by now, yet one reload adds one report.
    model->reload();
    EXPECT_EQ(failed.count(), 3);
    model->startObserving(id); // its first delivery fails alike
    // This failure comes through the event loop, unlike the three before it. wait() returns true
    // for a signal that arrives after it has begun, so the report must not come inside
    // startObserving().
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed.count(), 4);
}

} // namespace

// An edit made right after another note is opened, before that note's first
// rebuild has run, belongs to the note now open, never to the previous one.
TEST_F(RenderedViewModelTest, EditRightAfterANoteSwitchChangesTheOpenNote)
{
    const qint64 first = createNote(QStringLiteral("# A\n* a"));
    const qint64 second = createNote(QStringLiteral("# B\n* b"));
    // The first note gets a preference of its own, so that the model holds something that could
    // wrongly carry over.
    model->startObserving(first);
    ASSERT_TRUE(waitForGeneration(1));
    model->toggleCollapsed(QStringLiteral("A"));
    ASSERT_EQ(db->fetchDisplayPreference(first).collapsedSections, QStringList{QStringLiteral("A")});

    model->startObserving(second);
    // No event has been handled since the switch, so the second note's items have not been
    // delivered. Both toggles must already start from the second note's preference and not from
    // the one last shown.
    model->toggleCollapsed(QStringLiteral("B"));
    model->toggleHidden(QStringLiteral("bullet"));

    const DisplayPreference previous = db->fetchDisplayPreference(first);
    EXPECT_EQ(previous.collapsedSections, QStringList{QStringLiteral("A")});
    // The hiding went to the second note and left the first note's list empty.
    EXPECT_TRUE(previous.hiddenCategories.isEmpty());
    const DisplayPreference open = db->fetchDisplayPreference(second);
    EXPECT_EQ(open.noteId, second);
    EXPECT_EQ(open.collapsedSections, QStringList{QStringLiteral("B")});
    EXPECT_EQ(open.hiddenCategories, QStringList{QStringLiteral("bullet")});
    // "A", collapsed in the first note, must not appear in the set of the second.
    EXPECT_EQ(model->collapsedSections(), QSet<QString>{QStringLiteral("B")});
}

// The rendered pane: views kept by identity across rebuilds, following the
// editor's cursor, the hover toolbar and its actions.

#include "Contrast.h"
#include "PaneFixture.h"
#include "PixelSearch.h"

#include "chrome/HoverToolbar.h"
#include "chrome/TintedCard.h"
#include "chrome/ToolbarPill.h"
#include "items/CallbackLink.h"
#include "items/widgets/LinkifiedTextView.h"
#include "items/widgets/MediaItemView.h"
#include "items/widgets/TaskItemView.h"
#include "pane/CategoryGroupView.h"
#include "pane/SectionView.h"
#include "platform/DesktopServices.h"
#include "themes/Theme.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QScopeGuard>
#include <QTextLayout>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

using namespace tessaly;

namespace {

using test::PaneFixture;

// Each test makes its own pane with makePane, at the size it needs, and then reaches views through
// the ids of their section, group and chunk. The helpers ask the pane afresh at each call, so a
// view that an edit replaced shows up as a different pointer.
class RenderedPaneViewTest : public PaneFixture {
protected:
    // Goes down by id from section to group to chunk and gives null as soon as one step finds no
    // view. A null result therefore doesn't tell which level was missing, and callers check it
    // before using the view.
    QWidget *chunk(const QString &section, const QString &group, const QString &id) const
    {
        SectionView *view = pane->sectionView(section);
        CategoryGroupView *groupView = view ? view->groupView(group) : nullptr;
        return groupView ? groupView->chunkView(id) : nullptr;
    }
    // An empty result can mean a null view, a view without a text child, or a text that is itself
    // empty, so compare it with a non-empty text to prove that something is shown.
    static QString shownText(QWidget *itemView)
    {
        auto *text = itemView ? itemView->findChild<LinkifiedTextView *>() : nullptr;
        return text ? text->shownText().text : QString();
    }
    // The order is that of the pane's section views and not of the model's sections, so a test can
    // see whether views were really moved.
    QStringList sectionOrder() const
    {
        QStringList ids;
        for (SectionView *section : pane->sectionViews())
            ids.append(section->section().id());
        return ids;
    }

    // A pointer movement over `target`, at `y` in the pane's coordinates.
    void moveTo(int y, QWidget *target)
    {
        // The height is given in the pane's coordinates but the event goes to a child, so the
        // point is taken through global coordinates into the child's own. sendEvent delivers
        // before it returns, which lets callers check the hover state on the next line.
        const QPointF global = pane->mapToGlobal(QPointF(100, y));
        QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
    }
};

const QString planNote = QStringLiteral("# Plan\n+ one\n+ two\n* milk\n# Later\n+ three");

TEST_F(RenderedPaneViewTest, AnEditTouchesOnlyTheViewsOfWhatItChanged)
{
    makePane();
    const qint64 note = createNote(planNote);
    ASSERT_TRUE(show(note));
    // A QPointer turns null when its view is deleted. Comparing it later with what the pane
    // returns thus fails for a view that was deleted and made again, even if the new one came to
    // lie at the same address.
    QPointer<SectionView> plan = pane->sectionView(QStringLiteral("Plan"));
    QPointer<SectionView> later = pane->sectionView(QStringLiteral("Later"));
    QPointer<QWidget> one = chunk(QStringLiteral("Plan"), QStringLiteral("task"), QStringLiteral("loose-1"));
    QPointer<QWidget> milk = chunk(QStringLiteral("Plan"), QStringLiteral("bullet-0"), QStringLiteral("loose-3"));
    ASSERT_TRUE(plan && later && one && milk);
    EXPECT_EQ(shownText(milk), QStringLiteral("milk"));
    // Layouts ask each text for its height at a few widths once; after the
    // first edit they have all been asked.
    ASSERT_TRUE(edit(note, QStringLiteral("# Plan\n+ one\n+ two\n* soy milk\n# Later\n+ three")));
    auto *milkText = milk->findChild<LinkifiedTextView *>();
    // The counts are read between the two edits, so the layout work of the first showing and of
    // the first edit isn't counted against the second.
    const int measured = milkText->measureCount();
    auto *oneText = one->findChild<LinkifiedTextView *>();
    const int oneMeasured = oneText->measureCount();

    // Again just the milk line differs. The number and order of lines stay the same, so "loose-3"
    // still names that line and its view can be found under the old id.
    ASSERT_TRUE(edit(note, QStringLiteral("# Plan\n+ one\n+ two\n* oat milk\n# Later\n+ three")));
    EXPECT_EQ(pane->sectionView(QStringLiteral("Plan")), plan.data());
    EXPECT_EQ(pane->sectionView(QStringLiteral("Later")), later.data());
    EXPECT_EQ(chunk(QStringLiteral("Plan"), QStringLiteral("task"), QStringLiteral("loose-1")), one.data());
    // The changed line keeps its view and shows the new text.
    EXPECT_EQ(chunk(QStringLiteral("Plan"), QStringLiteral("bullet-0"), QStringLiteral("loose-3")), milk.data());
    EXPECT_EQ(shownText(milk), QStringLiteral("oat milk"));
    EXPECT_GT(milkText->measureCount(), measured);
    // An unchanged line is left alone: not even laid out again.
    EXPECT_EQ(oneText->measureCount(), oneMeasured);
}

TEST_F(RenderedPaneViewTest, VanishedViewsAreDeletedAndReorderedOnesKept)
{
    makePane();
    const qint64 note = createNote(planNote);
    ASSERT_TRUE(show(note));
    QPointer<SectionView> plan = pane->sectionView(QStringLiteral("Plan"));
    QPointer<SectionView> later = pane->sectionView(QStringLiteral("Later"));
    QPointer<QWidget> milk = chunk(QStringLiteral("Plan"), QStringLiteral("bullet-0"), QStringLiteral("loose-3"));
    EXPECT_EQ(sectionOrder(), (QStringList{QStringLiteral("Plan"), QStringLiteral("Later")}));

    // One edit swaps the two sections and drops the milk line, so keeping moved views and deleting
    // vanished ones are tested in the same rebuild.
    ASSERT_TRUE(edit(note, QStringLiteral("# Later\n+ three\n# Plan\n+ one\n+ two")));
    EXPECT_EQ(sectionOrder(), (QStringList{QStringLiteral("Later"), QStringLiteral("Plan")}));
    EXPECT_EQ(pane->sectionView(QStringLiteral("Plan")), plan.data());
    EXPECT_EQ(pane->sectionView(QStringLiteral("Later")), later.data());
    EXPECT_TRUE(milk.isNull());

    // Now a whole section goes. Its view must be deleted and not just hidden, which the null
    // pointer shows, while the section that stays keeps the view it has had since the first
    // showing.
    ASSERT_TRUE(edit(note, QStringLiteral("# Plan\n+ one")));
    EXPECT_TRUE(later.isNull());
    EXPECT_EQ(pane->sectionView(QStringLiteral("Plan")), plan.data());
}

// A local picture whose file is made after its note was shown is looked for
// again when the note is shown or built again, its line unchanged or not.
TEST_F(RenderedPaneViewTest, ALocalPictureMadeLaterIsFoundWhenItsNoteIsShownAgain)
{
    QTemporaryDir pictures;
    const qint64 other = createNote(QStringLiteral("# Plan\n+ one"));
    makePane();
    // The media view is looked up again at each poll because a rebuild or a note switch may
    // replace it, and a pointer kept across the wait could dangle. A missing view counts as not
    // settled yet.
    const auto settledAs = [&](MediaItemView::Shows shows) {
        return QTest::qWaitFor(
            [&] {
                const MediaItemView *media = pane->findChild<MediaItemView *>();
                return media && media->shows() == shows;
            },
            30'000);
    };
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const struct {
        const char *why;
        std::function<bool(qint64 note, const QString &text)> showAgain;
    } cases[] = {
        {"another note shown between", [&](qint64 note, const QString &) { return show(other) && show(note); }},
        {"built again, the picture's section unchanged",
         [&](qint64 note, const QString &text) { return edit(note, text + QStringLiteral("\n# Later\n+ two")); }},
    };
    // Each case needs a file that doesn't exist yet, so the name comes from the first seven
    // characters of its description: "another.png" for the first and "built a.png" for the second.
    // Descriptions that begin alike would share a file, and the later case would find its picture
    // at once.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = pictures.filePath(QString::fromLatin1(c.why).left(7) + QStringLiteral(".png"));
        const QString text = QStringLiteral("# Trip\n@ ") + path;
        const qint64 note = createNote(text);
        ASSERT_TRUE(show(note));
        // The failure has to be seen before the file is written. Otherwise the first look might
        // already find the picture, and the case would pass without any second look.
        ASSERT_TRUE(settledAs(MediaItemView::Shows::failure));
        ASSERT_TRUE(picture.save(path, "PNG"));
        ASSERT_TRUE(c.showAgain(note, text));
        EXPECT_TRUE(settledAs(MediaItemView::Shows::picture));
    }
}

TEST_F(RenderedPaneViewTest, TitleAndEmptyStateFollowTheModels)
{
    makePane();
    const qint64 note = createNote(QString());
    ASSERT_TRUE(show(note));
    EXPECT_TRUE(pane->emptyState()->isVisible());
    // The title comes from the editor model: setting it there changes the pane without a store or
    // a rebuild of the note, so it's checked without waiting.
    editor->setNoteTitle(QStringLiteral("Groceries"));
    EXPECT_EQ(pane->titleView()->shownText().text, QStringLiteral("Groceries"));
    pane->setTitleOverride(QString());
    EXPECT_EQ(pane->titleView()->shownText().text, QString()); // an empty override stays empty
    pane->setTitleOverride(std::nullopt);
    EXPECT_EQ(pane->titleView()->shownText().text, QStringLiteral("Groceries"));
    // A text whose items are not derived yet is no empty note: the pane
    // stays blank until they come; a blank text has none to wait for.
    editor->setText(QStringLiteral("+ bread"));
    EXPECT_FALSE(pane->emptyState()->isVisible());
    editor->setText(QStringLiteral("  \n"));
    EXPECT_TRUE(pane->emptyState()->isVisible());
    // This time the text goes into the store and edit waits for the rebuild, so the empty state is
    // now hidden by items that exist. The earlier steps changed the editor's text alone.
    ASSERT_TRUE(edit(note, QStringLiteral("+ bread")));
    EXPECT_FALSE(pane->emptyState()->isVisible());
}

// The pane is painted in its theme's rendered background, wherever no
// item lies, in every theme.
TEST_F(RenderedPaneViewTest, ThePaneShowsItsThemesRenderedBackground)
{
    makePane();
    // One short item leaves most of the pane bare, so the sample points below fall on background.
    // A longer note could put a row under them.
    ASSERT_TRUE(show(createNote(QStringLiteral("+ bread"))));
    // As measured in pictures of the window (rounded down).
    const QMap<QString, QString> named{
        {QStringLiteral("system-light"), QStringLiteral("#ffffff")}, {QStringLiteral("paper"), QStringLiteral("#f7f2e5")},
        {QStringLiteral("solarized-light"), QStringLiteral("#ede8d6")}, {QStringLiteral("dracula"), QStringLiteral("#333544")},
        {QStringLiteral("tokyo-night"), QStringLiteral("#212638")}, {QStringLiteral("ember"), QStringLiteral("#2b2621")},
    };
    for (const Theme &theme : Theme::builtIns()) {
        SCOPED_TRACE(theme.id().toStdString());
        pane->setTheme(theme);
        // The grab paints the pane into an image on the spot, so the theme set on the line before
        // is the one seen, with no wait for a repaint on screen.
        const QImage drawn = pane->grab().toImage();
        const QColor expected = theme.color(Theme::renderedBackground);
        // Beside the title, below the items, and at the pane's edges.
        for (const QPoint at : {QPoint(4, 4), QPoint(pane->width() / 2, pane->height() - 80),
                                QPoint(pane->width() - 3, pane->height() / 2)})
            EXPECT_EQ(drawn.pixelColor(at).name(), expected.name()) << at.x() << "," << at.y();
        // Themes without an entry in the map are held just to their own renderedBackground; those
        // listed are also held to the measured colour.
        if (named.contains(theme.id())) {
            const QColor shown(named.value(theme.id()));
            // The differences of the three channels are added up, so a total of 3 allows each
            // channel to be off by one: #f8f3e6 would still pass for #f7f2e5, while #f9f4e7, with
            // a total of 6, would not.
            EXPECT_LE(std::abs(expected.red() - shown.red()) + std::abs(expected.green() - shown.green())
                          + std::abs(expected.blue() - shown.blue()),
                      3)
                << expected.name().toStdString();
        }
    }
}

// Eighty bullets in a pane 300 high give a content taller than the viewport, so there is room to
// scroll. SetUp makes the lines and the pane but stores no note: a test can still change the lines
// before it calls create().
class CursorFollowingTest : public RenderedPaneViewTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because makePane uses the model, the editor and the context,
        // which have to exist by then.
        RenderedPaneViewTest::SetUp();
        for (int i = 0; i < 80; ++i)
            lines.append(QStringLiteral("* line %1").arg(i));
        makePane(QSize(500, 300));
    }
    void create() { note = createNote(lines.join(QLatin1Char('\n'))); }
    // The line counts from 0 here, as an index into the list, while setCursorLine and
    // elementForLine count from 1: editLine(59) changes the line the cursor calls 60. The list
    // keeps each change, so later edits build on earlier ones.
    bool editLine(int line, const QString &text)
    {
        lines[line] = text;
        return edit(note, lines.join(QLatin1Char('\n')));
    }
    // Returns at once when no scroll is pending, so a true result alone doesn't prove that the
    // pane scrolled. Tests check the scroll bar or the recorded target as well.
    bool settleScroll()
    {
        return QTest::qWaitFor([&] { return !pane->isScrollPending(); }, 10000);
    }
    int scrollValue() const { return pane->scrollArea()->verticalScrollBar()->value(); }

    QStringList lines;
    qint64 note = 0;
};

TEST_F(CursorFollowingTest, ANoteSwitchJumpsToTheTopAndAnEditScrollsToTheCursorsElementOnce)
{
    create();
    ASSERT_TRUE(show(note));
    ASSERT_TRUE(settleScroll());
    EXPECT_EQ(pane->lastScrollTarget(), QVariant(RenderedPaneView::scrollTopId));
    EXPECT_EQ(scrollValue(), 0);

    // Moving the caret alone does not scroll.
    editor->setCursorLine(60);
    // Runs the event loop for a while so that a scroll, had the caret queued one, would show. The
    // fixture sets the pane's scroll timings to 5 and 0, well under this wait.
    QTest::qWait(20);
    EXPECT_EQ(scrollValue(), 0);

    ASSERT_TRUE(editLine(59, QStringLiteral("* line 59 edited")));
    // The target is recorded by the rebuild itself, so it can be read before the scroll towards it
    // has finished; the position can't, and is checked after settleScroll.
    EXPECT_EQ(pane->lastScrollTarget(), QVariant(qint64(60)));
    ASSERT_TRUE(settleScroll());
    QWidget *element = pane->elementForLine(60);
    ASSERT_NE(element, nullptr);
    const int top = element->mapTo(pane->scrollArea()->viewport(), QPoint()).y();
    // The point 5% down the element should meet the point 5% down the viewport. With a viewport
    // 300 high and an element 20 high, the element's top belongs at 15 - 1 = 14. The tolerance
    // takes up the rounding to whole scroll positions.
    const double expected = 0.05 * pane->scrollArea()->viewport()->height() - 0.05 * element->height();
    EXPECT_NEAR(top, expected, 1.5);

    // The same target again does not scroll.
    pane->scrollArea()->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(editLine(58, QStringLiteral("* line 58 edited")));
    QTest::qWait(20);
    EXPECT_EQ(scrollValue(), 0);

    // Back on line 0, an edit scrolls to the top.
    pane->scrollArea()->verticalScrollBar()->setValue(200);
    editor->setCursorLine(0);
    ASSERT_TRUE(editLine(1, QStringLiteral("* line 1 edited")));
    EXPECT_EQ(pane->lastScrollTarget(), QVariant(RenderedPaneView::scrollTopId));
    ASSERT_TRUE(settleScroll());
    EXPECT_EQ(scrollValue(), 0);
}

TEST_F(CursorFollowingTest, TheFirstRebuildOnLineZeroOnlyRecordsTheTop)
{
    create();
    // The note is observed directly and not through show(), because the request to scroll to the
    // top has to be cleared before the first rebuild arrives, and show() would already have waited
    // for it.
    model->startObserving(note);
    model->clearShouldScrollToTop();
    ASSERT_TRUE(waitForGeneration(1));
    EXPECT_EQ(pane->lastScrollTarget(), QVariant(RenderedPaneView::scrollTopId));
    // Checked without settling first: after settleScroll a scroll that had been queued and
    // finished would look the same as one that was never queued.
    EXPECT_FALSE(pane->isScrollPending());
}

TEST_F(CursorFollowingTest, AnAnchorInACollapsedSectionIsNotScrolledTo)
{
    lines.prepend(QStringLiteral("# Folded"));
    create();
    ASSERT_TRUE(show(note));
    ASSERT_TRUE(settleScroll());
    model->toggleCollapsed(QStringLiteral("Folded"));
    ASSERT_TRUE(pane->sectionView(QStringLiteral("Folded"))->isCollapsed());
    // A line inside a collapsed section has no element to scroll to, so the lookup gives null and
    // the edit below must leave the scroll position alone.
    EXPECT_EQ(pane->elementForLine(61), nullptr);
    editor->setCursorLine(61);
    ASSERT_TRUE(editLine(60, QStringLiteral("* changed")));
    ASSERT_TRUE(settleScroll());
    EXPECT_EQ(scrollValue(), 0);
}

TEST_F(RenderedPaneViewTest, TheToolbarShowsAfterThePointerRestsInTheBottomZoneOverAnyChild)
{
    makePane();
    const qint64 note = createNote(planNote);
    ASSERT_TRUE(show(note));
    pane->hoverToolbar().setHoverDelay(std::chrono::milliseconds(20));
    // The movements are sent to a section view and not to the pane, since in use the pointer is
    // mostly over some child. The pane has to notice them all the same.
    QWidget *child = pane->sectionView(QStringLiteral("Plan"));
    moveTo(pane->height() - 50, child);
    EXPECT_FALSE(pane->hoverToolbar().isInHoverZone());
    moveTo(pane->height() - 49, child);
    EXPECT_TRUE(pane->hoverToolbar().isInHoverZone());
    // Entering the zone just starts the hover delay; the toolbar appears when it has run out.
    EXPECT_FALSE(pane->hoverToolbar().isShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->hoverToolbar().isShown(); }, 10000));
    EXPECT_GE(pane->toolbar()->geometry().top(), pane->height() - 50);
    // Leaving the zone hides the toolbar at once, so there is no wait before the check.
    moveTo(10, child);
    EXPECT_FALSE(pane->hoverToolbar().isShown());
}

TEST_F(RenderedPaneViewTest, ToolbarControlsCarryTheirNamesAndExportNeedsADestinationThatDecodes)
{
    makePane();
    EXPECT_EQ(pane->copyButton()->accessibleName(), QStringLiteral("Copy"));
    EXPECT_EQ(pane->copySourceAction()->text(), QStringLiteral("Copy Source"));
    EXPECT_EQ(pane->textPaneButton()->accessibleName(), QStringLiteral("Hide Text Pane"));
    pane->setShowTextPane(false);
    EXPECT_EQ(pane->textPaneButton()->accessibleName(), QStringLiteral("Show Text Pane"));
    EXPECT_EQ(pane->exportButton(), nullptr);

    // A complete destination that the cases below start from. The last of them changes nothing but
    // its transport, to a value that isn't known, so the refusal can be put down to that field.
    const QByteArray obsidian = R"({"id":"obsidian","displayName":"Obsidian","transport":"urlScheme",)"
                                R"("format":"markdown","fileExtension":"md","includeMedia":true})";
    struct Case {
        QByteArray data;
        const char *label;
    };
    // The valid destination comes first on purpose: the bad data after it must take an existing
    // button away, and not merely fail to make one. A null label stands for no button.
    for (const Case &c : {Case{obsidian, "Export to Obsidian"}, Case{QByteArray(), nullptr},
                          Case{QByteArray("{\"id\":\"bear\"}"), nullptr}, Case{QByteArray("not json"), nullptr},
                          Case{QByteArray(obsidian).replace("urlScheme", "carrier pigeon"), nullptr}}) {
        SCOPED_TRACE(c.data.constData());
        // The button is fetched from the pane again after each change, since it comes and goes
        // with the setting and an older pointer may no longer be valid.
        settings->setData(QStringLiteral("exportDestination"), c.data);
        if (c.label) {
            ASSERT_NE(pane->exportButton(), nullptr);
            EXPECT_EQ(pane->exportButton()->accessibleName(), QString::fromLatin1(c.label));
        } else {
            EXPECT_EQ(pane->exportButton(), nullptr);
        }
    }
}

// Both ends of the toolbar sit on pills, the text-pane toggle's as Copy's,
// and each pill shows against the pane in every theme: its edge stands
// 3:1 from the background around it (Copy's was #F2F2F2 on white).
TEST_F(RenderedPaneViewTest, ToolbarButtonsSitOnPillsThatShowInEveryTheme)
{
    makePane();
    ASSERT_TRUE(show(createNote(QStringLiteral("+ bread"))));
    // With motion reduced, the toolbar can be checked for visibility right after showInitially,
    // and the grabs below don't catch it halfway through an animation.
    pane->hoverToolbar().setReduceMotion([] { return true; });
    pane->hoverToolbar().showInitially();
    ASSERT_TRUE(pane->toolbar()->isVisible());
    const struct {
        const char *name;
        ToolbarPill *pill;
        QWidget *button;
    } pills[] = {{"text pane", pane->textPanePill(), pane->textPaneButton()},
                 {"copy", pane->copyPill(), pane->copyButton()}};
    for (const Theme &theme : Theme::builtIns()) {
        SCOPED_TRACE(theme.id().toStdString());
        pane->setTheme(theme);
        const QImage drawn = pane->grab().toImage();
        const QColor surface = theme.color(Theme::renderedBackground);
        for (const auto &p : pills) {
            SCOPED_TRACE(p.name);
            ASSERT_TRUE(p.pill->isVisible());
            EXPECT_TRUE(p.pill->isAncestorOf(p.button));
            const QRect box(p.pill->mapTo(pane.get(), QPoint()), p.pill->size());
            // The middle of the top edge, away from the rounded ends and from the button's own
            // drawing.
            const QPoint edge(box.center().x(), box.top());
            // Two pixels above the edge the pane's plain background must show. This makes sure
            // that the contrast below is taken against what really surrounds the pill.
            EXPECT_EQ(drawn.pixelColor(edge.x(), edge.y() - 2).rgb(), surface.rgb());
            EXPECT_GE(test::contrastRatio(drawn.pixelColor(edge), surface), 3.0)
                << drawn.pixelColor(edge).name().toStdString() << " on " << surface.name().toStdString();
        }
    }
}

TEST_F(RenderedPaneViewTest, CopyAndCopySourceFillThePasteboardAndFlashTheCopyButton)
{
    makePane();
    const qint64 note = createNote(QStringLiteral("+ one\n* milk"));
    ASSERT_TRUE(show(note));
    // The editor model gets the same text by hand, because Copy Source is expected to give back
    // exactly the source, markers included, while the rendered copy is just searched for a word.
    editor->setText(QStringLiteral("+ one\n* milk"));

    pane->copyRenderedNote();
    EXPECT_TRUE(pasteboard.text().contains(QStringLiteral("one")));
    EXPECT_EQ(pane->flashingButton(), QStringLiteral("copy"));
    EXPECT_TRUE(pane->copyButton()->isActive());
    // The first flash has to end before the second copy. Otherwise the "copy" found after Copy
    // Source could be left over from the first action. The fixture's feedback lasts 40 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->flashingButton().isEmpty(); }, 10000));
    EXPECT_FALSE(pane->copyButton()->isActive());

    pane->copySourceAction()->trigger();
    EXPECT_EQ(pasteboard.text(), QStringLiteral("+ one\n* milk"));
    EXPECT_EQ(pane->flashingButton(), QStringLiteral("copy"));
}

// The question a link in a note raises names the note its action will find,
// by the action's own steps (the uuid, then the id, then the title), by that
// note's title.
TEST_F(RenderedPaneViewTest, ALinksQuestionNamesTheNoteItsActionFindsByItsTitle)
{
    makePane();
    Note plan(QStringLiteral("Plan"));
    db->saveNote(plan);
    Note other(QStringLiteral("Other"));
    // Both id and uuid of this note are put into the links below, and the id is dereferenced
    // there, so it must hold a value once the note is saved.
    db->saveNote(other);
    // Ids that don't parse are passed over: "0x10" is not read as 16, and 99999999999999999999 is
    // too large for 64 bits, so both fall through to the title. A valid id wins, which is why the
    // fourth case names Other although its title says Plan.
    const struct {
        const char *query;
        const char *named;
    } cases[] = {
        {"get?uuid=matches-nothing&title=Plan", "Plan"},
        {"get?id=0x10&title=Plan", "Plan"},
        {"open?id=99999999999999999999&title=Plan", "Plan"},
        {"add-text?text=t&id=OTHER_ID&title=Plan", "Other"},
        {"export?uuid=OTHER_UUID", "Other"},
        // None found: the question says so.
        {"get?title=Nobody", "(no such note)"},
        // Nothing looked up: the title a new note would get.
        {"create?title=Fresh", "Fresh"},
    };
    for (const auto &c : cases) {
        QString url = QStringLiteral("tessaly://x-callback-url/") + QString::fromLatin1(c.query)
            + QStringLiteral("&x-success=feed:https://evil.example/");
        // The words OTHER_ID and OTHER_UUID can't be part of the table, since the real values are
        // known only after saving. Links without them pass through unchanged.
        url.replace(QStringLiteral("OTHER_ID"), QString::number(*other.id))
            .replace(QStringLiteral("OTHER_UUID"), other.uuid);
        SCOPED_TRACE(url.toStdString());
        QStringList asked;
        // The handler notes what would be asked and answers no, so openLink returns false and the
        // link's action isn't carried out. Comparing with a list of one entry also checks that the
        // question is asked exactly once.
        pane->itemContext().setLinkQuestion([&](const CallbackLink &link, QWidget *) {
            asked << (link.noteMissing ? QStringLiteral("(no such note)") : link.note);
            return false;
        });
        EXPECT_FALSE(pane->itemContext().openLink(QUrl(url), pane.get()));
        EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.named)});
    }
    // The handler refers to a list that lived in the loop body, so it must be taken away before
    // the pane could ask again.
    pane->itemContext().setLinkQuestion({});
}

TEST_F(RenderedPaneViewTest, TheExportButtonSendsTheOpenNoteToTheStoredDestination)
{
    makePane();
    const qint64 note = createNote(QStringLiteral("+ one\n* milk"));
    ASSERT_TRUE(show(note));
    editor->setText(QStringLiteral("+ one\n* milk"));
    RecordingDesktopServices opener;
    // The opener records links in place of starting another program. It lives in this function, so
    // it's taken out of use right after the click, before the checks that may return early.
    DesktopServices::setCurrent(&opener);
    settings->setData(QStringLiteral("exportDestination"),
                      R"({"id":"drafts","displayName":"Drafts","transport":"urlScheme","format":"markdown",)"
                      R"("urlSchemeTemplate":"drafts://x-callback-url/create?text={content}",)"
                      R"("fileExtension":"md","includeMedia":false})");
    ASSERT_NE(pane->exportButton(), nullptr);
    QTest::mouseClick(pane->exportButton(), Qt::LeftButton);
    DesktopServices::setCurrent(nullptr);
    ASSERT_EQ(opener.opened().size(), 1);
    // The content is percent-encoded inside the link, so the whole link is decoded before the word
    // is looked for.
    EXPECT_TRUE(QUrl::fromPercentEncoding(opener.opened().front().toEncoded()).contains(QStringLiteral("milk")));
    EXPECT_EQ(pane->flashingButton(), QStringLiteral("export"));
    EXPECT_TRUE(pasteboard.text().isEmpty());
}

// Letters whose marks reach over their line's box (two marks on a capital)
// are drawn whole on the first line of a row, a card and the pane's title,
// at the smallest and the largest size the settings offer: each reaches as
// high as it does drawn alone.
TEST_F(RenderedPaneViewTest, StackedMarksOnTheFirstLinesOfRowsCardsAndTheTitleAreDrawnWhole)
{
    makePane(QSize(600, 700));
    const qint64 note = createNote(QStringLiteral("+ Ap"));
    ASSERT_TRUE(show(note));
    const QStringList places{QStringLiteral("p title"), QStringLiteral("p task"), QStringLiteral("p bullet"),
                             QStringLiteral("p card")};
    // Holds the text last stored for the note, beginning with the one it was created with, so that
    // showWith can tell whether the next text is new.
    QString stored = QStringLiteral("+ Ap");
    // The letter in one place, A in the others.
    const auto showWith = [&](const QString &letter, qsizetype in) {
        QStringList shown;
        for (qsizetype i = 0; i < places.size(); ++i)
            shown.append((i == in ? letter : QStringLiteral("A")) + places.at(i));
        pane->setTitleOverride(shown.at(0));
        const QString text = QStringLiteral("+ %1\n* %2\n! %3").arg(shown.at(1), shown.at(2), shown.at(3));
        // When the letter goes into the title, the note's text may be the same as before. Then
        // edit is skipped, since it would wait for a rebuild that an unchanged text need not
        // bring. The exchange records the new text either way.
        return (std::exchange(stored, text) == text || edit(note, text))
            && QTest::qWaitFor([&] { return pane->titleView()->shownText().text == shown.at(0); }, 10000);
    };
    for (const double size : {10.0, 24.0}) {
        renderSettings->setRenderedFontSize(size);
        // No index equals -1, so all four places begin with a plain A. This is the picture the
        // marked ones are compared with, taken again for each size.
        ASSERT_TRUE(showWith(QString(), -1));
        const QImage bare = pane->content()->grab().toImage();
        for (qsizetype in = 0; in < places.size(); ++in) {
            SCOPED_TRACE(testing::Message() << size << places.at(in).toStdString());
            // Counts the letters that reach more than a pixel above the font's ascent. If none
            // did, nothing would stand over the line's box and the comparison would prove nothing,
            // hence the check after the loop.
            int reachesOver = 0;
            for (const QString &letter : {QStringLiteral("\u1EA4"), QStringLiteral("\u1EC4"), QStringLiteral("\u1EAA"),
                                          QStringLiteral("A\u0308\u0301")}) {
                SCOPED_TRACE(letter.toStdString());
                ASSERT_TRUE(showWith(letter, in));
                const QImage marked = pane->content()->grab().toImage();
                // The marks must not change the layout: pixel rows can be compared just when both
                // pictures have the same size.
                ASSERT_EQ(marked.size(), bare.size());
                const QList<LinkifiedTextView *> views = pane->content()->findChildren<LinkifiedTextView *>();
                const auto found = std::find_if(views.cbegin(), views.cend(), [&](const LinkifiedTextView *view) {
                    return view->shownText().text == letter + places.at(in);
                });
                ASSERT_NE(found, views.cend());
                const LinkifiedTextView *view = *found;
                const QFontMetricsF metrics(view->baseFont());
                const std::optional<QPointF> centre = view->characterCentre(0);
                ASSERT_TRUE(centre);
                const QPointF at = view->mapTo(pane->content(), *centre);
                // The centre less half the line height, rounded up, is the top of the line, and
                // the ascent leads down to the baseline. With ascent 11.2 and descent 2.9 the
                // height is 15, so the baseline lies 11.2 - 7.5 = 3.7 below the centre.
                const qreal baseline = at.y() - std::ceil(metrics.ascent() + metrics.descent()) / 2 + metrics.ascent();
                const int reach = test::inkAbove(view->baseFont(), letter);
                reachesOver += int(reach > metrics.ascent() + 1);
                // The topmost row in which the pane differs from the bare
                // one: the letter is the only difference.
                const qreal half = metrics.horizontalAdvance(letter) / 2;
                const int top = test::topmostDifference(marked, bare, int(at.x() - half), int(std::ceil(at.x() + half)),
                                                        0, int(baseline));
                // Smaller values are higher up. With the baseline at 40 and a reach of 14, the
                // first differing row must be at 27.5 or above; marks cut off at the line's box
                // would first differ further down.
                EXPECT_LE(top, baseline - reach + 1.5);
            }
            EXPECT_GT(reachesOver, 0);
        }
    }
}

// Emoji in the pane's title and section headings are drawn whole from the
// colour emoji font, one glyph each, as in the items' text: families, flags,
// keycaps and the characters made emoji by U+FE0F; those of text
// presentation keep the text's font. The test brings the colour font the desktops have
// (fonts-noto-color-emoji).
TEST_F(RenderedPaneViewTest, EmojiInTheTitleAndTheHeadingsAreDrawnWholeInColour)
{
    const int added = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"));
    ASSERT_GE(added, 0) << "fonts-noto-color-emoji is missing";
    // Runs on every way out, a failed assertion included, so the added font doesn't stay behind to
    // change the text of later tests.
    const auto removeFont = qScopeGuard([added] { QFontDatabase::removeApplicationFont(added); });
    makePane();
    ASSERT_TRUE(show(createNote(QStringLiteral("+ bread"))));
    const QString colour = QStringLiteral("Noto Color Emoji");
    // QFontInfo gives the family really in use, which can differ from the one the font asks for,
    // and the glyph runs below report real families too.
    const QString text = QFontInfo(pane->titleView()->baseFont()).family();
    const struct {
        QString shown;
        QString family;
    } cases[] = {
        {QStringLiteral("\U0001F600"), colour},
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"), colour},
        {QStringLiteral("\U0001F468\u200D\u2764\uFE0F\u200D\U0001F468"), colour},
        {QStringLiteral("\U0001F3F3\uFE0F\u200D\U0001F308"), colour},
        {QStringLiteral("\U0001F3F4\u200D\u2620\uFE0F"), colour},
        {QStringLiteral("\U0001F1E9\U0001F1EA"), colour},
        {QStringLiteral("1\uFE0F\u20E3"), colour},
        {QStringLiteral("#\uFE0F\u20E3"), colour},
        {QStringLiteral("\u2764\uFE0F"), colour},
        {QStringLiteral("\u263A\uFE0F"), colour},
        {QStringLiteral("\U0001F44D\U0001F3FD"), colour},
        {QStringLiteral("\u263A"), text},
        {QStringLiteral("\u2764"), text},
        {QStringLiteral("\U0001F600\uFE0E"), text},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // "Plan " is five characters long, so the emoji starts at position 5 in the title and in
        // the heading alike. Changing this prefix means changing the glyphRuns call below.
        const QString shown = QStringLiteral("Plan ") + c.shown + QStringLiteral(" now");
        pane->setTitleOverride(shown);
        ASSERT_TRUE(show(createNote(QStringLiteral("# ") + shown + QStringLiteral("\n+ bread"))));
        const LinkifiedTextView *heading = nullptr;
        for (const SectionView *section : pane->findChildren<SectionView *>()) {
            if (section->headingRow())
                heading = section->headingView();
        }
        ASSERT_NE(heading, nullptr);
        for (const LinkifiedTextView *view : {static_cast<const LinkifiedTextView *>(pane->titleView()), heading}) {
            ASSERT_EQ(view->shownText().text, shown);
            QStringList families;
            // The length counts UTF-16 units, as QString does: U+1F600 takes 2 and the flag of two
            // regional indicators takes 4.
            for (const QGlyphRun &run : view->glyphRuns(5, int(c.shown.size()))) {
                for (const quint32 glyph : run.glyphIndexes()) {
                    // Adds one name for each glyph, so an emoji drawn in pieces would give the
                    // family several times and fail the comparison with a single name. Glyph 0
                    // means that the font lacks the character, and it isn't counted as drawn.
                    if (glyph != 0 && !run.rawFont().familyName().isEmpty())
                        families.append(run.rawFont().familyName());
                }
            }
            // A variation selector may take a glyph of no width in the
            // text's font: the character itself is one glyph.
            if (c.family == colour)
                EXPECT_EQ(families.join(QLatin1Char(',')).toStdString(), colour.toStdString());
            else
                EXPECT_EQ(families.value(0).toStdString(), c.family.toStdString());
        }
    }
}

} // namespace

// The rendered pane with a long note: views only for the rows near the
// viewport, each at the box its row was given; scrolling, edits and cursor
// following keep the rows where they belong.

#include "PaneFixture.h"

#include "items/widgets/LinkifiedTextView.h"
#include "pane/CategoryGroupView.h"
#include "pane/SectionView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <utility>

using namespace tessaly;

namespace {

class LongNotePane : public test::PaneFixture {
protected:
    // Sections of tasks, bullets (every fourth long enough to wrap), plain
    // lines, highlights and a code block.
    static QStringList noteLines(int sections)
    {
        QStringList lines;
        for (int s = 0; s < sections; ++s) {
            lines << QStringLiteral("# Part %1").arg(s);
            for (int i = 0; i < 6; ++i) {
                lines << QStringLiteral("+ task %1.%2").arg(s).arg(i);
                QString bullet = QStringLiteral("* bullet %1.%2").arg(s).arg(i);
                if (i % 4 == 0)
                    bullet += QStringLiteral(" and a sentence that goes on").repeated(6);
                lines << bullet;
                lines << QStringLiteral("plain %1.%2").arg(s).arg(i);
                lines << QStringLiteral("! highlight %1.%2").arg(s).arg(i);
            }
            lines << QStringLiteral("`") << QStringLiteral("code %1").arg(s) << QStringLiteral("`");
        }
        return lines;
    }

    void open(const QStringList &text, QSize size = QSize(600, 500))
    {
        lines = text;
        makePane(size);
        note = createNote(lines.join(QLatin1Char('\n')));
        ASSERT_TRUE(show(note));
        settle();
    }

    // Lets queued work (scrolls, re-measuring) run.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->isScrollPending(); }, 10000));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QScrollBar *bar() const { return pane->scrollArea()->verticalScrollBar(); }
    int viewportHeight() const { return pane->scrollArea()->viewport()->height(); }
    int contentTop(QWidget *view) const { return view->mapTo(pane->content(), QPoint()).y(); }

    void scrollTo(int y)
    {
        bar()->setValue(y);
        settle();
    }

    // Every row that meets the viewport (or every row, after realiseAll)
    // has a view, shown, at the row's box and as tall as the view
    // measures; no view stands far away. Returns how many chunk views
    // there are.
    int expectViewsMatchRows(bool everything = false)
    {
        const int top = everything ? 0 : bar()->value();
        const int bottom = everything ? pane->content()->height() : top + viewportHeight();
        const int far = 2 * pane->realiseMargin() + 1;
        const int width = pane->content()->width() - 72;
        int chunkViews = 0;
        for (const PaneGeometry::Section &section : pane->rows()) {
            SectionView *view = pane->sectionView(section.id);
            SCOPED_TRACE(section.id.toStdString());
            if (section.box.meets(top, bottom)) {
                EXPECT_TRUE(view && view->isVisible());
            }
            if (!view)
                continue;
            EXPECT_TRUE(everything || section.box.meets(top - far, bottom + far));
            EXPECT_EQ(view->geometry(), QRect(36, section.box.top, width, section.box.height));
            if (section.collapsed)
                continue;
            for (const PaneGeometry::Group &group : section.groups) {
                const int groupTop = section.box.top + group.box.top;
                CategoryGroupView *groupView = view->groupView(group.id);
                if (PaneGeometry::Box{groupTop, group.box.height}.meets(top, bottom)) {
                    EXPECT_TRUE(groupView && groupView->isVisible()) << group.id.toStdString();
                }
                if (!groupView)
                    continue;
                EXPECT_EQ(contentTop(groupView), groupTop);
                EXPECT_EQ(groupView->height(), group.box.height);
                for (const PaneGeometry::Chunk &chunk : group.chunks) {
                    const PaneGeometry::Box box{groupTop + chunk.box.top, chunk.box.height};
                    QWidget *chunkView = groupView->chunkView(chunk.id);
                    SCOPED_TRACE(chunk.id.toString().toStdString());
                    if (chunk.drawn && box.meets(top, bottom)) {
                        EXPECT_TRUE(chunkView && chunkView->isVisible());
                    }
                    if (!chunkView)
                        continue;
                    ++chunkViews;
                    EXPECT_TRUE(everything || box.meets(top - far, bottom + far));
                    EXPECT_EQ(contentTop(chunkView), box.top);
                    EXPECT_EQ(chunkView->height(), box.height);
                    EXPECT_EQ(CategoryGroupView::measure(chunkView, width), box.height);
                }
            }
        }
        return chunkViews;
    }

    // Everything a row holds but its heights and boxes, one line a row.
    static QStringList structure(const QList<PaneGeometry::Section> &rows)
    {
        QStringList lines;
        for (const PaneGeometry::Section &section : rows) {
            lines << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(section.id)
                         .arg(section.unique)
                         .arg(section.hasHeading)
                         .arg(section.collapsed)
                         .arg(section.headingKey);
            for (const PaneGeometry::Group &group : section.groups) {
                lines << QStringLiteral("  %1 %2 %3").arg(group.id).arg(group.unique).arg(group.drawn);
                for (const PaneGeometry::Chunk &chunk : group.chunks) {
                    lines << QStringLiteral("    %1 %2 %3 %4 %5 %6")
                                 .arg(chunk.id.toString())
                                 .arg(chunk.key)
                                 .arg(chunk.firstLine())
                                 .arg(chunk.unique)
                                 .arg(chunk.drawable)
                                 .arg(chunk.drawn);
                }
            }
        }
        return lines;
    }

    // The rows of a pane made afresh over the same model, once they are made.
    QStringList freshStructure()
    {
        RenderedPaneView fresh(*model, *editor, *context);
        fresh.resize(pane->size());
        fresh.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fresh.isScrollPending() && !fresh.isMakingRows(); }, 10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(fresh.shownSections(), model->sections());
        return structure(fresh.rows());
    }

    int drawnChunkRows() const
    {
        int count = 0;
        for (const PaneGeometry::Section &section : pane->rows()) {
            for (const PaneGeometry::Group &group : section.groups) {
                for (const PaneGeometry::Chunk &chunk : group.chunks)
                    count += chunk.drawn ? 1 : 0;
            }
        }
        return count;
    }

    QStringList lines;
    qint64 note = 0;
};

TEST_F(LongNotePane, OnlyRowsNearTheViewportHaveViewsEachAtItsRowsBox)
{
    open(noteLines(30));
    const int rows = drawnChunkRows();
    ASSERT_GT(rows, 600);
    const int end = bar()->maximum();
    ASSERT_GT(end, 10 * viewportHeight());
    for (int y : {0, end / 2, end / 2 + 37, end, end / 3, 0}) {
        SCOPED_TRACE(y);
        scrollTo(y);
        // Rows measured above may shift the rows in view a little, the
        // row at the top staying put.
        EXPECT_NEAR(bar()->value(), std::min(y, bar()->maximum()), viewportHeight() / 4);
        const int views = expectViewsMatchRows();
        EXPECT_GT(views, 0);
        EXPECT_LT(views, rows / 5);
    }
    // At the end the content reaches exactly the last section and the
    // bottom margin.
    EXPECT_EQ(pane->content()->height(), pane->rows().last().box.bottom() + 32);
}

TEST_F(LongNotePane, EveryViewSitsWhereTheStackingRulesPutIt)
{
    open(noteLines(4));
    pane->realiseAll();
    scrollTo(bar()->maximum());
    EXPECT_EQ(expectViewsMatchRows(true), drawnChunkRows());

    // Measured from the widgets alone: the title's text (below the room
    // for its marks), 28 to the first section, sections 28 apart, 12 from a
    // heading's divider to its groups, groups 16 apart and chunks 6 apart.
    const LinkifiedTextView *title = pane->titleView();
    EXPECT_EQ(title->geometry().topLeft() + QPoint(0, title->textTop()), QPoint(36, 36));
    int expectedTop = title->geometry().bottom() + 1 + 28;
    const QList<SectionView *> sections = pane->sectionViews();
    ASSERT_EQ(sections.size(), 4);
    for (SectionView *section : sections) {
        SCOPED_TRACE(section->section().id().toStdString());
        EXPECT_EQ(section->y(), expectedTop);
        int groupTop = section->headingRow()->parentWidget()->height() + 12;
        for (CategoryGroupView *group : section->groupViews()) {
            EXPECT_EQ(group->y(), groupTop);
            int chunkTop = 0;
            for (const QString &id : group->chunkIds()) {
                QWidget *chunk = group->chunkView(id);
                EXPECT_EQ(chunk->y(), chunkTop) << id.toStdString();
                EXPECT_EQ(chunk->width(), group->width());
                chunkTop += chunk->height() + 6;
            }
            EXPECT_EQ(group->height(), chunkTop - 6);
            groupTop += group->height() + 16;
        }
        EXPECT_EQ(section->height(), groupTop - 16);
        expectedTop += section->height() + 28;
    }
    EXPECT_EQ(pane->content()->height(), expectedTop - 28 + 32);
}

TEST_F(LongNotePane, AHeightChangeAboveKeepsTheRowAtTheTopOfTheViewportInPlace)
{
    open(noteLines(30));
    scrollTo(bar()->maximum() / 2);
    // The first chunk view wholly inside the viewport.
    const int top = bar()->value();
    QWidget *kept = nullptr;
    QString keptId;
    for (SectionView *section : pane->sectionViews()) {
        for (CategoryGroupView *group : section->groupViews()) {
            for (const QString &id : group->chunkIds()) {
                QWidget *view = group->chunkView(id);
                if (!kept && view->isVisible() && contentTop(view) >= top + 20) {
                    kept = view;
                    keptId = id;
                }
            }
        }
    }
    ASSERT_NE(kept, nullptr);
    const int before = contentTop(kept) - top;

    // Far above: a short line grows to several lines, a long one shrinks.
    lines[2] = QStringLiteral("* bullet 0.0 now much longer").repeated(12);
    lines[6] = QStringLiteral("* short");
    ASSERT_TRUE(edit(note, lines.join(QLatin1Char('\n'))));
    settle();
    QWidget *after = nullptr;
    for (SectionView *section : pane->sectionViews()) {
        for (CategoryGroupView *group : section->groupViews()) {
            if (QWidget *view = group->chunkView(keptId))
                after = view;
        }
    }
    ASSERT_EQ(after, kept);
    EXPECT_EQ(contentTop(after) - bar()->value(), before);
    expectViewsMatchRows();
}

TEST_F(LongNotePane, CursorFollowingReachesRowsThatHadNoViews)
{
    open(noteLines(30));
    // A long bullet far down, a task near the end, a bullet back in the
    // middle, the first task (items' lines count from 1).
    for (int index : {254, 733, 398, 1}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(lines.at(index).startsWith(QLatin1Char('*')) || lines.at(index).startsWith(QLatin1Char('+')));
        const qint64 line = index + 1;
        editor->setCursorLine(int(line));
        lines[index] += QStringLiteral(" edited");
        ASSERT_TRUE(edit(note, lines.join(QLatin1Char('\n'))));
        EXPECT_EQ(pane->lastScrollTarget(), QVariant(line));
        settle();
        QWidget *element = pane->elementForLine(line);
        ASSERT_NE(element, nullptr);
        const int y = element->mapTo(pane->scrollArea()->viewport(), QPoint()).y();
        const double expected = 0.05 * viewportHeight() - 0.05 * element->height();
        if (bar()->value() > 0 && bar()->value() < bar()->maximum()) {
            EXPECT_NEAR(y, expected, 1.5);
        }
        EXPECT_GE(y, 0);
        EXPECT_LE(y + element->height(), viewportHeight());
        expectViewsMatchRows();
    }
}

TEST_F(LongNotePane, AGroupCopiesAllItsItemsFromAClickOnAnyOfThem)
{
    QStringList bullets;
    for (int i = 0; i < 300; ++i)
        bullets << QStringLiteral("* bullet %1").arg(i);
    open(bullets);
    scrollTo(bar()->maximum() / 2);
    const QList<SectionView *> sections = pane->sectionViews();
    ASSERT_EQ(sections.size(), 1);
    const QList<CategoryGroupView *> groups = sections.first()->groupViews();
    ASSERT_EQ(groups.size(), 1);
    const QStringList shown = groups.first()->chunkIds();
    ASSERT_LT(shown.size(), 100);
    QWidget *middle = groups.first()->chunkView(shown.at(shown.size() / 2));
    pane->itemContext().setTimings({60'000, 40, 10}); // the flash stands until it is seen
    QTest::mouseClick(middle, Qt::LeftButton, {}, QPoint(middle->width() - 3, middle->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return groups.first()->isCopied(); }, 10000));
    const QString copied = pasteboard.text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("- bullet 0\n"))) << copied.left(40).toStdString();
    EXPECT_TRUE(copied.endsWith(QStringLiteral("- bullet 299"))) << copied.right(40).toStdString();
    EXPECT_EQ(copied.count(QLatin1Char('\n')), 299);
}

// The rows kept over an edit for the sections it did not touch are those a
// pane made afresh gives, measured rows included.
TEST_F(LongNotePane, RowsKeptOverEditsAreThoseOfAFreshPane)
{
    open(noteLines(12));
    scrollTo(bar()->maximum() / 2);
    const struct {
        const char *name;
        std::function<void(QStringList &)> edit;
    } edits[] = {
        {"line changed", [](QStringList &l) { l[80] += QStringLiteral(" edited"); }},
        {"line inserted", [](QStringList &l) { l.insert(90, QStringLiteral("* new bullet")); }},
        {"heading added", [](QStringList &l) { l.insert(100, QStringLiteral("# Split")); }},
        {"line deleted", [](QStringList &l) { l.removeAt(90); }},
        {"section emptied", [](QStringList &l) { l.remove(28, 26); }},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.name);
        e.edit(lines);
        ASSERT_TRUE(edit(note, lines.join(QLatin1Char('\n'))));
        settle();
        EXPECT_EQ(structure(pane->rows()), freshStructure());
        expectViewsMatchRows();
    }
}

// A note whose one section has more chunks than the pane makes rows for on
// the main thread: a task each line, a plain line between (a group each).
QStringList longSectionLines()
{
    QStringList lines{QStringLiteral("# Long")};
    for (int i = 0; i < 1200; ++i)
        lines << QStringLiteral("+ task %1").arg(i) << QStringLiteral("plain %1").arg(i);
    return lines;
}

// The rows of a long section's edits are made on a worker and taken over
// where the model shared the data; the pane then shows what a pane made
// afresh shows, its views where its rows are.
TEST_F(LongNotePane, RowsMadeOnAWorkerAreThoseOfAFreshPane)
{
    open(longSectionLines());
    EXPECT_EQ(pane->shownSections(), model->sections());
    scrollTo(bar()->maximum() / 2);
    bool madeOnAWorker = false;
    QObject::connect(model.get(), &RenderedViewModel::rebuildGenerationChanged, pane.get(),
                     [&] { madeOnAWorker = pane->isMakingRows(); });
    const struct {
        const char *name;
        std::function<void(QStringList &)> edit;
    } edits[] = {
        {"line inserted in the middle", [](QStringList &l) { l.insert(1201, QStringLiteral("plain new")); }},
        {"task changed", [](QStringList &l) { l[999] += QStringLiteral(" edited"); }},
        {"line deleted", [](QStringList &l) { l.removeAt(400); }},
        {"plain line made a task", [](QStringList &l) { l[1500] = QStringLiteral("+ now a task"); }},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.name);
        madeOnAWorker = false;
        e.edit(lines);
        ASSERT_TRUE(edit(note, lines.join(QLatin1Char('\n'))));
        settle();
        EXPECT_TRUE(madeOnAWorker);
        EXPECT_EQ(pane->shownSections(), model->sections());
        EXPECT_EQ(structure(pane->rows()), freshStructure());
        expectViewsMatchRows();
    }
}

// A note switch while the rows of the previous note are being made: those
// rows are dropped, and the pane shows the other note from the top.
TEST_F(LongNotePane, ANoteSwitchWhileRowsAreMadeShowsTheOtherNote)
{
    open(longSectionLines());
    const qint64 other = createNote(QStringLiteral("# Other\n* one\n+ two"));
    bool switched = false;
    QObject::connect(model.get(), &RenderedViewModel::rebuildGenerationChanged, pane.get(), [&] {
        if (pane->isMakingRows() && !std::exchange(switched, true))
            model->startObserving(other);
    });
    lines.insert(5, QStringLiteral("plain new"));
    const qint64 generation = model->rebuildGeneration();
    store(note, lines.join(QLatin1Char('\n')));
    ASSERT_TRUE(waitForGeneration(generation + 2));
    ASSERT_TRUE(waitForRows());
    settle();
    EXPECT_TRUE(switched);
    ASSERT_EQ(pane->rows().size(), 1);
    EXPECT_EQ(pane->rows()[0].id, QStringLiteral("Other"));
    EXPECT_EQ(pane->shownSections(), model->sections());
    EXPECT_EQ(structure(pane->rows()), freshStructure());
    EXPECT_EQ(bar()->value(), 0);
    expectViewsMatchRows();
}

} // namespace

#include "editor/widgets/MarkupTextEditor.h"

#include "editor/widgets/LazyDocumentLayout.h"

#include "editor/widgets/NoteTitleField.h"
#include "themes/TextStyles.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "EditorLayoutSettled.h"
#include "TimerWait.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly;

namespace {

QColor blend(const QColor &over, const QColor &under)
{
    const qreal a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

::testing::AssertionResult near(const QColor &actual, const QColor &expected, int tolerance = 2)
{
    const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue()), std::abs(actual.alpha() - expected.alpha())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not "
                                         << expected.name(QColor::HexArgb).toStdString();
}

struct SurfaceFixture : ::testing::Test {
    // In a window, as in a pane: what lies behind the editor is the
    // window's, not the editor's.
    QWidget window;
    MarkupTextEditor editor{&window};

    void SetUp() override
    {
        // The window draws nothing of its own.
        window.setAttribute(Qt::WA_NoSystemBackground);
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.resize(500, 400);
        editor.resize(500, 400);
    }

    // The window, which the editor fills, as it draws itself at a pixel
    // ratio of 1.
    QImage shot()
    {
        QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), editor.size());
        return image;
    }

    void focus()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        editor.setFocus();
    }

    QColor colour(Theme::Role role) const { return editor.theme().color(role); }

    // 3,000 lines "- line number N of the note", in focus; the editor's
    // layout.
    const LazyDocumentLayout *loadLongNote()
    {
        QStringList lines;
        for (int i = 0; i < 3000; ++i)
            lines << QStringLiteral("- line number %1 of the note").arg(i);
        focus();
        editor.loadText(lines.join(QLatin1Char('\n')), {});
        return qobject_cast<const LazyDocumentLayout *>(editor.document()->documentLayout());
    }

    // A point of the viewport far from any text, in editor coordinates.
    QPoint emptyPoint() const { return editor.viewport()->geometry().bottomLeft() + QPoint(40, -30); }
};

TEST_F(SurfaceFixture, TheThemeColoursTheBackgroundTheCaretAndTheSelection)
{
    // Ember's caret colour is not its text colour.
    editor.setTheme(Theme::named(QStringLiteral("ember")));
    ASSERT_NE(colour(Theme::editorCursor), colour(Theme::editorText));
    editor.loadText(QStringLiteral("words to select\nmore"));
    focus();

    editor.setSelection({6, 0});
    const QRect caret = editor.cursorRect().translated(editor.viewport()->pos());
    QImage image = shot();
    EXPECT_TRUE(near(image.pixelColor(caret.left(), caret.center().y()), colour(Theme::editorCursor)));
    EXPECT_TRUE(near(image.pixelColor(emptyPoint()), colour(Theme::editorBackground)));

    // A selection: its background over the editor's, and no caret in it.
    editor.setSelection({0, 15});
    image = shot();
    const QColor selected = blend(colour(Theme::selectionBackground), colour(Theme::editorBackground));
    EXPECT_TRUE(near(image.pixelColor(caret.left(), caret.top() + 1), selected));
    EXPECT_EQ(editor.palette().color(QPalette::HighlightedText), colour(Theme::editorText));

    // Another theme recolours all of it.
    editor.setTheme(Theme::named(QStringLiteral("solarized-light")));
    image = shot();
    EXPECT_TRUE(near(image.pixelColor(emptyPoint()), colour(Theme::editorBackground)));
    EXPECT_TRUE(near(image.pixelColor(caret.left(), caret.top() + 1),
                     blend(colour(Theme::selectionBackground), colour(Theme::editorBackground))));
}

// Whether any pixel of `image` within `rows` is `colour`, within the
// tolerance of near().
bool holdsColour(const QImage &image, int top, int bottom, const QColor &colour)
{
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixelColor(x, y), colour))
                return true;
        }
    }
    return false;
}

// Most lines' styles only colour them, and the colour is drawn over the
// lines near the view: a line scrolled into view far from where the note
// opened is drawn in its colour, exactly as a layout format draws it, with
// the user's selection on top; a plain line beside it is not.
TEST_F(SurfaceFixture, AColouredLineScrolledIntoViewIsDrawnInItsColourAndAPlainLineIsNot)
{
    constexpr int lineCount = 400;
    constexpr int coloured = 300;
    QStringList lines;
    QList<LineStyle> styles;
    for (int i = 0; i < lineCount; ++i) {
        lines << QStringLiteral("+ line number %1 of the note").arg(i);
        // Every other line from the coloured one on.
        styles << (i >= coloured && (i - coloured) % 2 == 0
                       ? LineStyle{0, int(lines.last().size()), Theme::heading, LineStyle::Font::none, QString()}
                       : LineStyle());
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editor.loadText(lines.join(QLatin1Char('\n')), styles);
    const QColor headingColour = colour(Theme::heading);
    ASSERT_FALSE(near(headingColour, colour(Theme::editorText)));

    QTextDocument *doc = editor.document();
    const QTextBlock line = doc->findBlockByNumber(coloured);
    const QRectF placed = doc->documentLayout()->blockBoundingRect(line);
    // The text laid out anew after a change of formats may move the view.
    const auto scrollTo = [&] { editor.verticalScrollBar()->setValue(int(placed.top())); };
    scrollTo();
    ASSERT_EQ(editor.verticalScrollBar()->value(), int(placed.top()));
    const auto band = [&](const QTextBlock &block) {
        const QRectF rect = doc->documentLayout()->blockBoundingRect(block);
        const int top = int(std::floor(rect.top())) - editor.verticalScrollBar()->value();
        return std::pair{top, top + int(std::ceil(rect.height()))};
    };
    const auto [top, bottom] = band(line);
    const auto [plainTop, plainBottom] = band(line.next());
    ASSERT_LT(bottom, editor.viewport()->height());

    const QImage painted = editor.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(holdsColour(painted, top, bottom, headingColour));
    EXPECT_FALSE(holdsColour(painted, plainTop, plainBottom, headingColour));
    EXPECT_TRUE(holdsColour(painted, plainTop, plainBottom, colour(Theme::editorText)));
    ASSERT_EQ(editor.drawnFormats(line).size(), 1);
    EXPECT_EQ(editor.drawnFormats(line).first().format.foreground().color(), headingColour);
    EXPECT_TRUE(editor.drawnFormats(line.next()).isEmpty());

    // The same line with the colour as its layout's format: no fringe of
    // the text colour or anything else tells the two apart.
    QTextCharFormat format;
    format.setForeground(headingColour);
    line.layout()->setFormats({{0, line.length() - 1, format}});
    doc->markContentsDirty(line.position(), line.length());
    scrollTo();
    const QImage laidOut = editor.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(painted.copy(0, top, painted.width(), bottom - top), laidOut.copy(0, top, laidOut.width(), bottom - top));

    // The user's selection draws over the colour.
    line.layout()->clearFormats();
    doc->markContentsDirty(line.position(), line.length());
    editor.setSelection({line.position(), line.length() - 1});
    scrollTo();
    const QImage selected = editor.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(holdsColour(selected, top, bottom, headingColour));
    EXPECT_TRUE(holdsColour(selected, top, bottom, blend(colour(Theme::selectionBackground), colour(Theme::editorBackground))));
}

// Scrolling moves what is on screen and paints only the strip it uncovers:
// after each step, up or down, the window shows the coloured lines as a
// paint of the whole view draws them.
TEST_F(SurfaceFixture, ScrollingStepByStepShowsTheColoursAPaintOfTheWholeViewDraws)
{
    QStringList lines;
    QList<LineStyle> styles;
    // Long enough to be laid out in steps.
    for (int i = 0; i < 3000; ++i) {
        lines << QStringLiteral("- line number %1 of the note").arg(i);
        styles << (i % 3 == 0 ? LineStyle{0, 1, Theme::task, LineStyle::Font::none, QString()}
                              : LineStyle{0, int(lines.last().size()), Theme::completionSuccess, LineStyle::Font::none, QString()});
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editor.loadText(lines.join(QLatin1Char('\n')), styles);
    QScrollBar *bar = editor.verticalScrollBar();
    const auto onScreen = [&] {
        const QRect shown(editor.viewport()->mapTo(&window, QPoint(0, 0)), editor.viewport()->size());
        return window.screen()
            ->grabWindow(window.winId(), shown.x(), shown.y(), shown.width(), shown.height())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    };
    const auto painted = [&] { return editor.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32); };
    // Each line wholly in view holds its colour.
    const auto everyLineColoured = [&](const QImage &image) {
        const QAbstractTextDocumentLayout *layout = editor.document()->documentLayout();
        const int top = bar->value();
        int checked = 0;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
            const QRectF rect = layout->blockBoundingRect(block).translated(0, -top);
            if (rect.top() >= image.height())
                break;
            if (rect.top() < 0 || rect.bottom() > image.height())
                continue;
            const Theme::Role role = block.blockNumber() % 3 == 0 ? Theme::task : Theme::completionSuccess;
            if (!holdsColour(image, int(rect.top()), int(std::ceil(rect.bottom())), colour(role)))
                return ::testing::AssertionFailure() << "line " << block.blockNumber() << " is not coloured";
            ++checked;
        }
        if (checked < 5)
            return ::testing::AssertionFailure() << "only " << checked << " lines in view";
        return ::testing::AssertionSuccess();
    };
    const int step = editor.viewport()->height() / 3;
    const int far = 60000;
    for (const int to : {far, far + step, far + 2 * step, far + 5 * step, far + 4 * step, far + 2 * step}) {
        SCOPED_TRACE(to);
        bar->setValue(to);
        ASSERT_EQ(bar->value(), to);
        const QImage expected = painted();
        EXPECT_TRUE(everyLineColoured(expected));
        EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() == expected; }));
    }

    // Narrower, the lines wrap and are laid out anew from the top, the
    // line at the top of the view staying there: still coloured.
    window.resize(260, 400);
    editor.resize(260, 400);
    const QImage narrow = painted();
    EXPECT_TRUE(everyLineColoured(narrow));
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() == narrow; }));
}

// Colouring the lines in view gives them no layout of their own: scrolled
// through from top to bottom, a long coloured note keeps no more lines laid
// out than the caret's, however many were drawn.
TEST_F(SurfaceFixture, ScrollingThroughAColouredNoteLeavesNoLinesLaidOut)
{
    QStringList lines;
    QList<LineStyle> styles;
    for (int i = 0; i < 3000; ++i) {
        lines << QStringLiteral("- line number %1 of the note").arg(i);
        styles << LineStyle{0, int(lines.last().size()), Theme::completionSuccess, LineStyle::Font::none, QString()};
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editor.loadText(lines.join(QLatin1Char('\n')), styles);
    const auto *layout = qobject_cast<const LazyDocumentLayout *>(editor.document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    QScrollBar *bar = editor.verticalScrollBar();
    const int step = std::max(1, editor.viewport()->height() / 2);
    int paints = 0;
    for (int to = 0; to < bar->maximum(); to += step) {
        bar->setValue(to);
        editor.viewport()->grab();
        ++paints;
    }
    ASSERT_GT(paints, 50);
    // The view's last paint still draws the colour.
    const QTextBlock shown = layout->blockAt(bar->value() + editor.viewport()->height() / 2);
    EXPECT_EQ(editor.drawnFormats(shown).value(0).format.foreground().color(), colour(Theme::completionSuccess));
    EXPECT_LE(layout->laidOutCount(), 2);
}

// The caret walked through a long note, a page or a line at a time, down
// to its end and back up: the lines it passed give their layouts up again,
// as drawn lines do, and only the last few views' worth hold lines.
TEST_F(SurfaceFixture, WalkingThroughALongNoteWithTheCaretKeepsFewLinesLaidOut)
{
    const LazyDocumentLayout *layout = loadLongNote();
    ASSERT_NE(layout, nullptr);
    const auto linesHeld = [&] {
        int held = 0;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
            held += int(block.layout()->lineCount() > 0);
        return held;
    };
    struct Case {
        Qt::Key down;
        Qt::Key up;
    };
    for (const Case c : {Case{Qt::Key_PageDown, Qt::Key_PageUp}, Case{Qt::Key_Down, Qt::Key_Up}}) {
        SCOPED_TRACE(c.down);
        for (const auto &[key, end] : {std::pair{c.down, 2999}, std::pair{c.up, 0}}) {
            int before = -1;
            while (editor.textCursor().blockNumber() != before) {
                before = editor.textCursor().blockNumber();
                QTest::keyClick(&editor, key);
            }
            ASSERT_EQ(editor.textCursor().blockNumber(), end);
            EXPECT_LE(layout->laidOutCount(), int(LazyDocumentLayout::mostDrawn));
            EXPECT_LE(linesHeld(), int(LazyDocumentLayout::mostDrawn));
        }
        // The caret's line is laid out where it is.
        const QRect caret = editor.cursorRect();
        EXPECT_GE(caret.top(), 0);
        EXPECT_LT(caret.bottom(), editor.viewport()->height());
    }
}

// Page Up and Page Down move the caret a page, at the x it had, and the
// view with it, so that the caret stays where it was on the screen; with
// Shift they extend the selection; past the first or last line the caret
// stops on that line. The lines between are not laid out on the way: only
// the one the caret lands on.
TEST_F(SurfaceFixture, PageKeysMoveTheCaretAPageWithoutLayingOutTheLinesBetween)
{
    const LazyDocumentLayout *layout = loadLongNote();
    ASSERT_NE(layout, nullptr);
    QScrollBar *bar = editor.verticalScrollBar();
    const int column = 6; // inside "- line": the same x on every line
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from;
        int down; // 1 a page down, -1 up
        int to; // the line it stops on, or -1 a page away
    };
    for (const Case c : {Case{Qt::Key_PageDown, Qt::NoModifier, 1500, 1, -1},
                         Case{Qt::Key_PageDown, Qt::ShiftModifier, 1500, 1, -1},
                         Case{Qt::Key_PageUp, Qt::NoModifier, 1500, -1, -1},
                         Case{Qt::Key_PageUp, Qt::ShiftModifier, 1500, -1, -1},
                         Case{Qt::Key_PageDown, Qt::NoModifier, 2996, 1, 2999},
                         Case{Qt::Key_PageUp, Qt::ShiftModifier, 3, -1, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.key << " " << c.modifiers << " from line " << c.from);
        QTextCursor start(editor.document()->findBlockByNumber(c.from));
        start.setPosition(start.position() + column);
        editor.setTextCursor(start);
        editor.ensureCursorVisible();
        const QRect before = editor.cursorRect();
        const int scrolled = bar->value();
        QTest::keyClick(&editor, c.key, c.modifiers);
        const QTextCursor caret = editor.textCursor();
        EXPECT_EQ(caret.positionInBlock(), column);
        EXPECT_EQ(caret.anchor(), c.modifiers & Qt::ShiftModifier ? start.position() : caret.position());
        const int line = caret.blockNumber();
        if (c.to >= 0) {
            EXPECT_EQ(line, c.to);
        } else {
            // A page: the view's height, give or take a line (the caret's
            // line is kept whole in view).
            const qreal pitch = layout->blockTop(c.from + 1) - layout->blockTop(c.from);
            EXPECT_NEAR(bar->value() - scrolled, c.down * bar->pageStep(), pitch);
            EXPECT_NEAR(editor.cursorRect().top(), before.top(), pitch);
            EXPECT_NEAR(line - c.from, c.down * bar->pageStep() / pitch, 1.5);
        }
        for (int between = std::min(line, c.from) + 1; between < std::max(line, c.from); ++between)
            ASSERT_EQ(editor.document()->findBlockByNumber(between).layout()->lineCount(), 0) << "line " << between;
    }

    // There and back: the caret keeps its x through the pages.
    QTextCursor start(editor.document()->findBlockByNumber(1000));
    start.setPosition(start.position() + column);
    editor.setTextCursor(start);
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageUp})
        QTest::keyClick(&editor, key);
    EXPECT_EQ(editor.textCursor().position(), start.position());
}

TEST_F(SurfaceFixture, BelowFullOpacityOnlyTheFrameFillsAtThatOpacity)
{
    editor.setTheme(Theme::named(QStringLiteral("dracula")));
    const QColor background = colour(Theme::editorBackground);
    struct Case {
        double opacity;
        int alpha;
    };
    for (const Case c : {Case{1.0, 255}, Case{0.5, 128}, Case{0.0, 0}}) {
        SCOPED_TRACE(c.opacity);
        editor.setBackgroundOpacity(c.opacity);
        const QColor pixel = shot().pixelColor(emptyPoint());
        EXPECT_NEAR(pixel.alpha(), c.alpha, 1);
        if (c.alpha > 0) {
            EXPECT_TRUE(near(QColor(pixel.red(), pixel.green(), pixel.blue()), background, 3));
        }
    }
}

// The rows of pixels where two shots differ.
QList<int> differingRows(const QImage &a, const QImage &b, int fromX, int toX)
{
    QList<int> rows;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = fromX; x < toX; ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                rows.append(y);
                break;
            }
        }
    }
    return rows;
}

TEST_F(SurfaceFixture, PaperRowsLieOnTheLinesOfAWrappedParagraphAndColumnsStartAtTheText)
{
    editor.setTheme(Theme::named(QStringLiteral("paper")));
    QString paragraph;
    for (int i = 0; i < 60; ++i)
        paragraph += QStringLiteral("word%1 ").arg(i);
    editor.loadText(paragraph);
    window.show();
    const QImage plain = shot();

    editor.setPaperStyle(PaperStyle::lined);
    const QImage lined = shot();
    // Right of the text's end on its last line, and left of the text: only
    // the pattern differs there.
    const QTextBlock block = editor.document()->firstBlock();
    const QTextLayout *layout = block.layout();
    ASSERT_GE(layout->lineCount(), 4);
    const QPoint viewport = editor.viewport()->pos();
    const QList<int> rows = differingRows(plain, lined, viewport.x() + 2, viewport.x() + 20);
    ASSERT_FALSE(rows.isEmpty());
    // Every wrapped line's top has a row of the pattern, and the pattern has
    // no row elsewhere than on the grid those lines make.
    const qreal top = layout->position().y() + viewport.y() - editor.verticalScrollBar()->value();
    const qreal cell = layout->lineAt(1).y() - layout->lineAt(0).y();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const int lineTop = int(std::floor(top + layout->lineAt(i).y()));
        EXPECT_TRUE(rows.contains(lineTop) || rows.contains(lineTop - 1) || rows.contains(lineTop + 1))
            << "line " << i << " at " << lineTop;
    }
    for (const int y : rows) {
        const qreal offset = std::remainder(y - top, cell);
        EXPECT_LE(std::abs(offset), 1.5) << "row at " << y;
        EXPECT_GE(y, int(top) - 1);
    }

    // A graph's first column lies on the text's left edge.
    editor.setPaperStyle(PaperStyle::graph);
    const QImage graph = shot();
    const int between = int(top + cell / 2);
    const int textLeft = viewport.x() + int(editor.document()->documentMargin());
    bool columnAtText = false;
    for (int x = textLeft - 1; x <= textLeft; ++x)
        columnAtText = columnAtText || graph.pixel(x, between) != lined.pixel(x, between);
    EXPECT_TRUE(columnAtText);
    for (int x = viewport.x(); x < textLeft - 1; ++x)
        EXPECT_EQ(graph.pixel(x, between), lined.pixel(x, between)) << "x " << x;
}

TEST_F(SurfaceFixture, ThePointerIsAnArrowInTheToolbarBandAlongTheBottom)
{
    editor.loadText(QStringLiteral("text"));
    window.show();
    QWidget *viewport = editor.viewport();
    struct Case {
        int fromBottom;
        Qt::MouseButtons buttons;
        Qt::CursorShape shape;
    };
    for (const Case c : {Case{10, Qt::NoButton, Qt::ArrowCursor}, Case{49, Qt::NoButton, Qt::ArrowCursor},
                         Case{51, Qt::NoButton, Qt::IBeamCursor}, Case{300, Qt::NoButton, Qt::IBeamCursor},
                         Case{10, Qt::LeftButton, Qt::IBeamCursor}}) {
        SCOPED_TRACE(c.fromBottom);
        const QPointF at(40, viewport->height() - c.fromBottom);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, c.buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        EXPECT_EQ(viewport->cursor().shape(), c.shape);
    }
}

struct ResizeFixture : SurfaceFixture {
    void SetUp() override
    {
        QString text;
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("Line %1 with enough words to wrap once the editor is narrow enough\n").arg(i);
        editor.loadText(text);
        editor.resize(700, 400);
        window.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(test::waitForMeasuredLines(editor));
    }

    // The character at the start of the line the top of the view cuts.
    int topCharacter() const
    {
        return editor.cursorForPosition(QPoint(int(editor.document()->documentMargin()) + 1, 1)).position();
    }
    // Where the line of that character starts, in viewport coordinates.
    int lineTop(int position) const
    {
        QTextCursor cursor(editor.document());
        cursor.setPosition(position);
        return editor.cursorRect(cursor).top();
    }
    void scrollTo(int value) { editor.verticalScrollBar()->setValue(value); }
};

TEST_F(ResizeFixture, ANewWidthKeepsTheLineAtTheTopInPlace)
{
    for (const int width : {420, 650, 300}) {
        SCOPED_TRACE(width);
        editor.setLiveResizeEndDelay(std::chrono::milliseconds(0));
        ASSERT_TRUE(test::waitPastTimersDueWithin(std::chrono::milliseconds(10))); // the previous live resize ends
        scrollTo(editor.verticalScrollBar()->maximum() / 2 + 7);
        const int anchor = topCharacter();
        editor.resize(width, 400);
        EXPECT_LE(std::abs(lineTop(anchor)), 1);
    }
}

TEST_F(ResizeFixture, WhileTheTitleIsInViewTheScrollOffsetStays)
{
    scrollTo(10);
    editor.resize(450, 400);
    EXPECT_EQ(editor.verticalScrollBar()->value(), 10);
}

TEST_F(ResizeFixture, ALiveResizeHoldsThePositionItStartedFromUntilItEnds)
{
    editor.setLiveResizeEndDelay(std::chrono::minutes(1));
    scrollTo(editor.verticalScrollBar()->maximum() / 3);
    const int anchor = topCharacter();
    const int start = editor.verticalScrollBar()->value() + lineTop(anchor);
    // Re-reading the top line after each step would creep upwards: a line
    // that begins mid-line after re-wrapping starts earlier.
    for (const int width : {430, 560, 333, 610, 700})
        editor.resize(width, 400);
    // Placed exactly once the lines above it are measured at the width.
    ASSERT_TRUE(test::waitForMeasuredLines(editor));
    EXPECT_EQ(editor.verticalScrollBar()->value(), start);

    // Once it ended, the next one starts from where the reader is then.
    editor.setLiveResizeEndDelay(std::chrono::milliseconds(1));
    editor.resize(690, 400);
    ASSERT_TRUE(test::waitPastTimersDueWithin(std::chrono::milliseconds(20)));
    scrollTo(editor.verticalScrollBar()->maximum() / 2 + 3);
    const int later = topCharacter();
    editor.resize(480, 400);
    EXPECT_LE(std::abs(lineTop(later)), 1);
}

TEST_F(SurfaceFixture, OneFamilyAndSizeMakeTheTextTheTitleAndTheStyledLines)
{
    const QString monospaced = TextStyles::font(16, QFont::Normal, true).family();
    struct Case {
        QString family;
        double size;
        QString expectedFamily;
    };
    const QStringList installed = QFontDatabase::families();
    ASSERT_FALSE(installed.isEmpty());
    const QString named = installed.first();
    for (const Case &c : {Case{QString(), 20, monospaced}, Case{QStringLiteral("No Such Family 42"), 14, monospaced},
                          Case{named, 18, named}}) {
        SCOPED_TRACE(c.family.toStdString());
        editor.setEditorFont(c.family, c.size);
        EXPECT_EQ(editor.font().family(), c.expectedFamily);
        EXPECT_EQ(editor.font().pixelSize(), qRound(c.size));
        EXPECT_EQ(editor.titleField()->font().family(), c.expectedFamily);
        EXPECT_EQ(editor.titleField()->font().pixelSize(), qRound(c.size * 1.5));

        editor.loadText(QStringLiteral("# Plan\n/ note"));
        LineStyle heading{0, 6, Theme::heading, LineStyle::Font::heading, {}};
        LineStyle italic{0, 6, Theme::comment, LineStyle::Font::italic, {}};
        editor.applyLineStyles({heading, italic}, {0, 1});
        const QTextCharFormat headingFormat = editor.drawnFormats(editor.document()->firstBlock()).value(0).format;
        EXPECT_EQ(headingFormat.font().family(), c.expectedFamily);
        EXPECT_EQ(headingFormat.font().pixelSize(), qRound(c.size * 1.15));
        EXPECT_EQ(headingFormat.font().weight(), QFont::Bold);
        const QTextCharFormat italicFormat = editor.drawnFormats(editor.document()->lastBlock()).value(0).format;
        EXPECT_TRUE(italicFormat.font().italic());
        EXPECT_EQ(italicFormat.font().pixelSize(), qRound(c.size));
    }
}

// Emoji in the text and in the title are drawn whole from the colour emoji
// font, one glyph each, though the text's font has outlines of some; the
// title's ranges are no edit of it. The test brings the colour font the
// desktops have (fonts-noto-color-emoji).
TEST_F(SurfaceFixture, EmojiInTheTextAndTheTitleAreDrawnWholeInColour)
{
    const int added = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"));
    ASSERT_GE(added, 0) << "fonts-noto-color-emoji is missing";
    const auto removeFont = qScopeGuard([added] { QFontDatabase::removeApplicationFont(added); });
    const QString emoji = QStringLiteral("\U0001F600 \u2764\uFE0F \U0001F3F3\uFE0F\u200D\U0001F308 1\uFE0F\u20E3");
    const auto drawnInColour = [](const QTextDocument *document) {
        const QTextBlock block = document->firstBlock();
        document->documentLayout()->blockBoundingRect(block);
        int glyphs = 0;
        for (int line = 0; line < block.layout()->lineCount(); ++line) {
            for (const QGlyphRun &run : block.layout()->lineAt(line).glyphRuns()) {
                if (run.rawFont().familyName() == QStringLiteral("Noto Color Emoji"))
                    glyphs += int(run.glyphIndexes().size());
            }
        }
        return glyphs;
    };
    QSignalSpy titleEdited(&editor, &MarkupTextEditor::titleEdited);
    focus();
    editor.setTitle(QStringLiteral("Plan ") + emoji);
    editor.loadText(QStringLiteral("see ") + emoji);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawnInColour(editor.document()), 4);
    EXPECT_EQ(drawnInColour(editor.titleField()->document()), 4);
    EXPECT_EQ(titleEdited.count(), 0);
}

} // namespace

// On ruled paper every row of text lies on a rule, down the whole page:
// lines of their own, the lines a paragraph wraps to, and lines with a
// letter the editor's font lacks, drawn in a font with a line gap (DejaVu
// Math TeX Gyre draws ở and ễ for DejaVu Sans Mono).
TEST_F(SurfaceFixture, RowsOfTextLieOnTheRulesDownThePage)
{
    window.resize(500, 2000);
    editor.resize(500, 2000);
    QStringList lines;
    for (int i = 0; i < 70; ++i)
        lines << (i % 3 == 1 ? QStringLiteral("line %1 with \u1edf and \u1ec5").arg(i) : QStringLiteral("line %1").arg(i));
    QString paragraph;
    for (int i = 0; i < 60; ++i)
        paragraph += QStringLiteral("word%1 ").arg(i);
    lines.insert(20, paragraph);
    window.show();
    for (const int size : {12, 16}) {
        SCOPED_TRACE(size);
        editor.setEditorFont(QString(), size);
        editor.setPaperStyle(PaperStyle::none);
        editor.loadText(lines.join(QLatin1Char('\n')));
        const QImage plain = shot();
        editor.setPaperStyle(PaperStyle::lined);
        const QImage lined = shot();
        const QPoint viewport = editor.viewport()->pos();
        // Left of the text: only the pattern differs there.
        const QList<int> rules = differingRows(plain, lined, viewport.x() + 2, viewport.x() + 20);
        ASSERT_FALSE(rules.isEmpty());
        int rows = 0;
        for (QTextBlock block = editor.document()->firstBlock(); block.isValid(); block = block.next()) {
            editor.document()->documentLayout()->blockBoundingRect(block);
            const QTextLayout *layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const qreal top = layout->position().y() + layout->lineAt(i).y() + viewport.y()
                    - editor.verticalScrollBar()->value();
                if (top + layout->lineAt(i).height() >= editor.viewport()->height())
                    continue;
                ++rows;
                const int row = int(std::floor(top));
                EXPECT_TRUE(rules.contains(row) || rules.contains(row - 1) || rules.contains(row + 1))
                    << "block " << block.blockNumber() << " line " << i << " at " << top;
            }
        }
        EXPECT_GT(rows, 60);
    }
}

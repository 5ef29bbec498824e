/*
 * Drives the quick capture widgets with synthetic keys, clicks and drops, and checks both what
 * they show and what reaches the target note. Widgets and tests share one service: the field
 * mirrors its input text, tiles and drops capture through it, and its successes and refusals come
 * back as flashes. Some tests grab rendered pixels to check emoji, stacked marks and flash
 * colours, since widget state alone can't show those. Settings and target changes must reach an
 * open popover or panel without it being built again by the test.
 */
#include "capture/widgets/CaptureInputEdit.h"
#include "capture/widgets/CaptureInputZone.h"
#include "capture/widgets/CapturePopover.h"
#include "capture/widgets/CaptureTile.h"
#include "capture/widgets/QuickCapturePanel.h"
#include "chrome/DrawnTextLabel.h"

#include "capture/QuickCaptureService.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"
#include "themes/ThemeManager.h"

#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "ColourEmojiFont.h"
#include "PixelSearch.h"

using namespace tessaly;

namespace {

// A panel over a real database whose target note collects the captures.
struct CapturePanelTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    // Declared after settings and db because it refers to both, and so destroyed before them.
    // Widgets made inside a test are gone before the service is.
    QuickCaptureService service{settings, &db};
    const Theme &theme = ThemeManager::shared().currentTheme();
    qint64 noteId = 0;

    // The note starts without text, so a first capture is stored with no line feed in front. The
    // id has to be read after saveNote, which sets it.
    void SetUp() override
    {
        Note note(QStringLiteral("Inbox"));
        db.saveNote(note);
        noteId = *note.id;
        service.setTargetNoteId(noteId);
    }

    // Fetches the row on each call, so a test sees the text as stored at that moment.
    QString noteText() { return db.fetchNote(noteId)->rawText; }

    // A drag that enters `target` and drops there; Qt hands the drop to
    // whichever widget took the drag when it entered.
    static bool dropOn(QWidget *target, QMimeData &data)
    {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        // Both steps must be accepted: a widget that takes the drag but ignores the drop counts as
        // a failure.
        return enter.isAccepted() && drop.isAccepted();
    }

    // Searches the whole tree below root. Tests use the position in the list to pick a tile, so
    // they depend on the order in which the tiles were added.
    static QList<CaptureTile *> tiles(QWidget &root)
    {
        return root.findChildren<CaptureTile *>();
    }
};

TEST_F(CapturePanelTest, ReturnSubmitsWhateverElseIsHeldShiftReturnAndKeypadEnterBreakTheLine)
{
    // The submit key is Qt::Key_Return, with or without Alt or Ctrl. Shift turns it into a line
    // break, and the keypad's Qt::Key_Enter is a different key that also breaks the line.
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool submits;
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true},
        {"Alt+Return", Qt::Key_Return, Qt::AltModifier, true},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, true},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, false},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false},
    };
    for (const auto &c : cases) {
        QSignalSpy captured(&service, &QuickCaptureService::markupCaptured);
        CaptureInputZone zone(service, theme);
        QTest::keyClicks(zone.edit(), QStringLiteral("word"));
        QTest::keyClick(zone.edit(), c.key, c.modifiers);
        if (c.submits) {
            ASSERT_EQ(captured.count(), 1) << c.name;
            // The signal's first argument is the finished markup; with no prefix asked for, it is
            // the typed word itself.
            EXPECT_EQ(captured.first().first().toString(), QStringLiteral("word")) << c.name;
            EXPECT_EQ(zone.edit()->toPlainText(), QString()) << c.name;
            EXPECT_TRUE(zone.isShowingSuccess()) << c.name;
        } else {
            EXPECT_EQ(zone.edit()->toPlainText(), QStringLiteral("word\n")) << c.name;
            // Typing is passed on to the service as it happens, so the line break shows up there
            // without a submit.
            EXPECT_EQ(service.inputText(), QStringLiteral("word\n")) << c.name;
            EXPECT_FALSE(zone.isShowingSuccess()) << c.name;
            EXPECT_EQ(captured.count(), 0) << c.name;
        }
        // The input text lives in the service, which outlasts the zone. Without this reset, the
        // "word\n" of a line-break case would still be there when the next case starts.
        service.setInputText(QString());
    }
}

// Return on white space must not insert a line break either: the field keeps exactly its three
// spaces and the note stays empty.
TEST_F(CapturePanelTest, BlankInputKeepsItsTextAndShowsNoFlash)
{
    CaptureInputZone zone(service, theme);
    QTest::keyClicks(zone.edit(), QStringLiteral("   "));
    QTest::keyClick(zone.edit(), Qt::Key_Return);
    EXPECT_EQ(zone.edit()->toPlainText(), QStringLiteral("   "));
    EXPECT_FALSE(zone.isShowingSuccess());
    EXPECT_EQ(noteText(), QString());
}

TEST_F(CapturePanelTest, TextSetElsewhereShowsWithoutComingBackAsAnEdit)
{
    CaptureInputZone zone(service, theme);
    QSignalSpy changes(&service, &QuickCaptureService::inputTextChanged);
    service.setInputText(QStringLiteral("from a link"));
    EXPECT_EQ(zone.edit()->toPlainText(), QStringLiteral("from a link"));
    // The zone copies the new text into its editor, and that changes the editor too. A second
    // signal would mean the change had been sent back to the service as if typed.
    EXPECT_EQ(changes.count(), 1);
}

// The capture is made on the service, not through the zone, so the flash must hang on the success
// itself. The zone is never shown, which is why the check below uses isHidden(): isVisible() would
// be false whatever the flash did.
TEST_F(CapturePanelTest, AnySuccessFlashesTheZoneUntilItsReset)
{
    CaptureInputZone zone(service, theme);
    // A short flash keeps the test quick. It can't end too early, because Qt timers fire from the
    // event loop and that doesn't run until the wait below.
    zone.setFlashDurationMs(20);
    EXPECT_EQ(zone.edit()->placeholderText(), CaptureInputEdit::placeholder);
    service.capture(QStringLiteral("from a drop"));
    EXPECT_TRUE(zone.isShowingSuccess());
    EXPECT_TRUE(zone.edit()->placeholderText().isEmpty());
    // A drawn check mark in the title-2 size over the text in the callout font.
    EXPECT_FALSE(zone.successView()->isHidden());
    EXPECT_EQ(zone.successText()->text(), QStringLiteral("Captured!"));
    EXPECT_EQ(zone.successText()->font().pixelSize(), int(TextStyles::size(TextStyles::TextStyle::callout)));
    EXPECT_EQ(zone.successSymbol()->text(), QString());
    EXPECT_EQ(zone.successSymbol()->pixmap().deviceIndependentSize(), QSizeF(17, 17));
    // The 10000 ms are an upper limit for slow machines; the wait returns as soon as the flash is
    // over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !zone.isShowingSuccess(); }, 10000));
    EXPECT_EQ(zone.edit()->placeholderText(), CaptureInputEdit::placeholder);
}

TEST_F(CapturePanelTest, TilesCaptureTheTypedTextOrADropWithTheirPrefix)
{
    CapturePopover popover(service, settings, theme);
    const QList<CaptureTile *> all = tiles(popover);
    // The checks below index up to 2, so the count is asserted first. Without a stored choice of
    // types there are four tiles, with task first and the "?" tile third.
    ASSERT_EQ(all.size(), 4);
    CaptureTile *task = all[0];
    EXPECT_EQ(task->toolTip(), QStringLiteral("Task (+)"));

    service.setInputText(QStringLiteral(" \n "));
    QTest::mouseClick(task, Qt::LeftButton);
    // A click with blank input captures nothing, so the tile must not light up as it does after a
    // success.
    EXPECT_FALSE(task->isActive());
    EXPECT_EQ(noteText(), QString());

    service.setInputText(QStringLiteral(" call Bo "));
    QTest::mouseClick(task, Qt::LeftButton);
    EXPECT_TRUE(task->isActive());
    // The typed text is trimmed before the prefix goes on: " call Bo " becomes "+ call Bo".
    EXPECT_EQ(noteText(), QStringLiteral("+ call Bo"));
    EXPECT_EQ(popover.inputZone()->edit()->toPlainText(), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !task->isActive(); }, 10000));

    service.setInputText(QStringLiteral("kept"));
    QMimeData text;
    text.setText(QStringLiteral("dropped\nlines"));
    // The drop has two lines, so it is wrapped as a block between two "?" lines. It takes the
    // dropped text and leaves the typed "kept" in the field, unlike a click.
    EXPECT_TRUE(dropOn(all[2], text));
    EXPECT_EQ(noteText(), QStringLiteral("+ call Bo\n?\ndropped\nlines\n?"));
    EXPECT_EQ(service.inputText(), QStringLiteral("kept"));
}

TEST_F(CapturePanelTest, PopoverShowsTheEmptyStateWithoutATargetAndTilesInRows)
{
    settings.setString(QStringLiteral("quickCaptureTypes"), QStringLiteral(R"(["task","bullet","image","question","plainText"])"));
    CapturePopover popover(service, settings, theme);
    QStringList prefixes;
    for (CaptureTile *tile : tiles(popover))
        prefixes.push_back(tile->prefix());
    // The tiles don't follow the stored list: bullet is named second there, but its "*" comes
    // fourth.
    EXPECT_EQ(prefixes, (QStringList{"+", "?", "", "*", "@"}));
    // Setting the target in SetUp gives the service no title, so the header falls back to the
    // application's name until a title is set.
    EXPECT_EQ(popover.headerText(), QStringLiteral("Tessaly"));

    service.setCurrentNoteTitle(QStringLiteral("Inbox"));
    EXPECT_EQ(popover.headerText(), QStringLiteral("Inbox"));
    service.setTargetNoteId(std::nullopt);
    // No event loop runs between clearing the target and these checks, so the zone and the tiles
    // must have left the popover's tree by the time the setter returns.
    EXPECT_EQ(popover.inputZone(), nullptr);
    EXPECT_TRUE(tiles(popover).isEmpty());
    QStringList labels;
    for (QLabel *label : popover.findChildren<QLabel *>())
        labels.push_back(label->text());
    EXPECT_TRUE(labels.contains(CapturePopover::emptyStateText));
}

TEST_F(CapturePanelTest, TheHeaderShowsTheBirdBeforeTheTitleCentredTogether)
{
    service.setCurrentNoteTitle(QStringLiteral("Inbox"));
    CapturePopover popover(service, settings, theme);
    popover.resize(CapturePopover::panelWidth, 300);
    popover.show();
    // The geometry read below is valid only once the layout has run, which takes a shown widget
    // and its pending events.
    QCoreApplication::processEvents();
    const QRect symbol = popover.headerSymbol()->geometry();
    const QRect title = popover.headerTitle()->geometry();
    const int side = QFontMetrics(popover.headerTitle()->font()).height();
    EXPECT_EQ(popover.headerSymbol()->pixmap().deviceIndependentSize(), QSizeF(side, side));
    // QRect::right() is left + width - 1, the last pixel inside, so the gap between the two needs
    // the extra 1 taken off.
    EXPECT_EQ(title.left() - symbol.right() - 1, CapturePopover::headerSpacing);
    EXPECT_EQ(symbol.center().y(), title.center().y());
    // The pair sits in the middle of the panel (within a pixel of rounding).
    EXPECT_LE(std::abs((symbol.left() + title.right()) - (popover.width() - 1)), 2);
}

// The header draws the target's title as the editor draws it: its emoji
// whole and in colour (a red heart, one rainbow flag), its stacked marks
// whole over the letter. The test brings the colour emoji font.
TEST_F(CapturePanelTest, TheHeaderDrawsTheTitlesEmojiInColourAndItsMarksWhole)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    CapturePopover popover(service, settings, theme);
    popover.resize(CapturePopover::panelWidth, 300);
    popover.show();
    // Sets the title, lets the pending events run so the label is up to date, then grabs it as an
    // image. Calls reuse the same popover, so each image replaces the header of the one before.
    const auto header = [&](const QString &title) {
        service.setCurrentNoteTitle(title);
        QCoreApplication::processEvents();
        return popover.headerTitle()->grab().toImage();
    };
    const QFont font = popover.headerTitle()->font();
    // Measures how much higher the ink of an A with circumflex and tilde reaches than that of a
    // plain A in the header's font.
    const int marks = test::inkAbove(font, QStringLiteral("\u1EAA")) - test::inkAbove(font, QStringLiteral("A"));
    // With marks only a pixel or two high, the one-pixel tolerance below would leave next to
    // nothing to test.
    ASSERT_GT(marks, 2);
    const QImage bare = header(QStringLiteral("Au list"));
    const QColor background = bare.pixelColor(0, 0);
    const QImage marked = header(QStringLiteral("\u1EAAu list"));
    // Rows count downwards, so higher ink has a smaller number. If the plain title starts at row 8
    // and the marks take 4, the marked one must start at row 5 or above; clipped marks would start
    // lower.
    EXPECT_LE(test::topmostInk(marked, background), test::topmostInk(bare, background) - marks + 1);
    // A title without emoji must have no coloured pixels at all, so the count in the next check
    // can come only from the emoji.
    EXPECT_EQ(test::colouredPixels(marked), 0);
    EXPECT_GT(test::colouredPixels(header(QStringLiteral("\u2764\uFE0F \U0001F3F3\uFE0F\u200D\U0001F308 list"))), 100);
}

// A text pasted into the field to capture draws its emoji as the editor
// does: a red heart and a keycap in colour, not a text font's black ones.
TEST_F(CapturePanelTest, TheFieldDrawsAPastedTextsEmojiInColour)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    CaptureInputEdit edit;
    edit.resize(300, 80);
    edit.show();
    // The keycap is a sequence of three code points: the digit 1, the emoji variation selector and
    // the enclosing keycap. The digit alone would be plain text.
    edit.setPlainText(QStringLiteral("Bring \u2764\uFE0F 1\uFE0F\u20E3"));
    EXPECT_GT(test::colouredPixels(edit.viewport()->grab().toImage()), 20);
}

TEST_F(CapturePanelTest, ANewThemeTintsTheTilesAgain)
{
    QuickCapturePanel panel(service, settings, Theme::named(QStringLiteral("system-light")));
    const Theme &dracula = Theme::named(QStringLiteral("dracula"));
    panel.setTheme(dracula);
    // The tiles are looked up after the theme change, so the check holds whether the panel
    // recolours its tiles or makes new ones.
    const QList<CaptureTile *> all = tiles(panel);
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all[0]->color(), *dracula.colorFor(ItemType::task));
}

TEST_F(CapturePanelTest, PanelPlacementStaysOnTheScreen)
{
    // The screen covers x from 0 to 999 and y from 30 to 799, so a panel of 280 by 252 fits with
    // its top left corner between (0, 30) and (720, 548).
    const QRect screen(0, 30, 1000, 770);
    const QSize size(280, 252);
    // Centred means half the width left of the anchor: 500 - 140 = 360. For 990 that gives 850,
    // whose right edge would pass the screen, so it moves back to 720; for 20 it gives -120, which
    // becomes 0.
    const struct {
        QPoint anchor;
        bool centred;
        QPoint topLeft;
    } cases[] = {
        {{500, 30}, true, {360, 30}},
        {{990, 30}, true, {720, 30}},  // right edge on the screen's
        {{20, 30}, true, {0, 30}},     // left edge on the screen's
        {{900, 700}, false, {720, 548}}, // at the pointer, pushed up and in
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuickCapturePanel::placement(c.anchor, c.centred, size, screen).topLeft(), c.topLeft) << c.anchor.x();
}

TEST_F(CapturePanelTest, PanelFollowsTheActiveCountKeepingItsTopEdgeAndTakesDropsOnTheField)
{
    QuickCapturePanel panel(service, settings, theme);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Tessaly Quick Capture"));
    EXPECT_EQ(panel.size(), QSize(280, 252));
    panel.move(100, 200);
    settings.setString(QStringLiteral("quickCaptureTypes"), QStringLiteral(R"(["task","bullet","image","question","plainText"])"));
    // Five types need more room than the default four, so the height grows from 252 to 316.
    // Comparing the whole geometry also shows that the panel grew downwards from its top left
    // corner.
    EXPECT_EQ(panel.geometry(), QRect(100, 200, 280, 316));

    QMimeData text;
    text.setText(QStringLiteral("dropped on the field"));
    // The viewport is the part of a text edit that lies under the pointer, so the drag goes there
    // and not to the edit itself.
    QWidget *viewport = panel.popover()->inputZone()->edit()->viewport();
    EXPECT_TRUE(dropOn(viewport, text));
    EXPECT_EQ(noteText(), QStringLiteral("dropped on the field"));
    // A plain text edit would insert the drop. Here it goes straight to the note and the field
    // stays empty.
    EXPECT_EQ(panel.popover()->inputZone()->edit()->toPlainText(), QString());
}

// The ink of a label's text: its pixels farthest from the colour of its
// corner, where no letter reaches.
QColor inkOf(QLabel *label)
{
    // RGB32 has no transparency, so the comparison works on opaque colours.
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor ground = image.pixelColor(0, 0);
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Starting from the ground colour means that a label without any ink returns its background.
    // The strict comparison in the loop keeps the first of several equally distant pixels.
    QColor ink = ground;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (distance(pixel, ground) > distance(ink, ground))
                ink = pixel;
        }
    }
    return ink;
}

TEST_F(CapturePanelTest, TheFlashTellsARefusalInTheTextColourAndASuccessInTheSuccessColour)
{
    CaptureInputZone zone(service, theme);
    // The zone is never shown, so it gets its size here to give the flash's label room when it is
    // grabbed.
    zone.resize(280, CaptureInputZone::zoneHeight);
    const QColor refusal = theme.color(Theme::editorText);
    const QColor success = theme.color(Theme::completionSuccess);
    // Nearer the colour it must be than the other one, whatever the
    // antialiasing of the letters.
    const auto nearer = [](const QColor &ink, const QColor &wanted, const QColor &other) {
        const auto distance = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        return distance(ink, wanted) < distance(ink, other);
    };
    // Each flash after another of the other kind: the second sheet set on
    // the flash must not keep the first one's text colour.
    for (int round = 0; round < 2; ++round) {
        // A refusal is made by holding a place for a capture and then giving it up with a reason.
        // The second round matters most: its refusal is the first to follow a success.
        const std::optional<quint64> place = service.holdPlace();
        ASSERT_TRUE(place);
        service.abandonPlace(*place, QStringLiteral("The picture was not added"));
        ASSERT_TRUE(zone.isShowingRefusal());
        EXPECT_TRUE(nearer(inkOf(zone.successText()), refusal, success))
            << "round " << round << ": " << qPrintable(inkOf(zone.successText()).name());
        // Nothing waits in between, so the success replaces a refusal that is still on display and
        // has to switch both the state and the text colour.
        service.capture(QStringLiteral("from a drop"));
        ASSERT_FALSE(zone.isShowingRefusal());
        EXPECT_TRUE(nearer(inkOf(zone.successText()), success, refusal))
            << "round " << round << ": " << qPrintable(inkOf(zone.successText()).name());
    }
}

} // namespace

/*
 * Tests an editor pane over a real settings file, database and vault folder in a temporary
 * directory. The fixture owns them with the model and the editor, and makePane() builds the pane
 * on top with delays of a few milliseconds. Pointer events are made by hand and sent straight to
 * the widgets, so where the real cursor stands is not asked; what hangs on a timer is waited for.
 * The later tests compare pictures of the pane with and without text to see whether the banner and
 * the toolbar hide what lies under them.
 */
#include "editor/widgets/EditorPaneView.h"

#include "chrome/ThinScroller.h"
#include "chrome/TintedCard.h"
#include "chrome/ToolbarPill.h"
#include "editor/EditorViewModel.h"
#include "editor/UnlockButtonModel.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "editor/widgets/UnlockButton.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "themes/Theme.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "EditorLayoutSettled.h"
#include "ShownText.h"
#include "TimerWait.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;
using namespace std::chrono_literals;

namespace {

// The members are built in the order they stand: the settings and database take their paths from
// the directory, the context takes both of them, and the model takes the context. The pane comes
// last and so is destroyed first, while everything it was given is still alive.
struct PaneFixture : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    WindowContext context{db, settings};
    EditorViewModel model{context};
    MarkupTextEditor editor;
    std::unique_ptr<EditorPaneView> pane;

    void SetUp() override
    {
        // The folder is made before the manager is given its path. A failed assertion here ends
        // SetUp, and gtest then skips the test's body.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
        context.setVault(std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")),
                                                        std::make_shared<WriteEchoTracker>()));
    }

    // Builds and shows a pane of 400 by 300 pixels, with both delays set before it is shown.
    // Assignment constructs the new pane before it deletes the old one, so a test that wants a
    // second pane calls pane.reset() first; otherwise two panes would hold the one editor for a
    // moment.
    void makePane(bool initialToolbarVisible = false, std::chrono::milliseconds initialDuration = 40ms)
    {
        pane = std::make_unique<EditorPaneView>(model, settings, editor, initialToolbarVisible);
        pane->setHoverDelay(20ms);
        pane->setInitialToolbarDuration(initialDuration);
        pane->resize(400, 300);
        pane->show();
        QCoreApplication::processEvents();
    }

    // The note is stored in the database before the model loads it, so the model works on a note
    // the database knows.
    Note open(const QString &title, const QString &text)
    {
        Note note(title, db.clock());
        note.rawText = text;
        db.saveNote(note);
        model.loadNote(note);
        return note;
    }

    QString vaultFile(const QString &title) { return context.vault()->noteFilePath(title); }

    // A pointer movement over `target`, at `y` in the pane's coordinates.
    void moveTo(int y, QWidget *target = nullptr)
    {
        QWidget *receiver = target ? target : pane.get();
        // Going through global coordinates makes the same y mean the same place whichever widget
        // receives the event. x stays at 100, well inside the pane. sendEvent delivers before it
        // returns, so a test can check the effect on the next line.
        const QPointF global = pane->mapToGlobal(QPointF(100, y));
        QMouseEvent move(QEvent::MouseMove, receiver->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &move);
    }
    void leave(QWidget *widget)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
    void enter(QWidget *widget)
    {
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(widget, &event);
    }
    // The toolbar, and below it each button, is found by object name; the buttons bear the name of
    // their symbol. A name that matches no child gives null.
    QWidget *toolbar() { return pane->findChild<QWidget *>(QStringLiteral("editorToolbar")); }
    TintedCard *card(const QString &symbol) { return pane->findChild<TintedCard *>(symbol); }
    bool waitForToolbar(bool shown)
    {
        // Returns as soon as the state is reached. The ten seconds are only the limit for a slow
        // machine, after which the result is false.
        return QTest::qWaitFor([&] { return pane->isToolbarShown() == shown; }, 10000);
    }
};

// The text scrolls with the thin scroller in the theme's knob colour,
// wherever the pane is shown.
TEST_F(PaneFixture, TheTextScrollsWithTheThinScrollerOfTheTheme)
{
    makePane();
    auto *scroller = qobject_cast<ThinScroller *>(editor.verticalScrollBar());
    ASSERT_TRUE(scroller);
    const Theme &dracula = Theme::named(QStringLiteral("dracula"));
    pane->setTheme(dracula);
    // A change of theme has to recolour the scroll bar that is already there. Were it replaced,
    // the pointer taken above would be stale and the colour read from it would prove nothing.
    EXPECT_EQ(editor.verticalScrollBar(), scroller);
    EXPECT_EQ(scroller->knobColor(), dracula.color(Theme::scrollbarKnob));
}

// Takes the banner through three rounds on one note: Reload brings the file's text into the model,
// Dismiss puts the editor's text into the file, and a Reload that fails leaves the model's text
// alone. Each round starts by writing the file and then setting the model's flag by hand, so no
// file watcher is waited for.
TEST_F(PaneFixture, BannerFollowsTheModelAndItsButtonsReloadOrKeepTheEditorsText)
{
    open(QStringLiteral("Plan"), QStringLiteral("+ mine"));
    makePane();
    auto *banner = pane->findChild<QWidget *>(QStringLiteral("fileChangedBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible());

    // Buttons are found by their label. If none has it, nothing is clicked and the expectations
    // after the call fail.
    const auto press = [&](const QString &name) {
        for (QToolButton *button : banner->findChildren<QToolButton *>()) {
            if (button->text() == name)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    };
    // The file is closed when the lambda returns, so the bytes are on disk before the model hears
    // of a change. A failed assertion inside leaves only the lambda, not the test.
    const auto writeFile = [&](const QByteArray &bytes) {
        QFile file(vaultFile(QStringLiteral("Plan")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };

    writeFile("+ theirs");
    model.setExternallyModified(true);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->y(), 0);
    press(QStringLiteral("Reload"));
    EXPECT_FALSE(model.externallyModified());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(model.text(), QStringLiteral("+ theirs"));

    // Editor and file now differ, and the file is written last. Finding "+ edited" in it after
    // Dismiss therefore shows that the editor's text was written over "+ theirs again".
    model.setText(QStringLiteral("+ edited"));
    writeFile("+ theirs again");
    model.setExternallyModified(true);
    EXPECT_TRUE(pane->isBannerShown());
    press(QStringLiteral("Dismiss"));
    EXPECT_FALSE(pane->isBannerShown());
    QFile file(vaultFile(QStringLiteral("Plan")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("+ edited"));
    file.close();

    // A file Reload cannot take (a letter with more marks than the editor
    // takes): the banner stays, saying why, and goes with its answer.
    writeFile((QStringLiteral("+ e") + QString(40, QChar(0x0301))).toUtf8());
    model.setExternallyModified(true);
    press(QStringLiteral("Reload"));
    EXPECT_TRUE(pane->isBannerShown());
    EXPECT_EQ(model.text(), QStringLiteral("+ edited"));
    // Collects what the visible labels have to say, taking the tool tip where there is one and the
    // label's own text otherwise. Two are expected: the banner's message and, after it, the
    // reason.
    QStringList shown;
    for (QLabel *label : banner->findChildren<QLabel *>()) {
        if (label->isVisible())
            shown.append(label->toolTip().isEmpty() ? label->text() : label->toolTip());
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(1).contains(QLatin1String("combining marks"))) << shown.join(u'|').toStdString();
    press(QStringLiteral("Dismiss"));
    EXPECT_FALSE(pane->isBannerShown());
    // Hidden labels are checked too, so that an old reason does not linger in a tip and come back
    // with the next banner.
    for (QLabel *label : banner->findChildren<QLabel *>())
        EXPECT_FALSE(label->toolTip().contains(QLatin1String("combining marks")));
}

// Why Reload could not take the file names the file: its line shows the
// name as written, never as markup (a file named after an image would have
// a rich text load that image from the working folder).
TEST_F(PaneFixture, TheBannersReasonShowsTheFilesNameAsWritten)
{
    const QString title = QStringLiteral("<b>Plan</b> <img src=bomb.svg>");
    open(title, QStringLiteral("+ mine"));
    makePane();
    {
        // The inner block closes the file, which flushes its bytes before the reload reads them.
        QFile file(vaultFile(title));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The bytes FF and FE occur nowhere in valid UTF-8, so the file cannot be decoded.
        file.write("+ \xff\xfe");
    }
    model.setExternallyModified(true);
    model.reloadFromVault();
    ASSERT_TRUE(pane->isBannerShown());
    const QString reason = QStringLiteral("Not reloaded: %1 is not UTF-8 text").arg(QFileInfo(vaultFile(title)).fileName());
    // Makes sure that the name still holds its markup once the vault has turned the title into a
    // file name. Without that, a label reading it as rich text could pass unnoticed.
    ASSERT_TRUE(reason.contains(QLatin1String("<img src=bomb.svg>.tessaly"))) << reason.toStdString();
    auto *banner = pane->findChild<QWidget *>(QStringLiteral("fileChangedBanner"));
    ASSERT_NE(banner, nullptr);
    QLabel *shown = nullptr;
    for (QLabel *label : banner->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text().startsWith(QLatin1String("Not reloaded")))
            shown = label;
    }
    ASSERT_NE(shown, nullptr);
    // The label's text() would return the string it was given whether or not it is drawn as
    // markup, so the comparison goes through shownText instead.
    EXPECT_EQ(tessaly::test::shownText(*shown), reason);
    // Shown whole, it needs no tip; one there would be read as markup.
    EXPECT_TRUE(shown->toolTip().isEmpty() || tessaly::test::shownText(shown->toolTip()) == reason);
}

// Why Reload could not take the file is shown whole, the file's name with
// it: wrapped in a narrow pane, the banner as tall as its lines and the
// text below it moved down by the lines past the first.
TEST_F(PaneFixture, TheReasonUnderTheBannerIsShownWholeAtAnyWidth)
{
    open(QStringLiteral("Alpha"), QStringLiteral("+ mine"));
    makePane();
    QFile file(vaultFile(QStringLiteral("Alpha")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((QStringLiteral("+ e") + QString(40, QChar(0x0301))).toUtf8());
    file.close();
    model.setExternallyModified(true);
    model.reloadFromVault();
    ASSERT_FALSE(model.reloadProblem().isEmpty());
    auto *banner = pane->findChild<QWidget *>(QStringLiteral("fileChangedBanner"));
    ASSERT_NE(banner, nullptr);
    QLabel *reason = nullptr;
    for (QLabel *label : banner->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text().startsWith(QLatin1String("Not reloaded")))
            reason = label;
    }
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), QStringLiteral("Not reloaded: ") + model.reloadProblem());
    EXPECT_TRUE(reason->text().contains(QLatin1String("Alpha")));
    // The height of the reason on a single line, taken at the first width. The widest must stay
    // first in the list, as the narrower widths are measured against it.
    int line = 0;
    for (const int width : {1600, 600, 300}) {
        SCOPED_TRACE(width);
        pane->resize(width, 400);
        QCoreApplication::processEvents();
        // heightForWidth() is what the wrapped text needs at the label's present width; a lower
        // label would cut off its last lines.
        EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()));
        EXPECT_LE(reason->geometry().bottom(), banner->height());
        // One line in the wide pane: the text stays where it was.
        if (width == 1600) {
            line = reason->height();
            EXPECT_EQ(editor.y(), 0);
        }
        // The editor moves down only by the lines past the first. If a line were 16 pixels high
        // and the reason took three, the editor would stand at 48 - 16 = 32.
        EXPECT_EQ(editor.y(), reason->height() - line);
        if (width == 300) {
            EXPECT_GT(editor.y(), 0);
        }
    }
    model.dismissExternalChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.y(), 0);
}

// The pane is 300 pixels high, so y = 250 is still outside the zone and y = 251 is the first row
// inside. The moves are sent to the editor's viewport, which covers the pane's text area: the pane
// has to notice the pointer there as well as on itself.
TEST_F(PaneFixture, HoverZoneIsTheBottomFiftyPixelsStrictly)
{
    makePane();
    const int h = pane->height();
    moveTo(h - 50, editor.viewport());
    EXPECT_FALSE(pane->isInHoverZone());
    moveTo(h - 49, editor.viewport());
    EXPECT_TRUE(pane->isInHoverZone());
    EXPECT_FALSE(pane->isToolbarShown()); // only after the delay
    ASSERT_TRUE(waitForToolbar(true));
    EXPECT_TRUE(toolbar()->isVisible());
    EXPECT_GE(toolbar()->geometry().top(), h - 50);

    // Leaving the pane from the zone hides it at once.
    leave(pane.get());
    EXPECT_FALSE(pane->isInHoverZone());
    EXPECT_FALSE(pane->isToolbarShown());
}

// A pointer that only passes through the zone must cancel the pending showing. The spy counts
// changes of the shown state, so a toolbar that appeared and went again during the wait would be
// caught, where the state at the end would not tell.
TEST_F(PaneFixture, LeavingTheZoneBeforeTheDelayNeverShowsTheToolbar)
{
    makePane();
    QSignalSpy shown(pane.get(), &EditorPaneView::toolbarShownChanged);
    moveTo(pane->height() - 10);
    moveTo(10);
    ASSERT_TRUE(test::waitPastTimersDueWithin(100ms)); // the hover delay would have ended
    EXPECT_FALSE(pane->isToolbarShown());
    EXPECT_EQ(shown.count(), 0);

    // Moving within the zone while shown starts nothing new and keeps it.
    moveTo(pane->height() - 10);
    ASSERT_TRUE(waitForToolbar(true));
    moveTo(pane->height() - 20);
    moveTo(pane->height() - 5);
    EXPECT_TRUE(pane->isToolbarShown());
    EXPECT_EQ(shown.count(), 1);
}

// The pointer enters the toolbar before it is reported outside the zone; the other way round, the
// toolbar would already be hidden. When it then leaves the toolbar, its last known place is y =
// 10, outside the zone, so the toolbar hides without a delay.
TEST_F(PaneFixture, TheToolbarStaysWhileThePointerIsOverIt)
{
    makePane();
    moveTo(pane->height() - 10);
    ASSERT_TRUE(waitForToolbar(true));
    enter(toolbar());
    moveTo(10); // out of the zone but still over the toolbar
    EXPECT_TRUE(pane->isToolbarShown());
    leave(toolbar());
    EXPECT_FALSE(pane->isToolbarShown());
}

// A pane made with the toolbar showing hides it by itself once its first duration is over. The
// second pane has the pointer in the zone from the start, and there the end of that duration must
// not hide the toolbar.
TEST_F(PaneFixture, InitialToolbarShowsAtOnceAndHidesUnlessThePointerIsThere)
{
    makePane(true);
    EXPECT_TRUE(pane->isToolbarShown());
    EXPECT_TRUE(waitForToolbar(false));

    // The old pane goes before the new one is built, so that the two do not share the editor.
    pane.reset();
    makePane(true, 60ms);
    moveTo(pane->height() - 10);
    // Both the first showing and the hover delay have ended.
    ASSERT_TRUE(test::waitPastTimersDueWithin(150ms));
    EXPECT_TRUE(pane->isToolbarShown());
}

TEST_F(PaneFixture, ToolbarButtonsCarryTheirNamesAndRaiseTheirRequests)
{
    makePane();
    // Each row holds a pointer to the signal its button must raise, so one loop can spy on a
    // different signal each time.
    struct Case {
        const char *symbol;
        const char *name;
        void (EditorPaneView::*signal)();
    };
    const Case cases[] = {
        {"gearshape", "Settings", &EditorPaneView::showSettingsRequested},
        {"list.bullet", "Browse Notes", &EditorPaneView::browseNotesRequested},
        {"pencil.line", "New Note", &EditorPaneView::createNoteRequested},
        {"questionmark.circle", "Cheat Sheet", &EditorPaneView::toggleCheatSheetRequested},
        {"sidebar.right", "Show Rendered Pane", &EditorPaneView::toggleRenderedPaneRequested},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol);
        TintedCard *button = card(QString::fromLatin1(c.symbol));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->accessibleName(), QString::fromLatin1(c.name));
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(c.name));
        QSignalSpy spy(pane.get(), c.signal);
        button->click();
        EXPECT_EQ(spy.count(), 1);
    }

    // These calls tell the pane what is now shown. A button for something shown is drawn active,
    // and the name of the rendered pane's button changes to the opposite action.
    pane->setShowRenderedPane(true);
    pane->setShowingCheatSheet(true);
    EXPECT_EQ(card(QStringLiteral("sidebar.right"))->accessibleName(), QStringLiteral("Hide Rendered Pane"));
    EXPECT_TRUE(card(QStringLiteral("sidebar.right"))->isActive());
    EXPECT_TRUE(card(QStringLiteral("questionmark.circle"))->isActive());
}

// The setting, not the button, decides whether the window is pinned: a click writes it, and the
// pane follows it whoever wrote it. Three ways are tried: a click, a write from elsewhere, and a
// value already stored when the pane is made.
TEST_F(PaneFixture, PinStoresTheSettingAndItsOwnWindowFollowsIt)
{
    makePane();
    TintedCard *pin = card(QStringLiteral("pin.fill"));
    EXPECT_EQ(pin->accessibleName(), QStringLiteral("Pin on Top"));
    EXPECT_FALSE(pin->isChecked());

    pin->click();
    EXPECT_EQ(settings.boolValue(QStringLiteral("windowPinnedOnTop")), std::optional<bool>(true));
    EXPECT_EQ(pin->accessibleName(), QStringLiteral("Unpin Window"));
    EXPECT_TRUE(pin->isChecked());
    EXPECT_TRUE(pin->isActive());
    EXPECT_TRUE(pane->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a widget when its window flags are changed, so the pane has to show itself again
    // after it is pinned.
    EXPECT_TRUE(pane->isVisible());

    // Another writer: the window follows too.
    settings.setBool(QStringLiteral("windowPinnedOnTop"), false);
    EXPECT_FALSE(pane->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(pin->accessibleName(), QStringLiteral("Pin on Top"));

    // A window opened while the setting is on is pinned once it appears;
    // another window is left alone.
    settings.setBool(QStringLiteral("windowPinnedOnTop"), true);
    // The button in `pin` is deleted along with its pane, so the pointer must not be used from
    // here on.
    pane.reset();
    QWidget other;
    other.show();
    makePane();
    EXPECT_TRUE(pane->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(other.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(PaneFixture, ChangedDisabledPrefixesScheduleASyncAndOtherSettingsDoNot)
{
    open(QStringLiteral("Plan"), QStringLiteral("+ a"));
    makePane();
    // Loading the note may leave a sync pending. It has to be over first, or the checks below
    // could not tell whether a setting had scheduled one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isSyncPending(); }, 10000));

    settings.setBool(QStringLiteral("multiLineBlocksDisabled"), false);
    settings.setBool(QStringLiteral("inlineFormattingDisabled"), false);
    EXPECT_FALSE(model.isSyncPending());
    // Only the list of disabled prefixes schedules a sync here, although "[]" is an empty list.
    settings.setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
    EXPECT_TRUE(model.isSyncPending());
}

// Two ways of letting go too soon: the pointer moves off while the button is held, or the button
// is released at once. Neither may write a setting.
TEST_F(PaneFixture, UnlockButtonPressMovedAwayOrReleasedEarlyUnlocksNothing)
{
    makePane();
    auto *unlock = pane->findChild<UnlockButton *>();
    ASSERT_NE(unlock, nullptr);
    EXPECT_EQ(unlock->accessibleName(), QStringLiteral("Unlock All Types"));
    EXPECT_FALSE(unlock->isHidden()); // the default locks some types

    // A release names the left button as its cause but no longer lists it among those held, as
    // Qt's own events do.
    const auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, unlock->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(unlock, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(5, 5));
    EXPECT_TRUE(unlock->model().isPressingLock());
    EXPECT_TRUE(unlock->isActive());
    send(QEvent::MouseMove, QPointF(15, 5)); // 10 pixels: still held
    EXPECT_TRUE(unlock->model().isPressingLock());
    // 10.5 pixels from the press at x = 5, just past the distance allowed. The press is given up
    // on the move itself, before any release.
    send(QEvent::MouseMove, QPointF(15.5, 5));
    EXPECT_FALSE(unlock->model().isPressingLock());
    send(QEvent::MouseButtonRelease, QPointF(15.5, 5));

    send(QEvent::MouseButtonPress, QPointF(5, 5));
    send(QEvent::MouseButtonRelease, QPointF(5, 5));
    EXPECT_FALSE(unlock->model().isPressingLock());
    EXPECT_FALSE(unlock->isActive());
    // contains() tells a setting that was not written from one written as false, which a check of
    // its value could confuse.
    EXPECT_FALSE(settings.contains(QStringLiteral("multiLineBlocksDisabled")));
}

// The press is sent without a release, so the hold runs its full time. Unlocking then writes three
// settings, and the list of prefixes among them makes the model sync again.
TEST_F(PaneFixture, HeldUnlockButtonUnlocksEverythingResyncsAndGoes)
{
    open(QStringLiteral("Plan"), QStringLiteral("+ a"));
    makePane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isSyncPending(); }, 10000));
    auto *unlock = pane->findChild<UnlockButton *>();
    ASSERT_NE(unlock, nullptr);
    QSignalSpy written(&settings, &Settings::changed);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), unlock->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(unlock, &press);
    // Waits for one change for each of the three settings, so that none is read before it is
    // written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() >= 3; }, 10000));
    EXPECT_EQ(settings.stringValue(QStringLiteral("disabledPrefixes")), std::optional<QString>(QStringLiteral("[]")));
    EXPECT_EQ(settings.boolValue(QStringLiteral("multiLineBlocksDisabled")), std::optional<bool>(false));
    EXPECT_EQ(settings.boolValue(QStringLiteral("inlineFormattingDisabled")), std::optional<bool>(false));
    EXPECT_TRUE(model.isSyncPending());
    EXPECT_TRUE(unlock->isHidden());
}

// Text scrolled under the banner does not show through it: the lines
// that run under "File changed on disk" would make it unreadable.
TEST_F(PaneFixture, TextUnderTheBannerDoesNotShowThroughIt)
{
    open(QStringLiteral("Plan"), QString());
    makePane();
    auto *banner = pane->findChild<QWidget *>(QStringLiteral("fileChangedBanner"));
    ASSERT_NE(banner, nullptr);
    model.setExternallyModified(true);
    ASSERT_TRUE(banner->isVisible());
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines.append(QStringLiteral("line %1 MMMMWWWW ##### @@@@@ %%%%% ===== &&&&& ##### @@@@@").arg(i));
    for (const char *id : {"system-light", "system-dark"}) {
        SCOPED_TRACE(id);
        pane->setTheme(Theme::named(QString::fromUtf8(id)));
        editor.setPlainText(QString());
        QCoreApplication::processEvents();
        // Two pictures without text, to be compared with two with it. The pane's picture has the
        // banner on top; the editor's own leaves the banner out and so shows what lies beneath it.
        // Both are taken anew for each theme, since the colours differ.
        const QImage bare = pane->grab().toImage();
        const QImage bareText = editor.grab().toImage();
        editor.setPlainText(lines.join(QLatin1Char('\n')));
        ASSERT_TRUE(test::waitForMeasuredLines(editor));
        // Half way down, lines of text run both above and below the view, so some lie behind the
        // banner.
        editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        const QImage covered = pane->grab().toImage();
        const QImage coveredText = editor.grab().toImage();
        const QRect box = banner->geometry();
        // The same rectangle in the editor's coordinates, so that a pixel of the editor's picture
        // is compared at the place the banner covers.
        const QRect inEditor(editor.mapFrom(pane.get(), box.topLeft()), box.size());
        int textUnder = 0;
        int shownThrough = 0;
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                // Each comparison adds 0 or 1, so the sums count differing pixels: in the editor
                // alone, and in the pane with the banner over it.
                textUnder += bareText.pixel(inEditor.x() + x, inEditor.y() + y)
                    != coveredText.pixel(inEditor.x() + x, inEditor.y() + y);
                shownThrough += bare.pixel(box.x() + x, box.y() + y) != covered.pixel(box.x() + x, box.y() + y);
            }
        }
        ASSERT_GT(textUnder, 0); // the text does lie under the banner
        EXPECT_EQ(shownThrough, 0);
    }
}

// Text scrolled under the toolbar does not show through it: its pill is a
// backing for the symbols, drawn the same over text as over nothing.
TEST_F(PaneFixture, TextUnderTheToolbarDoesNotShowThroughIt)
{
    // The toolbar is shown from the start for a minute instead of 40 milliseconds, so that it does
    // not hide while the pictures are taken.
    makePane(true, 60s);
    ASSERT_TRUE(pane->isToolbarShown());
    auto *pill = toolbar()->findChild<ToolbarPill *>();
    ASSERT_TRUE(pill);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines.append(QStringLiteral("`let value%1 = MMMMWWWW ##### @@@@@ %%%%% ===== &&&&& ##### @@@@@").arg(i));
    for (const char *id : {"system-light", "system-dark", "solarized-light", "dracula"}) {
        SCOPED_TRACE(id);
        pane->setTheme(Theme::named(QString::fromUtf8(id)));
        editor.setPlainText(QString());
        QCoreApplication::processEvents();
        const QImage bare = pane->grab().toImage();
        const QImage bareText = editor.grab().toImage();
        editor.setPlainText(lines.join(QLatin1Char('\n')));
        // Scrolled half way once every line has its height.
        ASSERT_TRUE(test::waitForMeasuredLines(editor));
        editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        const QImage covered = pane->grab().toImage();
        const QImage coveredText = editor.grab().toImage();
        // The pill's place in the pane, less one pixel on each side: a pill of 120 by 36 gives a
        // box of 118 by 34 starting one pixel further in.
        const QRect box = QRect(pill->mapTo(pane.get(), QPoint()), pill->size()).adjusted(1, 1, -1, -1);
        const QRect inEditor(editor.mapFrom(pane.get(), box.topLeft()), box.size());
        // The pill's rounded ends are not over the text: only the pixels
        // wholly inside its outline (a pixel in from its edge) count.
        QPainterPath inside;
        // With a radius of half the height the ends are half circles: 17 for a box 34 high.
        inside.addRoundedRect(QRectF(0, 0, box.width(), box.height()), box.height() / 2.0, box.height() / 2.0);
        int textUnder = 0;
        int shownThrough = 0;
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                // A pixel counts only if its whole square lies inside the outline. The one at (0,
                // 0) is in a rounded corner and is left out, since text may rightly be seen there.
                if (!inside.contains(QRectF(x, y, 1, 1)))
                    continue;
                textUnder += bareText.pixel(inEditor.x() + x, inEditor.y() + y)
                    != coveredText.pixel(inEditor.x() + x, inEditor.y() + y);
                shownThrough += bare.pixel(box.x() + x, box.y() + y) != covered.pixel(box.x() + x, box.y() + y);
            }
        }
        // Without text behind the pill, the zero expected below would hold for a transparent pill
        // too.
        ASSERT_GT(textUnder, 0); // the text does lie under the pill
        EXPECT_EQ(shownThrough, 0);
    }
}

} // namespace


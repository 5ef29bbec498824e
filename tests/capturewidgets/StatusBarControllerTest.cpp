/*
 * Toggles a status bar panel several times without letting the event loop run, then checks that
 * panel, focus and icon all end in the state of the last toggle. The panel changes at once, while
 * the icon's frame index catches up from the event loop and has to be waited for.
 */
#include "capture/widgets/CaptureInputEdit.h"
#include "capture/widgets/CaptureInputZone.h"
#include "capture/widgets/CapturePopover.h"
#include "capture/widgets/QuickCapturePanel.h"
#include "capture/widgets/StatusBarController.h"

#include "capture/QuickCaptureService.h"
#include "keys/ShortcutStore.h"
#include "platform/Settings.h"
#include "themes/ThemeManager.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(StatusBarControllerTest, TogglesEndWhereTheLastOneLeftTheIconFollowing)
{
    // Declared first and so destroyed last, after the settings whose file lies in it.
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    ShortcutStore shortcuts(settings);
    QuickCaptureService service(settings);
    service.setTargetNoteId(1);
    StatusBarController controller(service, settings, shortcuts, ThemeManager::shared().currentTheme());
    QSignalSpy shown(&controller, &StatusBarController::panelDidShow);

    // Show, hide, show in quick succession.
    controller.togglePanel();
    controller.togglePanel();
    controller.togglePanel();
    EXPECT_TRUE(controller.panel().isVisible());
    // Three toggles contain two shows, and the hide between them must not signal.
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(controller.panel().focusWidget(), controller.panel().popover()->inputZone()->edit());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return controller.currentFrame() == StatusBarController::frameCount - 1; }, 10000));

    controller.togglePanel();
    EXPECT_FALSE(controller.panel().isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.currentFrame() == 0; }, 10000));
    EXPECT_EQ(StatusBarController::drawFrames(false).size(), StatusBarController::frameCount);
}

} // namespace

/*
 * Computes what a pane toggle does to the stored settings and the window frame. visibility() and
 * widths() turn the settings into values plan() can use without further checks. plan() changes
 * nothing itself: it returns the width to store and the frame to move to, while flip() reads and
 * stores in one call.
 */
#include "PaneToggle.h"

#include "platform/Settings.h"

#include <cmath>

namespace tessaly {

namespace {

double rememberedWidth(const Settings &settings, const QString &key)
{
    // A missing, negative, infinite or NaN width becomes 0, which plan() treats as nothing
    // remembered.
    const double width = settings.numberValue(key, 0.0);
    return std::isfinite(width) && width > 0 ? width : 0.0;
}

} // namespace

PaneToggle::Visibility PaneToggle::visibility(const Settings &settings)
{
    Visibility shown{settings.boolValue(showRenderedPaneKey, true), settings.boolValue(showTextPaneKey, true)};
    if (!shown.rendered && !shown.text)
        shown.text = true;
    return shown;
}

void PaneToggle::store(Settings &settings, Visibility visibility)
{
    settings.setBool(showRenderedPaneKey, visibility.rendered);
    settings.setBool(showTextPaneKey, visibility.text);
}

PaneToggle::Widths PaneToggle::widths(const Settings &settings)
{
    return {rememberedWidth(settings, dualPaneWidthKey), rememberedWidth(settings, singlePaneWidthKey)};
}

std::optional<PaneToggle::Plan> PaneToggle::plan(Pane pane, const QRectF &frame, Visibility visibility,
                                                 Widths widths, std::optional<double> screenLeft)
{
    const bool hiding = isShown(pane, visibility);
    const Pane other = pane == Pane::rendered ? Pane::text : Pane::rendered;
    if (hiding && !isShown(other, visibility))
        return std::nullopt;

    const double w = frame.width();
    Plan result;
    result.hiding = hiding;
    result.storedWidth = w;
    double target = 0;
    if (hiding) {
        result.storedKey = dualPaneWidthKey;
        // With a 1200 wide window, a remembered 500 gives 500, while 0 or 1300 gives half, 600.
        // The strict comparison keeps a toggle from leaving the width unchanged.
        target = widths.singlePane > 0 && widths.singlePane < w ? widths.singlePane : w * 0.5;
    } else {
        result.storedKey = singlePaneWidthKey;
        // At 600 wide, a remembered 1000 gives 1000, and a remembered 500 gives 1200.
        target = widths.dualPane > 0 && widths.dualPane > w ? widths.dualPane : w * 2;
    }

    double x = frame.x();
    if (pane == Pane::rendered) {
        // The left pane keeps the width it has now while the window moves.
        result.lockedWidth = hiding ? w * 0.5 : w;
        result.hiddenOffset = contentShift;
    } else {
        // The rendered pane has its final width from the start.
        result.lockedWidth = hiding ? target : w;
        result.hiddenOffset = -contentShift;
        // Keeps the right edge in place. A frame at x 100, 600 wide, growing to 1200 would start
        // at -500; with the screen's left edge at 0 it starts at 0 instead, and the right edge
        // moves from 700 to 1200.
        x = frame.x() + w - target;
        if (screenLeft && x <= *screenLeft)
            x = *screenLeft;
    }
    result.targetFrame = QRectF(x, frame.y(), target, frame.height());
    return result;
}

bool PaneToggle::flip(Pane pane, Settings &settings)
{
    const Visibility shown = visibility(settings);
    const Pane other = pane == Pane::rendered ? Pane::text : Pane::rendered;
    if (isShown(pane, shown) && !isShown(other, shown))
        return false;
    store(settings, withPane(shown, pane, !isShown(pane, shown)));
    return true;
}

} // namespace tessaly

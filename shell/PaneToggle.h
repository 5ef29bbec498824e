#pragma once

#include <QRectF>
#include <QString>

#include <optional>

namespace tessaly {

class Settings;

// The arithmetic of the two pane toggles of a main window, without widgets:
// from the window's frame, which panes are shown and the two remembered
// window widths, what the toggle stores and which frame the window moves
// to. Hiding a pane remembers the two-pane width and shrinks the window to
// the remembered one-pane width (when narrower than now) or to half; showing
// it remembers the one-pane width and grows the window to the remembered
// two-pane width (when wider than now) or to double. The rendered pane's
// toggle keeps the window's left edge; the text pane's keeps the right edge
// but never moves the window past the left edge of its screen's available
// area. The last visible pane cannot be hidden.
class PaneToggle {
public:
    PaneToggle() = delete;

    enum class Pane { rendered, text };

    static inline const QString showRenderedPaneKey = QStringLiteral("showRenderedPane");
    static inline const QString showTextPaneKey = QStringLiteral("showTextPane");
    static inline const QString dualPaneWidthKey = QStringLiteral("dualPaneWindowWidth");
    static inline const QString singlePaneWidthKey = QStringLiteral("singlePaneWindowWidth");

    // How far a pane's content slides while it fades in or out.
    static constexpr double contentShift = 60;

    struct Visibility {
        bool rendered = true;
        bool text = true;
        bool operator==(const Visibility &) const = default;
    };

    // The remembered window widths; 0 is none yet.
    struct Widths {
        double dualPane = 0;
        double singlePane = 0;
    };

    struct Plan {
        // The pane is shown now and the toggle hides it.
        bool hiding = false;
        // The remembered width the toggle stores before the window moves.
        QString storedKey;
        double storedWidth = 0;
        QRectF targetFrame;
        // While the window moves: the left pane's width for the rendered
        // toggle, the rendered pane's width for the text toggle.
        double lockedWidth = 0;
        // The toggled pane's content offset while hidden: to the right for
        // the rendered pane, to the left for the text pane.
        double hiddenOffset = 0;
    };

    // The shown panes as stored (true when unset or not a Boolean). Both
    // stored as hidden would leave an empty window: the text pane then
    // counts as shown.
    static Visibility visibility(const Settings &settings);
    // Writes both settings, so that a pane that only counted as shown is
    // stored as shown.
    static void store(Settings &settings, Visibility visibility);
    static Widths widths(const Settings &settings);

    // None when the toggle would hide the only visible pane. `screenLeft` is
    // the left edge of the available area of the window's screen, if any.
    static std::optional<Plan> plan(Pane pane, const QRectF &frame, Visibility visibility, Widths widths,
                                    std::optional<double> screenLeft);

    // A toggle without a window to animate: flips the pane's setting unless
    // that would hide the only visible pane. True when it flipped.
    static bool flip(Pane pane, Settings &settings);

    static bool isShown(Pane pane, Visibility visibility)
    {
        return pane == Pane::rendered ? visibility.rendered : visibility.text;
    }
    static Visibility withPane(Visibility visibility, Pane pane, bool shown)
    {
        (pane == Pane::rendered ? visibility.rendered : visibility.text) = shown;
        return visibility;
    }
};

} // namespace tessaly

#pragma once

class QWidget;

namespace tessaly {

// Clickable symbols and links show the pointing hand while the pointer is
// over them and the arrow once it leaves. A widget's own cursor does exactly
// that, so this only names the rule once for every pane.
class PointingHandCursor {
public:
    PointingHandCursor() = delete;

    static void apply(QWidget *widget);
};

} // namespace tessaly

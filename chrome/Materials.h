#pragma once

#include <QColor>

namespace tessaly {

class Theme;

// The fills that stand in for the desktop's blurred materials behind bars and
// floating toolbars. Qt Widgets cannot blur what lies behind a widget, so a
// material is the theme's window background at an opacity: opaque enough to
// keep the symbols on it readable over any text, thin enough to show that
// something lies beneath.
class Materials {
public:
    Materials() = delete;

    // Behind the window buttons.
    static QColor bar(const Theme &theme);
    // Behind the panes' floating toolbars, over the editor's background.
    static QColor ultraThin(const Theme &theme);
    // The same over another surface (the rendered pane's background): a
    // material tinted by what lies beneath, it differs from that surface as
    // the editor's differs from the editor's background.
    static QColor ultraThin(const Theme &theme, const QColor &surface);
};

} // namespace tessaly

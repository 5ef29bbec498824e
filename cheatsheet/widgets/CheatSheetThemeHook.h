#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace tessaly {

struct CheatSheetStyle;

// What one widget of the cheat sheet takes from the theme (its text colour,
// a frame's fill, a symbol's pixmap, a sentence's coloured runs), kept as a
// child of the widget. A theme change runs every hook of the page again and
// so recolours the widgets in place: making the page anew lays out every
// text again, which costs far more than the colours. A widget is coloured
// the first time by its hook too, so a recoloured page is the page a fresh
// build in that theme gives.
class CheatSheetThemeHook : public QObject {
    Q_OBJECT
public:
    using Apply = std::function<void(const CheatSheetStyle &)>;

    // Runs apply on the style now and again at each restyle of an ancestor.
    static void attach(QWidget *widget, const CheatSheetStyle &style, Apply apply);
    // Runs every hook of root and of the widgets under it.
    static void restyle(const QWidget *root, const CheatSheetStyle &style);

private:
    CheatSheetThemeHook(QWidget *widget, Apply apply);

    Apply m_apply;
};

} // namespace tessaly

#pragma once

#include "DevCommand.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

class QWidget;

namespace tessaly {
class Theme;
}

namespace tessaly::dev {

// One view that `tessaly-dev shot VIEW ... --png OUT` can draw. The view reads
// its own options from the arguments (the command has taken "--png" already)
// and returns the image; bad options are a UsageError.
struct ShotView {
    QString name;
    QString usage; // the options after the view's name
    std::function<QImage(Args &)> draw;
};

std::vector<ShotView> &shotRegistry();

struct ShotRegistrar {
    ShotRegistrar(std::initializer_list<ShotView> views)
    {
        for (const auto &v : views)
            shotRegistry().push_back(v);
    }
};

// Reads "--width N" and "--height N" (whole numbers from 100 to 10000),
// with the given defaults.
QSize shotSize(Args &args, QSize fallback);

// "--dark" or "--theme ID" (one of the built-in themes), else System Light.
// The application's palette follows the theme's light or dark.
const Theme &shotTheme(Args &args);

// The widget laid out at exactly the size and drawn at a device pixel ratio
// of 1, as it would show in a window of that size.
QImage renderWidget(QWidget &widget, QSize size);

// For "--tree": one JSON line per visible control of the widget and its
// children, in tree order: {"class":…,"name":…,"toolTip":…,"text":…}.
// Controls are buttons, fields, text areas, labels and combo boxes; the
// class is the class name without namespace, the name the accessible name,
// the text what the control shows (a text area's whole text).
void printControls(QWidget &root);

} // namespace tessaly::dev

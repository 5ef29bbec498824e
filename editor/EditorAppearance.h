#pragma once

#include "editor/PaperStyle.h"

#include <QString>

namespace tessaly {

class Settings;

// How the editor's text surface looks besides its theme: the inputs the
// window hands the text view, as the appearance settings hold them.
//
//   "editorFontFamily"  text, ""      "" means the system monospaced font
//   "editorFontSize"    number, 16    in points
//   "editorPaperStyle"  text, "none"  any text that names no style is none
//   "windowOpacity"     number, 1.0   of the editor's background, 0 to 1
//
// A key that is missing or holds a value of another type reads as its
// default. So does a font size that is not a number from 1 to 500 (no font
// can be drawn at 0 or NaN points, and a huge one would stall the layout);
// an opacity is brought into 0 to 1, NaN reading as 1.
struct EditorAppearance {
    static constexpr double defaultFontSize = 16;
    static constexpr double minimumFontSize = 1;
    static constexpr double maximumFontSize = 500;

    QString fontFamily;
    double fontSize = defaultFontSize;
    PaperStyle paperStyle;
    double backgroundOpacity = 1.0;

    static EditorAppearance fromSettings(const Settings &settings);
    // Whether the setting is one of the four above.
    static bool isAppearanceKey(const QString &key);

    friend bool operator==(const EditorAppearance &, const EditorAppearance &) = default;
};

} // namespace tessaly

#pragma once

#include "themes/ThemeRoles.h"

#include <QString>

namespace tessaly {

// How live highlighting styles one line of the editor: one range, counted in
// UTF-16 units from the line's start, with a colour and a font. Every rule
// styles at most one range of a line (the whole line or its prefix
// character), and where a rule sets both a colour and a font they cover the
// same range, so one range per line says all there is. The default value is
// an unstyled line; a styled line always has a colour.
//
// The view turns it into formats: the role through its current Theme, a
// callout colour through CalloutColorPalette::entry(id).baseColor(isDark),
// the font from the editor's family and size.
struct LineStyle {
    enum class Font : quint8 {
        // No font of its own: the text keeps the editor font.
        none,
        // The editor font at the editor size, regular weight, made italic.
        italic,
        // The editor font at 1.15 times the editor size, bold.
        heading,
    };

    // A long note keeps a style for each of its lines: the one-byte fields
    // lie together, before the text, so that they share one word.
    int start = 0;
    // 0 for an unstyled line.
    int length = 0;
    ThemeRoles::Role role = ThemeRoles::editorText;
    Font font = Font::none;
    // When not empty, the id of a callout palette colour, which colours the
    // range instead of `role`.
    QString calloutColorId;

    bool isStyled() const { return length > 0; }

    friend bool operator==(const LineStyle &, const LineStyle &) = default;
};

} // namespace tessaly

Q_DECLARE_TYPEINFO(tessaly::LineStyle, Q_RELOCATABLE_TYPE);

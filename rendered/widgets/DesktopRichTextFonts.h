#pragma once

#include "rendered/RtfWriter.h"

namespace tessaly {

// The font families copied rich text names: the desktop's general and
// fixed-pitch system fonts. Needs a QGuiApplication.
RtfWriter::Fonts desktopRichTextFonts();

} // namespace tessaly

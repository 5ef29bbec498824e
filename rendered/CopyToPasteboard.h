#pragma once

#include "CopyFormat.h"
#include "RtfWriter.h"

#include <QString>

namespace tessaly {

class Pasteboard;

// Replaces the pasteboard's contents with copied text in the user's format.
// Plain text and Markdown go on as text ("text/plain"). Rich text goes on
// as RTF made from the text's Markdown form ("text/rtf" and
// "application/rtf", in the given font families), with the Markdown itself
// as the text for applications that take no rich text.
void copyToPasteboard(const QString &text, CopyFormat format, Pasteboard &pasteboard, const RtfWriter::Fonts &fonts);

} // namespace tessaly

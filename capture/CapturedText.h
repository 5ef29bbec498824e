#pragma once

#include <QString>

namespace tessaly {

// Captured text with a line prefix in front. A text of one line gives the
// prefix, a space and the text (an empty prefix keeps the space); a text with
// any line feed, a trailing one included, becomes a block: a line holding
// only the prefix, the text, and that line again. No line feed is added after.
QString wrapCapturedText(const QString &text, const QString &prefix);

} // namespace tessaly

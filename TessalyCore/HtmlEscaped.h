#pragma once

#include <QString>

namespace tessaly {

// The one HTML escaping of the program. Works per Unicode scalar: the four
// HTML-sensitive ASCII characters become entities, every scalar from U+0080
// up becomes a decimal reference of its own (an emoji is one "&#128512;", a
// combining mark gets its own reference after its base letter), and all other
// ASCII, the apostrophe included, stays as it is.
QString htmlEscaped(QStringView text);
// The same, appended to out.
void appendHtmlEscaped(QString &out, QStringView text);

} // namespace tessaly

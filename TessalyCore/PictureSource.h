#pragma once

#include <QStringView>

namespace tessaly {

// Whether a picture's address may be written as the source of an HTML
// picture: a path without a scheme, or an address whose scheme is "http",
// "https" or "file", or a "data:image/..." address. Any other scheme
// ("javascript:", "vbscript:", "data:text/html", a program's own scheme)
// would make the page run or open something when shown. The scheme is read
// as a browser reads it: tabs and line breaks anywhere and control
// characters and spaces at either end do not count, letter case neither.
bool isAllowedPictureSource(QStringView source);

} // namespace tessaly

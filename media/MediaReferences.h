#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace tessaly {

// Turning the media reference a note holds back into a file. Plain
// synchronous functions, safe from any thread; none of them fails.
//
// Leading and trailing spaces (every Unicode space separator) and tabs are
// ignored; line breaks are not. Absolute paths ("/..."), home paths ("~...")
// and anything containing "://" are left as they are. Any other reference is
// a path relative to a base folder, tried in this order: the active external
// media folder, the vault (the one passed, else the active one), the
// application's storage root. Under each base the reference is tried as
// written, then in its other form ("media/" <-> "images/", older notes used
// the latter).

// The other form of a "media/" or "images/" reference (letter case counts):
// one element, or none for any other reference.
QStringList alternateMediaReferences(const QString &reference);

// The absolute path of the first candidate that exists, or, when none does,
// where the reference as written would be under the first base. References
// left as they are come back trimmed. At most six existence checks.
QString resolveMediaPath(const QString &reference, const QUrl &vaultURL = {});

// A source for HTML and views: an "http://" or "https://" reference as it is
// (trimmed), otherwise the encoded file URL of the resolved path, a leading
// "~" standing for the home folder.
QString resolveImageSource(const QString &reference, const QUrl &vaultURL = {});

// `path` with a leading "~" or "~/" replaced by the home folder; any other
// path unchanged.
QString expandedHomePath(const QString &path);

} // namespace tessaly

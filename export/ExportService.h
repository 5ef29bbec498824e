#pragma once

#include <QString>
#include <QUrl>

namespace tessaly {

// Writes notes out to files the user chose. Stateless.
class ExportService {
public:
    // Writes the text as UTF-8, atomically, to the file, but only when the
    // folder that holds it is still there: a remembered file on a drive that
    // was unplugged, or in a folder that was deleted, is not recreated. True
    // when the file was written. Logs nothing; the caller decides.
    static bool writeIfParentExists(const QString &text, const QUrl &url);
};

} // namespace tessaly

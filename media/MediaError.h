#pragma once

#include <QString>

#include <stdexcept>

namespace tessaly {

// A failed step while storing a media file: the message names the file or
// folder and the system's reason, and is what callers log.
class MediaError : public std::runtime_error {
public:
    explicit MediaError(const QString &message);

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace tessaly

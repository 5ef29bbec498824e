#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace tessaly {

// Writes the PNG of the drawing tools whole or not at all, so that a failure
// never leaves part of an image (or harms the one that was there).
class PngFile {
public:
    // The reason for the user when the image could not be written.
    static std::optional<QString> write(const QString &path, const QImage &image);
};

} // namespace tessaly

#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace tessaly {

// Which files count as media, and which are videos. Every set holds lower-case
// extensions without the dot: compare a file's suffix, lower-cased, against
// it. Built once on first use; safe to read from any thread.

// "png", "jpg", "jpeg", "gif", "webp", "heic", "tiff", "bmp", "svg", "avif".
const QSet<QString> &imageExtensions();
// "mp4", "mov", "m4v", "webm", "avi".
const QSet<QString> &videoExtensions();
// The union of the two: what drops, downloads, scans and migration accept.
const QSet<QString> &mediaExtensions();

// The extension for an HTTP Content-Type value: the part before the first
// ";" (empty pieces dropped), trimmed of spaces and tabs, looked up exactly,
// letter case included, in a table of 13 image and video types. None for a
// type without a row ("IMAGE/PNG", "application/octet-stream", ...).
std::optional<QString> extensionForContentType(const QString &contentType);

} // namespace tessaly

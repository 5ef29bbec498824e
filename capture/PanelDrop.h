#pragma once

#include <QByteArray>
#include <QString>

class QMimeData;

namespace tessaly {

class QuickCaptureService;

// What a drop onto the capture panel captures, read from its data in this
// order: local media files (copied into media storage, one media line each,
// in the drop's order; other files are ignored), then image data (stored as
// a new PNG file), then text (captured as it is). A step whose data is not
// there or does not decode gives way to the next one. Without a target note
// every drop is refused and nothing is read.
//
// Files of the drop that cannot be copied are logged and skipped; the
// sources are never touched. Returns whether the drop was taken.
bool performPanelDrop(const QMimeData &data, QuickCaptureService &service);

// The image in `data` (any format Qt reads) as a new PNG file in the media
// folder in use, created exclusively under a random name; returns its
// reference "media/<name>.png". Throws MediaError when the data is not an
// image ImageDecoder decodes within its limits ("Failed to convert image
// data to PNG") or the file cannot be written.
QString saveImageData(const QByteArray &data);

// A text drop on a capture type's tile: the text, unchanged, captured with
// the tile's prefix. Refused (false) without a target note; text that is
// missing, empty or not UTF-8 is taken but captures nothing.
bool performTypeDrop(const QMimeData &data, const QString &prefix, QuickCaptureService &service);

// The data's text when it carries some that is valid UTF-8, else empty.
QString droppedText(const QMimeData &data);

} // namespace tessaly

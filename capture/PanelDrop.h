#pragma once

#include <QByteArray>
#include <QString>

class QMimeData;

namespace tessaly {

class QuickCaptureService;

// What a drop onto the capture panel captures, read from its data in this
// order: local media files (copied into media storage, one media line each,
// in the drop's order; other files are ignored), then a picture (stored as a
// new PNG file), then text (captured as it is). A step whose data is not
// there gives way to the next one. Without a target note every drop is
// refused and nothing is read.
//
// A picture is read from the drop's encoded bytes, never from the image Qt's
// platform code would decode for it, and is decoded through ImageDecoder,
// encoded and stored on the decoder's threads: the window goes on at once. Its
// place among the captures is held in the service meanwhile (holdPlace()),
// so it lands in the note that was the target at the drop, before any
// capture made after it. A picture that is refused or does not decode gives
// way to the drop's text; without text the place is abandoned with the
// reason (QuickCaptureService::captureRefused).
//
// Files of the drop that cannot be copied are logged and skipped; the
// sources are never touched. Returns whether the drop was taken.
bool performPanelDrop(const QMimeData &data, QuickCaptureService &service);

// The image in `data` (any format Qt reads) as a new PNG file in the media
// folder in use, created exclusively under a random name; returns its
// reference "media/<name>.png". Throws MediaError, with ImageDecoder's
// reason, when the data is not an image it decodes within its limits, or
// when the file cannot be written. Runs on the caller's thread.
QString saveImageData(const QByteArray &data);

// A text drop on a capture type's tile: the text, unchanged, captured with
// the tile's prefix. Refused (false) without a target note; text that is
// missing, empty or not UTF-8 is taken but captures nothing.
bool performTypeDrop(const QMimeData &data, const QString &prefix, QuickCaptureService &service);

// The data's text when it carries some that is valid UTF-8, else empty.
QString droppedText(const QMimeData &data);

} // namespace tessaly

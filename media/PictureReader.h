#pragma once

#include "ImageDecoder.h"

#include <QByteArray>
#include <QSize>

class QIODevice;

namespace tessaly {

// Turns a picture's bytes into an image in this process, within the limits
// a header can be judged by. The picture helper (tessaly-picture-decoder)
// reads every picture from outside with it, under the processor time and
// memory limits ImageDecoder puts on the helper's process; in the program
// it reads only pictures of our own making (the video helper's frame, a
// PNG of at most 480 x 480). Every other picture goes through ImageDecoder.
//
// A picture's header may declare any size, and some decoders allocate and
// work through the whole declared size even when asked for a small copy (a
// progressive JPEG keeps every coefficient of the full picture), so a few
// hundred bytes can cost gigabytes. The reader reads the header first and
// refuses, before any decoding, a picture that declares more pixels than
// Limits::maxPixels or whose decoding would hold more than Limits::maxBytes;
// a picture larger than the bound asked for is decoded straight at the
// fitted size where the format allows (JPEG scales inside its decoder), so
// memory follows what is drawn. What the header cannot tell (how many scans
// a JPEG repeats, what a drawing holds) the helper's limits bound.
class PictureReader {
public:
    // The picture of the device's bytes from where it stands, no larger than
    // `bound` (an empty bound: at its own size), its aspect kept and turned
    // upright by its orientation tag. Runs on the caller's thread.
    static ImageDecoder::Result read(QIODevice &device, QSize bound, ImageDecoderLimits limits = {});

    // What decoding a picture of `declared` pixels in `format` would hold at
    // once when it is decoded at `decoded`, `header` being the start of its
    // bytes (for a JPEG, whose frame header says whether it is progressive
    // and how its colours are sampled).
    static qint64 decodingBytes(const QByteArray &format, QSize declared, QSize decoded, const QByteArray &header);
};

} // namespace tessaly

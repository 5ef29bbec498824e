#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

namespace tessaly {

// What a file's own bytes say it is, whatever its name: a picture, a video
// or neither. A name can lie (a picture named ".mp4" would go to the video
// player, which knows no picture limits), so whatever decides how to open a
// file asks its first bytes.
//
// ISO base media files (MP4, QuickTime, HEIF, AVIF) share one container;
// the brands of their file-type box tell a picture from a video.
//
// The video player and the frame helper take a video container only (MP4,
// QuickTime, WebM, AVI): the media backend would read a playlist or a
// stream description (an HLS or M3U playlist, a DASH manifest) under a
// video's name and fetch what it names itself, outside the program's one
// bounded web client.
class MediaContent {
public:
    // playlist: a text that names streams to fetch rather than holding
    // one: "#EXTM3U" (HLS, M3U), "[playlist]" (PLS), an address on its
    // first line, an XML manifest (DASH's MPD, SMIL, ASX).
    enum class Kind { unknown, picture, video, playlist };

    // How many first bytes the checks read.
    static constexpr int headSize = 256;

    // The picture extension of an ISO file whose file-type box names a
    // picture brand: "avif" for AVIF (avif, avis), "heic" for the other HEIF
    // brands (heic, heix, heim, heis, hevc, hevx, hevm, hevs, mif1, mif2,
    // msf1). None for any other file.
    static std::optional<QString> isoPictureExtension(const QByteArray &head);

    // The video type the first bytes announce (MP4, QuickTime, WebM, AVI),
    // as its extension; none for anything else, an ISO picture among them.
    static std::optional<QString> videoExtension(const QByteArray &head);

    // The kind of what `device` holds from its current position, which it
    // keeps: an ISO picture brand or bytes an image reader knows make a
    // picture, a video container a video.
    static Kind kindOf(QIODevice &device);
    // The kind of the file at `path`; unknown when it cannot be read.
    static Kind kindOfFile(const QString &path);
    // Why a file of this kind is not played, as the player says it; none
    // for a video.
    static std::optional<QString> whyNotPlayed(Kind kind);
};

} // namespace tessaly

#include "MediaContent.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cctype>

namespace tessaly {

namespace {

// The brands of an ISO file-type box: its major brand and its compatible
// brands, as far as `head` holds them. Empty when `head` starts with no
// such box.
QList<QByteArray> isoBrands(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return {};
    const quint32 boxSize = qFromBigEndian<quint32>(head.constData());
    const qsizetype end = qMin<qsizetype>(head.size(), boxSize);
    QList<QByteArray> brands{head.mid(8, 4)};
    // After the major brand, four bytes of minor version.
    for (qsizetype at = 16; at + 4 <= end; at += 4)
        brands.append(head.mid(at, 4));
    return brands;
}

// Whether the first bytes are a text naming streams to fetch: what the
// media backend would take for a playlist or a manifest and follow.
bool isPlaylist(const QByteArray &head)
{
    QByteArray text = head;
    if (text.startsWith("\xef\xbb\xbf"))
        text = text.mid(3);
    text = text.trimmed();
    const qsizetype lineEnd = text.indexOf('\n');
    const QByteArray firstLine = (lineEnd < 0 ? text : text.left(lineEnd)).trimmed().toLower();
    if (firstLine.startsWith("#extm3u") || firstLine.startsWith("[playlist]"))
        return true;
    // A list of addresses ("https://host/a.ts"): a scheme of letters.
    const qsizetype scheme = firstLine.indexOf("://");
    if (scheme > 0 && scheme <= 16
        && std::all_of(firstLine.begin(), firstLine.begin() + scheme, [](char c) { return std::isalpha(uchar(c)); }))
        return true;
    const QByteArray lower = text.toLower();
    return lower.startsWith('<')
        && (lower.contains("<mpd") || lower.contains("<smil") || lower.contains("<asx"));
}

} // namespace

std::optional<QString> MediaContent::isoPictureExtension(const QByteArray &head)
{
    static const std::array<const char *, 2> avif = {"avif", "avis"};
    static const std::array<const char *, 11> heif = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                                      "hevm", "hevs", "mif1", "mif2", "msf1"};
    const QList<QByteArray> brands = isoBrands(head);
    const auto names = [&](const auto &set) {
        for (const QByteArray &brand : brands) {
            for (const char *name : set) {
                if (brand == name)
                    return true;
            }
        }
        return false;
    };
    // An AVIF file often names the general HEIF brands too.
    if (names(avif))
        return QStringLiteral("avif");
    if (names(heif))
        return QStringLiteral("heic");
    return std::nullopt;
}

std::optional<QString> MediaContent::videoExtension(const QByteArray &head)
{
    // ISO base media (MP4, QuickTime): a box size, then its type.
    const QByteArray box = head.mid(4, 4);
    if (box == "ftyp") {
        if (isoPictureExtension(head))
            return std::nullopt;
        return head.mid(8, 4) == "qt  " ? QStringLiteral("mov") : QStringLiteral("mp4");
    }
    if (box == "moov" || box == "mdat" || box == "wide" || box == "free")
        return QStringLiteral("mov");
    if (head.startsWith("\x1a\x45\xdf\xa3"))
        return QStringLiteral("webm");
    if (head.startsWith("RIFF") && head.mid(8, 4) == "AVI ")
        return QStringLiteral("avi");
    return std::nullopt;
}

MediaContent::Kind MediaContent::kindOf(QIODevice &device)
{
    const QByteArray head = device.peek(headSize);
    if (isoPictureExtension(head))
        return Kind::picture;
    if (videoExtension(head))
        return Kind::video;
    if (isPlaylist(head))
        return Kind::playlist;
    // The readers look at the first bytes only, and put them back.
    if (!QImageReader::imageFormat(&device).isEmpty())
        return Kind::picture;
    return Kind::unknown;
}

MediaContent::Kind MediaContent::kindOfFile(const QString &path)
{
    // Only a regular file: opening a pipe would wait for a writer.
    if (!QFileInfo(path).isFile())
        return Kind::unknown;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Kind::unknown;
    return kindOf(file);
}

std::optional<QString> MediaContent::whyNotPlayed(Kind kind)
{
    switch (kind) {
    case Kind::video:
        return std::nullopt;
    case Kind::picture:
        return QStringLiteral("This file holds a picture, not a video");
    case Kind::playlist:
        return QStringLiteral("This file is a playlist or stream description, not a video: what it names is not "
                              "fetched");
    case Kind::unknown:
        break;
    }
    return QStringLiteral("This file is not a video the player takes (MP4, QuickTime, WebM or AVI)");
}

} // namespace tessaly

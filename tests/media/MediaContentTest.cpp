// What a file's bytes say it is: ISO file-type brands of pictures and
// videos, the other video containers, and pictures whatever their name.

#include "media/MediaContent.h"

#include "MediaFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;

namespace {

// An ISO file-type box: its size, "ftyp", the major brand, a minor version
// and the compatible brands.
QByteArray fileTypeBox(const char *major, const QList<QByteArray> &compatible)
{
    QByteArray data = QByteArray(major, 4) + mp4::be32(0);
    for (const QByteArray &brand : compatible)
        data += brand;
    return mp4::box("ftyp", data);
}

const char *kindName(MediaContent::Kind kind)
{
    switch (kind) {
    case MediaContent::Kind::picture:
        return "picture";
    case MediaContent::Kind::video:
        return "video";
    case MediaContent::Kind::playlist:
        return "playlist";
    case MediaContent::Kind::unknown:
        break;
    }
    return "unknown";
}

} // namespace

TEST(MediaContent, IsoBrandsTellPicturesFromVideos)
{
    const QByteArray mdat = mp4::box("mdat", QByteArray(32, '\0'));
    const struct {
        const char *name;
        QByteArray head;
        const char *picture; // the picture extension, or empty
        const char *video;   // the video extension, or empty
    } cases[] = {
        {"AVIF", fileTypeBox("avif", {"mif1", "miaf", "MA1B"}) + mdat, "avif", ""},
        {"AVIF sequence", fileTypeBox("avis", {"msf1", "iso8"}), "avif", ""},
        {"AVIF named by a compatible brand", fileTypeBox("mif1", {"avif", "miaf"}), "avif", ""},
        {"HEIC", fileTypeBox("heic", {"mif1", "heic"}), "heic", ""},
        {"HEIC with extensions", fileTypeBox("heix", {"mif1"}), "heic", ""},
        {"HEIF", fileTypeBox("mif1", {"heic"}), "heic", ""},
        {"HEIF sequence", fileTypeBox("msf1", {"iso8"}), "heic", ""},
        {"HEVC sequence", fileTypeBox("hevc", {"msf1"}), "heic", ""},
        {"MP4", fileTypeBox("isom", {"isom", "iso2", "mp41"}) + mdat, "", "mp4"},
        {"MP4 without compatible brands", fileTypeBox("mp42", {}), "", "mp4"},
        {"QuickTime", fileTypeBox("qt  ", {"qt  "}), "", "mov"},
        // A brand past the box's own end belongs to the next box.
        {"brand after the box", fileTypeBox("isom", {}) + QByteArray("avif"), "", "mp4"},
        {"QuickTime without a type box", mp4::box("moov", QByteArray(16, '\0')), "", "mov"},
        {"WebM", QByteArray("\x1a\x45\xdf\xa3\x9f\x42\x86\x81", 8), "", "webm"},
        {"AVI", QByteArray("RIFF\x10\0\0\0AVI LIST", 16), "", "avi"},
        {"WAVE", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), "", ""},
        // A type box cut before its brands is taken for the common video.
        {"no brands", QByteArray("\0\0\0\x10" "ftyp", 8), "", "mp4"},
        {"text", QByteArray("just some words, no media"), "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MediaContent::isoPictureExtension(c.head).value_or(QString()), QString::fromLatin1(c.picture));
        EXPECT_EQ(MediaContent::videoExtension(c.head).value_or(QString()), QString::fromLatin1(c.video));
    }
}

// A file is what its bytes hold, whatever its name: a picture named as a
// video is a picture, and the reading position is kept for the reader.
TEST(MediaContent, AFileIsWhatItsBytesHold)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        QByteArray bytes;
        MediaContent::Kind kind;
    } cases[] = {
        {"bomb.mp4", jpegDeclaring({50000, 50000}), MediaContent::Kind::picture},
        {"photo.mov", encoded(filledImage({4, 3}), "PNG"), MediaContent::Kind::picture},
        {"drawing.avi", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>",
         MediaContent::Kind::picture},
        {"picture.mp4", fileTypeBox("avif", {"mif1"}), MediaContent::Kind::picture},
        {"clip.png", mjpegAvi(filledImage({16, 16}), 1), MediaContent::Kind::video},
        {"clip.mp4", mjpegMp4(filledImage({16, 16}), 0, 1), MediaContent::Kind::video},
        // Texts that name streams for the media backend to fetch.
        {"stream.mp4", "#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:10,\nhttp://127.0.0.1:1/a.ts\n",
         MediaContent::Kind::playlist},
        {"list.mov", "\xef\xbb\xbf  #extm3u\r\nx.ts\r\n", MediaContent::Kind::playlist},
        {"radio.webm", "[playlist]\nFile1=http://127.0.0.1:1/a\n", MediaContent::Kind::playlist},
        {"links.avi", "https://127.0.0.1:1/a.ts\n", MediaContent::Kind::playlist},
        {"dash.mp4", "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\">",
         MediaContent::Kind::playlist},
        {"notes.mp4", "plain words", MediaContent::Kind::unknown},
        {"note.mp4", "see: https://127.0.0.1:1/a\n", MediaContent::Kind::unknown},
        {"empty.mp4", "", MediaContent::Kind::unknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(path, c.bytes));
        EXPECT_STREQ(kindName(MediaContent::kindOfFile(path)), kindName(c.kind));

        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_STREQ(kindName(MediaContent::kindOf(buffer)), kindName(c.kind));
        EXPECT_EQ(buffer.pos(), 0);
    }
    EXPECT_EQ(MediaContent::kindOfFile(dir.filePath(QStringLiteral("missing.mp4"))), MediaContent::Kind::unknown);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    EXPECT_EQ(MediaContent::kindOfFile(dir.filePath(QStringLiteral("folder.jpg"))), MediaContent::Kind::unknown);
}

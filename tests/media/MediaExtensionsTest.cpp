// Which files count as media, and the extension a Content-Type gives.

#include "media/MediaExtensions.h"

#include <gtest/gtest.h>

using namespace tessaly;

TEST(MediaExtensions, ImagesAndVideosMakeTheMediaSet)
{
    // The counts pin the sets, so adding or dropping a format means changing them here too: 10
    // pictures and 5 videos make the 15 below.
    EXPECT_EQ(imageExtensions().size(), 10);
    EXPECT_EQ(videoExtensions().size(), 5);
    EXPECT_EQ(mediaExtensions(), imageExtensions() + videoExtensions());
    EXPECT_EQ(mediaExtensions().size(), 15);
    for (const char *ext : {"png", "jpeg", "avif", "svg", "heic"})
        EXPECT_TRUE(imageExtensions().contains(QString::fromLatin1(ext))) << ext;
    for (const char *ext : {"mp4", "mov", "m4v", "webm", "avi"})
        EXPECT_TRUE(videoExtensions().contains(QString::fromLatin1(ext))) << ext;
    // Lookup is case-sensitive, so a caller holding "PNG" has to lower it first.
    EXPECT_FALSE(mediaExtensions().contains(QStringLiteral("PNG")));
    EXPECT_FALSE(mediaExtensions().contains(QStringLiteral("pdf")));
}

TEST(MediaExtensions, ContentTypes)
{
    // The first non-empty part between semicolons decides, with blanks around it ignored:
    // ";;image/gif" gives gif, while ";;" has no such part and gives nothing. Upper case is not
    // matched, and image/avif gives nothing although avif is among the picture extensions.
    const struct {
        const char *contentType;
        const char *extension; // nullptr: none
    } cases[] = {
        {"image/png", "png"},
        {"image/jpeg", "jpg"},
        {"image/jpeg; charset=binary", "jpg"},
        {" \timage/webp ;q=1", "webp"},
        {";;image/gif", "gif"},
        {"image/svg+xml", "svg"},
        {"video/quicktime", "mov"},
        {"video/x-msvideo", "avi"},
        {"IMAGE/PNG", nullptr},
        {"image/avif", nullptr},
        {"application/octet-stream", nullptr},
        {"", nullptr},
        {";;", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QString> extension = extensionForContentType(QString::fromLatin1(c.contentType));
        // An empty optional equals no string, so a missing extension fails the comparison without
        // being dereferenced.
        if (c.extension)
            EXPECT_EQ(extension, QString::fromLatin1(c.extension)) << c.contentType;
        else
            EXPECT_FALSE(extension.has_value()) << c.contentType;
    }
}

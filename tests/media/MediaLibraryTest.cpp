// The internal media folder and the file extensions that count as media.

#include "media/MediaLibrary.h"

#include "platform/AppPaths.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tessaly;

TEST(MediaLibrary, InternalFolderAndExtensions)
{
    const QString folder = internalMediaDirectory();
    EXPECT_EQ(folder, AppPaths::dataDirectory() + QStringLiteral("/media"));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(mediaFileExtensions().size(), 15);
    for (const char *ext : {"png", "jpeg", "avif", "svg", "mov", "webm", "avi"})
        EXPECT_TRUE(mediaFileExtensions().contains(QString::fromLatin1(ext))) << ext;
    EXPECT_FALSE(mediaFileExtensions().contains(QStringLiteral("PNG")));
    EXPECT_FALSE(mediaFileExtensions().contains(QStringLiteral("pdf")));
}

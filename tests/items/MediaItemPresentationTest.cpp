// What a media item shows, from its reference: quotes and blanks, captions,
// web addresses and videos, and where a video plays from.

#include "items/MediaItemPresentation.h"

#include "../media/MediaFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;

namespace {

using Content = MediaItemPresentation::Content;
using Video = MediaItemPresentation::Video;

// The outer blanks go first and then one matching pair of quotes, so blanks that stood inside the
// pair are not trimmed afterwards. A no-break space and an ideographic space count as blanks, like
// a plain space or a tab.
TEST(MediaItemPresentation, TheReferenceLosesBlanksAndOnePairOfQuotes)
{
    // A lone quote mark comes back as nothing although it has no partner, while unmatched marks
    // around some text stay with it.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("  media/a.png\t"), QStringLiteral("media/a.png")},
        {QStringLiteral("\u00a0'media/a.png'\u3000"), QStringLiteral("media/a.png")},
        {QStringLiteral("\"media/a b.png\""), QStringLiteral("media/a b.png")},
        // Blanks inside the quotes stay; one pair at most goes.
        {QStringLiteral("' media/a.png '"), QStringLiteral(" media/a.png ")},
        {QStringLiteral("''a.png''"), QStringLiteral("'a.png'")},
        // Mixed quotes are not a pair.
        {QStringLiteral("'a.png\""), QStringLiteral("'a.png\"")},
        {QStringLiteral("'"), QString()},
        {QStringLiteral("\""), QString()},
        {QStringLiteral("''"), QString()},
        // Line breaks are not blanks.
        {QStringLiteral("a.png\n"), QStringLiteral("a.png\n")},
    };
    // QString compares null and empty as equal, so the rows that expect QString() accept either.
    for (const auto &[content, reference] : cases)
        EXPECT_EQ(MediaItemPresentation::reference(content), reference) << content.toStdString();
}

// The caption is the last part of the path, cut at its last dot: archive.tar.gz loses only .gz. A
// name without an extension gives no caption at all rather than the bare name.
TEST(MediaItemPresentation, CaptionsAreTheFileNameWithoutItsLastExtension)
{
    // In .hidden the only dot comes first, so nothing would be left before it and there is no
    // caption.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("media/holiday.png"), QStringLiteral("holiday")},
        {QStringLiteral("media/archive.tar.gz"), QStringLiteral("archive.tar")},
        {QStringLiteral("/home/u/Pictures/clip.MOV"), QStringLiteral("clip")},
        {QStringLiteral("https://example.com/a/photo.jpg"), QStringLiteral("photo")},
        {QStringLiteral("media/noextension"), std::nullopt},
        {QStringLiteral("media/.hidden"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[reference, caption] : cases)
        EXPECT_EQ(MediaItemPresentation::caption(reference), caption) << reference.toStdString();
}

// The video extension is tested before the scheme, so a web video is a video even where remote
// media is forbidden. Holding it back is left to video(), tested below.
TEST(MediaItemPresentation, VideosComeFirstThenWebPicturesThenLocalPictures)
{
    struct Case {
        QString reference;
        Content allowed;   // with remote media allowed
        Content forbidden; // and without
    };
    // In a.mp4?t=1 the whole text does not end in a video extension, so the path inside the
    // address decides. In p?f=a.mp4 the path has none, but the whole text does.
    const QList<Case> cases{
        {QStringLiteral("media/clip.mp4"), Content::video, Content::video},
        {QStringLiteral("media/clip.MOV"), Content::video, Content::video},
        {QStringLiteral("media/clip.Webm"), Content::video, Content::video},
        {QStringLiteral("https://x.example/a.mp4?t=1"), Content::video, Content::video},
        // The extension of the whole text counts first, query included.
        {QStringLiteral("https://x.example/p?f=a.mp4"), Content::video, Content::video},
        {QStringLiteral("https://x.example/a.mp4#t=3"), Content::video, Content::video},
        {QStringLiteral("https://x.example/photo.jpg"), Content::webPicture, Content::remotePlaceholder},
        {QStringLiteral("http://x.example/photo"), Content::webPicture, Content::remotePlaceholder},
        // The scheme's letter case counts: this is a local path.
        {QStringLiteral("HTTP://x.example/photo.jpg"), Content::localPicture, Content::localPicture},
        {QStringLiteral("ftp://x.example/photo.jpg"), Content::localPicture, Content::localPicture},
        {QStringLiteral("media/photo.PNG"), Content::localPicture, Content::localPicture},
        {QString(), Content::localPicture, Content::localPicture},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference.toStdString());
        // The second argument allows remote media; it changes the outcome of the two web pictures
        // only.
        EXPECT_EQ(MediaItemPresentation::content(c.reference, true), c.allowed);
        EXPECT_EQ(MediaItemPresentation::content(c.reference, false), c.forbidden);
    }
}

TEST(MediaItemPresentation, AVideoPlaysFromAnExistingFileOrAWebAddressThatParses)
{
    QTemporaryDir vault;
    // This also creates media, which the clip below is written into. The folder bears a video's
    // name, to show that existing is not enough: the path must be a file.
    ASSERT_TRUE(QDir().mkpath(vault.filePath(QStringLiteral("media/folder.mp4"))));
    const QString clip = vault.filePath(QStringLiteral("media/clip.avi"));
    ASSERT_TRUE(writeBytes(clip, mjpegAvi(filledImage({32, 18}), 2)));
    const QUrl vaultURL = QUrl::fromLocalFile(vault.path());

    EXPECT_EQ(MediaItemPresentation::videoURL(QStringLiteral("media/clip.avi"), vaultURL), QUrl::fromLocalFile(clip));
    // The older "images/" form finds the same file.
    EXPECT_EQ(MediaItemPresentation::videoURL(QStringLiteral("images/clip.avi"), vaultURL), QUrl::fromLocalFile(clip));
    // An absolute path needs no vault, so an empty vault address does.
    EXPECT_EQ(MediaItemPresentation::videoURL(clip, {}), QUrl::fromLocalFile(clip));
    EXPECT_EQ(MediaItemPresentation::videoURL(QStringLiteral("https://x.example/v.mp4?a=1"), vaultURL),
              QUrl(QStringLiteral("https://x.example/v.mp4?a=1")));
    // In turn: no such file, a folder, a blank in the host, no host at all, and a path under the
    // home directory where nothing lies.
    for (const QString &missing : {QStringLiteral("media/gone.mp4"), QStringLiteral("media/folder.mp4"),
                                   QStringLiteral("https://exa mple.com/v.mp4"), QStringLiteral("https:///v.mp4"),
                                   QStringLiteral("~/surely-not-here-tessaly.mov")}) {
        SCOPED_TRACE(missing.toStdString());
        EXPECT_FALSE(MediaItemPresentation::videoURL(missing, vaultURL));
    }

    // These stand for the two outcomes of videoURL(), which video() is handed along with the
    // reference.
    const std::optional<QUrl> none;
    const std::optional<QUrl> some = QUrl(QStringLiteral("https://x.example/v.mp4"));
    // Forbidden remote media wins over an address that parses, so no player is made for it. The
    // setting concerns web references alone: a missing local file is a failure even with it off,
    // not a placeholder.
    EXPECT_EQ(MediaItemPresentation::video(QStringLiteral("https://x.example/v.mp4"), false, some), Video::placeholder);
    EXPECT_EQ(MediaItemPresentation::video(QStringLiteral("https://x.example/v.mp4"), true, some), Video::player);
    EXPECT_EQ(MediaItemPresentation::video(QStringLiteral("https://x .example/v.mp4"), true, none), Video::failure);
    EXPECT_EQ(MediaItemPresentation::video(QStringLiteral("media/gone.mp4"), false, none), Video::failure);
}

} // namespace

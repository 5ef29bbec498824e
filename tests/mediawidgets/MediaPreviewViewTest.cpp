// The media preview: its details, the referencing notes, the picture and
// its placeholder, and the video player.

#include "media/widgets/MediaPreviewImage.h"
#include "media/widgets/MediaPreviewView.h"
#include "media/widgets/MediaVideoPlayer.h"

#include "chrome/ThinScroller.h"
#include "themes/Theme.h"

#include "../media/MediaFixtures.h"
#include "PictureBytes.h"

#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Waits until the picture's decode on the thread pool has answered.
bool previewDecoded(const MediaPreviewImage &image)
{
    // Waiting spins the event loop, so an answer queued from the pool can be delivered. It gives
    // up after 30 seconds and returns false, which the callers assert on.
    return QTest::qWaitFor([&] { return !image.decoding(); }, 30000);
}

class Preview : public ::testing::Test {
protected:
    // Only describes a file: nothing is written to the disk. A test that wants a real file writes
    // it under the same name first, and a name never written stands for a missing file.
    MediaFileItem item(const QString &name, QList<ReferencingNote> notes = {}) const
    {
        MediaFileItem item;
        item.filename = name;
        item.id = QStringLiteral("media/") + name;
        item.path = dir.filePath(name);
        // Fixed, not measured from the file, so the size row reads "2.5 MB" whatever bytes a test
        // writes, and even when there is no file.
        item.fileSize = 2'500'000;
        item.isVideo = name.endsWith(QLatin1String(".avi"));
        item.createdDate = QDateTime(QDate(2025, 3, 10), QTime(14, 5));
        item.modifiedDate = QDateTime(QDate(2025, 3, 11), QTime(9, 0));
        item.referencingNotes = std::move(notes);
        return item;
    }
    const Theme &theme() const { return Theme::named(QStringLiteral("system-light")); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(Preview, AnImageShowsItsDimensionsAndDetails)
{
    // Wider than the 1024 pixels allowed for the decoded picture below, so the dimensions row has
    // to give the file's own size and not that of the scaled copy.
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("big.jpg")), encoded(filledImage({4032, 3024}), "JPEG")));
    MediaPreviewView view(item(QStringLiteral("big.jpg")), theme());
    ASSERT_TRUE(view.image());
    ASSERT_TRUE(previewDecoded(*view.image()));
    using Row = QPair<QString, QString>;
    // The whole list is compared, so the order of the rows is fixed along with their text. The
    // item has no referencing notes, hence "Orphaned".
    EXPECT_EQ(view.detailRows(), (QList<Row>{{"Filename", "big.jpg"},
                                             {"Size", "2.5 MB"},
                                             {"Dimensions", "4032 \u00d7 3024"},
                                             {"Created", "Mar 10, 2025 at 2:05 PM"},
                                             {"Modified", "Mar 11, 2025 at 9:00 AM"},
                                             {"Status", "Orphaned"}}));
    EXPECT_TRUE(view.referencingTitles().isEmpty());
    // Decoded no larger than it draws.
    EXPECT_LE(view.image()->picture().width(), 1024);
    // The height keeps the file's ratio: 400 * 3024 / 4032 = 300.
    EXPECT_EQ(view.image()->heightForWidth(400), 300);
}

TEST_F(Preview, ItScrollsWithTheThinScrollerInTheThemesKnobColour)
{
    for (const QString &id : {QStringLiteral("system-light"), QStringLiteral("system-dark")}) {
        SCOPED_TRACE(id.toStdString());
        const Theme &shown = Theme::named(id);
        MediaPreviewView view(item(QStringLiteral("gone.png")), shown);
        // The cast gives null for any other kind of scroll bar, so it is asserted before the
        // knob's colour is read.
        auto *scroller = qobject_cast<ThinScroller *>(view.verticalScrollBar());
        ASSERT_TRUE(scroller);
        EXPECT_EQ(scroller->knobColor(), shown.color(ThemeRoles::scrollbarKnob));
    }
}

TEST_F(Preview, AMissingOrBrokenPictureShowsThePlaceholderWithoutDimensions)
{
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("junk.png")), "not a picture"));
    // The declared size comes to 1,024,000,000 pixels, about 4 GB at four bytes each, so this
    // picture has to end as a placeholder just like the missing and the unreadable one.
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("bomb.jpg")), progressiveJpegDeclaring({32000, 32000})));
    for (const char *name : {"gone.png", "junk.png", "bomb.jpg"}) {
        SCOPED_TRACE(name);
        MediaPreviewView view(item(QString::fromLatin1(name)), theme());
        // A failed decode must end the decoding state too, or this wait would run into its time
        // limit.
        ASSERT_TRUE(previewDecoded(*view.image()));
        EXPECT_FALSE(view.image()->loaded());
        EXPECT_EQ(view.image()->heightForWidth(500), MediaPreviewImage::placeholderHeight);
        // The six rows of a picture less "Dimensions". Size stays at index 1, as it comes from the
        // item and not from the file.
        EXPECT_EQ(view.detailRows().size(), 5) << name;
        EXPECT_EQ(view.detailRows().at(1).second, QStringLiteral("2.5 MB"));
    }
}

TEST_F(Preview, ReferencingNotesCountOnceSortedByTitle)
{
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("a.png")), encoded(filledImage({64, 64}), "PNG")));
    // Four entries for three notes, out of order: the one with id 1 is there twice and must be
    // listed once.
    MediaPreviewView view(item(QStringLiteral("a.png"), {{3, QStringLiteral("gamma")},
                                                         {1, QStringLiteral("beta")},
                                                         {2, QStringLiteral("Alpha")},
                                                         {1, QStringLiteral("beta")}}),
                          theme());
    EXPECT_EQ(view.referencingTitles(), (QStringList{"Alpha", "beta", "gamma"}));
    // The status counts the notes after the repeated one is dropped: 3, not 4.
    EXPECT_EQ(view.detailRows().last().second, QStringLiteral("Referenced by 3 note(s)"));
    ASSERT_TRUE(previewDecoded(*view.image()));
    // A small picture is scaled up to the width it is given.
    EXPECT_EQ(view.image()->heightForWidth(500), 500);
}

TEST_F(Preview, AVideoGetsAPlayerThatWaitsAndNoDimensions)
{
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("clip.avi")), mjpegAvi(filledImage({64, 36}))));
    MediaPreviewView view(item(QStringLiteral("clip.avi"), {{7, QStringLiteral("Film")}}), theme());
    ASSERT_TRUE(view.video());
    // A preview has either a picture or a player, so code using one of them must expect null for
    // the other.
    EXPECT_FALSE(view.image());
    EXPECT_EQ(view.detailRows().size(), 5);
    ASSERT_TRUE(view.video()->player());
    // Opening the preview must not start the video; it waits for the play button.
    EXPECT_EQ(view.video()->player()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_EQ(view.video()->playButton()->accessibleName(), QStringLiteral("Play"));
    // The height at width 0 is what the player needs besides the picture. Taking it away leaves
    // the picture alone: 1600 * 9 / 16 = 900, the same ratio as the clip's 64 by 36.
    EXPECT_EQ(view.video()->heightForWidth(1600) - view.video()->heightForWidth(0), 900);
}

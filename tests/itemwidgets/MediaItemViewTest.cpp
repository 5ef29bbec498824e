// Media items in the rendered pane: local pictures and their failures, the
// copy of a picture, web pictures behind the remote-media setting, and
// videos.

#include "ItemViewFixture.h"
#include "LocalHttpServer.h"
#include "LogCapture.h"
#include "PictureBytes.h"
#include "RefusedWebRequests.h"
#include "ShownText.h"

#include "../media/MediaFixtures.h"

#include "items/RemoteImageLoader.h"
#include "items/widgets/CopyableFrame.h"
#include "items/widgets/MediaFailureLabel.h"
#include "items/widgets/MediaItemView.h"
#include "items/widgets/MediaPictureView.h"
#include "items/widgets/RemoteMediaPlaceholder.h"
#include "items/widgets/VideoItemView.h"
#include "media/ImageCache.h"
#include "media/ImageDecoder.h"
#include "media/MediaLibrary.h"
#include "media/MediaReferences.h"
#include "media/widgets/MediaVideoPlayer.h"
#include "platform/Logging.h"

#include <QDir>
#include <QEnterEvent>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>
#include <QSemaphore>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;
using Shows = MediaItemView::Shows;

namespace {

// Puts media items through their states (picture, spinner, failure, placeholder, player) using
// files written into a temporary vault and a local HTTP server. view() builds an item and waits
// only for local pictures, so web pictures come back still loading and their tests wait
// themselves. Decoding and copying finish on other threads, which is why tests wait on a
// condition, hold the decoder's pool, or capture the log to learn which thread refused a file. The
// image cache outlasts a single view and is emptied around each test.
class MediaItemViewTest : public ItemViewFixture {
protected:
    void SetUp() override
    {
        ItemViewFixture::SetUp();
        // A picture left in the cache would show at once and hide the decoding that a test means
        // to exercise.
        imageCache().clear();
        ASSERT_TRUE(QDir().mkpath(vault.filePath(QStringLiteral("media"))));
        // The 2:1 shape is what the height checks build on: 600 points of width give 300 of
        // height.
        ASSERT_TRUE(writeBytes(file(QStringLiteral("wide.png")), encoded(filledImage({300, 150}, Qt::green), "PNG")));
        context->setVaultURL(QUrl::fromLocalFile(vault.path()));
        // The timings are copied, changed in one field and set back whole, so the others keep
        // their values.
        ItemViewContext::Timings timings = context->timings();
        // A local server's answer may be slow on a busy machine.
        timings.remoteMediaTimeoutMs = 60'000;
        context->setTimings(timings);
    }
    void TearDown() override { imageCache().clear(); }

    QString file(const QString &name) const { return vault.filePath(QStringLiteral("media/") + name); }

    // Whether to wait is decided from the parsed reference and the remote-media setting in force
    // now, so set that before calling. Sizing comes after the wait because the height depends on
    // what is shown. The view is returned hidden; tests that click on it call show() first.
    std::unique_ptr<MediaItemView> view(const QString &content, int width = 600)
    {
        auto media = std::make_unique<MediaItemView>(*context);
        media->setItem(item(ItemType::media, content));
        if (MediaItemPresentation::content(media->reference(), renderSettings->allowRemoteMedia())
            == MediaItemPresentation::Content::localPicture) {
            EXPECT_TRUE(localSettled(*media));
        }
        media->resize(width, media->heightForWidth(width));
        return media;
    }

    // A local picture not kept yet decodes apart, the spinner
    // showing meanwhile: waits for its answer.
    static bool localSettled(const MediaItemView &media)
    {
        // Returns false if the spinner still stands after 30 seconds. Anything that is not showing
        // progress, such as a placeholder or a player, counts as settled straight away.
        return QTest::qWaitFor([&] { return media.shows() != Shows::progress; }, 30000);
    }

    // Sends the events directly, so the result is there on return and the real pointer's position
    // plays no part.
    static void hover(QWidget *widget, bool inside)
    {
        if (inside) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(widget, &leave);
        }
    }

    static void click(QWidget *widget)
    {
        const QPoint centre = widget->rect().center();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, centre);
    }

    QTemporaryDir vault;
};

TEST_F(MediaItemViewTest, ALocalPictureFitsTheWidthUpTo400PointsAndShowsItsNameOnHover)
{
    // The bare, single-quoted and double-quoted spellings, with stray blanks around them, all lead
    // to the same file, while the accessible name keeps the content exactly as written.
    for (const QString &content : {QStringLiteral("media/wide.png"), QStringLiteral("  'media/wide.png'"),
                                   QStringLiteral("\"media/wide.png\"\t")}) {
        SCOPED_TRACE(content.toStdString());
        auto media = view(content);
        ASSERT_EQ(media->shows(), Shows::picture);
        MediaPictureView *picture = media->picture();
        EXPECT_EQ(picture->accessibleName(), QStringLiteral("Image: ") + content);
        // Scaled up to the width, 4 points above and below.
        EXPECT_EQ(media->heightForWidth(600), 4 + 300 + 4);
        // At 1000 points the 2:1 picture would be 500 high, so the 400 limit applies.
        EXPECT_EQ(media->heightForWidth(1000), 4 + 400 + 4);
        EXPECT_EQ(media->caption(), QStringLiteral("wide"));
        EXPECT_FALSE(picture->showsCaption());

        // The caption takes up room only while hovered, so the height has to grow on entering and
        // return to the same value on leaving.
        const int height = media->heightForWidth(600);
        hover(picture, true);
        EXPECT_TRUE(picture->showsCaption());
        EXPECT_GT(media->heightForWidth(600), height);
        hover(picture, false);
        EXPECT_FALSE(picture->showsCaption());
        EXPECT_EQ(media->heightForWidth(600), height);
    }
}

TEST_F(MediaItemViewTest, PicturesThatCannotBeHadShowTheFailureLabelAndAreTriedAgain)
{
    ASSERT_TRUE(writeBytes(file(QStringLiteral("notes.png")), "not a picture at all"));
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("folder.png"))));
    // A missing file, bytes that are no picture, a folder with a picture's name, a lone quote, an
    // upper-case web scheme and empty content all end in the same label, without a caption.
    for (const QString &content :
         {QStringLiteral("media/gone.png"), QStringLiteral("media/notes.png"), QStringLiteral("media/folder.png"),
          QStringLiteral("'"), QStringLiteral("HTTP://example.com/a.png"), QString()}) {
        SCOPED_TRACE(content.toStdString());
        auto media = view(content);
        EXPECT_EQ(media->shows(), Shows::failure);
        ASSERT_TRUE(media->failureLabel());
        EXPECT_TRUE(media->failureLabel()->text().startsWith(QStringLiteral("Failed to load image: ")))
            << media->failureLabel()->text().toStdString();
        EXPECT_FALSE(media->caption());
        EXPECT_FALSE(media->grab().isNull());
    }

    // A picture whose decoding passes the program's processor time limit is
    // given up, and its line says so.
    ASSERT_TRUE(writeBytes(file(QStringLiteral("scans.jpg")), scanRepeatedJpeg({4000, 4000}, 50000)));
    {
        // This file gets as far as decoding, so the label is checked for its own reason and not
        // just for the common opening words.
        auto media = view(QStringLiteral("media/scans.jpg"));
        ASSERT_TRUE(localSettled(*media));
        ASSERT_EQ(media->shows(), Shows::failure);
        EXPECT_TRUE(media->failureLabel()->text().contains(QStringLiteral("processor time")))
            << media->failureLabel()->text().toStdString();
    }

    // The failure is not remembered: the next update finds the new file.
    auto media = view(QStringLiteral("media/late.png"));
    EXPECT_EQ(media->shows(), Shows::failure);
    ASSERT_TRUE(writeBytes(file(QStringLiteral("late.png")), encoded(filledImage({10, 10}), "PNG")));
    // The content is the same as before, so this also shows that setting an unchanged item looks
    // at the file again.
    media->setItem(item(ItemType::media, QStringLiteral("media/late.png")));
    ASSERT_TRUE(localSettled(*media));
    EXPECT_EQ(media->shows(), Shows::picture);
}

// A few hundred bytes whose header declares a gigapixel picture show the
// failure symbol, refused off the window's thread before anything is
// decoded; a picture the cache holds shows at once, nothing decoded.
TEST_F(MediaItemViewTest, APictureDeclaringTooMuchIsRefusedOffTheWindowsThread)
{
    ASSERT_TRUE(writeBytes(file(QStringLiteral("bomb.jpg")), progressiveJpegDeclaring({32000, 32000})));
    // Capturing starts before the view exists, because the refusal is logged while view() waits.
    // One entry means one refusal, and its thread is compared with the widget's.
    LogCapture log(log::media());
    auto media = view(QStringLiteral("media/bomb.jpg"));
    EXPECT_EQ(media->shows(), Shows::failure);
    const QList<QThread *> refusedOn = log.threadsOf(QLatin1StringView("Refused a picture"));
    ASSERT_EQ(refusedOn.size(), 1);
    EXPECT_NE(refusedOn.constFirst(), media->thread());

    auto first = view(QStringLiteral("media/wide.png"));
    ASSERT_EQ(first->shows(), Shows::picture);
    // Built without view(), which would wait for a decode and hide the difference: the picture
    // must be there as soon as setItem() returns.
    auto second = std::make_unique<MediaItemView>(*context);
    second->setItem(item(ItemType::media, QStringLiteral("media/wide.png")));
    EXPECT_EQ(second->shows(), Shows::picture);
}

TEST_F(MediaItemViewTest, ClickingALocalPictureCopiesItsPictureAndItsSourceInTheCopyFormat)
{
    const QString source = QUrl::fromLocalFile(file(QStringLiteral("wide.png"))).toString(QUrl::FullyEncoded);
    // The active vault is set outside the fixture's context, so the end of the test clears it
    // again.
    setActiveVaultURL(QUrl::fromLocalFile(vault.path()));
    // Plain text is the bare encoded file URL. The other three formats give the same Markdown
    // image line, with the content as typed, leading blank and quotes included, as its alternative
    // text.
    const QList<std::pair<QString, QString>> formats{
        {QStringLiteral("plain"), source},
        {QStringLiteral("markdown"), QStringLiteral("![ 'media/wide.png'](") + source + QLatin1Char(')')},
        {QStringLiteral("richText"), QStringLiteral("![ 'media/wide.png'](") + source + QLatin1Char(')')},
        {QStringLiteral("html"), QStringLiteral("![ 'media/wide.png'](") + source + QLatin1Char(')')},
    };
    for (const auto &[format, text] : formats) {
        SCOPED_TRACE(format.toStdString());
        renderSettings->setCopyFormatRaw(format);
        auto media = view(QStringLiteral(" 'media/wide.png'"));
        media->show();
        // Forgets the calls of the previous round, so the list compared below holds only what this
        // click caused.
        pasteboard.calls.clear();
        click(media->picture());
        EXPECT_EQ(pasteboard.text(), text);
        EXPECT_TRUE(media->picture()->isCopied());
        // The text is there when the click returns, but the picture follows from another thread.
        // The recorded order shows it: clear and string first, then the TIFF data and the image.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pasteboard.image.isNull(); }, 60000));
        EXPECT_EQ(pasteboard.calls,
                  (QStringList{QStringLiteral("clear"), QStringLiteral("string"), QStringLiteral("image/tiff"),
                               QStringLiteral("image")}));
        EXPECT_EQ(pasteboard.image.size(), QSize(300, 150));
        EXPECT_EQ(QImage::fromData(pasteboard.data(QStringLiteral("image/tiff")), "TIFF").size(), QSize(300, 150));
        // The copied mark goes away by itself once the flash is over.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !media->picture()->isCopied(); }, 10000));
    }
    setActiveVaultURL({});
}

// The file of a picture on screen turns into a few hundred bytes declaring a
// gigapixel picture: a click copies the source line at once, the file is
// refused off the window's thread, and the picture shown fills the copy.
// A copy made meanwhile is not added to.
TEST_F(MediaItemViewTest, CopyingALocalPictureDecodesItsFileOffTheWindowsThread)
{
    auto media = view(QStringLiteral("media/wide.png"));
    media->show();
    ASSERT_EQ(media->shows(), Shows::picture);
    // The view keeps the 300 by 150 picture it decoded earlier; only the file changes. The size
    // found in the copy therefore tells which of the two was used.
    ASSERT_TRUE(writeBytes(file(QStringLiteral("wide.png")), progressiveJpegDeclaring({32000, 32000})));
    // Starts after the view has settled, so the single refusal counted below comes from the click.
    LogCapture refusals(log::media());
    pasteboard.calls.clear();
    click(media->picture());
    EXPECT_FALSE(pasteboard.text().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pasteboard.image.isNull(); }, 60000));
    EXPECT_EQ(pasteboard.image.size(), QSize(300, 150));
    ASSERT_EQ(refusals.threadsOf(QLatin1StringView("Refused a picture")).size(), 1);
    EXPECT_NE(refusals.threadsOf(QLatin1StringView("Refused a picture")).constFirst(), media->thread());

    // The decoder's threads are held until the other copy is made, so that
    // the decode, quick now that the file's answer is known, cannot end
    // within the click.
    QSemaphore held;
    QThreadPool *pool = ImageDecoder::pool();
    // One blocking task per thread fills the pool, and the decode started by the click has to
    // queue behind them.
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&held] { held.acquire(); });
    click(media->picture());
    // Takes over the pasteboard while the first copy still waits for its decode. When that answer
    // arrives, it must find that the contents are no longer its own and add nothing.
    pasteboard.setString(QStringLiteral("copied elsewhere"));
    held.release(threads);
    // Once the pool is done, the copy's answer waits in the event queue.
    pool->waitForDone();
    // Delivers the answer to this thread. Without this step the checks below would pass merely
    // because the late picture had not been handled yet.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(pasteboard.image.isNull());
    EXPECT_EQ(pasteboard.text(), QStringLiteral("copied elsewhere"));
}

TEST_F(MediaItemViewTest, TheCopyFlashLiesBehindThePicture)
{
    // Long enough that the flash stands while it is looked at.
    ItemViewContext::Timings timings = context->timings();
    timings.copyFlashMs = 60000;
    context->setTimings(timings);
    auto media = view(QStringLiteral("media/wide.png"));
    media->show();
    MediaPictureView *picture = media->picture();
    const QRect shown = picture->pictureRect();
    const QPoint middle = shown.center();
    // One point from the top lies in the 4 points of padding above the picture; the assertion
    // below confirms it before any colours are compared.
    const QPoint padding(middle.x(), 1);
    ASSERT_LT(padding.y(), shown.top());
    const QImage before = picture->grab().toImage();

    picture->flash();
    // Waits for the full opacity, since an image grabbed earlier might catch the padding hardly
    // tinted.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return picture->copyFlash()->fillOpacity() == CopyFlash::activeOpacity; }, 10000));
    const QImage during = picture->grab().toImage();
    // The picture keeps its own colours; the padding around it is washed.
    EXPECT_EQ(during.pixelColor(middle), QColor(Qt::green));
    EXPECT_EQ(during.pixelColor(middle), before.pixelColor(middle));
    EXPECT_NE(during.pixelColor(padding), before.pixelColor(padding));
}

TEST_F(MediaItemViewTest, ClicksOnAMediaItemNeverCopyItsGroup)
{
    ASSERT_TRUE(writeBytes(file(QStringLiteral("clip.avi")), mjpegAvi(filledImage({32, 18}), 2)));
    // One content for each kind of result: a failure, a web address, a video and a picture. Only
    // the last may write to the pasteboard, and none may reach the frame's group copy.
    for (const QString &content : {QStringLiteral("media/gone.png"), QStringLiteral("https://example.com/a.png"),
                                   QStringLiteral("media/clip.avi"), QStringLiteral("media/wide.png")}) {
        SCOPED_TRACE(content.toStdString());
        int groupCopies = 0;
        // The callback supplies the group's text, so counting its calls tells whether a click got
        // through to the frame.
        CopyableFrame frame(*context, [&groupCopies] {
            ++groupCopies;
            return QStringLiteral("group");
        });
        auto *media = new MediaItemView(*context);
        media->setItem(item(ItemType::media, content));
        ASSERT_TRUE(localSettled(*media));
        frame.setContent(media);
        frame.resize(600, 500);
        frame.show();
        pasteboard.calls.clear();
        // The click goes to whichever child lies in the middle, as a user's would, or to the item
        // itself when there is none.
        QWidget *target = media->childAt(media->rect().center());
        click(target ? target : media);
        // Gives a copy put off to the event loop the chance to happen before its absence is
        // checked.
        QTest::qWait(10);
        EXPECT_EQ(groupCopies, 0);
        // Only the picture copies (itself).
        EXPECT_EQ(pasteboard.calls.isEmpty(), media->shows() != Shows::picture);
    }
}

TEST_F(MediaItemViewTest, WebPicturesLoadOnlyWhileRemoteMediaAreAllowed)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listening);
    server.answer("/photo.png", LocalHttpServer::status(200, encoded(filledImage({80, 40}), "PNG")));
    server.answer("/gone.png", LocalHttpServer::status(404));
    const QString address = server.url(QStringLiteral("/photo.png")).toString();

    renderSettings->setAllowRemoteMedia(false);
    auto media = view(address);
    EXPECT_EQ(media->shows(), Shows::placeholder);
    ASSERT_TRUE(media->placeholder());
    EXPECT_EQ(media->placeholder()->accessibleName(), QStringLiteral("Remote media disabled: ") + address);
    // With ample width the address is whole; at 160 points it has an ellipsis but still starts
    // with its scheme.
    EXPECT_EQ(media->placeholder()->shownURL(10000), address);
    // One line, cut short in the middle when narrow.
    const QString narrow = media->placeholder()->shownURL(160);
    EXPECT_TRUE(narrow.contains(QChar(0x2026)));
    EXPECT_TRUE(narrow.startsWith(QStringLiteral("http")));
    // Lets the event loop run, so that a request sent despite the setting would have reached the
    // server.
    QTest::qWait(20);
    EXPECT_TRUE(server.requests.isEmpty());

    // Allowed now: it loads in place, with a spinner meanwhile.
    renderSettings->setAllowRemoteMedia(true);
    EXPECT_EQ(media->shows(), Shows::progress);
    // The spinner takes at most 100 points plus the 4 above and below, so the item grows when the
    // picture arrives.
    EXPECT_LE(media->heightForWidth(600), 100 + 8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return media->shows() != Shows::progress; }, 10000));
    ASSERT_EQ(media->shows(), Shows::picture);
    // The 80 by 40 picture is scaled up to 600 by 300. Unlike a local one it has no caption.
    EXPECT_EQ(media->heightForWidth(600), 4 + 300 + 4);
    EXPECT_FALSE(media->caption());
    EXPECT_EQ(server.requests.size(), 1);

    // A web picture copies as text alone.
    renderSettings->setCopyFormatRaw(QStringLiteral("plain"));
    // The item still has the size it was given as a placeholder, so it is fitted to the picture
    // before the click at its centre.
    media->resize(600, media->heightForWidth(600));
    media->show();
    pasteboard.calls.clear();
    click(media->picture());
    EXPECT_EQ(pasteboard.calls, (QStringList{QStringLiteral("clear"), QStringLiteral("string")}));
    EXPECT_EQ(pasteboard.text(), address);

    // Forbidden again: back to the placeholder without a new item.
    renderSettings->setAllowRemoteMedia(false);
    EXPECT_EQ(media->shows(), Shows::placeholder);

    renderSettings->setAllowRemoteMedia(true);
    auto failing = view(server.url(QStringLiteral("/gone.png")).toString());
    // view() does not wait for web pictures, so the answer is awaited here. The label must carry
    // the status, 404, after the usual opening words.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failing->shows() != Shows::progress; }, 10000));
    EXPECT_EQ(failing->shows(), Shows::failure);
    EXPECT_TRUE(failing->failureLabel()->text().startsWith(QStringLiteral("Failed to load image: ")));
    EXPECT_TRUE(failing->failureLabel()->text().contains(QStringLiteral("404")))
        << failing->failureLabel()->text().toStdString();
}

// A program that can make no web requests (libcurl missing) says so where
// a web picture would be, and why: not only in the log.
TEST_F(MediaItemViewTest, WithoutWebRequestsAWebPictureSaysWhy)
{
    const QString why = QStringLiteral("libcurl could not be loaded (libcurl.so.4: <none> here)");
    // Set up before the view, so that its first attempt to load already meets the refusal. The
    // reason given here must come back word for word in the label.
    RefusedWebRequests refused(why);
    renderSettings->setAllowRemoteMedia(true);
    auto media = view(QStringLiteral("https://127.0.0.1:1/a.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return media->shows() != Shows::progress; }, 10000));
    EXPECT_EQ(media->shows(), Shows::failure);
    ASSERT_TRUE(media->failureLabel());
    const QString said = QStringLiteral("Failed to load image: Web requests are unavailable: ") + why;
    EXPECT_EQ(media->failureLabel()->text(), said);
    EXPECT_EQ(shownText(media->failureLabel()->toolTip()), said);
}

TEST_F(MediaItemViewTest, VideosGetAnIdlePlayerOrTheirLabels)
{
    // The upper-case extension must still be taken for a video.
    ASSERT_TRUE(writeBytes(file(QStringLiteral("clip.AVI")), mjpegAvi(filledImage({32, 18}), 2)));
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("folder.mp4"))));

    auto media = view(QStringLiteral("'media/clip.AVI'"), 900);
    ASSERT_EQ(media->shows(), Shows::player);
    VideoItemView *video = media->video();
    ASSERT_TRUE(video && video->player());
    EXPECT_EQ(video->url(), QUrl::fromLocalFile(file(QStringLiteral("clip.AVI"))));
    ASSERT_TRUE(video->player()->player());
    // Creating the item only prepares the player: nothing plays until the user asks for it.
    EXPECT_EQ(video->player()->player()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_EQ(video->caption(), QStringLiteral("clip"));
    // 16:9 of the width, held to 400 points, with the controls and 4 points
    // above and below.
    const int controls = video->player()->heightForWidth(900) - 400;
    EXPECT_EQ(media->heightForWidth(900), 4 + 400 + controls + 4);
    EXPECT_EQ(media->heightForWidth(320), 4 + 180 + controls + 4);
    EXPECT_FALSE(video->showsCaption());
    hover(video, true);
    EXPECT_TRUE(video->showsCaption());

    struct Case {
        QString content;
        bool allowRemote;
        Shows shows;
    };
    // The blank in the third address makes it unusable, so it fails even with remote media
    // allowed. The last is a video despite the query after its extension, and being forbidden it
    // gets the placeholder.
    const QList<Case> cases{
        {QStringLiteral("media/gone.mp4"), true, Shows::failure},
        {QStringLiteral("media/folder.mp4"), true, Shows::failure},
        {QStringLiteral("https://exa mple.com/v.mp4"), true, Shows::failure},
        {QStringLiteral("https://example.com/v.mp4?t=2"), false, Shows::placeholder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        // Set before the view is made, so that the first state it shows already follows the case's
        // setting.
        renderSettings->setAllowRemoteMedia(c.allowRemote);
        auto other = view(c.content);
        ASSERT_TRUE(other->video());
        EXPECT_EQ(other->shows(), c.shows);
        // Neither a failure nor a placeholder creates a player.
        EXPECT_FALSE(other->video()->player());
        EXPECT_FALSE(other->caption());
        if (c.shows == Shows::failure) {
            // Compared whole: the video label gives no reason, unlike the one for pictures.
            EXPECT_EQ(other->video()->failureLabel()->text(), QStringLiteral("Failed to load video"));
        } else {
            // The placeholder's own 4 points and the video view's.
            ASSERT_TRUE(other->video()->placeholder());
            EXPECT_EQ(other->heightForWidth(600), other->video()->placeholder()->sizeHint().height() + 8);
        }
    }
    renderSettings->setAllowRemoteMedia(false);
}

} // namespace

// shot media-browser and shot media-preview: the media browser over the
// media folders (or records), and the preview of its selected file, drawn
// once the visible thumbnails have arrived.

#include "MediaListSession.h"
#include "ShotView.h"

#include "media/MediaGridState.h"
#include "media/widgets/MediaBrowserView.h"
#include "media/widgets/MediaPreviewImage.h"
#include "media/widgets/MediaPreviewView.h"
#include "platform/Settings.h"
#include "shell/PaneToggle.h"

#include <QApplication>
#include <QDeadlineTimer>

namespace tessaly::dev {
namespace {

constexpr QSize defaultSize{600, 700};

QImage drawMediaBrowser(Args &args)
{
    const QSize size = shotSize(args, defaultSize);
    const Theme &theme = shotTheme(args);
    MediaListSession session;
    session.setUp(args);
    MediaBrowserView browser(session.model, theme);
    // What the window gives the browser: its name and the rendered pane's state.
    browser.setAccessibleName(QStringLiteral("Media browser"));
    browser.setShowRenderedPane(PaneToggle::visibility(Settings::shared()).rendered);
    browser.resize(size);
    browser.show();
    const QDeadlineTimer deadline(10000);
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (browser.gridState().pendingThumbnails() > 0 && !deadline.hasExpired());
    return renderWidget(browser, size);
}

QImage drawMediaPreview(Args &args)
{
    const QSize size = shotSize(args, defaultSize);
    const Theme &theme = shotTheme(args);
    MediaListSession session;
    session.setUp(args);
    const std::optional<MediaFileItem> item = session.model.selectedItem();
    if (!item)
        throw UsageError(QStringLiteral("the preview needs --select NAME naming a listed file"));
    MediaPreviewView preview(*item, theme);
    // The picture decodes on the thread pool; the shot shows it decoded.
    const QDeadlineTimer deadline(10000);
    while (preview.image() && preview.image()->decoding() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return renderWidget(preview, size);
}

const QString options = QStringLiteral(
    "[--vault DIR] [--external DIR] [--records FILE] [--group none|note|date|type] [--search QUERY] [--orphaned] "
    "[--select NAME] [--now DATE] [--dark | --theme ID] [--width N] [--height N]");

const ShotRegistrar mediaShots{
    {QStringLiteral("media-browser"), options, drawMediaBrowser},
    {QStringLiteral("media-preview"), options, drawMediaPreview},
};

} // namespace
} // namespace tessaly::dev

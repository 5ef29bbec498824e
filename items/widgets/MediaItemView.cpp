#include "MediaItemView.h"

#include "ItemViewContext.h"
#include "MediaFailureLabel.h"
#include "MediaPictureView.h"
#include "ProgressSpinner.h"
#include "RemoteMediaPlaceholder.h"
#include "VideoItemView.h"

#include "chrome/PlainToolTip.h"
#include "items/RemoteImageLoader.h"
#include "media/ImageCache.h"
#include "media/ImageDecoder.h"
#include "media/MediaReferences.h"
#include "platform/Pasteboard.h"
#include "rendered/CopyBuilder.h"
#include "rendered/RenderSettings.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMouseEvent>
#include <QtConcurrent/QtConcurrentRun>

namespace tessaly {

namespace {

constexpr int webPadding = 4;    // above and below the spinner and a web failure
constexpr qreal spinnerSize = 20; // well under the 100 points the indicator may take
// A copied picture is decoded afresh from its file, up to this size: the
// picture on screen is only as large as the screen needs.
constexpr QSize copyBound{6000, 6000};

// A local picture made ready for the clipboard off the window's thread.
struct CopiedPicture {
    QImage image;
    QByteArray tiff;
};

const QString imageFailure = QStringLiteral("Failed to load image");
const QString imageFailureSymbol = QStringLiteral("photo.badge.exclamationmark");

} // namespace

MediaItemView::MediaItemView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&m_context.renderSettings(), &RenderSettings::allowRemoteMediaChanged, this, &MediaItemView::refresh);
    connect(&m_context, &ItemViewContext::vaultURLChanged, this, &MediaItemView::refresh);
    connect(&m_context, &ItemViewContext::themeChanged, this, [this] {
        if (m_spinner)
            m_spinner->setColor(m_context.theme().color(Theme::secondary));
    });
}

MediaItemView::~MediaItemView() { stopLocalDecode(); }

void MediaItemView::setItem(const NoteItem &item)
{
    m_item = item;
    m_hasItem = true;
    refresh();
}

void MediaItemView::refresh()
{
    if (!m_hasItem)
        return;
    m_reference = MediaItemPresentation::reference(m_item.content);
    m_content = MediaItemPresentation::content(m_reference, m_context.renderSettings().allowRemoteMedia());
    if (m_content != MediaItemPresentation::Content::localPicture)
        stopLocalDecode();
    switch (m_content) {
    case MediaItemPresentation::Content::video:
        clearShown(m_video);
        if (!m_video)
            m_video = new VideoItemView(m_context, this);
        m_video->setVideo(m_reference, m_item);
        break;
    case MediaItemPresentation::Content::remotePlaceholder:
        if (m_placeholder && m_placeholder->url() != m_reference) {
            delete m_placeholder;
            m_placeholder = nullptr;
        }
        clearShown(m_placeholder);
        if (!m_placeholder)
            m_placeholder = new RemoteMediaPlaceholder(m_context, m_reference, this);
        break;
    case MediaItemPresentation::Content::webPicture:
        showWebPicture();
        break;
    case MediaItemPresentation::Content::localPicture:
        showLocalPicture();
        break;
    }
    if (QWidget *child = shown())
        child->show();
    updateGeometry();
    resizeEvent(nullptr);
}

void MediaItemView::clearShown(QWidget *except)
{
    const auto drop = [except](auto *&view) {
        if (view && view != except) {
            delete view;
            view = nullptr;
        }
    };
    drop(m_picture);
    drop(m_video);
    drop(m_placeholder);
    drop(m_failure);
    drop(m_spinner);
    if (m_content != MediaItemPresentation::Content::webPicture && m_loader)
        delete m_loader;
}

void MediaItemView::showLocalPicture()
{
    m_local = true;
    const QImage kept = keptImage(m_reference, m_context.vaultURL());
    if (!kept.isNull()) {
        stopLocalDecode();
        showLocalPhase({kept, {}, {}});
        return;
    }
    // A picture not kept yet is decoded on the decoder's threads, the
    // spinner showing meanwhile: the window goes on while a large picture
    // decodes or a hostile one is refused. A decode of the same file under
    // way goes on; any other is killed, and only the latest request's
    // answer counts.
    clearShown(m_spinner);
    if (!m_spinner) {
        m_spinner = new ProgressSpinner(spinnerSize, this);
        m_spinner->setColor(m_context.theme().color(Theme::secondary));
    }
    decodeLocalPicture(false);
}

void MediaItemView::lookAgain()
{
    if (m_content != MediaItemPresentation::Content::localPicture || shows() != Shows::failure)
        return;
    // The failure stays on show until a picture replaces it: no spinner
    // comes and goes at every build of the note.
    decodeLocalPicture(true);
}

void MediaItemView::decodeLocalPicture(bool onlyAPicture)
{
    const QString wanted = m_context.vaultURL().toString() + QLatin1Char('\n') + m_reference;
    if (!m_localDecode.isFinished() && m_localDecodeOf == wanted)
        return;
    stopLocalDecode();
    m_localDecodeOf = wanted;
    const int generation = ++m_localGeneration;
    m_localDecode = cachedImageLater(m_reference, m_context.vaultURL());
    m_localDecode.then(this, [this, generation, onlyAPicture](const ImageDecoder::Result &decoded) {
        if (generation != m_localGeneration || m_content != MediaItemPresentation::Content::localPicture
            || (onlyAPicture && decoded.image.isNull()))
            return;
        showLocalPhase(decoded);
        if (QWidget *child = shown())
            child->show();
        updateGeometry();
        resizeEvent(nullptr);
    });
}

void MediaItemView::stopLocalDecode()
{
    ImageDecoder::stopWanting(m_localDecode);
    m_localDecodeOf.clear();
}

void MediaItemView::showFailure(const QString &why)
{
    const QString text = why.isEmpty() ? imageFailure : QStringLiteral("%1: %2").arg(imageFailure, why);
    if (m_failure && m_failure->text() != text) {
        delete m_failure;
        m_failure = nullptr;
    }
    clearShown(m_failure);
    if (!m_failure) {
        m_failure = new MediaFailureLabel(m_context, imageFailureSymbol, text, this);
        // Cut to the line's width: whole in its tip.
        m_failure->setToolTip(PlainToolTip::text(text));
    }
}

void MediaItemView::showLocalPhase(const ImageDecoder::Result &decoded)
{
    if (decoded.image.isNull()) {
        // Not remembered: the next update looks at the file again.
        showFailure(decoded.failure);
        return;
    }
    const QImage &image = decoded.image;
    clearShown(m_picture);
    if (!m_picture) {
        m_picture = new MediaPictureView(m_context, this);
        connect(m_picture, &MediaPictureView::clicked, this, &MediaItemView::copyPicture);
    }
    m_picture->setPicture(image, MediaItemPresentation::caption(m_reference), QStringLiteral("Image: ") + m_item.content);
}

void MediaItemView::showWebPicture()
{
    m_local = false;
    const QUrl url(m_reference);
    if (!m_loader || m_loader->url() != url) {
        delete m_loader;
        RemoteImageLoader::Limits limits;
        limits.timeout = std::chrono::milliseconds(m_context.timings().remoteMediaTimeoutMs);
        limits.bound = displayImageBound;
        m_loader = new RemoteImageLoader(url, limits, this);
        connect(m_loader, &RemoteImageLoader::finished, this, [this] {
            showLoaderPhase();
            if (QWidget *child = shown())
                child->show();
            updateGeometry();
            resizeEvent(nullptr);
        });
    }
    showLoaderPhase();
}

void MediaItemView::showLoaderPhase()
{
    switch (m_loader->phase()) {
    case RemoteImageLoader::Phase::loading:
        clearShown(m_spinner);
        if (!m_spinner) {
            m_spinner = new ProgressSpinner(spinnerSize, this);
            m_spinner->setColor(m_context.theme().color(Theme::secondary));
        }
        break;
    case RemoteImageLoader::Phase::failed:
        // A program that can make no web requests at all says so, and why,
        // where the picture would be: not only in the log.
        showFailure(m_loader->noWebRequests().isEmpty()
                        ? m_loader->failure()
                        : QStringLiteral("Web requests are unavailable: %1").arg(m_loader->noWebRequests()));
        break;
    case RemoteImageLoader::Phase::loaded:
        clearShown(m_picture);
        if (!m_picture) {
            m_picture = new MediaPictureView(m_context, this);
            connect(m_picture, &MediaPictureView::clicked, this, &MediaItemView::copyPicture);
        }
        // A web picture has no caption and no hover.
        m_picture->setPicture(m_loader->image(), std::nullopt, QStringLiteral("Image: ") + m_item.content);
        break;
    }
}


QWidget *MediaItemView::shown() const
{
    for (QWidget *view : std::initializer_list<QWidget *>{m_picture, m_video, m_placeholder, m_failure, m_spinner}) {
        if (view)
            return view;
    }
    return nullptr;
}

MediaItemView::Shows MediaItemView::shows() const
{
    if (m_video) {
        switch (m_video->shows()) {
        case MediaItemPresentation::Video::placeholder:
            return Shows::placeholder;
        case MediaItemPresentation::Video::failure:
            return Shows::failure;
        case MediaItemPresentation::Video::player:
            return Shows::player;
        }
    }
    if (m_picture)
        return Shows::picture;
    if (m_placeholder)
        return Shows::placeholder;
    if (m_spinner)
        return Shows::progress;
    return Shows::failure;
}

QString MediaItemView::showsName(Shows shows)
{
    switch (shows) {
    case Shows::picture:
        return QStringLiteral("picture");
    case Shows::progress:
        return QStringLiteral("progress");
    case Shows::failure:
        return QStringLiteral("failure");
    case Shows::player:
        return QStringLiteral("player");
    case Shows::placeholder:
        return QStringLiteral("placeholder");
    }
    return {};
}

std::optional<QString> MediaItemView::caption() const
{
    if (m_video)
        return m_video->caption();
    return m_picture ? m_picture->caption() : std::nullopt;
}

// Where the shown view gets room of its own: the spinner and a web
// failure sit inside the loader's padding; the rest pad themselves.
int MediaItemView::padding() const
{
    if (m_spinner || (m_failure && m_content == MediaItemPresentation::Content::webPicture))
        return webPadding;
    return 0;
}

int MediaItemView::heightForWidth(int width) const
{
    QWidget *child = shown();
    if (!child)
        return 0;
    const int height = child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
    return height + 2 * padding();
}

QSize MediaItemView::sizeHint() const
{
    const int width = this->width() > 1 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

QSize MediaItemView::minimumSizeHint() const { return QSize(0, heightForWidth(std::max(width(), 1))); }

void MediaItemView::resizeEvent(QResizeEvent *)
{
    QWidget *child = shown();
    if (!child)
        return;
    const int pad = padding();
    if (child == m_spinner) {
        const QSize size = m_spinner->sizeHint();
        child->setGeometry((width() - size.width()) / 2, pad, size.width(), size.height());
        return;
    }
    child->setGeometry(0, pad, width(), std::max(0, height() - 2 * pad));
}

bool MediaItemView::event(QEvent *event)
{
    // The shown view is in no layout: when it wants another height (a
    // caption comes or goes), the request goes on to whoever places this
    // view.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        resizeEvent(nullptr);
    }
    return QWidget::event(event);
}

void MediaItemView::mousePressEvent(QMouseEvent *event) { event->accept(); }

void MediaItemView::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }

void MediaItemView::copyPicture()
{
    if (!m_picture)
        return;
    Pasteboard &pasteboard = m_context.pasteboard();
    pasteboard.clearContents();
    // The source names the file without the window's vault: the media
    // library's active one.
    const QString line =
        CopyBuilder::mediaCopyLine(m_item.content, resolveImageSource(m_reference), m_context.copyFormat());
    pasteboard.setString(line);
    m_picture->flash();
    if (!m_local)
        return;

    // The file's picture at up to copyBound (the shown one is drawn smaller)
    // is decoded and encoded on the decoder's threads, and joins the copy
    // when ready; the shown picture stands in when the file no longer
    // decodes.
    const QString path = expandedHomePath(resolveMediaPath(m_reference, m_context.vaultURL()));
    QtConcurrent::run(ImageDecoder::pool(), [path, shown = m_picture->picture()] {
        CopiedPicture copied{ImageDecoder::decodeFile(path, copyBound).image, {}};
        if (copied.image.isNull())
            copied.image = shown;
        QBuffer buffer(&copied.tiff);
        buffer.open(QIODevice::WriteOnly);
        if (copied.image.isNull() || !QImageWriter(&buffer, "tiff").write(copied.image))
            copied.tiff.clear();
        return copied;
    }).then(this, [this, line](const CopiedPicture &copied) {
        Pasteboard &pasteboard = m_context.pasteboard();
        // Something else was copied meanwhile: the clipboard is no longer
        // this copy's to add to.
        if (pasteboard.data(QStringLiteral("text/plain")) != line.toUtf8())
            return;
        if (!copied.tiff.isEmpty())
            pasteboard.setData(QStringLiteral("image/tiff"), copied.tiff);
        if (!copied.image.isNull())
            pasteboard.setImage(copied.image);
    });
}

} // namespace tessaly

#include "moc_MediaItemView.cpp"

#include "PanelDrop.h"

#include "QuickCaptureService.h"

#include "media/ImageDecoder.h"
#include "media/MediaError.h"
#include "media/MediaExtensions.h"
#include "media/MediaLibrary.h"
#include "media/MediaStore.h"
#include "platform/Logging.h"
#include "platform/Utf8.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace tessaly {

namespace {

const QString pngExtension = QStringLiteral("png");

// The image formats a drop may carry, in the order they are tried.
const char *const imageFormats[] = {"image/png", "image/tiff", "application/x-qt-image"};

QImage droppedImage(const QMimeData &data, const char *format)
{
    const QString mimeType = QString::fromLatin1(format);
    if (!data.hasFormat(mimeType))
        return {};
    const QByteArray bytes = data.data(mimeType);
    if (!bytes.isEmpty())
        return ImageDecoder::decodeBytes(bytes, {}).image;
    // Qt's own image type is carried as a value, not as bytes.
    if (mimeType == QLatin1String("application/x-qt-image"))
        return qvariant_cast<QImage>(data.imageData());
    return {};
}

QString storePng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        throw MediaError(QStringLiteral("Failed to convert image data to PNG"));
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    return QStringLiteral("media/") + storeNewMediaFile(buffer, mediaDirectory(), pngExtension);
}

} // namespace

QString saveImageData(const QByteArray &data)
{
    return storePng(ImageDecoder::decodeBytes(data, {}).image);
}

QString droppedText(const QMimeData &data)
{
    for (const QString &format : {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")}) {
        if (!data.hasFormat(format))
            continue;
        if (std::optional<QString> text = Utf8::decode(data.data(format)))
            return *std::move(text);
    }
    return {};
}

bool performPanelDrop(const QMimeData &data, QuickCaptureService &service)
{
    if (!service.targetNoteId())
        return false;

    QList<QUrl> mediaFiles;
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile() && mediaExtensions().contains(QFileInfo(url.toLocalFile()).suffix().toLower()))
            mediaFiles.push_back(url);
    }
    if (!mediaFiles.isEmpty()) {
        for (const QUrl &file : mediaFiles) {
            QString reference;
            try {
                reference = copyMedia(file);
            } catch (const MediaError &error) {
                qCCritical(log::quickCaptureDrop, "copyMedia failed: %s", error.what());
                continue;
            }
            service.captureMedia(reference);
        }
        return true;
    }

    QImage image;
    bool carriesImage = false;
    for (const char *format : imageFormats) {
        carriesImage = carriesImage || data.hasFormat(QString::fromLatin1(format));
        image = droppedImage(data, format);
        if (!image.isNull())
            break;
    }
    if (carriesImage) {
        try {
            service.captureMedia(storePng(image));
            return true;
        } catch (const MediaError &error) {
            qCCritical(log::quickCaptureDrop, "saveImageData failed: %s", error.what());
        }
    }

    const QString text = droppedText(data);
    if (text.isEmpty())
        return false;
    service.capture(text);
    return true;
}

bool performTypeDrop(const QMimeData &data, const QString &prefix, QuickCaptureService &service)
{
    if (!service.targetNoteId())
        return false;
    service.captureWithPrefix(droppedText(data), prefix);
    return true;
}

} // namespace tessaly

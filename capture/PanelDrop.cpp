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
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace tessaly {

namespace {

const QString pngExtension = QStringLiteral("png");

// The encoded forms a drop may carry a picture in, in the order they are
// tried. Qt's own image type comes last: from another program it is the
// bytes of one of the picture formats Qt reads (decoded here, within the
// decoder's bounds); only a picture handed over inside this program comes as
// an image already decoded.
const char *const encodedFormats[] = {"image/png", "image/tiff", "application/x-qt-image"};
const QString qtImageFormat = QStringLiteral("application/x-qt-image");

// A dropped picture as the drop gave it: its bytes, or an image already
// decoded.
struct DroppedPicture {
    QByteArray bytes;
    QImage image;
};

// The drop's picture, read without decoding it. Asking Qt for the drop's
// image value (QMimeData::imageData()) would have the platform decode
// whatever bytes the other program offers, with no bound: only when no
// encoded bytes came is that value taken, and then it is an image this
// program made already.
std::optional<DroppedPicture> droppedPicture(const QMimeData &data)
{
    bool carries = false;
    for (const char *format : encodedFormats) {
        const QString mimeType = QString::fromLatin1(format);
        if (!data.hasFormat(mimeType))
            continue;
        carries = true;
        QByteArray bytes = data.data(mimeType);
        if (!bytes.isEmpty())
            return DroppedPicture{std::move(bytes), {}};
    }
    if (!carries)
        return std::nullopt;
    return DroppedPicture{{}, qvariant_cast<QImage>(data.imageData())};
}

// The picture as a new PNG file in `folder`; its reference, or throws
// MediaError. Runs off the window's thread: decoding and encoding a large
// picture takes seconds.
QString storePng(const DroppedPicture &picture, const QString &folder)
{
    QImage image = picture.image;
    if (!picture.bytes.isEmpty()) {
        ImageDecoder::Result decoded = ImageDecoder::decodeBytes(picture.bytes, {});
        if (decoded.image.isNull())
            throw MediaError(decoded.failure);
        image = std::move(decoded.image);
    } else {
        // Decoded already, but encoding it costs as decoding would: the same
        // bounds hold.
        const ImageDecoder::Limits limits;
        if (qint64(image.width()) * image.height() > limits.maxPixels || image.sizeInBytes() > limits.maxBytes)
            throw MediaError(QStringLiteral("The picture has %1 x %2 pixels, more than %3")
                                 .arg(image.width())
                                 .arg(image.height())
                                 .arg(limits.maxPixels));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        throw MediaError(QStringLiteral("Failed to convert image data to PNG"));
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    return QStringLiteral("media/") + storeNewMediaFile(buffer, folder, pngExtension);
}

// What storing a dropped picture gave: its reference, or why not.
struct StoredPicture {
    QString reference;
    QString failure;
};

} // namespace

QString saveImageData(const QByteArray &data)
{
    return storePng({data, {}}, mediaDirectory());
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

    if (std::optional<DroppedPicture> picture = droppedPicture(data)) {
        // The place in line is taken now, in the target note now; the
        // picture is decoded, encoded and stored on the decoder's threads
        // (never those the window's painting waits on), and the window goes
        // on at once. A drop that also carries text gives the text in the
        // picture's place if the picture does not come.
        const std::optional<quint64> place = service.holdPlace();
        if (!place)
            return false;
        const QString text = droppedText(data);
        QPointer<QuickCaptureService> to(&service);
        QtConcurrent::run(ImageDecoder::pool(), [picture = *std::move(picture), folder = mediaDirectory()] {
            try {
                return StoredPicture{storePng(picture, folder), {}};
            } catch (const MediaError &error) {
                return StoredPicture{{}, error.message()};
            }
        }).then(&service, [to, place = *place, text](const StoredPicture &stored) {
            if (!to)
                return;
            if (!stored.reference.isEmpty()) {
                to->fillPlace(place, to->mediaLine(stored.reference));
                return;
            }
            qCCritical(log::quickCaptureDrop, "saveImageData failed: %s", qUtf8Printable(stored.failure));
            if (!text.isEmpty())
                to->fillPlace(place, text);
            else
                to->abandonPlace(place, QStringLiteral("The picture was not added. %1.").arg(stored.failure));
        });
        return true;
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

#include "PrintPictures.h"

#include "documents/PreviewStyle.h"
#include "media/ImageDecoder.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace tessaly {

namespace {

// The bytes of a data URL ("data:image/png;base64,…"); empty for any other.
QByteArray dataUrlBytes(const QString &reference)
{
    if (!reference.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return {};
    const qsizetype comma = reference.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    const QByteArray payload = reference.mid(comma + 1).toLatin1();
    if (reference.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload));
    return QByteArray::fromPercentEncoding(payload);
}

} // namespace

QSize PrintPictures::boundFor(qreal textWidth)
{
    // A page's text is some 6.5 inches wide; without a width, that.
    const int side = int(std::ceil((textWidth > 0 ? textWidth : 624) * 300 / 96));
    return {side, side * 2};
}

PrintPictures PrintPictures::decode(const QString &pageHTML, QSize bound)
{
    // The renderer writes each source in double quotes, escaped for HTML.
    static const QRegularExpression image(QStringLiteral("<img\\b[^>]*\\bsrc=\"([^\"]*)\""),
                                          QRegularExpression::CaseInsensitiveOption);
    PrintPictures pictures;
    for (auto match = image.globalMatch(pageHTML); match.hasNext();) {
        QString reference = match.next().captured(1);
        reference.replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        const QUrl url(reference);
        if (pictures.m_pictures.contains(url))
            continue;
        ImageDecoder::Result decoded;
        if (url.isLocalFile())
            decoded = ImageDecoder::decodeFile(url.toLocalFile(), bound);
        else if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
            decoded = ImageDecoder::decodeBytes(dataUrlBytes(reference), bound);
        else
            continue; // the printed document loads nothing from elsewhere
        // The symbol is drawn when the document asks, on its own thread.
        pictures.m_pictures.insert(url, decoded.image);
    }
    return pictures;
}

QFuture<PrintPictures> PrintPictures::decodeLater(const QString &pageHTML, QSize bound)
{
    return QtConcurrent::run(ImageDecoder::pool(), [pageHTML, bound] { return decode(pageHTML, bound); });
}

QImage PrintPictures::picture(const QUrl &url) const
{
    const auto found = m_pictures.constFind(url);
    if (found == m_pictures.cend())
        return {};
    return found->isNull() ? failureSymbol() : *found;
}

QImage PrintPictures::failureSymbol()
{
    return PreviewStyle::symbol(QStringLiteral("photo.badge.exclamationmark"), QColor(0x8e, 0x8e, 0x93), 48);
}

} // namespace tessaly

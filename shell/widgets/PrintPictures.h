#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

namespace tessaly {

// The pictures of a print page, decoded before the page is laid out.
// Left to itself, QTextDocument would read and decode each picture the page
// names while it lays the page out, with no bound on what a picture's header
// declares, on the window's thread. Here every local file and inline data
// picture of the page's image elements goes through ImageDecoder, no larger
// than `bound` (the printed text's width at print resolution); a picture it
// refuses, or that does not decode, is printed as the failure symbol.
//
// decode() runs on the caller's thread and is safe from any thread;
// decodeLater() runs it on the decoder's threads (ImageDecoder::pool()).
class PrintPictures {
public:
    // The most pixels a printed picture is decoded at, for a text
    // `textWidth` CSS pixels wide: 300 dots to the inch.
    static QSize boundFor(qreal textWidth);

    static PrintPictures decode(const QString &pageHTML, QSize bound);
    static QFuture<PrintPictures> decodeLater(const QString &pageHTML, QSize bound);

    // What the page shows for the picture at `url`: the decoded picture, the
    // failure symbol for one the page names that did not decode, a null
    // image for a name the page does not hold.
    QImage picture(const QUrl &url) const;

    // The failure symbol printed for a picture that is not. Window's thread
    // only, as drawing the symbol is.
    static QImage failureSymbol();

private:
    // Each picture the page names; a null image for one that did not
    // decode.
    QHash<QUrl, QImage> m_pictures;
};

} // namespace tessaly

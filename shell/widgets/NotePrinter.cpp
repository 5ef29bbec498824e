#include "NotePrinter.h"

#include "PrintPictures.h"
#include "PrintableHtml.h"

#include "export/PrintPage.h"
#include "themes/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>

namespace tessaly {

namespace {

// Resources of the page: local files and data URLs only. QTextDocument
// runs no script; refusing every other scheme keeps it off the network too.
// Its pictures are those decoded before, within their bound, never decoded
// by the document itself.
class OfflineDocument : public QTextDocument {
public:
    explicit OfflineDocument(const PrintPictures &pictures) : m_pictures(pictures) {}

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type == QTextDocument::ImageResource) {
            const QImage picture = m_pictures.picture(name);
            return picture.isNull() ? QVariant() : QVariant(picture);
        }
        const QString scheme = name.scheme().toLower();
        if (!scheme.isEmpty() && scheme != QLatin1String("file") && scheme != QLatin1String("data")
            && scheme != QLatin1String("qrc"))
            return {};
        return QTextDocument::loadResource(type, name);
    }

private:
    const PrintPictures &m_pictures;
};

QString cssHex(const QColor &color)
{
    const QColor srgb = color.toRgb();
    if (!srgb.isValid())
        return QStringLiteral("#000000");
    return PrintPage::hexColor(srgb.redF(), srgb.greenF(), srgb.blueF());
}

void setMargins(QPrinter &printer)
{
    printer.setPageMargins(QMarginsF(NotePrinter::marginPoints, NotePrinter::marginPoints, NotePrinter::marginPoints,
                                     NotePrinter::marginPoints),
                           QPageLayout::Point);
}

} // namespace

QString NotePrinter::page(const QString &bodyHTML, const QString &title, const Theme &theme)
{
    return PrintPage::buildHTML(bodyHTML, title, cssHex(theme.color(Theme::heading)),
                                cssHex(theme.color(Theme::linkColor)));
}

qreal NotePrinter::textWidth(const QPrinter &printer)
{
    // In CSS pixels, 96 to the inch.
    return printer.pageLayout().paintRect(QPageLayout::Point).width() * 96 / 72;
}

void NotePrinter::printOn(const QString &pageHTML, const PrintPictures &pictures, QPrinter &printer)
{
    // QTextDocument::print would lay a copy of the page out with margins of
    // its own, 2 cm inside the printer's, and number the pages. Laid out
    // here for the printer itself, the text fills the page inside the
    // printer's margins, at the sizes its points give, and nothing else is
    // printed.
    OfflineDocument document(pictures);
    document.documentLayout()->setPaintDevice(&printer);
    document.setHtml(PrintableHtml::forTextDocument(pageHTML, textWidth(printer), &pictures));
    document.setDocumentMargin(0);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    document.setPageSize(page.size());

    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const int pages = document.pageCount();
    for (int index = 0; index < pages; ++index) {
        if (index > 0)
            printer.newPage();
        // The painter's origin is the corner of the page's printable area.
        const QRectF shown(0, index * page.height(), page.width(), page.height());
        painter.save();
        painter.translate(0, -shown.top());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        // A line the layout moved to the next page (a picture too tall for
        // the rest of this one) starts on this page's bottom edge, where
        // QTextLayout still draws it, and the painter's clip is no exact cut
        // there: a row of its top came out at the foot of the page. The
        // lines drawn are those that start a device pixel above the edge;
        // the painter's clip still cuts a line taller than a page.
        context.clip = shown.adjusted(0, 0, 0, -1);
        // What the page's style leaves to the palette (list bullets) is
        // printed black on the white paper, whatever the desktop's palette.
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
}

void NotePrinter::print(const QString &pageHTML, QWidget *window)
{
    // A printer of its own: the default settings are copied, never changed.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    setMargins(*printer);
    auto *dialog = new QPrintDialog(printer.get(), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QDialog::accepted, dialog, [printer, pageHTML] {
        // The pictures are decoded on the thread pool; the page is printed
        // when they are, whatever became of the window meanwhile.
        PrintPictures::decodeLater(pageHTML, PrintPictures::boundFor(textWidth(*printer)))
            .then(QCoreApplication::instance(),
                  [printer, pageHTML](const PrintPictures &pictures) { printOn(pageHTML, pictures, *printer); });
    });
    dialog->open();
}

bool NotePrinter::printToPdf(const QString &pageHTML, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setMargins(printer);
    // No window waits on this road: the pictures are decoded here.
    printOn(pageHTML, PrintPictures::decode(pageHTML, PrintPictures::boundFor(textWidth(printer))), printer);
    return QFileInfo(path).isFile() && QFileInfo(path).size() > 0;
}

} // namespace tessaly

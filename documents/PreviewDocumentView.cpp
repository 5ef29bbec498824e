/*
 * Builds a scrollable column of widgets from a title and a list of items. The items go through
 * PreviewRowModel to become rows, and rowWidget() picks a widget for each. Nothing is updated in
 * place: new content or a palette change discards the whole document widget and rebuild() makes
 * another, so pointers to its children must not be kept. The two renderImage() overloads draw the
 * current document to an image, and both leave the view resized.
 */
#include "PreviewDocumentView.h"

#include "documents/PreviewBulletView.h"
#include "documents/PreviewCalloutView.h"
#include "documents/PreviewCodeView.h"
#include "documents/PreviewDivider.h"
#include "documents/PreviewHeadingView.h"
#include "documents/PreviewImagePlaceholder.h"
#include "documents/PreviewMathView.h"
#include "documents/PreviewNumberedView.h"
#include "documents/PreviewRowModel.h"
#include "documents/PreviewTaskView.h"
#include "documents/PreviewText.h"
#include "documents/PreviewTimerView.h"
#include "themes/TextStyles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tessaly {

PreviewDocumentView::PreviewDocumentView(const QString &title, const QList<ProcessedItem> &items,
                                         QWidget *parent)
    : QScrollArea(parent), m_title(title), m_items(items)
{
    setFrameShape(QFrame::NoFrame);
    // Lets the document follow the width of the viewport, so text wraps instead of needing the
    // horizontal bar that is turned off.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rebuild();
}

void PreviewDocumentView::setDocument(const QString &title, const QList<ProcessedItem> &items)
{
    m_title = title;
    m_items = items;
    // Read before the rebuild replaces the document. Setting it again afterwards is clamped to the
    // new range, so a shorter document ends at its own bottom.
    const int scrolled = verticalScrollBar()->value();
    rebuild();
    verticalScrollBar()->setValue(scrolled);
}

bool PreviewDocumentView::isDark() const
{
    // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
    return palette().color(QPalette::Window).lightness() < 128;
}

void PreviewDocumentView::setDark(bool dark)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Window, TextStyles::pageBackground(dark));
    colors.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    setPalette(colors); // rebuilds, through the palette change
}

void PreviewDocumentView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // rebuild() sets palettes itself; the flag keeps a palette change arriving meanwhile from
    // starting a second rebuild inside the first.
    if (event->type() == QEvent::PaletteChange && !m_rebuilding)
        rebuild();
}

// The widgets are created without a parent; the caller must put them in a layout, which adopts
// them.
QWidget *PreviewDocumentView::rowWidget(const PreviewRow &row)
{
    switch (row.kind) {
    case PreviewRow::Kind::heading:
        return new PreviewHeadingView(row);
    case PreviewRow::Kind::task:
        return new PreviewTaskView(row);
    case PreviewRow::Kind::callout:
        return new PreviewCalloutView(row);
    case PreviewRow::Kind::bullet:
        return new PreviewBulletView(row);
    case PreviewRow::Kind::numbered:
        return new PreviewNumberedView(row);
    case PreviewRow::Kind::code:
        return new PreviewCodeView(row);
    case PreviewRow::Kind::math:
        return new PreviewMathView(row);
    case PreviewRow::Kind::timer:
        return new PreviewTimerView(row);
    case PreviewRow::Kind::imagePlaceholder:
        return new PreviewImagePlaceholder(row);
    case PreviewRow::Kind::divider: {
        // The holder gives the rule its vertical room: 8 above, 1 for the line and 8 below, 17 in
        // all.
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(new PreviewDivider(row.accentColor));
        return holder;
    }
    case PreviewRow::Kind::plainText:
        break;
    }
    // Plain text leaves the switch to arrive here, as would a kind that no case names.
    return new PreviewText(row.content, TextStyles::font(15), row.textColor);
}

void PreviewDocumentView::rebuild()
{
    m_rebuilding = true;
    const bool dark = isDark();
    m_rows = PreviewRowModel::rows(m_items, dark);

    auto *document = new QWidget;
    document->setObjectName(QStringLiteral("previewDocument"));
    auto *layout = new QVBoxLayout(document);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);

    auto *title = new PreviewText(m_title, TextStyles::font(24, QFont::Bold),
                                  TextStyles::primaryText(dark));
    title->setObjectName(QStringLiteral("previewTitle"));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(title);
    layout->addSpacing(16);
    for (const PreviewRow &row : std::as_const(m_rows)) {
        // The layout's own spacing is 0, so the gap between rows comes from this value alone.
        layout->addSpacing(row.spacingAbove);
        layout->addWidget(rowWidget(row));
    }
    // Takes up the spare height when the document is shorter than the view, so the rows stay at
    // the top and are not spread out.
    layout->addStretch(1);

    QPalette page = document->palette();
    page.setColor(QPalette::Window, TextStyles::pageBackground(dark));
    document->setPalette(page);
    document->setAutoFillBackground(true);
    // The viewport gets the page colour as well as the document, so no other background shows
    // around it.
    viewport()->setPalette(page);
    viewport()->setAutoFillBackground(true);
    setWidget(document); // deletes the previous document
    m_rebuilding = false;
}

QImage PreviewDocumentView::renderImage(int width)
{
    // The image is the whole document, so no scroll bar may take width from
    // it; one would, whenever the view's earlier size was shorter than the
    // document.
    const Qt::ScrollBarPolicy scrollBarPolicy = verticalScrollBarPolicy();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget *document = widget();
    document->ensurePolished();
    document->layout()->activate();
    // The height for the width accounts for wrapped text, but is -1 when nothing in the layout
    // depends on width; the minimum height then decides.
    const int height = std::max(document->layout()->totalHeightForWidth(width),
                                document->layout()->totalMinimumSize().height());
    resize(width, height);
    document->resize(width, height);
    // The first activation served to measure; this one places the rows at the final size before
    // they are grabbed.
    document->layout()->activate();
    const QImage image = grab().toImage();
    setVerticalScrollBarPolicy(scrollBarPolicy);
    return image;
}

QImage PreviewDocumentView::renderImage(QSize size)
{
    resize(size);
    ensurePolished();
    // Layouts and the scroll bar settle over a few posted events; a shown
    // widget gets them all.
    const bool wasHidden = isHidden();
    if (wasHidden) {
        // Lets the widget count as shown, with the layout and events that brings, without a window
        // appearing on the screen.
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
    }
    // This also runs whatever else is queued in the application, so the caller must be ready for
    // other handlers to run during the call.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // Done after the events, once the scroll range has settled.
    verticalScrollBar()->setValue(0);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(TextStyles::pageBackground(isDark()));
    render(&image);
    if (wasHidden) {
        // Hidden before the attribute is cleared, so the window never turns up on the screen.
        hide();
        setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    return image;
}

} // namespace tessaly

#include "moc_PreviewDocumentView.cpp"

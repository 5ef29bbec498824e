/*
 * Fills a bare widget with the note's document view and passes the desktop's dark setting to it.
 */
#include "PreviewWindow.h"

#include "documents/PreviewDocumentView.h"
#include "platform/DesktopAppearance.h"

#include <QVBoxLayout>

namespace tessaly {

PreviewWindow::PreviewWindow(const QString &title, const QList<ProcessedItem> &items, DesktopAppearance &appearance,
                             QWidget *parent)
    : QWidget(parent), m_document(new PreviewDocumentView(title, items))
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the view this window's child, deleted with it.
    layout->addWidget(m_document);
    // Set here first, as the connection below brings only later changes.
    m_document->setDark(appearance.isDark());
    connect(&appearance, &DesktopAppearance::darkChanged, this,
            [this, &appearance] { m_document->setDark(appearance.isDark()); });
    resize(initialSize);
}

} // namespace tessaly

#include "moc_PreviewWindow.cpp"

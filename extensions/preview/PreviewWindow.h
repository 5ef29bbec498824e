#pragma once

#include "TessalyCore/ProcessedItem.h"

#include <QList>
#include <QWidget>

namespace tessaly {

class DesktopAppearance;
class PreviewDocumentView;

// The read-only window of one note file: the note's preview document,
// titled by the note, 600 x 400 at first and resizable (the document
// follows), light or dark as the desktop prefers and following its changes.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    PreviewWindow(const QString &title, const QList<ProcessedItem> &items, DesktopAppearance &appearance,
                  QWidget *parent = nullptr);

    PreviewDocumentView &document() const { return *m_document; }

    static constexpr QSize initialSize{600, 400};

private:
    PreviewDocumentView *m_document;
};

} // namespace tessaly

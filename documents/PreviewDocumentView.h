#pragma once

#include "documents/PreviewRow.h"

#include "TessalyCore/ProcessedItem.h"

#include <QImage>
#include <QList>
#include <QScrollArea>

namespace tessaly {

// A read-only picture of a whole note for file previews: the title, then one
// row per item in the order block grouping returns them. Light or dark
// follows the widget's palette, the one thing it reads from its
// surroundings; the rows are rebuilt whenever the palette changes.
class PreviewDocumentView : public QScrollArea {
    Q_OBJECT
public:
    PreviewDocumentView(const QString &title, const QList<ProcessedItem> &items,
                        QWidget *parent = nullptr);

    QString title() const { return m_title; }
    bool isDark() const;
    // Light or dark regardless of the surroundings: for a window that follows
    // the desktop's preference, and for images drawn offscreen.
    void setDark(bool dark);
    // Shows another note (or the same note changed), keeping the scroll
    // position as far as the new document allows.
    void setDocument(const QString &title, const QList<ProcessedItem> &items);
    // The rows as currently drawn.
    const QList<PreviewRow> &rows() const { return m_rows; }

    // The whole document laid out at the given width and drawn at its full
    // height, without showing a window.
    QImage renderImage(int width);
    // The view as a window of exactly this size shows it, scrolled to the
    // top, at a device pixel ratio of 1.
    QImage renderImage(QSize size);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    static QWidget *rowWidget(const PreviewRow &row);

    QString m_title;
    QList<ProcessedItem> m_items;
    QList<PreviewRow> m_rows;
    bool m_rebuilding = false;
};

} // namespace tessaly

#pragma once

#include "documents/PreviewRow.h"

#include <QFont>
#include <QWidget>

namespace tessaly {

// A bullet row: the glyph of its indent level, then the text, inset by 16 per level.
class PreviewBulletView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewBulletView(const PreviewRow &row, QWidget *parent = nullptr);

protected:
    // The list layout with another marker font (numbered rows).
    PreviewBulletView(const PreviewRow &row, const QFont &markerFont, QWidget *parent);
};

} // namespace tessaly

#pragma once

#include "documents/PreviewRow.h"

#include <QWidget>

namespace tessaly {

// A media row: the photo symbol and the media reference as typed; no image is loaded.
class PreviewImagePlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit PreviewImagePlaceholder(const PreviewRow &row, QWidget *parent = nullptr);
};

} // namespace tessaly

#pragma once

#include "documents/PreviewRow.h"

#include <QWidget>

namespace tessaly {

// A task row: an open circle, or a green check with the text struck through.
class PreviewTaskView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewTaskView(const PreviewRow &row, QWidget *parent = nullptr);
};

} // namespace tessaly

#pragma once

#include "documents/PreviewRow.h"

#include <QWidget>

namespace tessaly {

// A heading row: the text in the title2 style, semibold, with a rule below.
class PreviewHeadingView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewHeadingView(const PreviewRow &row, QWidget *parent = nullptr);
};

} // namespace tessaly

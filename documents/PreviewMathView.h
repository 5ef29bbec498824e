#pragma once

#include "documents/PreviewRow.h"

#include <QLabel>

namespace tessaly {

// A math line: the expression in the secondary colour and its result in bold.
class PreviewMathView : public QLabel {
    Q_OBJECT
public:
    explicit PreviewMathView(const PreviewRow &row, QWidget *parent = nullptr);
};

} // namespace tessaly

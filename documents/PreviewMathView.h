#pragma once

#include "chrome/WrappedTextLabel.h"
#include "documents/PreviewRow.h"

namespace tessaly {

// A math line: the expression in the secondary colour and its result in bold.
class PreviewMathView : public WrappedTextLabel {
    Q_OBJECT
public:
    explicit PreviewMathView(const PreviewRow &row, QWidget *parent = nullptr);
};

} // namespace tessaly

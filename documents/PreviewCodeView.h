#pragma once

#include "documents/PreviewCard.h"
#include "documents/PreviewRow.h"

namespace tessaly {

// One line of code or of a table, in the monospaced font on the code background.
class PreviewCodeView : public PreviewCard {
    Q_OBJECT
public:
    explicit PreviewCodeView(const PreviewRow &row, QWidget *parent = nullptr);
};

} // namespace tessaly

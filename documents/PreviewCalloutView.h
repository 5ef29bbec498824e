#pragma once

#include "documents/PreviewCard.h"
#include "documents/PreviewRow.h"

namespace tessaly {

// A highlight, question or quotation row: a tinted card with the callout's
// symbol and name above the text.
class PreviewCalloutView : public PreviewCard {
    Q_OBJECT
public:
    explicit PreviewCalloutView(const PreviewRow &row, QWidget *parent = nullptr);
};

} // namespace tessaly

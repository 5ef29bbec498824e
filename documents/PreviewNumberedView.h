#pragma once

#include "documents/PreviewBulletView.h"

namespace tessaly {

// A numbered row: the list layout with its number ("3.") in place of the
// glyph, in fixed-width digits so that the numbers of a list line up.
class PreviewNumberedView : public PreviewBulletView {
    Q_OBJECT
public:
    explicit PreviewNumberedView(const PreviewRow &row, QWidget *parent = nullptr);
};

} // namespace tessaly

#pragma once

#include "LineItemView.h"

namespace tessaly {

// One bullet: a filled circle at the first level, an outlined circle at the
// second and a small square deeper, in the tertiary colour, indented 20 per
// level. Reads as its text.
class BulletItemView : public LineItemView {
    Q_OBJECT
public:
    static constexpr int indentStep = 20;

    BulletItemView(ItemViewContext &context, QWidget *parent = nullptr);

    void setItem(const NoteItem &item);
    ItemGlyph *glyph() const { return m_glyph; }

protected:
    void refresh() override;

private:
    ItemGlyph *m_glyph;
};

} // namespace tessaly

#pragma once

#include "LineItemView.h"

namespace tessaly {

// One numbered line: its number and a full stop in the tertiary colour, in
// the rendered font, indented 20 per level. Reads as "7. " and its text.
// Qt 6.4 cannot ask a font for tabular digits, so numbers use the font's
// own.
class NumberedItemView : public LineItemView {
    Q_OBJECT
public:
    static constexpr int indentStep = 20;

    NumberedItemView(ItemViewContext &context, QWidget *parent = nullptr);

    void setItem(const NoteItem &item, qint64 displayNumber);
    qint64 displayNumber() const { return m_number; }
    ItemGlyph *glyph() const { return m_glyph; }

protected:
    void refresh() override;

private:
    ItemGlyph *m_glyph;
    qint64 m_number = 0;
};

} // namespace tessaly

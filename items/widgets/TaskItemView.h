#pragma once

#include "LineItemView.h"

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace tessaly {

// One task: an empty circle in the task colour, or once done a filled
// check circle in the success colour with the text struck through in the
// secondary colour and the whole row at 45 %. Tasks are never indented.
// Reads as one element: "Task: " and the text, valued "Completed" or
// "Pending".
class TaskItemView : public LineItemView {
    Q_OBJECT
public:
    static constexpr double completedOpacity = 0.45;
    static constexpr int fadeMs = 200;

    TaskItemView(ItemViewContext &context, QWidget *parent = nullptr);

    void setItem(const NoteItem &item);
    ItemGlyph *glyph() const { return m_glyph; }
    // The opacity the row rests at (it may still be fading there).
    double restingOpacity() const;

protected:
    void refresh() override;

private:
    ItemGlyph *m_glyph;
    QGraphicsOpacityEffect *m_opacity;
    QPropertyAnimation *m_fade;
    std::optional<bool> m_shownCompleted;
};

} // namespace tessaly

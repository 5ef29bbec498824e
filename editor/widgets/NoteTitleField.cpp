/*
 * Configures the inherited text field once, at construction, with backgrounds left unfilled on
 * both widget and viewport and a placeholder computed at that moment.
 */
#include "editor/widgets/NoteTitleField.h"

#include "browser/DefaultNoteTitle.h"

namespace tessaly {

NoteTitleField::NoteTitleField(QWidget *parent)
    : DrawnTextField(parent)
{
    setWordWrap(true);
    setInkRoom(inkRoom);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setPlaceholderText(defaultNoteTitle());
    setAccessibleName(tr("Note title"));
}

} // namespace tessaly

#include "moc_NoteTitleField.cpp"

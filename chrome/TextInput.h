#pragma once

class QWidget;

namespace tessaly {

// Whether the widget is one the user types text into: a line or text edit,
// a spin box, an editable combo box. Such a widget keeps the keys it edits
// with (Escape ends its editing, Ctrl+Backspace deletes a word).
bool isTextInput(const QWidget *widget);

} // namespace tessaly

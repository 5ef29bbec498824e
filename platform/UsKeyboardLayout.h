#pragma once

#include "platform/KeyboardLayout.h"

namespace tessaly {

// The US layout, built in: what xkb's "us" keymap gives at the first level
// (no modifiers, Num Lock off), so that it answers like the X11 layout would
// on a US keyboard.
class UsKeyboardLayout : public KeyboardLayout {
public:
    std::optional<QString> character(quint16 keyCode) const override;
};

} // namespace tessaly

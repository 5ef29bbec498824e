#pragma once

#include "platform/KeyboardLayout.h"

#include <memory>

namespace tessaly {

// A keyboard layout read through xkbcommon: either the X server's keymap,
// kept up to date with the server's layout switches, or a layout built from
// xkb names (tests, and a fixed layout wherever one is wanted).
class XkbKeyboardLayout : public KeyboardLayout {
public:
    ~XkbKeyboardLayout() override;

    // The keymap the X server uses for the core keyboard, or nullptr when no
    // display can be reached or it lacks the XKB extension.
    static std::unique_ptr<XkbKeyboardLayout> fromX11();
    // The keymap of an xkb layout name such as "fr", with an optional
    // variant; nullptr when xkb does not know it. The first group is used.
    static std::unique_ptr<XkbKeyboardLayout> fromNames(const QString &layout, const QString &variant = {});

    // Installs the X server's keymap as the session's layout when the
    // application runs on X11; elsewhere the US layout stays.
    static void installForSession();

    std::optional<QString> character(quint16 keyCode) const override;

private:
    struct Private;
    explicit XkbKeyboardLayout(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace tessaly

#include "KeyboardLayout.h"

#include "UsKeyboardLayout.h"
#include "XkbKeyboardLayout.h"

#include <QGuiApplication>

#include <atomic>
#include <memory>

namespace tessaly {

namespace {

std::atomic<const KeyboardLayout *> testingLayout{nullptr};

std::unique_ptr<KeyboardLayout> sessionLayout()
{
    const auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (gui && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto x11 = XkbKeyboardLayout::fromX11())
            return x11;
    }
    return std::make_unique<UsKeyboardLayout>();
}

} // namespace

const KeyboardLayout &KeyboardLayout::current()
{
    if (const KeyboardLayout *layout = testingLayout.load())
        return *layout;
    static const std::unique_ptr<KeyboardLayout> session = sessionLayout();
    return *session;
}

void KeyboardLayout::setCurrentForTesting(const KeyboardLayout *layout)
{
    testingLayout.store(layout);
}

} // namespace tessaly

#include "KeyboardLayout.h"

#include "UsKeyboardLayout.h"

#include <atomic>

namespace tessaly {

namespace {

std::atomic<const KeyboardLayout *> testingLayout{nullptr};
std::atomic<const KeyboardLayout *> installedLayout{nullptr};

} // namespace

const KeyboardLayout &KeyboardLayout::current()
{
    if (const KeyboardLayout *layout = testingLayout.load())
        return *layout;
    if (const KeyboardLayout *layout = installedLayout.load())
        return *layout;
    static const UsKeyboardLayout us;
    return us;
}

void KeyboardLayout::installSessionLayout(std::unique_ptr<KeyboardLayout> layout)
{
    // A replaced layout is kept alive: a caller may still hold the reference
    // current() gave it. Layouts are installed once or twice per process.
    installedLayout.store(layout.release());
}

void KeyboardLayout::setCurrentForTesting(const KeyboardLayout *layout)
{
    testingLayout.store(layout);
}

} // namespace tessaly

#pragma once

namespace tessaly {

// The appearance the application draws its own controls in: the desktop's
// (system), or forced light or dark.
enum class Appearance { system, light, dark };

} // namespace tessaly

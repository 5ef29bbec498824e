#pragma once

#include <functional>

namespace tessaly {

class AppDatabase;
class DesktopMotion;
class QuickCaptureService;
class Settings;
class ThemeManager;
class URLActionHandler;
class Updater;

// The process-wide services every main window is built over. The
// application makes them once, before its first window, and keeps them
// until the last window is gone.
struct MainWindowServices {
    AppDatabase &database;
    Settings &settings;
    ThemeManager &themes;
    QuickCaptureService &capture;
    URLActionHandler &urlActions;
    Updater *updater = nullptr;
    // The desktop's "reduce motion" wish; none: animations on.
    const DesktopMotion *motion = nullptr;
    // Opens another main window (a URL action may ask for one).
    std::function<void()> openNewWindow = {};
};

} // namespace tessaly

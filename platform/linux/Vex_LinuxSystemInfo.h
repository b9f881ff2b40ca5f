// The system.getInfo keys that the Linux platform answers itself: the
// application's name, version and identifier, the desktop's appearance and
// accessibility settings, and the locale's country and language codes.
#pragma once

#include <string>

struct lua_State;

namespace Vex {

class MPlatform;

class LinuxSystemInfo {
public:
    // appName: the application's name (its folder's name); the locale
    // answers come from the platform's locale queries.
    LinuxSystemInfo(const MPlatform& platform, const std::string& appName);

    // Pushes exactly one value for any key (nil when unknown) and returns 1;
    // with a null state pushes nothing and returns 0.
    int Push(lua_State* L, const char* key) const;

    // Desktop settings: GTK_THEME ending in ":dark", or the GTK settings file
    // ($XDG_CONFIG_HOME or ~/.config, gtk-3.0/settings.ini) asking for the dark
    // theme; animations switched off there mean reduced motion.
    static bool IsDarkMode();
    static bool IsReduceMotion();

private:
    const MPlatform& fPlatform;
    std::string fAppName;
};

} // namespace Vex

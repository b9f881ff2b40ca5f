// The plug-in context of the Linux program: what the built-in plug-ins reach
// of the platform (its URL loader, reachability monitors, the system's
// connection status and the window's clipboard).
#pragma once

#include "Vex_PluginContext.h"

namespace Vex {

class LinuxPlatform;

class LinuxPluginContext : public PluginContext {
public:
    explicit LinuxPluginContext(const LinuxPlatform& platform) : fPlatform(platform) {}

    URLLoader* GetURLLoader() const override;
    Tavrin::PlatformReachability* CreateReachability(lua_State* L, const char* address) const override;
    void GetConnectionStatus(bool& isConnected, bool& isMobile) const override;
    // SDL2's clipboard when the program has a window; none headless.
    Tavrin::TextClipboard* GetTextClipboard() const override;

private:
    const LinuxPlatform& fPlatform;
};

} // namespace Vex

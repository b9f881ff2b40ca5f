// The context the platform hands to native plug-ins (TavrinLuaGetContext):
// the platform services that plug-ins built into the engine reach. Every
// operation answers "not available" by default.
#pragma once

struct lua_State;

namespace Tavrin {
class PlatformReachability;
class TextClipboard;
}

namespace Vex {

class URLLoader;

class PluginContext {
public:
    virtual ~PluginContext() = default;

    // The platform's URL loader, serviced on the main thread; null when none.
    virtual URLLoader* GetURLLoader() const { return nullptr; }
    // A started monitor of a host name or address reporting into L; null when
    // the platform has none.
    virtual Tavrin::PlatformReachability* CreateReachability(lua_State* L, const char* address) const
    {
        return nullptr;
    }
    // The system's own connection: a default route, and whether it is cellular.
    virtual void GetConnectionStatus(bool& isConnected, bool& isMobile) const
    {
        isConnected = false;
        isMobile = false;
    }
    // The system's text clipboard; null when there is none (the pasteboard
    // plug-in then keeps its own inside the process).
    virtual Tavrin::TextClipboard* GetTextClipboard() const { return nullptr; }
};

} // namespace Vex

// The network library (require "network"): the embedded chunk "network" with
// the user-facing functions and their argument checks, and this native half,
// which parses request parameters, starts connections over the platform's
// URL loader, cancels them and runs the reachability monitors.
#pragma once

#include "lua.h"

#include <map>
#include <memory>
#include <string>

namespace Vex {
class PluginContext;
}

namespace Tavrin {

class ConnectionManager;
class PlatformReachability;
struct NetworkRequestParameters;

class NetworkLibrary {
public:
    static const char kName[];
    static const char kMetatableName[];

    // The entry point's body.
    static int Open(lua_State* L);

    ~NetworkLibrary();

private:
    NetworkLibrary(const Vex::PluginContext* context);

    static NetworkLibrary* ToLibrary(lua_State* L);
    static int Finalizer(lua_State* L);
    static int ProcessSystemEvent(lua_State* L);
    static int ValueForKey(lua_State* L);

    static int request_native(lua_State* L);
    static int cancel(lua_State* L);
    static int getConnectionStatus(lua_State* L);
    static int setStatusListener(lua_State* L);

    // Parses the arguments of request_native; null after a failure (logged).
    static std::unique_ptr<NetworkRequestParameters> ParseParameters(lua_State* L);

    void CancelAll();
    void RemoveMonitors(lua_State* L);

private:
    const Vex::PluginContext* fContext;
    int fSystemListenerRef;
    std::map<std::string, PlatformReachability*> fMonitors;
    std::unique_ptr<ConnectionManager> fConnectionManager;
};

} // namespace Tavrin

extern "C" int luaopen_network(lua_State* L);

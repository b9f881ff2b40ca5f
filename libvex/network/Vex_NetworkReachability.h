// Reachability monitors of one host name or address. Two families sit on the
// platform's monitor component: Tavrin::PlatformReachability, kept by the
// network library for network.setStatusListener and reporting to one Lua
// listener, and Vex::NetworkReachability, returned by the platform's
// CreateReachability and reporting through network._dispatchStatus. Both
// answer false to every question unless the platform overrides them.
#pragma once

#include "Vex_Event.h"
#include "Vex_LuaContext.h"

#include "TavrinLua.h"

#include <string>

namespace Tavrin {

class PlatformReachability {
public:
    enum PlatformReachabilityType { kHostReachability = 1 };

    PlatformReachability(lua_State* L, PlatformReachabilityType type, const char* address);
    virtual ~PlatformReachability();

    PlatformReachability(const PlatformReachability&) = delete;
    PlatformReachability& operator=(const PlatformReachability&) = delete;

    virtual bool IsValid() const;
    virtual bool IsReachable() const;
    virtual bool IsConnectionRequired() const;
    virtual bool IsConnectionOnDemand() const;
    virtual bool IsInteractionRequired() const;
    virtual bool IsReachableViaCellular() const;
    virtual bool IsReachableViaWiFi() const;
    // Sends a "networkStatus" event to the listener (nothing without one).
    virtual void InvokeCallback() const;

    // Releases the current listener reference and keeps ref (null detaches).
    void SetListener(lua_State* L, TavrinLuaRef ref);
    bool HasListener() const { return fListener != nullptr; }

    const char* GetAddress() const { return fAddress.c_str(); }
    lua_State* GetLuaState() const { return fL; }

private:
    lua_State* fL;
    TavrinLuaRef fListener;
    std::string fAddress;
};

} // namespace Tavrin

namespace Vex {

class NetworkReachability {
public:
    NetworkReachability(const ValidityToken& token, lua_State* L, const char* address);
    virtual ~NetworkReachability();

    NetworkReachability(const NetworkReachability&) = delete;
    NetworkReachability& operator=(const NetworkReachability&) = delete;

    virtual bool IsValid() const;
    virtual bool IsReachable() const;
    virtual bool IsConnectionRequired() const;
    virtual bool IsConnectionOnDemand() const;
    virtual bool IsInteractionRequired() const;
    virtual bool IsReachableViaCellular() const;
    virtual bool IsReachableViaWiFi() const;

    // Dispatches a "networkStatus" event to the Runtime of the monitor's state
    // while that state lives.
    void Report() const;

    const char* GetAddress() const { return fAddress.c_str(); }

private:
    LuaStateHolder fHolder;
    std::string fAddress;
};

// "networkStatus" of an engine-side monitor: delivered to the Lua function
// network._dispatchStatus(address, event).
class NetworkStatusEvent : public LuaEvent {
public:
    static const char kName[];

    explicit NetworkStatusEvent(const NetworkReachability& monitor) : fMonitor(monitor) {}

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

private:
    const NetworkReachability& fMonitor;
};

// Sets the status fields of a "networkStatus" table at the top of the stack.
void SetNetworkStatusFields(lua_State* L, const char* address, bool reachable, bool connectionRequired,
                            bool onDemand, bool interactionRequired, bool cellular, bool wifi);

} // namespace Vex

/*
 * Reports the network status of a monitored address to Lua as a "networkStatus" event. The Tavrin
 * monitor builds the event on its own state and calls its one listener through a protected C
 * closure. The Vex monitor hands a NetworkStatusEvent to the Runtime, and that event calls
 * network._dispatchStatus with the address and the table. Both paths fill the table through
 * SetNetworkStatusFields and ask the virtual getters for the values, so a subclass that overrides
 * them changes what Lua sees.
 */
#include "Vex_NetworkReachability.h"

#include "Vex_Lua.h"
#include "Vex_Runtime.h"

#include "lua.h"

namespace Tavrin {

PlatformReachability::PlatformReachability(lua_State* L, PlatformReachabilityType, const char* address)
    : fL(L), fListener(nullptr), fAddress(address ? address : "")
{
}

PlatformReachability::~PlatformReachability()
{
    fListener = nullptr;
}

bool PlatformReachability::IsValid() const { return false; }
bool PlatformReachability::IsReachable() const { return false; }
bool PlatformReachability::IsConnectionRequired() const { return false; }
bool PlatformReachability::IsConnectionOnDemand() const { return false; }
bool PlatformReachability::IsInteractionRequired() const { return false; }
bool PlatformReachability::IsReachableViaCellular() const { return false; }
bool PlatformReachability::IsReachableViaWiFi() const { return false; }

void PlatformReachability::SetListener(lua_State* L, TavrinLuaRef ref)
{
    // The old reference is released before the new one replaces it, on the state passed in or,
    // when that is null, on the monitor's own.
    if (fListener) {
        TavrinLuaDeleteRef(L ? L : fL, fListener);
    }
    fListener = ref;
}

namespace {

// Runs inside the protected call made by InvokeCallback. The listener arrives as an upvalue, which
// leaves the event as the only argument on the stack.
int DispatchStatus(lua_State* L)
{
    TavrinLuaRef listener = (TavrinLuaRef)lua_touserdata(L, lua_upvalueindex(1));
    TavrinLuaDispatchEvent(L, listener, 0);
    return 0;
}

} // namespace

void PlatformReachability::InvokeCallback() const
{
    if (!fListener || !fL) {
        return;
    }
    lua_State* L = fL;
    const int top = lua_gettop(L);
    lua_pushlightuserdata(L, fListener);
    // The closure goes on the stack before the event, so that the event becomes its single
    // argument in DoCall. The light userdata becomes the upvalue and leaves the stack here.
    lua_pushcclosure(L, DispatchStatus, 1);
    TavrinLuaNewEvent(L, "networkStatus");
    Vex::SetNetworkStatusFields(L, fAddress.c_str(), IsReachable(), IsConnectionRequired(), IsConnectionOnDemand(),
                                IsInteractionRequired(), IsReachableViaCellular(), IsReachableViaWiFi());
    Vex::Lua::DoCall(L, 1, 0);
    lua_settop(L, top);
}

} // namespace Tavrin

namespace Vex {

// Expects the table at the top of the stack and leaves it there: each value is pushed above it,
// which puts the table at index -2 for lua_setfield.
void SetNetworkStatusFields(lua_State* L, const char* address, bool reachable, bool connectionRequired,
                            bool onDemand, bool interactionRequired, bool cellular, bool wifi)
{
    lua_pushstring(L, address ? address : "");
    lua_setfield(L, -2, "address");
    const struct {
        const char* key;
        bool value;
    } fields[] = {{"isReachable", reachable},           {"isConnectionRequired", connectionRequired},
                  {"isConnectionOnDemand", onDemand},   {"isInteractionRequired", interactionRequired},
                  {"isReachableViaCellular", cellular}, {"isReachableViaWiFi", wifi}};
    for (const auto& field : fields) {
        lua_pushboolean(L, field.value);
        lua_setfield(L, -2, field.key);
    }
}

NetworkReachability::NetworkReachability(const ValidityToken& token, lua_State* L, const char* address)
    : fHolder(token, L), fAddress(address ? address : "")
{
}

NetworkReachability::~NetworkReachability() = default;

bool NetworkReachability::IsValid() const { return false; }
bool NetworkReachability::IsReachable() const { return false; }
bool NetworkReachability::IsConnectionRequired() const { return false; }
bool NetworkReachability::IsConnectionOnDemand() const { return false; }
bool NetworkReachability::IsInteractionRequired() const { return false; }
bool NetworkReachability::IsReachableViaCellular() const { return false; }
bool NetworkReachability::IsReachableViaWiFi() const { return false; }

void NetworkReachability::Report() const
{
    lua_State* L = fHolder.GetLuaState();
    // The holder may give no state and a state may have no Runtime; in both cases the report is
    // dropped.
    Runtime* runtime = L ? LuaContext::GetRuntime(L) : nullptr;
    if (!runtime) {
        return;
    }
    NetworkStatusEvent event(*this);
    runtime->DispatchEvent(event);
}

const char NetworkStatusEvent::kName[] = "networkStatus";

int NetworkStatusEvent::Push(lua_State* L) const
{
    // The base class pushes the event table and returns how many values it pushed. With none there
    // is no table to fill, so the fields are set only for n > 0.
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetNetworkStatusFields(L, fMonitor.GetAddress(), fMonitor.IsReachable(), fMonitor.IsConnectionRequired(),
                               fMonitor.IsConnectionOnDemand(), fMonitor.IsInteractionRequired(),
                               fMonitor.IsReachableViaCellular(), fMonitor.IsReachableViaWiFi());
    }
    return n;
}

void NetworkStatusEvent::Dispatch(lua_State* L, Runtime&) const
{
    const int top = lua_gettop(L);
    lua_getglobal(L, "network");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "_dispatchStatus");
        if (lua_isfunction(L, -1)) {
            lua_pushstring(L, fMonitor.GetAddress());
            // The stack now holds the network table, the function and the address; Push adds the
            // event, which makes the two arguments. When the table, the function or the event is
            // missing, nothing is called and lua_settop clears the rest.
            if (Push(L) > 0) {
                LuaContext::DoCall(L, 2, 0);
            }
        }
    }
    lua_settop(L, top);
}

} // namespace Vex

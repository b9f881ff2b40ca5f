/*
 * Connects a Lua userdata to an engine object through a proxy that passes reads and writes to an
 * adapter. New boxes the proxy and anchors it in the registry; the creator then sets the adapter,
 * and until that happens the proxy answers nothing. The anchor holds off the collector, so
 * Finalize, which deletes the proxy, normally runs after Invalidate has released the reference or
 * when the state closes. Both pass through Detach, which tells the adapter and clears the object.
 */
#include "Vex_LuaUserdataProxy.h"

#include "Vex_Lua.h"
#include "Vex_Scene.h"
#include "Vex_String.h"
#include "Vex_StringHash.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <cstring>

namespace Vex {

const char LuaUserdataProxy::kMetatableName[] = "libvex/Vex_LuaUserdataProxy";

namespace {

void InvalidateQueuedProxy(LuaUserdataProxy* proxy, lua_State* L)
{
    if (proxy) {
        proxy->Invalidate(L);
    }
}

// "_properties": the JSON members of every key the adapter answers, without
// braces; nothing when no key yields a value.
int PushListing(const LuaUserdataProxy& proxy, lua_State* L)
{
    const MLuaUserdataAdapter* adapter = proxy.GetAdapter();
    int count = 0;
    const char* const* keys = adapter->Keys(count);
    static char sBuffer[10240];
    String listing;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const char* key = keys[i];
        if (!key || !*key || strchr(key, '#')) {
            continue;
        }
        const int top = lua_gettop(L);
        if (adapter->ValueForKey(proxy, L, key) > 0) {
            any = true;
            // Cleared first, so a value that writes no text leaves the buffer empty and adds
            // neither a member nor a comma.
            sBuffer[0] = '\0';
            TavrinLuaPropertyToJSON(L, -1, key, sBuffer, (int)sizeof sBuffer, 0);
            if (sBuffer[0]) {
                if (!listing.IsEmpty()) {
                    listing.Append(", ");
                }
                listing.Append(sBuffer);
            }
        }
        // Drops whatever the adapter pushed, so the stack does not grow with the number of keys.
        lua_settop(L, top);
    }
    // Not the same as an empty listing: values that produced no text still give an empty string
    // here, not nil.
    if (!any) {
        return 0;
    }
    lua_pushstring(L, listing.GetString() ? listing.GetString() : "");
    return 1;
}

} // namespace

void LuaUserdataProxy::Initialize(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"__index", Index},
        {"__newindex", NewIndex},
        {"__gc", Finalize},
        {nullptr, nullptr},
    };
    Lua::InitializeMetatable(L, kMetatableName, functions);
    Scene::SetProxyInvalidator(InvalidateQueuedProxy);
}

LuaUserdataProxy::LuaUserdataProxy(void* object) : fObject(object), fAdapter(nullptr), fRef(kNoRef) {}

LuaUserdataProxy::~LuaUserdataProxy() {}

LuaUserdataProxy* LuaUserdataProxy::New(lua_State* L, void* object)
{
    luaL_getmetatable(L, kMetatableName);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!registered) {
        Initialize(L);
    }
    LuaUserdataProxy* proxy = new LuaUserdataProxy(object);
    Lua::PushUserdata(L, proxy, kMetatableName);
    // luaL_ref pops the value it anchors, so it must follow the push with nothing left on the
    // stack in between.
    proxy->fRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return proxy;
}

LuaUserdataProxy* LuaUserdataProxy::ToProxy(lua_State* L, int index)
{
    return static_cast<LuaUserdataProxy*>(Lua::TestUserdata(L, index, kMetatableName));
}

LuaUserdataProxy* LuaUserdataProxy::CheckProxy(lua_State* L, int index, const MLuaUserdataAdapter* adapter,
                                               const char* expected)
{
    LuaUserdataProxy* proxy = ToProxy(L, index);
    // A detached proxy passes even when adapter is given, because Detach has cleared the field it
    // would be compared by. Callers must therefore expect a null GetUserdata().
    if (!proxy || (adapter && proxy->fObject && proxy->fAdapter != adapter)) {
        luaL_typerror(L, index, expected);
        return nullptr;
    }
    return proxy;
}

void LuaUserdataProxy::Push(lua_State* L) const
{
    if (fRef == kNoRef) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, fRef);
}

// The adapter is told before the fields are cleared, since it finds the object through the proxy.
// A second call finds both null and does nothing.
void LuaUserdataProxy::Detach()
{
    if (fObject && fAdapter) {
        fAdapter->WillFinalize(*this);
    }
    fObject = nullptr;
    fAdapter = nullptr;
}

void LuaUserdataProxy::Invalidate(lua_State* L)
{
    Detach();
    if (fRef != kNoRef) {
        // A null L skips the registry call and only forgets the number.
        if (L) {
            luaL_unref(L, LUA_REGISTRYINDEX, fRef);
        }
        fRef = kNoRef;
    }
}

int LuaUserdataProxy::Index(lua_State* L)
{
    LuaUserdataProxy* proxy = ToProxy(L, 1);
    const int keyType = lua_type(L, 2);
    if (!proxy || !proxy->fObject || !proxy->fAdapter || (keyType != LUA_TSTRING && keyType != LUA_TNUMBER)) {
        return 0;
    }
    // A number key is looked up by its text (a copy: the key stays a number).
    lua_pushvalue(L, 2);
    const char* key = lua_tostring(L, -1);
    const int base = lua_gettop(L);
    const int result = proxy->fAdapter->ValueForKey(*proxy, L, key);
    if (result > 0) {
        return result;
    }
    // Removes anything the adapter left behind but keeps the key copy at base, so key still points
    // to a live string. As the adapter was asked first, it can answer "_properties" itself.
    lua_settop(L, base);
    if (strcmp(key, "_properties") == 0) {
        return PushListing(*proxy, L);
    }
    return 0;
}

// Assignments to a detached proxy, or with a key that is neither string nor number, are ignored
// without an error. The adapter's result is not looked at either.
int LuaUserdataProxy::NewIndex(lua_State* L)
{
    LuaUserdataProxy* proxy = ToProxy(L, 1);
    if (!proxy || !proxy->fObject || !proxy->fAdapter) {
        return 0;
    }
    const int keyType = lua_type(L, 2);
    if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER) {
        return 0;
    }
    const char* key = lua_tostring(L, 2);
    proxy->fAdapter->SetValueForKey(*proxy, L, key, 3);
    return 0;
}

int LuaUserdataProxy::Finalize(lua_State* L)
{
    LuaUserdataProxy* proxy = static_cast<LuaUserdataProxy*>(Lua::CheckUserdata(L, 1, kMetatableName));
    if (!proxy) {
        return 0;
    }
    // The box must not lead to the deleted proxy if the value is revived.
    *static_cast<void**>(lua_touserdata(L, 1)) = nullptr;
    // The engine object may still be alive when the state closes, so it has to drop its pointer to
    // the proxy before the delete.
    proxy->Detach();
    proxy->fRef = kNoRef;
    delete proxy;
    return 0;
}

} // namespace Vex

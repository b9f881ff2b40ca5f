// The Lua face of an engine object that is not a display object (a paint, a
// shape path, effect data, a texture): a full userdata whose keys a stateless
// adapter of the object's type serves. The engine object owns its proxy and
// keeps the userdata alive through a registry reference until it dies; Lua
// may keep the userdata longer, but a detached proxy answers nothing.
#pragma once

#include "Vex_Allocator.h"

struct lua_State;

namespace Vex {

class LuaUserdataProxy;
class StringHash;

class MLuaUserdataAdapter {
public:
    // Pushes the value of key for the proxy's object; the count pushed, 0
    // when the key is not the adapter's.
    virtual int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const = 0;
    // Assigns the value at valueIndex to key.
    virtual bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const = 0;
    // The proxy lets go of its object: the object forgets its proxy.
    virtual void WillFinalize(LuaUserdataProxy& proxy) const = 0;
    // The adapter's key hash (built on first use, kept until exit).
    virtual const StringHash& Hash(lua_State* L) const = 0;
    // The key names of the hash as written, hidden ones ending in '#'.
    virtual const char* const* Keys(int& count) const = 0;

protected:
    virtual ~MLuaUserdataAdapter() = default;
};

class LuaUserdataProxy {
public:
    // Registry name of the userdata metatable.
    static const char kMetatableName[];  // "libvex/Vex_LuaUserdataProxy"
    // Registry reference meaning "none".
    static constexpr int kNoRef = -2;

    // Registers the metatable (once per state) and installs the scene's
    // invalidator of queued proxies.
    static void Initialize(lua_State* L);
    // A proxy of object with no adapter, its userdata anchored in the
    // registry; the stack is left as it was.
    static LuaUserdataProxy* New(lua_State* L, void* object);
    // The proxy in the userdata at index, null when the value is not a
    // userdata (no metatable check).
    static LuaUserdataProxy* ToProxy(lua_State* L, int index);
    // The proxy in the userdata at index, which must carry the proxy
    // metatable and, when adapter is given, be served by it; otherwise the
    // standard argument error naming expected.
    static LuaUserdataProxy* CheckProxy(lua_State* L, int index, const MLuaUserdataAdapter* adapter,
                                        const char* expected);

    virtual ~LuaUserdataProxy();

    LuaUserdataProxy(const LuaUserdataProxy&) = delete;
    LuaUserdataProxy& operator=(const LuaUserdataProxy&) = delete;

    // Pushes the userdata (nil when the reference was released).
    void Push(lua_State* L) const;
    // The adapter's WillFinalize (when both object and adapter exist), then
    // object and adapter are cleared.
    void Detach();
    // Detach, then the registry reference is released.
    void Invalidate(lua_State* L);

    void* GetUserdata() const { return fObject; }
    const MLuaUserdataAdapter* GetAdapter() const { return fAdapter; }
    void SetAdapter(const MLuaUserdataAdapter* adapter) { fAdapter = adapter; }
    int GetRef() const { return fRef; }

private:
    explicit LuaUserdataProxy(void* object);

    static int Index(lua_State* L);
    static int NewIndex(lua_State* L);
    static int Finalize(lua_State* L);

    void* fObject;
    const MLuaUserdataAdapter* fAdapter;
    int fRef;
};

} // namespace Vex

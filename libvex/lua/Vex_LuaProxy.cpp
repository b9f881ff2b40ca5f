/*
 * Ties Lua tables to engine objects. LuaProxy::New builds a table whose "_proxy" userdata holds
 * the record itself and gives it the metatable found in the "_proxy" field of the global Runtime.
 * ProxyIndex answers reads from the property table, the extension table and then "_class";
 * ProxyNewIndex offers writes to the extension, the property table and then a raw store. Both find
 * the record through GetProxy, which prefers the per-state cache filled by Initialize. Once
 * Invalidate or Finalize has cleared the object pointer, reads yield nothing and writes are
 * dropped. LuaProxyConstant serves reads from a property table with no engine object behind it.
 */
#include "Vex_LuaProxy.h"

#include "Vex_LuaContext.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

const char LuaProxy::kProxyMetatableName[] = "Proxy";
const char LuaProxy::kProxyConstantMetatableName[] = "ProxyConstant";

namespace {

const char kTableExpected[] =
    "ERROR: table expected. If this is a function call, you might have used '.' instead of ':'";

// True when the value at index is a full userdata with the named registry metatable.
bool HasMetatable(lua_State* L, int index, const char* name) {
    // lua_getmetatable pushes nothing when it fails, so this early return leaves the stack as it
    // was.
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) {
        return false;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, name);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

// True when the value at index is a proxy's userdata; the cached metatable
// answers at once, the registry by name otherwise.
bool IsProxyBox(lua_State* L, int index, const LuaProxy::StateCache* cache) {
    // Comparing addresses spares the registry lookup by name. A mismatch is not final: the lookup
    // below still decides.
    if (cache && cache->metatable && lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
        const bool same = lua_topointer(L, -1) == cache->metatable;
        lua_pop(L, 1);
        if (same) {
            return true;
        }
    }
    return HasMetatable(L, index, LuaProxy::kProxyMetatableName);
}

// Pushes the "_proxy" key.
void PushProxyKey(lua_State* L, const LuaProxy::StateCache* cache) {
    if (cache && cache->keyRef != LuaProxy::kNoRef) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cache->keyRef);
    } else {
        lua_pushliteral(L, "_proxy");
    }
}

// Makes a relative index absolute, so that later pushes do not shift its meaning: with 3 values on
// the stack, -1 becomes 3. Pseudo-indices such as the registry pass unchanged.
int AbsoluteIndex(lua_State* L, int index) {
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

} // namespace

// ----------------------------------------------------------------------------

namespace {

// The property tables records name by index: entry 0 stays null. Entries are
// only appended (under the mutex) and never change, so reads need no lock.
constexpr std::uint16_t kMaxProxyTables = 4096;
std::atomic<const LuaProxyVTable*> sProxyTables[kMaxProxyTables];
std::atomic<std::uint16_t> sProxyTableCount{1};
std::mutex sProxyTablesMutex;

// Returns 0 for "not found", which cannot clash with a real place because the search starts at 1.
std::uint16_t FindProxyTable(const LuaProxyVTable* table, std::uint16_t count)
{
    for (std::uint16_t i = 1; i < count; ++i) {
        if (sProxyTables[i].load(std::memory_order_acquire) == table) {
            return i;
        }
    }
    return 0;
}

} // namespace

// With 8-byte pointers the object takes 8 bytes, the reference 4 and the two table indices 2 each:
// exactly 16, so one more field would break this.
static_assert(sizeof(LuaProxy) <= 16, "a proxy's userdata holds the record");

std::uint16_t LuaProxy::IndexOfTable(const LuaProxyVTable* table)
{
    if (!table) {
        return 0;
    }
    if (std::uint16_t index = FindProxyTable(table, sProxyTableCount.load(std::memory_order_acquire))) {
        return index;
    }
    std::lock_guard<std::mutex> lock(sProxyTablesMutex);
    // Another thread may have added the table between the first search and the lock. Without the
    // second search one table could get two indices.
    const std::uint16_t count = sProxyTableCount.load(std::memory_order_relaxed);
    if (std::uint16_t index = FindProxyTable(table, count)) {
        return index;
    }
    if (count == kMaxProxyTables) {
        // Property tables are static objects: this many means a fault.
        std::fputs("LuaProxy: too many property tables\n", stderr);
        std::abort();
    }
    // The entry is stored before the count that admits it, so a reader without the lock that sees
    // the new count also sees the table. The first table gets index 1 and raises the count to 2.
    sProxyTables[count].store(table, std::memory_order_release);
    sProxyTableCount.store((std::uint16_t)(count + 1), std::memory_order_release);
    return count;
}

const LuaProxyVTable* LuaProxy::TableAt(std::uint16_t index)
{
    // Entry 0 is never written, so a record without an extension reads null here.
    return sProxyTables[index].load(std::memory_order_relaxed);
}

// Leaves the stack as it found it; callers reach the new table through PushTable. A class name
// with no registry entry gives a proxy without "_class".
LuaProxy* LuaProxy::New(lua_State* L, MLuaProxyable& object, const LuaProxyVTable& table, const char* className) {
    Initialize(L);

    LuaProxy* proxy = new (lua_newuserdata(L, sizeof(LuaProxy))) LuaProxy(object, table);
    luaL_getmetatable(L, kProxyMetatableName);
    lua_setmetatable(L, -2);

    // Room for "_proxy" and "_class" exactly.
    lua_createtable(L, 0, 2);
    // Must run while the table is on top of the stack, since the reference is taken to whatever
    // lies there.
    proxy->AcquireTableRef(L);

    // Both fields are set while the table still has no metatable, so these stores cannot trigger
    // __newindex.
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "_proxy");
    if (className) {
        lua_getfield(L, LUA_REGISTRYINDEX, className);
    } else {
        lua_pushnil(L);
    }
    lua_setfield(L, -2, "_class");

    // With the field on top, -3 is the new table, below it and Runtime. Whichever way the checks
    // go, the userdata, the table and the Runtime value remain for the final pop of 3.
    lua_getglobal(L, "Runtime");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "_proxy");
        if (lua_istable(L, -1)) {
            lua_setmetatable(L, -3);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 3);
    return proxy;
}

int LuaProxy::PushTable(lua_State* L) const {
    if (fTableRef == kNoRef) {
        lua_pushnil(L);
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fTableRef);
    }
    return 1;
}

void LuaProxy::AcquireTableRef(lua_State* L) {
    if (fTableRef == kNoRef) {
        // luaL_ref pops the value it references, so a copy is pushed to leave the caller's value
        // in place.
        lua_pushvalue(L, -1);
        fTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

// Without the reference the table lives only as long as Lua can still reach it. luaL_unref ignores
// negative references, so a second call does nothing.
void LuaProxy::ReleaseTableRef(lua_State* L) {
    luaL_unref(L, LUA_REGISTRYINDEX, fTableRef);
    fTableRef = kNoRef;
}

void LuaProxy::Invalidate(lua_State* L) {
    if (fTableRef != kNoRef) {
        PushTable(L);
        if (lua_istable(L, -1)) {
            // Raw stores are used because the metatable is still set and ordinary ones could
            // invoke its __newindex. Other raw fields of the table survive.
            lua_pushliteral(L, "_proxy");
            lua_pushnil(L);
            lua_rawset(L, -3);
            lua_pushliteral(L, "_class");
            lua_pushnil(L);
            lua_rawset(L, -3);
            lua_pushnil(L);
            lua_setmetatable(L, -2);
        }
        lua_pop(L, 1);
    }
    // The pointer is cleared before the object is told, so a nested call finds no object and does
    // not detach it twice.
    if (MLuaProxyable* object = fObject) {
        fObject = nullptr;
        object->DetachProxy();
    }
}

// Looks only at the field's type, not at its metatable, so GetProxy can still return null for a
// table accepted here.
bool LuaProxy::IsProxy(lua_State* L, int index) {
    if (!lua_istable(L, index)) {
        return false;
    }
    index = AbsoluteIndex(L, index);
    lua_pushliteral(L, "_proxy");
    lua_rawget(L, index);
    bool result = lua_type(L, -1) == LUA_TUSERDATA;
    lua_pop(L, 1);
    return result;
}

LuaProxy* LuaProxy::GetProxy(lua_State* L, int index) {
    if (!lua_istable(L, index)) {
        luaL_error(L, kTableExpected);
        return nullptr;
    }
    const StateCache* cache = LuaContext::GetProxyCache(L);
    if (cache && cache->key) {
        // The usual case, read in place: a "_proxy" userdata with the cached metatable.
        if (void* box = lua_rawgetudata(L, index, cache->key, cache->metatable)) {
            return static_cast<LuaProxy*>(box);
        }
    }
    // Must come before the key is pushed: an index of -1 would then name the key instead of the
    // table.
    index = AbsoluteIndex(L, index);
    PushProxyKey(L, cache);
    lua_rawget(L, index);
    LuaProxy* result = nullptr;
    // Only a genuine "Proxy" userdata is trusted: a script may have replaced the field.
    if (IsProxyBox(L, -1, cache)) {
        result = static_cast<LuaProxy*>(lua_touserdata(L, -1));
    }
    lua_pop(L, 1);
    return result;
}

// Null both for a table that is no proxy and for a proxy whose object is detached; a non-table
// raises GetProxy's error.
MLuaProxyable* LuaProxy::GetProxyableObject(lua_State* L, int index) {
    LuaProxy* proxy = GetProxy(L, index);
    return proxy ? proxy->fObject : nullptr;
}

// Called by every New, so it must be repeatable: the metatable is created once per state, and the
// cache is filled only while its metatable is null.
void LuaProxy::Initialize(lua_State* L) {
    if (luaL_newmetatable(L, kProxyMetatableName)) {
        lua_pushcfunction(L, &LuaProxy::Finalize);
        lua_setfield(L, -2, "__gc");
    }
    StateCache* cache = LuaContext::GetProxyCache(L);
    if (cache && !cache->metatable && lua_istable(L, -1)) {
        cache->metatable = lua_topointer(L, -1);
        lua_pushvalue(L, -1);
        cache->metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushliteral(L, "_proxy");
        // The text is read before luaL_ref pops the string; afterwards keyRef keeps the string,
        // and so this pointer, alive.
        cache->key = lua_tostring(L, -1);
        cache->keyRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_pop(L, 1);
}

int LuaProxy::Finalize(lua_State* L) {
    // A finalised record answers no key (ProxyIndex and ProxyNewIndex check
    // the object) until Lua frees it.
    LuaProxy* proxy = static_cast<LuaProxy*>(lua_touserdata(L, 1));
    if (proxy) {
        if (MLuaProxyable* object = proxy->fObject) {
            proxy->fObject = nullptr;
            object->DetachProxy();
        }
    }
    return 0;
}

int LuaProxy::ProxyIndex(lua_State* L) {
    LuaProxy* proxy = GetProxy(L, 1);
    if (!proxy || !proxy->fObject) {
        return 0;
    }
    int keyType = lua_type(L, 2);
    if (keyType == LUA_TNIL) {
        return luaL_error(L, "ERROR: nil key supplied for property lookup.");
    }
    // A number key is not converted; the property tables get a null key and may read the number
    // from stack slot 2.
    const char* key = keyType == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;

    int count = proxy->GetTable().ValueForKey(L, *proxy->fObject, key, false);
    const LuaProxyVTable* extension = proxy->GetExtensionTable();
    // The object is tested again in case the first query detached it.
    if (count == 0 && extension && proxy->fObject) {
        count = extension->ValueForKey(L, *proxy->fObject, key, false);
    }
    if (count != 0) {
        return count;
    }

    // "_class" is read raw, so that a missing field cannot re-enter __index. The lookup in the
    // class is an ordinary one, so the class's own metatable can supply inherited members.
    lua_pushliteral(L, "_class");
    lua_rawget(L, 1);
    if (!lua_istable(L, -1)) {
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    return 1;
}

int LuaProxy::ProxyNewIndex(lua_State* L) {
    LuaProxy* proxy = GetProxy(L, 1);
    if (!proxy || !proxy->fObject) {
        return 0;
    }
    // Only strings and numbers have a key name (a number is converted in its
    // slot, so the raw store below uses its text); any other key is stored raw.
    const char* key = nullptr;
    int keyType = lua_type(L, 2);
    if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
        key = lua_tolstring(L, 2, nullptr);
    }
    if (key) {
        const LuaProxyVTable* extension = proxy->GetExtensionTable();
        // The extension comes first here, the reverse of the order in ProxyIndex, so it can take
        // over a write that the property table would also accept.
        if (extension && extension->SetValueForKey(L, *proxy->fObject, key, 3)) {
            return 0;
        }
        if (proxy->fObject && proxy->GetTable().SetValueForKey(L, *proxy->fObject, key, 3)) {
            return 0;
        }
    }
    // Drops whatever the setters left, so that the key is at 2 and the value at 3. The raw store
    // does not call __newindex again.
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Stores a class table in the registry under its name, where New looks it up. Registering a name
// again affects only proxies created later, since each keeps the table it was given.
int LuaProxy::ProxyRegister(lua_State* L) {
    bool registered = false;
    if (lua_type(L, 1) == LUA_TSTRING && lua_istable(L, 2)) {
        lua_pushvalue(L, 2);
        lua_setfield(L, LUA_REGISTRYINDEX, lua_tostring(L, 1));
        registered = true;
    }
    lua_pushboolean(L, registered);
    return 1;
}

// ----------------------------------------------------------------------------

namespace {

// Holds no state, so one shared instance can serve every constant.
class NullProxyableObject : public MLuaProxyable {
public:
    void InitProxy(lua_State*) override {}
    LuaProxy* GetProxy() const override { return nullptr; }
    void DetachProxy() override {}
};

} // namespace

MLuaProxyable& LuaProxyConstant::NullProxyable() {
    static NullProxyableObject sObject;
    return sObject;
}

// The object must come from new and be pushed only once, because each userdata deletes the object
// it holds.
void LuaProxyConstant::Push(lua_State* L) {
    Initialize(L);
    LuaProxyConstant** box = static_cast<LuaProxyConstant**>(lua_newuserdata(L, sizeof(LuaProxyConstant*)));
    *box = this;
    // The metatable is attached only after the pointer is stored, so __gc can never read an unset
    // box.
    luaL_getmetatable(L, LuaProxy::kProxyConstantMetatableName);
    lua_setmetatable(L, -2);
}

void LuaProxyConstant::Initialize(lua_State* L) {
    if (luaL_newmetatable(L, LuaProxy::kProxyConstantMetatableName)) {
        lua_pushcfunction(L, &LuaProxyConstant::Index);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, &LuaProxyConstant::Finalize);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
}

LuaProxyConstant* LuaProxyConstant::ToProxyConstant(lua_State* L, int index) {
    LuaProxyConstant** box =
        static_cast<LuaProxyConstant**>(luaL_checkudata(L, index, LuaProxy::kProxyConstantMetatableName));
    // Null once Finalize has emptied the box, which Index checks for.
    return box ? *box : nullptr;
}

int LuaProxyConstant::Index(lua_State* L) {
    LuaProxyConstant* constant = ToProxyConstant(L, 1);
    if (!constant || lua_type(L, 2) != LUA_TSTRING) {
        return 0;
    }
    return constant->fTable->ValueForKey(L, NullProxyable(), lua_tostring(L, 2), false);
}

int LuaProxyConstant::Finalize(lua_State* L) {
    LuaProxyConstant** box =
        static_cast<LuaProxyConstant**>(luaL_checkudata(L, 1, LuaProxy::kProxyConstantMetatableName));
    if (box && *box) {
        delete *box;
        *box = nullptr;
    }
    return 0;
}

} // namespace Vex

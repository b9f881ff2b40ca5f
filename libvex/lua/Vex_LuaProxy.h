// Lua proxy tables of engine objects: a plain table whose hidden "_proxy"
// userdata leads back to the engine object and its property tables.
#ifndef Vex_LuaProxy_H
#define Vex_LuaProxy_H

#include "Vex_LuaProxyVTable.h"

#include <cstdint>

struct lua_State;

namespace Vex {

class LuaProxy {
public:
    // Registry reference meaning "none".
    static constexpr int kNoRef = -2;

    // What a state keeps to recognise proxies quickly: the "Proxy" metatable
    // and the "_proxy" key, each held by a registry reference so that its
    // identity stays fixed (see LuaContext::GetProxyCache).
    struct StateCache {
        const void* metatable = nullptr;
        int metatableRef = kNoRef;
        int keyRef = kNoRef;
        // The text of the referenced key string (read in place by GetProxy).
        const char* key = nullptr;
    };

    // Registry names of the userdata metatables.
    static const char kProxyMetatableName[];          // "Proxy"
    static const char kProxyConstantMetatableName[];  // "ProxyConstant"

    // Creates the record inside the proxy table's "_proxy" userdata (which
    // keeps it alive) and the table, kept alive by a registry reference.
    static LuaProxy* New(lua_State* L, MLuaProxyable& object, const LuaProxyVTable& table, const char* className);

    LuaProxy(const LuaProxy&) = delete;
    LuaProxy& operator=(const LuaProxy&) = delete;

    // Pushes the proxy table (nil when there is no reference); returns 1.
    int PushTable(lua_State* L) const;
    // Takes a reference to the value on the top when there is none; pops nothing.
    void AcquireTableRef(lua_State* L);
    void ReleaseTableRef(lua_State* L);
    // Turns the table into an ordinary table and detaches the engine object.
    void Invalidate(lua_State* L);

    void SetExtensionTable(const LuaProxyVTable* table) { fExtensionIndex = IndexOfTable(table); }
    const LuaProxyVTable* GetExtensionTable() const { return TableAt(fExtensionIndex); }
    const LuaProxyVTable& GetTable() const { return *TableAt(fTableIndex); }
    MLuaProxyable* GetObject() const { return fObject; }
    int GetTableRef() const { return fTableRef; }
    // Forgets the engine object (the object's DetachProxy calls it).
    void DetachObject() { fObject = nullptr; }

    // True when the value is a table whose raw "_proxy" field is a userdata.
    static bool IsProxy(lua_State* L, int index);
    // The record of a proxy table, or null; raises the "table expected" error
    // when the value is not a table.
    static LuaProxy* GetProxy(lua_State* L, int index);
    static MLuaProxyable* GetProxyableObject(lua_State* L, int index);

    // Creates the "Proxy" metatable (its __gc detaches the record).
    static void Initialize(lua_State* L);

    // The system library's functions: __proxyindex, __proxynewindex, __proxyregister.
    static int ProxyIndex(lua_State* L);
    static int ProxyNewIndex(lua_State* L);
    static int ProxyRegister(lua_State* L);

private:
    LuaProxy(MLuaProxyable& object, const LuaProxyVTable& table)
        : fObject(&object), fTableRef(kNoRef), fTableIndex(IndexOfTable(&table)), fExtensionIndex(0) {}
    // Lua frees the userdata's memory: nothing is destroyed.
    ~LuaProxy() = default;

    static int Finalize(lua_State* L);

    // Property tables are stateless singletons, few and never freed: a record
    // names its tables by their place in one list (0 for none), which keeps
    // each proxy's userdata small.
    static std::uint16_t IndexOfTable(const LuaProxyVTable* table);
    static const LuaProxyVTable* TableAt(std::uint16_t index);

    MLuaProxyable* fObject;
    int fTableRef;
    std::uint16_t fTableIndex;
    std::uint16_t fExtensionIndex;
};

// A constant engine value (a property table queried without an object),
// pushed as a "ProxyConstant" userdata whose reads go to the table.
class LuaProxyConstant {
public:
    explicit LuaProxyConstant(const LuaProxyVTable& table) : fTable(&table) {}
    virtual ~LuaProxyConstant() = default;

    // Pushes a new userdata holding this object; Lua takes ownership and
    // deletes it when the userdata is collected.
    void Push(lua_State* L);
    const LuaProxyVTable* GetTable() const { return fTable; }

    // Creates the "ProxyConstant" metatable; leaves the stack unchanged.
    static void Initialize(lua_State* L);
    // The object in a "ProxyConstant" userdata (standard argument error otherwise).
    static LuaProxyConstant* ToProxyConstant(lua_State* L, int index);
    // The object the constant tables are queried with: it has no proxy.
    static MLuaProxyable& NullProxyable();

private:
    static int Index(lua_State* L);
    static int Finalize(lua_State* L);

    const LuaProxyVTable* fTable;
};

} // namespace Vex

#endif // Vex_LuaProxy_H

// The "store" module (package.preload): in-app purchases through the
// platform's store provider.
#pragma once

struct lua_State;

namespace Vex {

class PlatformStoreTransaction;

class LuaLibStore {
public:
    static const char kName[];
    static const char kTransactionMetatable[];

    // Registers the module loader.
    static void Initialize(lua_State* L);
    static int Open(lua_State* L);

    // Pushes a "store.transaction" userdata that owns transaction.
    static void PushTransaction(lua_State* L, PlatformStoreTransaction* transaction);
};

} // namespace Vex

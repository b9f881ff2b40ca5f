/*
 * Binds the "store" module to the platform's store provider. Open builds the module table, a
 * metatable for its computed properties and the metatable of transactions. The module functions
 * look up the provider and the active store on each call, so no store pointer is kept here. init
 * selects a store and starts or stops it depending on the transaction listener; the other
 * functions need an active store and report when there is none. Transactions reach Lua as boxed
 * pointers that the garbage collector deletes.
 */
#include "Vex_LuaLibStore.h"

#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformStore.h"

#include "TavrinLua.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>

namespace Vex {

const char LuaLibStore::kName[] = "store";
const char LuaLibStore::kTransactionMetatable[] = "store.transaction";

namespace {

const char kUnsupported[] = "the store API is not supported on this platform";
const char kNotInitialized[] = "an available store has not been loaded by store.init()";

// Needs both the platform and the context, since the provider is requested with the context's
// state holder. Null if either is missing or the platform has no provider.
PlatformStoreProvider* Provider(lua_State* L)
{
    const MPlatform* platform = LuaContext::GetPlatform(L);
    LuaContext* context = LuaContext::GetContext(L);
    return platform && context ? platform->GetStoreProvider(context->GetStateHolder()) : nullptr;
}

// The active store, or null after the message for a missing provider or store.
PlatformStore* ActiveStore(lua_State* L)
{
    PlatformStoreProvider* provider = Provider(L);
    if (!provider) {
        // A missing provider is a trait of the platform and only warns; a missing store means init
        // has not made one active and counts as an error.
        TavrinLuaWarning(L, kUnsupported);
        return nullptr;
    }
    PlatformStore* store = provider->GetActiveStore();
    if (!store) {
        TavrinLuaError(L, kNotInitialized);
    }
    return store;
}

int init(lua_State* L)
{
    PlatformStoreProvider* provider = Provider(L);
    // Unlike the other functions, init stays silent without a provider, so a script can call it on
    // any platform.
    if (!provider) {
        return 0;
    }
    // The store name is optional: init(listener) takes the listener from argument 1, init("name",
    // listener) from argument 2.
    int listener = 1;
    const char* name = nullptr;
    if (lua_type(L, 1) == LUA_TSTRING) {
        name = lua_tostring(L, 1);
        listener = 2;
    }
    provider->UseStore(name);
    PlatformStore* store = provider->GetActiveStore();
    if (!store) {
        return 0;
    }
    StoreNotifier& notifier = store->GetTransactionNotifier();
    if (Lua::IsListener(L, listener, "storeTransaction")) {
        // The listener goes in before Start, so that transactions reported while the store starts
        // already find it. The other branch keeps the reverse order: the store stops before its
        // listener goes.
        notifier.SetListenerRef(listener, L);
        store->Start();
    } else {
        store->Stop();
        notifier.CleanupNotifier();
    }
    return 0;
}

int loadProducts(lua_State* L)
{
    PlatformStore* store = ActiveStore(L);
    if (!store) {
        return 0;
    }
    StoreNotifier& notifier = store->GetProductListNotifier();
    // The previous listener is replaced or cleared even when argument 1 turns out not to be a
    // table and nothing is loaded.
    if (Lua::IsListener(L, 2, "productList")) {
        notifier.SetListenerRef(2, L);
    } else {
        notifier.CleanupNotifier();
    }
    if (lua_istable(L, 1)) {
        store->LoadProducts(L, 1);
    } else {
        TavrinLuaError(L, "store.loadProducts() requires a product identifiers table");
    }
    return 0;
}

int purchase(lua_State* L)
{
    PlatformStore* store = ActiveStore(L);
    if (!store) {
        return 0;
    }
    const int type = lua_type(L, 1);
    // Tests the exact type, so a number is refused although Lua could convert it to a string.
    if (type == LUA_TTABLE || type == LUA_TSTRING) {
        store->Purchase(L, 1);
    } else {
        TavrinLuaWarning(L, "store.purchase() expected a table as first argument (got %s)", lua_typename(L, type));
    }
    return 0;
}

int finishTransaction(lua_State* L)
{
    PlatformStore* store = ActiveStore(L);
    if (!store) {
        return 0;
    }
    // Raises a Lua error for anything but a transaction userdata. The userdata keeps its object
    // afterwards, so a script can still read a finished transaction's fields.
    void** box = static_cast<void**>(luaL_checkudata(L, 1, LuaLibStore::kTransactionMetatable));
    store->FinishTransaction(box ? static_cast<PlatformStoreTransaction*>(*box) : nullptr);
    return 0;
}

int restore(lua_State* L)
{
    if (PlatformStore* store = ActiveStore(L)) {
        store->Restore();
    }
    return 0;
}

// Lua calls this only for keys absent from the module table, so functions, "target" and
// "availableStores" never come here. The three properties are worked out on each read and thus
// follow a change of store.
int LibraryIndex(lua_State* L)
{
    const char* key = luaL_checklstring(L, 2, nullptr);
    const bool isActive = std::strcmp(key, "isActive") == 0;
    const bool canPurchase = std::strcmp(key, "canMakePurchases") == 0;
    const bool canLoad = std::strcmp(key, "canLoadProducts") == 0;
    // Unknown keys leave before the store is looked up; reading store.foo gives nil without any
    // message about init.
    if (!isActive && !canPurchase && !canLoad) {
        return 0;
    }
    PlatformStore* store = ActiveStore(L);
    bool value = false;
    if (store) {
        // isActive is true as soon as there is a store. Without one, ActiveStore has reported the
        // reason and the property reads false.
        value = isActive || (canPurchase ? store->CanMakePurchases() : store->CanLoadProducts());
    }
    lua_pushboolean(L, value);
    return 1;
}

// Serves a transaction's fields as strings, with state and error type turned into names: state 2
// reads "purchased". An unknown key, a null text or an emptied box gives nil.
int TransactionIndex(lua_State* L)
{
    void** box = static_cast<void**>(luaL_checkudata(L, 1, LuaLibStore::kTransactionMetatable));
    const char* key = luaL_checklstring(L, 2, nullptr);
    const PlatformStoreTransaction* t = box ? static_cast<PlatformStoreTransaction*>(*box) : nullptr;
    if (!t) {
        return 0;
    }
    const char* value = nullptr;
    if (std::strcmp(key, "state") == 0) {
        value = PlatformStoreTransaction::StateName(t->GetState());
    } else if (std::strcmp(key, "errorType") == 0) {
        value = PlatformStoreTransaction::ErrorTypeName(t->GetErrorType());
    } else if (std::strcmp(key, "errorString") == 0) {
        value = t->GetErrorString();
    } else if (std::strcmp(key, "productIdentifier") == 0) {
        value = t->GetProductIdentifier();
    } else if (std::strcmp(key, "receipt") == 0) {
        value = t->GetReceipt();
    } else if (std::strcmp(key, "signature") == 0) {
        value = t->GetSignature();
    } else if (std::strcmp(key, "identifier") == 0) {
        value = t->GetIdentifier();
    } else if (std::strcmp(key, "date") == 0) {
        value = t->GetDate();
    } else if (std::strcmp(key, "originalReceipt") == 0) {
        value = t->GetOriginalReceipt();
    } else if (std::strcmp(key, "originalIdentifier") == 0) {
        value = t->GetOriginalIdentifier();
    } else if (std::strcmp(key, "originalDate") == 0) {
        value = t->GetOriginalDate();
    }
    if (!value) {
        return 0;
    }
    lua_pushstring(L, value);
    return 1;
}

int TransactionGC(lua_State* L)
{
    void** box = static_cast<void**>(luaL_checkudata(L, 1, LuaLibStore::kTransactionMetatable));
    // The box is emptied after the delete, so a second call finds null and does nothing, and
    // TransactionIndex answers nil.
    if (box && *box) {
        delete static_cast<PlatformStoreTransaction*>(*box);
        *box = nullptr;
    }
    return 0;
}

} // namespace

void LuaLibStore::Initialize(lua_State* L)
{
    Lua::RegisterModuleLoader(L, kName, Open);
}

int LuaLibStore::Open(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"init", init},
        {"loadProducts", loadProducts},
        {"purchase", purchase},
        {"finishTransaction", finishTransaction},
        {"restore", restore},
        {nullptr, nullptr},
    };
    // With a name, luaL_register also stores the table as a global and in package.loaded, and
    // leaves it on the stack. Its absolute index is kept because the stack grows below.
    luaL_register(L, kName, functions);
    const int table = lua_gettop(L);

    const luaL_Reg library[] = {{"__index", LibraryIndex}, {nullptr, nullptr}};
    luaL_register(L, "LuaLibStore", library);
    lua_setmetatable(L, table);

    lua_newtable(L);
    PlatformStoreProvider* provider = Provider(L);
    if (provider) {
        // Names become keys with the value true, so a script can test store.availableStores[name]
        // directly, and repeated names fall together.
        for (const std::string& name : provider->GetAvailableStoreNames()) {
            if (!name.empty()) {
                lua_pushboolean(L, 1);
                lua_setfield(L, -2, name.c_str());
            }
        }
    }
    lua_setfield(L, table, "availableStores");
    const char* target = provider ? provider->GetTargetedStoreName() : nullptr;
    lua_pushstring(L, target ? target : "none");
    lua_setfield(L, table, "target");

    // PushTransaction finds this metatable by name, so Open must have run in the same Lua state
    // first. Otherwise the userdata would have neither fields nor a __gc to delete its
    // transaction.
    luaL_newmetatable(L, kTransactionMetatable);
    lua_pushcfunction(L, TransactionIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, TransactionGC);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);

    lua_settop(L, table);
    return 1;
}

void LuaLibStore::PushTransaction(lua_State* L, PlatformStoreTransaction* transaction)
{
    // The userdata holds just the pointer; the transaction itself stays on the C++ heap.
    void** box = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *box = transaction;
    luaL_getmetatable(L, kTransactionMetatable);
    lua_setmetatable(L, -2);
}

} // namespace Vex

/*
 * Supplies the platform-neutral base of in-app purchases: a store whose operations do nothing and
 * whose capability queries answer false, a provider without an active store, and the conversion of
 * product lists and transactions into Lua values. A platform overrides the virtual methods, and
 * callers that meet the bases still get defined answers. Both events extend the table that
 * LuaEvent::Push leaves on the stack. A product list stays with its event, while a transaction
 * passes to Lua when its event is pushed.
 */
#include "Vex_PlatformStore.h"

#include "Vex_LuaLibStore.h"

#include "lua.h"

#include <cstring>

namespace Vex {

StoreNotifier::~StoreNotifier() = default;

// ----------------------------------------------------------------------------

PlatformStore::PlatformStore(const LuaStateHolder& stateHandle)
    : fTransactionNotifier(stateHandle), fProductListNotifier(stateHandle)
{
}

PlatformStore::~PlatformStore() = default;

void PlatformStore::Start() {}
void PlatformStore::Stop() {}
void PlatformStore::LoadProducts(lua_State*, int) {}
void PlatformStore::Purchase(lua_State*, int) {}
bool PlatformStore::CanMakePurchases() const { return false; }
bool PlatformStore::CanLoadProducts() const { return false; }
void PlatformStore::FinishTransaction(PlatformStoreTransaction*) {}
void PlatformStore::Restore() {}

// ----------------------------------------------------------------------------

PlatformStoreProvider::PlatformStoreProvider(const LuaStateHolder& stateHandle) : fStateHandle(stateHandle) {}

PlatformStoreProvider::~PlatformStoreProvider() = default;

void PlatformStoreProvider::UseStore(const char*) {}

PlatformStore* PlatformStoreProvider::GetActiveStore() const { return nullptr; }

const char* PlatformStoreProvider::GetTargetedStoreName() const { return nullptr; }

// Compares whole names, case included, with those collected through AddStoreName. A null or empty
// name is refused before the search.
bool PlatformStoreProvider::IsStoreAvailable(const char* name) const
{
    if (!name || !*name) {
        return false;
    }
    for (const std::string& s : fStoreNames) {
        if (std::strcmp(s.c_str(), name) == 0) {
            return true;
        }
    }
    return false;
}

// ----------------------------------------------------------------------------

const char* PlatformStoreTransaction::StateName(int state)
{
    static const char* const kNames[] = {"purchasing", "purchased", "failed", "restored", "cancelled", "refunded"};
    // The table starts at state 1, hence the - 1: kPurchased (2) reads kNames[1], "purchased".
    // kUndefined and values outside 1 to 6 give "undefined". A new state needs its name at the
    // matching place.
    return state >= kPurchasing && state <= kRefunded ? kNames[state - 1] : "undefined";
}

const char* PlatformStoreTransaction::ErrorTypeName(int type)
{
    static const char* const kNames[] = {"none",           "unknown",           "invalidClient", "cancelled",
                                         "invalidPayment", "paymentNotAllowed", "restoreFailed"};
    // Error types start at 0 and index the table directly, so kInvalidPayment (4) gives
    // "invalidPayment".
    return type >= kNone && type <= kRestoreFailed ? kNames[type] : "unknown";
}

// ----------------------------------------------------------------------------

const char ProductListEvent::kName[] = "productList";

ProductListEvent::~ProductListEvent() { delete fList; }

int ProductListEvent::Push(lua_State* L) const
{
    LuaEvent::Push(L);
    // A null list still yields an empty "products" table, so a listener can walk it without a nil
    // check.
    const int count = fList ? fList->GetCount() : 0;
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        lua_createtable(L, 0, 7);
        auto text = [&](const char* key, const char* value) {
            // A null text leaves its key out, and Lua reads it as nil.
            if (value) {
                lua_pushstring(L, value);
                lua_setfield(L, -2, key);
            }
        };
        text("title", fList->GetTitle(i));
        text("description", fList->GetDescription(i));
        lua_pushnumber(L, fList->GetPrice(i));
        lua_setfield(L, -2, "price");
        text("localizedPrice", fList->GetLocalizedPrice(i));
        text("productIdentifier", fList->GetProductIdentifier(i));
        text("priceLocale", fList->GetPriceLocale(i));
        text("priceCurrencyCode", fList->GetPriceCurrencyCode(i));
        // Lua arrays start at 1, so product 0 becomes products[1]. The call also pops the
        // product's table, leaving the products table on top for the next round.
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "products");
    return 1;
}

// ----------------------------------------------------------------------------

const char StoreTransactionEvent::kName[] = "storeTransaction";

StoreTransactionEvent::~StoreTransactionEvent() { delete fTransaction; }

int StoreTransactionEvent::Push(lua_State* L) const
{
    LuaEvent::Push(L);
    if (fTransaction) {
        LuaLibStore::PushTransaction(L, fTransaction);
        // The userdata now owns the transaction and deletes it when collected. Without this reset
        // the destructor would delete it a second time. A further push of the same event has no
        // "transaction" field.
        fTransaction = nullptr;
        lua_setfield(L, -2, "transaction");
    }
    return 1;
}

} // namespace Vex

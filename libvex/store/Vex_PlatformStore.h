// The platform-neutral side of in-app purchases: the provider that names the
// stores a platform offers, the active store with its two listeners, product
// lists, transactions and the "productList" and "storeTransaction" events.
#pragma once

#include "Vex_Event.h"
#include "Vex_PlatformNotifier.h"
#include "Vex_String.h"

#include <string>
#include <vector>

struct lua_State;

namespace Vex {

class PlatformStoreTransaction;

// A persistent listener holder of the store.
class StoreNotifier : public PlatformNotifier {
public:
    explicit StoreNotifier(const LuaStateHolder& stateHandle) : PlatformNotifier(stateHandle, true) {}
    ~StoreNotifier() override;
};

// Store operations with empty defaults, plus the listeners they report to. The Lua binding sets
// the transaction listener before it calls Start, and calls Stop before it clears that listener,
// so an override can rely on that order. The notifiers are members handed out by reference and
// live no longer than the store.
class PlatformStore {
public:
    explicit PlatformStore(const LuaStateHolder& stateHandle);
    virtual ~PlatformStore();

    PlatformStore(const PlatformStore&) = delete;
    PlatformStore& operator=(const PlatformStore&) = delete;

    virtual void Start();
    virtual void Stop();
    // index is the stack position of the product identifiers table. The binding has already set or
    // cleared the product list listener by then.
    virtual void LoadProducts(lua_State* L, int index);
    // The value at index is a table or a string; the binding lets both through, so an override has
    // to tell them apart.
    virtual void Purchase(lua_State* L, int index);
    virtual bool CanMakePurchases() const;
    virtual bool CanLoadProducts() const;
    // transaction may be null. It remains the property of its Lua userdata, which deletes it on
    // collection, so an override must not delete it.
    virtual void FinishTransaction(PlatformStoreTransaction* transaction);
    virtual void Restore();

    StoreNotifier& GetTransactionNotifier() { return fTransactionNotifier; }
    StoreNotifier& GetProductListNotifier() { return fProductListNotifier; }

private:
    StoreNotifier fTransactionNotifier;
    StoreNotifier fProductListNotifier;
};

// Selects a store and lists the names a platform offers. The binding calls UseStore and then reads
// GetActiveStore, so the selection has to be visible as soon as UseStore returns if init is to
// start the store.
class PlatformStoreProvider {
public:
    explicit PlatformStoreProvider(const LuaStateHolder& stateHandle);
    virtual ~PlatformStoreProvider();

    PlatformStoreProvider(const PlatformStoreProvider&) = delete;
    PlatformStoreProvider& operator=(const PlatformStoreProvider&) = delete;

    // name may be null (the platform's default store).
    virtual void UseStore(const char* name);
    virtual PlatformStore* GetActiveStore() const;
    // Null is shown to scripts as "none" in store.target.
    virtual const char* GetTargetedStoreName() const;

    bool IsStoreAvailable(const char* name) const;
    bool HasActiveStore() const { return GetActiveStore() != nullptr; }
    // Refers to the live list: AddStoreName and ClearStoreNames can invalidate iterators into it.
    const std::vector<std::string>& GetAvailableStoreNames() const { return fStoreNames; }

protected:
    // name must not be null, since a std::string is built from it. Repeated names are kept.
    void AddStoreName(const char* name) { fStoreNames.emplace_back(name); }
    void ClearStoreNames() { fStoreNames.clear(); }
    const LuaStateHolder& GetStateHandle() const { return fStateHandle; }

private:
    LuaStateHolder fStateHandle;
    std::vector<std::string> fStoreNames;
};

// Read-only view of loaded products. ProductListEvent asks for indexes 0 to GetCount() - 1 and
// leaves out texts that are null.
class PlatformStoreProductList {
public:
    virtual ~PlatformStoreProductList() = default;

    virtual int GetCount() const = 0;
    virtual const char* GetTitle(int index) const = 0;
    virtual const char* GetDescription(int index) const = 0;
    virtual const char* GetProductIdentifier(int index) const = 0;
    virtual double GetPrice(int index) const = 0;
    virtual const char* GetLocalizedPrice(int index) const = 0;
    virtual const char* GetPriceLocale(int index) const = 0;
    virtual const char* GetPriceCurrencyCode(int index) const = 0;
};

class PlatformStoreTransaction {
public:
    // StateName depends on these values running from 1 to 6 without gaps.
    enum State {
        kUndefined = 0,
        kPurchasing = 1,
        kPurchased = 2,
        kFailed = 3,
        kRestored = 4,
        kCancelled = 5,
        kRefunded = 6,
    };
    enum ErrorType {
        kNone = 0,
        kUnknown = 1,
        kInvalidClient = 2,
        // Unscoped enumerators share the class scope, and State already has kCancelled, hence the
        // longer name. ErrorTypeName still gives "cancelled".
        kErrorCancelled = 3,
        kInvalidPayment = 4,
        kPaymentNotAllowed = 5,
        kRestoreFailed = 6,
    };

    static const char* StateName(int state);
    static const char* ErrorTypeName(int type);

    virtual ~PlatformStoreTransaction() = default;

    // Texts are null when the transaction has none.
    virtual int GetState() const = 0;
    virtual int GetErrorType() const = 0;
    virtual const char* GetErrorString() const = 0;
    virtual const char* GetProductIdentifier() const = 0;
    virtual const char* GetReceipt() const = 0;
    virtual const char* GetSignature() const = 0;
    virtual const char* GetIdentifier() const = 0;
    virtual const char* GetDate() const = 0;
    virtual const char* GetOriginalReceipt() const = 0;
    virtual const char* GetOriginalIdentifier() const = 0;
    virtual const char* GetOriginalDate() const = 0;
};

// "productList": owns its list (may be null).
class ProductListEvent : public LuaEvent {
public:
    static const char kName[];

    // Takes over a list made with new, as the destructor releases it with delete.
    explicit ProductListEvent(PlatformStoreProductList* list) : fList(list) {}
    ~ProductListEvent() override;

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    PlatformStoreProductList* fList;
};

// "storeTransaction": owns the transaction until the push hands it to Lua.
class StoreTransactionEvent : public LuaEvent {
public:
    static const char kName[];

    // Takes over a transaction made with new; if the event is never pushed, the destructor deletes
    // it.
    explicit StoreTransactionEvent(PlatformStoreTransaction* transaction) : fTransaction(transaction) {}
    ~StoreTransactionEvent() override;

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    // Mutable because Push is const and yet has to give the pointer away.
    mutable PlatformStoreTransaction* fTransaction;
};

} // namespace Vex

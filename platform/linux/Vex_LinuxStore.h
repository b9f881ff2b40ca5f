// The sandbox store: in-app purchases against a local JSON file of products
// (--store FILE), for developing and testing purchase flows. The file is read
// again by every request:
//   {"products": [{"productIdentifier": "...", "title": "...", "description": "...",
//                  "price": 0.99, "priceLocale": "en_US", "priceCurrencyCode": "USD",
//                  "consumable": false, "purchase": "purchased"}, ...],
//    "restoreFails": false}
// "purchase" is the outcome of buying the product: "purchased" (the default),
// "cancelled", "failed", "notAllowed" or "deferred" (no event). Purchases of
// products that are not consumable are kept in a ledger file, which restore
// replays.
#pragma once

#include "Vex_PlatformStore.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vex {

class LinuxStore;

struct LinuxStoreProduct {
    std::string identifier;
    std::string title;
    std::string description;
    double price = 0.0;
    std::string priceLocale;
    std::string currencyCode;
    std::string localizedPrice;
    bool consumable = false;
    std::string outcome = "purchased";
};

// The store file's contents; false with nothing changed when it cannot be read.
struct LinuxStoreCatalog {
    std::vector<LinuxStoreProduct> products;
    bool restoreFails = false;

    bool Read(const std::string& path);
    const LinuxStoreProduct* Find(const std::string& identifier) const;
};

// The price formatted as a currency amount of the locale (ICU's formatter).
std::string LinuxLocalizedPrice(double price, const std::string& locale, const std::string& currencyCode);

class LinuxStoreProvider : public PlatformStoreProvider {
public:
    static const char kStoreName[];

    // storeFile: the products file; ledgerPath: where purchases are kept.
    LinuxStoreProvider(const LuaStateHolder& stateHandle, const std::string& storeFile,
                       const std::string& ledgerPath);
    ~LinuxStoreProvider() override;

    void UseStore(const char* name) override;
    PlatformStore* GetActiveStore() const override;
    const char* GetTargetedStoreName() const override;

private:
    std::string fStoreFile;
    std::string fLedgerPath;
    std::unique_ptr<LinuxStore> fStore;
};

class LinuxStore : public PlatformStore {
public:
    LinuxStore(const LuaStateHolder& stateHandle, const std::string& storeFile, const std::string& ledgerPath);
    ~LinuxStore() override;

    void Start() override;
    void Stop() override;
    void LoadProducts(lua_State* L, int index) override;
    void Purchase(lua_State* L, int index) override;
    bool CanMakePurchases() const override;
    bool CanLoadProducts() const override;
    void FinishTransaction(PlatformStoreTransaction* transaction) override;
    void Restore() override;

private:
    // Queues the transaction for the listener; kept until the store observes.
    void Deliver(PlatformStoreTransaction* transaction);
    std::string NewIdentifier();
    bool AppendToLedger(const std::string& productIdentifier, const std::string& identifier,
                        const std::string& date, const std::string& receipt);

    std::string fStoreFile;
    std::string fLedgerPath;
    bool fObserving;
    unsigned long fCounter;
    std::vector<PlatformStoreTransaction*> fPending;
};

} // namespace Vex

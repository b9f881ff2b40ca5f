/*
 * Serves in-app purchases from a local JSON catalogue and reports results to Lua as scheduled
 * events, not return values. The provider creates one LinuxStore on the first successful UseStore
 * and keeps it from then on. LoadProducts and Purchase turn their Lua argument into identifiers
 * and look these up in a catalogue parsed afresh for the request. Purchase and Restore build
 * transactions and pass them to Deliver, which holds them in fPending until Start has been called.
 * Bought products that are not consumable are also appended to the ledger, from which Restore
 * builds new transactions that refer back to the original ones.
 */
#include "Vex_LinuxStore.h"

#include "Vex_LinuxICU.h"

#include "lua.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

namespace Vex {

namespace {

using Json = nlohmann::json;

// An empty string stands for a field that was not set and reads as null. The pointer leads into s
// itself, so it holds only while that string lives unchanged.
const char* Text(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

// A missing key and a value of another type both give an empty string: "title": 5 reads like no
// title. Without the is_string test, get would throw on such a value.
std::string StringField(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string Base64(const std::string& bytes)
{
    // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
    // writes. For 10 bytes this is 4 * (12 / 3) + 1 = 17, and the resize below trims it to the 16
    // characters of text.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), (int)bytes.size());
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}

// The date as the store gives it: "2026-12-17 19:40:05 +0000".
std::string DateText(std::time_t t)
{
    std::tm tm{};
    // The fixed "+0000" in the format is true only because gmtime_r breaks the time down in UTC;
    // localtime_r here would make it wrong.
    gmtime_r(&t, &tm);
    char buffer[64];
    std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buffer;
}

// Holds its own products because the catalogue they were copied from is a local of LoadProducts
// and is gone when the event is dispatched. The text pointers last as long as the list, and i must
// lie in 0..GetCount() - 1, as no getter checks it.
class LinuxStoreProductList : public PlatformStoreProductList {
public:
    explicit LinuxStoreProductList(std::vector<LinuxStoreProduct> products) : fProducts(std::move(products)) {}

    int GetCount() const override { return (int)fProducts.size(); }
    const char* GetTitle(int i) const override { return fProducts[i].title.c_str(); }
    const char* GetDescription(int i) const override { return fProducts[i].description.c_str(); }
    const char* GetProductIdentifier(int i) const override { return fProducts[i].identifier.c_str(); }
    double GetPrice(int i) const override { return fProducts[i].price; }
    const char* GetLocalizedPrice(int i) const override { return fProducts[i].localizedPrice.c_str(); }
    const char* GetPriceLocale(int i) const override { return fProducts[i].priceLocale.c_str(); }
    const char* GetPriceCurrencyCode(int i) const override { return fProducts[i].currencyCode.c_str(); }

private:
    std::vector<LinuxStoreProduct> fProducts;
};

// "productList" with the identifiers the file does not know, and "isError"
// when the file could not be read.
class LinuxProductListEvent : public ProductListEvent {
public:
    // The list is null when the store file could not be read; the base class receives it as it is.
    LinuxProductListEvent(PlatformStoreProductList* list, std::vector<std::string> invalid, bool isError)
        : ProductListEvent(list), fInvalid(std::move(invalid)), fIsError(isError)
    {
    }

    int Push(lua_State* L) const override
    {
        // The lines below add fields at index -2, so they rely on the base class leaving its event
        // table on top of the stack.
        ProductListEvent::Push(L);
        lua_createtable(L, (int)fInvalid.size(), 0);
        for (size_t i = 0; i < fInvalid.size(); ++i) {
            lua_pushstring(L, fInvalid[i].c_str());
            // Lua arrays count from 1, so fInvalid[0] goes to slot 1. The call pops the string,
            // which leaves the new table on top for the next round.
            lua_rawseti(L, -2, (int)i + 1);
        }
        lua_setfield(L, -2, "invalidProducts");
        // Set only on failure, so a listener finds nil and not false after a successful load.
        if (fIsError) {
            lua_pushboolean(L, 1);
            lua_setfield(L, -2, "isError");
        }
        return 1;
    }

private:
    std::vector<std::string> fInvalid;
    bool fIsError;
};

// A record that Purchase or Restore fills in before Deliver. The defaults mean "no error" and
// "field absent", so a successful purchase sets its state and data and leaves the error fields
// alone.
class LinuxStoreTransaction : public PlatformStoreTransaction {
public:
    int state = kUndefined;
    int errorType = kNone;
    std::string errorString;
    std::string productIdentifier;
    std::string receipt;
    std::string identifier;
    std::string date;
    std::string originalReceipt;
    std::string originalIdentifier;
    std::string originalDate;

    int GetState() const override { return state; }
    int GetErrorType() const override { return errorType; }
    const char* GetErrorString() const override { return Text(errorString); }
    const char* GetProductIdentifier() const override { return Text(productIdentifier); }
    const char* GetReceipt() const override { return Text(receipt); }
    const char* GetSignature() const override { return nullptr; }
    const char* GetIdentifier() const override { return Text(identifier); }
    const char* GetDate() const override { return Text(date); }
    const char* GetOriginalReceipt() const override { return Text(originalReceipt); }
    const char* GetOriginalIdentifier() const override { return Text(originalIdentifier); }
    const char* GetOriginalDate() const override { return Text(originalDate); }
};

// Reads the identifiers at index (a string, or the strings and numbers 1..n
// of a table; a table element may be a table with "productIdentifier").
std::vector<std::string> Identifiers(lua_State* L, int index, bool fromTables)
{
    std::vector<std::string> ids;
    if (lua_type(L, index) == LUA_TSTRING) {
        ids.emplace_back(lua_tostring(L, index));
        return ids;
    }
    if (!lua_istable(L, index)) {
        return ids;
    }
    // The length is that of the array part as Lua's # operator gives it, so entries under string
    // keys are not read.
    const int n = (int)lua_objlen(L, index);
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        // The field is pushed above its element and the element is then removed, so one value
        // remains in either case. The single pop below therefore balances the stack, and a
        // negative index would still mean the same slot in the next round.
        if (fromTables && lua_istable(L, -1)) {
            lua_getfield(L, -1, "productIdentifier");
            lua_remove(L, -2);
        }
        const int type = lua_type(L, -1);
        // Numbers are accepted and become text, 42 giving "42". lua_tostring converts the value in
        // place, but here that is the copy on the stack, so the caller's table keeps its number.
        // Elements of other types are skipped.
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            ids.emplace_back(lua_tostring(L, -1));
        }
        lua_pop(L, 1);
    }
    return ids;
}

} // namespace

// ----------------------------------------------------------------------------

bool LinuxStoreCatalog::Read(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    // The last argument turns exceptions off: a syntax error yields a discarded value, which the
    // next test catches.
    const Json root = Json::parse(in, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return false;
    }
    auto list = root.find("products");
    if (list == root.end() || !list->is_array()) {
        return false;
    }
    // Products are gathered here and moved to the member only after the whole file has passed, so
    // a failure halfway leaves the catalogue as it was.
    std::vector<LinuxStoreProduct> read;
    for (const Json& item : *list) {
        if (!item.is_object()) {
            return false;
        }
        LinuxStoreProduct p;
        p.identifier = StringField(item, "productIdentifier");
        // One entry without an identifier rejects the whole file, not just that entry, and so does
        // an entry that is not an object.
        if (p.identifier.empty()) {
            return false;
        }
        p.title = StringField(item, "title");
        p.description = StringField(item, "description");
        auto price = item.find("price");
        // A price that is missing or not a number, such as "0.99" in quotes, counts as 0.
        p.price = price != item.end() && price->is_number() ? price->get<double>() : 0.0;
        p.priceLocale = StringField(item, "priceLocale");
        p.currencyCode = StringField(item, "priceCurrencyCode");
        // Built from the three fields read above, so it has to come after them.
        p.localizedPrice = LinuxLocalizedPrice(p.price, p.priceLocale, p.currencyCode);
        auto consumable = item.find("consumable");
        p.consumable = consumable != item.end() && consumable->is_boolean() && consumable->get<bool>();
        const std::string outcome = StringField(item, "purchase");
        // Without a "purchase" text the default from the struct, "purchased", stays in place.
        if (!outcome.empty()) {
            p.outcome = outcome;
        }
        read.push_back(std::move(p));
    }
    auto fails = root.find("restoreFails");
    restoreFails = fails != root.end() && fails->is_boolean() && fails->get<bool>();
    products = std::move(read);
    return true;
}

// Goes through the products in file order, so the first of two entries with the same identifier
// wins. The pointer leads into the products vector and is good only until that vector changes or
// the catalogue goes away.
const LinuxStoreProduct* LinuxStoreCatalog::Find(const std::string& identifier) const
{
    for (const LinuxStoreProduct& p : products) {
        if (p.identifier == identifier) {
            return &p;
        }
    }
    return nullptr;
}

// Gives an empty string when ICU is not available or one of its steps fails, so a catalogue still
// loads without formatted prices.
std::string LinuxLocalizedPrice(double price, const std::string& locale, const std::string& currencyCode)
{
    const LinuxICU* icu = LinuxICU::Get();
    if (!icu) {
        return std::string();
    }
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = icu->numberFormatOpen(UNUM_CURRENCY, nullptr, 0, locale.empty() ? "en_US" : locale.c_str(),
                                      nullptr, &status);
    if (U_FAILURE(status)) {
        return std::string();
    }
    // Three letters and a terminating zero. charsToUChars copies exactly three units, so the zero
    // in the fourth place comes from this initialisation.
    UChar currency[4] = {0};
    // A code of three letters, such as "USD", is taken as given. With any other length the
    // currency is looked up from the locale.
    if (currencyCode.size() == 3) {
        icu->charsToUChars(currencyCode.c_str(), currency, 3);
    } else {
        icu->currencyForLocale(locale.c_str(), currency, 4, &status);
    }
    UChar buffer[128];
    // The lookup above may have failed, and then nothing is formatted. The code does not return
    // here, because the formatter is open and must be closed first; the status is tested after
    // that.
    const int32_t length = U_SUCCESS(status)
                               ? icu->formatDoubleCurrency(format, price, currency, buffer, 128, nullptr, &status)
                               : 0;
    icu->numberFormatClose(format);
    char utf8[512];
    int32_t written = 0;
    if (U_FAILURE(status) || !icu->strToUTF8(utf8, sizeof(utf8), &written, buffer, length, &status) ||
        U_FAILURE(status)) {
        return std::string();
    }
    return std::string(utf8, (size_t)written);
}

// ----------------------------------------------------------------------------

const char LinuxStoreProvider::kStoreName[] = "sandbox";

LinuxStoreProvider::LinuxStoreProvider(const LuaStateHolder& stateHandle, const std::string& storeFile,
                                       const std::string& ledgerPath)
    : PlatformStoreProvider(stateHandle), fStoreFile(storeFile), fLedgerPath(ledgerPath)
{
    AddStoreName(kStoreName);
}

LinuxStoreProvider::~LinuxStoreProvider() = default;

void LinuxStoreProvider::UseStore(const char* name)
{
    // The first store created stays for the provider's lifetime, so its pending transactions and
    // its counter survive repeated calls. A name that is not available creates nothing, and a
    // later call can still succeed.
    if (fStore) {
        return;
    }
    if (!name || !*name) {
        name = kStoreName;
    }
    if (IsStoreAvailable(name)) {
        fStore.reset(new LinuxStore(GetStateHandle(), fStoreFile, fLedgerPath));
    }
}

// Null until UseStore has created the store. The provider keeps ownership of it.
PlatformStore* LinuxStoreProvider::GetActiveStore() const { return fStore.get(); }

const char* LinuxStoreProvider::GetTargetedStoreName() const { return kStoreName; }

// ----------------------------------------------------------------------------

LinuxStore::LinuxStore(const LuaStateHolder& stateHandle, const std::string& storeFile,
                       const std::string& ledgerPath)
    : PlatformStore(stateHandle), fStoreFile(storeFile), fLedgerPath(ledgerPath), fObserving(false), fCounter(0)
{
}

// Transactions still waiting were never passed to an event, so they belong to the store and are
// freed here. Delivered ones are no longer in fPending.
LinuxStore::~LinuxStore()
{
    for (PlatformStoreTransaction* t : fPending) {
        delete t;
    }
}

void LinuxStore::Start()
{
    // Must be set before the loop, or Deliver would put each transaction straight back into the
    // queue.
    fObserving = true;
    std::vector<PlatformStoreTransaction*> pending;
    // Emptying the member first leaves the loop a list of its own that Deliver cannot change, and
    // no transaction stays behind for the destructor to delete after it was handed on.
    pending.swap(fPending);
    for (PlatformStoreTransaction* t : pending) {
        Deliver(t);
    }
}

// Drops nothing: transactions made from now on collect in fPending and go out, in order, with the
// next Start.
void LinuxStore::Stop() { fObserving = false; }

void LinuxStore::Deliver(PlatformStoreTransaction* transaction)
{
    if (!fObserving) {
        fPending.push_back(transaction);
        return;
    }
    GetTransactionNotifier().ScheduleDispatch(new StoreTransactionEvent(transaction));
}

void LinuxStore::LoadProducts(lua_State* L, int index)
{
    // Tables inside the array are not looked into here, unlike in Purchase. If no identifier is
    // left, the request ends without an event.
    const std::vector<std::string> ids = Identifiers(L, index, false);
    if (ids.empty()) {
        return;
    }
    LinuxStoreCatalog catalog;
    if (!catalog.Read(fStoreFile)) {
        GetProductListNotifier().ScheduleDispatch(new LinuxProductListEvent(nullptr, {}, true));
        return;
    }
    std::vector<LinuxStoreProduct> found;
    std::vector<std::string> invalid;
    for (const std::string& id : ids) {
        // Answers each identifier once, in the order asked. With a, b, a requested and only a in
        // the file, found holds a and invalid holds b.
        bool seen = false;
        for (const LinuxStoreProduct& p : found) {
            seen = seen || p.identifier == id;
        }
        for (const std::string& s : invalid) {
            seen = seen || s == id;
        }
        if (seen) {
            continue;
        }
        if (const LinuxStoreProduct* p = catalog.Find(id)) {
            found.push_back(*p);
        } else {
            invalid.push_back(id);
        }
    }
    GetProductListNotifier().ScheduleDispatch(
        new LinuxProductListEvent(new LinuxStoreProductList(std::move(found)), std::move(invalid), false));
}

// Joins the time in seconds and a counter of at least four digits, which keeps identifiers made
// within one second apart. At second 1000 the first two calls give 10000001 and 10000002.
std::string LinuxStore::NewIdentifier()
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%lld%04lu", (long long)std::time(nullptr), ++fCounter);
    return buffer;
}

void LinuxStore::Purchase(lua_State* L, int index)
{
    const std::vector<std::string> ids = Identifiers(L, index, true);
    // One payment per distinct identifier, its quantity the identifier's count.
    std::vector<std::pair<std::string, int>> payments;
    // The identifiers a, b, a become (a, 2) and (b, 1), in the order of first appearance.
    for (const std::string& id : ids) {
        auto it = payments.begin();
        while (it != payments.end() && it->first != id) {
            ++it;
        }
        if (it == payments.end()) {
            payments.emplace_back(id, 1);
        } else {
            ++it->second;
        }
    }
    LinuxStoreCatalog catalog;
    const bool readable = catalog.Read(fStoreFile);
    for (const auto& payment : payments) {
        const LinuxStoreProduct* product = readable ? catalog.Find(payment.first) : nullptr;
        // An unreadable file and an unknown product both end as "invalid"; only the error text
        // below tells them apart.
        const std::string outcome = product ? product->outcome : std::string("invalid");
        if (outcome == "deferred") {
            continue;
        }
        LinuxStoreTransaction* t = new LinuxStoreTransaction();
        t->productIdentifier = payment.first;
        if (outcome == "purchased") {
            t->state = PlatformStoreTransaction::kPurchased;
            t->identifier = NewIdentifier();
            t->date = DateText(std::time(nullptr));
            Json receipt = {{"productIdentifier", payment.first},
                            {"quantity", payment.second},
                            {"transactionIdentifier", t->identifier},
                            {"purchaseDate", t->date}};
            t->receipt = Base64(receipt.dump());
            // product cannot be null here, since "purchased" comes only from a catalogue entry. A
            // failed ledger write is reported on stderr, but the purchase is still delivered.
            if (!product->consumable && !AppendToLedger(payment.first, t->identifier, t->date, t->receipt)) {
                std::fprintf(stderr, "playshell: the sandbox store could not record the purchase in %s\n",
                             fLedgerPath.c_str());
            }
        } else if (outcome == "cancelled") {
            t->state = PlatformStoreTransaction::kCancelled;
            t->errorType = PlatformStoreTransaction::kErrorCancelled;
            t->errorString = "The payment was cancelled.";
        } else if (outcome == "notAllowed") {
            t->state = PlatformStoreTransaction::kFailed;
            t->errorType = PlatformStoreTransaction::kPaymentNotAllowed;
            t->errorString = "Payments are not allowed.";
        } else if (outcome == "invalid") {
            t->state = PlatformStoreTransaction::kFailed;
            t->errorType = PlatformStoreTransaction::kInvalidPayment;
            t->errorString = readable ? "The product is not in the store." : "The store file could not be read.";
        } else {
            // Reached by "failed" and by any outcome word the branches above do not know.
            t->state = PlatformStoreTransaction::kFailed;
            t->errorType = PlatformStoreTransaction::kUnknown;
            t->errorString = "The payment failed.";
        }
        Deliver(t);
    }
}

bool LinuxStore::CanMakePurchases() const { return true; }

bool LinuxStore::CanLoadProducts() const { return true; }

// Has nothing to do, because the ledger entry is written in Purchase, before the transaction is
// delivered.
void LinuxStore::FinishTransaction(PlatformStoreTransaction*) {}

bool LinuxStore::AppendToLedger(const std::string& productIdentifier, const std::string& identifier,
                                const std::string& date, const std::string& receipt)
{
    // Stays an empty array when there is no ledger yet, so the first purchase creates the file.
    Json ledger = Json::array();
    {
        std::ifstream in(fLedgerPath);
        if (in) {
            Json read = Json::parse(in, nullptr, false);
            if (!read.is_discarded() && read.is_array()) {
                ledger = std::move(read);
            }
        }
    }
    ledger.push_back({{"productIdentifier", productIdentifier},
                      {"identifier", identifier},
                      {"date", date},
                      {"receipt", receipt}});
    // The new ledger is written beside the old one and renamed over it, which POSIX does in one
    // step. A write that fails halfway therefore leaves the old ledger intact.
    const std::string temporary = fLedgerPath + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << ledger.dump(1) << "\n";
        // The stream keeps its error state, so this test also catches a failed open or write
        // above. The enclosing block closes the file before the rename.
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), fLedgerPath.c_str()) == 0;
}

void LinuxStore::Restore()
{
    LinuxStoreCatalog catalog;
    // An unreadable store file and "restoreFails" give the same single failed transaction, which
    // names no product.
    if (!catalog.Read(fStoreFile) || catalog.restoreFails) {
        LinuxStoreTransaction* t = new LinuxStoreTransaction();
        t->state = PlatformStoreTransaction::kFailed;
        t->errorType = PlatformStoreTransaction::kRestoreFailed;
        t->errorString = "The purchases could not be restored.";
        Deliver(t);
        return;
    }
    std::ifstream in(fLedgerPath);
    // Without a ledger nothing was bought, so there is nothing to restore and no event is sent.
    if (!in) {
        return;
    }
    const Json ledger = Json::parse(in, nullptr, false);
    if (ledger.is_discarded() || !ledger.is_array()) {
        return;
    }
    const std::string now = DateText(std::time(nullptr));
    for (const Json& entry : ledger) {
        if (!entry.is_object()) {
            continue;
        }
        LinuxStoreTransaction* t = new LinuxStoreTransaction();
        t->state = PlatformStoreTransaction::kRestored;
        t->productIdentifier = StringField(entry, "productIdentifier");
        // Each restored purchase is a transaction of its own with a new identifier and the current
        // date. Those of the purchase itself come from the ledger and go into the original fields.
        t->identifier = NewIdentifier();
        t->date = now;
        t->receipt = StringField(entry, "receipt");
        t->originalIdentifier = StringField(entry, "identifier");
        t->originalDate = StringField(entry, "date");
        t->originalReceipt = t->receipt;
        Deliver(t);
    }
}

} // namespace Vex

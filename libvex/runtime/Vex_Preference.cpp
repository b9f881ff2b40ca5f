/*
 * Holds named preference values in insertion order with a lookup by key, and describes the outcome
 * of reading one. A collection owns its entries through fEntries, while fIndex maps each key to
 * the same entry. The index keys are pointers into the entries' own key strings, so an entry has
 * to leave the index before it is deleted. Additions pass through Add, which refuses a duplicate
 * key; AddAll overwrites the value instead.
 */
#include "Vex_Preference.h"

#include <algorithm>

namespace Vex {

namespace {

typedef Preference::SharedStringPtr SharedStringPtr;

// Makes a private copy, so the caller's buffer may go away afterwards; null becomes an empty name.
SharedStringPtr CopyKeyName(const char* keyName) {
    return SharedStringPtr(new std::string(keyName ? keyName : ""));
}

// Shares the given string instead of copying it and replaces a null pointer, so a Preference has a
// key string in either case.
SharedStringPtr ShareKeyName(const SharedStringPtr& keyName) {
    return keyName.NotNull() ? keyName : SharedStringPtr(new std::string());
}

} // namespace

// ----------------------------------------------------------------------------

PreferenceReadResult::PreferenceReadResult(bool hasSucceeded, const char* message, const PreferenceValue& value,
                                           bool isNotFound)
    : ValueResult<PreferenceValue>(hasSucceeded, MakeMessage(message), value), fIsNotFound(isNotFound) {}

PreferenceReadResult::PreferenceReadResult(bool hasSucceeded, const SharedStringPtr& message,
                                           const PreferenceValue& value, bool isNotFound)
    : ValueResult<PreferenceValue>(hasSucceeded, message, value), fIsNotFound(isNotFound) {}

PreferenceReadResult::~PreferenceReadResult() = default;

PreferenceReadResult PreferenceReadResult::SucceededWith(const PreferenceValue& value) {
    return PreferenceReadResult(true, SharedStringPtr(), value, false);
}

// Leaves the not-found flag false, so a caller can tell a read that failed from a preference that
// doesn't exist.
PreferenceReadResult PreferenceReadResult::FailedWith(const char* message) {
    return PreferenceReadResult(false, message, PreferenceValue(), false);
}

PreferenceReadResult PreferenceReadResult::FailedWith(const SharedStringPtr& message) {
    return PreferenceReadResult(false, message, PreferenceValue(), false);
}

const PreferenceReadResult PreferenceReadResult::kPreferenceNotFound(false, "Preference not found.", PreferenceValue(),
                                                                     true);

// ----------------------------------------------------------------------------

Preference::Preference(const char* keyName) : fKeyName(CopyKeyName(keyName)) {}

Preference::Preference(const SharedStringPtr& keyName) : fKeyName(ShareKeyName(keyName)) {}

Preference::Preference(const char* keyName, const PreferenceValue& value)
    : fKeyName(CopyKeyName(keyName)), fValue(value) {}

Preference::Preference(const SharedStringPtr& keyName, const PreferenceValue& value)
    : fKeyName(ShareKeyName(keyName)), fValue(value) {}

Preference::~Preference() = default;

// ----------------------------------------------------------------------------

bool PreferenceCollection::KeyLess::operator()(const char* a, const char* b) const {
    // Null sorts before any string and two nulls count as equal, which keeps the strict ordering
    // the index needs.
    if (!a || !b) {
        return !a && b;
    }
    // Bytes are compared as unsigned, so the order of non-ASCII keys doesn't depend on whether
    // char is signed. "app" sorts before "apple" because its terminating 0 is less than 'l'.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return *x < *y;
}

PreferenceCollection::PreferenceCollection() = default;

// Creates new entries, so the two collections can change values and remove entries independently;
// the key strings are shared.
PreferenceCollection::PreferenceCollection(const PreferenceCollection& other) {
    AddAll(other);
}

PreferenceCollection& PreferenceCollection::operator=(const PreferenceCollection& other) {
    // Clearing first would delete the very entries a self-assignment copies from.
    if (this != &other) {
        Clear();
        AddAll(other);
    }
    return *this;
}

PreferenceCollection::~PreferenceCollection() {
    Clear();
}

// Returns false for a key already present and leaves its value as it was.
bool PreferenceCollection::Add(const Preference& preference) {
    if (fIndex.find(preference.GetKeyName()) != fIndex.end()) {
        return false;
    }
    Preference* entry = new Preference(preference.GetKeyNameAsSharedPtr(), preference.GetValue());
    fEntries.push_back(entry);
    // The key pointer is taken from the new entry, not from the argument, which may be a temporary
    // as in the overloads below.
    fIndex.emplace(entry->GetKeyName(), entry);
    return true;
}

bool PreferenceCollection::Add(const char* keyName, const PreferenceValue& value) {
    return Add(Preference(keyName, value));
}

bool PreferenceCollection::Add(const SharedStringPtr& keyName, const PreferenceValue& value) {
    return Add(Preference(keyName, value));
}

void PreferenceCollection::AddAll(const PreferenceCollection& other) {
    if (&other == this) {
        return;  // every entry would take its own value
    }
    // Reserves only for an empty collection, where the final size is known: it equals the other's.
    if (fEntries.empty() && fEntries.capacity() < other.fEntries.size()) {
        fEntries.reserve(other.fEntries.size());
    }
    for (const Preference* entry : other.fEntries) {
        if (!entry) {
            continue;
        }
        Index::iterator it = fIndex.find(entry->GetKeyName());
        if (it != fIndex.end()) {
            // Only the value changes: the entry keeps its position, its address and the key string
            // the index points to.
            it->second->SetValue(entry->GetValue());
        } else {
            Add(*entry);
        }
    }
}

bool PreferenceCollection::Contains(const char* keyName) const {
    return GetByKey(keyName) != nullptr;
}

// The collection keeps ownership; the pointer is good until the entry is removed or the collection
// is cleared.
Preference* PreferenceCollection::GetByIndex(int index) const {
    return (index >= 0 && index < (int)fEntries.size()) ? fEntries[(size_t)index] : nullptr;
}

Preference* PreferenceCollection::GetByKey(const char* keyName) const {
    if (!keyName) {
        return nullptr;
    }
    Index::const_iterator it = fIndex.find(keyName);
    return it != fIndex.end() ? it->second : nullptr;
}

bool PreferenceCollection::RemoveByIndex(int index) {
    Preference* entry = GetByIndex(index);
    if (!entry) {
        return false;
    }
    // Must come before the delete, since both this lookup and the index key read the entry's
    // string. Entries after this one move down by one index.
    fIndex.erase(entry->GetKeyName());
    fEntries.erase(fEntries.begin() + index);
    delete entry;
    return true;
}

bool PreferenceCollection::RemoveByKey(const char* keyName) {
    if (!keyName) {
        return false;
    }
    Index::iterator it = fIndex.find(keyName);
    if (it == fIndex.end()) {
        return false;
    }
    Preference* entry = it->second;
    // The index doesn't store positions, so the entry is searched for in the list, which takes
    // time in proportion to its length.
    fEntries.erase(std::find(fEntries.begin(), fEntries.end(), entry));
    // From here on keyName isn't read, so a caller may pass the entry's own key name.
    fIndex.erase(it);
    delete entry;
    return true;
}

void PreferenceCollection::Clear() {
    std::vector<Preference*> entries;
    // Moving the entries to a local list empties the collection before any entry is deleted. The
    // index is cleared next, while its keys still point to live strings.
    entries.swap(fEntries);
    fIndex.clear();
    for (Preference* entry : entries) {
        delete entry;
    }
}

} // namespace Vex

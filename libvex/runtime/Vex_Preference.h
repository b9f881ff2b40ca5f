// A named preference value, the result of reading one, and the ordered batch
// of preferences that one write carries.
#ifndef Vex_Preference_H
#define Vex_Preference_H

#include "Vex_OperationResult.h"
#include "Vex_PreferenceValue.h"
#include "Vex_SharedPtr.h"

#include <map>
#include <string>
#include <vector>

namespace Vex {

// What reading a preference gives: a value result that also tells whether the
// failure was only that no preference of that name exists.
class PreferenceReadResult : public ValueResult<PreferenceValue> {
public:
    PreferenceReadResult(bool hasSucceeded, const char* message, const PreferenceValue& value, bool isNotFound);
    PreferenceReadResult(bool hasSucceeded, const SharedStringPtr& message, const PreferenceValue& value,
                         bool isNotFound);
    PreferenceReadResult(const PreferenceReadResult&) = default;
    PreferenceReadResult& operator=(const PreferenceReadResult&) = default;
    ~PreferenceReadResult() override;

    bool IsNotFound() const { return fIsNotFound; }

    static PreferenceReadResult SucceededWith(const PreferenceValue& value);
    static PreferenceReadResult FailedWith(const char* message);
    static PreferenceReadResult FailedWith(const SharedStringPtr& message);

    // Failure "Preference not found." with the not-found flag set.
    static const PreferenceReadResult kPreferenceNotFound;

private:
    bool fIsNotFound;
};

class Preference {
public:
    typedef SharedPtr<std::string> SharedStringPtr;
    typedef PreferenceReadResult ReadValueResult;

    // Key names given as text are copied; null gives the empty name. The value
    // defaults to boolean false.
    explicit Preference(const char* keyName);
    explicit Preference(const SharedStringPtr& keyName);
    Preference(const char* keyName, const PreferenceValue& value);
    Preference(const SharedStringPtr& keyName, const PreferenceValue& value);
    Preference(const Preference&) = default;
    Preference& operator=(const Preference&) = default;
    virtual ~Preference();

    // Never null.
    const char* GetKeyName() const { return fKeyName->c_str(); }
    SharedStringPtr GetKeyNameAsSharedPtr() const { return fKeyName; }
    PreferenceValue GetValue() const { return fValue; }
    void SetValue(const PreferenceValue& value) { fValue = value; }

private:
    SharedStringPtr fKeyName;
    PreferenceValue fValue;
};

// Preferences in insertion order with unique key names (byte-wise, case
// significant). Owns copies of what is added.
class PreferenceCollection {
public:
    typedef Preference::SharedStringPtr SharedStringPtr;

    // Null first, then byte-wise unsigned comparison, a prefix before a longer text.
    struct KeyLess {
        bool operator()(const char* a, const char* b) const;
    };

    PreferenceCollection();
    PreferenceCollection(const PreferenceCollection& other);
    PreferenceCollection& operator=(const PreferenceCollection& other);
    virtual ~PreferenceCollection();

    // Adds a copy; false (and nothing changes) when the name is present.
    bool Add(const Preference& preference);
    bool Add(const char* keyName, const PreferenceValue& value);
    bool Add(const SharedStringPtr& keyName, const PreferenceValue& value);
    // Entries of other in order: present names take the other's value, new
    // names are appended.
    void AddAll(const PreferenceCollection& other);

    bool Contains(const char* keyName) const;
    int GetCount() const { return (int)fEntries.size(); }
    // The collection keeps ownership; null when out of range or absent.
    Preference* GetByIndex(int index) const;
    Preference* GetByKey(const char* keyName) const;
    bool RemoveByIndex(int index);
    bool RemoveByKey(const char* keyName);
    void Clear();

private:
    typedef std::map<const char*, Preference*, KeyLess> Index;

    Index fIndex;
    std::vector<Preference*> fEntries;
};

} // namespace Vex

#endif // Vex_Preference_H

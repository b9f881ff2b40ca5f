// Snapshot of a Lua table as a tree of typed values keyed by strings, read
// later without the Lua stack (emitter parameters, shader effect graphs).
#ifndef Vex_LuaMap_H
#define Vex_LuaMap_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct lua_State;

namespace Vex {

class LuaMapValue {
public:
    enum Kind {
        kNumber = 0,
        kString = 1,
        kMap = 2,
        kArray = 3,
        kPointerSized = 4,
        kPointer = 5,
        kBoolean = 6,
    };

    explicit LuaMapValue(int kind) : fKind(kind) {}
    virtual ~LuaMapValue() = default;

    LuaMapValue(const LuaMapValue&) = delete;
    LuaMapValue& operator=(const LuaMapValue&) = delete;

    // Where the value's data lies (for a pointer value: the pointer itself).
    virtual const void* GetData() const = 0;
    // A new value of the same kind; the caller owns it.
    virtual LuaMapValue* Clone() const = 0;

    int GetKind() const { return fKind; }

protected:
    int fKind;
};

class LuaMapNumber : public LuaMapValue {
public:
    explicit LuaMapNumber(double value) : LuaMapValue(kNumber), fValue(value) {}
    const void* GetData() const override { return &fValue; }
    LuaMapValue* Clone() const override { return new LuaMapNumber(fValue); }
    double GetNumber() const { return fValue; }

private:
    double fValue;
};

class LuaMapString : public LuaMapValue {
public:
    explicit LuaMapString(std::string value) : LuaMapValue(kString), fValue(std::move(value)) {}
    const void* GetData() const override { return &fValue; }
    LuaMapValue* Clone() const override { return new LuaMapString(fValue); }
    std::string GetString() const { return fValue; }

private:
    std::string fValue;
};

class LuaMapPointer : public LuaMapValue {
public:
    explicit LuaMapPointer(void* value) : LuaMapValue(kPointer), fValue(value) {}
    const void* GetData() const override { return fValue; }
    LuaMapValue* Clone() const override { return new LuaMapPointer(fValue); }
    void* GetPointer() const { return fValue; }

private:
    void* fValue;
};

class LuaMapBoolean : public LuaMapValue {
public:
    explicit LuaMapBoolean(bool value) : LuaMapValue(kBoolean), fValue(value) {}
    const void* GetData() const override { return &fValue; }
    LuaMapValue* Clone() const override { return new LuaMapBoolean(fValue); }
    bool GetBoolean() const { return fValue; }

private:
    bool fValue;
};

// Owns its elements.
class LuaMapArray : public LuaMapValue {
public:
    LuaMapArray() : LuaMapValue(kArray) {}
    ~LuaMapArray() override;

    const void* GetData() const override { return &fValues; }
    LuaMapValue* Clone() const override;

    // Takes ownership; a null value is not stored.
    void Append(LuaMapValue* value);
    // Null when the index is out of range.
    LuaMapValue* GetValue(size_t index) const;
    size_t GetCount() const { return fValues.size(); }

private:
    std::vector<LuaMapValue*> fValues;
};

// Ordered map from string keys (byte order) to owned values; never holds a
// null value.
class LuaMap : public LuaMapValue {
public:
    typedef std::map<std::string, LuaMapValue*> Map;

    LuaMap() : LuaMapValue(kMap) {}
    // Snapshot of the table at index; an empty map when the value is not a table.
    LuaMap(lua_State* L, int index);
    ~LuaMap() override;

    const void* GetData() const override { return &fMap; }
    LuaMapValue* Clone() const override;

    // The value stored under key, or null; a lookup never changes the map.
    LuaMapValue* GetValue(const std::string& key) const;
    // Stores value under key and takes ownership of it; a value already stored
    // there is deleted. A null value removes the key.
    void SetValue(const std::string& key, LuaMapValue* value);
    // All keys in ascending byte order.
    std::vector<std::string> GetKeys() const;
    size_t GetCount() const { return fMap.size(); }

    // The text under which a number key is stored (6 significant digits, as %g).
    static std::string KeyForNumber(double key);

private:
    void Clear();

    Map fMap;
};

} // namespace Vex

#endif // Vex_LuaMap_H

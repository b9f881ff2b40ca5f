// A typed preference value (boolean, eight integer types, two floating-point
// types, string) with range-checked conversions between the types.
#ifndef Vex_PreferenceValue_H
#define Vex_PreferenceValue_H

#include "Vex_OperationResult.h"
#include "Vex_SharedPtr.h"

#include <cstdint>
#include <locale>
#include <string>
#include <vector>

struct lua_State;

namespace Vex {

class PreferenceValue {
public:
    typedef SharedPtr<std::string> SharedStringPtr;

    // The ids are fixed: the platform layer and the Lua library switch on them.
    enum Type {
        kTypeBoolean = 0,
        kTypeSignedInt8 = 1,
        kTypeSignedInt16 = 2,
        kTypeSignedInt32 = 3,
        kTypeSignedInt64 = 4,
        kTypeUnsignedInt8 = 5,
        kTypeUnsignedInt16 = 6,
        kTypeUnsignedInt32 = 7,
        kTypeUnsignedInt64 = 8,
        kTypeFloatSingle = 9,
        kTypeFloatDouble = 10,
        kTypeString = 11,
    };

    // A set of type ids in ascending order without duplicates.
    class TypeSet {
    public:
        TypeSet() = default;
        virtual ~TypeSet() = default;

        void Add(Type type);
        void Remove(Type type);
        void Clear() { fTypes.clear(); }
        int32_t GetCount() const { return (int32_t)fTypes.size(); }
        bool Contains(Type type) const;
        bool ContainsIntegerType() const;
        bool ContainsFloatType() const;
        // The index-th smallest id (from 0); "Index out of range." otherwise.
        ValueResult<int> GetByIndex(int index) const;

    private:
        std::vector<int> fTypes;
    };

    PreferenceValue();  // boolean false
    PreferenceValue(bool value);
    PreferenceValue(int8_t value);
    PreferenceValue(int16_t value);
    PreferenceValue(int32_t value);
    PreferenceValue(int64_t value);
    PreferenceValue(uint8_t value);
    PreferenceValue(uint16_t value);
    PreferenceValue(uint32_t value);
    PreferenceValue(uint64_t value);
    PreferenceValue(float value);
    PreferenceValue(double value);
    // A string value: the bytes up to the first NUL are copied; null gives "".
    PreferenceValue(const char* value);
    // A string value of exactly these bytes (embedded NULs kept).
    PreferenceValue(const char* bytes, size_t length);
    // A string value sharing the string; null gives a new empty string.
    PreferenceValue(const SharedStringPtr& value);
    PreferenceValue(const PreferenceValue& other) = default;
    PreferenceValue& operator=(const PreferenceValue& other) = default;
    virtual ~PreferenceValue();

    Type GetType() const { return (Type)fType; }

    ValueResult<bool> ToBoolean() const;
    ValueResult<int8_t> ToSignedInt8() const;
    ValueResult<int16_t> ToSignedInt16() const;
    ValueResult<int32_t> ToSignedInt32() const;
    ValueResult<int64_t> ToSignedInt64() const;
    ValueResult<uint8_t> ToUnsignedInt8() const;
    ValueResult<uint16_t> ToUnsignedInt16() const;
    ValueResult<uint32_t> ToUnsignedInt32() const;
    ValueResult<uint64_t> ToUnsignedInt64() const;
    ValueResult<float> ToFloat() const;
    ValueResult<double> ToDouble() const;
    // Numbers formatted in the classic locale.
    ValueResult<SharedStringPtr> ToString() const;
    // Numbers formatted in the given locale.
    ValueResult<SharedStringPtr> ToString(const std::locale& locale) const;
    // A new value of the given type.
    ValueResult<PreferenceValue> ToValueType(Type type) const;
    // A new value of the first acceptable type of the set.
    ValueResult<PreferenceValue> ToValueTypeFrom(const TypeSet& types) const;

    bool Equals(const PreferenceValue& other) const;
    bool operator==(const PreferenceValue& other) const { return Equals(other); }
    bool operator!=(const PreferenceValue& other) const { return !Equals(other); }

    // A value from the Lua value at index; the stack is left as it was.
    static ValueResult<PreferenceValue> FromLua(lua_State* L, int index);

    // The name a type takes in messages (null for an unknown id).
    static const char* GetTypeName(int type);
    static SharedStringPtr CreateStringConversionMessage(const char* typeName);
    static SharedStringPtr CreateOutOfBoundsMessage(const char* typeName);
    static SharedStringPtr CreateUnknownTypeMessage(const char* typeName);

private:
    template <typename T>
    ValueResult<T> ToInteger(Type target) const;
    template <typename T>
    ValueResult<T> StringToFloating(Type target) const;

    int32_t fType;
    union {
        bool b;
        int8_t i8;
        int16_t i16;
        int32_t i32;
        int64_t i64;
        uint8_t u8;
        uint16_t u16;
        uint32_t u32;
        uint64_t u64;
        float f;
        double d;
    } fScalar;
    SharedStringPtr fString;  // non-null exactly for strings
};

} // namespace Vex

#endif // Vex_PreferenceValue_H

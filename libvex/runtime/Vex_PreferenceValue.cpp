/*
 * Holds one tagged scalar or string and converts it between the twelve preference types, reporting
 * a refused conversion as a failed result with a message. The type tag decides which member of the
 * scalar union is read, so a conversion starts by switching on it. Integers pass through shared
 * range checks, floating values are rounded before they become integers, and text is parsed.
 * ToValueType picks one conversion by type number, while ToValueTypeFrom tries several in a fixed
 * preference order until one gives an accepted type. Values also enter from a Lua stack slot, and
 * Equals compares two values without converting either.
 */
#include "Vex_PreferenceValue.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <type_traits>

#include "lua.h"

namespace Vex {

namespace {

typedef PreferenceValue::SharedStringPtr SharedStringPtr;

// GetTypeName indexes this table with the type number itself, so the entries have to stay in the
// order of the Type enumeration. A type inserted in one place but not the other would shift the
// names shown in failure messages.
const char* const kTypeNames[] = {
    "boolean",
    "8-bit signed integer",
    "16-bit signed integer",
    "32-bit signed integer",
    "64-bit signed integer",
    "8-bit unsigned integer",
    "16-bit unsigned integer",
    "32-bit unsigned integer",
    "64-bit unsigned integer",
    "single precision float",
    "double precision float",
    "string",
};

// Integer types in the order ToValueTypeFrom tries them.
const PreferenceValue::Type kIntegerOrder[] = {
    PreferenceValue::kTypeSignedInt8,   PreferenceValue::kTypeUnsignedInt8,  PreferenceValue::kTypeSignedInt16,
    PreferenceValue::kTypeUnsignedInt16, PreferenceValue::kTypeSignedInt32,  PreferenceValue::kTypeUnsignedInt32,
    PreferenceValue::kTypeSignedInt64,  PreferenceValue::kTypeUnsignedInt64,
};

SharedStringPtr NewString(const std::string& text) {
    return SharedStringPtr(new std::string(text));
}

// A null type name, which GetTypeName gives for an unknown type, is replaced by the word "type",
// so the message still reads as a sentence.
SharedStringPtr ComposeMessage(const char* before, const char* typeName, const char* after) {
    std::string text(before);
    text += typeName ? typeName : "type";
    text += after;
    return NewString(text);
}

// The six white-space characters of the C locale, tested by hand so that parsing does not depend
// on the process locale and a negative char is never handed to a library classifier.
bool IsClassicSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The range test relies on the four signed types being consecutive in the enumeration, from 8 to
// 64 bits. The unsigned test below relies on the same for its own run.
bool IsSignedIntegerType(int type) {
    return type >= PreferenceValue::kTypeSignedInt8 && type <= PreferenceValue::kTypeSignedInt64;
}

bool IsUnsignedIntegerType(int type) {
    return type >= PreferenceValue::kTypeUnsignedInt8 && type <= PreferenceValue::kTypeUnsignedInt64;
}

// Folds ASCII capitals in text but not in word, so word has to be given in lower case. The lengths
// must match exactly: "YES" equals "yes", while "yes " with a trailing space does not.
bool EqualsNoCase(const std::string& text, const char* word) {
    size_t length = std::char_traits<char>::length(word);
    if (text.size() != length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = (char)(c - 'A' + 'a');
        }
        if (c != word[i]) {
            return false;
        }
    }
    return true;
}

template <typename T>
ValueResult<T> Succeeded(T value) {
    return ValueResult<T>::SucceededWith(value);
}

// The target serves just to name the type in the message; T is the result's type. Callers have to
// pass a matching pair, since nothing here ties one to the other.
template <typename T>
ValueResult<T> OutOfBounds(PreferenceValue::Type target) {
    return ValueResult<T>::FailedWith(PreferenceValue::CreateOutOfBoundsMessage(PreferenceValue::GetTypeName(target)));
}

template <typename T>
ValueResult<T> NotConvertible(PreferenceValue::Type target) {
    return ValueResult<T>::FailedWith(
        PreferenceValue::CreateStringConversionMessage(PreferenceValue::GetTypeName(target)));
}

template <typename T>
ValueResult<T> UnknownType(PreferenceValue::Type target) {
    return ValueResult<T>::FailedWith(PreferenceValue::CreateUnknownTypeMessage(PreferenceValue::GetTypeName(target)));
}

// An integer source (read sign-extended) converted to T when in T's range.
template <typename T>
ValueResult<T> FromSigned(int64_t value, PreferenceValue::Type target) {
    typedef std::numeric_limits<T> Limits;
    bool inRange;
    if (std::is_signed<T>::value) {
        inRange = value >= (int64_t)Limits::min() && value <= (int64_t)Limits::max();
    } else {
        // The sign is tested before the cast because a negative value turns into a huge unsigned
        // one: -1 would become 2^64-1 and pass as a valid uint64_t.
        inRange = value >= 0 && (uint64_t)value <= (uint64_t)Limits::max();
    }
    return inRange ? Succeeded<T>((T)value) : OutOfBounds<T>(target);
}

// An integer source (read zero-extended) converted to T when in T's range.
template <typename T>
ValueResult<T> FromUnsigned(uint64_t value, PreferenceValue::Type target) {
    // One upper test is enough, as the source cannot be negative and the maximum of T is positive
    // even for signed types. For example, 200 going to int8_t exceeds 127 and is refused.
    return value <= (uint64_t)std::numeric_limits<T>::max() ? Succeeded<T>((T)value) : OutOfBounds<T>(target);
}

// A rounded floating value accepted within [lower, upper], saturated into T.
template <typename T>
ValueResult<T> FromRounded(double rounded, double lower, double upper, PreferenceValue::Type target) {
    typedef std::numeric_limits<T> Limits;
    // The finiteness test is what stops NaN: both comparisons are false for it, so it would
    // otherwise pass as in range.
    if (!std::isfinite(rounded) || rounded < lower || rounded > upper) {
        return OutOfBounds<T>(target);
    }
    T value;
    // The accepted upper bound can lie just above the maximum of T, and casting such a value would
    // be undefined. With int64_t the maximum becomes 2^63 as a double, so an input of 2^63 is
    // given 2^63-1 here instead of being cast.
    if (rounded >= (double)Limits::max()) {
        value = Limits::max();
    } else if (rounded <= (double)Limits::min()) {
        value = Limits::min();
    } else {
        value = (T)rounded;
    }
    return Succeeded<T>(value);
}

// The text read as a decimal integer of type T: white space, an optional sign
// and digits; the rest is not examined. An unsigned target takes a negative
// magnitude modulo 2^N.
template <typename T>
bool ParseInteger(const std::string& text, T& out) {
    typedef std::numeric_limits<T> Limits;
    size_t i = 0;
    size_t length = text.size();
    while (i < length && IsClassicSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // At least one digit must follow directly after the optional sign, so "-", "+ 5" and text made
    // of white space fail. Each failure leaves out untouched.
    if (i >= length || text[i] < '0' || text[i] > '9') {
        return false;
    }
    uint64_t magnitude = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned digit = (unsigned)(text[i] - '0');
        // Checks for overflow before multiplying, because a wrapped product could no longer be
        // detected. With 1844674407370955161 read so far, a next digit 5 gives exactly UINT64_MAX
        // and is accepted; for a 6 the quotient drops to 1844674407370955160 and the text is
        // refused.
        if (magnitude > (UINT64_MAX - digit) / 10u) {
            return false;
        }
        magnitude = magnitude * 10u + digit;
    }
    if (std::is_signed<T>::value) {
        uint64_t max = (uint64_t)Limits::max();
        if (negative) {
            // The negative side reaches one further than the positive: for int16_t the maximum is
            // 32767, yet "-32768" has to be accepted.
            if (magnitude > max + 1u) {
                return false;
            }
            // The minimum is assigned directly because its magnitude has no positive counterpart
            // in T. For int64_t, casting 2^63 and negating it would overflow.
            out = magnitude == max + 1u ? Limits::min() : (T)(-(int64_t)magnitude);
        } else {
            if (magnitude > max) {
                return false;
            }
            out = (T)magnitude;
        }
    } else {
        // The limit applies to the magnitude whatever the sign, so for uint16_t "-65536" is
        // refused just as "65536" is.
        if (magnitude > (uint64_t)Limits::max()) {
            return false;
        }
        // Unsigned subtraction wraps by definition. For uint16_t, "-1" gives 0u - 1 = 4294967295,
        // which the cast cuts to 65535.
        out = negative ? (T)(0u - (T)magnitude) : (T)magnitude;
    }
    return true;
}

} // namespace

// ----------------------------------------------------------------------------

void PreferenceValue::TypeSet::Add(Type type) {
    // Inserting at the lower bound keeps fTypes sorted and free of duplicates. Contains depends on
    // that order for its binary search, and adding a type already present changes nothing.
    auto it = std::lower_bound(fTypes.begin(), fTypes.end(), (int)type);
    if (it == fTypes.end() || *it != (int)type) {
        fTypes.insert(it, (int)type);
    }
}

// Erasing from the sorted vector leaves the rest in order; a type that is not in the set is
// ignored.
void PreferenceValue::TypeSet::Remove(Type type) {
    auto it = std::lower_bound(fTypes.begin(), fTypes.end(), (int)type);
    if (it != fTypes.end() && *it == (int)type) {
        fTypes.erase(it);
    }
}

bool PreferenceValue::TypeSet::Contains(Type type) const {
    return std::binary_search(fTypes.begin(), fTypes.end(), (int)type);
}

bool PreferenceValue::TypeSet::ContainsIntegerType() const {
    for (int type : fTypes) {
        if (IsSignedIntegerType(type) || IsUnsignedIntegerType(type)) {
            return true;
        }
    }
    return false;
}

bool PreferenceValue::TypeSet::ContainsFloatType() const {
    return Contains(kTypeFloatSingle) || Contains(kTypeFloatDouble);
}

// Indexes follow ascending type number, not the order in which types were added, and they shift
// when a type is added or removed before them.
ValueResult<int> PreferenceValue::TypeSet::GetByIndex(int index) const {
    if (index < 0 || index >= (int)fTypes.size()) {
        return ValueResult<int>::FailedWith("Index out of range.");
    }
    return ValueResult<int>::SucceededWith(fTypes[(size_t)index]);
}

// ----------------------------------------------------------------------------

PreferenceValue::PreferenceValue() : fType(kTypeBoolean) {
    // Clearing the widest integer member first leaves no indeterminate bytes beside a narrower
    // member. The other constructors do the same.
    fScalar.u64 = 0;
    fScalar.b = false;
}

// The static type of the argument chooses the constructor and with it the tag, so an int16_t
// variable and an int32_t variable holding the same number become values of different types. Wrap
// depends on this to tag its results.
#define VEX_PREFERENCE_SCALAR_CONSTRUCTOR(CType, TypeId, Member) \
    PreferenceValue::PreferenceValue(CType value) : fType(TypeId) { \
        fScalar.u64 = 0; \
        fScalar.Member = value; \
    }

VEX_PREFERENCE_SCALAR_CONSTRUCTOR(bool, kTypeBoolean, b)
VEX_PREFERENCE_SCALAR_CONSTRUCTOR(int8_t, kTypeSignedInt8, i8)
VEX_PREFERENCE_SCALAR_CONSTRUCTOR(int16_t, kTypeSignedInt16, i16)
VEX_PREFERENCE_SCALAR_CONSTRUCTOR(int32_t, kTypeSignedInt32, i32)
VEX_PREFERENCE_SCALAR_CONSTRUCTOR(int64_t, kTypeSignedInt64, i64)
VEX_PREFERENCE_SCALAR_CONSTRUCTOR(uint8_t, kTypeUnsignedInt8, u8)
VEX_PREFERENCE_SCALAR_CONSTRUCTOR(uint16_t, kTypeUnsignedInt16, u16)
VEX_PREFERENCE_SCALAR_CONSTRUCTOR(uint32_t, kTypeUnsignedInt32, u32)
VEX_PREFERENCE_SCALAR_CONSTRUCTOR(uint64_t, kTypeUnsignedInt64, u64)
VEX_PREFERENCE_SCALAR_CONSTRUCTOR(float, kTypeFloatSingle, f)
VEX_PREFERENCE_SCALAR_CONSTRUCTOR(double, kTypeFloatDouble, d)

#undef VEX_PREFERENCE_SCALAR_CONSTRUCTOR

PreferenceValue::PreferenceValue(const char* value)
    : fType(kTypeString), fString(new std::string(value ? value : "")) {
    fScalar.u64 = 0;
}

// Takes an explicit length, so zero bytes inside the text are kept, unlike with the constructor
// for terminated text. Null bytes give the empty string and the length is then ignored.
PreferenceValue::PreferenceValue(const char* bytes, size_t length)
    : fType(kTypeString), fString(new std::string(bytes ? std::string(bytes, length) : std::string())) {
    fScalar.u64 = 0;
}

// The text is held through the given pointer and not copied. Null is replaced by a new empty
// string, so a value built as a string starts with a non-null fString.
PreferenceValue::PreferenceValue(const SharedStringPtr& value)
    : fType(kTypeString), fString(value.NotNull() ? value : SharedStringPtr(new std::string())) {
    fScalar.u64 = 0;
}

PreferenceValue::~PreferenceValue() = default;

// ----------------------------------------------------------------------------

const char* PreferenceValue::GetTypeName(int type) {
    // The bounds check protects the table lookup, since callers may pass any int. Null tells them
    // that the type is unknown.
    return (type >= kTypeBoolean && type <= kTypeString) ? kTypeNames[type] : nullptr;
}

SharedStringPtr PreferenceValue::CreateStringConversionMessage(const char* typeName) {
    return ComposeMessage("Preference's string value cannot be converted to ", typeName, ".");
}

SharedStringPtr PreferenceValue::CreateOutOfBoundsMessage(const char* typeName) {
    return ComposeMessage("Cannot convert to ", typeName, ". Preference value exceeds its bounds.");
}

SharedStringPtr PreferenceValue::CreateUnknownTypeMessage(const char* typeName) {
    return ComposeMessage("Cannot convert to ", typeName, ". Preference value type is unknown.");
}

// ----------------------------------------------------------------------------

ValueResult<bool> PreferenceValue::ToBoolean() const {
    // Numbers are true when they differ from zero, with no range to check, so among the known
    // types just the string case can fail.
    switch (fType) {
        case kTypeBoolean: return Succeeded(fScalar.b);
        case kTypeSignedInt8: return Succeeded(fScalar.i8 != 0);
        case kTypeSignedInt16: return Succeeded(fScalar.i16 != 0);
        case kTypeSignedInt32: return Succeeded(fScalar.i32 != 0);
        case kTypeSignedInt64: return Succeeded(fScalar.i64 != 0);
        case kTypeUnsignedInt8: return Succeeded(fScalar.u8 != 0);
        case kTypeUnsignedInt16: return Succeeded(fScalar.u16 != 0);
        case kTypeUnsignedInt32: return Succeeded(fScalar.u32 != 0);
        case kTypeUnsignedInt64: return Succeeded(fScalar.u64 != 0);
        // A magnitude up to the epsilon counts as zero: 1e-8f gives false, 0.001f gives true. NaN
        // fails both comparisons and so gives false.
        case kTypeFloatSingle: return Succeeded(fScalar.f > FLT_EPSILON || fScalar.f < -FLT_EPSILON);
        case kTypeFloatDouble: return Succeeded(fScalar.d > DBL_EPSILON || fScalar.d < -DBL_EPSILON);
        // Four words are understood, in any case of letters. Everything else fails, including "1",
        // "0" and the empty text, although the integer conversions read empty text as 0.
        case kTypeString:
            if (fString.NotNull()) {
                if (EqualsNoCase(*fString, "true") || EqualsNoCase(*fString, "yes")) {
                    return Succeeded(true);
                }
                if (EqualsNoCase(*fString, "false") || EqualsNoCase(*fString, "no")) {
                    return Succeeded(false);
                }
            }
            return NotConvertible<bool>(kTypeBoolean);
        default:
            return UnknownType<bool>(kTypeBoolean);
    }
}

// T sets the range that is checked and target names the type in failure messages, so the two must
// denote the same type. The public wrappers below supply the pairs.
template <typename T>
ValueResult<T> PreferenceValue::ToInteger(Type target) const {
    typedef std::numeric_limits<T> Limits;
    switch (fType) {
        case kTypeBoolean: return Succeeded<T>(fScalar.b ? 1 : 0);
        case kTypeSignedInt8: return FromSigned<T>(fScalar.i8, target);
        case kTypeSignedInt16: return FromSigned<T>(fScalar.i16, target);
        case kTypeSignedInt32: return FromSigned<T>(fScalar.i32, target);
        case kTypeSignedInt64: return FromSigned<T>(fScalar.i64, target);
        case kTypeUnsignedInt8: return FromUnsigned<T>(fScalar.u8, target);
        case kTypeUnsignedInt16: return FromUnsigned<T>(fScalar.u16, target);
        case kTypeUnsignedInt32: return FromUnsigned<T>(fScalar.u32, target);
        case kTypeUnsignedInt64: return FromUnsigned<T>(fScalar.u64, target);
        case kTypeFloatSingle: {
            // Bounds compared as floats: 2^31, 2^32, 2^63 and 2^64 where T's maximum is not a float.
            float rounded = std::round(fScalar.f);
            return FromRounded<T>((double)rounded, (double)Limits::min(), (double)(float)Limits::max(), target);
        }
        // Rounding goes half away from zero and comes before the range check: for uint8_t, 255.4
        // becomes 255 and fits, while 255.5 becomes 256 and is refused. A 32-bit maximum is exact
        // as a double, so 2147483648.0 is out of bounds for int32_t here, though the float case
        // accepts it and saturates.
        case kTypeFloatDouble: {
            double rounded = std::round(fScalar.d);
            return FromRounded<T>(rounded, (double)Limits::min(), (double)Limits::max(), target);
        }
        case kTypeString: {
            // Empty text is zero for every integer type. This must precede the 8-bit branch, which
            // finds no character in it and would report a failure.
            if (fString.IsNull() || fString->empty()) {
                return Succeeded<T>(0);
            }
            const std::string& text = *fString;
            // The result is the character's code and not the number it spells: " 7" gives 55 and
            // "12" gives 49, from its first digit. Text of white space alone fails.
            if (sizeof(T) == 1) {
                // An 8-bit integer is read as one character, the way it is written.
                for (char c : text) {
                    if (!IsClassicSpace(c)) {
                        // Going through signed or unsigned char fixes the sign regardless of how
                        // the platform treats plain char: byte 0xE9 is -23 as int8_t and 233 as
                        // uint8_t.
                        return Succeeded<T>(std::is_signed<T>::value ? (T)(signed char)c : (T)(unsigned char)c);
                    }
                }
                return NotConvertible<T>(target);
            }
            T value = 0;
            return ParseInteger<T>(text, value) ? Succeeded<T>(value) : NotConvertible<T>(target);
        }
        default:
            return UnknownType<T>(target);
    }
}

ValueResult<int8_t> PreferenceValue::ToSignedInt8() const { return ToInteger<int8_t>(kTypeSignedInt8); }
ValueResult<int16_t> PreferenceValue::ToSignedInt16() const { return ToInteger<int16_t>(kTypeSignedInt16); }
ValueResult<int32_t> PreferenceValue::ToSignedInt32() const { return ToInteger<int32_t>(kTypeSignedInt32); }
ValueResult<int64_t> PreferenceValue::ToSignedInt64() const { return ToInteger<int64_t>(kTypeSignedInt64); }
ValueResult<uint8_t> PreferenceValue::ToUnsignedInt8() const { return ToInteger<uint8_t>(kTypeUnsignedInt8); }
ValueResult<uint16_t> PreferenceValue::ToUnsignedInt16() const { return ToInteger<uint16_t>(kTypeUnsignedInt16); }
ValueResult<uint32_t> PreferenceValue::ToUnsignedInt32() const { return ToInteger<uint32_t>(kTypeUnsignedInt32); }
ValueResult<uint64_t> PreferenceValue::ToUnsignedInt64() const { return ToInteger<uint64_t>(kTypeUnsignedInt64); }

template <typename T>
ValueResult<T> PreferenceValue::StringToFloating(Type target) const {
    // Empty text is zero, as in the integer conversions. Text of white space alone is not empty,
    // so it reaches the stream and fails there.
    if (fString.IsNull() || fString->empty()) {
        return Succeeded<T>(0);
    }
    std::istringstream in(*fString);
    // The classic locale fixes "." as the decimal separator, so stored text reads the same
    // whatever the global locale is.
    in.imbue(std::locale::classic());
    T value = 0;
    in >> value;
    // The stream fails when no number can be read or when it exceeds the range of T, such as
    // "1e99" for float. What follows the number is not examined, so "1.5 px" gives 1.5.
    if (in.fail()) {
        return NotConvertible<T>(target);
    }
    return Succeeded<T>(value);
}

ValueResult<float> PreferenceValue::ToFloat() const {
    // Applies to 32-bit and 64-bit integers, which convert to float with at most six decimal
    // digits: 999999 succeeds and 1000000 is refused, even though a float can hold it. The 8-bit
    // and 16-bit types fit without a check.
    const int64_t kLimit = 999999;
    switch (fType) {
        case kTypeBoolean: return Succeeded(fScalar.b ? 1.0f : 0.0f);
        case kTypeSignedInt8: return Succeeded((float)fScalar.i8);
        case kTypeSignedInt16: return Succeeded((float)fScalar.i16);
        case kTypeUnsignedInt8: return Succeeded((float)fScalar.u8);
        case kTypeUnsignedInt16: return Succeeded((float)fScalar.u16);
        case kTypeSignedInt32:
            return (fScalar.i32 >= -kLimit && fScalar.i32 <= kLimit) ? Succeeded((float)fScalar.i32)
                                                                      : OutOfBounds<float>(kTypeFloatSingle);
        case kTypeSignedInt64:
            return (fScalar.i64 >= -kLimit && fScalar.i64 <= kLimit) ? Succeeded((float)fScalar.i64)
                                                                      : OutOfBounds<float>(kTypeFloatSingle);
        case kTypeUnsignedInt32:
            // The limit is cast to unsigned so that the comparison stays between unsigned
            // operands; a signed comparison could misjudge large 64-bit values in the case below.
            return fScalar.u32 <= (uint64_t)kLimit ? Succeeded((float)fScalar.u32) : OutOfBounds<float>(kTypeFloatSingle);
        case kTypeUnsignedInt64:
            return fScalar.u64 <= (uint64_t)kLimit ? Succeeded((float)fScalar.u64) : OutOfBounds<float>(kTypeFloatSingle);
        case kTypeFloatSingle: return Succeeded(fScalar.f);
        case kTypeFloatDouble: {
            // Nearest float without a range check: beyond the float range it is an
            // infinity (rounded explicitly, the plain cast is undefined there).
            double d = fScalar.d;
            if (std::isfinite(d) && std::fabs(d) > (double)FLT_MAX) {
                // Adjacent floats just below FLT_MAX are 2^104 apart, so half a step is 2^103,
                // written here as 127 - 24. From that midpoint on, rounding to nearest gives
                // infinity; below it the result stays at FLT_MAX. Thus 3.4028235e38 becomes
                // FLT_MAX and 3.5e38 becomes infinity.
                double halfUlpAboveMax = (double)FLT_MAX + std::ldexp(1.0, 127 - 24);
                if (std::fabs(d) >= halfUlpAboveMax) {
                    return Succeeded(d > 0 ? INFINITY : -INFINITY);
                }
                return Succeeded(d > 0 ? FLT_MAX : -FLT_MAX);
            }
            // Reached by values within the float range and also by infinities and NaN, which the
            // cast carries over.
            return Succeeded((float)d);
        }
        case kTypeString: return StringToFloating<float>(kTypeFloatSingle);
        default: return UnknownType<float>(kTypeFloatSingle);
    }
}

ValueResult<double> PreferenceValue::ToDouble() const {
    // Applies to 64-bit integers, which convert with at most fifteen decimal digits, so
    // 1000000000000000 is refused. Every 32-bit integer is exact as a double and needs no check.
    const int64_t kLimit = 999999999999999LL;
    switch (fType) {
        case kTypeBoolean: return Succeeded(fScalar.b ? 1.0 : 0.0);
        case kTypeSignedInt8: return Succeeded((double)fScalar.i8);
        case kTypeSignedInt16: return Succeeded((double)fScalar.i16);
        case kTypeSignedInt32: return Succeeded((double)fScalar.i32);
        case kTypeUnsignedInt8: return Succeeded((double)fScalar.u8);
        case kTypeUnsignedInt16: return Succeeded((double)fScalar.u16);
        case kTypeUnsignedInt32: return Succeeded((double)fScalar.u32);
        case kTypeSignedInt64:
            return (fScalar.i64 >= -kLimit && fScalar.i64 <= kLimit) ? Succeeded((double)fScalar.i64)
                                                                      : OutOfBounds<double>(kTypeFloatDouble);
        case kTypeUnsignedInt64:
            return fScalar.u64 <= (uint64_t)kLimit ? Succeeded((double)fScalar.u64) : OutOfBounds<double>(kTypeFloatDouble);
        // Widening keeps the exact float value, so 0.1f shows up as about 0.10000000149 and not as
        // the double 0.1.
        case kTypeFloatSingle: return Succeeded((double)fScalar.f);
        case kTypeFloatDouble: return Succeeded(fScalar.d);
        case kTypeString: return StringToFloating<double>(kTypeFloatDouble);
        default: return UnknownType<double>(kTypeFloatDouble);
    }
}

ValueResult<SharedStringPtr> PreferenceValue::ToString() const {
    return ToString(std::locale::classic());
}

// The locale affects just the types written through the stream. Strings, booleans and 8-bit
// integers return before it is created and read the same in every locale.
ValueResult<SharedStringPtr> PreferenceValue::ToString(const std::locale& locale) const {
    typedef ValueResult<SharedStringPtr> Result;
    if (fType == kTypeString) {
        // Hands out the stored pointer itself, so no text is copied for a string value.
        return Result::SucceededWith(fString.NotNull() ? fString : SharedStringPtr(new std::string()));
    }
    if (fType == kTypeBoolean) {
        return Result::SucceededWith(NewString(fScalar.b ? "true" : "false"));
    }
    // An 8-bit integer is written as the character with that code, so 65 gives "A" and not "65".
    // ToInteger reads text for 8-bit targets by the same convention, so the two must change
    // together.
    if (fType == kTypeSignedInt8) {
        return Result::SucceededWith(NewString(std::string(1, (char)fScalar.i8)));
    }
    if (fType == kTypeUnsignedInt8) {
        return Result::SucceededWith(NewString(std::string(1, (char)fScalar.u8)));
    }
    std::ostringstream out;
    // A locale with digit grouping can turn 1234567 into "1,234,567". ParseInteger stops at the
    // separator, so text meant to be read back needs the classic locale.
    out.imbue(locale);
    switch (fType) {
        case kTypeSignedInt16: out << fScalar.i16; break;
        case kTypeSignedInt32: out << fScalar.i32; break;
        case kTypeSignedInt64: out << fScalar.i64; break;
        case kTypeUnsignedInt16: out << fScalar.u16; break;
        case kTypeUnsignedInt32: out << fScalar.u32; break;
        case kTypeUnsignedInt64: out << fScalar.u64; break;
        // Both floating types use the stream's default precision of six significant digits: 0.1f
        // is written as "0.1", and 1234567.0 as "1.23457e+06", which loses digits.
        case kTypeFloatSingle: out << (double)fScalar.f; break;
        case kTypeFloatDouble: out << fScalar.d; break;
        default: return Result::FailedWith(CreateUnknownTypeMessage(GetTypeName(kTypeString)));
    }
    return Result::SucceededWith(NewString(out.str()));
}

// ----------------------------------------------------------------------------

namespace {

// Rewraps a typed result as a preference value. T selects the PreferenceValue constructor and
// therefore the tag, and a failure passes its message on unchanged.
template <typename T>
ValueResult<PreferenceValue> Wrap(const ValueResult<T>& result) {
    if (result.HasFailed()) {
        return ValueResult<PreferenceValue>::FailedWith(result.GetMessageAsSharedPtr());
    }
    return ValueResult<PreferenceValue>::SucceededWith(PreferenceValue(result.GetValue()));
}

} // namespace

// On success the result carries exactly the requested type. Text is produced in the classic
// locale, which keeps it readable by the parsing conversions.
ValueResult<PreferenceValue> PreferenceValue::ToValueType(Type type) const {
    switch (type) {
        case kTypeBoolean: return Wrap(ToBoolean());
        case kTypeSignedInt8: return Wrap(ToSignedInt8());
        case kTypeSignedInt16: return Wrap(ToSignedInt16());
        case kTypeSignedInt32: return Wrap(ToSignedInt32());
        case kTypeSignedInt64: return Wrap(ToSignedInt64());
        case kTypeUnsignedInt8: return Wrap(ToUnsignedInt8());
        case kTypeUnsignedInt16: return Wrap(ToUnsignedInt16());
        case kTypeUnsignedInt32: return Wrap(ToUnsignedInt32());
        case kTypeUnsignedInt64: return Wrap(ToUnsignedInt64());
        case kTypeFloatSingle: return Wrap(ToFloat());
        case kTypeFloatDouble: return Wrap(ToDouble());
        case kTypeString: return Wrap(ToString(std::locale::classic()));
        default:
            return ValueResult<PreferenceValue>::FailedWith(
                "PreferenceValue::ToValueType() method was given an unknown type to convert to.");
    }
}

// Picks the first conversion that succeeds, in this order: the value's own type unchanged,
// candidates chosen by the source type, decimal text rounded to an integer, string, and last the
// floating types. The order decides the outcome when several types are accepted, so moving a step
// changes which type callers receive.
ValueResult<PreferenceValue> PreferenceValue::ToValueTypeFrom(const TypeSet& types) const {
    typedef ValueResult<PreferenceValue> Result;
    if (types.GetCount() <= 0) {
        return Result::FailedWith("Given an empty type set.");
    }
    if (types.Contains((Type)fType)) {
        return Result::SucceededWith(*this);
    }

    std::vector<Type> candidates;
    bool throughDouble = false;  // a decimal text read as a double, then tried as integers
    if (fType == kTypeBoolean) {
        // True and false fit every integer type, so the first accepted one in kIntegerOrder wins,
        // narrow types before wide ones.
        candidates.assign(std::begin(kIntegerOrder), std::end(kIntegerOrder));
    } else if (IsSignedIntegerType(fType) || IsUnsignedIntegerType(fType)) {
        // The offset within the signed or unsigned run is the same for equal widths, so adding it
        // to the other run's start gives the counterpart. An int32_t 300 with 8-bit and 16-bit
        // unsigned accepted finds no 32-bit type, fails at 255, then succeeds as uint16_t. Types
        // repeated by the full list do no harm, as a failed try fails again.
        int width = IsSignedIntegerType(fType) ? fType - kTypeSignedInt8 : fType - kTypeUnsignedInt8;
        candidates.push_back((Type)(kTypeSignedInt8 + width));
        candidates.push_back((Type)(kTypeUnsignedInt8 + width));
        candidates.insert(candidates.end(), std::begin(kIntegerOrder), std::end(kIntegerOrder));
    } else if (fType == kTypeFloatSingle || fType == kTypeFloatDouble) {
        // Integers are not tried for a floating source, so 2.0 fails when just integers are
        // accepted. Float is left to the last loop, which puts string ahead of it when a double is
        // converted.
        candidates.push_back(kTypeFloatDouble);
    } else if (fType == kTypeString) {
        const std::string& text = fString.NotNull() ? *fString : std::string();
        // Text gets here just when string is not an accepted type, since its own type is returned
        // unchanged above. Boolean goes first, but it matches four words and so does not capture
        // numbers.
        candidates.push_back(kTypeBoolean);
        if (text.find_first_of(".eE") == std::string::npos) {
            // Unsigned types are left out for text with a minus sign, because ParseInteger would
            // wrap it: "-1" would come back as 65535 for uint16_t.
            bool negative = text.find('-') != std::string::npos;
            for (Type type : kIntegerOrder) {
                if (!negative || IsSignedIntegerType(type)) {
                    candidates.push_back(type);
                }
            }
            candidates.push_back(kTypeFloatSingle);
            candidates.push_back(kTypeFloatDouble);
        } else {
            candidates.push_back(kTypeFloatSingle);
            candidates.push_back(kTypeFloatDouble);
            throughDouble = true;
        }
    }

    for (Type type : candidates) {
        if (types.Contains(type)) {
            Result result = ToValueType(type);
            if (result.HasSucceeded()) {
                return result;
            }
        }
    }
    // Runs after the floating candidates, so an integer is chosen when neither float type took the
    // text. Parsing the text directly would stop at the point and read "2.6" as 2; through the
    // double it rounds to 3, and "1e3" gives 1000.
    if (throughDouble) {
        ValueResult<double> number = ToDouble();
        if (number.HasSucceeded()) {
            PreferenceValue asDouble(number.GetValue());
            for (Type type : kIntegerOrder) {
                if (types.Contains(type)) {
                    Result result = asDouble.ToValueType(type);
                    if (result.HasSucceeded()) {
                        return result;
                    }
                }
            }
        }
    }

    // String comes before the floating types for integers: an int64_t with both double and string
    // accepted becomes text, even where a double could hold it.
    if (types.Contains(kTypeString)) {
        return ToValueType(kTypeString);
    }
    // Single precision is tried first, and its tighter limit lets larger integers fall through:
    // 5000000 is refused as float and accepted as double.
    for (Type type : {kTypeFloatSingle, kTypeFloatDouble}) {
        if (types.Contains(type)) {
            Result result = ToValueType(type);
            if (result.HasSucceeded()) {
                return result;
            }
        }
    }
    return Result::FailedWith("Failed to convert preference value to an accepted type.");
}

// ----------------------------------------------------------------------------

bool PreferenceValue::Equals(const PreferenceValue& other) const {
    // Besides saving work, this makes a value holding NaN equal to itself; two separate values
    // holding NaN compare unequal.
    if (this == &other) {
        return true;
    }
    if (fType != other.fType) {
        return false;
    }
    switch (fType) {
        case kTypeBoolean: return fScalar.b == other.fScalar.b;
        // The types already match, so comparing the bits through the unsigned member of the same
        // width gives the right answer for signed values too. The wider pairs below work alike.
        case kTypeSignedInt8:
        case kTypeUnsignedInt8: return fScalar.u8 == other.fScalar.u8;
        case kTypeSignedInt16:
        case kTypeUnsignedInt16: return fScalar.u16 == other.fScalar.u16;
        case kTypeSignedInt32:
        case kTypeUnsignedInt32: return fScalar.u32 == other.fScalar.u32;
        case kTypeSignedInt64:
        case kTypeUnsignedInt64: return fScalar.u64 == other.fScalar.u64;
        case kTypeFloatSingle: {
            float a = fScalar.f;
            float b = other.fScalar.f;
            // The direct comparison is needed for equal infinities, whose difference is NaN. The
            // tolerance is absolute, so 1e-8f equals 0, while large values must match exactly.
            // Equality with a tolerance is not transitive, which makes it unsuitable as a key for
            // ordering or hashing.
            return a == b || std::fabs(a - b) <= FLT_EPSILON;
        }
        case kTypeFloatDouble: {
            double a = fScalar.d;
            double b = other.fScalar.d;
            return a == b || std::fabs(a - b) <= DBL_EPSILON;
        }
        case kTypeString:
            if (fString == other.fString) {
                return true;
            }
            // Both pointers are tested before the texts are compared, so a null string does not
            // equal an empty one.
            return fString.NotNull() && other.fString.NotNull() && *fString == *other.fString;
        default:
            return false;
    }
}

// ----------------------------------------------------------------------------

ValueResult<PreferenceValue> PreferenceValue::FromLua(lua_State* L, int index) {
    typedef ValueResult<PreferenceValue> Result;
    if (!L) {
        return Result::FailedWith("Lua state pointer is null.");
    }
    // Switching on the actual type first means no Lua coercion takes place: a numeric string stays
    // a string, and lua_tolstring, which rewrites a number in its stack slot, is reached just for
    // real strings. The stack is left as it was.
    switch (lua_type(L, index)) {
        case LUA_TNONE: return Result::FailedWith("Invalid Lua stack index.");
        case LUA_TNIL: return Result::FailedWith("You cannot store nil to a preference.");
        case LUA_TBOOLEAN: return Result::SucceededWith(PreferenceValue(lua_toboolean(L, index) != 0));
        // Every Lua number becomes a double value, even a whole one such as 5. A caller that needs
        // another type has to convert it afterwards.
        case LUA_TNUMBER: return Result::SucceededWith(PreferenceValue((double)lua_tonumber(L, index)));
        case LUA_TSTRING: {
            // The length is taken from Lua because its strings may contain zero bytes. The
            // constructor copies the bytes, so the value stays valid after Lua collects the
            // string.
            size_t length = 0;
            const char* bytes = lua_tolstring(L, index, &length);
            return Result::SucceededWith(PreferenceValue(bytes, length));
        }
        case LUA_TLIGHTUSERDATA:
        case LUA_TUSERDATA: return Result::FailedWith("You cannot store Lua \"user data\" to a preference.");
        case LUA_TTABLE: return Result::FailedWith("You cannot store a Lua table to a preference.");
        case LUA_TFUNCTION: return Result::FailedWith("You cannot store a Lua function to a preference.");
        case LUA_TTHREAD: return Result::FailedWith("You cannot store a Lua thread to a preference.");
        default: return Result::FailedWith("Unknown Lua value type cannot be stored to a preference.");
    }
}

} // namespace Vex

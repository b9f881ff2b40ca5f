// Preference values and their conversions, preferences and collections.
#include "Vex_Preference.h"
#include "Vex_PreferenceValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

using Vex::PreferenceValue;
typedef PreferenceValue::Type Type;

namespace {

// Gives null for an id outside 0 to 11. Bounds, Unreadable and Check append the result to a
// std::string, where a null char pointer is undefined behaviour, so they need a known type;
// Describe tests for null first.
const char* Name(Type type) { return PreferenceValue::GetTypeName(type); }

// Spells the sentence out instead of calling CreateOutOfBoundsMessage, so a change of wording in
// the library shows up as a mismatch in the conversion tables.
std::string Bounds(Type type) {
    return std::string("Cannot convert to ") + Name(type) + ". Preference value exceeds its bounds.";
}

// Expected when the source is text, both for malformed input and for digits that do not fit:
// "3000000000" to a 32-bit signed integer gives this message, not the one from Bounds.
std::string Unreadable(Type type) {
    return std::string("Preference's string value cannot be converted to ") + Name(type) + ".";
}

// Labels a value in failure output with its type name and its text. The text comes from ToString,
// so an 8-bit integer appears as a character: (int8_t)52 is shown as '4'.
std::string Describe(const PreferenceValue& value) {
    auto text = value.ToString();
    std::string shown = text.HasSucceeded() ? *text.GetValue() : "?";
    return std::string(Name(value.GetType()) ? Name(value.GetType()) : "unknown") + " '" + shown + "'";
}

// Single precision constants. Passed as they are they make a single precision value; a row that
// needs a double infinity has to cast first.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// One conversion: source converted with ToValueType(target).
struct Case {
    PreferenceValue source;
    Type target;
    bool ok;
    // Has to carry the target's type as well as its value, because Equals treats values of
    // different types as unequal. NaN cannot be expected here, since it does not equal itself.
    PreferenceValue expected;  // compared with Equals on success
    std::string message;       // the exact failure message
};

// Runs the rows in order through ToValueType. A row that succeeds is checked for an empty message,
// the requested type and the value; a row that fails is checked for its exact message and for a
// result that falls back to boolean.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Attaches source and target to each failure reported in this iteration, since the
        // assertions below are shared by the whole table and would not show which row broke.
        SCOPED_TRACE(Describe(c.source) + " -> " + Name(c.target));
        auto result = c.source.ToValueType(c.target);
        // Leaves Check on a mismatch, so later rows of the table do not run. The expectations
        // below record a failure and carry on.
        ASSERT_EQ(c.ok, result.HasSucceeded()) << result.GetMessage();
        if (c.ok) {
            EXPECT_STREQ("", result.GetMessage());
            EXPECT_EQ(c.target, result.GetValue().GetType());
            EXPECT_TRUE(result.GetValue().Equals(c.expected)) << Describe(result.GetValue());
        } else {
            EXPECT_EQ(c.message, result.GetMessage());
            EXPECT_EQ(PreferenceValue::kTypeBoolean, result.GetValue().GetType()) << "failure holds the default value";
        }
    }
}

// Both values can be written as plain C++ literals that convert implicitly. The literal's C++ type
// then picks the preference type, which is why the tables cast: (int8_t)127 and (int32_t)127 make
// values that are not equal.
Case Ok(PreferenceValue source, Type target, PreferenceValue expected) { return {source, target, true, expected, ""}; }
// The expected value is a placeholder that Check does not read for failing rows.
Case Fail(PreferenceValue source, Type target, std::string message) {
    return {source, target, false, PreferenceValue(), message};
}

} // namespace

// Compares against literal numbers rather than the enumerators, so renumbering the types fails
// here. The casts choose the constructor overload and with it the type id.
TEST(PreferenceValue, ConstructionSetsTypeIds) {
    EXPECT_EQ(0, PreferenceValue().GetType());
    EXPECT_FALSE(PreferenceValue().ToBoolean().GetValue());
    EXPECT_EQ(0, PreferenceValue(true).GetType());
    EXPECT_EQ(1, PreferenceValue((int8_t)1).GetType());
    EXPECT_EQ(2, PreferenceValue((int16_t)1).GetType());
    EXPECT_EQ(3, PreferenceValue((int32_t)1).GetType());
    EXPECT_EQ(4, PreferenceValue((int64_t)1).GetType());
    EXPECT_EQ(5, PreferenceValue((uint8_t)1).GetType());
    EXPECT_EQ(6, PreferenceValue((uint16_t)1).GetType());
    EXPECT_EQ(7, PreferenceValue((uint32_t)1).GetType());
    EXPECT_EQ(8, PreferenceValue((uint64_t)1).GetType());
    EXPECT_EQ(9, PreferenceValue(1.0f).GetType());
    EXPECT_EQ(10, PreferenceValue(1.0).GetType());
    EXPECT_EQ(11, PreferenceValue("x").GetType());

    // A null C string and a null shared pointer both become an empty string, so the pointer
    // returned by ToString can be dereferenced in either case.
    EXPECT_EQ("", *PreferenceValue((const char*)nullptr).ToString().GetValue());
    EXPECT_EQ("", *PreferenceValue(PreferenceValue::SharedStringPtr()).ToString().GetValue());
    PreferenceValue::SharedStringPtr shared(new std::string("shared"));
    // Compares addresses, not contents: equal text in a fresh allocation would not pass.
    EXPECT_EQ(shared.Get(), PreferenceValue(shared).ToString().GetValue().Get()) << "shared, not copied";
    // The explicit length keeps the zero byte and the 'b' after it; without a length, the text
    // would end after 'a'.
    EXPECT_EQ(std::string("a\0b", 3), *PreferenceValue("a\0b", 3).ToString().GetValue());
}

TEST(PreferenceValue, TypeNamesAndMessageBuilders) {
    // The position in this array is the type id, so the order has to follow the numbering from
    // boolean at 0 to string at 11.
    const char* names[] = {"boolean", "8-bit signed integer", "16-bit signed integer", "32-bit signed integer",
                           "64-bit signed integer", "8-bit unsigned integer", "16-bit unsigned integer",
                           "32-bit unsigned integer", "64-bit unsigned integer", "single precision float",
                           "double precision float", "string"};
    for (int type = 0; type < 12; ++type) {
        EXPECT_STREQ(names[type], PreferenceValue::GetTypeName(type));
    }
    // One past the last id and one below the first: both give null rather than a placeholder name.
    EXPECT_EQ(nullptr, PreferenceValue::GetTypeName(12));
    EXPECT_EQ(nullptr, PreferenceValue::GetTypeName(-1));

    EXPECT_EQ("Preference's string value cannot be converted to boolean.",
              *PreferenceValue::CreateStringConversionMessage("boolean"));
    EXPECT_EQ("Cannot convert to string. Preference value exceeds its bounds.",
              *PreferenceValue::CreateOutOfBoundsMessage("string"));
    EXPECT_EQ("Cannot convert to string. Preference value type is unknown.",
              *PreferenceValue::CreateUnknownTypeMessage("string"));
    // With a null type name the builders insert the word "type", so the sentence stays readable.
    EXPECT_EQ("Preference's string value cannot be converted to type.",
              *PreferenceValue::CreateStringConversionMessage(nullptr));
    EXPECT_EQ("Cannot convert to type. Preference value exceeds its bounds.",
              *PreferenceValue::CreateOutOfBoundsMessage(nullptr));
    EXPECT_EQ("Cannot convert to type. Preference value type is unknown.",
              *PreferenceValue::CreateUnknownTypeMessage(nullptr));
}

// Text must be one of the words yes, true, no or false, in upper, lower or mixed case. Digits, the
// empty string and leading blanks are refused, although the integer conversions skip leading
// blanks and read empty text as 0.
TEST(PreferenceValue, BooleanConversions) {
    // The floating rows sit on both sides of a small threshold around zero: 1e-8f is false and
    // 1e-6f is true, while for doubles the change lies between 1e-17 and 1e-15. The sign does not
    // matter, and NaN counts as false. Integers have no such margin: -3 is true and 0 is false.
    Check({
        Ok(PreferenceValue("YES"), PreferenceValue::kTypeBoolean, true),
        Ok(PreferenceValue("True"), PreferenceValue::kTypeBoolean, true),
        Ok(PreferenceValue("False"), PreferenceValue::kTypeBoolean, false),
        Ok(PreferenceValue("no"), PreferenceValue::kTypeBoolean, false),
        Fail(PreferenceValue("1"), PreferenceValue::kTypeBoolean, Unreadable(PreferenceValue::kTypeBoolean)),
        Fail(PreferenceValue("on"), PreferenceValue::kTypeBoolean, Unreadable(PreferenceValue::kTypeBoolean)),
        Fail(PreferenceValue(""), PreferenceValue::kTypeBoolean, Unreadable(PreferenceValue::kTypeBoolean)),
        Fail(PreferenceValue(" yes"), PreferenceValue::kTypeBoolean, Unreadable(PreferenceValue::kTypeBoolean)),
        Ok(PreferenceValue(1e-8f), PreferenceValue::kTypeBoolean, false),
        Ok(PreferenceValue(1e-6f), PreferenceValue::kTypeBoolean, true),
        Ok(PreferenceValue(-1e-6f), PreferenceValue::kTypeBoolean, true),
        Ok(PreferenceValue(kNaN), PreferenceValue::kTypeBoolean, false),
        Ok(PreferenceValue(1e-17), PreferenceValue::kTypeBoolean, false),
        Ok(PreferenceValue(1e-15), PreferenceValue::kTypeBoolean, true),
        Ok(PreferenceValue((int64_t)-3), PreferenceValue::kTypeBoolean, true),
        Ok(PreferenceValue((uint8_t)0), PreferenceValue::kTypeBoolean, false),
    });
}

// A range failure from a number gives the Bounds message, one from text gives the Unreadable
// message. Text is read up to the first character that does not fit, so "12.9" gives 12 and "
// 42abc" gives 42. A minus sign on an unsigned target wraps, so "-1" becomes 65535 in 16 bits,
// while "70000" is refused.
TEST(PreferenceValue, IntegerConversions) {
    // Some limits depend on the source's precision. As a float, 2147483647 rounds to 2147483648,
    // so 2147483648.0f is accepted and yields the maximum, while the double 2147483647.5 is
    // refused because a double holds the limit exactly. The same happens with 2^63 and 2^64 as
    // doubles for 64-bit targets. For 8-bit targets the text "42" gives 52, the code of '4', and
    // the byte 0xC3 gives 195 unsigned or 195 - 256 = -61 signed.
    Check({
        // Integer sources: range of the target, signed sign-extended, unsigned zero-extended.
        Ok(PreferenceValue((int16_t)-1), PreferenceValue::kTypeSignedInt8, (int8_t)-1),
        Fail(PreferenceValue((int16_t)-1), PreferenceValue::kTypeUnsignedInt8, Bounds(PreferenceValue::kTypeUnsignedInt8)),
        Fail(PreferenceValue((int16_t)-1), PreferenceValue::kTypeUnsignedInt16, Bounds(PreferenceValue::kTypeUnsignedInt16)),
        Fail(PreferenceValue((int16_t)-1), PreferenceValue::kTypeUnsignedInt32, Bounds(PreferenceValue::kTypeUnsignedInt32)),
        Fail(PreferenceValue((int16_t)-1), PreferenceValue::kTypeUnsignedInt64, Bounds(PreferenceValue::kTypeUnsignedInt64)),
        Fail(PreferenceValue((int16_t)300), PreferenceValue::kTypeUnsignedInt8,
             "Cannot convert to 8-bit unsigned integer. Preference value exceeds its bounds."),
        Ok(PreferenceValue((uint64_t)9223372036854775807ull), PreferenceValue::kTypeSignedInt64,
           (int64_t)9223372036854775807ll),
        Fail(PreferenceValue((uint64_t)9223372036854775808ull), PreferenceValue::kTypeSignedInt64,
             Bounds(PreferenceValue::kTypeSignedInt64)),
        Ok(PreferenceValue((uint32_t)4294967295u), PreferenceValue::kTypeUnsignedInt64, (uint64_t)4294967295u),
        Ok(PreferenceValue((int64_t)-2147483648ll), PreferenceValue::kTypeSignedInt32, (int32_t)-2147483647 - 1),
        Fail(PreferenceValue((int64_t)-2147483649ll), PreferenceValue::kTypeSignedInt32, Bounds(PreferenceValue::kTypeSignedInt32)),
        Ok(PreferenceValue(true), PreferenceValue::kTypeUnsignedInt16, (uint16_t)1),
        Ok(PreferenceValue(false), PreferenceValue::kTypeSignedInt64, (int64_t)0),

        // Floating sources: rounded half away from zero, then range-checked.
        Ok(PreferenceValue(2.5), PreferenceValue::kTypeSignedInt32, (int32_t)3),
        Ok(PreferenceValue(-2.5), PreferenceValue::kTypeSignedInt32, (int32_t)-3),
        Fail(PreferenceValue(127.5), PreferenceValue::kTypeSignedInt8, Bounds(PreferenceValue::kTypeSignedInt8)),
        Ok(PreferenceValue(127.49), PreferenceValue::kTypeSignedInt8, (int8_t)127),
        Fail(PreferenceValue(-128.5), PreferenceValue::kTypeSignedInt8, Bounds(PreferenceValue::kTypeSignedInt8)),
        Ok(PreferenceValue(2147483647.4), PreferenceValue::kTypeSignedInt32, (int32_t)2147483647),
        Fail(PreferenceValue(2147483647.5), PreferenceValue::kTypeSignedInt32, Bounds(PreferenceValue::kTypeSignedInt32)),
        Ok(PreferenceValue(2147483648.0f), PreferenceValue::kTypeSignedInt32, (int32_t)2147483647),
        Ok(PreferenceValue(4294967296.0f), PreferenceValue::kTypeUnsignedInt32, (uint32_t)4294967295u),
        Fail(PreferenceValue(4294967296.0), PreferenceValue::kTypeUnsignedInt32, Bounds(PreferenceValue::kTypeUnsignedInt32)),
        Ok(PreferenceValue(18446744073709551616.0), PreferenceValue::kTypeUnsignedInt64, (uint64_t)UINT64_MAX),
        Ok(PreferenceValue(9223372036854775808.0), PreferenceValue::kTypeSignedInt64, (int64_t)INT64_MAX),
        Fail(PreferenceValue(-0.6), PreferenceValue::kTypeUnsignedInt8, Bounds(PreferenceValue::kTypeUnsignedInt8)),
        Ok(PreferenceValue(-0.4), PreferenceValue::kTypeUnsignedInt8, (uint8_t)0),
        Fail(PreferenceValue(kNaN), PreferenceValue::kTypeSignedInt16, Bounds(PreferenceValue::kTypeSignedInt16)),
        Fail(PreferenceValue(-kInf), PreferenceValue::kTypeSignedInt64, Bounds(PreferenceValue::kTypeSignedInt64)),
        Fail(PreferenceValue((double)kInf), PreferenceValue::kTypeUnsignedInt64, Bounds(PreferenceValue::kTypeUnsignedInt64)),

        // Text: classic formatted input; 8-bit targets read one character.
        Ok(PreferenceValue("  42abc"), PreferenceValue::kTypeSignedInt32, (int32_t)42),
        Fail(PreferenceValue("abc"), PreferenceValue::kTypeSignedInt32, Unreadable(PreferenceValue::kTypeSignedInt32)),
        Ok(PreferenceValue(""), PreferenceValue::kTypeSignedInt32, (int32_t)0),
        Ok(PreferenceValue(""), PreferenceValue::kTypeUnsignedInt8, (uint8_t)0),
        Fail(PreferenceValue("3000000000"), PreferenceValue::kTypeSignedInt32, Unreadable(PreferenceValue::kTypeSignedInt32)),
        Ok(PreferenceValue("-1"), PreferenceValue::kTypeUnsignedInt16, (uint16_t)65535),
        Fail(PreferenceValue("70000"), PreferenceValue::kTypeUnsignedInt16, Unreadable(PreferenceValue::kTypeUnsignedInt16)),
        Ok(PreferenceValue("+12"), PreferenceValue::kTypeSignedInt16, (int16_t)12),
        Fail(PreferenceValue("- 12"), PreferenceValue::kTypeSignedInt16, Unreadable(PreferenceValue::kTypeSignedInt16)),
        Ok(PreferenceValue("-9223372036854775808"), PreferenceValue::kTypeSignedInt64, (int64_t)INT64_MIN),
        Fail(PreferenceValue("9223372036854775808"), PreferenceValue::kTypeSignedInt64, Unreadable(PreferenceValue::kTypeSignedInt64)),
        Ok(PreferenceValue("18446744073709551615"), PreferenceValue::kTypeUnsignedInt64, (uint64_t)UINT64_MAX),
        Fail(PreferenceValue("18446744073709551616"), PreferenceValue::kTypeUnsignedInt64, Unreadable(PreferenceValue::kTypeUnsignedInt64)),
        Ok(PreferenceValue("12.9"), PreferenceValue::kTypeSignedInt32, (int32_t)12),
        Ok(PreferenceValue("42"), PreferenceValue::kTypeSignedInt8, (int8_t)52),
        Ok(PreferenceValue("300"), PreferenceValue::kTypeSignedInt8, (int8_t)51),
        Ok(PreferenceValue("7"), PreferenceValue::kTypeUnsignedInt8, (uint8_t)55),
        Ok(PreferenceValue(" \tA"), PreferenceValue::kTypeUnsignedInt8, (uint8_t)65),
        Ok(PreferenceValue("\xc3\xa9"), PreferenceValue::kTypeSignedInt8, (int8_t)-61),
        Ok(PreferenceValue("\xc3\xa9"), PreferenceValue::kTypeUnsignedInt8, (uint8_t)195),
        Fail(PreferenceValue("   "), PreferenceValue::kTypeSignedInt8, Unreadable(PreferenceValue::kTypeSignedInt8)),
        Fail(PreferenceValue(" \n"), PreferenceValue::kTypeUnsignedInt8, Unreadable(PreferenceValue::kTypeUnsignedInt8)),
    });
}

// Integers convert only up to a digit count that the floating type preserves: six digits for
// single precision, fifteen for double. Hence 999999 passes and 1000000 fails, even though a float
// could hold 1000000 exactly.
TEST(PreferenceValue, FloatingConversions) {
    // Overflow depends on the source: the double 1e300 becomes an infinite float and succeeds,
    // while the text "1e39" is too large for a float and fails. Widening keeps the float's
    // rounding error, so 0.1f is expected as (double)0.1f and not as 0.1.
    Check({
        Ok(PreferenceValue((int32_t)999999), PreferenceValue::kTypeFloatSingle, 999999.0f),
        Fail(PreferenceValue((int32_t)1000000), PreferenceValue::kTypeFloatSingle, Bounds(PreferenceValue::kTypeFloatSingle)),
        Ok(PreferenceValue((int64_t)-999999), PreferenceValue::kTypeFloatSingle, -999999.0f),
        Fail(PreferenceValue((int64_t)-1000000), PreferenceValue::kTypeFloatSingle, Bounds(PreferenceValue::kTypeFloatSingle)),
        Fail(PreferenceValue((uint32_t)1000000), PreferenceValue::kTypeFloatSingle, Bounds(PreferenceValue::kTypeFloatSingle)),
        Ok(PreferenceValue((uint16_t)65535), PreferenceValue::kTypeFloatSingle, 65535.0f),
        Ok(PreferenceValue(true), PreferenceValue::kTypeFloatSingle, 1.0f),
        Ok(PreferenceValue(0.1), PreferenceValue::kTypeFloatSingle, 0.1f),
        Ok(PreferenceValue(1e300), PreferenceValue::kTypeFloatSingle, kInf),
        Ok(PreferenceValue(-1e300), PreferenceValue::kTypeFloatSingle, -kInf),
        Ok(PreferenceValue("2.5e3"), PreferenceValue::kTypeFloatSingle, 2500.0f),
        Fail(PreferenceValue("1e39"), PreferenceValue::kTypeFloatSingle, Unreadable(PreferenceValue::kTypeFloatSingle)),
        Fail(PreferenceValue("pi"), PreferenceValue::kTypeFloatSingle, Unreadable(PreferenceValue::kTypeFloatSingle)),

        Ok(PreferenceValue((uint64_t)999999999999999ull), PreferenceValue::kTypeFloatDouble, 999999999999999.0),
        Fail(PreferenceValue((uint64_t)1000000000000000ull), PreferenceValue::kTypeFloatDouble, Bounds(PreferenceValue::kTypeFloatDouble)),
        Ok(PreferenceValue((int64_t)-999999999999999ll), PreferenceValue::kTypeFloatDouble, -999999999999999.0),
        Fail(PreferenceValue((int64_t)-1000000000000000ll), PreferenceValue::kTypeFloatDouble, Bounds(PreferenceValue::kTypeFloatDouble)),
        Ok(PreferenceValue((uint32_t)4294967295u), PreferenceValue::kTypeFloatDouble, 4294967295.0),
        Ok(PreferenceValue(0.1f), PreferenceValue::kTypeFloatDouble, (double)0.1f),
        Ok(PreferenceValue("  -7.25xyz"), PreferenceValue::kTypeFloatDouble, -7.25),
        Ok(PreferenceValue(""), PreferenceValue::kTypeFloatDouble, 0.0),
        Fail(PreferenceValue("1e400"), PreferenceValue::kTypeFloatDouble, Unreadable(PreferenceValue::kTypeFloatDouble)),
    });
}

// Floating values are written with six significant digits, so 1234567.0 becomes "1.23457e+06" and
// cannot be recovered from its text. An 8-bit integer becomes the single character with that code,
// matching how text is read back into 8-bit types.
TEST(PreferenceValue, StringConversions) {
    struct {
        PreferenceValue value;
        // A std::string rather than a char pointer, because the row for (uint8_t)0 expects a
        // string of length one holding a zero byte, which a C string would show as empty.
        std::string text;
    } cases[] = {
        {PreferenceValue(true), "true"},
        {PreferenceValue(false), "false"},
        {PreferenceValue((int8_t)52), "4"},
        {PreferenceValue((uint8_t)65), "A"},
        {PreferenceValue((uint8_t)0), std::string(1, '\0')},
        {PreferenceValue((int16_t)-300), "-300"},
        {PreferenceValue((int64_t)-5), "-5"},
        {PreferenceValue((uint64_t)UINT64_MAX), "18446744073709551615"},
        {PreferenceValue(3.14159265), "3.14159"},
        {PreferenceValue(0.1), "0.1"},
        {PreferenceValue(100.0), "100"},
        {PreferenceValue(1234567.0), "1.23457e+06"},
        {PreferenceValue(0.00001), "1e-05"},
        {PreferenceValue(kNaN), "nan"},
        {PreferenceValue(-kInf), "-inf"},
        {PreferenceValue(0.5f), "0.5"},
    };
    for (const auto& c : cases) {
        auto result = c.value.ToString();
        ASSERT_TRUE(result.HasSucceeded());
        EXPECT_EQ(c.text, *result.GetValue());
        // The generic conversion has to produce the same text as ToString. Its result is itself a
        // string value, so the text is read with a second ToString.
        auto wrapped = c.value.ToValueType(PreferenceValue::kTypeString);
        ASSERT_TRUE(wrapped.HasSucceeded());
        EXPECT_EQ(c.text, *wrapped.GetValue().ToString().GetValue());
    }

    PreferenceValue text("same");
    // Compares the addresses of the shared strings after a direct ToString and after a conversion
    // to the string type.
    EXPECT_EQ(text.ToString().GetValue().Get(), text.ToValueType(PreferenceValue::kTypeString).GetValue().ToString().GetValue().Get())
        << "a string converts to itself without a copy";
}

namespace {

// A numeric format with '.' between thousands and ',' before decimals, the reverse of the classic
// style's point, so that a conversion ignoring its locale argument gives visibly different text.
struct GroupedPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The grouping string holds group sizes as byte values, not digits: "\3" is the byte 3,
    // meaning groups of three, and the last size repeats for the remaining digits.
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(PreferenceValue, StringConversionUsesGivenLocale) {
    // The locale takes ownership of the facet and deletes it together with the last locale that
    // uses it, so there is no matching delete here.
    std::locale grouped(std::locale::classic(), new GroupedPunct);
    // Grouped from the right in threes: 567, then 234, then 1.
    EXPECT_EQ("1.234.567", *PreferenceValue((int32_t)1234567).ToString(grouped).GetValue());
    EXPECT_EQ("1.234,5", *PreferenceValue(1234.5).ToString(grouped).GetValue());
    // The facet leaves the boolean names at their defaults, so the word is unaffected.
    EXPECT_EQ("true", *PreferenceValue(true).ToString(grouped).GetValue());
    EXPECT_EQ("1234567", *PreferenceValue((int32_t)1234567).ToString().GetValue()) << "classic without argument";
    // ToValueType is called without a locale and gives the classic form: no grouping and a decimal
    // point.
    EXPECT_EQ("1234.5", *PreferenceValue(1234.5).ToValueType(PreferenceValue::kTypeString).GetValue().ToString().GetValue());
}

TEST(PreferenceValue, UnknownTargetTypeFails) {
    // 12 is the first id after string. An unknown target is reported as a failed result with its
    // own message, unlike the sentence built by CreateUnknownTypeMessage.
    auto result = PreferenceValue(1.0).ToValueType((Type)12);
    ASSERT_TRUE(result.HasFailed());
    EXPECT_STREQ("PreferenceValue::ToValueType() method was given an unknown type to convert to.", result.GetMessage());
    EXPECT_TRUE(PreferenceValue("x").ToValueType((Type)-1).HasFailed());
}

// The typed conversions return plain C++ values, so a failed one still has to hold something
// defined: zero or false. A caller cannot tell that from a real zero without checking the result's
// status.
TEST(PreferenceValue, TypedResultsHoldZeroOnFailure) {
    EXPECT_EQ(0, PreferenceValue("abc").ToSignedInt32().GetValue());
    EXPECT_EQ(0.0, PreferenceValue("abc").ToDouble().GetValue());
    EXPECT_FALSE(PreferenceValue("maybe").ToBoolean().GetValue());
    // -1.0 is below the unsigned range, so this is a failure that holds 0, not a wrapped maximum.
    EXPECT_EQ(0u, PreferenceValue(-1.0).ToUnsignedInt64().GetValue());
    // From here on the conversions succeed, with values at or near a limit: 255 and 65535 are
    // unsigned maxima, -32768 is the 16-bit minimum, and 4000000000 lies above the signed 32-bit
    // maximum but inside the unsigned range.
    EXPECT_EQ(255, PreferenceValue(255.0).ToUnsignedInt8().GetValue());
    EXPECT_EQ(-32768, PreferenceValue((int64_t)-32768).ToSignedInt16().GetValue());
    EXPECT_EQ(65535u, PreferenceValue((int32_t)65535).ToUnsignedInt16().GetValue());
    EXPECT_EQ(4000000000u, PreferenceValue((int64_t)4000000000ll).ToUnsignedInt32().GetValue());
    EXPECT_EQ(2.5f, PreferenceValue(2.5).ToFloat().GetValue());
}

// Adds string, 16-bit integer, string again and boolean. The duplicate is dropped, and the index
// follows ascending type id, not the order of adding: 0, 2, 11.
TEST(PreferenceValue, TypeSet) {
    PreferenceValue::TypeSet set;
    EXPECT_EQ(0, set.GetCount());
    set.Add(PreferenceValue::kTypeString);
    set.Add(PreferenceValue::kTypeSignedInt16);
    set.Add(PreferenceValue::kTypeString);
    set.Add(PreferenceValue::kTypeBoolean);
    EXPECT_EQ(3, set.GetCount());
    EXPECT_EQ(0, set.GetByIndex(0).GetValue());
    EXPECT_EQ(2, set.GetByIndex(1).GetValue());
    EXPECT_EQ(11, set.GetByIndex(2).GetValue());
    // Just below the first index and just past the last one, as the set holds three types.
    for (int index : {-1, 3}) {
        auto result = set.GetByIndex(index);
        EXPECT_TRUE(result.HasFailed());
        EXPECT_STREQ("Index out of range.", result.GetMessage());
        // The value 0 is also the id of boolean, so a failed lookup can be told from a real entry
        // only by its status.
        EXPECT_EQ(0, result.GetValue());
    }
    EXPECT_TRUE(set.ContainsIntegerType());
    EXPECT_FALSE(set.ContainsFloatType());
    set.Remove(PreferenceValue::kTypeSignedInt16);
    // Removing a type that is no longer in the set has no effect.
    set.Remove(PreferenceValue::kTypeSignedInt16);
    // String and boolean remain, which shows that boolean does not count as an integer type.
    EXPECT_FALSE(set.ContainsIntegerType());
    set.Add(PreferenceValue::kTypeFloatDouble);
    EXPECT_TRUE(set.ContainsFloatType());
    EXPECT_TRUE(set.Contains(PreferenceValue::kTypeBoolean));
    set.Clear();
    EXPECT_EQ(0, set.GetCount());
}

// This conversion is stricter than ToValueType for numbers: 1.5 is refused when just a 32-bit
// integer is accepted, where ToValueType would round it. A type that cannot hold the value is
// passed over, so 300 skips the signed 8-bit type and lands in the unsigned 16-bit one.
TEST(PreferenceValue, ToValueTypeFromPicksFirstAcceptableType) {
    typedef std::vector<Type> Types;
    // Hides the file-level Case inside this test: it has a list of accepted types in place of a
    // single target.
    struct Case {
        PreferenceValue source;
        // The order of this list has no influence, since TypeSet sorts by type id.
        Types set;
        bool ok;
        // Fixes both the type that has to be picked and the value. Text is read as a number before
        // it is fitted, so "3.5" gives the integer 4 and "1e3" gives 1000, unlike ToValueType,
        // which cuts "12.9" to 12. A lone digit goes to an 8-bit type as a character: "3" gives
        // 51, while "-3" moves on to the 16-bit type.
        PreferenceValue expected;
        std::string message;
    } cases[] = {
        {PreferenceValue("3.5"), {PreferenceValue::kTypeSignedInt32}, true, (int32_t)4, ""},
        {PreferenceValue("-3"), {PreferenceValue::kTypeUnsignedInt8, PreferenceValue::kTypeSignedInt16}, true, (int16_t)-3, ""},
        {PreferenceValue("3"), {PreferenceValue::kTypeUnsignedInt8, PreferenceValue::kTypeSignedInt16}, true, (uint8_t)'3', ""},
        {PreferenceValue("-3"), {}, false, PreferenceValue(), "Given an empty type set."},
        {PreferenceValue(1.5), {PreferenceValue::kTypeFloatSingle}, true, 1.5f, ""},
        {PreferenceValue(1.5), {PreferenceValue::kTypeString}, true, "1.5", ""},
        {PreferenceValue(1.5), {PreferenceValue::kTypeSignedInt32}, false, PreferenceValue(),
         "Failed to convert preference value to an accepted type."},
        {PreferenceValue((int16_t)300), {PreferenceValue::kTypeSignedInt8, PreferenceValue::kTypeUnsignedInt16}, true,
         (uint16_t)300, ""},
        {PreferenceValue((int16_t)300), {PreferenceValue::kTypeSignedInt8, PreferenceValue::kTypeUnsignedInt8}, false,
         PreferenceValue(), "Failed to convert preference value to an accepted type."},
        {PreferenceValue((int16_t)300), {PreferenceValue::kTypeFloatDouble}, true, 300.0, ""},
        {PreferenceValue(true), {PreferenceValue::kTypeUnsignedInt32, PreferenceValue::kTypeString}, true, (uint32_t)1, ""},
        {PreferenceValue("true"), {PreferenceValue::kTypeBoolean, PreferenceValue::kTypeSignedInt32}, true, true, ""},
        {PreferenceValue("12"), {PreferenceValue::kTypeFloatDouble}, true, 12.0, ""},
        {PreferenceValue("1e3"), {PreferenceValue::kTypeSignedInt16}, true, (int16_t)1000, ""},
        {PreferenceValue("abc"), {PreferenceValue::kTypeSignedInt32}, false, PreferenceValue(),
         "Failed to convert preference value to an accepted type."},
        {PreferenceValue("abc"), {PreferenceValue::kTypeSignedInt32, PreferenceValue::kTypeString}, true, "abc", ""},
        {PreferenceValue((uint64_t)5), {PreferenceValue::kTypeUnsignedInt64, PreferenceValue::kTypeBoolean}, true,
         (uint64_t)5, ""},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so types accepted by an earlier row do not carry over.
        PreferenceValue::TypeSet set;
        for (Type type : c.set) {
            set.Add(type);
        }
        SCOPED_TRACE(Describe(c.source));
        auto result = c.source.ToValueTypeFrom(set);
        ASSERT_EQ(c.ok, result.HasSucceeded()) << result.GetMessage();
        if (c.ok) {
            // Checked apart from the value so that a wrong choice of type is reported as such, not
            // just as an unequal value.
            EXPECT_EQ(c.expected.GetType(), result.GetValue().GetType());
            EXPECT_TRUE(result.GetValue().Equals(c.expected)) << Describe(result.GetValue());
        } else {
            EXPECT_EQ(c.message, result.GetMessage());
        }
    }
}

TEST(PreferenceValue, Equality) {
    PreferenceValue a(1.0f);
    EXPECT_TRUE(a.Equals(a));
    // 1.0f + 1e-7f rounds to the next float after 1, about 1.19e-7 higher, and that single step
    // still counts as equal. Adding 1e-6f moves about eight steps and does not.
    EXPECT_TRUE(PreferenceValue(1.0f) == PreferenceValue(1.0f + 1e-7f));
    EXPECT_TRUE(PreferenceValue(1.0f) != PreferenceValue(1.0f + 1e-6f));
    // The tolerance is an absolute distance near zero: 1e-17 equals 0.0 although the two have no
    // digits in common.
    EXPECT_TRUE(PreferenceValue(1e-17) == PreferenceValue(0.0));
    EXPECT_TRUE(PreferenceValue(1.0) != PreferenceValue(1.0 + 1e-15));
    // Infinity minus infinity is NaN, so testing the difference against a tolerance cannot be
    // enough; identical values have to match as well.
    EXPECT_TRUE(PreferenceValue(kInf) == PreferenceValue(kInf));
    // The usual floating point rule holds: NaN differs from itself.
    EXPECT_TRUE(PreferenceValue(kNaN) != PreferenceValue(kNaN));
    EXPECT_TRUE(PreferenceValue((int8_t)65) != PreferenceValue((uint8_t)65)) << "different types";
    EXPECT_TRUE(PreferenceValue((int32_t)-1) == PreferenceValue((int32_t)-1));
    EXPECT_TRUE(PreferenceValue("ab") == PreferenceValue("ab"));
    // The strings differ only after the zero byte, so the comparison has to use the full length
    // instead of stopping as strcmp does.
    EXPECT_TRUE(PreferenceValue("a\0b", 3) != PreferenceValue("a\0c", 3));
    EXPECT_TRUE(PreferenceValue("a\0b", 3) != PreferenceValue("a"));
    EXPECT_TRUE(PreferenceValue(true) != PreferenceValue(false));
    PreferenceValue copy = PreferenceValue("shared");
    PreferenceValue other = copy;
    EXPECT_TRUE(copy == other);
}

TEST(PreferenceValue, FromLuaTakesEachLuaType) {
    // The libraries are opened because the script below uses print, coroutine and io.stdout as
    // sample values.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The script's nine results stay on the stack in order, so nil is at index 1 and the empty
    // string at 9. The doubled backslash passes \0 on to Lua, which turns it into a zero byte
    // inside the string.
    ASSERT_EQ(0, luaL_dostring(L, "return nil, true, 42, 'a\\0b', {}, print, coroutine.create(function() end), io.stdout, ''"));
    // Pushed through the C API because Lua source has no literal for light user data. It takes
    // index 10, beside the full user data io.stdout at index 8.
    lua_pushlightuserdata(L, L);
    ASSERT_EQ(10, lua_gettop(L));

    // Absolute stack positions from the script above; changing its return list means renumbering
    // these rows and the lookups below. Index 99 lies beyond the top and stands for an empty slot.
    struct {
        int index;
        const char* message;  // null: success
    } refusals[] = {
        {1, "You cannot store nil to a preference."},
        {5, "You cannot store a Lua table to a preference."},
        {6, "You cannot store a Lua function to a preference."},
        {7, "You cannot store a Lua thread to a preference."},
        {8, "You cannot store Lua \"user data\" to a preference."},
        {10, "You cannot store Lua \"user data\" to a preference."},
        {99, "Invalid Lua stack index."},
    };
    for (const auto& r : refusals) {
        auto result = PreferenceValue::FromLua(L, r.index);
        EXPECT_TRUE(result.HasFailed());
        EXPECT_STREQ(r.message, result.GetMessage());
    }
    EXPECT_STREQ("Lua state pointer is null.", PreferenceValue::FromLua(nullptr, 1).GetMessage());

    auto boolean = PreferenceValue::FromLua(L, 2);
    ASSERT_TRUE(boolean.HasSucceeded());
    EXPECT_TRUE(boolean.GetValue() == PreferenceValue(true));

    auto number = PreferenceValue::FromLua(L, 3);
    ASSERT_TRUE(number.HasSucceeded());
    // A Lua number arrives as a double, so the integer literal 42 has to equal 42.0 and not a
    // 32-bit integer value.
    EXPECT_TRUE(number.GetValue() == PreferenceValue(42.0));
    // lua_tolstring changes a number in its stack slot into a string, so reading a value as text
    // before checking its type would show here.
    EXPECT_EQ(LUA_TNUMBER, lua_type(L, 3)) << "the number stays a number";

    // Counts from the top: with ten entries, -7 is index 10 - 7 + 1 = 4, the string with the
    // embedded zero byte.
    auto text = PreferenceValue::FromLua(L, -7);
    ASSERT_TRUE(text.HasSucceeded());
    EXPECT_EQ(std::string("a\0b", 3), *text.GetValue().ToString().GetValue());

    auto empty = PreferenceValue::FromLua(L, 9);
    ASSERT_TRUE(empty.HasSucceeded());
    EXPECT_EQ(PreferenceValue::kTypeString, empty.GetValue().GetType());
    EXPECT_EQ("", *empty.GetValue().ToString().GetValue());

    // The conversions, both refused and successful, leave the stack at the height it had before
    // them.
    EXPECT_EQ(10, lua_gettop(L));
    lua_close(L);
}

// ----------------------------------------------------------------------------

TEST(Preference, KeyNamesAndValues) {
    // The cast selects the char pointer constructor. A null name becomes an empty one, so the name
    // can be passed to C string functions without a null check.
    Vex::Preference unnamed((const char*)nullptr);
    ASSERT_NE(nullptr, unnamed.GetKeyName());
    EXPECT_STREQ("", unnamed.GetKeyName());
    EXPECT_TRUE(unnamed.GetValue() == PreferenceValue(false));
    EXPECT_STREQ("", Vex::Preference(Vex::Preference::SharedStringPtr()).GetKeyName());

    Vex::Preference::SharedStringPtr key(new std::string("volume"));
    Vex::Preference shared(key, PreferenceValue(0.5));
    // Same address: the preference keeps the caller's shared string instead of making its own.
    EXPECT_EQ(key.Get(), shared.GetKeyNameAsSharedPtr().Get());
    // A new value may have another type: the preference held a double and now holds a 32-bit
    // integer.
    shared.SetValue(PreferenceValue((int32_t)3));
    EXPECT_TRUE(shared.GetValue() == PreferenceValue((int32_t)3));
}

TEST(Preference, ReadResults) {
    // A shared constant for the case where storage has no such entry. IsNotFound lets callers
    // separate that case from a storage error, since both count as failed.
    const auto& notFound = Vex::Preference::ReadValueResult::kPreferenceNotFound;
    EXPECT_TRUE(notFound.HasFailed());
    EXPECT_STREQ("Preference not found.", notFound.GetMessage());
    EXPECT_TRUE(notFound.IsNotFound());
    // The distinction has to survive copying, because results are returned and stored by value.
    Vex::Preference::ReadValueResult copy = notFound;
    EXPECT_TRUE(copy.IsNotFound());

    auto failed = Vex::Preference::ReadValueResult::FailedWith("Failed to access storage.");
    EXPECT_TRUE(failed.HasFailed());
    EXPECT_FALSE(failed.IsNotFound());
    EXPECT_STREQ("Failed to access storage.", failed.GetMessage());

    auto ok = Vex::Preference::ReadValueResult::SucceededWith(PreferenceValue("v"));
    EXPECT_TRUE(ok.HasSucceeded());
    EXPECT_FALSE(ok.IsNotFound());
    EXPECT_TRUE(ok.GetValue() == PreferenceValue("v"));
}

namespace {

// Lists the names by index, so comparing the list checks order, count and spelling at once.
std::vector<std::string> Names(const Vex::PreferenceCollection& c) {
    std::vector<std::string> names;
    for (int i = 0; i < c.GetCount(); ++i) {
        names.push_back(c.GetByIndex(i)->GetKeyName());
    }
    return names;
}

} // namespace

TEST(PreferenceCollection, KeepsOrderAndFirstOfDuplicates) {
    Vex::PreferenceCollection c;
    EXPECT_TRUE(c.Add("volume", PreferenceValue(0.5)));
    // A repeated name is refused and the stored value stays as it was; AddAll, by contrast,
    // overwrites it.
    EXPECT_FALSE(c.Add("volume", PreferenceValue(0.9)));
    EXPECT_EQ(1, c.GetCount());
    EXPECT_TRUE(c.GetByKey("volume")->GetValue() == PreferenceValue(0.5)) << "the first entry of a name wins";

    EXPECT_TRUE(c.Add("Volume", PreferenceValue(true)));
    EXPECT_TRUE(c.Add(Vex::Preference::SharedStringPtr(new std::string("a")), PreferenceValue("x")));
    EXPECT_EQ((std::vector<std::string>{"volume", "Volume", "a"}), Names(c)) << "insertion order, case significant";
    EXPECT_TRUE(c.Contains("Volume"));
    EXPECT_FALSE(c.Contains("VOLUME"));
    // A null key is simply not found, both here and in GetByKey.
    EXPECT_FALSE(c.Contains(nullptr));
    EXPECT_EQ(nullptr, c.GetByKey(nullptr));

    Vex::Preference outside("level", PreferenceValue((int32_t)1));
    EXPECT_TRUE(c.Add(outside));
    // Changes the caller's object after it was added, to show that the stored entry does not
    // follow.
    outside.SetValue(PreferenceValue((int32_t)2));
    EXPECT_TRUE(c.GetByKey("level")->GetValue() == PreferenceValue((int32_t)1)) << "the collection holds a copy";
    EXPECT_NE(&outside, c.GetByKey("level"));
}

// "volume" exists in both collections, so it keeps index 0 and takes the new value 0.7; "level" is
// new and goes to the end, although it comes first in the source.
TEST(PreferenceCollection, AddAllUpdatesInPlaceAndAppends) {
    Vex::PreferenceCollection target;
    target.Add("volume", PreferenceValue(0.1));
    target.Add("name", PreferenceValue("me"));
    Vex::PreferenceCollection source;
    source.Add("level", PreferenceValue((int32_t)4));
    source.Add("volume", PreferenceValue(0.7));
    target.AddAll(source);
    EXPECT_EQ((std::vector<std::string>{"volume", "name", "level"}), Names(target));
    EXPECT_TRUE(target.GetByIndex(0)->GetValue() == PreferenceValue(0.7));
    EXPECT_EQ(2, source.GetCount()) << "the source is unchanged";

    Vex::PreferenceCollection copy(target);
    EXPECT_EQ(Names(target), Names(copy));
    // The copy has its own entries, not pointers to those of the original.
    EXPECT_NE(target.GetByIndex(0), copy.GetByIndex(0));
}

TEST(PreferenceCollection, Removal) {
    Vex::PreferenceCollection c;
    c.Add("a", PreferenceValue((int32_t)1));
    c.Add("b", PreferenceValue((int32_t)2));
    c.Add("c", PreferenceValue((int32_t)3));

    // One below the first index and one past the last, with three entries present. Neither attempt
    // may remove anything, which the count after the loop confirms.
    for (int index : {-1, 3}) {
        EXPECT_EQ(nullptr, c.GetByIndex(index));
        EXPECT_FALSE(c.RemoveByIndex(index));
    }
    EXPECT_EQ(3, c.GetCount());

    // Later entries move down, so "b" takes index 0 and "c" index 1.
    EXPECT_TRUE(c.RemoveByIndex(0));
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), Names(c));
    // Removal by index also has to drop the name from lookup by key, otherwise the lookup would
    // still offer an entry that is gone.
    EXPECT_EQ(nullptr, c.GetByKey("a"));
    EXPECT_FALSE(c.RemoveByKey("a"));
    EXPECT_FALSE(c.RemoveByKey(nullptr));

    // Removal by key works on shifted positions here: "c" started at index 2 and is now at 1.
    EXPECT_TRUE(c.RemoveByKey("c"));
    EXPECT_EQ((std::vector<std::string>{"b"}), Names(c));
    EXPECT_TRUE(c.Add("a", PreferenceValue((int32_t)9)));
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), Names(c)) << "a removed name can come back, at the end";

    c.Clear();
    EXPECT_EQ(0, c.GetCount());
    EXPECT_FALSE(c.Contains("b"));
    // Add would refuse a name still known to the collection, so success shows that Clear also
    // forgot the keys.
    EXPECT_TRUE(c.Add("b", PreferenceValue()));
}

TEST(PreferenceCollection, SelfAssignmentKeepsEntries) {
    Vex::PreferenceCollection c;
    c.Add("volume", PreferenceValue(0.5));
    c.Add("name", PreferenceValue("me"));
    Vex::PreferenceCollection& alias = c;
    // Source and destination are the same object, so clearing the destination before copying would
    // lose the entries.
    c = alias;
    EXPECT_EQ((std::vector<std::string>{"volume", "name"}), Names(c));
    EXPECT_TRUE(c.GetByKey("name")->GetValue() == PreferenceValue("me"));
    // Each name is already present, so the entries are updated in place and the count stays at 2
    // rather than growing while the source is being read.
    c.AddAll(alias);
    EXPECT_EQ(2, c.GetCount());

    Vex::PreferenceCollection other;
    other.Add("x", PreferenceValue(true));
    c = other;
    EXPECT_EQ((std::vector<std::string>{"x"}), Names(c)) << "assignment replaces every entry";
}

// A comparison for ordered containers has to be a strict ordering: equal keys, including two
// nulls, are not less than each other, and null sorts before the empty string.
TEST(PreferenceCollection, KeyOrder) {
    Vex::PreferenceCollection::KeyLess less;
    EXPECT_TRUE(less(nullptr, ""));
    EXPECT_FALSE(less(nullptr, nullptr));
    EXPECT_FALSE(less("", nullptr));
    EXPECT_TRUE(less("ab", "abc")) << "a prefix sorts first";
    // 'Z' is 90 and 'a' is 97, so the order follows character codes and not the alphabet.
    EXPECT_TRUE(less("Z", "a")) << "case significant";
    // Where char is signed, 0xFF reads as -1 and would sort before 'a'; compared unsigned it is
    // 255 and sorts after.
    EXPECT_TRUE(less("a", "\xff")) << "bytes compare unsigned";
    EXPECT_FALSE(less("abc", "abc"));
}

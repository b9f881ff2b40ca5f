// Operation results with shared messages and produced values.
#include "Vex_OperationResult.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Vex::OperationResult;
using Vex::ValueResult;
typedef OperationResult::SharedStringPtr SharedString;

// A missing message, whether null text, empty text or an empty shared pointer, becomes one shared
// empty string. Callers can therefore print the text of such a result without a null check.
TEST(FoundationOperationResult, MissingMessagesShareTheEmptyString)
{
    // The cast gives the null a text type, so the overload taking characters is chosen.
    const OperationResult fromNull = OperationResult::FailedWith(static_cast<const char*>(nullptr));
    const OperationResult fromEmpty = OperationResult::FailedWith("");
    const OperationResult fromNullShared = OperationResult::FailedWith(SharedString());
    for (const OperationResult* r : {&fromNull, &fromEmpty, &fromNullShared}) {
        EXPECT_TRUE(r->HasFailed());
        EXPECT_FALSE(r->HasSucceeded());
        EXPECT_FALSE(r->HasMessage());
        ASSERT_NE(r->GetMessage(), nullptr);
        EXPECT_STREQ(r->GetMessage(), "");
    }
    const SharedString a = fromNull.GetMessageAsSharedPtr();
    const SharedString b = fromEmpty.GetMessageAsSharedPtr();
    ASSERT_TRUE(a.NotNull());
    // Compares addresses, not text: both results must point at the same string object.
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_TRUE(a->empty());
}

TEST(FoundationOperationResult, FactoriesAndCopies)
{
    // The result is stored by value, so each row also passes through the copying that fills the
    // struct.
    struct Case {
        OperationResult result;
        bool succeeded;
        const char* message;
    };
    const Case cases[] = {
        {OperationResult::SucceededWith("done"), true, "done"},
        {OperationResult::FailedWith("Preference not found."), false, "Preference not found."},
        {OperationResult(true, "x"), true, "x"},
        {OperationResult(false, nullptr), false, ""},
        {OperationResult::kSucceeded, true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.HasSucceeded(), c.succeeded);
        EXPECT_STREQ(c.result.GetMessage(), c.message);
    }

    // A copy shares the message string and outlives its source.
    auto* source = new OperationResult(OperationResult::FailedWith("disk full"));
    const OperationResult copy(*source);
    // Must run before the delete, since it reads both results to show that they hold one string.
    EXPECT_EQ(copy.GetMessageAsSharedPtr().Get(), source->GetMessageAsSharedPtr().Get());
    delete source;
    EXPECT_STREQ(copy.GetMessage(), "disk full");

    // The shared constructor does not copy.
    const SharedString text(new std::string("shared"));
    const OperationResult shared = OperationResult::SucceededWith(text);
    EXPECT_EQ(shared.GetMessageAsSharedPtr().Get(), text.Get());
    EXPECT_STREQ(shared.GetMessage(), "shared");

    OperationResult assigned = OperationResult::kSucceeded;
    EXPECT_TRUE(assigned.HasSucceeded());
    assigned = copy;
    EXPECT_TRUE(assigned.HasFailed());
    EXPECT_STREQ(assigned.GetMessage(), "disk full");
}

// A failed result still has a readable value, the zero or null of its type. That value can equal a
// real one, such as 0 or false, so callers must check the flag and not the value.
TEST(FoundationValueResult, FailureHoldsTheZeroValue)
{
    const auto d = ValueResult<double>::FailedWith("Value out of range.");
    EXPECT_TRUE(d.HasFailed());
    EXPECT_EQ(d.GetValue(), 0.0);
    EXPECT_STREQ(d.GetMessage(), "Value out of range.");

    const auto s = ValueResult<SharedString>::FailedWith(static_cast<const char*>(nullptr));
    // For a shared pointer the zero value is a null handle, which must not be dereferenced.
    EXPECT_TRUE(s.GetValue().IsNull());
    EXPECT_STREQ(s.GetMessage(), "");

    EXPECT_EQ(ValueResult<bool>::FailedWith("no").GetValue(), false);
    EXPECT_EQ(ValueResult<int64_t>::FailedWith("no").GetValue(), 0);
    EXPECT_EQ(ValueResult<uint8_t>::FailedWith(SharedString()).GetValue(), 0);
}

TEST(FoundationValueResult, SuccessCarriesTheValueWithoutAMessage)
{
    const auto i = ValueResult<int32_t>::SucceededWith(-42);
    EXPECT_TRUE(i.HasSucceeded());
    EXPECT_FALSE(i.HasMessage());
    EXPECT_EQ(i.GetValue(), -42);

    const SharedString text(new std::string("value"));
    auto s = ValueResult<SharedString>::SucceededWith(text);
    EXPECT_EQ(s.GetValue().Get(), text.Get());
    // Two strong holders: the local handle and the value inside the result. The result keeps the
    // string alive by itself.
    EXPECT_EQ(text.GetCount().GetBlock()->GetStrongCount(), 2);

    // Copy assignment copies the flag, shares the message and copies the value.
    auto failed = ValueResult<SharedString>::FailedWith("gone");
    s = failed;
    EXPECT_TRUE(s.HasFailed());
    EXPECT_TRUE(s.GetValue().IsNull());
    // The message is shared by address, as with a plain result.
    EXPECT_EQ(s.GetMessageAsSharedPtr().Get(), failed.GetMessageAsSharedPtr().Get());
    // Overwriting the value with the null one released its hold, taking the count from 2 back to
    // 1.
    EXPECT_EQ(text.GetCount().GetBlock()->GetStrongCount(), 1);

    // A result passes as its base.
    const OperationResult& base = i;
    EXPECT_TRUE(base.HasSucceeded());
}

} // namespace

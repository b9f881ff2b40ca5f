// Success or failure with an optional shared message, and the same with the
// value an operation produced. Never thrown.
#pragma once

#include "Vex_SharedPtr.h"

#include <cstddef>
#include <string>

namespace Vex {

class OperationResult {
public:
    typedef SharedPtr<std::string> SharedStringPtr;

    // The text is copied into a new shared string only when non-null and not empty.
    OperationResult(bool hasSucceeded, const char* message);
    // The message is shared, not copied (it may be null).
    OperationResult(bool hasSucceeded, const SharedStringPtr& message);
    // No message. Constant-initialised where used for statics.
    constexpr OperationResult(bool hasSucceeded, std::nullptr_t) : fHasSucceeded(hasSucceeded), fMessage() {}
    OperationResult(const OperationResult&) = default;
    OperationResult& operator=(const OperationResult&) = default;
    virtual ~OperationResult();

    bool HasSucceeded() const { return fHasSucceeded; }
    bool HasFailed() const { return !fHasSucceeded; }
    bool HasMessage() const { return fMessage.NotNull(); }
    // Never null: the empty text when there is no message.
    const char* GetMessage() const;
    // The shared message; without one, the process-wide shared empty string.
    SharedStringPtr GetMessageAsSharedPtr() const;

    static OperationResult SucceededWith(const char* message);
    static OperationResult SucceededWith(const SharedStringPtr& message);
    static OperationResult FailedWith(const char* message);
    static OperationResult FailedWith(const SharedStringPtr& message);

    // A success without a message.
    static const OperationResult kSucceeded;

protected:
    static SharedStringPtr MakeMessage(const char* message);

private:
    bool fHasSucceeded;
    SharedStringPtr fMessage;
};

template <typename T>
class ValueResult : public OperationResult {
public:
    ValueResult(const ValueResult&) = default;
    ValueResult& operator=(const ValueResult&) = default;
    ~ValueResult() override {}

    static ValueResult SucceededWith(const T& value) { return ValueResult(true, SharedStringPtr(), value); }
    static ValueResult FailedWith(const char* message) { return ValueResult(false, MakeMessage(message), T()); }
    static ValueResult FailedWith(const SharedStringPtr& message) { return ValueResult(false, message, T()); }

    // Meaningful only after success; T's zero after failure.
    const T& GetValue() const { return fValue; }

protected:
    ValueResult(bool hasSucceeded, const SharedStringPtr& message, const T& value)
        : OperationResult(hasSucceeded, message), fValue(value)
    {
    }

private:
    T fValue;
};

} // namespace Vex

/*
 * Builds the results of operations: a success flag with an optional message held through a shared
 * handle, so results can pass a message on without copying its text. Missing and empty texts are
 * both stored as a null handle, which the getters turn back into an empty string.
 */
#include "Vex_OperationResult.h"


namespace Vex {

namespace {

// Created on first use (the local static is initialised once, thread-safely),
// released at process exit.
const OperationResult::SharedStringPtr& SharedEmptyString()
{
    static const OperationResult::SharedStringPtr sEmpty(new std::string());
    return sEmpty;
}

} // namespace

const OperationResult OperationResult::kSucceeded(true, nullptr);

OperationResult::SharedStringPtr OperationResult::MakeMessage(const char* message)
{
    if (!message || !message[0]) {
        return SharedStringPtr();
    }
    return SharedStringPtr(new std::string(message));
}

OperationResult::OperationResult(bool hasSucceeded, const char* message)
    : fHasSucceeded(hasSucceeded), fMessage(MakeMessage(message))
{
}

OperationResult::OperationResult(bool hasSucceeded, const SharedStringPtr& message)
    : fHasSucceeded(hasSucceeded), fMessage(message)
{
}

OperationResult::~OperationResult() {}

// The text belongs to the shared string, so the caller must not free it and should copy it if it
// has to outlive the last holder.
const char* OperationResult::GetMessage() const
{
    if (fMessage.NotNull() && fMessage.Get()) {
        return fMessage->c_str();
    }
    return "";
}

// Gives a handle that is not null even without a message, so callers can dereference it untested.
OperationResult::SharedStringPtr OperationResult::GetMessageAsSharedPtr() const
{
    if (fMessage.NotNull()) {
        return fMessage;
    }
    return SharedEmptyString();
}

OperationResult OperationResult::SucceededWith(const char* message)
{
    return OperationResult(true, message);
}

OperationResult OperationResult::SucceededWith(const SharedStringPtr& message)
{
    return OperationResult(true, message);
}

OperationResult OperationResult::FailedWith(const char* message)
{
    return OperationResult(false, message);
}

OperationResult OperationResult::FailedWith(const SharedStringPtr& message)
{
    return OperationResult(false, message);
}

} // namespace Vex

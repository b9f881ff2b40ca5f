// The event interface and its shared bases. An event knows its Lua name, how
// to push its Lua table and where the table goes. Events are built by their
// raiser (usually as locals), dispatched once and destroyed by the raiser;
// their string fields are borrowed for the dispatch.
#pragma once

#include "Vex_Allocator.h"

struct lua_State;

namespace Vex {

class Runtime;

class MEvent {
public:
    // The Lua event name, a static string.
    virtual const char* Name() const = 0;
    // Pushes the event table (and nothing else); returns the count pushed.
    virtual int Push(lua_State* L) const = 0;
    // Delivers the event; the result is not used by callers.
    virtual void Dispatch(lua_State* L, Runtime& runtime) const = 0;
    virtual ~MEvent() = default;
};

// Base of every event class: pushes {name = Name()} and goes to the global
// Runtime's dispatchEvent.
class LuaEvent : public MEvent {
public:
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    // Calls Runtime:dispatchEvent(event) with one result through the Lua
    // context's protected call; true when the result is a true value.
    bool DispatchWithResult(lua_State* L, Runtime& runtime) const;
};

// An event that may carry an error: "errorMessage" and "errorCode" are pushed
// only when a message was set (the message is borrowed).
class ErrorEvent : public LuaEvent {
public:
    ErrorEvent() : fErrorMessage(nullptr), fErrorCode(0) {}

    void SetError(const char* message, S32 code)
    {
        fErrorMessage = message;
        fErrorCode = code;
    }
    const char* GetErrorMessage() const { return fErrorMessage; }
    S32 GetErrorCode() const { return fErrorCode; }

    int Push(lua_State* L) const override;

private:
    const char* fErrorMessage;
    S32 fErrorCode;
};

// "completion": users add their fields to the table after Push.
class CompletionEvent : public LuaEvent {
public:
    static const char kName[];
    const char* Name() const override { return kName; }
};

// "gameNetwork": an error event without fields of its own.
class GameNetworkEvent : public ErrorEvent {
public:
    static const char kName[];
    const char* Name() const override { return kName; }
};

} // namespace Vex

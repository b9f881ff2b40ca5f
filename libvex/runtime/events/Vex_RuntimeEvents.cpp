/*
 * Builds the Lua tables for runtime-wide events such as frames, system changes, orientation and
 * notifications. Each Push here starts with LuaEvent::Push, adds its fields to the table on top of
 * the stack only when the result is above 0, and returns that count unchanged. Numeric types and
 * states become strings on the way, while frame and time are read from the Runtime at push time
 * rather than stored in the event.
 */
#include "Vex_RuntimeEvents.h"

#include "Vex_DeviceOrientation.h"
#include "Vex_LuaContext.h"
#include "Vex_Runtime.h"

#include "lua.h"

namespace Vex {

const char EnterFrameEvent::kName[] = "enterFrame";
const char LateUpdateEvent::kName[] = "lateUpdate";
const char SystemEvent::kName[] = "system";
const char InternalSystemEvent::kName[] = "_internalSystem";
const char OrientationEvent::kName[] = "orientation";
const char ResizeEvent::kName[] = "resize";
const char MemoryWarningEvent::kName[] = "memoryWarning";
const char WindowStateEvent::kName[] = "windowState";
const char NotificationEvent::kName[] = "notification";

namespace {

// "frame" and "time" of the Runtime that owns the state.
void PushFrameFields(lua_State* L)
{
    // Expects the event table on top of the stack. With no Runtime for the state, both fields are
    // simply left out.
    const Runtime* runtime = LuaContext::GetRuntime(L);
    if (!runtime) {
        return;
    }
    lua_pushinteger(L, (lua_Integer)runtime->GetFrame());
    lua_setfield(L, -2, "frame");
    lua_pushnumber(L, runtime->GetElapsedMS());
    lua_setfield(L, -2, "time");
}

void PushSystemType(lua_State* L, int type)
{
    // A type outside the known range leaves the table without a "type" field.
    const char* name = SystemEvent::StringForType(type);
    if (name) {
        lua_pushstring(L, name);
        lua_setfield(L, -2, "type");
    }
}

} // namespace

// One shared instance can serve successive frames, because Push fetches the frame and time afresh.
// It is constructed on the first call.
const EnterFrameEvent& EnterFrameEvent::Constant()
{
    static const EnterFrameEvent sEvent;
    return sEvent;
}

int EnterFrameEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        PushFrameFields(L);
    }
    return n;
}

const LateUpdateEvent& LateUpdateEvent::Constant()
{
    static const LateUpdateEvent sEvent;
    return sEvent;
}

int LateUpdateEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        PushFrameFields(L);
    }
    return n;
}

const char* SystemEvent::StringForType(int type)
{
    // The position is the type value: 0 gives "applicationExit", 4 gives "applicationOpen". The
    // array is sized by its entries but the check uses kNumTypes, so the two must grow together.
    static const char* const kNames[] = {
        "applicationExit", "applicationStart", "applicationSuspend", "applicationResume", "applicationOpen",
    };
    return (type >= 0 && type < kNumTypes) ? kNames[type] : nullptr;
}

int SystemEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        PushSystemType(L, fType);
    }
    return n;
}

int InternalSystemEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        PushSystemType(L, fType);
    }
    return n;
}

int SystemOpenEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n <= 0) {
        return n;
    }
    PushSystemType(L, fType);
    if (fUrl) {
        lua_pushstring(L, fUrl);
        lua_setfield(L, -2, "url");
    }
    // The count is only a size hint, with a negative one raised to 0. The table is created even
    // without arguments, so scripts can always index "commandLineArgs".
    lua_createtable(L, fCommandLineArgCount > 0 ? fCommandLineArgCount : 0, 0);
    for (S32 i = 0; fCommandLineArgs && i < fCommandLineArgCount; ++i) {
        const char* arg = fCommandLineArgs[i];
        // lua_pushstring turns null into nil, which would leave a hole in the list; the empty
        // string keeps the later positions intact. Lua lists start at 1, hence i + 1.
        lua_pushstring(L, arg ? arg : "");
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "commandLineArgs");
    if (fCommandLineDir) {
        lua_pushstring(L, fCommandLineDir);
        lua_setfield(L, -2, "commandLineDir");
    }
    return n;
}

int OrientationEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        lua_pushstring(L, DeviceOrientation::StringForType((DeviceOrientation::Type)fType));
        lua_setfield(L, -2, "type");
        const int rotation = DeviceOrientation::CalculateRotation((DeviceOrientation::Type)fPreviousType,
                                                                  (DeviceOrientation::Type)fType);
        // The sign is flipped from CalculateRotation, which goes from the previous type to the
        // current one: a result of 90 is reported as -90.
        lua_pushinteger(L, -rotation);
        lua_setfield(L, -2, "delta");
    }
    return n;
}

int WindowStateEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        lua_pushstring(L, fIsForeground ? "foreground" : "background");
        lua_setfield(L, -2, "phase");
    }
    return n;
}

int NotificationEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        // Any value other than the two remote kinds is reported as "local".
        const char* type = fType == kRemote ? "remote" : (fType == kRemoteRegistration ? "remoteRegistration" : "local");
        lua_pushstring(L, type);
        lua_setfield(L, -2, "type");
        // Likewise, "background" covers every state that is neither active nor inactive.
        const char* state = fApplicationState == kActive ? "active"
                            : (fApplicationState == kInactive ? "inactive" : "background");
        lua_pushstring(L, state);
        lua_setfield(L, -2, "applicationState");
    }
    return n;
}

} // namespace Vex

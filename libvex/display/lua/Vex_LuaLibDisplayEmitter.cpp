/*
 * Creates particle emitters for Lua and answers reads and writes of their properties. A property
 * name is looked up in one hash over a fixed key list, and the position found there selects a
 * numeric parameter, a special property or a method; names outside the list go on to the display
 * object's table. Register installs the shared property table, whose address also serves as the
 * mark by which the start, stop and pause methods recognise an emitter.
 */
#include "Vex_LuaLibDisplayEmitter.h"

#include "Vex_Display.h"
#include "Vex_EmitterObject.h"
#include "Vex_GroupObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaProxy.h"
#include "Vex_String.h"
#include "Vex_StringHash.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <cstring>

namespace Vex {

namespace {

// The key list, in case order: absolutePosition, the 46 parameters,
// maxParticles, the three methods and state.
enum {
    // These values are positions in the key list and must match the order in which Keys() fills
    // it. Parameter i sits at 1 + i, so the 46 parameters take 1 to 46, maxParticles is 47 and
    // state is 51, which makes 52 keys.
    kAbsolutePositionKey = 0,
    kFirstParameterKey = 1,
    kMaxParticlesKey = kFirstParameterKey + EmitterObject::kNumParameters,
    kStartKey,
    kStopKey,
    kPauseKey,
    kStateKey,
    kNumKeys
};

// The list is filled on the first call, because the parameter names come from EmitterObject at run
// time. A null first entry means that it has not been filled yet.
const char* const* Keys()
{
    static const char* sKeys[kNumKeys];
    if (!sKeys[0]) {
        sKeys[kAbsolutePositionKey] = "absolutePosition";
        for (int i = 0; i < EmitterObject::kNumParameters; ++i) {
            sKeys[kFirstParameterKey + i] = EmitterObject::ParameterKey(i);
        }
        sKeys[kMaxParticlesKey] = "maxParticles";
        sKeys[kStartKey] = "start";
        sKeys[kStopKey] = "stop";
        sKeys[kPauseKey] = "pause";
        sKeys[kStateKey] = "state";
    }
    return sKeys;
}

// Constructing the table on first use calls Keys(), so the names are in place before they are
// hashed.
const StringHash& Hash()
{
    static const StringHash sHash(nullptr, Keys(), kNumKeys, 0, 2);
    return sHash;
}

// A null emitter means the object is already gone, and the call then does nothing; stop and pause
// behave the same way.
int EmitterStart(lua_State* L)
{
    if (EmitterObject* emitter = LuaEmitterObjectProxyVTable::CheckEmitter(L, 1)) {
        emitter->Start();
    }
    return 0;
}

int EmitterStop(lua_State* L)
{
    if (EmitterObject* emitter = LuaEmitterObjectProxyVTable::CheckEmitter(L, 1)) {
        emitter->Stop();
    }
    return 0;
}

int EmitterPause(lua_State* L)
{
    if (EmitterObject* emitter = LuaEmitterObjectProxyVTable::CheckEmitter(L, 1)) {
        emitter->Pause();
    }
    return 0;
}

} // namespace

void LuaLibDisplayEmitter::Register(lua_State* L, int libraryIndex, Display* display)
{
    // The index must be absolute before the two pushes below move the top of the stack.
    libraryIndex = Lua::Normalize(L, libraryIndex);
    lua_pushlightuserdata(L, display);
    lua_pushcclosure(L, NewEmitter, 1);
    lua_setfield(L, libraryIndex, "newEmitter");
    // CheckEmitter compares an object's table with this same instance, so start, stop and pause
    // accept an emitter only if this one is installed.
    EmitterObject::SetProxyVTable(&LuaEmitterObjectProxyVTable::Instance());
}

int LuaLibDisplayEmitter::NewEmitter(lua_State* L)
{
    Display* display = LuaLibDisplay::ToDisplay(L);
    if (!display) {
        return 0;
    }
    EmitterObject* emitter = new EmitterObject(display->GetAllocator());
    // Initialize reads the script's arguments straight from the stack. On failure the emitter is
    // deleted first, because luaL_error does not return.
    if (!emitter->Initialize(L, *display)) {
        delete emitter;
        return luaL_error(L, "ERROR: invalid EmitterObject");
    }
    // The null parent puts the new emitter in the current stage.
    return LuaLibDisplay::AssignParentAndPush(L, *display, emitter, nullptr);
}

// ----------------------------------------------------------------------------

const LuaEmitterObjectProxyVTable& LuaEmitterObjectProxyVTable::Instance()
{
    static const LuaEmitterObjectProxyVTable sTable;
    return sTable;
}

const LuaProxyVTable& LuaEmitterObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Instance();
}

EmitterObject* LuaEmitterObjectProxyVTable::CheckEmitter(lua_State* L, int index)
{
    DisplayObject* object = ToDisplayObject(L, index);
    // The comparison of table addresses is what makes the cast below valid. A null object passes
    // through as null, and luaL_typerror does not return, so the return after it is not reached.
    if (object && &object->GetProxyVTable() != &Instance()) {
        luaL_typerror(L, index, "EmitterObject");
        return nullptr;
    }
    return static_cast<EmitterObject*>(object);
}

int LuaEmitterObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& proxyable, const char key[],
                                             bool overrideRestriction) const
{
    if (!key) {
        return 0;
    }
    // The cast drops const because reading absolutePosition may first call
    // ValidateAbsolutePosition on the emitter.
    EmitterObject& emitter = const_cast<EmitterObject&>(
        static_cast<const EmitterObject&>(static_cast<const DisplayObject&>(proxyable)));
    const int index = Hash().Lookup(key);
    // The position in the key list gives the parameter number directly: position 5 is parameter 4.
    if (index >= kFirstParameterKey && index < kMaxParticlesKey) {
        lua_pushnumber(L, emitter.GetParameter(index - kFirstParameterKey));
        return 1;
    }
    switch (index) {
    case kAbsolutePositionKey:
        // Validation must come before the group is read, as the result depends on it. The property
        // then reads as the group's proxy, or as a boolean when no group is set.
        emitter.ValidateAbsolutePosition();
        if (GroupObject* group = emitter.GetPositionGroup()) {
            group->PushProxy(L);
        } else {
            lua_pushboolean(L, emitter.GetPositionMode() == EmitterObject::kAbsolute);
        }
        return 1;
    case kMaxParticlesKey: lua_pushinteger(L, emitter.GetMaxParticles()); return 1;
    case kStartKey: Lua::PushCachedFunction(L, EmitterStart); return 1;
    case kStopKey: Lua::PushCachedFunction(L, EmitterStop); return 1;
    case kPauseKey: Lua::PushCachedFunction(L, EmitterPause); return 1;
    case kStateKey: lua_pushstring(L, EmitterObject::StringForState(emitter.GetState())); return 1;
    default: break;
    }
    const int result = LuaDisplayObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    // The listing for "_properties" comes from the parent table first and is then extended with
    // the emitter's own keys, which needs the parent's result on the stack.
    if (result == 1 && strcmp(key, "_properties") == 0) {
        ComposeKindListing(L, *this, proxyable, Keys(), kNumKeys);
    }
    return result;
}

bool LuaEmitterObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& proxyable, const char key[],
                                                 int valueIndex) const
{
    if (!key) {
        return false;
    }
    EmitterObject& emitter = static_cast<EmitterObject&>(static_cast<DisplayObject&>(proxyable));
    const int index = Hash().Lookup(key);
    if (index >= kFirstParameterKey && index < kMaxParticlesKey) {
        // A value that is not a number and cannot be converted to one is stored as 0.
        emitter.SetParameter(index - kFirstParameterKey, (Real)lua_tonumber(L, valueIndex));
        return true;
    }
    switch (index) {
    case kAbsolutePositionKey: {
        // Only a table is tried as an object. A group selects group positioning; any other value
        // counts by its truth, so false and nil give relative mode, while true or a table that is
        // no group gives absolute mode.
        DisplayObject* object = lua_istable(L, valueIndex) ? ToDisplayObject(L, valueIndex) : nullptr;
        GroupObject* group = object ? object->AsGroupObject() : nullptr;
        if (group) {
            if (!emitter.SetPositionGroup(group)) {
                TavrinLuaWarning(L,
                                 "if '%s' of Emitter Object is set to group object, it has to be one of it's "
                                 "parents\n",
                                 key);
            }
        } else {
            emitter.SetPositionMode(lua_toboolean(L, valueIndex) ? EmitterObject::kAbsolute
                                                                 : EmitterObject::kRelative);
        }
        return true;
    }
    // Writes to these names are reported as handled and dropped, so they do not reach the display
    // object's table.
    case kMaxParticlesKey:
    case kStartKey:
    case kStopKey:
    case kPauseKey:
    case kStateKey: return true;
    default: return LuaDisplayObjectProxyVTable::SetValueForKey(L, proxyable, key, valueIndex);
    }
}

} // namespace Vex

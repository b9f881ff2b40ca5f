// display.newEmitter and the emitter property table: the 46 float
// parameters by their key names, maxParticles, absolutePosition, state and
// the start, stop and pause methods.
#pragma once

#include "Vex_LuaDisplayProxyVTable.h"

struct lua_State;

namespace Vex {

class Display;
class EmitterObject;

class LuaLibDisplayEmitter {
public:
    // Adds newEmitter to the library table at libraryIndex (the display as
    // its upvalue) and installs the emitter property table.
    static void Register(lua_State* L, int libraryIndex, Display* display);

    // display.newEmitter(params [, baseDir]).
    static int NewEmitter(lua_State* L);
};

class LuaEmitterObjectProxyVTable : public LuaDisplayObjectProxyVTable {
public:
    static const LuaEmitterObjectProxyVTable& Instance();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

    // The emitter of a method's argument index (standard argument error for
    // another kind of object; null for a dead one).
    static EmitterObject* CheckEmitter(lua_State* L, int index);

protected:
    LuaEmitterObjectProxyVTable() = default;
};

} // namespace Vex

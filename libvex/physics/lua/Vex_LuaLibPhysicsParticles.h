// physics.newParticleSystem and the particle-system property table: the 18
// keys of the object (density, radius, counts, switches and the methods).
#pragma once

#include "Vex_LuaDisplayProxyVTable.h"

struct lua_State;

namespace Vex {

class ParticleSystemObject;

class LuaParticleSystemObjectProxyVTable : public LuaDisplayObjectProxyVTable {
public:
    static const LuaParticleSystemObjectProxyVTable& Instance();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

    // physics.newParticleSystem(params).
    static int NewParticleSystem(lua_State* L);

    // The particle system object of a method's argument index (standard
    // argument error for another kind of object; null for a dead one).
    static ParticleSystemObject* CheckObject(lua_State* L, int index);

protected:
    LuaParticleSystemObjectProxyVTable() = default;
};

} // namespace Vex

/*
 * Exposes particle systems to Lua: it creates them and answers reads and writes of their
 * properties. A key is looked up in one shared hash, and the resulting index picks a case in the
 * getter or the setter; keys outside the table go on to the display-object table this one derives
 * from. Reading a method key pushes a C function, which turns argument 1 into the object through
 * CheckObject and then hands it the Lua state. The table is a single shared instance whose address
 * also identifies a particle system, so creation installs it before the object is made.
 */
#include "Vex_LuaLibPhysicsParticles.h"

#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibPhysics.h"
#include "Vex_ParticleSystemObject.h"
#include "Vex_PhysicsWorld.h"
#include "Vex_Runtime.h"
#include "Vex_StringHash.h"

#include "TavrinLua.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <cstring>

namespace Vex {

namespace {

// These values index kKeys, and the hash hands them back for the switches below, so both lists
// must keep the same order. A new key goes before kNumKeys here and at the same place in kKeys.
enum {
    kDensityKey = 0,
    kRadiusKey,
    kDampingKey,
    kStrictContactCheckKey,
    kMaxCountKey,
    kGravityScaleKey,
    kDestructionByAgeKey,
    kPausedKey,
    kImageRadiusKey,
    kMassKey,
    kCountKey,
    kApplyForceKey,
    kApplyLinearImpulseKey,
    kCreateGroupKey,
    kCreateParticleKey,
    kDestroyParticlesKey,
    kQueryRegionKey,
    kRayCastKey,
    kNumKeys
};

const char* const kKeys[kNumKeys] = {
    "particleDensity",    "particleRadius",     "particleDamping",  "particleStrictContactCheck",
    "particleMaxCount",   "particleGravityScale", "particleDestructionByAge", "particlePaused",
    "imageRadius",        "particleMass",       "particleCount",    "applyForce",
    "applyLinearImpulse", "createGroup",        "createParticle",   "destroyParticles",
    "queryRegion",        "rayCast",
};

// Built on first use and shared by the getter and setter. Lookup gives the position of a name in
// kKeys, which is the enum value: "particleRadius" gives 1, kRadiusKey.
const StringHash& Hash()
{
    static const StringHash sHash(nullptr, kKeys, kNumKeys, 0, 2);
    return sHash;
}

// The first four methods return 0, so a script gets no value from them; the last three pass on the
// object's own result count. A null object makes a call do nothing.
int ApplyForce(lua_State* L)
{
    if (ParticleSystemObject* o = LuaParticleSystemObjectProxyVTable::CheckObject(L, 1)) {
        o->ApplyForce(L);
    }
    return 0;
}

int ApplyLinearImpulse(lua_State* L)
{
    if (ParticleSystemObject* o = LuaParticleSystemObjectProxyVTable::CheckObject(L, 1)) {
        o->ApplyLinearImpulse(L);
    }
    return 0;
}

int CreateGroup(lua_State* L)
{
    if (ParticleSystemObject* o = LuaParticleSystemObjectProxyVTable::CheckObject(L, 1)) {
        o->CreateGroup(L);
    }
    return 0;
}

int CreateParticle(lua_State* L)
{
    if (ParticleSystemObject* o = LuaParticleSystemObjectProxyVTable::CheckObject(L, 1)) {
        o->CreateParticle(L);
    }
    return 0;
}

int DestroyParticles(lua_State* L)
{
    ParticleSystemObject* o = LuaParticleSystemObjectProxyVTable::CheckObject(L, 1);
    return o ? o->DestroyParticles(L) : 0;
}

int QueryRegion(lua_State* L)
{
    ParticleSystemObject* o = LuaParticleSystemObjectProxyVTable::CheckObject(L, 1);
    return o ? o->QueryRegion(L) : 0;
}

int RayCast(lua_State* L)
{
    ParticleSystemObject* o = LuaParticleSystemObjectProxyVTable::CheckObject(L, 1);
    return o ? o->RayCast(L) : 0;
}

} // namespace

const LuaParticleSystemObjectProxyVTable& LuaParticleSystemObjectProxyVTable::Instance()
{
    static const LuaParticleSystemObjectProxyVTable sTable;
    return sTable;
}

const LuaProxyVTable& LuaParticleSystemObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Instance();
}

// Takes an object only if its table is exactly this instance, which is what makes the downcast
// valid. A null from ToDisplayObject passes through as null, so callers must test the result.
ParticleSystemObject* LuaParticleSystemObjectProxyVTable::CheckObject(lua_State* L, int index)
{
    DisplayObject* object = ToDisplayObject(L, index);
    if (object && &object->GetProxyVTable() != &Instance()) {
        // Raises a Lua error and does not come back; the return after it only completes the
        // function for the compiler.
        luaL_typerror(L, index, "ParticleSystemObject");
        return nullptr;
    }
    return static_cast<ParticleSystemObject*>(object);
}

int LuaParticleSystemObjectProxyVTable::NewParticleSystem(lua_State* L)
{
    static const char kName[] = "physics.newParticleSystem()";
    // The lock is tested before anything is allocated, so a refused call has nothing to undo and
    // gives the script no value.
    if (LuaLibPhysics::IsWorldLocked(L, kName)) {
        return 0;
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    if (!runtime) {
        return 0;
    }
    // Must come before the object is handed to Lua, since CheckObject compares the object's table
    // with this instance.
    ParticleSystemObject::SetProxyVTable(&Instance());
    Display& display = runtime->GetDisplay();
    ParticleSystemObject* object = new ParticleSystemObject();
    const ParticleSystemObject::InitResult result = object->Initialize(L, LuaLibPhysics::GetWorld(L), display);
    if (result != ParticleSystemObject::kOK) {
        // The name is copied out first because the object is deleted before the error message that
        // quotes it is built.
        const std::string filename = object->GetFilename();
        delete object;
        switch (result) {
        case ParticleSystemObject::kNoWorld: return luaL_error(L, "No physics world present.");
        case ParticleSystemObject::kBadFilename:
            return luaL_argerror(L, 1, "a table with a \"filename\" string expected");
        // Every failure other than a missing world or a bad filename ends here and is reported as
        // a texture that was not found.
        default: return luaL_error(L, "CAN'T find texture name: %s", filename.c_str());
        }
    }
    return LuaLibDisplay::AssignParentAndPush(L, display, object, nullptr);
}

// Pushes one value and returns 1 for a key of this table. Without a particle system the simulation
// values read as 0 or false instead of raising an error, while image radius and count are asked of
// the object itself.
int LuaParticleSystemObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& proxyable, const char key[],
                                                    bool overrideRestriction) const
{
    if (!key) {
        return 0;
    }
    ParticleSystemObject& object = const_cast<ParticleSystemObject&>(
        static_cast<const ParticleSystemObject&>(static_cast<const DisplayObject&>(proxyable)));
    const int index = Hash().Lookup(key);
    const ParticleSystem* system = object.GetParticleSystem();
    const float scale = object.GetPixelsPerMeter();
    switch (index) {
    case kDensityKey: lua_pushnumber(L, system ? system->GetDensity() : 0.0); return 1;
    // The system keeps its radius in metres and scripts work in pixels: a radius of 0.1 at 30
    // pixels per metre reads as 3.
    case kRadiusKey: lua_pushnumber(L, system ? system->GetRadius() * scale : 0.0); return 1;
    case kDampingKey: lua_pushnumber(L, system ? system->GetDamping() : 0.0); return 1;
    case kStrictContactCheckKey: lua_pushboolean(L, system && system->GetStrictContactCheck()); return 1;
    case kMaxCountKey: lua_pushnumber(L, system ? system->GetMaxParticleCount() : 0); return 1;
    case kGravityScaleKey: lua_pushnumber(L, system ? system->GetGravityScale() : 0.0); return 1;
    case kDestructionByAgeKey: lua_pushboolean(L, system && system->GetDestructionByAge()); return 1;
    case kPausedKey: lua_pushboolean(L, system && system->GetPaused()); return 1;
    case kImageRadiusKey: lua_pushnumber(L, object.GetImageRadius()); return 1;
    case kMassKey: lua_pushnumber(L, system ? system->GetParticleMass() : 0.0); return 1;
    case kCountKey: lua_pushnumber(L, object.GetParticleCount()); return 1;
    case kApplyForceKey: Lua::PushCachedFunction(L, ApplyForce); return 1;
    case kApplyLinearImpulseKey: Lua::PushCachedFunction(L, ApplyLinearImpulse); return 1;
    case kCreateGroupKey: Lua::PushCachedFunction(L, CreateGroup); return 1;
    case kCreateParticleKey: Lua::PushCachedFunction(L, CreateParticle); return 1;
    case kDestroyParticlesKey: Lua::PushCachedFunction(L, DestroyParticles); return 1;
    case kQueryRegionKey: Lua::PushCachedFunction(L, QueryRegion); return 1;
    case kRayCastKey: Lua::PushCachedFunction(L, RayCast); return 1;
    default: break;
    }
    const int result = LuaDisplayObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    // The parent has already pushed its own listing at this point; this class's key names are then
    // supplied for it, which is why the parent must be asked first.
    if (result == 1 && strcmp(key, "_properties") == 0) {
        ComposeKindListing(L, *this, proxyable, kKeys, kNumKeys);
    }
    return result;
}

// Returns true for each key of this table, even when the value was refused or there is no system
// to take it; for other keys the parent's answer is returned.
bool LuaParticleSystemObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& proxyable, const char key[],
                                                        int valueIndex) const
{
    if (!key) {
        return false;
    }
    ParticleSystemObject& object = static_cast<ParticleSystemObject&>(static_cast<DisplayObject&>(proxyable));
    const int index = Hash().Lookup(key);
    if (index < 0 || index >= kNumKeys) {
        return LuaDisplayObjectProxyVTable::SetValueForKey(L, proxyable, key, valueIndex);
    }
    ParticleSystem* system = object.GetParticleSystem();
    // The value is read both ways before the key is examined. Something that is not a number reads
    // as 0, and as a flag only nil and false are false, so the number 0 switches a flag on.
    const lua_Number number = lua_tonumber(L, valueIndex);
    const bool flag = lua_toboolean(L, valueIndex) != 0;
    switch (index) {
    case kDensityKey:
        // With no system the assignment is dropped without a warning; the warning is only for a
        // value the object refused.
        if (system && !object.SetParticleDensity((float)number)) {
            TavrinLuaWarning(L, "'%s' must be above 0; %g is ignored\n", key, (double)number);
        }
        break;
    case kRadiusKey:
        if (system && !object.SetParticleRadius((float)number)) {
            TavrinLuaWarning(L, "'%s' must be above 0; %g is ignored\n", key, (double)number);
        }
        break;
    case kDampingKey:
        if (system) {
            system->SetDamping((float)number);
        }
        break;
    case kStrictContactCheckKey:
        if (system) {
            system->SetStrictContactCheck(flag);
        }
        break;
    case kMaxCountKey:
        // The clamp keeps the conversion to int in range: 3.0e9 becomes 2.0e9 and -50 becomes -1.
        // Infinity and NaN cannot be converted, so they become -1 as well.
        object.SetMaxCount(std::isfinite(number) ? (int)b2Clamp(number, -1.0, 2.0e9) : -1);
        break;
    case kGravityScaleKey:
        if (system) {
            system->SetGravityScale((float)number);
        }
        break;
    case kDestructionByAgeKey:
        if (system) {
            system->SetDestructionByAge(flag);
        }
        break;
    case kPausedKey:
        if (system) {
            system->SetPaused(flag);
        }
        break;
    case kImageRadiusKey: object.SetImageRadius((float)number); break;
    default: break;  // mass, count and the methods are swallowed
    }
    return true;
}

} // namespace Vex

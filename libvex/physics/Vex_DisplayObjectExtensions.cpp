/*
 * Exposes the Box2D body of a display object to Lua as properties and methods of that object.
 * ValueForKey and SetValueForKey turn a key into an index by hash and switch on it. Method keys
 * return C functions that look the body up again through GetBody on each call, so a method kept by
 * a script does nothing once the body is gone. Lua works in pixels and degrees and Box2D in metres
 * and radians, so points and angles are converted on the way. DidMoveOwner carries a moved
 * object's position and rotation over to its body.
 */
#include "Vex_DisplayObjectExtensions.h"

#include "Vex_DisplayObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaLibPhysics.h"
#include "Vex_LuaProxy.h"
#include "Vex_PhysicsWorld.h"
#include "Vex_String.h"
#include "Vex_StringHash.h"

#include "box2d/b2_body.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_world.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <cstring>

namespace Vex {

namespace {

const double kDegreesPerRadian = 180.0 / M_PI;
const double kRadiansPerDegree = M_PI / 180.0;

// The values are positions in kReadKeys, since the hash answers with a position. Both lists must
// keep the same order, and a new key goes into both at the same place, before kNumReadKeys.
enum ReadKey {
    kIsAwake = 0,
    kIsBodyActive,
    kIsBullet,
    kIsSleepingAllowed,
    kIsFixedRotation,
    kAngularVelocity,
    kLinearDamping,
    kAngularDamping,
    kBodyType,
    kSetLinearVelocity,
    kGetLinearVelocity,
    kApplyForce,
    kApplyTorque,
    kApplyLinearImpulse,
    kApplyAngularImpulse,
    kResetMassData,
    kIsSensor,
    kMass,
    kGravityScale,
    kGetMassWorldCenter,
    kGetMassLocalCenter,
    kGetWorldVector,
    kGetInertia,
    kGetLinearVelocityFromWorldPoint,
    kGetLinearVelocityFromLocalPoint,

    kNumReadKeys
};

// The array takes its size from the enum, so a forgotten name would compile and leave a null entry
// at the end.
const char* const kReadKeys[kNumReadKeys] = {
    "isAwake",          "isBodyActive",        "isBullet",           "isSleepingAllowed",
    "isFixedRotation",  "angularVelocity",     "linearDamping",      "angularDamping",
    "bodyType",         "setLinearVelocity",   "getLinearVelocity",  "applyForce",
    "applyTorque",      "applyLinearImpulse",  "applyAngularImpulse", "resetMassData",
    "isSensor",         "mass",                "gravityScale",       "getMassWorldCenter",
    "getMassLocalCenter", "getWorldVector",    "getInertia",         "getLinearVelocityFromWorldPoint",
    "getLinearVelocityFromLocalPoint",
};

// Numbered apart from ReadKey, as fewer keys can be written: "gravityScale" is 18 there and 10
// here. An index from one hash must not be used with the other enum.
enum WriteKey {
    kWIsAwake = 0,
    kWIsBodyActive,
    kWIsBullet,
    kWIsSleepingAllowed,
    kWIsFixedRotation,
    kWAngularVelocity,
    kWLinearDamping,
    kWAngularDamping,
    kWBodyType,
    kWIsSensor,
    kWGravityScale,

    kNumWriteKeys
};

const char* const kWriteKeys[kNumWriteKeys] = {
    "isAwake",         "isBodyActive",    "isBullet",       "isSleepingAllowed", "isFixedRotation", "angularVelocity",
    "linearDamping",   "angularDamping",  "bodyType",       "isSensor",          "gravityScale",
};

const char* TypeName(b2BodyType type)
{
    switch (type) {
    case b2_staticBody: return "static";
    case b2_kinematicBody: return "kinematic";
    default: return "dynamic";
    }
}

// Gives 0 for a missing or non-numeric argument, and also for NaN and infinity, which would
// otherwise spread through the simulation. The test follows the cast, so it also catches a double
// too large for a float.
float NumberArg(lua_State* L, int index)
{
    const float v = (float)lua_tonumber(L, index);
    return std::isfinite(v) ? v : 0.0f;
}

// Reads two arguments in a row as pixels and gives metres: (60, 90) at 30 pixels per metre becomes
// (2, 3).
b2Vec2 PointArg(lua_State* L, int index, float scale)
{
    return b2Vec2(NumberArg(L, index) / scale, NumberArg(L, index + 1) / scale);
}

// The reverse of PointArg: (2, 3) at 30 pixels per metre is pushed as 60 and 90. A scale of 1
// pushes the numbers unchanged.
int PushVec(lua_State* L, const b2Vec2& v, float scale)
{
    lua_pushnumber(L, v.x * scale);
    lua_pushnumber(L, v.y * scale);
    return 2;
}

int SetLinearVelocity(lua_State* L)
{
    PhysicsWorld* world = nullptr;
    // world is set only when a body is returned, so it may be used only inside this branch. The
    // other body functions follow the same pattern.
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1, &world)) {
        const b2Vec2 v = PointArg(L, 2, world->GetPixelsPerMeter());
        body->SetLinearVelocity(v);
    }
    return 0;
}

int GetLinearVelocity(lua_State* L)
{
    PhysicsWorld* world = nullptr;
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1, &world)) {
        return PushVec(L, body->GetLinearVelocity(), world->GetPixelsPerMeter());
    }
    return 0;
}

int ApplyForce(lua_State* L)
{
    PhysicsWorld* world = nullptr;
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1, &world)) {
        // The force is passed on as given, and only the point where it acts, arguments 4 and 5, is
        // converted from pixels. The final true wakes a sleeping body, which would otherwise
        // ignore the force.
        body->ApplyForce(b2Vec2(NumberArg(L, 2), NumberArg(L, 3)), PointArg(L, 4, world->GetPixelsPerMeter()), true);
    }
    return 0;
}

int ApplyTorque(lua_State* L)
{
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1)) {
        body->ApplyTorque(NumberArg(L, 2), true);
    }
    return 0;
}

int ApplyLinearImpulse(lua_State* L)
{
    PhysicsWorld* world = nullptr;
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1, &world)) {
        // As in ApplyForce, only the point is converted, not the impulse.
        body->ApplyLinearImpulse(b2Vec2(NumberArg(L, 2), NumberArg(L, 3)),
                                 PointArg(L, 4, world->GetPixelsPerMeter()), true);
    }
    return 0;
}

int ApplyAngularImpulse(lua_State* L)
{
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1)) {
        body->ApplyAngularImpulse(NumberArg(L, 2), true);
    }
    return 0;
}

int ResetMassData(lua_State* L)
{
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1)) {
        // Box2D works out mass, centre and inertia again from the fixtures, dropping values set by
        // hand.
        body->ResetMassData();
    }
    return 0;
}

int GetMassWorldCenter(lua_State* L)
{
    PhysicsWorld* world = nullptr;
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1, &world)) {
        return PushVec(L, body->GetWorldCenter(), world->GetPixelsPerMeter());
    }
    return 0;
}

int GetMassLocalCenter(lua_State* L)
{
    PhysicsWorld* world = nullptr;
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1, &world)) {
        return PushVec(L, body->GetLocalCenter(), world->GetPixelsPerMeter());
    }
    return 0;
}

int GetWorldVector(lua_State* L)
{
    PhysicsWorld* world = nullptr;
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1, &world)) {
        // The input is divided by the scale and the result pushed as it is: at 30 pixels per
        // metre, (30, 0) on an unrotated body gives (1, 0).
        return PushVec(L, body->GetWorldVector(PointArg(L, 2, world->GetPixelsPerMeter())), 1.0f);
    }
    return 0;
}

int GetInertia(lua_State* L)
{
    PhysicsWorld* world = nullptr;
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1, &world)) {
        lua_pushnumber(L, body->GetInertia() * world->GetPixelsPerMeter());
        return 1;
    }
    return 0;
}

int GetLinearVelocityFromWorldPoint(lua_State* L)
{
    PhysicsWorld* world = nullptr;
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1, &world)) {
        // The point is given in pixels, but the velocity is pushed in metres per second, while
        // getLinearVelocity answers in pixels per second.
        return PushVec(L, body->GetLinearVelocityFromWorldPoint(PointArg(L, 2, world->GetPixelsPerMeter())), 1.0f);
    }
    return 0;
}

int GetLinearVelocityFromLocalPoint(lua_State* L)
{
    PhysicsWorld* world = nullptr;
    if (b2Body* body = DisplayObjectExtensions::GetBody(L, 1, &world)) {
        return PushVec(L, body->GetLinearVelocityFromLocalPoint(PointArg(L, 2, world->GetPixelsPerMeter())), 1.0f);
    }
    return 0;
}

// Built on first use and then shared by all objects, as the key table does not change. WriteHash
// works the same way.
const StringHash& ReadHash()
{
    static const StringHash sHash(nullptr, kReadKeys, kNumReadKeys, 0, 2);
    return sHash;
}

const StringHash& WriteHash()
{
    static const StringHash sHash(nullptr, kWriteKeys, kNumWriteKeys, 0, 2);
    return sHash;
}

} // namespace

DisplayObjectExtensions::DisplayObjectExtensions(DisplayObject& owner) : fOwner(owner), fWorld(nullptr), fBody(nullptr)
{
}

DisplayObjectExtensions::~DisplayObjectExtensions()
{
    // Cleared whatever the owner's place in the tree: the world must never
    // reach a destroyed object.
    if (fBody) {
        fBody->GetUserData().pointer = 0;
    }
}

void DisplayObjectExtensions::SetBody(b2Body* body, PhysicsWorld& world)
{
    // Without this test, setting the same body again would destroy it and then keep a pointer to
    // it.
    if (body == fBody) {
        return;
    }
    // The old body is destroyed through the world it came from, so this must happen before fWorld
    // is replaced. A null body thus detaches and destroys the current one.
    if (fBody && fWorld) {
        fWorld->DestroyBody(fBody);
    }
    fBody = body;
    fWorld = &world;
}

// Moves the body to where its owner now is. Box2D does not allow a transform to be set during its
// step, so a locked world leaves the body unchanged.
void DisplayObjectExtensions::DidMoveOwner()
{
    if (!fBody || !fWorld || fWorld->IsLocked() || !fWorld->GetWorld()) {
        return;
    }
    const float scale = fWorld->GetPixelsPerMeter();
    const Transform& t = fOwner.GetTransform();
    // Pixels to metres and degrees to radians: an origin of 300 at 30 pixels per metre gives 10,
    // and a rotation of 90 gives about 1.571.
    const float x = t.GetProperty(DisplayObject::kOriginX) / scale;
    const float y = t.GetProperty(DisplayObject::kOriginY) / scale;
    const float angle = (float)(t.GetProperty(DisplayObject::kRotation) * kRadiansPerDegree);
    // One bad value drops the whole move, so the body keeps its last valid place.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle)) {
        return;
    }
    fBody->SetTransform(b2Vec2(x, y), angle);
    // A sleeping body is left out of the simulation and would not react to its new surroundings.
    fBody->SetAwake(true);
}

b2Body* DisplayObjectExtensions::GetBody(lua_State* L, int index, PhysicsWorld** world)
{
    // The cast gives null for a proxied object that is not a display object, which ends in a null
    // body like the other failures.
    DisplayObject* object = dynamic_cast<DisplayObject*>(LuaProxy::GetProxyableObject(L, index));
    DisplayObjectExtensions* extensions = object ? object->GetExtensions() : nullptr;
    if (!extensions || !extensions->fBody || !extensions->fWorld || !extensions->fWorld->GetWorld()) {
        return nullptr;
    }
    // The caller may leave world out when it needs no scale, as ApplyTorque does.
    if (world) {
        *world = extensions->fWorld;
    }
    return extensions->fBody;
}

int DisplayObjectExtensions::ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[], bool) const
{
    // Numeric keys such as object[1] do not name body properties, so they are turned away before
    // the hash lookup. Returning 0 means the key was not handled.
    if (!key || !fBody || !fWorld || lua_type(L, 2) == LUA_TNUMBER) {
        return 0;
    }
    b2Body* body = fBody;
    const float scale = fWorld->GetPixelsPerMeter();
    switch (ReadHash().Lookup(key)) {
    case kIsAwake: lua_pushboolean(L, body->IsAwake()); return 1;
    case kIsBodyActive: lua_pushboolean(L, body->IsEnabled()); return 1;
    case kIsBullet: lua_pushboolean(L, body->IsBullet()); return 1;
    case kIsSleepingAllowed: lua_pushboolean(L, body->IsSleepingAllowed()); return 1;
    case kIsFixedRotation: lua_pushboolean(L, body->IsFixedRotation()); return 1;
    // Box2D keeps radians per second, so a value of pi is read in Lua as 180.
    case kAngularVelocity: lua_pushnumber(L, body->GetAngularVelocity() * kDegreesPerRadian); return 1;
    case kLinearDamping: lua_pushnumber(L, body->GetLinearDamping()); return 1;
    case kAngularDamping: lua_pushnumber(L, body->GetAngularDamping()); return 1;
    case kBodyType: lua_pushstring(L, TypeName(body->GetType())); return 1;
    case kSetLinearVelocity: Lua::PushCachedFunction(L, SetLinearVelocity); return 1;
    case kGetLinearVelocity: Lua::PushCachedFunction(L, GetLinearVelocity); return 1;
    case kApplyForce: Lua::PushCachedFunction(L, ApplyForce); return 1;
    case kApplyTorque: Lua::PushCachedFunction(L, ApplyTorque); return 1;
    case kApplyLinearImpulse: Lua::PushCachedFunction(L, ApplyLinearImpulse); return 1;
    case kApplyAngularImpulse: Lua::PushCachedFunction(L, ApplyAngularImpulse); return 1;
    case kResetMassData: Lua::PushCachedFunction(L, ResetMassData); return 1;
    // The sensor flag belongs to each fixture, so the body has no single answer. Returning 1 with
    // nil still marks the key as handled.
    case kIsSensor: lua_pushnil(L); return 1;
    case kMass: lua_pushnumber(L, body->GetMass()); return 1;
    case kGravityScale: lua_pushnumber(L, body->GetGravityScale()); return 1;
    case kGetMassWorldCenter: Lua::PushCachedFunction(L, GetMassWorldCenter); return 1;
    case kGetMassLocalCenter: Lua::PushCachedFunction(L, GetMassLocalCenter); return 1;
    case kGetWorldVector: Lua::PushCachedFunction(L, GetWorldVector); return 1;
    case kGetInertia: Lua::PushCachedFunction(L, GetInertia); return 1;
    case kGetLinearVelocityFromWorldPoint: Lua::PushCachedFunction(L, GetLinearVelocityFromWorldPoint); return 1;
    case kGetLinearVelocityFromLocalPoint: Lua::PushCachedFunction(L, GetLinearVelocityFromLocalPoint); return 1;
    default: break;
    }
    (void)scale;
    // Reached only for keys outside the table. The dump goes through kReadKeys, which does not
    // hold "_properties", so it does not list itself.
    if (strcmp(key, "_properties") == 0) {
        String text;
        DumpObjectProperties(L, object, kReadKeys, kNumReadKeys, text);
        lua_pushstring(L, text.GetString());
        return 1;
    }
    return 0;
}

// True means that the key belongs to the body, even if its value was ignored; false leaves the key
// to the caller. Keys that can only be read, such as "mass", give false.
bool DisplayObjectExtensions::SetValueForKey(lua_State* L, MLuaProxyable&, const char key[], int valueIndex) const
{
    if (!key || !fBody || !fWorld || !fWorld->GetWorld()) {
        return false;
    }
    b2Body* body = fBody;
    const int index = WriteHash().Lookup(key);
    switch (index) {
    case kWIsAwake: body->SetAwake(lua_toboolean(L, valueIndex) != 0); return true;
    case kWIsBodyActive:
        // Box2D cannot enable or disable a body inside its step, so the change is dropped then and
        // the message reported.
        if (!LuaLibPhysics::IsWorldLocked(L, "display object property isBodyActive cannot be set")) {
            body->SetEnabled(lua_toboolean(L, valueIndex) != 0);
        }
        return true;
    case kWIsBullet: body->SetBullet(lua_toboolean(L, valueIndex) != 0); return true;
    case kWIsSleepingAllowed: body->SetSleepingAllowed(lua_toboolean(L, valueIndex) != 0); return true;
    case kWIsFixedRotation: body->SetFixedRotation(lua_toboolean(L, valueIndex) != 0); return true;
    case kWAngularVelocity:
        // Lua gives degrees per second: 180 is stored as pi.
        body->SetAngularVelocity((float)(NumberArg(L, valueIndex) * kRadiansPerDegree));
        return true;
    case kWLinearDamping: {
        const float v = NumberArg(L, valueIndex);
        body->SetLinearDamping(v);
        return true;
    }
    case kWAngularDamping: body->SetAngularDamping(NumberArg(L, valueIndex)); return true;
    case kWBodyType:
        // Box2D cannot change a type inside its step: ignored there, and said so.
        if (lua_type(L, valueIndex) == LUA_TSTRING &&
            !LuaLibPhysics::IsWorldLocked(L, "display object property bodyType cannot be set")) {
            const char* name = lua_tostring(L, valueIndex);
            // A name other than the two tested makes the body dynamic, which matches the default
            // in TypeName.
            body->SetType(strcmp(name, "static") == 0      ? b2_staticBody
                          : strcmp(name, "kinematic") == 0 ? b2_kinematicBody
                                                           : b2_dynamicBody);
        }
        return true;
    case kWIsSensor:
        // Sets the flag on each fixture, so parts that differed before end up alike. A body
        // without fixtures is left as it is.
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            f->SetSensor(lua_toboolean(L, valueIndex) != 0);
        }
        return true;
    case kWGravityScale: body->SetGravityScale(NumberArg(L, valueIndex)); return true;
    default: return false;
    }
}

} // namespace Vex

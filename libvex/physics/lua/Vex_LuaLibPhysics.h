// The Lua "physics" library: the world's functions, bodies (addBody,
// removeBody), joints (newJoint), the queries and the unit conversions, over
// the runtime's Vex::PhysicsWorld.
#pragma once

struct lua_State;

namespace Vex {

class PhysicsWorld;
class Runtime;

class LuaLibPhysics {
public:
    static const char kName[];               // "physics"
    static const char kJointMetatable[];     // "physics.joint"
    static const char kContactMetatable[];   // "physics.contact"

    enum Unit { kUnknownUnit = 0, kLength = 1, kVelocity = 2, kAngularVelocity = 3 };

    // Registers the "physics" module loader and the switch through which
    // system.beginListener/endListener turn the collision events on and off.
    static void Initialize(lua_State* L);
    // The module loader: the metatables, the 30 functions, "engineVersion".
    static int Open(lua_State* L);

    // The start guard ("physics.start() must be called before %s") and the
    // lock guard, logged with name; true when either failed.
    static bool IsWorldLocked(lua_State* L, const char* name);

    static PhysicsWorld* GetWorld(lua_State* L);
    static float ToMKS(Unit unit, const PhysicsWorld& world, float value);
    static float FromMKS(Unit unit, const PhysicsWorld& world, float value);

    // The joint object: newJoint and its metatable (Vex_LuaLibPhysicsJoint.cpp).
    static int NewJoint(lua_State* L);
    static void RegisterJointMetatable(lua_State* L);
    // addBody and removeBody (Vex_LuaLibPhysicsBody.cpp).
    static int AddBody(lua_State* L);
    static int RemoveBody(lua_State* L);
};

} // namespace Vex

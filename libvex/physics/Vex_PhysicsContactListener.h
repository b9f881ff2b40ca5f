// Turns Box2D's contact reports into the "collision", "preCollision" and
// "postCollision" events (each only while a listener for it exists), and the
// "physics.contact" object through which a listener reads and changes the
// contact during that dispatch.
#pragma once

#include "box2d/b2_world_callbacks.h"

struct lua_State;

namespace Vex {

class PhysicsWorld;
class Runtime;

class PhysicsContactListener : public b2ContactListener {
public:
    PhysicsContactListener(Runtime& runtime, PhysicsWorld& world);

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    // The "physics.contact" metatable.
    static void RegisterMetatable(lua_State* L);

private:
    enum Kind { kBegan, kEnded, kPre, kPost };
    void Report(b2Contact* contact, Kind kind, const b2ContactImpulse* impulse);

    Runtime& fRuntime;
    PhysicsWorld& fWorld;
};

} // namespace Vex

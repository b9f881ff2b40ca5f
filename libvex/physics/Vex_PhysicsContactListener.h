// Turns Box2D's contact reports into the "collision", "preCollision" and
// "postCollision" events, "particleCollision" events (each only while a listener for it exists), and the
// "physics.contact" object through which a listener reads and changes the
// contact during that dispatch.
#pragma once

#include "Vex_ParticleSystem.h"

#include "box2d/b2_world_callbacks.h"

struct lua_State;

namespace Vex {

class PhysicsWorld;
class Runtime;

class PhysicsContactListener : public b2ContactListener, public MParticleContactListener {
public:
    PhysicsContactListener(Runtime& runtime, PhysicsWorld& world);

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    // "particleCollision" (particles with the fixture-contact flag).
    void BeginParticleContact(ParticleSystem& system, const ParticleBodyContact& contact) override;
    void EndParticleContact(b2Fixture* fixture, ParticleSystem& system, int index) override;

    // The "physics.contact" metatable.
    static void RegisterMetatable(lua_State* L);

private:
    enum Kind { kBegan, kEnded, kPre, kPost };
    void Report(b2Contact* contact, Kind kind, const b2ContactImpulse* impulse);
    void ReportParticle(b2Fixture* fixture, ParticleSystem& system, int index, const b2Vec2* normal);

    Runtime& fRuntime;
    PhysicsWorld& fWorld;
};

} // namespace Vex

/*
 * Translates Box2D's contact callbacks into runtime events. Each contact callback asks the world
 * whether a listener of its kind exists, then Report gathers objects, elements and position and
 * dispatches; ReportParticle does the same for particles. Report lends the b2Contact to Lua
 * through a wrapper and empties it after the dispatch, so the metamethods have to cope with a
 * wrapper that holds no contact. Particle events carry plain values instead of a contact object.
 */
#include "Vex_PhysicsContactListener.h"

#include "Vex_DisplayObject.h"
#include "Vex_ExternalEvents.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibPhysics.h"
#include "Vex_LuaUserdataWrapper.h"
#include "Vex_PhysicsWorld.h"
#include "Vex_Runtime.h"

#include "box2d/b2_body.h"
#include "box2d/b2_contact.h"
#include "box2d/b2_fixture.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>

namespace Vex {

namespace {

// Null once Report has emptied the wrapper, as happens when a script keeps the contact past its
// listener.
b2Contact* ContactOf(lua_State* L)
{
    LuaUserdataWrapper* wrapper = LuaUserdataWrapper::ToWrapper(L, 1, LuaLibPhysics::kContactMetatable);
    return wrapper ? static_cast<b2Contact*>(wrapper->GetObject()) : nullptr;
}

// The key is checked before the contact, so a key that is neither string nor number raises a Lua
// error even on an emptied contact. Unknown keys and emptied contacts return no value, which Lua
// reads as nil.
int ContactIndex(lua_State* L)
{
    const char* key = luaL_checkstring(L, 2);
    b2Contact* contact = ContactOf(L);
    if (!contact) {
        return 0;
    }
    if (strcmp(key, "isTouching") == 0) {
        lua_pushboolean(L, contact->IsTouching());
    } else if (strcmp(key, "isEnabled") == 0) {
        lua_pushboolean(L, contact->IsEnabled());
    } else if (strcmp(key, "friction") == 0) {
        lua_pushnumber(L, contact->GetFriction());
    } else if (strcmp(key, "bounce") == 0) {
        lua_pushnumber(L, contact->GetRestitution());
    } else if (strcmp(key, "tangentSpeed") == 0) {
        lua_pushnumber(L, contact->GetTangentSpeed());
    } else {
        return 0;
    }
    return 1;
}

// Unknown keys and emptied contacts are ignored without an error. lua_tonumber gives 0 for a value
// that is not a number, so assigning "high" to friction sets it to 0.
int ContactNewIndex(lua_State* L)
{
    const char* key = luaL_checkstring(L, 2);
    b2Contact* contact = ContactOf(L);
    if (!contact) {
        return 0;
    }
    if (strcmp(key, "isEnabled") == 0) {
        // Lua counts everything but false and nil as true, even 0. Box2D enables a contact again
        // at each update, so disabling lasts for the current step and must be repeated in the next
        // one.
        contact->SetEnabled(lua_toboolean(L, 3) != 0);
    } else if (strcmp(key, "friction") == 0) {
        contact->SetFriction((float)lua_tonumber(L, 3));
    } else if (strcmp(key, "bounce") == 0) {
        contact->SetRestitution((float)lua_tonumber(L, 3));
    } else if (strcmp(key, "tangentSpeed") == 0) {
        contact->SetTangentSpeed((float)lua_tonumber(L, 3));
    }
    return 0;
}

// Lua's collector decides when the wrapper is freed; Report creates it but must not delete it.
int ContactGC(lua_State* L)
{
    delete LuaUserdataWrapper::ToWrapper(L, 1, LuaLibPhysics::kContactMetatable);
    return 0;
}

// The user data field holds the element number itself, not an address, so it is narrowed to int
// and not dereferenced.
int ElementOf(const b2Fixture* fixture)
{
    return (int)const_cast<b2Fixture*>(fixture)->GetUserData().pointer;
}

} // namespace

// Both are kept as references, so the runtime and the world must outlive the listener.
PhysicsContactListener::PhysicsContactListener(Runtime& runtime, PhysicsWorld& world)
    : fRuntime(runtime), fWorld(world)
{
}

void PhysicsContactListener::RegisterMetatable(lua_State* L)
{
    static const luaL_Reg kMethods[] = {
        {"__index", ContactIndex},
        {"__newindex", ContactNewIndex},
        {"__gc", ContactGC},
        {nullptr, nullptr},
    };
    Lua::InitializeMetatable(L, LuaLibPhysics::kContactMetatable, kMethods);
}

void PhysicsContactListener::BeginContact(b2Contact* contact)
{
    if (fWorld.IsProperty(PhysicsWorld::kCollisionListener)) {
        Report(contact, kBegan, nullptr);
    }
}

// Box2D also calls this when a touching fixture or body is destroyed, so it can run outside a
// step.
void PhysicsContactListener::EndContact(b2Contact* contact)
{
    if (fWorld.IsProperty(PhysicsWorld::kCollisionListener)) {
        Report(contact, kEnded, nullptr);
    }
}

// Box2D calls this before solving, in each step while two solid shapes touch, so what a listener
// changes on the contact still affects that step.
void PhysicsContactListener::PreSolve(b2Contact* contact, const b2Manifold*)
{
    if (fWorld.IsProperty(PhysicsWorld::kPreCollisionListener)) {
        Report(contact, kPre, nullptr);
    }
}

void PhysicsContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    if (fWorld.IsProperty(PhysicsWorld::kPostCollisionListener)) {
        Report(contact, kPost, impulse);
    }
}

void PhysicsContactListener::Report(b2Contact* contact, Kind kind, const b2ContactImpulse* impulse)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    DisplayObject* object1 = PhysicsWorld::GetDisplayObject(*fixtureA->GetBody());
    DisplayObject* object2 = PhysicsWorld::GetDisplayObject(*fixtureB->GetBody());
    // Both sides need a display object on the stage; otherwise the contact goes unreported,
    // whatever its kind.
    if (!object1 || !object2 || !PhysicsWorld::IsOnStage(*object1) || !PhysicsWorld::IsOnStage(*object2)) {
        return;
    }
    lua_State* L = fRuntime.L();
    if (!L) {
        return;
    }

    // The collision position.
    const b2Manifold* manifold = contact->GetManifold();
    // Stays at 0, 0 when the manifold has no points, as for sensors and for shapes that have just
    // separated.
    float x = 0.0f;
    float y = 0.0f;
    const int count = manifold->pointCount;
    if (count > 0) {
        const int n = fWorld.GetAverageCollisionPositions() ? count : 1;
        b2Vec2 sum(0.0f, 0.0f);
        if (fWorld.GetReportCollisionsInContentCoordinates()) {
            b2WorldManifold worldManifold;
            contact->GetWorldManifold(&worldManifold);
            for (int i = 0; i < n; ++i) {
                sum += worldManifold.points[i];
            }
        } else {
            // These points are in the local frame of one of the two bodies; which one depends on
            // the manifold type.
            for (int i = 0; i < n; ++i) {
                sum += manifold->points[i].localPoint;
            }
        }
        // Averages and converts metres to pixels in one factor. Points (1, 2) and (3, 2) at 30
        // pixels per metre give the sum (4, 4) and the factor 15, so the position is (60, 60).
        const float scale = fWorld.GetPixelsPerMeter() / (float)n;
        x = sum.x * scale;
        y = sum.y * scale;
    }

    const int element1 = ElementOf(fixtureA);
    const int element2 = ElementOf(fixtureB);
    LuaUserdataWrapper* wrapper =
        new LuaUserdataWrapper(fRuntime.VMContext().GetStateHolder(), contact, LuaLibPhysics::kContactMetatable);
    // Held on the stack so that no collection during the dispatch deletes it.
    const int top = lua_gettop(L);
    wrapper->Push();
    switch (kind) {
    case kBegan:
    case kEnded: {
        CollisionEvent event(object1, object2, element1, element2, x, y, kind == kBegan ? "began" : "ended");
        event.SetContact(wrapper);
        fRuntime.DispatchEvent(event);
        break;
    }
    case kPre: {
        PreCollisionEvent event(object1, object2, element1, element2, x, y);
        event.SetContact(wrapper);
        fRuntime.DispatchEvent(event);
        break;
    }
    case kPost: {
        float force = 0.0f;
        float friction = 0.0f;
        // Takes the largest impulse over the points, not their sum: normal impulses 2 and 5 give a
        // force of 5. Without an impulse both values stay 0.
        for (int i = 0; impulse && i < count && i < impulse->count; ++i) {
            force = b2Max(force, impulse->normalImpulses[i]);
            friction = b2Max(friction, impulse->tangentImpulses[i]);
        }
        PostCollisionEvent event(object1, object2, element1, element2, x, y, force, friction);
        event.SetContact(wrapper);
        fRuntime.DispatchEvent(event);
        break;
    }
    }
    // The Lua object outlives the dispatch only as an inert value; its __gc
    // deletes the wrapper.
    wrapper->SetObject(nullptr);
    // Drops the wrapper together with anything the dispatch left above it, so repeated contacts in
    // one step don't grow the Lua stack.
    lua_settop(L, top);
}

void PhysicsContactListener::BeginParticleContact(ParticleSystem& system, const ParticleBodyContact& contact)
{
    ReportParticle(contact.fixture, system, contact.index, &contact.normal);
}

void PhysicsContactListener::EndParticleContact(b2Fixture* fixture, ParticleSystem& system, int index)
{
    ReportParticle(fixture, system, index, nullptr);
}

// The normal doubles as the selector: a pointer means the contact began, null means it ended and
// the event carries a normal of 0, 0.
void PhysicsContactListener::ReportParticle(b2Fixture* fixture, ParticleSystem& system, int index,
                                            const b2Vec2* normal)
{
    // The index is checked against the current count because the arrays below are read with it
    // directly.
    if (!fWorld.IsProperty(PhysicsWorld::kParticleCollisionListener) || !fRuntime.L() || index < 0
        || index >= system.GetParticleCount()) {
        return;
    }
    ParticleCollisionInfo info;
    info.object = PhysicsWorld::GetDisplayObject(*fixture->GetBody());
    info.element = ElementOf(fixture);
    // The user data of the particle is the display object that stands for its system.
    info.particleSystem = static_cast<DisplayObject*>(system.GetUserData(index));
    const float scale = fWorld.GetPixelsPerMeter();
    info.x = system.GetPositions()[index].x * scale;
    info.y = system.GetPositions()[index].y * scale;
    info.normalX = normal ? normal->x : 0.0f;
    info.normalY = normal ? normal->y : 0.0f;
    const ParticleColor& color = system.GetColors()[index];
    info.color[0] = color.r;
    info.color[1] = color.g;
    info.color[2] = color.b;
    info.color[3] = color.a;
    if (normal) {
        fRuntime.DispatchEvent(ParticleCollisionBeganEvent(info));
    } else {
        fRuntime.DispatchEvent(ParticleCollisionEndedEvent(info));
    }
}

} // namespace Vex

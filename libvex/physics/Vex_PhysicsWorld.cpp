/*
 * Owns the Box2D world and everything attached to it, and advances it once per frame. Start builds
 * the world with its listeners, debug drawing, step hook, particle systems and ground body;
 * StopWorld takes them down in a fixed order. Step refreshes the springs, runs the world steps,
 * copies body positions to the display objects and then destroys what has been given up. User data
 * pointers tie the two sides together: a body's is its display object, the ground marker or null,
 * and a joint's is a heap record that ForgetJoint frees.
 */
#include "Vex_PhysicsWorld.h"

#include "Vex_Display.h"
#include "Vex_DisplayObject.h"
#include "Vex_DisplayObjectExtensions.h"
#include "Vex_LuaUserdataWrapper.h"
#include "Vex_ParticleSystem.h"
#include "Vex_PhysicsContactListener.h"
#include "Vex_PhysicsDebugDraw.h"
#include "Vex_Runtime.h"
#include "Vex_StageObject.h"

#include "box2d/b2_body.h"
#include "box2d/b2_distance_joint.h"
#include "box2d/b2_mouse_joint.h"
#include "box2d/b2_weld_joint.h"
#include "box2d/b2_wheel_joint.h"
#include "box2d/b2_gear_joint.h"
#include "box2d/b2_joint.h"
#include "box2d/b2_world.h"

#include <cmath>

namespace Vex {

namespace {

// Only the address matters: it is a non-null value that can never equal a display object's
// pointer.
const char kGroundMarker = 0;

} // namespace

// Told by Box2D when destroying a body destroys its joints.
class PhysicsWorld::DestructionListener : public b2DestructionListener {
public:
    // Box2D calls this only for joints that go along with a body, not for those passed to its own
    // DestroyJoint, so DestroyJoint here forgets the record itself.
    void SayGoodbye(b2Joint* joint) override { PhysicsWorld::ForgetJoint(joint); }
    void SayGoodbye(b2Fixture*) override {}
};

// Passes Box2D's hook on to the particles first and then to the optional hook. Both are looked up
// at each step, so SetStepHook takes effect without installing anything again.
class PhysicsWorld::StepHookAdapter : public b2StepHook {
public:
    explicit StepHookAdapter(PhysicsWorld& owner) : fOwner(owner) {}

    void Step(b2World* world, float dt, int32 velocityIterations, int32 positionIterations) override
    {
        if (fOwner.fParticles) {
            fOwner.fParticles->Solve(dt);
        }
        if (fOwner.fStepHook) {
            fOwner.fStepHook->WillSolve(*world, dt, velocityIterations, positionIterations);
        }
    }

private:
    PhysicsWorld& fOwner;
};

// The interval, fixed step and previous time start at -1, meaning not set. Until a positive
// interval or time step is given, Step performs no world steps.
PhysicsWorld::PhysicsWorld(Vex_Allocator* allocator)
    : fAllocator(allocator),
      fDebugDraw(nullptr),
      fDestructionListener(nullptr),
      fContactListener(nullptr),
      fStepHookAdapter(nullptr),
      fStepHook(nullptr),
      fParticles(nullptr),
      fProperties(0),
      fWorld(nullptr),
      fPixelsPerMeter(30.0f),
      fGroundBody(nullptr),
      fVelocityIterations(8),
      fPositionIterations(3),
      fFrameInterval(-1.0f),
      fFixedTimeStep(-1.0f),
      fTimeScale(1.0f),
      fPreviousTime(-1.0f),
      fAccumulator(0.0f),
      fLastStepCount(0),
      fReportInContentCoordinates(false),
      fDebugErrorsEnabled(false),
      fAverageCollisionPositions(false)
{
}

PhysicsWorld::~PhysicsWorld()
{
    // This also detaches the listener from the particle systems, which StopWorld does not do
    // before deleting them.
    if (fWorld) {
        RemoveContactListener();
    }
    StopWorld();
}

const void* PhysicsWorld::GroundMarker()
{
    return &kGroundMarker;
}

// The const_cast is needed because Box2D's GetUserData is not const; nothing is modified.
DisplayObject* PhysicsWorld::GetDisplayObject(const b2Body& body)
{
    const uintptr_t p = const_cast<b2Body&>(body).GetUserData().pointer;
    if (!p || p == reinterpret_cast<uintptr_t>(GroundMarker())) {
        return nullptr;
    }
    return reinterpret_cast<DisplayObject*>(p);
}

bool PhysicsWorld::IsOnStage(const DisplayObject& object)
{
    const StageObject* stage = object.GetStage();
    return stage && stage != stage->GetDisplay().GetOffscreenRoot();
}

PhysicsJointRecord* PhysicsWorld::GetJointRecord(const b2Joint& joint)
{
    return reinterpret_cast<PhysicsJointRecord*>(const_cast<b2Joint&>(joint).GetUserData().pointer);
}

bool PhysicsWorld::IsLocked() const
{
    return fWorld && fWorld->IsLocked();
}

bool PhysicsWorld::SetPixelsPerMeter(float scale)
{
    // Written as a negated comparison so that NaN is refused as well. The scale only affects
    // conversions: bodies already in the world keep their size in metres.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        return false;
    }
    fPixelsPerMeter = scale;
    return true;
}

void PhysicsWorld::SetTimeStep(float dt)
{
    if (dt > 0.0f) {
        fFixedTimeStep = dt;
    } else if (dt < 0.0f) {
        // Copies the interval as it is now; a later SetFrameInterval does not change the fixed
        // step.
        fFixedTimeStep = fFrameInterval;
    } else {
        fFixedTimeStep = 0.0f;
        // Without a previous time, the next frame counts as one interval instead of the whole time
        // since variable stepping was last used.
        fPreviousTime = -1.0f;
    }
}

void PhysicsWorld::SetProperty(unsigned mask, bool on)
{
    if (on) {
        fProperties |= mask;
    } else {
        fProperties &= ~mask;
    }
}

// On an existing world this only sets the running bit, so noSleep has no effect then. A new world
// resets the iterations and the stepping state but keeps the time scale and the pixels per metre.
void PhysicsWorld::Start(Runtime& runtime, bool noSleep)
{
    if (!fWorld) {
        fVelocityIterations = 8;
        fPositionIterations = 3;
        fFixedTimeStep = fFrameInterval;
        fPreviousTime = -1.0f;
        fAccumulator = 0.0f;

        // Gravity points along positive y, which is down in content coordinates.
        fWorld = new b2World(b2Vec2(0.0f, 9.8f));
        fDestructionListener = new DestructionListener();
        fWorld->SetDestructionListener(fDestructionListener);
        fWorld->SetAllowSleeping(!noSleep);
        fContactListener = new PhysicsContactListener(runtime, *this);
        fWorld->SetContactListener(fContactListener);
        fDebugDraw = new PhysicsDebugDraw(runtime.GetDisplay());
        fDebugDraw->AppendFlags(PhysicsDebugDraw::kDefaultFlags);
        fWorld->SetDebugDraw(fDebugDraw);
        fStepHookAdapter = new StepHookAdapter(*this);
        fWorld->SetStepHook(fStepHookAdapter);
        fParticles = new ParticleSystemSet(*fWorld);
        fParticles->SetContactListener(fContactListener);

        b2BodyDef def;
        def.type = b2_staticBody;
        // The marker keeps WriteBack from destroying the ground, as it does with bodies whose
        // pointer is null.
        def.userData.pointer = reinterpret_cast<uintptr_t>(GroundMarker());
        fGroundBody = fWorld->CreateBody(&def);
    }
    fProperties |= kIsRunning;
}

void PhysicsWorld::Pause()
{
    if (fWorld) {
        fProperties &= ~kIsRunning;
    }
}

// Does nothing without a world, so it may be called repeatedly. The hook given to SetStepHook is
// not owned and stays set for the next world.
void PhysicsWorld::StopWorld()
{
    if (!fWorld) {
        return;
    }
    fProperties &= ~kIsRunning;
    fWorld->SetContactListener(nullptr);
    // The systems go first: their objects are told and stop touching them.
    delete fParticles;
    fParticles = nullptr;
    for (b2Body* body = fWorld->GetBodyList(); body;) {
        // Read before the object lets go of its extensions, so the walk does not depend on the
        // body afterwards.
        b2Body* next = body->GetNext();
        if (DisplayObject* object = GetDisplayObject(*body)) {
            object->ReleaseExtensions();
        }
        body = next;
    }
    // Deleting a b2World does not report its joints to the destruction listener, so their records
    // have to be freed here or they would leak.
    for (b2Joint* joint = fWorld->GetJointList(); joint; joint = joint->GetNext()) {
        ForgetJoint(joint);
    }
    delete fWorld;
    fWorld = nullptr;
    // The world holds plain pointers to these helpers and does not own them, hence they are
    // deleted after it.
    delete fDestructionListener;
    fDestructionListener = nullptr;
    delete fContactListener;
    fContactListener = nullptr;
    delete fDebugDraw;
    fDebugDraw = nullptr;
    delete fStepHookAdapter;
    fStepHookAdapter = nullptr;
}

void PhysicsWorld::RemoveContactListener()
{
    if (fWorld) {
        fWorld->SetContactListener(nullptr);
    }
    if (fParticles) {
        fParticles->SetContactListener(nullptr);
    }
}

void PhysicsWorld::ReleaseDisplayResources()
{
    if (fDebugDraw) {
        fDebugDraw->ReleasePrograms();
    }
}

void PhysicsWorld::DebugDraw(Renderer& renderer)
{
    if (fWorld && fDebugDraw) {
        fDebugDraw->Draw(*this, renderer);
    }
}

// Two bodies of mass 2 have a reduced mass of 1; at 1 Hz and a damping ratio of 0.5 the linear
// stiffness is (2 pi)^2, about 39.5, and the damping about 6.28. Joints without a record are left
// alone.
void PhysicsWorld::ApplySpring(b2Joint& joint)
{
    PhysicsJointRecord* record = GetJointRecord(joint);
    if (!record) {
        return;
    }
    float stiffness = 0.0f;
    float damping = 0.0f;
    b2Body* a = joint.GetBodyA();
    b2Body* b = joint.GetBodyB();
    // Negative and NaN frequencies become 0, which leaves stiffness and damping at 0.
    const float f = record->frequency > 0.0f ? record->frequency : 0.0f;
    const float ratio = record->dampingRatio;
    switch (joint.GetType()) {
    case e_distanceJoint: {
        // A distance joint recorded as another kind keeps its own limits and spring.
        if (record->kind != kJointDistance) {
            return;
        }
        b2DistanceJoint& j = static_cast<b2DistanceJoint&>(joint);
        const float length = j.GetLength();
        // Box2D keeps the maximum at or above the minimum, and the minimum at or below the
        // maximum. Lowering the minimum first lets the maximum take any length; only then can the
        // minimum be raised to meet it and make the joint rigid.
        j.SetMinLength(0.0f);
        if (f > 0.0f) {
            b2LinearStiffness(stiffness, damping, f, ratio, a, b);
            j.SetMaxLength(b2_maxFloat);
        } else {
            j.SetMaxLength(length);
            j.SetMinLength(length);
        }
        j.SetStiffness(stiffness);
        j.SetDamping(damping);
        break;
    }
    case e_mouseJoint:
        if (f > 0.0f) {
            b2LinearStiffness(stiffness, damping, f, ratio, a, b);
        }
        static_cast<b2MouseJoint&>(joint).SetStiffness(stiffness);
        static_cast<b2MouseJoint&>(joint).SetDamping(damping);
        break;
    case e_wheelJoint:
        if (f > 0.0f) {
            b2LinearStiffness(stiffness, damping, f, ratio, a, b);
        }
        static_cast<b2WheelJoint&>(joint).SetStiffness(stiffness);
        static_cast<b2WheelJoint&>(joint).SetDamping(damping);
        break;
    case e_weldJoint:
        if (f > 0.0f) {
            b2AngularStiffness(stiffness, damping, f, ratio, a, b);
        }
        static_cast<b2WeldJoint&>(joint).SetStiffness(stiffness);
        static_cast<b2WeldJoint&>(joint).SetDamping(damping);
        break;
    default: break;
    }
}

// Runs once per frame, not per world step. Joints of frequency 0 are skipped because their values
// do not depend on mass.
void PhysicsWorld::RefreshSprings()
{
    // Masses may have changed since the last step.
    for (b2Joint* joint = fWorld->GetJointList(); joint; joint = joint->GetNext()) {
        const PhysicsJointRecord* record = GetJointRecord(*joint);
        if (record && record->frequency > 0.0f) {
            ApplySpring(*joint);
        }
    }
}

void PhysicsWorld::StepWorld(float dt)
{
    fWorld->Step(dt, fVelocityIterations, fPositionIterations);
    ++fLastStepCount;
}

// The count is cleared before the early return, so a paused or stopped world reports 0 steps.
void PhysicsWorld::Step(double elapsedMilliseconds)
{
    fLastStepCount = 0;
    if (!fWorld || !IsProperty(kIsRunning)) {
        return;
    }
    RefreshSprings();
    if (fFixedTimeStep > 0.0f) {
        // Exactly one step per call, however much time has passed.
        StepWorld(fFixedTimeStep * fTimeScale);
    } else if (fFrameInterval > 0.0f) {
        const float now = (float)(elapsedMilliseconds * 0.001);
        // The first frame has no earlier time to measure from and counts as one interval.
        const float elapsed = fPreviousTime > 0.0f ? now - fPreviousTime : fFrameInterval;
        fAccumulator += elapsed;
        // With an interval of 0.025 s, 0.06 s gives two steps and carries 0.01 s over. For 0.26 s
        // the limit of eight steps uses 0.2 s, and the remaining 0.06 s is reduced to 0.01 s
        // below. The time scale changes the length of a step, not the number of steps.
        while (fAccumulator >= fFrameInterval && fLastStepCount < kMaxStepsPerFrame) {
            StepWorld(fFrameInterval * fTimeScale);
            fAccumulator -= fFrameInterval;
            // Callbacks run during a step, so the world is checked again before anything else uses
            // it.
            if (!fWorld) {
                return;
            }
        }
        if (fAccumulator >= fFrameInterval) {
            // A frame too long to catch up with: the excess is not simulated.
            fAccumulator = std::fmod(fAccumulator, fFrameInterval);
        }
        fPreviousTime = now;
    }
    if (!fWorld) {
        return;
    }
    // Both calls destroy things, which Box2D forbids while it is stepping, so they wait until the
    // steps are done. Joints that go with a body here are already off the list when RemoveJoints
    // walks it.
    WriteBack();
    RemoveJoints();
}

// At 30 pixels per metre, a body at (2,3) with an angle of pi/2 puts its object at (60,90) with a
// rotation of 90 degrees. Objects off the stage keep their values, though their bodies stay in the
// world.
void PhysicsWorld::WriteBack()
{
    const float scale = fPixelsPerMeter;
    for (b2Body* body = fWorld->GetBodyList(); body;) {
        b2Body* next = body->GetNext();
        const uintptr_t p = body->GetUserData().pointer;
        if (!p) {
            DestroyBody(body);
            // Destroying gears may have destroyed nothing else; the next body
            // is still in the list (bodies are destroyed only here).
        } else if (p != reinterpret_cast<uintptr_t>(GroundMarker())) {
            DisplayObject* object = reinterpret_cast<DisplayObject*>(p);
            if (IsOnStage(*object)) {
                const b2Vec2& position = body->GetPosition();
                // The flag brackets the three writes and has to be lowered again on every path out
                // of them.
                object->SetUpdatingFromPhysics(true);
                object->SetGeometricProperty(DisplayObject::kOriginX, scale * position.x);
                object->SetGeometricProperty(DisplayObject::kOriginY, scale * position.y);
                object->SetGeometricProperty(DisplayObject::kRotation, (float)(body->GetAngle() * 180.0 / M_PI));
                object->SetUpdatingFromPhysics(false);
            }
        }
        body = next;
    }
}

// Only the Invalid() marker means removal. A joint whose wrapper is null has merely lost its Lua
// object and stays in the simulation.
void PhysicsWorld::RemoveJoints()
{
    bool again = true;
    while (again) {
        again = false;
        for (b2Joint* joint = fWorld->GetJointList(); joint; joint = joint->GetNext()) {
            PhysicsJointRecord* record = GetJointRecord(*joint);
            if (record && record->wrapper == LuaUserdataWrapper::Invalid()) {
                // Gears coupling it go too, so the list is walked again.
                DestroyJoint(joint);
                again = true;
                break;
            }
        }
    }
}

// Clearing the pointer makes a second call harmless, as the record is then no longer found. The
// joint itself is not destroyed here, and the Invalid() marker is only compared, never called.
void PhysicsWorld::ForgetJoint(b2Joint* joint)
{
    PhysicsJointRecord* record = GetJointRecord(*joint);
    if (!record) {
        return;
    }
    if (record->wrapper && record->wrapper != LuaUserdataWrapper::Invalid()) {
        record->wrapper->SetObject(nullptr);
    }
    delete record;
    joint->GetUserData().pointer = 0;
}

// Searches the whole joint list, since a joint does not know the gears that couple it.
b2Joint* PhysicsWorld::FindGearOf(b2Joint* joint) const
{
    for (b2Joint* j = fWorld->GetJointList(); j; j = j->GetNext()) {
        if (j->GetType() == e_gearJoint) {
            b2GearJoint* gear = static_cast<b2GearJoint*>(j);
            if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) {
                return gear;
            }
        }
    }
    return nullptr;
}

void PhysicsWorld::DestroyGearsOf(b2Joint* joint)
{
    // Box2D's gears keep pointers to the joints they couple: they go first.
    while (b2Joint* gear = FindGearOf(joint)) {
        // Each pass takes one gear off the list, so the loop ends even when several gears share
        // the joint.
        ForgetJoint(gear);
        fWorld->DestroyJoint(gear);
    }
}

// Must not be called while the world is locked. The record goes before the joint because it is
// reached through the joint's user data.
void PhysicsWorld::DestroyJoint(b2Joint* joint)
{
    if (!fWorld || !joint) {
        return;
    }
    DestroyGearsOf(joint);
    ForgetJoint(joint);
    fWorld->DestroyJoint(joint);
}

// Box2D destroys the body's own joints with it, and their records are freed through the
// destruction listener.
void PhysicsWorld::DestroyBody(b2Body* body)
{
    if (!fWorld || !body) {
        return;
    }
    bool again = true;
    while (again) {
        again = false;
        for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
            // A gear is attached to only one body of each joint it couples, so it may be missing
            // from this body's list and would outlive the joint it points to. Destroying gears can
            // change the list being walked, hence the restart.
            if (edge->joint->GetType() != e_gearJoint && FindGearOf(edge->joint)) {
                DestroyGearsOf(edge->joint);
                again = true;
                break;
            }
        }
    }
    // The particle systems are told while the body pointer is still valid.
    if (fParticles) {
        fParticles->ForgetBody(body);
    }
    fWorld->DestroyBody(body);
}

} // namespace Vex

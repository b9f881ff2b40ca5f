// The one physics world of a runtime: the Box2D world (between physics.start()
// and physics.stop()), its listeners and debug drawing, the stepping rules and
// the write-back of bodies onto their display objects. Lengths inside the
// simulation are metres and angles radians; Lua sees content pixels and degrees.
#pragma once

#include "Vex_Allocator.h"

#include "box2d/b2_world_callbacks.h"

class b2Body;
class b2Joint;
class b2World;

namespace Vex {

class DisplayObject;
class LuaUserdataWrapper;
class ParticleSystemSet;
class PhysicsContactListener;
class PhysicsDebugDraw;
class Renderer;
class Runtime;

// What a joint's user data points to: the Lua object's wrapper (live,
// LuaUserdataWrapper::Invalid() once Lua removed the joint, null once the Lua
// object was collected) and what the Lua face keeps beside the Box2D joint.
// Joint kinds of the Lua API.
enum PhysicsJointKind {
    kJointPivot = 1,
    kJointPiston,
    kJointDistance,
    kJointPulley,
    kJointTouch,
    kJointGear,
    kJointWheel,
    kJointWeld,
    kJointFriction,
    kJointRope,
};

struct PhysicsJointRecord {
    LuaUserdataWrapper* wrapper;
    int kind;              // LuaLibPhysics joint kind (1 pivot ... 10 rope)
    float frequency;       // Hz; 0: rigid (distance, weld) or no spring
    float dampingRatio;
};

// Runs inside every world step, while the world is locked, before the bodies
// are solved (the particle layer steps here).
class MPhysicsStepHook {
public:
    virtual void WillSolve(b2World& world, float dt, int velocityIterations, int positionIterations) = 0;

protected:
    virtual ~MPhysicsStepHook() = default;
};

class PhysicsWorld {
public:
    // Property bits.
    enum : unsigned {
        kIsRunning = 0x1,
        kCollisionListener = 0x2,
        kPreCollisionListener = 0x4,
        kPostCollisionListener = 0x8,
        kParticleCollisionListener = 0x10,
    };

    // World steps one frame may perform in variable stepping; the rest of a
    // long frame is dropped.
    static const int kMaxStepsPerFrame = 8;

    explicit PhysicsWorld(Vex_Allocator* allocator);
    ~PhysicsWorld();

    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Creates the world when there is none, then runs it.
    void Start(Runtime& runtime, bool noSleep);
    void Pause();
    // Destroys the world; display objects with bodies become plain objects
    // and joint objects go inert.
    void StopWorld();
    // One frame: steps, writes bodies back onto their objects, destroys bodies
    // whose object has gone and joints Lua removed.
    void Step(double elapsedMilliseconds);

    void SetFrameInterval(float seconds) { fFrameInterval = seconds; }
    float GetFrameInterval() const { return fFrameInterval; }
    // > 0 fixed step, < 0 the frame interval, 0 variable stepping.
    void SetTimeStep(float dt);
    float GetFixedTimeStep() const { return fFixedTimeStep; }
    void SetTimeScale(float scale) { fTimeScale = scale; }
    float GetTimeScale() const { return fTimeScale; }
    // Ignores a scale that is not a positive finite number (false).
    bool SetPixelsPerMeter(float scale);
    float GetPixelsPerMeter() const { return fPixelsPerMeter; }
    void SetVelocityIterations(int n) { fVelocityIterations = n; }
    int GetVelocityIterations() const { return fVelocityIterations; }
    void SetPositionIterations(int n) { fPositionIterations = n; }
    int GetPositionIterations() const { return fPositionIterations; }

    void SetProperty(unsigned mask, bool on);
    unsigned GetProperties() const { return fProperties; }
    bool IsProperty(unsigned mask) const { return (fProperties & mask) != 0; }

    void SetReportCollisionsInContentCoordinates(bool v) { fReportInContentCoordinates = v; }
    bool GetReportCollisionsInContentCoordinates() const { return fReportInContentCoordinates; }
    void SetDebugErrorsEnabled(bool v) { fDebugErrorsEnabled = v; }
    bool GetDebugErrorsEnabled() const { return fDebugErrorsEnabled; }
    void SetAverageCollisionPositions(bool v) { fAverageCollisionPositions = v; }
    bool GetAverageCollisionPositions() const { return fAverageCollisionPositions; }

    void RemoveContactListener();
    // The display is going: the debug drawing lets go of its programs.
    void ReleaseDisplayResources();
    // The debug picture of the world (hybrid and debug draw modes).
    void DebugDraw(Renderer& renderer);

    b2World* GetWorld() const { return fWorld; }
    b2Body* GetGroundBody() const { return fWorld ? fGroundBody : nullptr; }
    bool IsLocked() const;
    // Steps performed by the last Step (tests and statistics).
    int GetLastStepCount() const { return fLastStepCount; }

    // The particle systems of the world (null when there is no world); they
    // are solved inside each step, before the step hook.
    ParticleSystemSet* GetParticleSystems() const { return fParticles; }

    void SetStepHook(MPhysicsStepHook* hook) { fStepHook = hook; }
    MPhysicsStepHook* GetStepHook() const { return fStepHook; }

    // The user data of bodies that belong to no display object.
    static const void* GroundMarker();
    // The display object of a body, null for the ground and for a body whose
    // object has gone.
    static DisplayObject* GetDisplayObject(const b2Body& body);
    // Whether a body's object is on a stage: objects on none, and those owned
    // by offscreen resources (a snapshot's groups, a canvas texture), neither
    // follow their bodies nor report collisions.
    static bool IsOnStage(const DisplayObject& object);
    static PhysicsJointRecord* GetJointRecord(const b2Joint& joint);
    // Box2D 2.4 springs are stiffness and damping: they are derived from the
    // record's frequency and damping ratio (and the bodies' masses). A
    // distance joint of frequency 0 stays rigid at its length.
    static void ApplySpring(b2Joint& joint);

    // Destroys a joint now, first destroying gear joints that couple it, and
    // makes their Lua objects inert.
    void DestroyJoint(b2Joint* joint);
    // Destroys a body now, with its joints (and gears coupling them).
    void DestroyBody(b2Body* body);

private:
    class DestructionListener;
    class StepHookAdapter;

    void StepWorld(float dt);
    void RefreshSprings();
    void WriteBack();
    void RemoveJoints();
    b2Joint* FindGearOf(b2Joint* joint) const;
    void DestroyGearsOf(b2Joint* joint);
    static void ForgetJoint(b2Joint* joint);

private:
    Vex_Allocator* fAllocator;
    PhysicsDebugDraw* fDebugDraw;
    DestructionListener* fDestructionListener;
    PhysicsContactListener* fContactListener;
    StepHookAdapter* fStepHookAdapter;
    MPhysicsStepHook* fStepHook;
    ParticleSystemSet* fParticles;
    unsigned fProperties;
    b2World* fWorld;
    float fPixelsPerMeter;
    b2Body* fGroundBody;
    int fVelocityIterations;
    int fPositionIterations;
    float fFrameInterval;
    float fFixedTimeStep;
    float fTimeScale;
    float fPreviousTime;
    float fAccumulator;
    int fLastStepCount;
    bool fReportInContentCoordinates;
    bool fDebugErrorsEnabled;
    bool fAverageCollisionPositions;
};

} // namespace Vex

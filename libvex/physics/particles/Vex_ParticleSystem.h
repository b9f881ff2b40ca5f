// A system of round particles of one size simulated beside the rigid bodies of
// a Box2D world: liquids, powders, jellies and solids made of particles. Each
// step (one iteration, run from the world's step hook while the world is
// locked, before the bodies are solved) finds touching particles on a grid of
// one particle diameter, finds the fixtures they touch through the world's
// broad phase, applies the terms that the particles' flags ask for, collides
// the particles with the fixtures (pushing the bodies back) and moves them.
// Everything runs on one thread in index order, so two runs of the same
// scene give the same positions.
#pragma once

#include "box2d/b2_collision.h"
#include "box2d/b2_math.h"

#include <cstdint>
#include <vector>

class b2Body;
class b2Fixture;
class b2Shape;
class b2World;

namespace Vex {

class ParticleSystem;

// Particle flags: the terms a particle takes part in (0 is plain water).
enum ParticleFlag : uint32_t {
    kWaterParticle = 0,
    kZombieParticle = 0x2,
    kWallParticle = 0x4,
    kSpringParticle = 0x8,
    kElasticParticle = 0x10,
    kViscousParticle = 0x20,
    kPowderParticle = 0x40,
    kTensileParticle = 0x80,
    kColorMixingParticle = 0x100,
    kDestructionListenerParticle = 0x200,
    kBarrierParticle = 0x400,
    kStaticPressureParticle = 0x800,
    kReactiveParticle = 0x1000,
    kRepulsiveParticle = 0x2000,
    kFixtureContactListenerParticle = 0x4000,
    kParticleContactListenerParticle = 0x8000,
    kFixtureContactFilterParticle = 0x10000,
    kParticleContactFilterParticle = 0x20000,
};

enum ParticleGroupFlag : uint32_t {
    kSolidParticleGroup = 0x1,
    kRigidParticleGroup = 0x2,
    kParticleGroupCanBeEmpty = 0x4,
    kParticleGroupWillBeDestroyed = 0x8,
    kParticleGroupNeedsUpdateDepth = 0x10,
};

struct ParticleColor {
    uint8_t r, g, b, a;
};

struct ParticleSystemDef {
    bool strictContactCheck = false;
    float density = 1.0f;
    float gravityScale = 1.0f;
    float radius = 1.0f;  // metres
    int maxCount = 0;     // 0: no limit
    float pressureStrength = 0.05f;
    float dampingStrength = 1.0f;
    float elasticStrength = 0.25f;
    float springStrength = 0.25f;
    float viscousStrength = 0.25f;
    float surfaceTensionPressureStrength = 0.2f;
    float surfaceTensionNormalStrength = 0.2f;
    float repulsiveStrength = 1.0f;
    float powderStrength = 0.5f;
    float ejectionStrength = 0.5f;
    float staticPressureStrength = 0.2f;
    float staticPressureRelaxation = 0.2f;
    int staticPressureIterations = 8;
    float colorMixingStrength = 0.5f;
    bool destroyByAge = true;
    float lifetimeGranularity = 1.0f / 60.0f;
};

struct ParticleDef {
    uint32_t flags = kWaterParticle;
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    b2Vec2 velocity = b2Vec2(0.0f, 0.0f);
    ParticleColor color = {0, 0, 0, 0};
    float lifetime = 0.0f;  // seconds; 0 or less: no limit
    void* userData = nullptr;
};

class ParticleGroup;

struct ParticleGroupDef {
    uint32_t flags = kWaterParticle;
    uint32_t groupFlags = 0;
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    float angle = 0.0f;  // radians
    b2Vec2 linearVelocity = b2Vec2(0.0f, 0.0f);
    float angularVelocity = 0.0f;
    ParticleColor color = {0, 0, 0, 0};
    float strength = 1.0f;
    // The spacing of the fill; 0 or less: three quarters of a diameter.
    float stride = 0.0f;
    float lifetime = 0.0f;
    void* userData = nullptr;
    // The shapes filled with particles (in the group's own frame); none makes
    // an empty group.
    const b2Shape* const* shapes = nullptr;
    int shapeCount = 0;
};

// A set of particles made by one fill, contiguous in the particle arrays.
class ParticleGroup {
public:
    int GetBufferIndex() const { return fFirst; }
    int GetParticleCount() const { return fLast - fFirst; }
    uint32_t GetGroupFlags() const { return fGroupFlags; }
    void* GetUserData() const { return fUserData; }

private:
    friend class ParticleSystem;
    int fFirst = 0;
    int fLast = 0;
    uint32_t fGroupFlags = 0;
    float fStrength = 1.0f;
    void* fUserData = nullptr;
    // Rigid groups: the particles' places around the centre at creation,
    // and where the group is now.
    std::vector<b2Vec2> fRest;
    b2Vec2 fCentre = b2Vec2(0.0f, 0.0f);
    float fAngle = 0.0f;
};

// A particle touching a fixture (the child of a chain), as the step found it.
struct ParticleBodyContact {
    int index;
    b2Body* body;
    b2Fixture* fixture;
    int childIndex;
    float weight;   // 1 at the fixture's surface, 0 a diameter away
    b2Vec2 normal;  // from the particle towards the fixture
    float mass;     // effective mass of the pair
};

// Told, inside the step, when a particle with the fixture-contact flag starts
// or stops touching a fixture.
class MParticleContactListener {
public:
    virtual void BeginParticleContact(ParticleSystem& system, const ParticleBodyContact& contact) = 0;
    virtual void EndParticleContact(b2Fixture* fixture, ParticleSystem& system, int index) = 0;

protected:
    virtual ~MParticleContactListener() = default;
};

// Told when the system is destroyed by its world (physics.stop()).
class MParticleSystemOwner {
public:
    virtual void ParticleSystemDestroyed(ParticleSystem& system) = 0;

protected:
    virtual ~MParticleSystemOwner() = default;
};

// Ray and region query callbacks, in the manner of Box2D's.
class MParticleRayCastCallback {
public:
    // Return -1 to ignore the particle, 0 to stop, the fraction to clip the
    // ray, 1 to go on.
    virtual float ReportParticle(int index, const b2Vec2& point, const b2Vec2& normal, float fraction) = 0;

protected:
    virtual ~MParticleRayCastCallback() = default;
};

class ParticleSystem {
public:
    // Particles one fill may create when the system has no maximum count.
    static const int kFillCeiling = 100000;

    ParticleSystem(b2World& world, const ParticleSystemDef& def);
    ~ParticleSystem();

    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // One step of dt seconds (the world's step hook).
    void Solve(float dt);

    // The new particle's index, or -1 when the maximum count is reached and
    // no particle can be destroyed by age.
    int CreateParticle(const ParticleDef& def);
    // Fills the shapes with particles a stride apart. *stopped (when given)
    // tells that the fill stopped at the maximum count or, without one, at
    // kFillCeiling particles.
    ParticleGroup* CreateParticleGroup(const ParticleGroupDef& def, bool* stopped = nullptr);
    // Marks a particle for destruction (it goes before the next step).
    void DestroyParticle(int index);
    // Destroys every particle inside the shape; the count destroyed.
    int DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf);
    // Removes the particles marked for destruction now (outside a step).
    void RemoveDestroyedParticles();

    int GetParticleCount() const { return (int)fFlags.size(); }
    int GetGroupCount() const { return (int)fGroups.size(); }
    ParticleGroup* GetGroup(int i) const { return fGroups[i]; }

    const b2Vec2* GetPositions() const { return fPositions.data(); }
    b2Vec2* GetPositions() { return fPositions.data(); }
    const b2Vec2* GetVelocities() const { return fVelocities.data(); }
    b2Vec2* GetVelocities() { return fVelocities.data(); }
    const ParticleColor* GetColors() const { return fColors.data(); }
    ParticleColor* GetColors() { return fColors.data(); }
    const uint32_t* GetFlags() const { return fFlags.data(); }
    void SetParticleFlags(int index, uint32_t flags);
    void* GetUserData(int index) const { return fUserData[index]; }
    const ParticleGroup* GetGroupOf(int index) const;
    // Seconds left (0: no limit).
    float GetParticleLifetime(int index) const;
    void SetParticleLifetime(int index, float seconds);

    void ParticleApplyForce(int index, const b2Vec2& force);
    void ParticleApplyLinearImpulse(int index, const b2Vec2& impulse);

    void RayCast(MParticleRayCastCallback& callback, const b2Vec2& p1, const b2Vec2& p2) const;
    // The indices of the particles inside the box, in index order.
    void QueryAABB(const b2AABB& box, std::vector<int>& found) const;

    // Properties.
    void SetDensity(float density);
    float GetDensity() const { return fDef.density; }
    void SetRadius(float radius);
    float GetRadius() const { return fDef.radius; }
    float GetDiameter() const { return fDiameter; }
    float GetParticleMass() const;
    float GetParticleInvMass() const;
    void SetDamping(float damping) { fDef.dampingStrength = damping; }
    float GetDamping() const { return fDef.dampingStrength; }
    void SetStrictContactCheck(bool on) { fDef.strictContactCheck = on; }
    bool GetStrictContactCheck() const { return fDef.strictContactCheck; }
    // 0 or less: no limit.
    void SetMaxParticleCount(int count) { fDef.maxCount = count; }
    int GetMaxParticleCount() const { return fDef.maxCount; }
    void SetGravityScale(float scale) { fDef.gravityScale = scale; }
    float GetGravityScale() const { return fDef.gravityScale; }
    void SetDestructionByAge(bool on) { fDef.destroyByAge = on; }
    bool GetDestructionByAge() const { return fDef.destroyByAge; }
    void SetPaused(bool paused) { fPaused = paused; }
    bool GetPaused() const { return fPaused; }
    const ParticleSystemDef& GetDef() const { return fDef; }

    void SetContactListener(MParticleContactListener* listener) { fListener = listener; }
    // Forgets the contacts with a body's fixtures (the body is going), so no
    // end is reported for them.
    void ForgetBody(const b2Body* body);
    // Contacts of the last step.
    const std::vector<ParticleBodyContact>& GetBodyContacts() const { return fBodyContacts; }
    int GetParticleContactCount() const { return (int)fContacts.size(); }

    b2World& GetWorld() const { return fWorld; }
    void SetOwner(MParticleSystemOwner* owner) { fOwner = owner; }

private:
    struct Contact {
        int a, b;
        uint32_t flags;
        float weight;
        b2Vec2 normal;  // from a to b
    };
    struct Pair {
        int a, b;
        float strength;
        float distance;
    };
    struct Triad {
        int a, b, c;
        float strength;
        b2Vec2 pa, pb, pc;  // rest offsets from the centroid
    };
    struct FixtureTouch {
        b2Fixture* fixture;
        int index;
    };
    // A fixture child near the particles this step, and its box grown by a
    // diameter.
    struct Candidate {
        b2Fixture* fixture;
        int child;
        b2AABB box;
    };

    bool IsFull() const;
    bool MakeRoom();
    int AddParticle(const ParticleDef& def);
    void UpdateGrid();
    template <typename F>
    void ForEachInBox(const b2AABB& box, F&& f) const;
    void UpdateContacts();
    void UpdateBodyContacts();
    void ReportBodyContacts();
    void ComputeWeight();
    void SolveLifetimes(float dt);
    void SolveForces(float dt);
    void SolveViscous();
    void SolveRepulsive(float dt);
    void SolvePowder(float dt);
    void SolveTensile(float dt);
    void SolveSolid(float dt);
    void SolveColorMixing();
    void SolveStaticPressure(float dt);
    void SolvePressure(float dt);
    void SolveDamping(float dt);
    void SolveElastic(float dt);
    void SolveSpring(float dt);
    void LimitVelocity(float dt);
    void SolveBarrier();
    void SolveCollision(float dt);
    void SolveRigid(float dt);
    void SolveWall();
    void RemoveZombies();
    void UpdateAllFlags();
    float CriticalVelocity(float dt) const { return fDiameter / dt; }

    b2World& fWorld;
    ParticleSystemDef fDef;
    float fDiameter;
    float fInvDiameter;
    bool fPaused;
    bool fSolving;
    bool fHasZombies;
    uint32_t fAllFlags;
    uint32_t fAllGroupFlags;
    MParticleContactListener* fListener;
    MParticleSystemOwner* fOwner;

    // Per particle.
    std::vector<uint32_t> fFlags;
    std::vector<b2Vec2> fPositions;
    std::vector<b2Vec2> fVelocities;
    std::vector<b2Vec2> fForces;
    std::vector<ParticleColor> fColors;
    std::vector<void*> fUserData;
    std::vector<int> fGroupIndex;  // index in fGroups, -1 none
    std::vector<int64_t> fExpiration;  // tick; 0 none
    std::vector<int64_t> fAge;         // creation serial
    std::vector<float> fWeights;
    std::vector<float> fAccumulation;
    std::vector<b2Vec2> fAccumulation2;
    std::vector<float> fStaticPressures;
    // The grid: particle indices sorted by cell.
    std::vector<uint64_t> fCellKeys;
    std::vector<int> fCellOrder;
    std::vector<uint64_t> fSortedKeys;
    std::vector<Candidate> fCandidates;

    std::vector<Contact> fContacts;
    std::vector<ParticleBodyContact> fBodyContacts;
    std::vector<FixtureTouch> fTouches;      // last step's reported touches
    std::vector<Pair> fPairs;
    std::vector<Triad> fTriads;
    std::vector<ParticleGroup*> fGroups;
    double fTime;
    int64_t fTicks;
    int64_t fNextAge;
};

// The particle systems of one world, solved from its step hook in the order
// they were made.
class ParticleSystemSet {
public:
    explicit ParticleSystemSet(b2World& world) : fWorld(world), fListener(nullptr), fSolving(false) {}
    ~ParticleSystemSet();

    ParticleSystemSet(const ParticleSystemSet&) = delete;
    ParticleSystemSet& operator=(const ParticleSystemSet&) = delete;

    ParticleSystem* CreateSystem(const ParticleSystemDef& def);
    void DestroySystem(ParticleSystem* system);
    bool Contains(const ParticleSystem* system) const;
    int GetCount() const { return (int)fSystems.size(); }
    ParticleSystem* Get(int i) const { return fSystems[i]; }

    void Solve(float dt);
    void ForgetBody(const b2Body* body);
    void SetContactListener(MParticleContactListener* listener);

private:
    b2World& fWorld;
    MParticleContactListener* fListener;
    bool fSolving;
    std::vector<ParticleSystem*> fSystems;
    // Systems destroyed during a step, deleted after it.
    std::vector<ParticleSystem*> fDoomed;
};

// The distance from a point to a fixture's shape (a chain's child edge), and
// the direction from the shape towards the point; negative inside.
void ParticleShapeDistance(const b2Shape& shape, const b2Transform& xf, const b2Vec2& p, int childIndex,
                           float& distance, b2Vec2& normal);

} // namespace Vex

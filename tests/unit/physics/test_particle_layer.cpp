// The particle layer on a Box2D world of its own (no runtime): each test
// builds a small scene, steps it and measures what the particles did.
#include "Vex_ParticleSystem.h"

#include "box2d/b2_body.h"
#include "box2d/b2_chain_shape.h"
#include "box2d/b2_circle_shape.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_polygon_shape.h"
#include "box2d/b2_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Vex::ParticleColor;
using Vex::ParticleDef;
using Vex::ParticleGroupDef;
using Vex::ParticleSystem;
using Vex::ParticleSystemDef;

// The step length of every scene, so 60 steps are one second of simulated time.
const float kStep = 1.0f / 60.0f;

// A world whose step hook solves its particle systems.
class Scene : public b2StepHook {
public:
    // Gravity is positive in y because y grows downwards; tests that want no fall pass a zero
    // vector.
    explicit Scene(b2Vec2 gravity = b2Vec2(0.0f, 10.0f)) : world(gravity), set(world)
    {
        // The world keeps a pointer to this scene and calls Step through it, so a Scene must stay
        // where it was built.
        world.SetStepHook(this);
    }
    // The particles are solved with the time step alone; the iteration counts are for the bodies.
    void Step(b2World*, float dt, int32, int32) override { set.Solve(dt); }

    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            world.Step(kStep, 8, 3);
        }
    }

    // A U-shaped tank of chain walls, open at the top: inside x in
    // [0, width], y in [0, height] (y grows downwards).
    b2Body* Tank(float width, float height)
    {
        b2BodyDef def;
        b2Body* body = world.CreateBody(&def);
        const b2Vec2 points[4] = {{0.0f, 0.0f}, {0.0f, height}, {width, height}, {width, 0.0f}};
        b2ChainShape chain;
        // The last two arguments are the chain's neighbours beyond its ends. Giving the end points
        // themselves means that nothing continues past the two open rims.
        chain.CreateChain(points, 4, points[0], points[3]);
        body->CreateFixture(&chain, 0.0f);
        return body;
    }

    // The position is the box's centre and hw and hh are half its sides, so a floor at y 3 with hh
    // 0.5 has its top at 2.5.
    b2Body* Box(b2BodyType type, b2Vec2 at, float hw, float hh, float density)
    {
        b2BodyDef def;
        def.type = type;
        def.position = at;
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(hw, hh);
        body->CreateFixture(&box, density);
        return body;
    }

    ParticleSystem* System(float radius = 0.1f)
    {
        ParticleSystemDef def;
        def.radius = radius;
        return set.CreateSystem(def);
    }

    // The order of these two members matters: the set is built on the world, so the world must be
    // constructed before it and destroyed after it.
    b2World world;
    Vex::ParticleSystemSet set;
};

// Fills a box with particles at the default spacing. The box is centred on its own origin and the
// group's position moves it into place. Particles are appended, so a test that fills twice finds
// the first group at the lower indices.
Vex::ParticleGroup* FillBox(ParticleSystem& ps, b2Vec2 centre, float hw, float hh, uint32_t flags,
                            uint32_t groupFlags = 0, ParticleColor color = {255, 255, 255, 255})
{
    b2PolygonShape box;
    box.SetAsBox(hw, hh);
    // The shape and this array live on the stack, so they serve only for the call below.
    const b2Shape* shapes[1] = {&box};
    ParticleGroupDef def;
    def.flags = flags;
    def.groupFlags = groupFlags;
    def.position = centre;
    def.color = color;
    def.shapes = shapes;
    def.shapeCount = 1;
    return ps.CreateParticleGroup(def);
}

// The distance between the outermost particle centres, without their radii. An empty system would
// give -2e9, so callers need at least one particle.
float Width(const ParticleSystem& ps)
{
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < ps.GetParticleCount(); ++i) {
        lo = std::min(lo, ps.GetPositions()[i].x);
        hi = std::max(hi, ps.GetPositions()[i].x);
    }
    return hi - lo;
}

// The particle and a body start with the same velocity, ten metres apart so that they cannot
// touch. Comparing them after each step shows that both are integrated in the same way, not just
// that they end at the same place.
TEST(ParticleLayer, FreeParticleFallsLikeABody)
{
    Scene scene;
    ParticleSystem* ps = scene.System(0.5f);
    ParticleDef def;
    def.position.Set(5.0f, 0.0f);
    def.velocity.Set(1.0f, -2.0f);
    ps->CreateParticle(def);
    b2Body* body = scene.Box(b2_dynamicBody, b2Vec2(-5.0f, 0.0f), 0.1f, 0.1f, 1.0f);
    body->SetLinearVelocity(b2Vec2(1.0f, -2.0f));
    for (int i = 0; i < 40; ++i) {
        scene.Run(1);
        const b2Vec2 p = ps->GetPositions()[0];
        ASSERT_NEAR(body->GetPosition().x + 10.0f, p.x, 1e-4f) << "step " << i;
        ASSERT_NEAR(body->GetPosition().y, p.y, 1e-4f) << "step " << i;
    }
    // Symplectic Euler: v += g dt, then x += v dt.
    const float t = 40 * kStep;
    // After n steps this sums to v0 n dt + g dt² n (n + 1) / 2. With n = 40 that is -1.333 + 2.278
    // = 0.944, while the exact parabola would give 0.889.
    EXPECT_NEAR(-2.0f * t + 10.0f * kStep * kStep * 40 * 41 / 2, ps->GetPositions()[0].y, 1e-3f);
}

// The centres start 0.2 apart, though two particles of radius 0.5 touch at 1.0. With no gravity,
// only their own pressure can move them, and it must act equally on both and along x alone.
TEST(ParticleLayer, OverlappingPairIsPushedApartSymmetrically)
{
    Scene scene(b2Vec2(0.0f, 0.0f));
    ParticleSystem* ps = scene.System(0.5f);
    ParticleDef def;
    def.position.Set(-0.1f, 3.0f);
    ps->CreateParticle(def);
    def.position.Set(0.1f, 3.0f);
    ps->CreateParticle(def);
    scene.Run(30);
    const b2Vec2 a = ps->GetPositions()[0];
    const b2Vec2 b = ps->GetPositions()[1];
    EXPECT_GT(b.x - a.x, 0.5f);
    EXPECT_FLOAT_EQ(-a.x, b.x);
    EXPECT_FLOAT_EQ(3.0f, a.y);
    EXPECT_FLOAT_EQ(3.0f, b.y);
}

TEST(ParticleLayer, WaterStaysInAChainTankAndSettles)
{
    Scene scene;
    scene.Tank(4.0f, 4.0f);
    ParticleSystem* ps = scene.System(0.1f);
    FillBox(*ps, b2Vec2(1.0f, 1.5f), 0.9f, 1.2f, Vex::kWaterParticle);
    const int count = ps->GetParticleCount();
    // Guards the loop below, which would pass without checking anything if the fill had made no
    // particles.
    ASSERT_GT(count, 150);
    scene.Run(420);
    ASSERT_EQ(count, ps->GetParticleCount());
    float fastest = 0.0f;
    // The smallest y is the highest particle. The search starts at the floor, y 4.
    float top = 4.0f;
    for (int i = 0; i < count; ++i) {
        const b2Vec2 p = ps->GetPositions()[i];
        ASSERT_TRUE(p.x > 0.0f && p.x < 4.0f && p.y < 4.0f) << i << ": " << p.x << ", " << p.y;
        fastest = std::max(fastest, ps->GetVelocities()[i].Length());
        top = std::min(top, p.y);
    }
    // Seven seconds are enough for the sloshing to die down, so a faster particle means that
    // energy is being fed in.
    EXPECT_LT(fastest, 0.5f);
    // Spread over the whole floor: the surface is far below the fill's top.
    EXPECT_GT(top, 2.5f);
}

// A block of particles dropped on a floor; how far it spreads and how fast
// its particles still move tell the terms apart.
struct Spread {
    // The distance between the outermost centres at the end of the run.
    float width;
    // The mean of the lengths of the velocities, so opposite directions do not cancel out.
    float meanSpeed;
};

// The floor's top is at 3 - 0.5 = 2.5, which is also the block's lower edge, so the block spreads
// under its own weight for 1.5 seconds rather than falling first.
Spread Drop(uint32_t flags)
{
    Scene scene;
    scene.Box(b2_staticBody, b2Vec2(0.0f, 3.0f), 20.0f, 0.5f, 0.0f);
    ParticleSystem* ps = scene.System(0.1f);
    FillBox(*ps, b2Vec2(0.0f, 2.0f), 0.5f, 0.5f, flags);
    scene.Run(90);
    float speed = 0.0f;
    for (int i = 0; i < ps->GetParticleCount(); ++i) {
        speed += ps->GetVelocities()[i].Length();
    }
    return {Width(*ps), speed / ps->GetParticleCount()};
}

// Plain water is the yardstick: the other kinds are judged by ratios to it, in the same scene with
// the same block. Only its own width has an absolute limit, against the block's starting width of
// about 1.
TEST(ParticleLayer, FlagsChangeHowWaterBehaves)
{
    const Spread water = Drop(Vex::kWaterParticle);
    const Spread viscous = Drop(Vex::kViscousParticle);
    const Spread powder = Drop(Vex::kPowderParticle);
    const Spread tensile = Drop(Vex::kTensileParticle);
    EXPECT_GT(water.width, 5.0f) << "a dam break: water runs over the floor";
    EXPECT_LT(viscous.meanSpeed, 0.3f * water.meanSpeed) << "viscous water is slow";
    EXPECT_LT(viscous.width, 0.5f * water.width);
    EXPECT_LT(powder.width, 0.9f * water.width) << "powder piles up";
    EXPECT_LT(tensile.width, 0.97f * water.width) << "surface tension holds it together";
}

// How much the particles' distances from the group's centre have changed
// (moving and turning the group changes nothing).
float ShapeError(const ParticleSystem& ps, const std::vector<b2Vec2>& start)
{
    const int n = ps.GetParticleCount();
    b2Vec2 c0(0.0f, 0.0f), c1(0.0f, 0.0f);
    for (int i = 0; i < n; ++i) {
        c0 += start[i];
        c1 += ps.GetPositions()[i];
    }
    // Measuring from each state's own centre takes out any drift, and using distances alone takes
    // out any rotation.
    c0 *= 1.0f / n;
    c1 *= 1.0f / n;
    float error = 0.0f;
    for (int i = 0; i < n; ++i) {
        error += std::fabs(b2Distance(ps.GetPositions()[i], c1) - b2Distance(start[i], c0));
    }
    return error / n;
}

// Shears a weightless block and returns how far its shape is off after 6 steps (0.1 s) or 150
// steps (2.5 s). The early value shows that the block gave way, the late one whether it came back.
float Deformed(uint32_t flags, uint32_t groupFlags, bool early)
{
    Scene scene(b2Vec2(0.0f, 0.0f));
    ParticleSystem* ps = scene.System(0.1f);
    FillBox(*ps, b2Vec2(0.0f, 0.0f), 0.5f, 0.3f, flags, groupFlags);
    // A copy, because the system's own position buffer changes with each step.
    std::vector<b2Vec2> start(ps->GetPositions(), ps->GetPositions() + ps->GetParticleCount());
    // A shear: the top half pushed right, the bottom half left.
    for (int i = 0; i < ps->GetParticleCount(); ++i) {
        // Velocities are written straight into the system's buffer. A particle at exactly y 0 goes
        // left with the bottom half.
        ps->GetVelocities()[i].Set(start[i].y > 0.0f ? 1.0f : -1.0f, 0.0f);
    }
    scene.Run(early ? 6 : 150);
    return ShapeError(*ps, start);
}

TEST(ParticleLayer, ElasticAndSpringGroupsReturnAndRigidOnesKeepTheirShape)
{
    const float water = Deformed(Vex::kWaterParticle, 0, false);
    // The control: without a restoring force the same shear leaves a lasting change, so the small
    // errors below are not due to a weak push.
    EXPECT_GT(water, 0.3f);
    // The late error has two limits, a fifth of the group's own early error and a hundredth of
    // water's.
    for (uint32_t flags : {Vex::kElasticParticle, Vex::kSpringParticle}) {
        const float early = Deformed(flags, 0, true);
        const float late = Deformed(flags, 0, false);
        EXPECT_GT(early, 0.02f) << flags << ": the shear deforms it";
        EXPECT_LT(late, 0.2f * early) << flags << ": then it returns";
        EXPECT_LT(late, 0.01f * water) << flags;
    }
    // Rigidity comes from the group flag, not from the particle flag: these are the same water
    // particles that lost their shape above.
    EXPECT_LT(Deformed(Vex::kWaterParticle, Vex::kRigidParticleGroup, false), 1e-4f);
}

TEST(ParticleLayer, RigidGroupFallsOntoTheFloorInOnePiece)
{
    Scene scene;
    scene.Box(b2_staticBody, b2Vec2(0.0f, 3.0f), 20.0f, 0.5f, 0.0f);
    ParticleSystem* ps = scene.System(0.1f);
    FillBox(*ps, b2Vec2(0.0f, 1.0f), 0.4f, 0.2f, Vex::kWaterParticle, Vex::kRigidParticleGroup);
    const int n = ps->GetParticleCount();
    // The first and last particles stand in for the whole group. Their distance does not change
    // when the group turns, only when it bends or stretches.
    const float d01 = b2Distance(ps->GetPositions()[0], ps->GetPositions()[n - 1]);
    scene.Run(120);
    EXPECT_NEAR(d01, b2Distance(ps->GetPositions()[0], ps->GetPositions()[n - 1]), 1e-4f);
    for (int i = 0; i < n; ++i) {
        // The floor's top is at y 2.5 and y grows downwards, so a centre above the floor has the
        // smaller value.
        ASSERT_LT(ps->GetPositions()[i].y, 2.5f) << "above the floor";
        ASSERT_GT(ps->GetPositions()[i].y, 2.0f) << "resting on it";
    }
}

TEST(ParticleLayer, ColourMixingDrawsTwoColoursTogether)
{
    Scene scene(b2Vec2(0.0f, 0.0f));
    ParticleSystem* ps = scene.System(0.1f);
    const uint32_t mixing = Vex::kColorMixingParticle;
    FillBox(*ps, b2Vec2(-0.3f, 0.0f), 0.3f, 0.3f, mixing, 0, {255, 0, 0, 255});
    // Taken before the second fill, this count marks where the red particles end and the blue ones
    // begin.
    const int red = ps->GetParticleCount();
    // The extra 0.15 is one default spacing, so the blue block starts next to the red one without
    // overlapping it.
    FillBox(*ps, b2Vec2(0.3f + 0.15f, 0.0f), 0.3f, 0.3f, mixing, 0, {0, 0, 255, 255});
    scene.Run(60);
    int blueInRed = 0;
    for (int i = 0; i < red; ++i) {
        // Red particles start with no blue at all, so whatever adds up here came from mixing. The
        // mean must pass 20 out of 255.
        blueInRed += ps->GetColors()[i].b;
    }
    EXPECT_GT(blueInRed / red, 20);
    // Without the flag colours stay.
    Scene plain(b2Vec2(0.0f, 0.0f));
    ParticleSystem* p2 = plain.System(0.1f);
    FillBox(*p2, b2Vec2(-0.3f, 0.0f), 0.3f, 0.3f, 0, 0, {255, 0, 0, 255});
    FillBox(*p2, b2Vec2(0.45f, 0.0f), 0.3f, 0.3f, 0, 0, {0, 0, 255, 255});
    plain.Run(60);
    // Particle 0 belongs to the red fill, and without the flag its blue must stay exactly 0.
    EXPECT_EQ(0, p2->GetColors()[0].b);
}

TEST(ParticleLayer, WallParticlesDoNotMove)
{
    Scene scene;
    ParticleSystem* ps = scene.System(0.1f);
    // One row of walls, wide enough that the water does not flow off it.
    FillBox(*ps, b2Vec2(0.0f, 2.0f), 3.0f, 0.1f, Vex::kWallParticle);
    const int walls = ps->GetParticleCount();
    // Only the walls exist at this point, so they hold the indices from 0 to walls - 1 and the
    // water comes after them.
    std::vector<b2Vec2> start(ps->GetPositions(), ps->GetPositions() + walls);
    FillBox(*ps, b2Vec2(0.0f, 1.5f), 0.3f, 0.3f, Vex::kWaterParticle);
    scene.Run(120);
    for (int i = 0; i < walls; ++i) {
        // An exact comparison, since even a rounding error's worth of drift would mean that the
        // walls are being moved.
        ASSERT_EQ(start[i].x, ps->GetPositions()[i].x);
        ASSERT_EQ(start[i].y, ps->GetPositions()[i].y);
    }
    // The water rests on them.
    for (int i = walls; i < ps->GetParticleCount(); ++i) {
        // The row of walls is centred on y 2, so a larger value would mean that water had leaked
        // through.
        ASSERT_LT(ps->GetPositions()[i].y, 2.0f);
    }
}

TEST(ParticleLayer, ZombiesLifetimesAndDestructionByAge)
{
    Scene scene;
    ParticleSystem* ps = scene.System(0.1f);
    ParticleDef def;
    def.flags = Vex::kZombieParticle;
    ps->CreateParticle(def);
    // The flag alone removes nothing; the particle is still counted until the world steps.
    EXPECT_EQ(1, ps->GetParticleCount());
    scene.Run(1);
    EXPECT_EQ(0, ps->GetParticleCount()) << "a zombie goes after one step";

    // Half a second at 1/60 granularity is 30 ticks.
    def.flags = Vex::kWaterParticle;
    def.lifetime = 0.5f;
    ps->CreateParticle(def);
    // A lifetime of 0 means no expiry. The position at x 3 tells this particle from the other one.
    def.lifetime = 0.0f;
    def.position.Set(3.0f, 0.0f);
    ps->CreateParticle(def);
    // Stopping one tick short and then taking that tick pins the expiry to step 30 exactly.
    scene.Run(29);
    EXPECT_EQ(2, ps->GetParticleCount());
    scene.Run(1);
    ASSERT_EQ(1, ps->GetParticleCount());
    // The survivor has moved down to index 0. Its x is exact because nothing pushes it sideways.
    EXPECT_EQ(3.0f, ps->GetPositions()[0].x) << "the one without a lifetime stays";

    // At the maximum count the oldest goes; without destruction by age the
    // new one is refused.
    ps->SetMaxParticleCount(3);
    // One particle is left and three are allowed, so marks 1 and 2 fit. Mark 3 drives out the old
    // particle, mark 4 drives out mark 1 and mark 5 drives out mark 2. Marks 3, 4 and 5 remain, in
    // order of creation.
    int marks[5] = {1, 2, 3, 4, 5};
    for (int& m : marks) {
        def.userData = &m;
        ps->CreateParticle(def);
    }
    ASSERT_EQ(3, ps->GetParticleCount());
    EXPECT_EQ(&marks[2], ps->GetUserData(0));
    EXPECT_EQ(&marks[4], ps->GetUserData(2));
    ps->SetDestructionByAge(false);
    // A refused particle is reported by -1 in place of an index.
    EXPECT_EQ(-1, ps->CreateParticle(def));
    // A maximum below the count keeps every particle.
    ps->SetMaxParticleCount(1);
    scene.Run(1);
    EXPECT_EQ(3, ps->GetParticleCount());
}

// Each row fills a square of side 2 in a scene of its own, so that no count carries over. The
// outer system serves only the radius and density checks at the end.
TEST(ParticleLayer, FillsStopAtTheMaximumOrTheCeiling)
{
    Scene scene;
    ParticleSystem* ps = scene.System(0.1f);
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    const b2Shape* shapes[1] = {&box};
    ParticleGroupDef def;
    def.shapes = shapes;
    def.shapeCount = 1;
    struct Case {
        float stride;
        // A maximum of 0 means no limit, which leaves the built-in ceiling as the only stop.
        int maxCount;
        int expected;
        bool stopped;
    };
    // Lattice points on the box's outline count.
    const Case cases[] = {
        {0.0f, 0, 13 * 13, false},         // three quarters of a diameter: 0.15
        {-1.0f, 0, 13 * 13, false},        // negative: the same
        {0.5f, 0, 5 * 5, false},           // as given
        {0.0001f, 500, 500, true},         // tiny: stops at the maximum
        {0.001f, 0, ParticleSystem::kFillCeiling, true},
    };
    for (const Case& c : cases) {
        Scene s;
        ParticleSystem* p = s.System(0.1f);
        p->SetMaxParticleCount(c.maxCount);
        def.stride = c.stride;
        bool stopped = false;
        p->CreateParticleGroup(def, &stopped);
        EXPECT_EQ(c.stopped, stopped) << c.stride;
        EXPECT_EQ(c.expected, p->GetParticleCount()) << c.stride;
    }
    // Radius and density keep a positive value.
    ps->SetRadius(0.0f);
    ps->SetRadius(-1.0f);
    ps->SetDensity(0.0f);
    EXPECT_FLOAT_EQ(0.1f, ps->GetRadius());
    EXPECT_FLOAT_EQ(1.0f, ps->GetDensity());
}

TEST(ParticleLayer, BoxFloatsInTheTank)
{
    Scene scene;
    scene.Tank(3.0f, 3.0f);
    ParticleSystem* ps = scene.System(0.08f);
    FillBox(*ps, b2Vec2(1.5f, 2.1f), 1.45f, 0.85f, Vex::kWaterParticle);
    // The box has a density of 0.4 against the water's default of 1. It starts above the water,
    // whose top is at 2.1 - 0.85 = 1.25. Had it sunk, its centre would end near 3 - 0.2 = 2.8.
    b2Body* box = scene.Box(b2_dynamicBody, b2Vec2(1.5f, 0.5f), 0.3f, 0.2f, 0.4f);
    scene.Run(360);
    // The surface is about 1.3 m above the floor at y 3.
    EXPECT_LT(box->GetPosition().y, 2.0f) << "floats near the surface";
    EXPECT_GT(box->GetPosition().y, 1.0f) << "but has come down into the water";
    EXPECT_LT(box->GetLinearVelocity().Length(), 0.3f);
}

// Counts the reports and keeps the latest normal and fixture, so that an end can be matched with
// the begin before it.
class CountingListener : public Vex::MParticleContactListener {
public:
    void BeginParticleContact(ParticleSystem&, const Vex::ParticleBodyContact& c) override
    {
        ++began;
        normal = c.normal;
        fixture = c.fixture;
    }
    void EndParticleContact(b2Fixture* f, ParticleSystem&, int index) override
    {
        ++ended;
        EXPECT_EQ(fixture, f);
        // The one particle that asks for reports is created first, so its index is 0.
        EXPECT_EQ(0, index);
    }
    int began = 0;
    int ended = 0;
    b2Vec2 normal;
    b2Fixture* fixture = nullptr;
};

TEST(ParticleLayer, ContactsBeginAndEndOnceEach)
{
    Scene scene;
    b2Body* ground = scene.Box(b2_staticBody, b2Vec2(0.0f, 2.0f), 2.0f, 0.5f, 0.0f);
    CountingListener listener;
    scene.set.SetContactListener(&listener);
    ParticleSystem* ps = scene.System(0.1f);
    ParticleDef def;
    def.flags = Vex::kFixtureContactListenerParticle;
    def.position.Set(0.0f, 1.0f);
    ps->CreateParticle(def);
    // This second particle lands on the same ground, a metre away from the first. Any report from
    // it would push the counts past 1.
    def.flags = Vex::kWaterParticle;  // no reports for this one
    def.position.Set(1.0f, 1.0f);
    ps->CreateParticle(def);
    // The fall of half a metre takes about 0.3 s. The remaining steps show that lying on the
    // ground does not report a new begin each step.
    scene.Run(60);
    EXPECT_EQ(1, listener.began);
    EXPECT_EQ(0, listener.ended);
    EXPECT_EQ(ground->GetFixtureList(), listener.fixture);
    // The ground is below, and down is positive y.
    EXPECT_NEAR(1.0f, listener.normal.y, 1e-4f) << "towards the fixture";
    // Thrown up at 6 m/s against a gravity of 10, it is back after 1.2 s or 72 steps, well within
    // the 120 that follow.
    ps->GetVelocities()[0].Set(0.0f, -6.0f);
    scene.Run(120);
    EXPECT_EQ(1, listener.ended);
    EXPECT_EQ(2, listener.began) << "it falls back";
}

// Builds everything anew on each call and combines water, colour mixing, an elastic group, chain
// walls and a moving body, so that many parts of the solver have a say in the result. Positions
// come out as x, y pairs in index order.
std::vector<float> RunScene()
{
    Scene scene;
    scene.Tank(3.0f, 3.0f);
    ParticleSystem* ps = scene.System(0.08f);
    FillBox(*ps, b2Vec2(1.0f, 2.0f), 0.9f, 0.9f, Vex::kWaterParticle | Vex::kColorMixingParticle);
    FillBox(*ps, b2Vec2(2.3f, 1.0f), 0.3f, 0.3f, Vex::kElasticParticle);
    scene.Box(b2_dynamicBody, b2Vec2(1.5f, 0.5f), 0.3f, 0.2f, 0.4f);
    scene.Run(120);
    std::vector<float> out;
    for (int i = 0; i < ps->GetParticleCount(); ++i) {
        out.push_back(ps->GetPositions()[i].x);
        out.push_back(ps->GetPositions()[i].y);
    }
    return out;
}

TEST(ParticleLayer, TwoRunsGiveIdenticalPositions)
{
    const std::vector<float> a = RunScene();
    const std::vector<float> b = RunScene();
    // The sizes must match first, because memcmp reads both buffers over the length of the first.
    ASSERT_EQ(a.size(), b.size());
    // Compares bits, not values: there is no tolerance, and even 0 and -0 would count as
    // different.
    EXPECT_EQ(0, memcmp(a.data(), b.data(), a.size() * sizeof(float)));
}

TEST(ParticleLayer, ForcesBeyondAnyFloatStopTheParticle)
{
    Scene scene;
    scene.Box(b2_staticBody, b2Vec2(0.0f, 3.0f), 2.0f, 0.5f, 0.0f);
    ParticleSystem* ps = scene.System(0.1f);
    ParticleDef def;
    ps->CreateParticle(def);
    // Each force fits in a float, whose largest value is about 3.4e38, but their sum of 6e38 does
    // not. Neither infinity nor NaN may reach the position or velocity.
    ps->ParticleApplyForce(0, b2Vec2(3.0e38f, 3.0e38f));
    ps->ParticleApplyForce(0, b2Vec2(3.0e38f, 3.0e38f));
    scene.Run(2);
    EXPECT_TRUE(ps->GetPositions()[0].IsValid());
    EXPECT_TRUE(ps->GetVelocities()[0].IsValid());
}

TEST(ParticleLayer, RayCastAndRegionQueries)
{
    Scene scene(b2Vec2(0.0f, 0.0f));
    ParticleSystem* ps = scene.System(0.5f);
    // Created out of order along x, so that index order and distance order differ in the checks
    // below.
    for (float x : {3.0f, 1.0f, 2.0f}) {
        ParticleDef def;
        def.position.Set(x, 0.0f);
        ps->CreateParticle(def);
    }
    struct Hits : Vex::MParticleRayCastCallback {
        float ReportParticle(int index, const b2Vec2& point, const b2Vec2& normal, float fraction) override
        {
            indices.push_back(index);
            points.push_back(point);
            // Returning 1 leaves the ray at full length, so the particles further on are reported
            // too.
            return 1.0f;
        }
        std::vector<int> indices;
        std::vector<b2Vec2> points;
    } hits;
    ps->RayCast(hits, b2Vec2(0.0f, 0.0f), b2Vec2(10.0f, 0.0f));
    ASSERT_EQ(3u, hits.indices.size());
    // Hits come in index order, not nearest first: particle 0 at x 3 is entered at 3 - 0.5 = 2.5,
    // then particle 1 at x 1 is entered at 0.5.
    EXPECT_NEAR(2.5f, hits.points[0].x, 1e-5f);
    EXPECT_NEAR(0.5f, hits.points[1].x, 1e-5f);
    Hits none;
    // This ray passes 1 above the centres, outside their radius of 0.5. The next one has no length
    // and must hit nothing, even though it starts inside a particle.
    ps->RayCast(none, b2Vec2(0.0f, 1.0f), b2Vec2(10.0f, 1.0f));
    ps->RayCast(none, b2Vec2(1.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    EXPECT_TRUE(none.indices.empty());
    std::vector<int> found;
    b2AABB box;
    box.lowerBound.Set(1.5f, -1.0f);
    box.upperBound.Set(3.5f, 1.0f);
    ps->QueryAABB(box, found);
    // Particles are found by their centres: the one at x 1 reaches the box's edge at 1.5 with its
    // radius but is left out. The extra parentheses keep the macro from splitting the list at its
    // comma.
    EXPECT_EQ((std::vector<int>{0, 2}), found);
    // Destruction inside a shape.
    b2CircleShape circle;
    circle.m_radius = 0.6f;
    // The circle of radius 0.6 holds only the centre at x 2; its neighbours are 1 away. The count
    // drops at once, without a step in between.
    EXPECT_EQ(1, ps->DestroyParticlesInShape(circle, b2Transform(b2Vec2(2.0f, 0.0f), b2Rot(0.0f))));
    EXPECT_EQ(2, ps->GetParticleCount());
}

} // namespace

// The physics world's stepping rules driven with chosen frame times, and the
// outline decomposition over a table of outlines.
#include "Vex_FileUtils.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_PhysicsOutline.h"
#include "Vex_PhysicsWorld.h"
#include "Vex_Runtime.h"

#include "box2d/b2_body.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_polygon_shape.h"
#include "box2d/b2_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a physics world by hand and checks how many steps each call takes, then tests outline
// checking, decomposition and fixture making without a runtime. The world tests share a fixture
// that builds a platform over a freshly emptied directory and a runtime over that platform. They
// pass Step an absolute time in milliseconds and read the step count afterwards. The outline tests
// build point lists as Piece values and judge convexity by cross products of neighbouring points.
std::string TempRoot(const std::string& name)
{
    const std::string root = std::string(PLAYSHELL_BINARY_DIR) + "/tests/physics-tmp/" + name;
    Vex_DeleteDirectory(root.c_str());
    Vex_MakeDirectory(root.c_str());
    return root;
}

class PhysicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dir = TempRoot("world");
        // The runtime is built on a reference to the platform, so the platform is made first and,
        // in TearDown, deleted last.
        fPlatform = new Vex::LinuxPlatform(nullptr, dir, dir + "/data");
        fRuntime = new Vex::Runtime(*fPlatform);
        // One interval is 33.3 ms; the step counts expected below are based on it.
        World().SetFrameInterval(1.0f / 30.0f);
    }
    void TearDown() override
    {
        delete fRuntime;
        delete fPlatform;
    }
    Vex::PhysicsWorld& World() { return fRuntime->GetPhysicsWorld(); }

    Vex::LinuxPlatform* fPlatform = nullptr;
    Vex::Runtime* fRuntime = nullptr;
};

TEST_F(PhysicsWorldTest, StoppedOrPausedWorldsDoNotStep)
{
    World().Step(1000.0);
    EXPECT_EQ(0, World().GetLastStepCount());
    World().Start(*fRuntime, false);
    World().Pause();
    World().Step(2000.0);
    EXPECT_EQ(0, World().GetLastStepCount());
    // A second Start ends the pause. The step that follows counts once, although a whole second
    // has passed since the last call.
    World().Start(*fRuntime, false);
    World().Step(3000.0);
    EXPECT_EQ(1, World().GetLastStepCount());
}

TEST_F(PhysicsWorldTest, FixedStepIsOneStepPerFrameWhateverTheFrameTook)
{
    World().Start(*fRuntime, false);
    // From under a third of the 33.3 ms interval up to thirty intervals, and still one step each.
    const double frames[] = {10.0, 100.0, 33.0, 1000.0};
    double now = 1000.0;
    for (double took : frames) {
        now += took;
        World().Step(now);
        EXPECT_EQ(1, World().GetLastStepCount()) << took;
    }
}

TEST_F(PhysicsWorldTest, VariableSteppingCarriesTheRemainderAndBoundsLongFrames)
{
    World().Start(*fRuntime, false);
    // A time step of zero selects variable stepping, where the elapsed time decides the number of
    // steps.
    World().SetTimeStep(0.0f);
    const double interval = 1000.0 / 30.0;
    struct Frame {
        double took;  // milliseconds since the previous frame
        int steps;
    };
    // The last row shows that the excess is gone: had the rest of the 300 intervals been carried
    // over, the frame after would take more than its own one step.
    const Frame frames[] = {
        {0.0, 1},                 // the first frame simulates one interval
        {2.5 * interval, 2},      // half an interval is carried
        {interval, 1},            // 1.5 intervals: one step, half carried again
        {0.4 * interval, 0},      // 0.9: nothing yet
        {0.2 * interval, 1},      // 1.1
        {300 * interval, Vex::PhysicsWorld::kMaxStepsPerFrame},  // bounded; the excess is dropped
        {interval, 1},
    };
    double now = 1000.0;
    for (const Frame& f : frames) {
        now += f.took;
        World().Step(now);
        EXPECT_EQ(f.steps, World().GetLastStepCount()) << f.took;
    }
}

TEST_F(PhysicsWorldTest, TheStepHookRunsInsideTheLockedStep)
{
    // The hook only records, and the test compares after stepping. It is a local object, so it is
    // detached before the test returns, ahead of the runtime's deletion in TearDown.
    struct Hook : Vex::MPhysicsStepHook {
        int calls = 0;
        bool locked = false;
        float dt = 0.0f;
        int velocityIterations = 0;
        void WillSolve(b2World& world, float step, int velocity, int) override
        {
            ++calls;
            locked = world.IsLocked();
            dt = step;
            velocityIterations = velocity;
        }
    } hook;
    World().SetStepHook(&hook);
    World().Start(*fRuntime, false);
    World().SetTimeScale(0.5f);
    World().Step(1000.0);
    World().Pause();
    World().Step(2000.0);
    // Two Step calls but one hook call, as the paused world never reaches the solver.
    EXPECT_EQ(1, hook.calls);
    EXPECT_TRUE(hook.locked);
    // The time scale shortens the step itself: half of 1/30 s is 1/60 s.
    EXPECT_FLOAT_EQ(0.5f / 30.0f, hook.dt);
    EXPECT_EQ(8, hook.velocityIterations);
    World().SetStepHook(nullptr);
}

TEST_F(PhysicsWorldTest, RunTimeTeardownWithBodiesAndStopClearsTheWorld)
{
    World().Start(*fRuntime, false);
    EXPECT_NE(nullptr, World().GetGroundBody());
    World().StopWorld();
    EXPECT_EQ(nullptr, World().GetWorld());
    EXPECT_EQ(nullptr, World().GetGroundBody());
    // Started again and left running, so TearDown deletes the runtime while a world still exists.
    World().Start(*fRuntime, true);
    EXPECT_EQ(8, World().GetVelocityIterations());
    EXPECT_EQ(3, World().GetPositionIterations());
}

using Piece = Vex::PhysicsOutline::Piece;

Piece Points(std::initializer_list<float> xy)
{
    Piece p;
    // Each turn reads a pair and moves on by two, so the list must hold an even number of values.
    for (auto it = xy.begin(); it != xy.end(); it += 2) {
        p.push_back(b2Vec2(*it, *(it + 1)));
    }
    return p;
}

struct OutlineCase {
    const char* name;
    Piece outline;
    bool valid;
    std::vector<size_t> pieceSizes;  // points of each convex piece, in order
};

TEST(PhysicsOutline, ChecksAndCutsOutlines)
{
    // Screen coordinates (y down): the interior lies on the side of positive turns.
    const OutlineCase cases[] = {
        {"convex hexagon", Points({0, 0, 10, -5, 20, 0, 20, 10, 10, 15, 0, 10}), true, {6}},
        {"L shape", Points({10, 0, 10, 10, 20, 10, 20, 20, 0, 20, 0, 0}), true, {4, 4}},
        {"L shape reversed", Points({0, 0, 0, 20, 20, 20, 20, 10, 10, 10, 10, 0}), false, {}},
        {"figure eight", Points({0, 0, 10, 10, 10, 0, 0, 10}), false, {}},
        {"empty", Piece(), true, {}},
    };
    for (const OutlineCase& c : cases) {
        EXPECT_EQ(c.valid, Vex::PhysicsOutline::IsValid(c.outline)) << c.name;
        // Decompose is given only outlines that passed the check, so the piece sizes of an invalid
        // case are not looked at.
        if (!c.valid) {
            continue;
        }
        std::vector<size_t> sizes;
        for (const Piece& p : Vex::PhysicsOutline::Decompose(c.outline)) {
            sizes.push_back(p.size());
            // Every piece is convex.
            for (size_t i = 0; i < p.size(); ++i) {
                const b2Vec2 a = p[i], b = p[(i + 1) % p.size()], d = p[(i + 2) % p.size()];
                // A negative product is a turn the wrong way. In the uncut L, (10, 0), (10, 10),
                // (20, 10) gives 0 * 10 - 10 * 10 = -100, the one corner that forces a cut. The
                // tolerance admits points in a line and rounding.
                EXPECT_GE(b2Cross(b - a, d - a), -1e-3f) << c.name;
            }
        }
        EXPECT_EQ(c.pieceSizes, sizes) << c.name;
    }
}

TEST(PhysicsOutline, AStarLosesOneSpikeAtATime)
{
    // Each cut through a reflex corner takes off one spike (with a sliver of
    // the core): 101 convex pieces, without reaching the queue's limit.
    Piece star;
    const int spikes = 100;
    // Points alternate between radius 100 and 40, so the 100 inner ones are the reflex corners.
    // Each cut adds one piece to the single outline: 1 + 100 = 101.
    for (int i = 0; i < 2 * spikes; ++i) {
        const float a = 3.14159265f * i / spikes;
        const float r = (i % 2) ? 40.0f : 100.0f;
        star.push_back(b2Vec2(r * std::cos(a), r * std::sin(a)));
    }
    ASSERT_TRUE(Vex::PhysicsOutline::IsValid(star));
    // Starts as true so that the check below fails unless Decompose writes the flag.
    bool cutShort = true;
    const std::vector<Piece> pieces = Vex::PhysicsOutline::Decompose(star, &cutShort);
    EXPECT_FALSE(cutShort);
    ASSERT_EQ((size_t)spikes + 1, pieces.size());
    for (const Piece& p : pieces) {
        for (size_t i = 0; i < p.size(); ++i) {
            const b2Vec2 a = p[i], b = p[(i + 1) % p.size()], d = p[(i + 2) % p.size()];
            EXPECT_GE(b2Cross(b - a, d - a), -1e-2f);
        }
    }
}

TEST(PhysicsOutline, FixturesTakeTheFirstEightPointsAndNumberOn)
{
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    b2Body* body = world.CreateBody(&def);
    b2FixtureDef fixture;
    int element = 3;
    Piece twelve;
    for (int i = 0; i < 12; ++i) {
        // The angle falls here, so the points run round the opposite way to the star's.
        const float a = -2.0f * 3.14159265f * i / 12.0f;
        twelve.push_back(b2Vec2(10.0f * std::cos(a), 10.0f * std::sin(a)));
    }
    ASSERT_TRUE(Vex::PhysicsOutline::AddFixtures(*body, fixture, element, twelve, b2Vec2(0, 0), b2Vec2(0.1f, 0.1f)));
    // The counter goes in as 3 and comes back as 4, the number also stored in the fixture's user
    // data. Later outlines would continue from there.
    EXPECT_EQ(4, element);
    ASSERT_NE(nullptr, body->GetFixtureList());
    EXPECT_EQ(4u, body->GetFixtureList()->GetUserData().pointer);
    // Box2D polygons hold 8 points by default, so four of the twelve are left out.
    EXPECT_EQ(8, static_cast<b2PolygonShape*>(body->GetFixtureList()->GetShape())->m_count);
}

} // namespace

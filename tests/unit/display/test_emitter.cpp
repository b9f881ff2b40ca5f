// Particle emitters: the simulation advanced by given frame times (emission
// arithmetic, long frames, states, duration, gravity and radial motion, the
// quad of each mapping), the scene's updatables, one draw call for a
// thousand particles, the property-table game and the pixels of a
// screenshot.
#include "test_display_support.h"

#include "game_test_support.h"
#include "png_test_support.h"

#include "Vex_EmitterObject.h"
#include "Vex_LinuxBitmap.h"
#include "Vex_LuaDisplayProxyVTable.h"
#include "Vex_PlatformBitmap.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using Vex::EmitterObject;

// A runtime whose game folder holds an opaque white 8 x 8 "white.png".
class EmitterRuntime : public vexdisplaytest::DisplayRuntime {
public:
    // The content area has the size of the test surface, as in the other display tests. White.png
    // is written after the base runtime has its folder, and before a test calls New, whose scripts
    // name it as their texture.
    explicit EmitterRuntime(const char* name)
        : DisplayRuntime(name, "application = { content = { width = 64, height = 64, fps = 30 } }\n")
    {
        // Set on the class and not on this runtime, and done before a script can create an
        // emitter, whose Lua proxy the tests then work through.
        Vex::DisplayObject::SetProxyVTable(Vex::DisplayObject::kDisplayObjectProxy,
                                           &Vex::LuaDisplayObjectProxyVTable::Instance());
        // A constructor cannot use a fatal assertion, so a runtime that failed to start skips the
        // picture, and each test checks IsReady itself before going on.
        if (IsReady()) {
            Vex::BufferBitmap white(nullptr, 8, 8, Vex::PlatformBitmap::kRGBA, Vex::PlatformBitmap::kUp);
            // Fills the alpha as well as the colour, so the texture is opaque white.
            memset(white.WriteAccess(), 255, 8 * 8 * 4);
            Vex::LinuxSaveBitmap(white, nullptr, (Dir() + "/white.png").c_str(), 1.0f);
        }
    }

    // display.newEmitter with the parameters (Lua table fields) given; the
    // proxy is kept in the global "e".
    EmitterObject* New(const std::string& fields)
    {
        const std::string error = Run("e = display.newEmitter({ textureFileName = 'white.png', " + fields + " })");
        // Not fatal, since this function returns a value: the failure is recorded and the function
        // carries on. Callers therefore check the pointer with ASSERT_NE before using it.
        EXPECT_EQ("", error);
        lua_getglobal(L, "e");
        // The cast holds because "e" was just assigned the result of display.newEmitter. The
        // pointer is borrowed from the proxy; the tests stop using it once the script has removed
        // the object.
        auto* emitter = lua_istable(L, -1) ? static_cast<EmitterObject*>(Vex::LuaProxy::GetProxyableObject(L, -1))
                                           : nullptr;
        // Takes the global off the stack again, so that repeated calls leave the Lua stack as they
        // found it.
        lua_pop(L, 1);
        return emitter;
    }
};

// The step that replaces the time of an overlong frame, 1/30 s.
const float kStep = EmitterObject::kLongFrameStep;

TEST(EmitterSimulation, EmissionFollowsTheRateAndAFullArrayKeepsItsCounter)
{
    EmitterRuntime r("emitter-rate");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    // 10 particles over 2 s: 5 per second. One frame of 0.5 s: 0.5 > 0.2
    // emits, 0.3 > 0.2 emits, 0.1 is left.
    EmitterObject* e = r.New("maxParticles = 10, particleLifespan = 2, duration = -1");
    ASSERT_NE(nullptr, e);
    // The rate is derived, not given: maxParticles / particleLifespan = 10 / 2.
    EXPECT_FLOAT_EQ(5.0f, e->GetParameter(EmitterObject::kEmissionRate));
    e->Advance(0.5f);
    EXPECT_EQ(2, e->GetParticleCount());
    EXPECT_NEAR(0.1f, e->GetEmitCounter(), 1e-6);
    // Six vertices for each particle, two triangles making a quad, so 12 for two particles.
    EXPECT_EQ(12u, e->GetGeometry()->GetVerticesUsed());
    // Both were advanced in the frame that emitted them.
    EXPECT_FLOAT_EQ(1.5f, e->GetParticle(0).timeToLive);

    // Six particles a second, then living long: 0.6 s fill the array
    // (0.6, 0.43, 0.27 each above 1/6) and the counter then stays where
    // emission left it.
    EmitterObject* full = r.New("maxParticles = 3, particleLifespan = 0.5, duration = -1");
    ASSERT_NE(nullptr, full);
    // The rate was fixed at 3 / 0.5 = 6 when the emitter was created, and the expected numbers
    // need it to stay so. Only the life of new particles changes, so that none dies and frees its
    // place during the test.
    full->SetParticleLifespan(100.0f);
    full->Advance(0.6f);
    EXPECT_EQ(3, full->GetParticleCount());
    const float counter = full->GetEmitCounter();
    EXPECT_NEAR(0.1f, counter, 1e-5);
    // Had the counter gone on growing while the array was full, it would stand near 1.1 after
    // these two frames, enough for a burst of particles as soon as places became free.
    full->Advance(0.5f);
    full->Advance(0.5f);
    EXPECT_EQ(3, full->GetParticleCount());
    EXPECT_EQ(counter, full->GetEmitCounter());
}

TEST(EmitterSimulation, AFrameLongerThanASecondAdvancesByTheFixedStep)
{
    EmitterRuntime r("emitter-long-frame");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    EmitterObject* e = r.New("maxParticles = 100, particleLifespan = 1, duration = -1, speed = 30");
    ASSERT_NE(nullptr, e);
    // Three seconds at 100 particles a second would fill the array. Replaced by the fixed step,
    // the frame emits 100 / 30 = 3.3, so three particles.
    e->Advance(3.0f);
    EXPECT_FLOAT_EQ(kStep, e->GetElapsedTime());
    // 100 per second for 1/30 s: three particles, then the clock goes on.
    EXPECT_EQ(3, e->GetParticleCount());
    // The first long frame has already taken one step off the lifespan, so the next one is
    // measured from here and not from the full second.
    const float ttl = e->GetParticle(0).timeToLive;
    e->Advance(1.5f);
    EXPECT_FLOAT_EQ(ttl - kStep, e->GetParticle(0).timeToLive);
    EXPECT_FLOAT_EQ(2 * kStep, e->GetElapsedTime());
}

TEST(EmitterSimulation, PauseFreezesStartResumesAndStartFromStoppedKillsEverything)
{
    EmitterRuntime r("emitter-states");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    // The rate is 5 a second, so one particle every 0.2 s. Speed 50 at angle 90 moves the
    // particles towards larger y, which makes y the sign of movement in the checks below.
    EmitterObject* e = r.New("maxParticles = 10, particleLifespan = 2, duration = -1, speed = 50, angle = 90");
    ASSERT_NE(nullptr, e);
    e->Advance(0.5f);
    ASSERT_EQ(2, e->GetParticleCount());

    e->Pause();
    EXPECT_EQ(EmitterObject::kPaused, e->GetState());
    // A copy and not a reference: a reference would follow the particle and the comparisons below
    // would compare it with itself.
    const EmitterObject::Particle before = e->GetParticle(0);
    const float counter = e->GetEmitCounter();
    const float elapsed = e->GetElapsedTime();
    e->Advance(0.5f);
    EXPECT_EQ(2, e->GetParticleCount());
    EXPECT_EQ(counter, e->GetEmitCounter());
    EXPECT_EQ(elapsed, e->GetElapsedTime());
    // Exact comparison is right here, because a paused emitter must not compute anything; even a
    // step of zero length is not expected.
    EXPECT_EQ(before.y, e->GetParticle(0).y);
    EXPECT_EQ(before.timeToLive, e->GetParticle(0).timeToLive);

    // From paused only the state changes.
    e->Start();
    EXPECT_EQ(EmitterObject::kPlaying, e->GetState());
    EXPECT_EQ(counter, e->GetEmitCounter());
    EXPECT_EQ(elapsed, e->GetElapsedTime());
    EXPECT_EQ(before.timeToLive, e->GetParticle(0).timeToLive);
    e->Advance(0.1f);
    EXPECT_GT(e->GetParticle(0).y, before.y);

    // Stopped: no emission, live particles keep moving.
    e->Stop();
    // The count is read again because the 0.1 s step after resuming may have emitted another
    // particle: the counter stood at 0.1 and needs to pass 0.2.
    const int live = e->GetParticleCount();
    const float y = e->GetParticle(0).y;
    e->Advance(0.5f);
    EXPECT_EQ(live, e->GetParticleCount());
    EXPECT_GT(e->GetParticle(0).y, y);

    // From stopped every particle dies and the clocks restart.
    e->Start();
    // Whatever is still in the array must have no time left. The next Advance is expected to leave
    // the array and its vertices empty.
    for (int i = 0; i < e->GetParticleCount(); ++i) {
        EXPECT_EQ(0.0f, e->GetParticle(i).timeToLive) << i;
    }
    EXPECT_EQ(0.0f, e->GetEmitCounter());
    EXPECT_EQ(0.0f, e->GetElapsedTime());
    // 0.1 s is shorter than the 0.2 s between particles, so nothing new is emitted, and a count of
    // 0 shows that the old particles are gone.
    e->Advance(0.1f);
    EXPECT_EQ(0, e->GetParticleCount());
    EXPECT_EQ(0u, e->GetGeometry()->GetVerticesUsed());
    // The counter restarted at 0 and now holds 0.1 + 0.2 = 0.3, which pays for one particle and
    // leaves 0.1.
    e->Advance(0.2f);
    EXPECT_EQ(1, e->GetParticleCount());
}

TEST(EmitterSimulation, DurationStopsEmission)
{
    EmitterRuntime r("emitter-duration");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    EmitterObject* finite = r.New("maxParticles = 100, particleLifespan = 10, duration = 0.5");
    ASSERT_NE(nullptr, finite);
    finite->Advance(0.3f);
    EXPECT_EQ(EmitterObject::kPlaying, finite->GetState());
    // This frame takes the clock from 0.3 to 0.6 and so past the duration of 0.5.
    finite->Advance(0.3f);
    EXPECT_EQ(EmitterObject::kStopped, finite->GetState());
    const int count = finite->GetParticleCount();
    // The rate is 100 / 10 = 10 a second, and six particles are 0.6 s of it: the frame that
    // crosses the duration still emits for its whole length, and only the next one emits nothing.
    EXPECT_EQ(6, count);
    finite->Advance(0.3f);
    EXPECT_EQ(count, finite->GetParticleCount());

    // A table without "duration" stops after its first update.
    EmitterObject* once = r.New("maxParticles = 100, particleLifespan = 10");
    ASSERT_NE(nullptr, once);
    // 0.35 s at 10 a second gives three particles and a rest of 0.05. The emitter is updated first
    // and stops afterwards, so these three still appear.
    once->Advance(0.35f);
    EXPECT_EQ(EmitterObject::kStopped, once->GetState());
    EXPECT_EQ(3, once->GetParticleCount());

    EmitterObject* forever = r.New("maxParticles = 100, particleLifespan = 10, duration = -1");
    ASSERT_NE(nullptr, forever);
    // 36 s in all. Each frame is under a second, so it counts in full and is not cut to the fixed
    // step; a duration of -1 must survive all of it.
    for (int i = 0; i < 40; ++i) {
        forever->Advance(0.9f);
    }
    EXPECT_EQ(EmitterObject::kPlaying, forever->GetState());
}

TEST(EmitterSimulation, GravityAcceleratesAndTheRadialEmitterCircles)
{
    EmitterRuntime r("emitter-motion");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    // One particle at rest under gravity (0, 100): the velocity grows before
    // the position moves.
    EmitterObject* g = r.New("maxParticles = 1, particleLifespan = 0.1, duration = -1, gravityy = 100");
    ASSERT_NE(nullptr, g);
    // The short lifespan at creation sets the rate to 1 / 0.1 = 10 a second, so the first frame
    // emits the particle at once. The longer one then keeps it alive for the whole test.
    g->SetParticleLifespan(10.0f);
    g->Advance(0.5f);
    ASSERT_EQ(1, g->GetParticleCount());
    EXPECT_FLOAT_EQ(50.0f, g->GetParticle(0).dirY);
    // The velocity is updated first, to 100 * 0.5 = 50, and then moves the particle by 50 * 0.5 =
    // 25. In the opposite order y would still be 0 here. The second step runs at velocity 100 and
    // adds 50.
    EXPECT_FLOAT_EQ(25.0f, g->GetParticle(0).y);
    g->Advance(0.5f);
    EXPECT_FLOAT_EQ(75.0f, g->GetParticle(0).y);
    EXPECT_FLOAT_EQ(0.0f, g->GetParticle(0).x);

    // Radius 10 kept, 90 degrees a second from angle 0: each step the
    // particle sits on the circle at (-cos a, -sin a) x 10.
    EmitterObject* c = r.New("maxParticles = 1, particleLifespan = 0.1, duration = -1, emitterType = 1, "
                             "maxRadius = 10, minRadius = 10, rotatePerSecond = 90");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(EmitterObject::kRadial, c->GetEmitterType());
    c->SetParticleLifespan(10.0f);
    c->Advance(0.5f);
    ASSERT_EQ(1, c->GetParticleCount());
    for (int step = 1; step <= 4; ++step) {
        const EmitterObject::Particle& p = c->GetParticle(0);
        // 90 degrees a second is pi / 2 radians. The 0.5 s before the loop has already turned the
        // particle by 45 degrees, and each further 0.25 s adds 22.5, so the four checks are at 45,
        // 67.5, 90 and 112.5 degrees.
        const double a = 0.5 * M_PI / 2 + (step - 1) * 0.25 * M_PI / 2;
        // Both radii are 10, so the distance must not change during the turn; the two lines after
        // it also check the direction along the circle.
        EXPECT_NEAR(10.0, std::hypot(p.x, p.y), 1e-4) << step;
        EXPECT_NEAR(-10.0 * cos(a), p.x, 1e-4) << step;
        EXPECT_NEAR(-10.0 * sin(a), p.y, 1e-4) << step;
        c->Advance(0.25f);
    }
}

// Width (top-left to top-right) and height (top-left to bottom-left) of the
// quad in slot 0: vertices are bottom-left, top-right, top-left, ...
void QuadSize(const EmitterObject& e, float& width, float& height)
{
    // The vertices are written by Advance, so the emitter must have emitted a particle before this
    // is called. Distances are used instead of coordinate differences, so the sizes hold for a
    // rotated quad too.
    const Vex::Geometry::Vertex* v = e.GetGeometry()->GetVertexData();
    width = std::hypot(v[1].x - v[2].x, v[1].y - v[2].y);
    height = std::hypot(v[0].x - v[2].x, v[0].y - v[2].y);
}

TEST(EmitterSimulation, EachMappingSizesTheQuadUnderAScaledGroup)
{
    EmitterRuntime r("emitter-mapping");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    const struct {
        const char* mapping;
        // Expected sizes for a particle of 10 in a group scaled 2 x 1. Legacy ignores the scale,
        // rescale applies each axis to its own side, and the others make a square from the x scale
        // 2, the y scale 1, the smaller, the larger or the mean: (20 + 10) / 2 = 15.
        float width;
        float height;
    } cases[] = {
        {"legacy", 10, 10},    {"rescale", 20, 10},    {"rescaleX", 20, 20},    {"rescaleY", 10, 10},
        {"rescaleMin", 10, 10}, {"rescaleMax", 20, 20}, {"rescaleMean", 15, 15},
    };
    for (const auto& c : cases) {
        EmitterObject* e = r.New(std::string("maxParticles = 1, particleLifespan = 0.01, duration = -1, "
                                             "startParticleSize = 10, finishParticleSize = 10, emitterMapping = '")
                                 + c.mapping + "'");
        ASSERT_NE(nullptr, e) << c.mapping;
        EXPECT_STREQ(c.mapping, EmitterObject::StringForMapping(e->GetMapping()));
        // A lifespan of 0.01 gives a rate of 100 a second but would end the particle within the
        // 0.1 s step; the rate is set by now, so the life can be raised.
        e->SetParticleLifespan(100.0f);
        ASSERT_EQ("", r.Run("local g = display.newGroup(); g.x, g.y, g.xScale = 30, 30, 2; g:insert(e)"));
        // The frame places the group; the step emits and writes the quad.
        r.Frame();
        e->Advance(0.1f);
        ASSERT_EQ(1, e->GetParticleCount()) << c.mapping;
        float w = 0, h = 0;
        QuadSize(*e, w, h);
        EXPECT_NEAR(c.width, w, 1e-3) << c.mapping;
        EXPECT_NEAR(c.height, h, 1e-3) << c.mapping;
        // Ends this case's emitter; the next turn of the loop creates a new one under the same
        // global name.
        ASSERT_EQ("", r.Run("e:removeSelf()"));
    }

    // Rotation turns the quad about the particle: 45 degrees puts the
    // top-left corner straight above the centre (legacy mapping).
    EmitterObject* turned = r.New("maxParticles = 1, particleLifespan = 0.01, duration = -1, startParticleSize = 10, "
                                  "finishParticleSize = 10, rotationStart = 45, rotationEnd = 45");
    ASSERT_NE(nullptr, turned);
    turned->SetParticleLifespan(100.0f);
    turned->Advance(0.1f);
    const Vex::Geometry::Vertex* v = turned->GetGeometry()->GetVertexData();
    EXPECT_NEAR(0.0f, v[2].x, 1e-4);
    // The corner is half a diagonal from the centre, 5 * sqrt(2) or about 7.07, and y grows
    // downwards, so above is negative.
    EXPECT_NEAR(-5.0f * std::sqrt(2.0f), v[2].y, 1e-4);
}

TEST(EmitterSimulation, NamesOfMappingsAndStates)
{
    const struct {
        const char* name;
        int mapping;
    } mappings[] = {
        {"legacy", 0},     {"rescale", 1},    {"rescaleX", 2},    {"rescaleY", 3},  {"rescaleMin", 4},
        {"rescaleMax", 5}, {"rescaleMean", 6}, {"RescaleMin", -1}, {"", -1},         {nullptr, -1},
    };
    for (const auto& m : mappings) {
        // The second argument is what comes back for a name that is not known. Names are matched
        // with their case, and a null pointer is accepted like an unknown name.
        EXPECT_EQ(m.mapping, EmitterObject::MappingForString(m.name, -1)) << (m.name ? m.name : "null");
    }
    EXPECT_STREQ("playing", EmitterObject::StringForState(0));
    EXPECT_STREQ("stopped", EmitterObject::StringForState(1));
    EXPECT_STREQ("paused", EmitterObject::StringForState(2));
    EXPECT_STREQ("UNKNOWN", EmitterObject::StringForState(3));
}

TEST(EmitterScene, OnlyLiveEmittersAreUpdatablesAndAThousandParticlesAreOneDraw)
{
    EmitterRuntime r("emitter-scene");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    Vex::Scene& scene = r.Scene();
    // The scene may hold updatables of its own, so the counts below are compared with this and not
    // with zero.
    const size_t before = scene.GetUpdatableCount();
    EXPECT_NE("", r.Run("display.newEmitter({ textureFileName = 'none.png', maxParticles = 5, particleLifespan = 1 })"));
    EXPECT_NE("", r.Run("display.newEmitter({ maxParticles = 5, particleLifespan = 1 })"));
    // Both failed creations, one with a picture that does not exist and one without a texture
    // name, must leave nothing behind, neither in the updatables nor on the stage.
    EXPECT_EQ(before, scene.GetUpdatableCount());
    EXPECT_EQ(0, r.Stage().NumChildren());

    EmitterObject* e = r.New("maxParticles = 1000, particleLifespan = 10, duration = -1, startParticleSize = 2, "
                             "finishParticleSize = 2, sourcePositionVariancex = 30, sourcePositionVariancey = 30");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(before + 1, scene.GetUpdatableCount());
    ASSERT_EQ("", r.Run("e.x, e.y = 32, 32; e.emissionRateInParticlesPerSeconds = 1e6"));
    // Switched on before the frames, so that the counts read afterwards come from frames drawn
    // with the emitter on the stage.
    r.Display().GetRenderer()->SetStatisticsEnabled(true);
    // At a rate of 1e6 a second the 1000 places need a single millisecond, so a few frames are
    // enough to fill the array.
    r.Frame();
    r.Frame();
    r.Frame();
    ASSERT_EQ(1000, e->GetParticleCount());
    const Vex::Renderer::Statistics& statistics = r.Display().GetRenderer()->GetFrameStatistics();
    EXPECT_EQ(1u, statistics.fDrawCallCount);
    // Two triangles for each of the 1000 particles, all in the one draw call.
    EXPECT_EQ(2000u, statistics.fTriangleCount);

    // Removed and collected, it leaves the scene's updatables.
    ASSERT_EQ("", r.Run("e:removeSelf(); e = nil; collectgarbage('collectorphans')"));
    EXPECT_EQ(before, scene.GetUpdatableCount());
}

TEST(EmitterGames, PropertyTableAndFailureTexts)
{
    GameTestSupport::RunGame("emitter_properties");
}

TEST(EmitterGames, ScreenshotShowsPlacesSizesModesMappingsAndBlending)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/emitter-screenshots";
    Vex_MakeDirectory(dir.c_str());
    const std::string path = dir + "/emitters.png";
    // Removes the picture of an earlier run, so that a program that writes none cannot pass on the
    // old one.
    remove(path.c_str());
    std::string output;
    // The fixed step and the fixed number of frames make the particles end up in the same place on
    // each run, however fast the machine is. The size has to match the coordinates of the probes.
    const int status = GameTestSupport::RunProgram(
        {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless", "--fixed-step", "--frames",
         "6", "--size", "128x128", "--data", dir + "/data", "--screenshot", path,
         std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/emitter_pixels"},
        dir, {}, output);
    ASSERT_EQ(0, status) << output;
    PngTestSupport::Image image;
    ASSERT_TRUE(PngTestSupport::ReadPng(path, image)) << output;
    ASSERT_EQ(128, image.width);

    // Blue is the background, at half strength. Magenta is red added to it, (255, 0, 0) + (0, 0,
    // 127), while normal blending replaces it and leaves plain red.
    const std::vector<int> red = {255, 0, 0}, green = {0, 255, 0}, yellow = {255, 255, 0}, blue = {0, 0, 127},
                           magenta = {255, 0, 127};
    const struct {
        // Picture coordinates, chosen just inside or outside an edge. A particle of 12 at 16
        // covers 10 to 22, so 11 and 21 hit it and 24 does not. The stretched one is 24 wide
        // around 96, covering 84 to 108, so 107 is inside.
        int x, y;
        std::vector<int> color;
        const char* what;
    } probes[] = {
        // A particle of 12 at (16, 16): inside its square only.
        {16, 16, red, "still particle"},
        {11, 11, red, "its top-left corner"},
        {21, 21, red, "its bottom-right corner"},
        {16, 24, blue, "below it"},
        {24, 16, blue, "right of it"},
        {48, 16, blue, "stopped emitter"},
        {80, 16, blue, "paused emitter"},
        // Moved from 16 and 76 by 20.
        {36, 48, green, "relative particle at the moved emitter"},
        {16, 48, blue, "relative particle not at the old place"},
        {76, 48, green, "absolute particle where it was emitted"},
        {96, 48, blue, "absolute particle not at the moved emitter"},
        // rescaleMin: square of 12 despite the 2 x 1 scale; rescale: 24 x 12.
        {37, 80, yellow, "rescaleMin inside"},
        {41, 80, blue, "rescaleMin not stretched"},
        {32, 85, yellow, "rescaleMin height"},
        {107, 80, yellow, "rescale stretched"},
        {96, 88, blue, "rescale height"},
        // Red over the background: replaced, or added.
        {16, 112, red, "normal blend"},
        {48, 112, magenta, "additive blend"},
    };
    for (const auto& p : probes) {
        const std::vector<int> got = image.At(p.x, p.y);
        for (int k = 0; k < 3; ++k) {
            // One level either way allows for rounding in drawing and in the picture; the alpha is
            // not compared.
            EXPECT_NEAR(p.color[k], got[k], 1) << p.what << " at " << p.x << "," << p.y;
        }
    }
}

} // namespace

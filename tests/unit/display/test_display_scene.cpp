// The scene in a running Runtime drawing through the GL renderer: frames are
// drawn only when something changed, content scaling reaches the pixels, and
// the collector releases orphans and queued resources on its schedule, also
// when "finalize" listeners ask for collection themselves.
#include "test_display_support.h"

#include "Vex_DisplayDefaults.h"
#include "Vex_Uniform.h"

using namespace vexdisplaytest;
using Vex::DisplayObject;

namespace {

// A rectangle whose drawing uses the time (as time-dependent effects do).
class TimedRect : public TestRect {
public:
    using TestRect::TestRect;
    void Draw(Vex::Renderer& renderer) const override
    {
        TestRect::Draw(renderer);
        renderer.TallyTimeDependency(true);
    }
};

class Ticker : public Vex::MUpdatable {
public:
    void QueueUpdate() override { ++updates; }
    int updates = 0;
};

class CountedUniform : public Vex::Uniform {
public:
    explicit CountedUniform(bool* deleted) : Vex::Uniform(nullptr, Vex::Uniform::kScalar), fDeleted(deleted) {}
    ~CountedUniform() override { *fDeleted = true; }

private:
    bool* fDeleted;
};

std::string Config(const char* content)
{
    return std::string("application = { content = { ") + content + " } }\n";
}

// RGBA of the pixel at (x, y) counted from the top-left corner of the 64 x 64 screen.
std::vector<int> PixelFromTop(int x, int y)
{
    U8 p[4] = {0, 0, 0, 0};
    vextest::GLTestContext::ReadPixel(x, 63 - y, p);
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(DisplayScene, AnUnchangedSceneStopsRenderingAfterOneFrame)
{
    DisplayRuntime r("scene-valid", "");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    Vex::Renderer* renderer = r.Display().GetRenderer();
    ASSERT_NE(nullptr, renderer);
    renderer->SetStatisticsEnabled(true);
    auto* surface = static_cast<TestSurface*>(r.Display().GetSurface());
    TestRect* rect = r.NewRect(10, 10, 20, 20);

    r.Frame();
    EXPECT_EQ(1u, r.Scene().GetRenderCount());
    EXPECT_EQ(1u, renderer->GetFrameStatistics().fDrawCallCount);
    EXPECT_EQ(1, rect->draws);
    EXPECT_EQ(1, surface->flushes);
    EXPECT_TRUE(r.Scene().IsValid());

    for (int i = 0; i < 5; ++i) {
        r.Frame();
    }
    EXPECT_EQ(1u, r.Scene().GetRenderCount());
    EXPECT_EQ(1, rect->draws);
    EXPECT_EQ(1, surface->flushes);

    // One change: one more frame.
    rect->Translate(3, 0);
    r.Frame();
    r.Frame();
    EXPECT_EQ(2u, r.Scene().GetRenderCount());
    EXPECT_EQ(2, rect->draws);

    // "forceRender" draws every frame.
    r.Display().SetDrawMode(Vex::Display::DrawModeForName("forceRender"));
    r.Frame();
    r.Frame();
    EXPECT_EQ(4u, r.Scene().GetRenderCount());
    r.Display().SetDrawMode(Vex::Display::kDefaultMode);
    r.Frame();
    r.Frame();
    EXPECT_EQ(5u, r.Scene().GetRenderCount());

    // An updatable keeps the scene drawing; its update runs every frame.
    Ticker ticker;
    r.Scene().AddUpdatable(&ticker);
    r.Scene().AddUpdatable(&ticker);
    EXPECT_EQ(1u, r.Scene().GetUpdatableCount());
    r.Frame();
    r.Frame();
    EXPECT_EQ(7u, r.Scene().GetRenderCount());
    EXPECT_EQ(2, ticker.updates);
    r.Scene().RemoveUpdatable(&ticker);
    r.Frame();
    EXPECT_EQ(7u, r.Scene().GetRenderCount());

    // A time-dependent draw leaves the scene invalid: it keeps drawing.
    auto* timed = new TimedRect(r.Allocator(), r.ColorProgram(), 4, 4);
    r.Stage().Insert(-1, timed, false);
    r.Frame();
    r.Frame();
    r.Frame();
    EXPECT_EQ(10u, r.Scene().GetRenderCount());
    EXPECT_FALSE(r.Scene().IsValid());
    r.Stage().Release(r.Stage().Find(timed));
    r.Frame();
    r.Frame();
    EXPECT_EQ(11u, r.Scene().GetRenderCount());

    // The debug draw mode draws the physics view without the stage.
    const int draws = rect->draws;
    r.Display().SetDrawMode(Vex::Display::kDebug);
    r.Frame();
    EXPECT_EQ(12u, r.Scene().GetRenderCount());
    EXPECT_EQ(draws, rect->draws);
}

TEST(DisplayScene, ContentScalingReachesThePixels)
{
    // 32 x 16 content letterboxed on 64 x 64 pixels: two pixels per unit, a
    // 16-pixel margin above and below.
    DisplayRuntime r("scene-pixels", Config("width = 32, height = 16, scale = 'letterbox'"));
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    EXPECT_FLOAT_EQ(8, r.Display().GetOriginY());
    r.Display().GetDefaults().SetBackgroundColor(Vex::DisplayDefaults::PackColor(0, 0, 255, 255));
    r.NewRect(8, 8, 4, 4, nullptr, nullptr, 255, 0, 0);   // content 0..8: pixels 0..16 x 16..32
    r.NewRect(8, 4, 28, 14, nullptr, nullptr, 0, 255, 0); // content 24..32 x 12..16: pixels 48..64 x 40..48
    r.Frame();

    const std::vector<int> red = {255, 0, 0, 255};
    const std::vector<int> green = {0, 255, 0, 255};
    const std::vector<int> blue = {0, 0, 255, 255};
    EXPECT_EQ(red, PixelFromTop(8, 24));
    EXPECT_EQ(red, PixelFromTop(1, 17));
    EXPECT_EQ(blue, PixelFromTop(8, 8));   // margin above the content
    EXPECT_EQ(blue, PixelFromTop(20, 24)); // content background
    EXPECT_EQ(green, PixelFromTop(56, 44));
    EXPECT_EQ(blue, PixelFromTop(56, 52)); // margin below

    // A change of alpha draws the frame again, the object now transparent.
    r.Stage().ChildAt(0).SetAlpha(0);
    r.Frame();
    EXPECT_EQ(blue, PixelFromTop(8, 24));
}

TEST(DisplayScene, FinalizeListenersThatCollectDoNotReenterTheRelease)
{
    DisplayRuntime r("scene-orphans", "");
    ASSERT_TRUE(r.IsReady());
    RegisterHelpers(r.L);
    const int live = TestRect::Live();
    r.NewRect(2, 2, 0, 0, nullptr, "o1");
    r.NewRect(2, 2, 0, 0, nullptr, "o2");
    r.NewRect(2, 2, 0, 0, nullptr, "o3");
    r.NewRect(2, 2, 0, 0, nullptr, "late");
    ASSERT_EQ("", r.Run("finalized = {}\n"
                        "for _, name in ipairs({'o1', 'o2', 'o3', 'late'}) do\n"
                        "  _G[name]:addEventListener('finalize', function(e)\n"
                        "    finalized[name] = (finalized[name] or 0) + 1\n"
                        "    assert(e.target == _G[name])\n"
                        "    collectOrphans()\n"
                        "    if name == 'o2' then removeObject(late) end\n"
                        "  end)\n"
                        "end\n"
                        "removeObject(o1) removeObject(o2) removeObject(o3)\n"));
    EXPECT_EQ(3, r.Display().Orphanage()->NumChildren());

    // display._collectOrphans with listeners that collect again.
    ASSERT_EQ("", r.Run("collectOrphans()"));
    EXPECT_EQ("", r.Run("assert(finalized.o1 == 1 and finalized.o2 == 1 and finalized.o3 == 1)\n"
                        "assert(not isLive(o1) and not isLive(o2) and not isLive(o3))\n"));
    EXPECT_EQ(live + 1, TestRect::Live());
    // The object removed during the release waits for the next collection.
    EXPECT_EQ(1, r.Display().Orphanage()->NumChildren());
    EXPECT_EQ("", r.Run("assert(finalized.late == nil and isLive(late))"));
    r.Frame();
    EXPECT_EQ("", r.Run("assert(finalized.late == 1 and not isLive(late))"));
    EXPECT_EQ(live, TestRect::Live());
    EXPECT_EQ(0, r.Display().Orphanage()->NumChildren());
}

TEST(DisplayScene, AnOrphanPutBackByAFinalizeListenerLivesOn)
{
    DisplayRuntime r("scene-rescue", "");
    ASSERT_TRUE(r.IsReady());
    RegisterHelpers(r.L);
    lua_register(r.L, "restore", [](lua_State* L) -> int {
        auto* object = static_cast<DisplayObject*>(Vex::LuaProxy::GetProxyableObject(L, 1));
        Vex::LuaContext::GetRuntime(L)->GetDisplay().GetStage()->Insert(-1, object, false);
        return 0;
    });
    const int live = TestRect::Live();
    TestRect* keep = r.NewRect(2, 2, 0, 0, nullptr, "keep");
    r.NewRect(2, 2, 0, 0, nullptr, "gone");
    ASSERT_EQ("", r.Run("gone:addEventListener('finalize', function() restore(keep) end)\n"
                        "removeObject(keep) removeObject(gone)\n"
                        "collectOrphans()\n"));
    EXPECT_EQ(live + 1, TestRect::Live());
    EXPECT_EQ(&r.Stage(), keep->GetParent());
    EXPECT_EQ("", r.Run("assert(isLive(keep) and not isLive(gone))"));
    EXPECT_EQ(0, r.Display().Orphanage()->NumChildren());
}

TEST(DisplayScene, CollectorSchedule)
{
    DisplayRuntime r("scene-collect", "");
    ASSERT_TRUE(r.IsReady());
    Vex::Scene& scene = r.Scene();
    auto collectUntil = [&](int counterMod, int modulus) {
        while (scene.GetFrameCounter() % modulus != counterMod) {
            scene.Collect();
        }
    };

    // Queued at a counter of 1 (mod 4): swapped at the next multiple of 4,
    // deleted at the one after: 7 collections later. At 3 (mod 4): 5 later.
    const int delays[][2] = {{1, 7}, {3, 5}, {0, 8}};
    for (const auto& d : delays) {
        collectUntil(d[0], 4);
        bool deleted = false;
        scene.QueueRelease(new CountedUniform(&deleted));
        for (int i = 1; i < d[1]; ++i) {
            scene.Collect();
            ASSERT_FALSE(deleted) << "queued at " << d[0] << ", collection " << i;
        }
        scene.Collect();
        EXPECT_TRUE(deleted) << "queued at " << d[0];
    }

    // The orphanage is released at multiples of 32 (0 included, after 255).
    const int live = TestRect::Live();
    collectUntil(1, 32);
    auto* orphan = new TestRect(r.Allocator(), r.ColorProgram(), 1, 1);
    r.Display().Orphanage()->Insert(-1, orphan, false);
    for (int i = 0; i < 30; ++i) {
        scene.Collect();
    }
    EXPECT_EQ(live + 1, TestRect::Live());
    scene.Collect();
    EXPECT_EQ(0, scene.GetFrameCounter() % 32);
    EXPECT_EQ(live, TestRect::Live());

    collectUntil(255, 256);
    scene.Collect();
    EXPECT_EQ(0, scene.GetFrameCounter());

    // Objects without a stage give their resources back at once.
    bool deleted = false;
    TestRect loose(r.Allocator(), r.ColorProgram(), 1, 1);
    loose.QueueRelease(new CountedUniform(&deleted));
    EXPECT_TRUE(deleted);
}

// The render worker: the hand-off of the GL context between the main thread
// and the worker, and frames recorded while the one before is still to run on
// the worker (their batch vertices, textures and targets must stay theirs).
// Also built under ThreadSanitizer (renderer_worker_tests_under_tsan).

#include "gl_test_context.h"
#include "test_renderer_helpers.h"

#include "Vex_GLRenderer.h"
#include "Vex_GLTexture.h"
#include "Vex_LinuxGLContext.h"
#include "Vex_RenderWorker.h"
#include "Vex_Shader.h"
#include "Vex_ShaderFactory.h"
#include "Vex_ShaderResource.h"
#include "Vex_Texture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Vex;
using vextest::GLTestContext;
using vextest::NewQuad;

namespace {

Vex_Allocator* const kAlloc = nullptr;

// A context that is only bookkeeping: which thread has it, and whether it was
// ever made current on a thread while another had it.
class FakeContext : public RenderWorker::Context {
public:
    void Bind() const override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fOwner != std::thread::id() && fOwner != std::this_thread::get_id()) {
            ++fConflicts;
        }
        fOwner = std::this_thread::get_id();
        ++fBinds;
    }
    void BindScreen() const override {}
    void Unbind() const override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fOwner == std::this_thread::get_id()) {
            fOwner = std::thread::id();
        }
    }
    void Present() const override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fOwner == std::this_thread::get_id()) {
            ++fPresents;
        }
    }
    std::thread::id Owner() const
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fOwner;
    }
    int Conflicts() const
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fConflicts;
    }
    int Presents() const
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fPresents;
    }
    int Binds() const
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fBinds;
    }

private:
    mutable std::mutex fMutex;
    mutable std::thread::id fOwner = std::this_thread::get_id();
    mutable int fBinds = 0;
    mutable int fConflicts = 0;
    mutable int fPresents = 0;
};

// A job that reads what the main thread wrote before Submit and writes what
// the main thread reads after Claim (plain data: ThreadSanitizer checks the
// hand-off orders them).
class CountingJob : public RenderWorker::Job {
public:
    explicit CountingJob(const FakeContext& context) : fContext(context) {}
    void Run() override
    {
        ranOn = std::this_thread::get_id();
        hadContext = fContext.Owner() == ranOn;
        if (pause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        // A claim on the worker itself must not wait for the worker.
        RenderWorker::ClaimContext();
        output = input * 2;
        fContext.Present();
    }

    int input = 0;
    int output = 0;
    bool pause = false;
    bool hadContext = false;
    std::thread::id ranOn;

private:
    const FakeContext& fContext;
};

TEST(RenderWorkerHandOff, ContextMovesToTheJobAndBackOnClaim)
{
    FakeContext context;
    CountingJob job(context);
    RenderWorker worker(context);
    for (int i = 1; i <= 50; ++i) {
        job.input = i;
        job.pause = i % 10 == 0;
        worker.Submit(job);
        // Claimed through the process-wide entry, as code outside the
        // renderer does, or through the worker.
        if (i % 2) {
            RenderWorker::ClaimContext();
        } else {
            worker.Claim();
        }
        EXPECT_FALSE(worker.IsBusy());
        EXPECT_EQ(2 * i, job.output) << "frame " << i;
        EXPECT_TRUE(job.hadContext) << "frame " << i;
        EXPECT_NE(std::this_thread::get_id(), job.ranOn);
        EXPECT_EQ(std::this_thread::get_id(), context.Owner());
    }
    EXPECT_EQ(50, context.Presents());
    EXPECT_EQ(0, context.Conflicts());
}

TEST(RenderWorkerHandOff, WaitingLeavesTheContextWithTheWorker)
{
    FakeContext context;
    CountingJob job(context);
    RenderWorker worker(context);
    for (int i = 1; i <= 20; ++i) {
        job.input = i;
        worker.Submit(job);
        worker.Wait();
        EXPECT_EQ(2 * i, job.output);
        EXPECT_TRUE(job.hadContext) << "frame " << i;
        EXPECT_EQ(job.ranOn, context.Owner()) << "frame " << i;
    }
    // Made current once for all twenty jobs.
    EXPECT_EQ(1, context.Binds());
    worker.Claim();
    EXPECT_EQ(std::this_thread::get_id(), context.Owner());
    worker.Submit(job);
    worker.Wait();
    EXPECT_EQ(job.ranOn, context.Owner());
    EXPECT_EQ(3, context.Binds());
    EXPECT_EQ(0, context.Conflicts());
}

TEST(RenderWorkerHandOff, EndingWaitsForTheJobInFlight)
{
    FakeContext context;
    CountingJob job(context);
    {
        RenderWorker worker(context);
        job.input = 21;
        job.pause = true;
        worker.Submit(job);
        // A second submit waits for the first job.
        worker.Submit(job);
    }
    EXPECT_EQ(42, job.output);
    EXPECT_EQ(2, context.Presents());
    EXPECT_EQ(std::this_thread::get_id(), context.Owner());
    EXPECT_EQ(0, context.Conflicts());
    // No worker is left to claim from.
    RenderWorker::ClaimContext();
}

// The test context as the worker sees it, holding back each job until the
// test lets it go: the main thread records a frame while the frame before has
// not run yet.
class GatedContext : public RenderWorker::Context {
public:
    explicit GatedContext(const RenderWorker::Context& inner) : fInner(inner), fMain(std::this_thread::get_id()) {}

    void Bind() const override { fInner.Bind(); }
    void Unbind() const override { fInner.Unbind(); }
    // The start of each job on the worker.
    void BindScreen() const override
    {
        if (std::this_thread::get_id() != fMain) {
            std::unique_lock<std::mutex> lock(fMutex);
            fChanged.wait(lock, [this]() { return fPermits > 0; });
            --fPermits;
        }
        fInner.BindScreen();
    }
    void Present() const override
    {
        fInner.Present();
        std::lock_guard<std::mutex> lock(fMutex);
        ++fPresents;
    }
    // Lets one job run.
    void Allow()
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            ++fPermits;
        }
        fChanged.notify_all();
    }
    int Presents() const
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fPresents;
    }

private:
    const RenderWorker::Context& fInner;
    std::thread::id fMain;
    mutable std::mutex fMutex;
    mutable std::condition_variable fChanged;
    mutable int fPermits = 0;
    mutable int fPresents = 0;
};

struct Pixel {
    int r, g, b;
};

bool Near(const Pixel& p, const U8 expected[3])
{
    return std::abs(p.r - expected[0]) <= 1 && std::abs(p.g - expected[1]) <= 1 && std::abs(p.b - expected[2]) <= 1;
}

class RendererWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = GLTestContext::Get();
        ASSERT_NE(nullptr, context) << "no GL context: " << GLTestContext::Error();
        gate.reset(new GatedContext(context->GetWorkerContext()));
        renderer.reset(new GLRenderer(kAlloc));
        renderer->Initialize();
        renderer->SetCPUResourceObserver(new CPUResourceTracker);
        factory.reset(new ShaderFactory(nullptr, ProgramHeader()));
    }

    void TearDown() override
    {
        owned.clear();
        factory.reset();
        renderer.reset();
        if (context) {
            context->MakeCurrent();
        }
    }

    template <typename T>
    T* Own(T* resource)
    {
        owned.emplace_back(resource);
        return resource;
    }

    Program* ProgramOf(Shader* shader) const { return shader->GetResource()->GetProgram(ShaderResource::kDefault); }

    void BeginTarget(FrameBufferObject* fbo)
    {
        renderer->BeginFrame(0.5f, 0.016f, 1.0f, 1.0f);
        renderer->SetFrameBufferObject(fbo);
        vextest::SetOrtho(*renderer, 16, 16);
        renderer->Clear(0, 0, 0, 1);
    }

    void Draw(Geometry* geometry, Texture* texture)
    {
        RenderData rd;
        rd.fGeometry = geometry;
        rd.fProgram = ProgramOf(texture ? factory->GetDefaultShader() : factory->GetColorShader());
        rd.fFillTexture0 = texture;
        renderer->Insert(&rd);
    }

    static Pixel ReadTarget(FrameBufferObject* fbo, int x, int y)
    {
        auto* object = static_cast<GLFrameBufferObject*>(fbo->GetGPUResource());
        glBindFramebuffer(GL_FRAMEBUFFER, object->GetName());
        uint8_t rgba[4] = {0, 0, 0, 0};
        GLTestContext::ReadPixel(x, y, rgba);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return Pixel{rgba[0], rgba[1], rgba[2]};
    }

    GLTestContext* context = nullptr;
    std::unique_ptr<GatedContext> gate;
    std::unique_ptr<GLRenderer> renderer;
    std::unique_ptr<ShaderFactory> factory;
    std::vector<std::unique_ptr<CPUResource>> owned;
};

TEST_F(RendererWorker, FramesInFlightKeepTheirVerticesTexturesAndTargets)
{
    const int kFrames = 6;
    std::vector<FrameBufferObject*> targets;
    for (int i = 0; i < kFrames; ++i) {
        auto* canvas = Own(new TextureVolatile(
            kAlloc, 16, 16, Texture::kRGBA, Texture::kNearest, Texture::kClampToEdgeWrap, Texture::kClampToEdgeWrap));
        targets.push_back(Own(new FrameBufferObject(kAlloc, canvas)));
    }
    // Left: batched vertices of the frame's colour; top right: a texture made
    // for the frame and deleted while its frame waits; bottom right: one
    // texture changed every frame.
    auto colour = [](int frame, int part, U8 out[3]) {
        out[0] = U8(40 * frame + 20);
        out[1] = U8(part == 0 ? 200 : part == 1 ? 100 : 30);
        out[2] = U8(250 - 30 * frame);
    };
    auto* changing = Own(new TextureBitmap(kAlloc, 1, 1, Texture::kRGBA, Texture::kNearest));
    Geometry* topRight = Own(NewQuad(kAlloc, 8, 8, 16, 16));
    Geometry* bottomRight = Own(NewQuad(kAlloc, 8, 0, 16, 8));

    // Shaders are built on the main thread: a first frame does that.
    renderer->StartWorker(*gate);
    BeginTarget(targets[0]);
    Geometry* warm = Own(NewQuad(kAlloc, 0, 0, 1, 1));
    Draw(warm, nullptr);
    Draw(topRight, changing);
    renderer->SetFrameBufferObject(nullptr);
    renderer->EndFrame();
    renderer->Swap();
    ASSERT_FALSE(renderer->CanRenderOnWorker());
    renderer->Render();

    std::unique_ptr<Geometry> left;
    for (int i = 0; i < kFrames; ++i) {
        U8 c[3];
        colour(i, 0, c);
        // The geometry of the frame before goes: its vertices were batched.
        left.reset(NewQuad(kAlloc, 0, 0, 8, 16, c[0], c[1], c[2], 255));
        auto* texture = new TextureBitmap(kAlloc, 1, 1, Texture::kRGBA, Texture::kNearest);
        colour(i, 1, texture->WriteAccess());
        texture->WriteAccess()[3] = 255;
        colour(i, 2, changing->WriteAccess());
        changing->WriteAccess()[3] = 255;
        changing->Invalidate();

        BeginTarget(targets[i]);
        Draw(left.get(), nullptr);
        Draw(topRight, texture);
        Draw(bottomRight, changing);
        renderer->SetFrameBufferObject(nullptr);
        renderer->EndFrame();
        // The frame before has waited until this one was recorded.
        if (i > 0) {
            gate->Allow();
        }
        renderer->Swap();
        ASSERT_TRUE(renderer->CanRenderOnWorker()) << "frame " << i;
        renderer->RenderOnWorker();
        // Deleted while its frame waits: its GL texture must outlive the frame.
        delete texture;
    }
    gate->Allow();
    renderer->ClaimContext();
    EXPECT_EQ(kFrames, gate->Presents());
    for (int i = 0; i < kFrames; ++i) {
        U8 expected[3];
        for (int part = 0; part < 3; ++part) {
            colour(i, part, expected);
            const int x = part == 0 ? 4 : 12;
            const int y = part == 1 ? 12 : 4;
            const Pixel p = ReadTarget(targets[i], x, y);
            EXPECT_TRUE(Near(p, expected)) << "frame " << i << " part " << part << ": (" << p.r << ", " << p.g
                                           << ", " << p.b << ")";
        }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(RendererWorker, StreamsThatNeedTheMainThreadRunThere)
{
    renderer->StartWorker(context->GetWorkerContext());
    auto* target = Own(new FrameBufferObject(kAlloc, Own(new TextureVolatile(kAlloc, 16, 16, Texture::kRGBA,
        Texture::kNearest, Texture::kClampToEdgeWrap, Texture::kClampToEdgeWrap))));
    Geometry* quad = Own(NewQuad(kAlloc, 0, 0, 16, 16, 0, 255, 0, 255));
    auto* plain = Own(new TextureBitmap(kAlloc, 1, 1, Texture::kRGBA, Texture::kNearest));
    const U8 texel[4] = {0, 255, 0, 255};
    memcpy(plain->WriteAccess(), texel, 4);
    auto* camera = Own(new VideoTexture(kAlloc));
    struct Case {
        const char* what;
        Texture* texture;
        bool onWorker;
    } cases[] = {
        {"the colour program's first draw", nullptr, false},
        {"the colour program built", nullptr, true},
        {"the texture program's first draw", plain, false},
        {"the texture program built", plain, true},
        {"a camera texture", camera, false},
        {"no camera texture again", plain, true},
    };
    for (const Case& c : cases) {
        BeginTarget(target);
        Draw(quad, c.texture);
        renderer->SetFrameBufferObject(nullptr);
        renderer->EndFrame();
        renderer->Swap();
        EXPECT_EQ(c.onWorker, renderer->CanRenderOnWorker()) << c.what;
        if (renderer->CanRenderOnWorker()) {
            renderer->RenderOnWorker();
        } else {
            renderer->Render();
        }
    }
    renderer->ClaimContext();
    const U8 green[3] = {0, 255, 0};
    const Pixel p = ReadTarget(target, 8, 8);
    EXPECT_TRUE(Near(p, green)) << p.r << " " << p.g << " " << p.b;
}

} // namespace

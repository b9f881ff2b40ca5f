// Pixel tests of the renderer through the real OpenGL ES 2.0 back end: headless
// on an EGL pbuffer, or in an SDL2 window with PLAYSHELL_TEST_WINDOW=1.

#include "gl_test_context.h"
#include "test_renderer_helpers.h"

#include "Vex_Shader.h"
#include "Vex_ShaderFactory.h"
#include "Vex_GL.h"
#include "Vex_GLCommandBuffer.h"
#include "Vex_GLGeometry.h"
#include "Vex_GLProgram.h"
#include "Vex_GLRenderer.h"
#include "Vex_GLTexture.h"
#include "Vex_PlatformSurface.h"
#include "Vex_ShaderResource.h"
#include "Vex_Texture.h"
#include "Vex_Uniform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace Vex;
using vextest::GLTestContext;
using vextest::NewIndexedQuad;
using vextest::NewQuad;

namespace {

// Passed as the allocator to the resources, the renderer and the arrays built in these tests.
Vex_Allocator* const kAlloc = nullptr;

// Channels are widened from bytes to int, so expected values can be computed and stored through
// int pointers and differences can go negative before std::abs.
struct Pixel {
    int r, g, b, a;
};

// Lets Near put both pixels into its failure message, as in (255, 0, 0, 255).
std::ostream& operator<<(std::ostream& os, const Pixel& p)
{
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

::testing::AssertionResult Near(const Pixel& actual, const Pixel& expected, int tolerance = 1, bool alpha = true)
{
    // The tolerance is inclusive and applies to each channel on its own: with the default of 1,
    // 254 matches 255 but 253 does not. With alpha false the fourth channel is ignored.
    bool ok = std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance
        && std::abs(actual.b - expected.b) <= tolerance && (!alpha || std::abs(actual.a - expected.a) <= tolerance);
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel " << actual << " expected " << expected;
}

// A five-vertex strip over x0..x1, y0..y1: the left half's quad and the
// right half's first triangle, in one colour.
Geometry* NewFiveVertexStrip(float x0, float y0, float x1, float y1, U8 r, U8 g, U8 b, U8 a)
{
    // For x0 = 16 and x1 = 32 the halves meet at 24. The two quads are built only to borrow their
    // vertices and are freed on return.
    const float middle = (x0 + x1) / 2;
    std::unique_ptr<Geometry> left(NewQuad(kAlloc, x0, y0, middle, y1, r, g, b, a));
    std::unique_ptr<Geometry> right(NewQuad(kAlloc, middle, y0, x1, y1, r, g, b, a));
    // Room for five vertices and no indices. The caller owns the result and normally hands it to
    // Own.
    Geometry* strip = new Geometry(kAlloc, Geometry::kTriangleStrip, 5, 0, false);
    Geometry::Vertex* v = strip->GetVertexData();
    // The left quad gives its outer edge, the right quad the shared middle edge and one more
    // corner. Five strip vertices make three triangles, so the last corner's half of the right
    // quad stays uncovered.
    v[0] = left->GetVertexData()[0];
    v[1] = left->GetVertexData()[1];
    v[2] = right->GetVertexData()[0];
    v[3] = right->GetVertexData()[1];
    v[4] = right->GetVertexData()[2];
    strip->SetVerticesUsed(5);
    return strip;
}

// Each test gets its own renderer and shader factory on the context that GLTestContext::Get
// returns. The usual path is Begin, some Insert calls, then Finish, after which pixels are read
// back. Tests that inspect recorded commands spell out EndFrame and Swap themselves and look at
// the front command buffer before Render runs it.
class RendererGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = GLTestContext::Get();
        // A fatal failure in SetUp makes the test framework skip the test body, so tests may use
        // context without checking it. TearDown still runs, and resetting empty pointers there is
        // harmless.
        ASSERT_NE(nullptr, context) << "no GL context: " << GLTestContext::Error();
        renderer.reset(new GLRenderer(kAlloc));
        renderer->Initialize();
        renderer->SetCPUResourceObserver(new CPUResourceTracker);
        // Several tests compare draw, bind and triangle counts from GetFrameStatistics, which need
        // this switched on.
        renderer->SetStatisticsEnabled(true);
        factory.reset(new ShaderFactory(nullptr, ProgramHeader()));
    }

    void TearDown() override
    {
        // Resources go first: their back-end objects are destroyed by the renderer.
        owned.clear();
        // The factory leads to the programs, which have back-end objects too, so it also goes
        // before the renderer.
        factory.reset();
        renderer.reset();
    }

    // Takes ownership of a resource until TearDown and returns the same pointer with its own type,
    // so creation and use fit in one expression. T has to convert to CPUResource.
    template <typename T>
    T* Own(T* resource)
    {
        owned.emplace_back(resource);
        return resource;
    }

    // Reads the fill texture and is used by Textured. Repeated calls must give the same object:
    // the compact vertex test changes a flag on it and expects later Textured draws to follow.
    Program* DefaultProgram() const
    {
        return factory->GetDefaultShader()->GetResource()->GetProgram(ShaderResource::kDefault);
    }
    // Draws with vertex colour alone and is used by Colored.
    Program* ColorProgram() const
    {
        return factory->GetColorShader()->GetResource()->GetProgram(ShaderResource::kDefault);
    }

    // Starts a frame on the screen: 64 x 64 orthographic, cleared to black.
    void Begin(bool clear = true)
    {
        renderer->BeginFrame(0.5f, 0.016f, 1.0f, 1.0f);
        // Null selects the screen. The target is chosen before the projection and the clear, which
        // are meant for it.
        renderer->SetFrameBufferObject(nullptr);
        // One unit is one pixel, with y growing upwards as in glReadPixels, so a quad's
        // coordinates can be used directly as read positions.
        vextest::SetOrtho(*renderer, 64, 64);
        if (clear) {
            // Opaque black, so uncovered pixels read (0, 0, 0, 255).
            renderer->Clear(0, 0, 0, 1);
        }
    }

    void Finish()
    {
        // EndFrame ends the recording, Swap makes the recorded buffer the front one and Render
        // executes it. The order matters, since Render works on the front buffer.
        renderer->EndFrame();
        renderer->Swap();
        renderer->Render();
        // A fatal assertion leaves only this function; the calling test carries on to its pixel
        // checks.
        ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }

    RenderData Colored(Geometry* geometry)
    {
        // Fields not set here keep their defaults, so tests add a blend mode or a mask to the
        // returned value when they need one.
        RenderData rd;
        rd.fGeometry = geometry;
        rd.fProgram = ColorProgram();
        return rd;
    }

    RenderData Textured(Geometry* geometry, Texture* texture)
    {
        RenderData rd;
        rd.fGeometry = geometry;
        rd.fProgram = DefaultProgram();
        // The texture goes into the first fill slot. The quad's vertex colour tints it, so white
        // vertices show the texels unchanged.
        rd.fFillTexture0 = texture;
        return rd;
    }

    // Executes the swapped frame with a flush every interval vertices (0:
    // none) and returns the screen's pixels.
    std::vector<U8> RenderInPieces(U32 interval)
    {
        // Needs a frame that has been swapped already. The frame can be rendered more than once,
        // since rendering does not use up the recorded commands here.
        auto* stream = static_cast<GLCommandBuffer*>(renderer->GetFrontCommandBuffer());
        const U32 saved = stream->GetFlushInterval();
        stream->SetFlushInterval(interval);
        renderer->Render();
        // The interval belongs to the command buffer, which later frames record into again, so the
        // earlier value is put back at once.
        stream->SetFlushInterval(saved);
        // Each piece past the first few waits for a fence of an earlier one.
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
        // Rows run from the bottom up, four bytes a pixel, so pixel (x, y) starts at byte (y * 64
        // + x) * 4. A row is 256 bytes and needs no padding under the default pack alignment of 4.
        std::vector<U8> pixels(64 * 64 * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static Pixel ReadScreen(int x, int y)
    {
        // The current binding is saved and put back, so reading the screen does not disturb the
        // framebuffer state around the call.
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        Pixel p = Read(x, y);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        return p;
    }

    static Pixel ReadTarget(FrameBufferObject* fbo, int x, int y)
    {
        // The GL object comes from rendering, so a frame that used the target has to have run
        // first. Unlike ReadScreen, this leaves the screen bound afterwards.
        auto* object = static_cast<GLFrameBufferObject*>(fbo->GetGPUResource());
        glBindFramebuffer(GL_FRAMEBUFFER, object->GetName());
        Pixel p = Read(x, y);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return p;
    }

    // Reads from whichever framebuffer is bound at the moment; ReadScreen and ReadTarget choose
    // one first.
    static Pixel Read(int x, int y)
    {
        uint8_t rgba[4] = {0, 0, 0, 0};
        GLTestContext::ReadPixel(x, y, rgba);
        return Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    // Not owned: the fixture only borrows the pointer and does not delete it.
    GLTestContext* context = nullptr;
    std::unique_ptr<GLRenderer> renderer;
    std::unique_ptr<ShaderFactory> factory;
    // Declared after the renderer and the factory, so even implicit destruction, which runs in
    // reverse order, would drop the resources first.
    std::vector<std::unique_ptr<CPUResource>> owned;
};

TEST_F(RendererGL, ContextIsTheOneAskedFor)
{
    const char* window = getenv("PLAYSHELL_TEST_WINDOW");
    const char* display = getenv("DISPLAY");
    // A window is expected only if the variable is exactly "1" and DISPLAY is set and not empty;
    // in other cases the context has to be the headless one.
    bool wantWindow = window && 0 == strcmp(window, "1") && display && *display;
    EXPECT_EQ(wantWindow, context->IsWindow());
    // The tests draw and read within 64 x 64 pixels, so the surface must be at least that large.
    EXPECT_GE(context->Width(), 64);
    EXPECT_GE(context->Height(), 64);
    EXPECT_NE(std::string(""), Renderer::GetGlString("GL_RENDERER"));
    EXPECT_GT(Renderer::GetMaxTextureSize(), 0);
}

TEST_F(RendererGL, ColouredAndTexturedQuads)
{
    Geometry* left = Own(NewQuad(kAlloc, 0, 0, 32, 64, 255, 0, 0, 255));
    // With no colour given the quad is white, so the texels come through untinted.
    Geometry* right = Own(NewQuad(kAlloc, 32, 0, 64, 64));
    // 2 x 2: bottom row red, green; top row blue, white.
    auto* texture = Own(new TextureBitmap(kAlloc, 2, 2, Texture::kRGBA, Texture::kNearest));
    const U8 texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    memcpy(texture->WriteAccess(), texels, sizeof(texels));

    Begin();
    RenderData a = Colored(left), b = Textured(right, texture);
    renderer->Insert(&a);
    renderer->Insert(&b);
    Finish();

    // Each texel of the right quad covers 16 x 32 pixels. Pixel (56, 16) is 24 of 32 across and 16
    // of 64 up, which is column 1 of row 0: green.
    EXPECT_TRUE(Near(ReadScreen(16, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadScreen(40, 16), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadScreen(56, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadScreen(40, 48), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ReadScreen(56, 48), {255, 255, 255, 255}));
    const Renderer::Statistics& stats = renderer->GetFrameStatistics();
    // The quads use different programs, so they cannot share a draw call. Only the textured one
    // binds a texture.
    EXPECT_EQ(2u, stats.fDrawCallCount);
    EXPECT_EQ(2u, stats.fProgramBindCount);
    EXPECT_EQ(1u, stats.fTextureBindCount);
    context->Present();
}

// Both passes are recorded into one frame, the canvas first, so the later screen draw reads what
// the earlier commands have put into the texture.
TEST_F(RendererGL, FrameBufferPassFeedsALaterDraw)
{
    auto* canvas = Own(new TextureVolatile(kAlloc, 16, 16, Texture::kRGBA, Texture::kNearest,
        Texture::kClampToEdgeWrap, Texture::kClampToEdgeWrap));
    auto* fbo = Own(new FrameBufferObject(kAlloc, canvas));
    Geometry* inner = Own(NewQuad(kAlloc, 0, 0, 8, 16, 0, 255, 0, 255));
    Geometry* onScreen = Own(NewQuad(kAlloc, 0, 0, 64, 64));

    renderer->BeginFrame(0.0f, 0.0f, 1.0f, 1.0f);
    // PushMaskCount and PopMaskCount enclose the offscreen pass, and the pop comes before the
    // screen is selected again.
    renderer->PushMaskCount();
    renderer->SetFrameBufferObject(fbo);
    // The projection changes with the target: 16 units here and 64 again for the screen.
    vextest::SetOrtho(*renderer, 16, 16);
    renderer->Clear(0, 0, 1, 1);
    RenderData g = Colored(inner);
    renderer->Insert(&g);
    renderer->PopMaskCount();
    renderer->SetFrameBufferObject(nullptr);
    vextest::SetOrtho(*renderer, 64, 64);
    renderer->Clear(0, 0, 0, 1);
    RenderData t = Textured(onScreen, canvas);
    renderer->Insert(&t);
    Finish();

    // The green quad fills the left 8 of 16 canvas columns and the blue clear shows in the rest.
    // The screen quad enlarges the canvas four times, so screen x 10 falls in column 2 and x 50 in
    // column 12.
    EXPECT_TRUE(Near(ReadTarget(fbo, 2, 8), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadTarget(fbo, 12, 8), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ReadScreen(10, 32), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadScreen(50, 32), {0, 0, 255, 255}));
}

// Draws one quad under zero to three masks, which makes the renderer build the program version for
// each count, then reads the linked shaders back from GL to see which MASK_COUNT each was compiled
// with.
TEST_F(RendererGL, MaskVersionsCompileWithTheirMaskCount)
{
    Geometry* quad = Own(NewQuad(kAlloc, 0, 0, 32, 32, 255, 255, 0, 255));
    // 2 x 1 one-byte masks (a 2-byte row): the left half hides, the right half shows.
    TextureBitmap* masks[3];
    Uniform* matrices[3];
    for (int i = 0; i < 3; ++i) {
        masks[i] = Own(new TextureBitmap(kAlloc, 2, 1, Texture::kAlpha, Texture::kNearest));
        masks[i]->WriteAccess()[0] = 0;
        masks[i]->WriteAccess()[1] = 255;
        matrices[i] = Own(new Uniform(kAlloc, Uniform::kMat3));
        // The matrix takes positions 0..32 to mask coordinates 0..1. Position x 8 becomes 0.25,
        // the hiding texel, and x 24 becomes 0.75, the showing one.
        Scale3x3(1.0f / 32.0f, 1.0f / 32.0f, matrices[i]->GetData());
    }
    RenderData rd = Colored(quad);
    // The three masks are alike, so the picture is the same for one, two or three of them and only
    // the program version differs.
    for (int count = 0; count <= 3; ++count) {
        Begin();
        for (int i = 0; i < count; ++i) {
            // A mask applies to draws inserted between its push and its pop. The stack has to be
            // empty again before the next count starts.
            renderer->PushMask(masks[i], matrices[i]);
        }
        renderer->Insert(&rd);
        for (int i = 0; i < count; ++i) {
            renderer->PopMask();
        }
        Finish();
        // Without a mask the left half is yellow as well; with any mask the black clear shows
        // there.
        Pixel leftExpected = count ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 0, 255};
        EXPECT_TRUE(Near(ReadScreen(8, 16), leftExpected)) << count << " masks";
        EXPECT_TRUE(Near(ReadScreen(24, 16), {255, 255, 0, 255})) << count << " masks";
    }

    auto* program = static_cast<GLProgram*>(ColorProgram()->GetGPUResource());
    ASSERT_NE(nullptr, program);
    for (U32 version = 0; version <= 3; ++version) {
        // Versions are indexed by mask count. A zero name would mean that the version was not
        // built by the loop above.
        GLuint name = program->GetName(version);
        ASSERT_NE(0u, name) << "version " << version;
        GLint linked = GL_FALSE;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        EXPECT_EQ(GL_TRUE, linked) << "version " << version;
        GLuint shaders[2] = {0, 0};
        GLsizei count = 0;
        // A vertex and a fragment shader are expected, and both must carry the define.
        glGetAttachedShaders(name, 2, &count, shaders);
        ASSERT_EQ(2, count);
        for (GLuint shader : shaders) {
            char source[16384];
            // The source is cut to the size of the array and ends in a null, so the define has to
            // lie within that part.
            glGetShaderSource(shader, sizeof(source), nullptr, source);
            // The newline ends the number, so that a longer number starting with the same digit
            // would not match.
            std::string expected = "#define MASK_COUNT " + std::to_string(version) + "\n";
            EXPECT_NE(std::string::npos, std::string(source).find(expected)) << "version " << version;
            EXPECT_EQ(std::string::npos, std::string(source).find("#define MASK_COUNT " + std::to_string(version + 1)));
        }
    }
    // Versions are built on first use, and wireframe was not switched on in this test.
    EXPECT_EQ(0u, program->GetName(Program::kWireframe));
}

// Mask units shift with the depth of the mask stack. The same mask is used once below a pushed
// mask and once without it, so a binding left over from the first draw would show in the second.
TEST_F(RendererGL, ADrawsOwnMaskIsBoundAtEveryMaskDepth)
{
    Geometry* yellow = Own(NewQuad(kAlloc, 0, 0, 32, 32, 255, 255, 0, 255));
    Geometry* blue = Own(NewQuad(kAlloc, 0, 0, 32, 32, 0, 0, 255, 255));
    // The draws' own mask hides the left half; the pushed one hides nothing.
    TextureBitmap* half = Own(new TextureBitmap(kAlloc, 2, 1, Texture::kAlpha, Texture::kNearest));
    half->WriteAccess()[0] = 0;
    half->WriteAccess()[1] = 255;
    TextureBitmap* all = Own(new TextureBitmap(kAlloc, 1, 1, Texture::kAlpha, Texture::kNearest));
    all->WriteAccess()[0] = 255;
    Uniform* halfMatrix = Own(new Uniform(kAlloc, Uniform::kMat3));
    Scale3x3(1.0f / 32.0f, 1.0f / 32.0f, halfMatrix->GetData());
    Uniform* allMatrix = Own(new Uniform(kAlloc, Uniform::kMat3));
    Scale3x3(1.0f / 32.0f, 1.0f / 32.0f, allMatrix->GetData());

    RenderData a = Colored(yellow);
    a.fMaskTexture = half;
    a.fMaskUniform = halfMatrix;
    // The copy shares the mask and its matrix with the first draw; only the geometry differs, at
    // the same place.
    RenderData b = a;
    b.fGeometry = blue;

    Begin();
    renderer->PushMask(all, allMatrix);
    renderer->Insert(&a); // own mask on the second mask unit
    renderer->PopMask();
    renderer->Insert(&b); // the same mask on the first unit, which held the pushed one
    Finish();
    // On the left, yellow would mean that the first draw ignored its own mask, and blue that the
    // second still sampled the pushed mask, which hides nothing. On the right blue covers yellow.
    EXPECT_TRUE(Near(ReadScreen(8, 16), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadScreen(24, 16), {0, 0, 255, 255}));
}

TEST_F(RendererGL, WireframeBuildsTheWhiteVersion)
{
    Geometry* quad = Own(NewQuad(kAlloc, 8, 8, 56, 56, 255, 0, 0, 255));
    // Set before the frame is recorded, so that the draw picks the wireframe version of its
    // program.
    renderer->SetWireframeEnabled(true);
    Begin();
    RenderData rd = Colored(quad);
    renderer->Insert(&rd);
    Finish();
    auto* program = static_cast<GLProgram*>(ColorProgram()->GetGPUResource());
    GLuint name = program->GetName(Program::kWireframe);
    ASSERT_NE(0u, name);
    GLint linked = GL_FALSE;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    EXPECT_EQ(GL_TRUE, linked);
    // The ordinary version without masks was not needed, so it was not built.
    EXPECT_EQ(0u, program->GetName(0));
    // Lines are white, the inside of the quad stays clear.
    EXPECT_TRUE(Near(ReadScreen(20, 20), {0, 0, 0, 255}));
    bool white = false;
    // The quad's edge lies at y = 8, on a border between pixel rows, and line rasterisation may
    // pick a neighbouring row. Any white pixel in rows 6 to 10 is accepted.
    for (int y = 6; y <= 10 && !white; ++y) {
        Pixel p = ReadScreen(32, y);
        white = p.r == 255 && p.g == 255 && p.b == 255;
    }
    EXPECT_TRUE(white);
}

// Counts the uniform uploads recorded before each of three draws that go from the colour program
// to the textured one and back. The return to the first program should upload only what has
// changed since that program last drew.
TEST_F(RendererGL, UploadsAreSkippedWhenAProgramHoldsTheValues)
{
    Geometry* q1 = Own(NewQuad(kAlloc, 0, 0, 16, 64, 255, 0, 0, 255));
    Geometry* q2 = Own(NewQuad(kAlloc, 16, 0, 32, 64));
    Geometry* q3 = Own(NewQuad(kAlloc, 32, 0, 48, 64, 0, 0, 255, 255));
    auto* white = Own(new TextureBitmap(kAlloc, 1, 1, Texture::kRGBA, Texture::kNearest));
    memset(white->WriteAccess(), 255, 4);

    Begin();
    RenderData a = Colored(q1), b = Textured(q2, white), c = Colored(q3);
    renderer->Insert(&a);
    renderer->Insert(&b);
    renderer->Insert(&c);
    // The frame is closed and swapped but not yet rendered, so its commands can be read from the
    // front buffer first.
    renderer->EndFrame();
    renderer->Swap();

    Array<U32> ops(kAlloc);
    static_cast<GLCommandBuffer*>(renderer->GetFrontCommandBuffer())->GetOpcodes(ops);
    std::vector<int> uploads;
    // Uploads seen since the last draw. Each draw command stores the count and starts it again, so
    // uploads[i] belongs to draw i.
    int n = 0;
    for (S32 i = 0; i < ops.Length(); ++i) {
        if (vextest::IsUniformUpload(ops[i])) {
            ++n;
        } else if (ops[i] == GLCommandBuffer::kCommandDraw || ops[i] == GLCommandBuffer::kCommandDrawTriangleBatch
                   || ops[i] == GLCommandBuffer::kCommandDrawQuadBatch
                   || ops[i] == GLCommandBuffer::kCommandDrawCompactQuadBatch) {
            uploads.push_back(n);
            n = 0;
        }
    }
    // The colour program gets view-projection, times and content scale; the
    // textured one also the texel size; the colour program again gets only the
    // texel size bound after its first draw.
    EXPECT_EQ((std::vector<int>{4, 5, 1}), uploads);

    renderer->Render();
    EXPECT_TRUE(Near(ReadScreen(8, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadScreen(24, 32), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(ReadScreen(40, 32), {0, 0, 255, 255}));
    // The quads end at x = 48, so this pixel still has the clear colour.
    EXPECT_TRUE(Near(ReadScreen(56, 32), {0, 0, 0, 255}));
}

// A relink loses a GL program's uniform values. The test checks that the renderer's record of what
// the program holds is dropped too, even when an old stamp in a reused command buffer would look
// up to date.
TEST_F(RendererGL, RelinkedProgramGetsItsValuesAgain)
{
    Geometry* quad = Own(NewQuad(kAlloc, 0, 0, 64, 64, 255, 0, 0, 255));
    // The fixture's own factory: its colour program's source may change.
    Program* program = ColorProgram();
    RenderData rd = Colored(quad);
    rd.fProgram = program;

    Begin(); // frame 1 records into one buffer
    renderer->Insert(&rd);
    Finish();
    EXPECT_TRUE(Near(ReadScreen(32, 32), {255, 0, 0, 255}));
    auto* object = static_cast<GLProgram*>(program->GetGPUResource());
    // A stamp other than zero means that this uniform was uploaded to the version without masks.
    EXPECT_NE(0u, object->GetUniformTimestamp(0, 0));

    // Frame 2 (the other buffer) changes the kernel: Swap relinks the program.
    std::string fragment = program->GetFragmentShaderSource();
    // Everything before the last definition of the kernel is kept and a new kernel is appended.
    // Swapping red and blue makes the red quad come out blue, so the pixel tells which source was
    // linked.
    fragment = fragment.substr(0, fragment.rfind("P_COLOR vec4 FragmentKernel"))
        + "P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord ) { return v_ColorScale.bgra; }\n";
    program->SetFragmentShaderSource(fragment.c_str());
    // Marks the program as changed, so the next Swap picks up the new source.
    program->Invalidate();
    Begin();
    // Nothing is drawn in this frame, so no uniform is sent after the relink and the stamp must
    // read zero.
    Finish();
    EXPECT_EQ(0u, object->GetUniformTimestamp(0, 0));

    // Frame 3 records into the first buffer again without a new frustum: its
    // view-projection slot still carries frame 1's stamp, which the relinked
    // program no longer holds.
    renderer->BeginFrame(1.0f, 0.016f, 1.0f, 1.0f);
    renderer->SetFrameBufferObject(nullptr);
    // Only the viewport is set. Begin would call SetOrtho and supply a new view-projection, which
    // would hide the case under test.
    renderer->SetViewport(0, 0, 64, 64);
    renderer->Clear(0, 0, 0, 1);
    renderer->Insert(&rd);
    Finish();
    // Blue needs both the new kernel and a view-projection that was uploaded again; without the
    // matrix the quad would not cover the screen as intended.
    EXPECT_TRUE(Near(ReadScreen(32, 32), {0, 0, 255, 255}));
    owned.clear();
}

// A width of three gives rows of 3 bytes for kAlpha and 9 for kRGB, neither a multiple of GL's
// default unpack alignment of 4. Rows read with the wrong stride would shift the second row's
// colours.
TEST_F(RendererGL, TextureFormatsUploadWithOddWidths)
{
    // 3 x 2 texels; texel (i, j) = colours[j * 3 + i].
    const U8 colours[6][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}, {130, 140, 150},
        {160, 170, 180}};
    const Texture::Format formats[] = {Texture::kAlpha, Texture::kRGB, Texture::kRGBA, Texture::kARGB,
        Texture::kRGBAOrdered, Texture::kBGRA};
    for (Texture::Format format : formats) {
        U32 bpp = Texture::SizeOfFormat(format);
        auto* texture = Own(new TextureBitmap(kAlloc, 3, 2, format, Texture::kNearest));
        U8* p = texture->WriteAccess();
        // Texels are packed without padding between the rows, so one pointer can step through all
        // six.
        for (int t = 0; t < 6; ++t, p += bpp) {
            const U8* c = colours[t];
            // Writes the same colour in the byte order of each format, with an opaque alpha where
            // the format has one. The default case serves kRGBA and kRGBAOrdered.
            switch (format) {
            case Texture::kAlpha: p[0] = c[0]; break;
            case Texture::kRGB: p[0] = c[0]; p[1] = c[1]; p[2] = c[2]; break;
            case Texture::kARGB: p[0] = 255; p[1] = c[0]; p[2] = c[1]; p[3] = c[2]; break;
            case Texture::kBGRA: p[0] = c[2]; p[1] = c[1]; p[2] = c[0]; p[3] = 255; break;
            default: p[0] = c[0]; p[1] = c[1]; p[2] = c[2]; p[3] = 255; break;
            }
        }
        // Each texel covers 10 x 10 pixels and is read near its middle: texel (2, 1) is
        // colours[5], read at (25, 15), which is (160, 170, 180).
        Geometry* quad = Own(NewQuad(kAlloc, 0, 0, 30, 20));
        Begin();
        RenderData rd = Textured(quad, texture);
        renderer->Insert(&rd);
        Finish();
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 3; ++i) {
                const U8* c = colours[j * 3 + i];
                Pixel actual = ReadScreen(5 + 10 * i, 5 + 10 * j);
                if (format == Texture::kAlpha) {
                    // One byte, read as red by the shaders.
                    EXPECT_NEAR(c[0], actual.r, 1) << "format " << format << " texel " << i << "," << j;
                    EXPECT_EQ(255, actual.a);
                } else {
                    EXPECT_TRUE(Near(actual, {c[0], c[1], c[2], 255}))
                        << "format " << format << " texel " << i << "," << j;
                }
            }
        }
        auto* object = static_cast<GLTexture*>(texture->GetGPUResource());
        // Holds for the one-byte format too, whose value the shaders read from red.
        EXPECT_NE(GLenum(GL_ALPHA), object->GetCachedFormat()) << "format " << format;
    }
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(4, alignment); // restored after each upload
}

TEST_F(RendererGL, TextureUpdatesUseSubImagesUntilTheSizeChanges)
{
    auto* texture = Own(new TextureBitmap(kAlloc, 1, 1, Texture::kRGBA, Texture::kNearest));
    // memcpy with a length is needed because the literal contains zero bytes, at which a string
    // copy would stop. The four bytes are opaque red.
    memcpy(texture->WriteAccess(), "\xff\x00\x00\xff", 4);
    Geometry* quad = Own(NewQuad(kAlloc, 0, 0, 64, 64));
    RenderData rd = Textured(quad, texture);
    Begin();
    renderer->Insert(&rd);
    Finish();
    EXPECT_TRUE(Near(ReadScreen(32, 32), {255, 0, 0, 255}));
    memcpy(texture->WriteAccess(), "\x00\xff\x00\xff", 4);
    // Tells the renderer that the texels were written to. The size is unchanged, so the texture
    // object from the first frame can take the new data.
    texture->Invalidate();
    Begin();
    renderer->Insert(&rd);
    Finish();
    EXPECT_TRUE(Near(ReadScreen(32, 32), {0, 255, 0, 255}));
}

// Blends one translucent colour over a known clear colour with each mode and compares the result
// with the mode's formula worked out on the CPU. An offscreen target is used so that destination
// alpha is stored as well.
TEST_F(RendererGL, PremultipliedBlendTable)
{
    auto* canvas = Own(new TextureVolatile(kAlloc, 8, 8, Texture::kRGBA, Texture::kNearest,
        Texture::kClampToEdgeWrap, Texture::kClampToEdgeWrap));
    auto* fbo = Own(new FrameBufferObject(kAlloc, canvas));
    const float dst[4] = {128 / 255.0f, 64 / 255.0f, 192 / 255.0f, 1.0f};
    const U8 srcBytes[4] = {64, 128, 32, 128}; // premultiplied, alpha about 0.5
    float s[4], d[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = srcBytes[i] / 255.0f;
        d[i] = dst[i];
    }
    Geometry* quad = Own(NewQuad(kAlloc, 0, 0, 8, 8, srcBytes[0], srcBytes[1], srcBytes[2], srcBytes[3]));

    // The formula is applied to one channel at a time: s and d are that channel's source and
    // destination, sa and da the two alphas, and alpha is true for the fourth channel. Only
    // multiply treats that channel differently.
    struct Case {
        const char* name;
        float (*blend)(float s, float d, float sa, float da, bool alpha);
    } cases[] = {
        {"normal", [](float s, float d, float sa, float, bool) { return s + d * (1 - sa); }},
        {"add", [](float s, float d, float, float, bool) { return std::min(1.0f, s + d); }},
        {"screen", [](float s, float d, float, float, bool) { return s + d * (1 - s); }},
        {"multiply", [](float s, float d, float sa, float da, bool alpha) {
             return alpha ? s * da + d * (1 - sa) : s * d + d * (1 - sa);
         }},
    };
    for (const auto& c : cases) {
        renderer->BeginFrame(0.0f, 0.0f, 1.0f, 1.0f);
        renderer->SetFrameBufferObject(fbo);
        vextest::SetOrtho(*renderer, 8, 8);
        // The clear supplies the destination colour, and is repeated for each mode so that the
        // previous result does not leak into the next.
        renderer->Clear(dst[0], dst[1], dst[2], dst[3]);
        RenderData rd = Colored(quad);
        // The flag says that the source is premultiplied, as srcBytes is.
        rd.fBlendMode = BlendMode(RenderTypes::BlendTypeForString(c.name), true);
        renderer->Insert(&rd);
        Finish();
        Pixel expected;
        int* channels[4] = {&expected.r, &expected.g, &expected.b, &expected.a};
        for (int i = 0; i < 4; ++i) {
            // For red, with s = 64/255, d = 128/255 and sa = 128/255, normal gives 128, add 192,
            // screen 160 and multiply 96 after rounding.
            float v = c.blend(s[i], d[i], s[3], d[3], i == 3);
            *channels[i] = int(lroundf(std::min(1.0f, std::max(0.0f, v)) * 255.0f));
        }
        // The tolerance is 2 because the 8-bit target rounds the clear colour and the blended
        // result separately.
        EXPECT_TRUE(Near(ReadTarget(fbo, 4, 4), expected, 2)) << c.name;
    }
}

TEST_F(RendererGL, StripsWithTheSameStateDrawInOneCall)
{
    Geometry* red = Own(NewQuad(kAlloc, 0, 0, 20, 64, 255, 0, 0, 255));
    Geometry* green = Own(NewQuad(kAlloc, 30, 0, 50, 64, 0, 255, 0, 255));
    Begin();
    RenderData a = Colored(red), b = Colored(green);
    renderer->Insert(&a);
    renderer->Insert(&b);
    Finish();
    const Renderer::Statistics& stats = renderer->GetFrameStatistics();
    // Two quads of two triangles each in a single call, with one program bind and one geometry
    // bind for both.
    EXPECT_EQ(1u, stats.fDrawCallCount);
    EXPECT_EQ(4u, stats.fTriangleCount);
    EXPECT_EQ(1u, stats.fProgramBindCount);
    EXPECT_EQ(1u, stats.fGeometryBindCount);
    EXPECT_TRUE(Near(ReadScreen(10, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadScreen(25, 32), {0, 0, 0, 255})); // nothing joins the two quads
    EXPECT_TRUE(Near(ReadScreen(40, 32), {0, 255, 0, 255}));

    // A blend change between them breaks the batch.
    Begin();
    // Additive blending over the black clear leaves green as it is, so the pixels stay the same
    // and only the number of draws changes.
    b.fBlendMode = BlendMode(RenderTypes::kAdditive, true);
    renderer->Insert(&a);
    renderer->Insert(&b);
    Finish();
    EXPECT_EQ(2u, renderer->GetFrameStatistics().fDrawCallCount);
    EXPECT_TRUE(Near(ReadScreen(10, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadScreen(40, 32), {0, 255, 0, 255}));
}

// Reads the recorded draw commands as well as the pixels, because a wrong first vertex or count
// could still give a plausible picture.
TEST_F(RendererGL, QuadsAroundALongerStripKeepTheirPlacesInTheBatch)
{
    // Quads are batched four vertices each; a five-vertex strip is a triangle
    // list (nine vertices).
    Geometry* red = Own(NewQuad(kAlloc, 0, 0, 16, 64, 255, 0, 0, 255));
    Geometry* strip = Own(NewFiveVertexStrip(16, 0, 32, 64, 0, 255, 0, 255));
    Geometry* blue = Own(NewQuad(kAlloc, 40, 0, 48, 64, 0, 0, 255, 255));
    Geometry* white = Own(NewQuad(kAlloc, 48, 0, 56, 64));
    RenderData a = Colored(red), b = Colored(strip), c = Colored(blue), d = Colored(white);
    const U32 quads = GLCommandBuffer::kCommandDrawQuadBatch, list = GLCommandBuffer::kCommandDrawTriangleBatch;
    // Lists the quad and triangle-list draws of the front buffer as opcode, first vertex and
    // vertex count. To be called between Swap and Render, or at least before the next frame
    // replaces the buffer.
    auto draws = [&]() {
        Array<U32> ops(kAlloc), offsets(kAlloc);
        auto* stream = static_cast<GLCommandBuffer*>(renderer->GetFrontCommandBuffer());
        stream->GetOpcodes(ops, &offsets);
        std::vector<std::vector<U32>> result;
        for (S32 i = 0; i < ops.Length(); ++i) {
            if (ops[i] == quads || ops[i] == list) {
                U32 words[2];
                // The opcode takes the first four bytes of a command and the two words after it
                // are copied out; memcpy avoids any demand on alignment.
                memcpy(words, stream->GetBuffer() + offsets[i] + 4, 8);
                result.push_back({ops[i], words[0], words[1]});
            }
        }
        return result;
    };
    auto expectPixels = [&](const char* what) {
        EXPECT_TRUE(Near(ReadScreen(8, 32), {255, 0, 0, 255})) << what;
        EXPECT_TRUE(Near(ReadScreen(20, 32), {0, 255, 0, 255})) << what;
        // Lies in the lone triangle of the strip's right half, close to the bottom, where the
        // triangle is widest.
        EXPECT_TRUE(Near(ReadScreen(26, 8), {0, 255, 0, 255})) << what;
        EXPECT_TRUE(Near(ReadScreen(36, 32), {0, 0, 0, 255})) << what;
        EXPECT_TRUE(Near(ReadScreen(44, 32), {0, 0, 255, 255})) << what;
        EXPECT_TRUE(Near(ReadScreen(52, 32), {255, 255, 255, 255})) << what;
    };

    // Another blend mode on the strip: three draws in one geometry, the
    // second run of quads starting on the next multiple of four.
    b.fBlendMode = BlendMode(RenderTypes::kAdditive, true);
    Begin();
    renderer->Insert(&a);
    renderer->Insert(&b);
    renderer->Insert(&c);
    renderer->Insert(&d);
    renderer->EndFrame();
    renderer->Swap();
    // The strip's nine list vertices follow the first four, ending at 13, and the next multiple of
    // four is 16. The last two quads share a draw of 8 vertices. Triangles: 2 + 3 + 2 + 2 = 9.
    EXPECT_EQ((std::vector<std::vector<U32>>{{quads, 0, 4}, {list, 4, 9}, {quads, 16, 8}}), draws());
    EXPECT_EQ(9u, renderer->GetFrameStatistics().fTriangleCount);
    renderer->Render();
    expectPixels("three draws");

    // One state: the strip turns the quad before it into a triangle list and
    // the quads after it join the list, one draw.
    b.fBlendMode = a.fBlendMode;
    Begin();
    renderer->Insert(&a);
    renderer->Insert(&b);
    renderer->Insert(&c);
    renderer->Insert(&d);
    renderer->EndFrame();
    renderer->Swap();
    // As a triangle list a quad takes six vertices and the strip nine, so 6 + 9 + 6 + 6 = 27.
    EXPECT_EQ((std::vector<std::vector<U32>>{{list, 0, 27}}), draws());
    EXPECT_EQ(9u, renderer->GetFrameStatistics().fTriangleCount);
    renderer->Render();
    expectPixels("one draw");
}

// Draws the same frames with compact and with full vertices by switching the program's flag, and
// compares the images byte for byte.
TEST_F(RendererGL, QuadsOfTheDefaultProgramAreBatchedCompactWithTheSamePixels)
{
    // 2 x 2 texels under three tinted quads (a fraction of the texture each,
    // so texture coordinates matter), and a textured five-vertex strip.
    auto* texture = Own(new TextureBitmap(kAlloc, 2, 2, Texture::kRGBA, Texture::kLinear));
    const U8 texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    memcpy(texture->WriteAccess(), texels, sizeof(texels));
    Geometry* quads[3] = {Own(NewQuad(kAlloc, 0, 0, 20, 64, 255, 255, 255, 255)),
        Own(NewQuad(kAlloc, 20, 0, 40, 64, 255, 128, 64, 255)), Own(NewQuad(kAlloc, 40, 3, 61, 50, 90, 200, 255, 200))};
    for (int q = 0; q < 3; ++q) {
        Geometry::Vertex* v = quads[q]->GetVertexData();
        for (int i = 0; i < 4; ++i) {
            // Vertices 0 and 1 share the left edge and vertices 2 and 3 the right one. Quad 2, for
            // example, spans u 0.6 to 0.9 and v 0.2 to 0.7, so an error in packing the coordinates
            // would change its colours.
            v[i].u = 0.1f + 0.25f * q + 0.3f * (i / 2);
            v[i].v = 0.2f + 0.5f * (i % 2);
        }
    }
    Geometry* strip = Own(NewFiveVertexStrip(0, 50, 60, 64, 0, 255, 255, 255));
    const U32 compact = GLCommandBuffer::kCommandDrawCompactQuadBatch, full = GLCommandBuffer::kCommandDrawQuadBatch,
              list = GLCommandBuffer::kCommandDrawTriangleBatch;
    auto draws = [&]() {
        Array<U32> ops(kAlloc), offsets(kAlloc);
        auto* stream = static_cast<GLCommandBuffer*>(renderer->GetFrontCommandBuffer());
        stream->GetOpcodes(ops, &offsets);
        std::vector<std::vector<U32>> result;
        for (S32 i = 0; i < ops.Length(); ++i) {
            if (ops[i] == compact || ops[i] == full || ops[i] == list) {
                U32 words[2];
                memcpy(words, stream->GetBuffer() + offsets[i] + 4, 8);
                result.push_back({ops[i], words[0], words[1]});
            }
        }
        return result;
    };
    // Records the frame, lists its draws while it is swapped but not rendered, then renders it, so
    // screen() called afterwards reads this frame.
    auto frame = [&](bool withStrip) {
        Begin();
        for (Geometry* quad : quads) {
            // The render data ends with each pass of the loop, well before EndFrame, so Insert has
            // to take what it needs from it during the call.
            RenderData d = Textured(quad, texture);
            renderer->Insert(&d);
        }
        if (withStrip) {
            RenderData d = Textured(strip, texture);
            renderer->Insert(&d);
        }
        renderer->EndFrame();
        renderer->Swap();
        auto result = draws();
        renderer->Render();
        return result;
    };
    auto screen = [&]() {
        std::vector<U8> pixels(64 * 64 * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };

    Program* program = DefaultProgram();
    // The compact path is tested only if the program starts with it enabled; otherwise the first
    // expectation would be meaningless.
    ASSERT_TRUE(program->ReadsCompactVertices());
    EXPECT_EQ((std::vector<std::vector<U32>>{{compact, 0, 12}}), frame(false));
    EXPECT_EQ(6u, renderer->GetFrameStatistics().fTriangleCount);
    const std::vector<U8> compactPixels = screen();
    // Each quad drew something of its own: not the clear colour.
    for (int x : {10, 30, 50}) {
        const U8* p = &compactPixels[size_t(32 * 64 + x) * 4];
        EXPECT_GT(p[0] + p[1] + p[2], 0) << "x " << x;
    }
    // Only the vertex layout changes: the same 12 vertices must now be recorded under the full
    // opcode.
    program->SetReadsCompactVertices(false);
    EXPECT_EQ((std::vector<std::vector<U32>>{{full, 0, 12}}), frame(false));
    const std::vector<U8> fullPixels = screen();
    EXPECT_TRUE(compactPixels == fullPixels) << "compact and full vertices draw different pixels";

    // The strip joins the run: the compact quads become a triangle list of
    // full vertices, one draw, the same pixels as from full vertices.
    EXPECT_EQ((std::vector<std::vector<U32>>{{list, 0, 27}}), frame(true));
    const std::vector<U8> fullWithStrip = screen();
    program->SetReadsCompactVertices(true);
    EXPECT_EQ((std::vector<std::vector<U32>>{{list, 0, 27}}), frame(true));
    EXPECT_TRUE(screen() == fullWithStrip) << "an expanded compact run draws different pixels";
    EXPECT_EQ(9u, renderer->GetFrameStatistics().fTriangleCount);
}

TEST_F(RendererGL, FrameQuadsAreBatchedAsFrameVerticesWithTheSamePixels)
{
    // Four frames of two texels side by side (8 x 2 texels, linear): each
    // quad samples a texel past its frame on every side, so only the clamp
    // to the box its user data carry (in 65536ths) keeps its frame's colour.
    auto* texture = Own(new TextureBitmap(kAlloc, 8, 2, Texture::kRGBA, Texture::kLinear));
    static const U8 kColors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int i = 0; i < 16; ++i) {
        // i % 8 is the column and two columns share a colour: texel 11 is column 3 of the second
        // row and takes kColors[1], green.
        memcpy(texture->WriteAccess() + 4 * i, kColors[i % 8 / 2], 4);
    }
    Program* program = factory->GetFrameShader()->GetResource()->GetProgram(ShaderResource::kDefault);
    ASSERT_EQ(Program::kFrameVertices, program->GetVertexFormat());
    // Frame f over x0..x1 (frame -1: the whole texture, whose box of 65536
    // does not fit 16 bits), tinted.
    auto frameQuad = [&](float x0, float y0, float x1, float y1, int f, U8 tint) {
        Geometry* quad = Own(NewQuad(kAlloc, x0, y0, x1, y1, 255, tint, 255, 255));
        // The box runs between the centres of the frame's outer texels, where linear filtering
        // mixes in no neighbour. Frame 1 covers columns 2 and 3, so its box is 2.5 / 8 to 3.5 / 8,
        // that is 0.3125 to 0.4375.
        const float box[4] = {f < 0 ? 0.0f : (2 * f + 0.5f) / 8, f < 0 ? 0.0f : 0.25f,
            f < 0 ? 1.0f : (2 * f + 1.5f) / 8, f < 0 ? 1.0f : 0.75f};
        Geometry::Vertex* v = quad->GetVertexData();
        for (int i = 0; i < 4; ++i) {
            // Frame 1 spans u 2/8 to 4/8, while its quad runs from 1/8 to 5/8 and would show red
            // and blue at its sides without the clamp.
            v[i].u = (2.0f * float(f < 0 ? 0 : f) - 1.0f + 4.0f * float(i / 2)) / 8;
            v[i].v = (3.0f * float(i % 2) - 0.5f) / 2;
            v[i].ux = box[0] * 65536;
            v[i].uy = box[1] * 65536;
            // For the whole texture this is 65536, one more than the largest 16-bit value, so that
            // quad cannot use the packed layout.
            v[i].uz = box[2] * 65536;
            v[i].uw = box[3] * 65536;
        }
        return quad;
    };
    Geometry* quads[5] = {frameQuad(1, 2, 13.5f, 30, 0, 255), frameQuad(14.25f, 2, 27, 30.5f, 1, 200),
        frameQuad(28, 1.5f, 40, 29, 2, 120), frameQuad(41, 2, 52, 30, -1, 255), frameQuad(53, 2.7f, 63, 31, 3, 90)};
    // A five-vertex strip of frame 1 below them.
    Geometry* strip = Own(NewFiveVertexStrip(0, 34, 60, 62, 255, 255, 255, 255));
    // Position of each strip vertex as a fraction across and along the strip, in the order
    // NewFiveVertexStrip gives them. The texture coordinates follow from these and the box is that
    // of frame 1.
    static const float kAlong[5] = {0, 0, 0.5f, 0.5f, 1}, kDown[5] = {0, 1, 0, 1, 0};
    for (int i = 0; i < 5; ++i) {
        Geometry::Vertex& v = strip->GetVertexData()[i];
        v.u = (1.0f + 4.0f * kAlong[i]) / 8;
        v.v = (3.0f * kDown[i] - 0.5f) / 2;
        v.ux = 0.3125f * 65536;
        v.uy = 0.25f * 65536;
        v.uz = 0.4375f * 65536;
        v.uw = 0.75f * 65536;
    }
    const U32 frameOp = GLCommandBuffer::kCommandDrawFrameQuadBatch, full = GLCommandBuffer::kCommandDrawQuadBatch,
              list = GLCommandBuffer::kCommandDrawTriangleBatch;
    // Quads 1 and 4 go in as the display's moved quads do (positions through
    // a matrix, the general insertion when they do not join the run).
    auto frame = [&](int count, bool withStrip, std::vector<std::vector<U32>>& draws) {
        Begin();
        // Moves by 5 in x and -3 in y. The positions passed below are moved the other way first,
        // so the quad lands where its own vertices are and both ways of inserting must give the
        // same picture.
        const Matrix shift(1, 0, 5, 0, 1, -3);
        for (int q = 0; q < count; ++q) {
            RenderData d;
            d.fGeometry = quads[q];
            d.fProgram = program;
            d.fFillTexture0 = texture;
            Vertex2 positions[4];
            for (int i = 0; i < 4; ++i) {
                positions[i] = {quads[q]->GetVertexData()[i].x - 5, quads[q]->GetVertexData()[i].y + 3};
            }
            // True for quads 1 and 4, which try InsertMovedQuad first. If it returns false nothing
            // was added, and the quad goes in through Insert.
            if (q % 3 != 1 || !renderer->InsertMovedQuad(&d, shift, positions)) {
                renderer->Insert(&d);
            }
        }
        if (withStrip) {
            RenderData d;
            d.fGeometry = strip;
            d.fProgram = program;
            d.fFillTexture0 = texture;
            renderer->Insert(&d);
        }
        renderer->EndFrame();
        renderer->Swap();
        Array<U32> ops(kAlloc), offsets(kAlloc);
        auto* stream = static_cast<GLCommandBuffer*>(renderer->GetFrontCommandBuffer());
        stream->GetOpcodes(ops, &offsets);
        draws.clear();
        for (S32 i = 0; i < ops.Length(); ++i) {
            // Accepts the whole range of draw opcodes, so a draw of an unexpected kind also shows
            // up in the list and fails the comparison.
            if (ops[i] >= GLCommandBuffer::kCommandDraw && ops[i] < GLCommandBuffer::kNumCommands) {
                U32 words[2];
                memcpy(words, stream->GetBuffer() + offsets[i] + 4, 8);
                draws.push_back({ops[i], words[0], words[1]});
            }
        }
        return RenderInPieces(0);
    };

    // Three frame quads in 28 bytes a vertex (8 slots of 44); the quad whose
    // box does not fit starts a run of full vertices, which the last joins.
    std::vector<std::vector<U32>> draws;
    const std::vector<U8> packed = frame(5, false, draws);
    // Twelve vertices of 28 bytes are 336 bytes, which reach into the eighth slot of 44, so the
    // full vertices start at 8. The last two quads share that second run.
    EXPECT_EQ((std::vector<std::vector<U32>>{{frameOp, 0, 12}, {full, 8, 8}}), draws);
    auto at = [](const std::vector<U8>& pixels, int x, int y) {
        const U8* p = &pixels[size_t(y * 64 + x) * 4];
        return Pixel{p[0], p[1], p[2], p[3]};
    };
    // The quads' edge columns show only their own frame.
    EXPECT_TRUE(Near(at(packed, 1, 16), Pixel{255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(at(packed, 26, 16), Pixel{0, 200, 0, 255}, 0));
    EXPECT_TRUE(Near(at(packed, 28, 16), Pixel{0, 0, 255, 255}, 0));
    program->SetVertexFormat(Program::kFullVertices);
    // The call also refills draws, which the next line then checks: with full vertices the five
    // quads make one run of 20.
    EXPECT_TRUE(packed == frame(5, false, draws)) << "frame and full vertices draw different pixels";
    EXPECT_EQ((std::vector<std::vector<U32>>{{full, 0, 20}}), draws);

    // A strip joining the run of frame quads turns it into a triangle list of
    // full vertices that keep their boxes.
    const std::vector<U8> fullWithStrip = frame(3, true, draws);
    // Back to the packed layout, so the same scene now starts as frame vertices and has to be
    // expanded when the strip arrives.
    program->SetVertexFormat(Program::kFrameVertices);
    EXPECT_TRUE(fullWithStrip == frame(3, true, draws)) << "an expanded run of frame quads draws different pixels";
    EXPECT_EQ((std::vector<std::vector<U32>>{{list, 0, 27}}), draws);
    EXPECT_TRUE(Near(at(fullWithStrip, 30, 48), Pixel{0, 255, 0, 255}, 0)) << "the strip shows its frame only";
}

TEST_F(RendererGL, BatchesFlushedInPiecesDrawTheSamePixels)
{
    // Overlapping translucent quads and five-vertex strips (batched as
    // triangle lists) of one state: drawn whole, and in pieces of a few
    // vertices with a flush after each, they must give the same image.
    std::vector<Geometry*> quads, strips;
    for (int i = 0; i < 300; ++i) {
        // x and y stay below 56, so quads of 8 units fit on the screen. With 300 of them many
        // overlap, and since they are translucent a piece that is lost, repeated or out of order
        // changes the image.
        const float x = float(i * 7 % 56), y = float(i * 13 % 56);
        quads.push_back(Own(NewQuad(kAlloc, x, y, x + 8, y + 8, U8(i * 37), U8(255 - i), U8(i * 11), 128)));
        strips.push_back(Own(NewFiveVertexStrip(y, x, y + 8, x + 6, U8(i * 5), U8(i * 3), 200, 96)));
    }
    auto draw = [&](const std::vector<Geometry*>& geometries, U32 interval) {
        std::vector<RenderData> data;
        for (Geometry* g : geometries) {
            // All render data are collected before the first Insert, so their addresses no longer
            // move when the loop below passes them on.
            data.push_back(Colored(g));
        }
        Begin();
        for (RenderData& rd : data) {
            renderer->Insert(&rd);
        }
        renderer->EndFrame();
        renderer->Swap();
        return RenderInPieces(interval);
    };
    for (const auto* geometries : {&quads, &strips}) {
        const std::vector<uint8_t> whole = draw(*geometries, 0);
        // 1 is less than one primitive, 12 divides evenly into quads and triangles, and 13 does
        // neither, so pieces have to end on whole primitives whatever the interval says.
        for (U32 interval : {1u, 12u, 13u, 100u}) {
            EXPECT_TRUE(whole == draw(*geometries, interval))
                << (geometries == &quads ? "quads" : "strips") << " in pieces of " << interval;
        }
        // The first quad or strip starts at (0, 0), so the corner pixel has colour. This rules out
        // a comparison of empty images.
        EXPECT_NE(whole[0] + whole[1] + whole[2], 0) << "the scene covers the corner";
    }
}

// A triangle list of n turned, tinted quads over the 64 x 64 screen, six
// vertices a quad in the order (bottom-left, top-right, top-left,
// bottom-left, bottom-right, top-right), flagged as a quad list or not.
Geometry* NewQuadList(U32 n, U32 seed, bool flagged)
{
    Geometry* list = new Geometry(kAlloc, Geometry::kTriangles, 6 * n, 0, false);
    static const float kUV[6][2] = {{0, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Index into corners for each of the six vertices. Corners 2 and 1 occur twice with the same
    // position, texture coordinates and colour, which is what lets a flagged list be stored as
    // four vertices a quad.
    static const int kCorner[6] = {2, 1, 0, 2, 3, 1};
    Geometry::Vertex* v = list->GetVertexData();
    for (U32 q = 0; q < n; ++q) {
        // A repeatable spread of values from the quad's index: lists made with the same n and seed
        // are identical except for the flag, so their images can be compared.
        const U32 k = q * 7919u + seed;
        const float cx = float(k % 61), cy = float(k / 61 % 61), h = 1.5f + float(k % 5), turn = 0.1f * float(k % 13);
        // The half side h, turned by the angle. With turn 0 this gives ax = h and ay = 0, a square
        // from cx - h to cx + h.
        const float ax = h * std::cos(turn), ay = h * std::sin(turn);
        // Top-left, top-right, bottom-left, bottom-right.
        const float corners[4][2] = {{cx - ax + ay, cy - ay - ax}, {cx + ax + ay, cy + ay - ax},
            {cx - ax - ay, cy - ay + ax}, {cx + ax - ay, cy + ay + ax}};
        for (int i = 0; i < 6; ++i, ++v) {
            v->Zero();
            v->x = corners[kCorner[i]][0];
            v->y = corners[kCorner[i]][1];
            v->u = kUV[i][0];
            v->v = kUV[i][1];
            v->q = 1.0f;
            v->rs = U8(k * 37);
            v->gs = U8(255 - k % 200);
            v->bs = U8(k * 11);
            // Alpha between 40 and 219, so later quads let earlier ones show through and a change
            // of order becomes visible.
            v->as = U8(40 + k % 180);
        }
    }
    list->SetVerticesUsed(6 * n);
    // The flag is a promise about the vertex order above; the vertices themselves are the same
    // either way.
    list->SetQuadList(flagged);
    return list;
}

TEST_F(RendererGL, QuadListsAreBatchedAsCompactQuadsWithTheSamePixels)
{
    auto* texture = Own(new TextureBitmap(kAlloc, 2, 2, Texture::kRGBA, Texture::kLinear));
    const U8 texels[16] = {255, 0, 0, 255, 0, 255, 0, 200, 0, 0, 255, 128, 255, 255, 255, 255};
    memcpy(texture->WriteAccess(), texels, sizeof(texels));
    // 17000 quads take more vertices than 16-bit indices reach, even as four
    // a quad; the translucent quads' order shows in the image.
    Geometry* big = Own(NewQuadList(17000, 3, true));
    Geometry* bigPlain = Own(NewQuadList(17000, 3, false));
    Geometry* small = Own(NewQuadList(40, 11, true));
    Geometry* smallPlain = Own(NewQuadList(40, 11, false));
    Geometry* strip = Own(NewFiveVertexStrip(0, 20, 60, 40, 0, 255, 255, 160));
    const U32 quadList = GLCommandBuffer::kCommandDrawCompactQuadList;
    // Renders the geometries in order with one state and returns the pixels. Draws are appended to
    // the given vector, so callers clear it between frames; null skips the listing.
    auto frame = [&](std::vector<Geometry*> geometries, U32 interval, std::vector<std::vector<U32>>* draws) {
        Begin();
        for (Geometry* g : geometries) {
            RenderData d = Textured(g, texture);
            renderer->Insert(&d);
        }
        renderer->EndFrame();
        renderer->Swap();
        auto* stream = static_cast<GLCommandBuffer*>(renderer->GetFrontCommandBuffer());
        if (draws) {
            Array<U32> ops(kAlloc), offsets(kAlloc);
            stream->GetOpcodes(ops, &offsets);
            for (S32 i = 0; i < ops.Length(); ++i) {
                if (ops[i] >= GLCommandBuffer::kCommandDraw && ops[i] < GLCommandBuffer::kNumCommands) {
                    U32 words[2];
                    memcpy(words, stream->GetBuffer() + offsets[i] + 4, 8);
                    draws->push_back({ops[i], words[0], words[1]});
                }
            }
        }
        return RenderInPieces(interval);
    };

    // The big list: one draw of four compact vertices a quad, in pieces or
    // whole, the pixels of its six-vertex triangles.
    const std::vector<U8> reference = frame({bigPlain}, 0, nullptr);
    std::vector<std::vector<U32>> draws;
    EXPECT_TRUE(frame({big}, 0, &draws) == reference) << "whole";
    EXPECT_EQ((std::vector<std::vector<U32>>{{quadList, 0, 68000}}), draws);
    EXPECT_EQ(34000u, renderer->GetFrameStatistics().fTriangleCount);
    // 1002 is not a multiple of four while 8192 is, so both uneven and even piece sizes are
    // covered.
    for (U32 interval : {1002u, 8192u}) {
        EXPECT_TRUE(frame({big}, interval, nullptr) == reference) << "in pieces of " << interval;
    }

    // Lists of one state join one run; other triangles of that state start
    // a run of their own after it, and a list after them another.
    const std::vector<U8> mixed = frame({smallPlain, bigPlain, strip, smallPlain}, 0, nullptr);
    draws.clear();
    EXPECT_TRUE(frame({small, big, strip, small}, 0, &draws) == mixed);
    ASSERT_EQ(3u, draws.size());
    // The 40 and 17000 quads join into one run: 17040 * 4 = 68160 vertices.
    EXPECT_EQ((std::vector<U32>{quadList, 0, 68160}), draws[0]);
    EXPECT_EQ(GLCommandBuffer::kCommandDrawTriangleBatch, draws[1][0]);
    // The strip and the unflagged form are not quad lists, so the strip's nine list vertices end
    // the run; the 40 quads after it start a new one with 160 vertices.
    EXPECT_EQ(9u, draws[1][2]);
    EXPECT_EQ(quadList, draws[2][0]);
    EXPECT_EQ(160u, draws[2][2]);
    EXPECT_EQ(34000u + 80u + 3u + 80u, renderer->GetFrameStatistics().fTriangleCount);
}

// Mixes geometry that has GL buffers of its own with a batched strip, in opposite orders on the
// two targets, so each kind is drawn right after the switch or right before it and the vertex
// bindings have to be set up again.
TEST_F(RendererGL, StoredGeometryDrawsOnBothSidesOfATargetSwitch)
{
    auto* canvas = Own(new TextureVolatile(kAlloc, 64, 64, Texture::kRGBA, Texture::kNearest,
        Texture::kClampToEdgeWrap, Texture::kClampToEdgeWrap));
    auto* fbo = Own(new FrameBufferObject(kAlloc, canvas));
    Geometry* stored = Own(NewIndexedQuad(kAlloc, 0, 0, 32, 32, 0, 0, 255, 255));
    Geometry* strip = Own(NewQuad(kAlloc, 32, 32, 64, 64, 255, 0, 0, 255));
    RenderData g = Colored(stored), s = Colored(strip);

    Begin();
    renderer->Insert(&s);
    renderer->Insert(&g);
    // The canvas is 64 x 64 like the screen area, so the viewport and projection from Begin still
    // fit and only the target changes.
    renderer->SetFrameBufferObject(fbo);
    renderer->Clear(0, 0, 0, 1);
    renderer->Insert(&g);
    renderer->Insert(&s);
    Finish();
    EXPECT_TRUE(Near(ReadScreen(16, 16), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ReadScreen(48, 48), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadTarget(fbo, 16, 16), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ReadTarget(fbo, 48, 48), {255, 0, 0, 255}));
    // Confirms that the indexed quad took the path with buffers, without which the test would
    // cover only batched drawing.
    EXPECT_TRUE(static_cast<GLGeometry*>(stored->GetGPUResource())->UsesBuffers());
}

TEST_F(RendererGL, CanvasFilterAndWrapChangesReachGL)
{
    // Both sides are powers of two, which OpenGL ES 2.0 requires of a texture sampled with
    // GL_REPEAT later on.
    auto* canvas = Own(new TextureVolatile(kAlloc, 2, 1, Texture::kRGBA, Texture::kLinear,
        Texture::kClampToEdgeWrap, Texture::kClampToEdgeWrap));
    auto* fbo = Own(new FrameBufferObject(kAlloc, canvas));
    Geometry* left = Own(NewQuad(kAlloc, 0, 0, 1, 1, 255, 0, 0, 255));
    Geometry* right = Own(NewQuad(kAlloc, 1, 0, 2, 1, 0, 0, 255, 255));
    Geometry* onScreen = Own(NewQuad(kAlloc, 0, 0, 64, 64));

    auto frame = [&](bool fill) {
        renderer->BeginFrame(0.0f, 0.0f, 1.0f, 1.0f);
        // The second frame leaves the canvas alone, so its contents must survive the change of
        // filter and wrap.
        if (fill) {
            renderer->SetFrameBufferObject(fbo);
            vextest::SetOrtho(*renderer, 2, 1);
            RenderData l = Colored(left), r = Colored(right);
            renderer->Insert(&l);
            renderer->Insert(&r);
        }
        renderer->SetFrameBufferObject(nullptr);
        vextest::SetOrtho(*renderer, 64, 64);
        renderer->Clear(0, 0, 0, 1);
        RenderData t = Textured(onScreen, canvas);
        renderer->Insert(&t);
        Finish();
    };
    frame(true);
    // The middle of pixel 28 is about 0.89 texels across the canvas, between the centres at 0.5
    // and 1.5, so linear filtering gives a mix of red and blue.
    Pixel mixed = ReadScreen(28, 32);
    EXPECT_GT(mixed.r, 20);
    EXPECT_GT(mixed.b, 20);

    canvas->SetFilter(Texture::kNearest);
    canvas->SetWrapX(Texture::kRepeatWrap);
    frame(false);
    // With the nearest filter the same pixel falls wholly in texel 0, and pixel 36 in texel 1.
    EXPECT_TRUE(Near(ReadScreen(28, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadScreen(36, 32), {0, 0, 255, 255}));
    // Queried from GL directly, since wrapping does not show in a picture whose coordinates stay
    // within 0..1.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLTexture*>(canvas->GetGPUResource())->GetName());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(GL_NEAREST, value);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(GL_REPEAT, value);
    // Only the x direction was changed, so the other one has to keep its clamp.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(GL_CLAMP_TO_EDGE, value);
}

TEST_F(RendererGL, ReleasedObjectsAreMadeAgainOnNextUse)
{
    Geometry* quad = Own(NewQuad(kAlloc, 0, 0, 64, 64));
    auto* texture = Own(new TextureBitmap(kAlloc, 1, 1, Texture::kRGBA, Texture::kNearest));
    memcpy(texture->WriteAccess(), "\x00\xff\xff\xff", 4);
    RenderData rd = Textured(quad, texture);
    Begin();
    renderer->Insert(&rd);
    Finish();
    GPUResource* before = texture->GetGPUResource();
    ASSERT_NE(nullptr, before);
    // Drops the back-end objects while the CPU resources stay, which is why rd can be inserted
    // again unchanged and the texels need no new write.
    renderer->ReleaseGPUResources();
    EXPECT_EQ(nullptr, texture->GetGPUResource());
    EXPECT_EQ(nullptr, DefaultProgram()->GetGPUResource());
    Begin();
    renderer->Insert(&rd);
    Finish();
    EXPECT_NE(nullptr, texture->GetGPUResource());
    // Cyan again shows that the texels were uploaded anew into the new texture.
    EXPECT_TRUE(Near(ReadScreen(32, 32), {0, 255, 255, 255}));
}

// A stand-alone parent that supplies just a size; making it current and flushing it do nothing, as
// no GL surface is behind it.
class ParentSurface : public PlatformSurface {
public:
    ParentSurface(S32 w, S32 h) : fW(w), fH(h) {}
    void SetCurrent() const override {}
    void Flush() const override {}
    S32 Width() const override { return fW; }
    S32 Height() const override { return fH; }

private:
    S32 fW, fH;
};

TEST_F(RendererGL, OffscreenSurfaceIsBackedByAPowerOfTwoTexture)
{
    {
        // The inner scope destroys this surface before the next one is made. 3379 x 100 is not a
        // power of two in either direction.
        ParentSurface parent(3379, 100);
        PlatformOffscreenSurface surface(parent);
        ASSERT_TRUE(surface.IsValid());
        // The surface reports the size asked for, not that of its larger texture.
        EXPECT_EQ(3379, surface.Width());
        EXPECT_EQ(100, surface.Height());
        surface.SetCurrent();
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
        // Covers the whole texture rather than the reported size. 4096 and 128 are the next powers
        // of two above 3379 and 100.
        glViewport(0, 0, 4096, 128);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The farthest texel of a 4096 x 128 texture; reading it back as red shows that the
        // backing reaches that far.
        EXPECT_TRUE(Near(Read(4095, 127), {255, 0, 0, 255})); // 4096 x 128
        // The screen is bound again before the surface goes away at the end of the scope.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // One unit wider than the accepted surface above, this one must be refused and report itself
    // as not valid.
    ParentSurface tooWide(3380, 100);
    PlatformOffscreenSurface none(tooWide);
    EXPECT_FALSE(none.IsValid());
    // Puts back a 64 x 64 viewport after the direct GL call above, since the setting belongs to
    // the context and outlives this test.
    glViewport(0, 0, 64, 64);
}

} // namespace

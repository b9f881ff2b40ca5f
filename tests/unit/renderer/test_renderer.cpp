// Renderer pieces that need no GL context: render types, resources and their
// queues, geometry and the pool, the command stream and batching as recorded.

#include "test_renderer_helpers.h"

#include "Vex_CommandBuffer.h"
#include "Vex_GL.h"
#include "Vex_Program.h"
#include "Vex_RenderTypes.h"
#include "Vex_ShaderResource.h"
#include "Vex_Texture.h"
#include "Vex_Uniform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace Vex;
using vextest::CountOf;
using vextest::IsUniformUpload;
using vextest::NewIndexedQuad;
using vextest::NewQuad;
using vextest::RecordingRenderer;

namespace {

// These tests use the renderer's types and queues directly and check them in three ways: values
// the types return, counts of creates, updates and destroys kept by the recording renderer, and
// command records decoded from its back buffer. A drawing test begins a frame, sets the
// projection, inserts render data, ends the frame, and reads the back buffer before any Swap.
// Resource tests queue work with QueueCreate, Invalidate or deletion and look at the counts after
// Swap. The batching tests mostly share a fixture that has already opened a frame and that turns
// records into argument words.
Vex_Allocator* const kAlloc = nullptr;

// ----------------------------------------------------------------------------
// Render types

TEST(RendererTypes, BlendTypeNamesAreExactAndCaseSensitive)
{
    // The last three rows expect 0, the value of "normal". "XOR" differs from "xor" only in case
    // and so falls back instead of giving 15, and a null name is accepted as input.
    const struct {
        const char* name;
        int type;
    } cases[] = {{"normal", 0}, {"add", 1}, {"screen", 2}, {"multiply", 3}, {"clear", 4}, {"src", 5}, {"dst", 6},
        {"srcOver", 7}, {"dstOver", 8}, {"srcIn", 9}, {"dstIn", 10}, {"srcOut", 11}, {"dstOut", 12},
        {"srcAtop", 13}, {"dstAtop", 14}, {"xor", 15}, {"custom", 16}, {"XOR", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.type, RenderTypes::BlendTypeForString(c.name)) << (c.name ? c.name : "(null)");
    }
    EXPECT_STREQ("xor", RenderTypes::StringForBlendType(RenderTypes::kXor));
    // The enumerator count is one past the last valid type, so this checks that an out-of-range
    // value gets the default name and not an out-of-bounds read.
    EXPECT_STREQ("normal", RenderTypes::StringForBlendType(RenderTypes::kNumBlendTypes));
}

TEST(RendererTypes, BlendModesReadBackOnlyForTheFourNamedTypes)
{
    using P = BlendMode;
    // The default mode is the premultiplied form of normal blending: colour and alpha both use one
    // and one-minus-source-alpha.
    EXPECT_EQ(BlendMode(), BlendMode(P::kOne, P::kOneMinusSrcAlpha, P::kOne, P::kOneMinusSrcAlpha));
    EXPECT_EQ(BlendMode(RenderTypes::kAdditive, false), BlendMode(P::kSrcAlpha, P::kOne, P::kSrcAlpha, P::kOne));
    EXPECT_EQ(BlendMode(RenderTypes::kScreen, true),
        BlendMode(P::kOne, P::kOneMinusSrcColor, P::kOne, P::kOneMinusSrcColor));
    // Colour and alpha factors differ here. With source alpha 0.5 over an empty target, a factor
    // of one leaves alpha 0.5, while source alpha as the factor would multiply it by itself and
    // leave 0.25.
    EXPECT_EQ(BlendMode(RenderTypes::kNormal, false),
        BlendMode(P::kSrcAlpha, P::kOneMinusSrcAlpha, P::kOne, P::kOneMinusSrcAlpha));
    // Type 5 ("src") builds the same factors whether or not the source is premultiplied.
    EXPECT_EQ(BlendMode(5, true), BlendMode(5, false));
    for (bool premultiplied : {true, false}) {
        for (int type = 0; type <= 16; ++type) {
            // Types 0 to 3 map back to themselves. Types 7 and 16 read back as 0 because they are
            // indistinguishable from normal once reduced to factors, and the rest read back as 16
            // (custom). So type 2 gives 2, type 7 gives 0 and type 5 gives 16: the round trip
            // loses the name.
            int expected = type <= 3 ? type : (type == 7 || type == 16 ? 0 : 16);
            EXPECT_EQ(expected, RenderTypes::BlendTypeForBlendMode(BlendMode(type, premultiplied), premultiplied))
                << "type " << type << " premultiplied " << premultiplied;
        }
    }
    // An unknown type number falls back to normal, matching the string lookup.
    EXPECT_EQ(BlendMode(99, true), BlendMode(RenderTypes::kNormal, true));
}

TEST(RendererTypes, BlendFactorNamesAndGLValues)
{
    EXPECT_EQ(BlendMode::kOneMinusDstAlpha, BlendMode::ParamForString("oneMinusDstAlpha"));
    // Factor names are case-sensitive too, but unlike blend type names a miss is reported as
    // kUnknown and not replaced by a default.
    EXPECT_EQ(BlendMode::kUnknown, BlendMode::ParamForString("One"));
    EXPECT_EQ(BlendMode::kUnknown, BlendMode::ParamForString(nullptr));
    EXPECT_STREQ("srcAlphaSaturate", BlendMode::StringForParam(BlendMode::kSrcAlphaSaturate));
    // A value without a name gives a null pointer, so callers must check before using the result
    // as a string.
    EXPECT_EQ(nullptr, BlendMode::StringForParam(static_cast<BlendMode::Param>(11)));
    EXPECT_EQ(BlendMode::kOne, BlendMode::ParamForGLenum(GL_ONE));
    EXPECT_EQ(BlendMode::kDstAlpha, BlendMode::ParamForGLenum(GL_DST_ALPHA));
    EXPECT_EQ(BlendMode::kZero, BlendMode::ParamForGLenum(GL_ZERO));
    // An unrecognised GL value also yields kZero, so this result alone does not tell a real
    // GL_ZERO from a failed lookup.
    EXPECT_EQ(BlendMode::kZero, BlendMode::ParamForGLenum(0x1234));
    EXPECT_EQ(unsigned(GL_ONE_MINUS_SRC_COLOR), BlendMode::GLenumForParam(BlendMode::kOneMinusSrcColor));
    // In the other direction the fallback is GL_SRC_ALPHA, for values too large as well as
    // negative ones.
    EXPECT_EQ(unsigned(GL_SRC_ALPHA), BlendMode::GLenumForParam(11));
    EXPECT_EQ(unsigned(GL_SRC_ALPHA), BlendMode::GLenumForParam(-1));
}

TEST(RendererTypes, EquationFilterAndWrapNames)
{
    EXPECT_EQ(RenderTypes::kSubtractEquation, RenderTypes::BlendEquationForString("subtract"));
    EXPECT_EQ(RenderTypes::kReverseSubtractEquation, RenderTypes::BlendEquationForString("reverseSubtract"));
    EXPECT_EQ(RenderTypes::kDisabledEquation, RenderTypes::BlendEquationForString("disabled"));
    // Unknown and null equation names both become add, and the name lookup below answers "add" for
    // an out-of-range value.
    EXPECT_EQ(RenderTypes::kAddEquation, RenderTypes::BlendEquationForString("max"));
    EXPECT_EQ(RenderTypes::kAddEquation, RenderTypes::BlendEquationForString(nullptr));
    EXPECT_STREQ("add", RenderTypes::StringForBlendEquation(RenderTypes::kNumBlendEquations));
    EXPECT_EQ(RenderTypes::kNearestTextureFilter, RenderTypes::TextureFilterForString("nearest"));
    EXPECT_EQ(RenderTypes::kLinearTextureFilter, RenderTypes::TextureFilterForString(nullptr));
    EXPECT_EQ(RenderTypes::kMirroredRepeatWrap, RenderTypes::TextureWrapForString("mirroredRepeat"));
    // "clamp" is not a wrap name; it passes because clamp-to-edge is the fallback. The full name
    // is "clampToEdge", as the next check shows.
    EXPECT_EQ(RenderTypes::kClampToEdgeWrap, RenderTypes::TextureWrapForString("clamp"));
    EXPECT_STREQ("clampToEdge", RenderTypes::StringForTextureWrap(RenderTypes::kNumTextureWraps));
    // The texture's own filter values run the other way.
    EXPECT_EQ(RenderTypes::kNearestTextureFilter, RenderTypes::Convert(Texture::kNearest));
    EXPECT_EQ(Texture::kLinear, RenderTypes::Convert(RenderTypes::kLinearTextureFilter));
    EXPECT_EQ(Texture::kRepeatWrap, RenderTypes::Convert(RenderTypes::kRepeatWrap));
    // The count of wrap types is not a wrap itself, so the conversion has to fall back to
    // clamp-to-edge.
    EXPECT_EQ(RenderTypes::kClampToEdgeWrap, RenderTypes::Convert(Texture::kNumWrapTypes));
}

TEST(RendererTypes, ColourArithmetic)
{
    RGBA c = RGBA::Make(10, 20, 30, 255);
    // Full alpha must leave the value as it is. A plain shift would give 255 * 255 >> 8 = 254 and
    // darken the colour slightly on each pass.
    c.ModulateAlpha(255);
    EXPECT_EQ(255, c.a);
    c.ModulateAlpha(128);
    EXPECT_EQ(127, c.a); // a shift, not a division by 255
    RGBA p = RGBA::Make(255, 255, 255, 128);
    // Colour channels use the same shift: 255 * 128 >> 8 = 127, where dividing by 255 would give
    // 128. Alpha itself stays at 128.
    p.PremultiplyAlpha();
    EXPECT_EQ(127, p.r);
    EXPECT_EQ(128, p.a);
    // Red is expected in the lowest byte and alpha in the highest, so 1, 2, 3, 4 reads as
    // 0x04030201.
    EXPECT_EQ(0x04030201u, RGBA::Make(1, 2, 3, 4).Packed());
    EXPECT_EQ(0xFFFFFFFFu, ColorWhite());
}

TEST(RendererTypes, UndoPremultipliedAlphaClampsBytesAboveAlpha)
{
    // r, g, b, a in; r, g, b, a out.
    const U8 cases[][8] = {
        {64, 64, 64, 128, 127, 127, 127, 128},  // the ordinary case
        {0, 0, 0, 0, 0, 0, 0, 0},               // transparent: unchanged
        {9, 8, 7, 0, 9, 8, 7, 0},               // transparent with colour: unchanged
        {200, 10, 255, 100, 255, 25, 255, 100}, // bytes above alpha clamp at 255
        {255, 255, 255, 1, 255, 255, 255, 1},
        {255, 128, 0, 255, 255, 128, 0, 255},
    };
    // The table is run through both forms of the function, one colour at a time and as a pixel
    // array, so that the two cannot drift apart. This buffer keeps the inputs for the array form,
    // which works in place.
    U8 pixels[sizeof(cases) / sizeof(cases[0])][4];
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        memcpy(pixels[i], cases[i], 4);
        RGBA one = RGBA::Make(cases[i][0], cases[i][1], cases[i][2], cases[i][3]);
        // Each channel becomes channel * 255 / alpha, rounded down and capped at 255: 64 at alpha
        // 128 is 127.5 and gives 127, 10 at alpha 100 is 25.5 and gives 25, and 200 at alpha 100
        // would be 510 and gives 255. Alpha 0 must be skipped, since it would divide by zero.
        one.UndoPremultipliedAlpha();
        EXPECT_EQ(cases[i][4], one.r) << i;
        EXPECT_EQ(cases[i][5], one.g) << i;
        EXPECT_EQ(cases[i][6], one.b) << i;
        EXPECT_EQ(cases[i][7], one.a) << i;
    }
    // The count passed is in pixels, here six, not in bytes.
    RGBA::UndoPremultipliedAlpha(&pixels[0][0], sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        // The second half of each row, from byte 4, holds the expected output.
        EXPECT_EQ(0, memcmp(pixels[i], cases[i] + 4, 4)) << i;
    }
}

TEST(RendererTypes, UniformTypesAndValues)
{
    EXPECT_EQ(Uniform::kMat4, Uniform::DataTypeForString("mat4"));
    EXPECT_EQ(Uniform::kScalar, Uniform::DataTypeForString("float"));
    EXPECT_EQ(Uniform::kScalar, Uniform::DataTypeForString(nullptr));
    // Indexed by the numeric value of the data type, so the table depends on the enumerator order.
    // Sizes are those of packed floats: the 36 is nine floats and the 64 sixteen, with no padding
    // of matrix columns.
    const U32 bytes[] = {4, 8, 12, 16, 36, 64};
    for (int t = 0; t < 6; ++t) {
        Uniform u(kAlloc, static_cast<Uniform::DataType>(t));
        EXPECT_EQ(bytes[t], u.GetSizeInBytes());
    }
    // The built-in variable count is cast to a data type simply to get a value outside the valid
    // types.
    Uniform bad(kAlloc, static_cast<Uniform::DataType>(Uniform::kNumBuiltInVariables));
    EXPECT_EQ(0u, bad.GetSizeInBytes());
    bad.SetValue(1.0f); // no storage: ignored
    Uniform v(kAlloc, Uniform::kVec2);
    // A value count larger than the type is rejected as a whole. The first component reads back as
    // 0, not 1, so the leading two values are not stored either.
    v.SetValue(1.0f, 2.0f, 3.0f); // more values than the type holds: ignored
    float a = 0, b = 0;
    v.GetValue(a, b);
    EXPECT_EQ(0.0f, a);
    v.SetValue(1.5f, 2.5f);
    v.GetValue(a, b);
    EXPECT_EQ(1.5f, a);
    EXPECT_EQ(2.5f, b);
}

TEST(RendererTypes, ProgramHeaderAndSources)
{
    EXPECT_EQ(-1, ProgramHeader::TypeForString(nullptr));
    EXPECT_EQ(ProgramHeader::kUV, ProgramHeader::TypeForString("P_UV"));
    // Precision names must match in full: "high" is refused with -1, where a blend name would have
    // fallen back to a default.
    EXPECT_EQ(-1, ProgramHeader::PrecisionForString("high"));
    EXPECT_STREQ("mediump", ProgramHeader::StringForPrecision(1));
    EXPECT_EQ(nullptr, ProgramHeader::StringForPrecision(3));

    ProgramHeader header;
    header.SetPrecision(-1);
    // After two calls with out-of-range arguments the generated source must still give a named
    // precision for each of the six defines.
    header.SetPrecision(9, 0);
    char buffer[256];
    header.CopyHeaderSource(Program::kOpenGLES, buffer, sizeof(buffer));
    EXPECT_STREQ("\n#define P_DEFAULT\thighp\n#define P_RANDOM\thighp\n#define P_POSITION\tmediump\n"
                 "#define P_NORMAL\tmediump\n#define P_UV\t\tmediump\n#define P_COLOR\tlowp\n\n",
        buffer);
    header.SetPrecision(ProgramHeader::kColor, ProgramHeader::kHighp);
    EXPECT_NE(nullptr, strstr(Program::HeaderForLanguage(Program::kOpenGLES, header), "P_COLOR\thighp"));
    // Fourteen bytes hold the 13 characters of the version line, newline included, plus the
    // terminator. The copy therefore has to respect the buffer size and still end the string.
    header.CopyHeaderSource(Program::kGLSL, buffer, 14);
    EXPECT_STREQ("#version 110\n", buffer);
    header.CopyHeaderSource(Program::kOpenGLES, nullptr, 10); // nothing

    EXPECT_EQ(0u, Program::CountLines(nullptr));
    // The three newlines are what is counted, so the empty line at the end adds one.
    EXPECT_EQ(3u, Program::CountLines("a\nb\n\n"));
    Program program(kAlloc);
    program.SetVertexShaderSource("v");
    // Setting a null source leaves the earlier one in place, so null cannot be used to clear a
    // shader.
    program.SetVertexShaderSource(nullptr);
    EXPECT_STREQ("v", program.GetVertexShaderSource());
}

TEST(RendererTypes, ShaderResourceMapsAndPrograms)
{
    Program* first = new Program(kAlloc);
    ShaderResource resource(first, 1, "blur");
    // Constructing the resource also sets the program's pointer back to it, so both directions of
    // the link exist from here on.
    EXPECT_EQ(&resource, first->GetShaderResource());
    Program* second = new Program(kAlloc);
    resource.SetProgram(ShaderResource::kTexCoordZ, second);
    Program extra(kAlloc);
    // The default slot cannot be replaced once the constructor has filled it, whereas the other
    // slot was filled by SetProgram above. The refused program must not be linked to the resource
    // either, which the null check on it below confirms.
    resource.SetProgram(ShaderResource::kDefault, &extra); // keeps the first
    EXPECT_EQ(first, resource.GetProgram(ShaderResource::kDefault));
    EXPECT_EQ(second, resource.GetProgram(ShaderResource::kTexCoordZ));
    EXPECT_EQ(nullptr, extra.GetShaderResource());

    resource.VertexDataMap()["intensity"] = 2;
    // The entry holds the data index, 1, and the type. It stays invisible to both lookups until
    // uniforms are switched on.
    resource.UniformDataMaps()["tint"] = ShaderResource::UniformDataMap{1, Uniform::kVec4};
    EXPECT_EQ(2, resource.GetDataIndex("intensity"));
    EXPECT_EQ(-1, resource.GetDataIndex("tint"));
    EXPECT_EQ(-1, resource.GetUniformDataType("tint"));
    EXPECT_EQ(-1, resource.GetDataIndex(nullptr));
    // This flag opens the uniform map to lookups: "tint" goes from -1 to index 1. A name found
    // only in the vertex map, such as "intensity", still has no uniform type.
    resource.SetUsesUniforms(true);
    EXPECT_EQ(1, resource.GetDataIndex("tint"));
    EXPECT_EQ(Uniform::kVec4, resource.GetUniformDataType("tint"));
    EXPECT_EQ(-1, resource.GetUniformDataType("intensity"));
}

TEST(RendererTypes, TimeTransformIsComputedOncePerBinding)
{
    Uniform time(kAlloc, Uniform::kScalar);
    TimeTransform transform;
    int calls = 0;
    // The lambda captures nothing, so it reaches the local counter through this static pointer,
    // which has to be set again on each run because the counter is a new local.
    static int* sCalls = nullptr;
    sCalls = &calls;
    transform.func = [](float* t, float p1, float, float) {
        ++*sCalls;
        *t = *t * p1;
    };
    transform.arg1 = 2.0f;
    // A transform without a function reports false, which tells the caller that the uniform was
    // not changed.
    EXPECT_FALSE(TimeTransform().Apply(&time, nullptr, 1));
    time.SetValue(3.0f);
    float saved = 0;
    // The function turns 3 into 3 * 2 = 6 in the uniform itself, and the untransformed 3 is handed
    // back through the second argument so that a caller can restore it.
    EXPECT_TRUE(transform.Apply(&time, &saved, 7));
    float value = 0;
    time.GetValue(value);
    EXPECT_EQ(6.0f, value);
    EXPECT_EQ(3.0f, saved);
    // Time is put back to 3 and the transform applied again with the same third argument, 7. The
    // result is 6 once more, yet the counter stays at 1: the stored result is written without
    // calling the function.
    time.SetValue(3.0f);
    EXPECT_TRUE(transform.Apply(&time, nullptr, 7));
    time.GetValue(value);
    EXPECT_EQ(6.0f, value);
    EXPECT_EQ(1, calls);
}

// ----------------------------------------------------------------------------
// Resources and queues

TEST(RendererResources, LifecycleThroughTheQueues)
{
    // The renderer is declared before the resources linked to it and is therefore destroyed after
    // them. That order matters, because a linked resource's deletion reaches into its renderer's
    // queues.
    RecordingRenderer renderer(kAlloc);
    renderer.SetCPUResourceObserver(new CPUResourceTracker);
    auto* tracker = static_cast<CPUResourceTracker*>(renderer.GetCPUResourceObserver());

    auto* texture = new TextureBitmap(kAlloc, 2, 2, Texture::kRGBA, Texture::kNearest);
    texture->Invalidate(); // never drawn: nothing to update
    renderer.Swap();
    EXPECT_EQ(0, renderer.counts.updates);

    // Queueing attaches the GPU object, the renderer and the tracker entry at once, but the
    // creation itself is counted at the next Swap. A non-null GPU resource therefore does not mean
    // that it has been created yet.
    renderer.QueueCreate(texture);
    EXPECT_NE(nullptr, texture->GetGPUResource());
    EXPECT_EQ(&renderer, texture->GetRenderer());
    EXPECT_TRUE(tracker->Contains(texture));
    EXPECT_EQ(0, renderer.counts.creates);
    renderer.Swap();
    EXPECT_EQ(1, renderer.counts.creates);

    texture->Invalidate();
    renderer.Swap();
    EXPECT_EQ(1, renderer.counts.updates);

    // Context lost: the object goes, the link to the renderer stays.
    renderer.ReleaseGPUResources();
    EXPECT_EQ(1, renderer.counts.destroys);
    EXPECT_EQ(nullptr, texture->GetGPUResource());
    EXPECT_EQ(&renderer, texture->GetRenderer());
    // Since the GPU object is gone, the texture can be queued again and receives a new one,
    // bringing the creates to 2.
    renderer.QueueCreate(texture);
    renderer.Swap();
    EXPECT_EQ(2, renderer.counts.creates);

    // Deleting a linked texture removes it from the tracker immediately, while its GPU object goes
    // through the destroy queue. The count is read after two Swaps, so the test does not depend on
    // which of them destroys it.
    delete texture;
    EXPECT_FALSE(tracker->Contains(texture));
    renderer.Swap();
    renderer.Swap();
    EXPECT_EQ(2, renderer.counts.destroys);

    // An unlinked resource queues no destruction.
    delete new TextureBitmap(kAlloc, 1, 1, Texture::kAlpha, Texture::kNearest);
    renderer.Swap();
    renderer.Swap();
    EXPECT_EQ(2, renderer.counts.destroys);

    // Uniforms are never linked.
    Uniform uniform(kAlloc, Uniform::kVec4);
    // Queueing a uniform leaves it without GPU object or renderer; its value travels in the
    // command stream instead.
    renderer.QueueCreate(&uniform);
    EXPECT_EQ(nullptr, uniform.GetGPUResource());
    EXPECT_EQ(nullptr, uniform.GetRenderer());

    EXPECT_STREQ("fbo", CPUResource::StringForType(CPUResource::kFrameBufferObject));
    EXPECT_STREQ("uniform", CPUResource::StringForType(CPUResource::kUniform));
    EXPECT_EQ(nullptr, CPUResource::StringForType(CPUResource::kVideoTexture));
}

TEST(RendererResources, ResourceDeletedWhileQueuedLeavesTheQueues)
{
    RecordingRenderer renderer(kAlloc);
    auto* created = new TextureBitmap(kAlloc, 1, 1, Texture::kRGBA, Texture::kNearest);
    renderer.QueueCreate(created);
    // The GPU object already exists at this point, so deletion has to drop the pending creation,
    // which would otherwise refer to a freed texture, and still queue the object for destruction.
    delete created; // before the Swap that would create it
    auto* updated = new TextureBitmap(kAlloc, 1, 1, Texture::kRGBA, Texture::kNearest);
    renderer.QueueCreate(updated);
    renderer.Swap();
    updated->Invalidate();
    delete updated; // before the Swap that would update it
    renderer.Swap();
    renderer.Swap();
    // Only the second texture was created, yet both GPU objects are destroyed: the first was
    // attached by QueueCreate and must be released although its creation was never carried out.
    EXPECT_EQ(1, renderer.counts.creates);
    EXPECT_EQ(0, renderer.counts.updates);
    EXPECT_EQ(2, renderer.counts.destroys);
}

TEST(RendererResources, TextureStorageAndVolatileSettings)
{
    TextureBitmap rgba(kAlloc, 1, 1, Texture::kRGBA, Texture::kLinear);
    EXPECT_EQ(4u, rgba.GetSizeInBytes());
    EXPECT_NE(nullptr, rgba.GetData());
    // These formats get no pixel storage, so both size and data pointer are empty in spite of the
    // 3 by 3 dimensions.
    for (Texture::Format format : {Texture::kUnknownFormat, Texture::kLuminanceAlpha}) {
        TextureBitmap none(kAlloc, 3, 3, format, Texture::kLinear);
        EXPECT_EQ(0u, none.GetSizeInBytes());
        EXPECT_EQ(nullptr, none.GetData());
    }
    TextureBitmap rgb(kAlloc, 3, 5, Texture::kRGB, Texture::kLinear);
    // 3 * 5 pixels of 3 bytes are 45. Rows are not padded: aligning each 9-byte row to 12 would
    // make it 60.
    EXPECT_EQ(45u, rgb.GetSizeInBytes());
    rgb.SetWrapX(Texture::kRepeatWrap); // does nothing on bitmaps
    EXPECT_EQ(Texture::kClampToEdgeWrap, rgb.GetWrapX());

    RecordingRenderer renderer(kAlloc);
    TextureVolatile canvas(kAlloc, 8, 8, Texture::kRGBA, Texture::kLinear, Texture::kClampToEdgeWrap,
        Texture::kClampToEdgeWrap);
    // This texture has dimensions and a format but no pixels on the CPU side, so code handling
    // textures in general must expect a null data pointer.
    EXPECT_EQ(nullptr, canvas.GetData());
    renderer.QueueCreate(&canvas);
    renderer.Swap();
    canvas.SetFilter(Texture::kNearest);
    canvas.SetWrapY(Texture::kMirroredRepeatWrap);
    EXPECT_EQ(Texture::kMirroredRepeatWrap, canvas.GetWrapY());
    renderer.Swap();
    EXPECT_EQ(2, renderer.counts.updates); // each change queues an update
}

// ----------------------------------------------------------------------------
// Geometry and pool

TEST(RendererGeometry, PoolBucketsByPowerOfTwo)
{
    // 1024 is the smallest capacity handed out; larger requests round up to the next power of two.
    // Ten vertices take 1024, exactly 1024 still fits, and 1025 moves to 2048.
    GeometryPool pool(kAlloc, 1024);
    Geometry* a = pool.GetOrCreate(10);
    Geometry* b = pool.GetOrCreate(10);
    EXPECT_NE(a, b);
    EXPECT_EQ(1024u, a->GetVerticesAllocated());
    EXPECT_EQ(1024u, pool.GetOrCreate(1024)->GetVerticesAllocated());
    EXPECT_EQ(2048u, pool.GetOrCreate(1025)->GetVerticesAllocated());
    pool.Swap();
    pool.Swap();
    // The stale count of 77 must be reset when the pool hands the geometry out again, or the next
    // batch would appear to start partly filled.
    a->SetVerticesUsed(77);
    EXPECT_EQ(a, pool.GetOrCreate(3));
    EXPECT_EQ(0u, a->GetVerticesUsed());

    GeometryPool fresh(kAlloc, 1024);
    EXPECT_EQ(4096u, fresh.GetOrCreate(4000)->GetVerticesAllocated());
    // Asking for 4000 first still sets up the smaller buckets on the way, because a bucket's
    // position follows from its capacity.
    EXPECT_EQ(3, fresh.BucketCount()); // 1024, 2048 and 4096
}

TEST(RendererGeometry, PoolReusesEachFrameAndTrimsWhatFramesStopTaking)
{
    GeometryPool pool(kAlloc, 1024);
    Geometry* first[3];
    for (Geometry*& g : first) {
        g = pool.GetOrCreate(100);
    }
    // This rounds up to 8192 and lands in a larger bucket, so the pool holds 3 + 1 = 4 geometries.
    pool.GetOrCreate(5000);
    pool.Swap();
    // The next frame takes the same geometries in the same order.
    for (Geometry* g : first) {
        EXPECT_EQ(g, pool.GetOrCreate(100));
    }
    EXPECT_EQ(4, pool.GeometryCount());
    pool.Swap();
    // Frames taking one small geometry: the rest go after a window in which
    // no frame needed them, and none is made again in steady state.
    for (U32 frame = 0; frame < 2 * GeometryPool::kTrimFrames; ++frame) {
        EXPECT_EQ(first[0], pool.GetOrCreate(10));
        pool.Swap();
    }
    EXPECT_EQ(1, pool.GeometryCount());
    EXPECT_EQ(first[0], pool.GetOrCreate(10));
}

TEST(RendererGeometry, ResizeAppendAndColours)
{
    std::unique_ptr<Geometry> g(NewQuad(kAlloc, 0, 0, 1, 1));
    // Passing true keeps the contents: the two vertices left are the quad's first two, and the
    // second is still at (0, 1).
    g->Resize(2, true);
    EXPECT_EQ(2u, g->GetVerticesUsed());
    EXPECT_EQ(0.0f, g->GetVertexData()[1].x);
    EXPECT_EQ(1.0f, g->GetVertexData()[1].y);

    // Starting from zero capacity checks that Append can grow storage that does not exist yet, and
    // that earlier vertices survive each growth.
    Geometry empty(kAlloc, Geometry::kTriangles, 0, 0, false);
    Geometry::Vertex v;
    v.Zero();
    v.x = 5;
    for (int i = 0; i < 5; ++i) {
        empty.Append(v);
    }
    EXPECT_EQ(5u, empty.GetVerticesUsed());
    EXPECT_GE(empty.GetVerticesAllocated(), 5u);
    EXPECT_EQ(5.0f, empty.GetVertexData()[4].x);

    Geometry copy(empty);
    EXPECT_EQ(5u, copy.GetVerticesUsed());
    EXPECT_EQ(5.0f, copy.GetVertexData()[4].x);

    Array<U32> colors(kAlloc);
    colors.Append(0x11223344u);
    // The attached array is the caller's own and is extended in place from 1 to 4 entries. The
    // added ones are opaque white, so vertices without an explicit colour are not tinted.
    g->AttachPerVertexColors(&colors, 4);
    EXPECT_EQ(4, colors.Length());
    EXPECT_EQ(0xFFFFFFFFu, g->GetPerVertexColorData()[3]);
    EXPECT_FALSE(g->SetVertexColor(4, 1));
    // The return value says whether anything changed. Index 4 is past the end and gives false, the
    // first write of 1 gives true, and repeating it gives false.
    EXPECT_TRUE(g->SetVertexColor(1, 1));
    EXPECT_FALSE(g->SetVertexColor(1, 1));
    // Growing the geometry must grow the attached colours with it, or the new vertices would have
    // no entry in the array.
    g->Resize(6, true);
    EXPECT_EQ(6, colors.Length());

    Geometry::Vertex w;
    w.Zero();
    // Floats are scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and is stored as 127,
    // 0.999 gives 254.7 and is stored as 254.
    Geometry::Vertex::SetColor(1, &w, 1.0f, 0.5f, 0.0f, 0.999f);
    EXPECT_EQ(255, w.rs);
    EXPECT_EQ(127, w.gs);
    EXPECT_EQ(254, w.as);
}

TEST(RendererGeometry, HitTest)
{
    std::unique_ptr<Geometry> strip(NewQuad(kAlloc, 0, 0, 1, 1));
    EXPECT_TRUE(strip->HitTest(0.5f, 0.5f));
    EXPECT_FALSE(strip->HitTest(1.5f, 0.5f));
    EXPECT_TRUE(strip->HitTest(1.0f, 0.5f)); // on an edge

    std::unique_ptr<Geometry> indexed(NewIndexedQuad(kAlloc, 0, 0, 1, 1, 0, 0, 0, 0));
    EXPECT_TRUE(indexed->HitTest(0.2f, 0.6f));
    // Entries 0 and 3 are the first index of each of the two triangles. With four vertices, index
    // 9 is out of range, so both triangles drop out and the point that was hit before is now
    // missed.
    indexed->GetIndexData()[0] = 9; // triples that refer past the vertices are ignored
    indexed->GetIndexData()[3] = 9;
    EXPECT_FALSE(indexed->HitTest(0.2f, 0.6f));

    Geometry fan(kAlloc, Geometry::kTriangleFan, 4, 0, false);
    vextest::FillQuad(fan.GetVertexData(), 0, 0, 2, 2, 0, 0, 0, 0);
    // The fourth vertex is filled in but not used, which leaves one triangle along the left side.
    // Hit testing has to follow the used count, so a point near the right edge misses.
    fan.SetVerticesUsed(3);
    EXPECT_TRUE(fan.HitTest(0.2f, 1.0f));
    EXPECT_FALSE(fan.HitTest(1.8f, 1.0f));
}

// ----------------------------------------------------------------------------
// Command stream

TEST(RendererStream, BufferGrowsFromFourBytesThenDoubles)
{
    GLCommandBuffer buffer(kAlloc);
    EXPECT_EQ(0u, buffer.GetBytesAllocated());
    // Switching blending on or off takes a single 4-byte word with no argument, so the buffer
    // grows to 4 and then to 8.
    buffer.SetBlendEnabled(true);
    EXPECT_EQ(4u, buffer.GetBytesAllocated());
    buffer.SetBlendEnabled(false);
    EXPECT_EQ(8u, buffer.GetBytesAllocated());
    // Each value is appended on its own: 12 -> 16, then 20 -> 32.
    buffer.SetViewport(1, 2, 3, 4);
    EXPECT_EQ(32u, buffer.GetBytesAllocated());
    buffer.Clear(0, 0, 0, 0); // 36 -> 64
    EXPECT_EQ(64u, buffer.GetBytesAllocated());
    EXPECT_EQ(4u, buffer.GetNumRecords());
    // The four records take 4 + 4 + 20 + 20 bytes: two bare opcodes, then an opcode with four
    // values for the viewport and the same for the clear. Bytes used stay separate from the 64
    // allocated.
    EXPECT_EQ(48u, buffer.GetBytesUsed());
}

TEST(RendererStream, RecordsArePackedWithoutPadding)
{
    RecordingRenderer renderer(kAlloc);
    std::unique_ptr<Geometry> g(NewQuad(kAlloc, 0, 0, 1, 1));
    // Queueing gives the geometry its GPU object, and it is that object's pointer, not the
    // geometry's, which goes into the bind record.
    renderer.QueueCreate(g.get());
    GLCommandBuffer buffer(kAlloc);
    buffer.SetBlendEquation(RenderTypes::kReverseSubtractEquation);
    buffer.BindGeometry(g.get()); // pointer at byte 12: not 8-aligned
    buffer.SetViewport(-1, 2, 3, 4);
    const U8* bytes = buffer.GetBuffer();
    // Values are copied out with memcpy because reading a pointer through a cast at an unaligned
    // address is undefined. The equation record fills bytes 0 to 7, so the bind opcode sits at 8
    // and its pointer at 12.
    U32 word;
    memcpy(&word, bytes + 4, 4);
    EXPECT_EQ(unsigned(GL_FUNC_REVERSE_SUBTRACT), word);
    memcpy(&word, bytes + 8, 4);
    EXPECT_EQ(unsigned(GLCommandBuffer::kCommandBindGeometry), word);
    GPUResource* pointer = nullptr;
    memcpy(&pointer, bytes + 12, sizeof(pointer));
    EXPECT_EQ(g->GetGPUResource(), pointer);
    S32 x;
    memcpy(&x, bytes + 12 + sizeof(pointer) + 4, 4);
    EXPECT_EQ(-1, x);
    // The sum is the equation record (8), the bind opcode (4), the pointer and the viewport record
    // (20), which makes 40 bytes with 8-byte pointers. Padding anywhere would show up here.
    EXPECT_EQ(8u + 4 + sizeof(pointer) + 20, buffer.GetBytesUsed());

    GLCommandBuffer empty(kAlloc);
    EXPECT_EQ(0.0f, empty.Execute(false)); // nothing to run, no context needed
    EXPECT_STREQ("", CommandBuffer::GetGlString("GL_NOT_A_NAME"));
    EXPECT_STREQ("", CommandBuffer::GetGlString(nullptr));
}

// The program pointers must be declared before the resources: members are initialised in
// declaration order, and each resource is constructed from its program.
struct TwoPrograms {
    TwoPrograms()
        : a(new Program(kAlloc)), b(new Program(kAlloc)), resourceA(a, 0, "a"), resourceB(b, 0, "b")
    {
    }
    Program* a;
    Program* b;
    ShaderResource resourceA;
    ShaderResource resourceB;
};

// Uniform uploads between consecutive draws of one recorded frame.
static std::vector<int> UploadsPerDraw(const std::vector<U32>& ops)
{
    // A draw opcode closes the running count and resets it, so upload, upload, draw, upload, draw
    // gives 2 and 1. Uploads after the last draw are dropped.
    std::vector<int> result;
    int uploads = 0;
    for (U32 op : ops) {
        if (IsUniformUpload(op)) {
            ++uploads;
        } else if (op == GLCommandBuffer::kCommandDraw || op == GLCommandBuffer::kCommandDrawIndexed
                   || op == GLCommandBuffer::kCommandDrawTriangleBatch
                   || op == GLCommandBuffer::kCommandDrawQuadBatch) {
            result.push_back(uploads);
            uploads = 0;
        }
    }
    return result;
}

TEST(RendererStream, UniformUploadsFollowTimestamps)
{
    RecordingRenderer renderer(kAlloc);
    TwoPrograms programs;
    std::unique_ptr<Geometry> quad(NewQuad(kAlloc, 0, 0, 10, 10));
    std::unique_ptr<Geometry> other(NewQuad(kAlloc, 20, 0, 30, 10));
    TextureBitmap t1(kAlloc, 1, 1, Texture::kRGBA, Texture::kNearest);
    TextureBitmap t2(kAlloc, 1, 1, Texture::kRGBA, Texture::kNearest);
    Uniform user(kAlloc, Uniform::kVec4);

    renderer.BeginFrame(1.0f, 0.016f, 1.0f, 1.0f);
    vextest::SetOrtho(renderer, 64, 64);
    RenderData rd;
    rd.fGeometry = quad.get();
    rd.fProgram = programs.a;
    rd.fFillTexture0 = &t1;
    renderer.Insert(&rd);
    rd.fFillTexture0 = &t2; // new texture: new texel size only
    rd.fGeometry = other.get();
    renderer.Insert(&rd);
    rd.fProgram = programs.b; // B receives everything
    rd.fGeometry = quad.get();
    renderer.Insert(&rd);
    rd.fProgram = programs.a; // A already holds every value
    rd.fGeometry = other.get();
    renderer.Insert(&rd);
    renderer.Insert(&rd); // nothing changed: appended to the same draw
    rd.fUserUniform0 = &user; // a new user uniform: one upload
    renderer.Insert(&rd);
    rd.fGeometry = quad.get();
    rd.fBlendMode = BlendMode(RenderTypes::kAdditive, true);
    renderer.Insert(&rd);
    // The additive draw from the last Insert is still open, so this upload is recorded ahead of it
    // and counts towards that draw. The screen draw that follows therefore has none.
    renderer.BindUniform(&user, 8); // the same value bound again is sent again
    rd.fBlendMode = BlendMode(RenderTypes::kScreen, true);
    renderer.Insert(&rd);
    renderer.EndFrame();

    // A draw is recorded when the next state change (or EndFrame) closes it.
    // 5 = view-projection, total time, delta time, texel size, content scale.
    std::vector<int> expected = {5, 1, 5, 0, 1, 1, 0};
    // Eight inserts make seven draws because one merges. Program A gets 5 uploads and then 1 for
    // the new texel size, B gets 5, and returning to A costs 0 as the texture is unchanged. Adding
    // the user uniform costs 1, the repeated bind 1, and the last draw 0.
    EXPECT_EQ(expected, UploadsPerDraw(renderer.BackOpcodes()));
}

// ----------------------------------------------------------------------------
// Batching as recorded

class RendererBatching : public ::testing::Test {
public:
    RendererBatching() : renderer(kAlloc), program(new Program(kAlloc)), resource(program, 0, "p")
    {
        // A test using this fixture starts inside an open frame with statistics on and the
        // projection set. It can insert at once and must end the frame itself before reading
        // records.
        renderer.SetStatisticsEnabled(true);
        renderer.BeginFrame(0.0f, 0.0f, 1.0f, 1.0f);
        vextest::SetOrtho(renderer, 64, 64);
    }

    RenderData Data(Geometry* geometry)
    {
        // Everything but geometry and program keeps its default, so two results of this helper
        // share their state and can be merged unless the test changes a field.
        RenderData rd;
        rd.fGeometry = geometry;
        rd.fProgram = program;
        return rd;
    }

    // Argument words of the records with the given opcode, in order.
    std::vector<std::vector<U32>> Records(U32 opcode, size_t words) { return Records(opcode, words, renderer); }
    static std::vector<std::vector<U32>> Records(U32 opcode, size_t words, RecordingRenderer& renderer)
    {
        // Offsets point at the opcode word of each record, and the arguments start 4 bytes later.
        // The caller chooses how many words to copy and must not ask for more than the record
        // holds.
        Array<U32> ops(kAlloc), offsets(kAlloc);
        renderer.Back()->GetOpcodes(ops, &offsets);
        std::vector<std::vector<U32>> result;
        for (S32 i = 0; i < ops.Length(); ++i) {
            if (ops[i] == opcode) {
                std::vector<U32> args(words);
                memcpy(args.data(), renderer.Back()->GetBuffer() + offsets[i] + 4, 4 * words);
                result.push_back(args);
            }
        }
        return result;
    }

    // (first, count) of every non-indexed draw, batch draws and plain ones, in order.
    static std::vector<std::pair<U32, U32>> Draws(RecordingRenderer& renderer)
    {
        Array<U32> ops(kAlloc), offsets(kAlloc);
        renderer.Back()->GetOpcodes(ops, &offsets);
        std::vector<std::pair<U32, U32>> result;
        for (S32 i = 0; i < ops.Length(); ++i) {
            const U8* args = renderer.Back()->GetBuffer() + offsets[i] + 4;
            U32 words[3];
            if (ops[i] == GLCommandBuffer::kCommandDrawTriangleBatch
                || ops[i] == GLCommandBuffer::kCommandDrawQuadBatch) {
                memcpy(words, args, 8);
                result.push_back({words[0], words[1]});
            } else if (ops[i] == GLCommandBuffer::kCommandDraw) {
                // A plain draw has the primitive mode as its first word, so first and count are
                // words 1 and 2, whereas in the batch records they are words 0 and 1.
                memcpy(words, args, 12);
                result.push_back({words[1], words[2]});
            }
        }
        return result;
    }

    GPUResource* GeometryOfBind(const std::vector<U32>& words)
    {
        GPUResource* p;
        // The pointer is spread over consecutive words, so the caller has to request enough of
        // them: two words for an 8-byte pointer.
        memcpy(&p, words.data(), sizeof(p));
        return p;
    }

    // The order of these members matters. The program must be set before the resource built from
    // it, and the renderer, declared first, is destroyed last.
    RecordingRenderer renderer;
    Program* program;
    ShaderResource resource;
};

TEST_F(RendererBatching, StripsWithTheSameStateMergeIntoOneDraw)
{
    // The quads differ in colour but still merge, because colour is stored in the vertices and is
    // not part of the draw state.
    std::unique_ptr<Geometry> red(NewQuad(kAlloc, 0, 0, 10, 10, 255, 0, 0, 255));
    std::unique_ptr<Geometry> blue(NewQuad(kAlloc, 20, 0, 30, 10, 0, 0, 255, 255));
    RenderData a = Data(red.get()), b = Data(blue.get());
    renderer.Insert(&a);
    renderer.Insert(&b);
    renderer.EndFrame();
    // Four-vertex strips are batched as quads: four vertices each.
    auto draws = Records(GLCommandBuffer::kCommandDrawQuadBatch, 2);
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(0u, draws[0][0]);
    EXPECT_EQ(8u, draws[0][1]);
    EXPECT_EQ(0u, Records(GLCommandBuffer::kCommandDrawTriangleBatch, 2).size());
    EXPECT_EQ(0u, Records(GLCommandBuffer::kCommandDraw, 3).size());
    EXPECT_EQ(1u, renderer.GetFrameStatistics().fDrawCallCount);
    // Two quads of two triangles each, although the draw itself counts 8 vertices.
    EXPECT_EQ(4u, renderer.GetFrameStatistics().fTriangleCount);
}

TEST(RendererBatchingChanges, AnyStateChangeStartsANewDrawAtTheNextOffset)
{
    // What the second of two strips changes.
    enum Change { kBlend, kEquation, kTexture, kProgram, kUserUniform, kFan, kSecondTexture, kOwnMask, kPushedMask };
    const struct {
        Change change;
        const char* name;
    } cases[] = {{kBlend, "blend"}, {kEquation, "equation"}, {kTexture, "texture"}, {kProgram, "program"},
        {kUserUniform, "user uniform"}, {kFan, "fan"}, {kSecondTexture, "second texture"}, {kOwnMask, "own mask"},
        {kPushedMask, "pushed mask"}};
    for (const auto& c : cases) {
        // Each case gets its own renderer and resources, so the offsets and statistics checked
        // below start from zero.
        RecordingRenderer renderer(kAlloc);
        renderer.SetStatisticsEnabled(true);
        std::unique_ptr<Geometry> q1(NewQuad(kAlloc, 0, 0, 10, 10));
        std::unique_ptr<Geometry> q2(NewQuad(kAlloc, 20, 0, 30, 10));
        TextureBitmap texture(kAlloc, 1, 1, Texture::kRGBA, Texture::kNearest);
        Uniform user(kAlloc, Uniform::kScalar);
        Uniform maskMatrix(kAlloc, Uniform::kMat3);
        ShaderResource first(new Program(kAlloc), 0);
        ShaderResource second(new Program(kAlloc), 0);

        renderer.BeginFrame(0.0f, 0.0f, 1.0f, 1.0f);
        vextest::SetOrtho(renderer, 64, 64);
        RenderData a, b;
        a.fGeometry = q1.get();
        b.fGeometry = q2.get();
        a.fProgram = b.fProgram = first.GetProgram(ShaderResource::kDefault);
        switch (c.change) {
        case kBlend: b.fBlendMode = BlendMode(RenderTypes::kMultiply, true); break;
        case kEquation: b.fBlendEquation = RenderTypes::kSubtractEquation; break;
        case kTexture: b.fFillTexture0 = &texture; break;
        case kProgram: b.fProgram = second.GetProgram(ShaderResource::kDefault); break;
        case kUserUniform: b.fUserUniform2 = &user; break;
        case kFan: q2->SetPrimitiveType(Geometry::kTriangleFan); break;
        case kSecondTexture: b.fFillTexture1 = &texture; break;
        case kOwnMask:
            // The mask texture comes with its matrix, just as PushMask takes the two together.
            b.fMaskTexture = &texture;
            b.fMaskUniform = &maskMatrix;
            break;
        case kPushedMask: break;
        }
        renderer.Insert(&a);
        // Here the second strip's own data stays the same; what changes is the renderer's mask
        // stack, which has to be part of the state comparison as well.
        if (c.change == kPushedMask) {
            renderer.PushMask(&texture, &maskMatrix);
        }
        renderer.Insert(&b);
        renderer.EndFrame();
        auto draws = RendererBatching::Draws(renderer);
        ASSERT_EQ(2u, draws.size()) << c.name;
        EXPECT_EQ(0u, draws[0].first) << c.name;
        EXPECT_EQ(4u, draws[0].second) << c.name;
        EXPECT_EQ(4u, draws[1].first) << c.name; // same pooled geometry, next offset
        EXPECT_EQ(2u, renderer.GetFrameStatistics().fDrawCallCount) << c.name;
    }
}

TEST_F(RendererBatching, CompactQuadRunsTakeTheirSlotsAndTheNextRunFollows)
{
    // A program that reads only position, texture coordinates and colour:
    // its quads are 20-byte vertices, 2.2 of them to a 44-byte slot. The next
    // run starts right after the slots a compact run took (a run of quads on
    // the next multiple of four).
    program->SetReadsCompactVertices(true);
    ShaderResource otherResource(new Program(kAlloc), 0);
    Program* full = otherResource.GetProgram(ShaderResource::kDefault);
    std::vector<std::unique_ptr<Geometry>> quads;
    std::vector<RenderData> data;
    for (int i = 0; i < 16; ++i) {
        quads.emplace_back(NewQuad(kAlloc, float(i), 0, float(i) + 1, 1));
    }
    for (int i = 0; i < 16; ++i) {
        data.push_back(Data(quads[i].get()));
    }
    Geometry strip(kAlloc, Geometry::kTriangleStrip, 5, 0, false);
    for (U32 i = 0; i < 5; ++i) {
        // The strip repeats the quad's four corners. Its shape is irrelevant; five vertices keep
        // it from being batched as a quad and yield 3 triangles, or 9 list vertices.
        strip.GetVertexData()[i] = quads[0]->GetVertexData()[i % 4];
    }
    strip.SetVerticesUsed(5);
    RenderData stripData = Data(&strip);
    stripData.fProgram = full;

    for (int i = 0; i < 3; ++i) {
        // 12 vertices of 20 bytes are 240 bytes, or 5.45 slots of 44, rounded up to 6. The list
        // that follows can then start at slot 6 without overlapping them.
        renderer.Insert(&data[i]); // compact: 12 vertices, 6 slots
    }
    renderer.Insert(&stripData); // a triangle list of 9 at slot 6
    data[3].fProgram = full;
    renderer.Insert(&data[3]); // joins the list as its two triangles: 15
    for (int i = 4; i < 15; ++i) {
        // The list ends at slot 6 + 15 = 21, and the next multiple of four is 24. Eleven quads are
        // 44 vertices or 880 bytes, exactly 20 slots, so the following run starts at 44, already a
        // multiple of four.
        renderer.Insert(&data[i]); // compact again: 44 vertices from slot 24, 20 slots
    }
    data[15].fBlendMode = BlendMode(RenderTypes::kAdditive, true);
    renderer.Insert(&data[15]); // compact, another state: at slot 44
    renderer.EndFrame();

    const U32 slot = U32(sizeof(Geometry::Vertex));
    // Compact draws give their start in bytes, hence the slot numbers multiplied by the full
    // vertex size. The triangle list checked next gives its start in vertices.
    EXPECT_EQ((std::vector<std::vector<U32>>{{0, 12}, {24 * slot, 44}, {44 * slot, 4}}),
        Records(GLCommandBuffer::kCommandDrawCompactQuadBatch, 2));
    EXPECT_EQ((std::vector<std::vector<U32>>{{6, 15}}), Records(GLCommandBuffer::kCommandDrawTriangleBatch, 2));
    EXPECT_EQ(0u, Records(GLCommandBuffer::kCommandDrawQuadBatch, 2).size());
    EXPECT_EQ(4u, renderer.GetFrameStatistics().fDrawCallCount);
    // 6 triangles from the first three quads, 3 + 2 from the list, 22 from the eleven quads and 2
    // from the last.
    EXPECT_EQ(35u, renderer.GetFrameStatistics().fTriangleCount);
}

TEST_F(RendererBatching, DrawThatDoesNotFitTakesANewPooledGeometry)
{
    std::unique_ptr<Geometry> small(NewQuad(kAlloc, 0, 0, 1, 1));
    // As a list, this strip needs 3 * (1100 - 2) = 3294 vertices, more than the 1024 of the
    // geometry that the small quad opened.
    Geometry big(kAlloc, Geometry::kTriangleStrip, 1100, 0, false);
    for (U32 i = 0; i < 1100; ++i) {
        big.GetVertexData()[i] = small->GetVertexData()[i % 4];
    }
    big.SetVerticesUsed(1100);
    RenderData a = Data(small.get()), b = Data(&big);
    renderer.Insert(&a);
    renderer.Insert(&b);
    renderer.EndFrame();
    auto binds = Records(GLCommandBuffer::kCommandBindGeometry, 2);
    ASSERT_EQ(2u, binds.size());
    EXPECT_NE(GeometryOfBind(binds[0]), GeometryOfBind(binds[1]));
    auto draws = Draws(renderer);
    ASSERT_EQ(2u, draws.size());
    // In its new geometry the draw starts at 0 again; carrying on from the small quad's offset of
    // 4 would skip the first vertices.
    EXPECT_EQ(0u, draws[1].first);
    EXPECT_EQ(3u * 1098u, draws[1].second); // the strip's triangles as a list
    EXPECT_EQ(2u, renderer.GetFrameStatistics().fGeometryBindCount);
}

TEST_F(RendererBatching, GeometriesOfAFrameOfUnknownDemandAreReleasedOnceItIsKnown)
{
    // 3000 quads (12000 vertices): the first frame doubles from 1024 vertices
    // (1024, 1024, 2048, 4096 and 8192); the next takes one geometry sized by
    // that demand, and nothing of the first frame's is kept beside it.
    renderer.SetCPUResourceObserver(new CPUResourceTracker);
    std::unique_ptr<Geometry> quad(NewQuad(kAlloc, 0, 0, 1, 1));
    RenderData d = Data(quad.get());
    auto frame = [&]() {
        for (int i = 0; i < 3000; ++i) {
            renderer.Insert(&d);
        }
        renderer.EndFrame();
        // The draws are read before Swap because they are looked up in the back buffer, which Swap
        // exchanges.
        auto draws = Draws(renderer);
        renderer.Swap();
        renderer.BeginFrame(0.0f, 0.0f, 1.0f, 1.0f);
        return draws;
    };
    const auto first = frame();
    ASSERT_EQ(5u, first.size());
    // The first four geometries hold 1024 + 1024 + 2048 + 4096 = 8192 vertices, which leaves 12000
    // - 8192 = 3808 for the fifth.
    EXPECT_EQ((std::pair<U32, U32>{0, 3808}), first[4]);
    EXPECT_EQ((std::vector<std::pair<U32, U32>>{{0, 12000}}), frame());
    EXPECT_EQ(1, renderer.GetGeometryPool()->GeometryCount());
    // Frames of known demand keep their geometries; the first frame's went
    // through the destroy queue.
    frame();
    EXPECT_EQ(1, renderer.GetGeometryPool()->GeometryCount());
    EXPECT_EQ(5, renderer.counts.destroys);
}

TEST_F(RendererBatching, GPUStoredGeometryBetweenStripsAndAcrossTargetSwitches)
{
    std::unique_ptr<Geometry> s1(NewQuad(kAlloc, 0, 0, 1, 1));
    std::unique_ptr<Geometry> s2(NewQuad(kAlloc, 2, 0, 3, 1));
    std::unique_ptr<Geometry> stored(NewIndexedQuad(kAlloc, 0, 0, 1, 1, 0, 0, 0, 255));
    TextureVolatile target(kAlloc, 8, 8, Texture::kRGBA, Texture::kNearest, Texture::kClampToEdgeWrap,
        Texture::kClampToEdgeWrap);
    FrameBufferObject fbo(kAlloc, &target);

    RenderData a = Data(s1.get()), g = Data(stored.get()), b = Data(s2.get());
    renderer.Insert(&a);
    renderer.Insert(&g);
    renderer.Insert(&b);
    // The same stored geometry on both sides of a render-target switch: the
    // switch re-binds the batch, so the stored geometry must be bound again.
    renderer.Insert(&g);
    renderer.SetFrameBufferObject(&fbo);
    renderer.Insert(&g);
    renderer.EndFrame();

    Array<U32> ops(kAlloc), offsets(kAlloc);
    renderer.Back()->GetOpcodes(ops, &offsets);
    // The loop replays the stream as GL would see it, remembering the last geometry bound, so that
    // each draw can be matched with the geometry it would really read from.
    GPUResource* bound = nullptr;
    std::vector<GPUResource*> drawnIndexed;
    std::vector<std::pair<GPUResource*, U32>> drawnArrays;
    for (S32 i = 0; i < ops.Length(); ++i) {
        const U8* args = renderer.Back()->GetBuffer() + offsets[i] + 4;
        if (ops[i] == GLCommandBuffer::kCommandBindGeometry) {
            memcpy(&bound, args, sizeof(bound));
        } else if (ops[i] == GLCommandBuffer::kCommandDrawIndexed) {
            drawnIndexed.push_back(bound);
        } else if (ops[i] == GLCommandBuffer::kCommandDrawQuadBatch) {
            U32 first;
            memcpy(&first, args, 4);
            drawnArrays.push_back({bound, first});
        }
    }
    ASSERT_EQ(3u, drawnIndexed.size());
    for (GPUResource* object : drawnIndexed) {
        EXPECT_EQ(stored->GetGPUResource(), object);
    }
    ASSERT_EQ(2u, drawnArrays.size());
    EXPECT_EQ(drawnArrays[0].first, drawnArrays[1].first); // the same pooled geometry
    EXPECT_NE(stored->GetGPUResource(), drawnArrays[1].first);
    EXPECT_EQ(0u, drawnArrays[0].second);
    // The second strip continues at vertex 4 of the pooled geometry although the stored one was
    // bound in between. Starting over at 0 would overwrite the first strip before it is drawn.
    EXPECT_EQ(4u, drawnArrays[1].second);
}

TEST_F(RendererBatching, MaximumRenderDataCountZeroLetsOnlyTheFirstInsertThrough)
{
    renderer.SetMaximumRenderDataCount(0);
    std::unique_ptr<Geometry> q(NewQuad(kAlloc, 0, 0, 1, 1));
    RenderData a = Data(q.get());
    renderer.Insert(&a);
    // The blend mode is changed so that the second insert would need a draw of its own; with equal
    // state a merge would leave the draw count at 1 as well.
    a.fBlendMode = BlendMode(RenderTypes::kAdditive, true);
    renderer.Insert(&a);
    renderer.EndFrame();
    EXPECT_EQ(1u, renderer.GetFrameStatistics().fDrawCallCount);
    EXPECT_EQ(2u, renderer.GetFrameStatistics().fTriangleCount);
}

TEST_F(RendererBatching, WireframeUsesVersionFourAndLines)
{
    renderer.SetWireframeEnabled(true);
    // The fixture has already begun a frame without wireframe, so another is begun with the
    // setting in place.
    renderer.BeginFrame(0.0f, 0.0f, 1.0f, 1.0f);
    std::unique_ptr<Geometry> q(NewQuad(kAlloc, 0, 0, 1, 1));
    std::unique_ptr<Geometry> stored(NewIndexedQuad(kAlloc, 0, 0, 1, 1, 0, 0, 0, 255));
    RenderData a = Data(q.get()), g = Data(stored.get());
    renderer.Insert(&a);
    renderer.Insert(&g); // copied into the batch as lines
    renderer.EndFrame();
    auto programs = Records(GLCommandBuffer::kCommandBindProgram, 1);
    ASSERT_EQ(1u, programs.size());
    EXPECT_EQ(U32(Program::kWireframe), programs[0][0]);
    auto draws = Records(GLCommandBuffer::kCommandDraw, 3);
    ASSERT_EQ(2u, draws.size()); // line draws never merge
    EXPECT_EQ(unsigned(GL_LINES), draws[0][0]);
    EXPECT_EQ(unsigned(GL_LINES), draws[1][0]);
    // Four strip vertices have 5 distinct edges, the four sides and the diagonal, and two vertices
    // per edge make 10.
    EXPECT_EQ(10u, draws[0][2]); // 4n - 6 for the strip
    EXPECT_EQ(10u, draws[1][1]);
    EXPECT_EQ(12u, draws[1][2]); // 2 per index for the triangles
    // 5 edges from the strip plus 6 from the indexed quad, whose shared diagonal is counted once
    // per triangle.
    EXPECT_EQ(11u, renderer.GetFrameStatistics().fLineCount);
    EXPECT_EQ(0, CountOf(renderer.BackOpcodes(), GLCommandBuffer::kCommandDrawIndexed));
}

TEST_F(RendererBatching, MasksSelectVersionsAndAFourthIsRefused)
{
    std::unique_ptr<Geometry> q(NewQuad(kAlloc, 0, 0, 1, 1));
    TextureBitmap masks[4] = {{kAlloc, 1, 1, Texture::kAlpha, Texture::kLinear},
        {kAlloc, 1, 1, Texture::kAlpha, Texture::kLinear}, {kAlloc, 1, 1, Texture::kAlpha, Texture::kLinear},
        {kAlloc, 1, 1, Texture::kAlpha, Texture::kLinear}};
    Uniform matrices[4] = {{kAlloc, Uniform::kMat3}, {kAlloc, Uniform::kMat3}, {kAlloc, Uniform::kMat3},
        {kAlloc, Uniform::kMat3}};
    RenderData a = Data(q.get());
    Uniform* totalTime = renderer.GetTotalTimeUniform();
    for (int i = 0; i < 4; ++i) {
        renderer.PushMask(&masks[i], &matrices[i]);
        renderer.Insert(&a);
    }
    // The fourth push is still counted although it is not drawn with, so pushes and pops stay
    // balanced and four pops are needed below.
    EXPECT_EQ(4u, renderer.GetMaskCount());
    // Slot 4 must still hold the total time; a fourth mask matrix bound past the third must not
    // take its place.
    EXPECT_EQ(totalTime, renderer.Back()->GetUniformSlot(4).uniform);
    // A draw carrying its own mask on top of three is clamped too.
    RenderData own = Data(q.get());
    own.fMaskTexture = &masks[3];
    own.fMaskUniform = &matrices[3];
    renderer.Insert(&own);
    EXPECT_EQ(totalTime, renderer.Back()->GetUniformSlot(4).uniform);
    for (int i = 0; i < 4; ++i) {
        renderer.PopMask();
    }
    renderer.Insert(&a); // below the bound count: the program is bound again
    renderer.EndFrame();

    std::vector<U32> versions;
    for (auto& r : Records(GLCommandBuffer::kCommandBindProgram, 1)) {
        versions.push_back(r[0]);
    }
    // The version equals the number of masks in effect. The fourth push and the draw with its own
    // mask both stay at 3, which is already bound, so they add no entry, and after the pops the
    // version returns to 0.
    EXPECT_EQ((std::vector<U32>{1, 2, 3, 0}), versions);
    for (auto& r : Records(GLCommandBuffer::kCommandBindTexture, 1)) {
        EXPECT_LE(r[0], 4u) << "texture unit";
    }
}

} // namespace

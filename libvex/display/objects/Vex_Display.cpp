/*
 * Ties the scene, renderer, texture and shader factories, sprite player and rendering stream of
 * one runtime together and drives them frame by frame. Initialize must run once before drawing: it
 * creates the renderer, reads the config and then sets up the stream. After that Update runs
 * sprites and Lua frame events, and Render draws the scene. Captures draw the same scene into a
 * texture instead of the screen. The surface can be null, in which case nothing is drawn and sizes
 * taken from it are 0, while content sizes and scales still come from the stream.
 */
#include "Vex_Display.h"
#include "Vex_ShaderFactory.h"

#include "Vex_BitmapPaint.h"
#include "Vex_CPUResource.h"
#include "Vex_DisplayObject.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_EmbeddedModules.h"
#include "Vex_GLRenderer.h"
#include "Vex_GroupObject.h"
#include "Vex_LuaContext.h"
#include "Vex_PlatformSurface.h"
#include "Vex_Profiling.h"
#include "Vex_RenderTargetScope.h"
#include "Vex_RenderingStream.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeEvents.h"
#include "Vex_Scene.h"
#include "Vex_SpriteObject.h"
#include "Vex_StageObject.h"
#include "Vex_String.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"
#include "Vex_Texture.h"
#include "Vex_Time.h"

#include "lua.h"
#include "lauxlib.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Vex {

namespace {

// luaL_ref gives a positive reference for a table, so -1 is free to mean that there is none.
const int kNoSuffixTable = -1;

// Makes a relative index absolute, because the config reader pushes values and a relative index
// would then point elsewhere. With five values on the stack, -1 becomes 5. The registry and other
// pseudo-indices pass through unchanged.
int AbsoluteIndex(lua_State* L, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

// Serves both axes: "left" and "top" give kAlignLeft, "right" and "bottom" give kAlignRight. A
// missing or unknown name means centre.
int AlignmentForName(const char* name, const char* lowName, const char* highName)
{
    if (!name) {
        return RenderingStream::kAlignCenter;
    }
    if (strcmp(name, lowName) == 0) {
        return RenderingStream::kAlignLeft;
    }
    if (strcmp(name, highName) == 0) {
        return RenderingStream::kAlignRight;
    }
    return RenderingStream::kAlignCenter;
}

// BeginRuntime and EndRuntime around a block (without collection).
class RuntimeSection {
public:
    explicit RuntimeSection(const Runtime& runtime) : fRuntime(runtime) { fRuntime.Platform().BeginRuntime(fRuntime); }
    ~RuntimeSection() { fRuntime.Platform().EndRuntime(fRuntime); }

private:
    const Runtime& fRuntime;
};

} // namespace

// ----------------------------------------------------------------------------
// Construction

Display::Display(Runtime& runtime)
    : fRuntime(runtime),
      fFrameDelegate(nullptr),
      fDefaults(new DisplayDefaults),
      fDeltaTime(0.0f),
      fLastRenderTime(runtime.GetElapsedTime()),
      fRenderer(nullptr),
      fTextureFactory(nullptr),
      fShaderFactory(nullptr),
      fSpritePlayer(nullptr),
      fScene(nullptr),
      fProfiling(nullptr),
      fStream(nullptr),
      fSurface(nullptr),
      fProgramHeader(),
      fImageSuffixRef(kNoSuffixTable),
      fDrawMode(kDefaultMode),
      fMultisample(0),
      fIsCollecting(0),
      fIsInitialized(false)
{
    // The renderer stays null until Initialize, and the shader factory until the first
    // GetShaderFactory. The surface may come back null, which is why later code tests it.
    fTextureFactory = new TextureFactory(*this);
    fSpritePlayer = new SpritePlayer;
    fScene = new Scene(runtime.GetAllocator(), *this);
    fProfiling = new ProfilingState;
    fStream = new GLRenderingStream(runtime.GetAllocator());
    fSurface = runtime.Platform().CreateScreenSurface();
}

Display::~Display()
{
    lua_State* L = GetL();
    // The registry slot is given back only when there is still a Lua state to own it.
    if (L && fImageSuffixRef != kNoSuffixTable) {
        luaL_unref(L, LUA_REGISTRYINDEX, fImageSuffixRef);
    }
    fImageSuffixRef = kNoSuffixTable;
    fTextureFactory->ReleaseByType(TextureResource::kNumTextureResourceTypes);

    // Render resources hand their back-end objects to the renderer, which
    // destroys them with the context current.
    if (fSurface) {
        fSurface->SetCurrent();
    }
    delete fScene;
    fScene = nullptr;
    delete fProfiling;
    fProfiling = nullptr;
    // Effect programs go before the renderer that destroys their GL objects.
    delete fShaderFactory;
    fShaderFactory = nullptr;
    delete fTextureFactory;
    fTextureFactory = nullptr;
    // Sprites leave the player when the scene deletes them.
    delete fSpritePlayer;
    fSpritePlayer = nullptr;
    // The scene and the factories are gone by now, as they hand their back-end objects to the
    // renderer. The surface goes later, because its context must still exist while the renderer
    // destroys those objects.
    delete fRenderer;
    fRenderer = nullptr;
    delete fStream;
    fStream = nullptr;
    delete fSurface;
    fSurface = nullptr;
    delete fDefaults;
    fDefaults = nullptr;
}

lua_State* Display::GetL() const
{
    return fRuntime.L();
}

Vex_Allocator* Display::GetAllocator() const
{
    return fRuntime.GetAllocator();
}

// ----------------------------------------------------------------------------
// Initialisation and configuration

bool Display::Initialize(lua_State* L, int configIndex, int orientation)
{
    // A second call changes nothing and returns false.
    if (fIsInitialized) {
        return false;
    }
    fIsInitialized = true;

    if (fSurface) {
        // The context has to be current before the renderer initialises its GL state.
        fSurface->SetCurrent();
        GLRenderer* renderer = new GLRenderer(GetAllocator());
        const MPlatform& platform = fRuntime.Platform();
        // The lambda keeps a reference to the platform, so the platform must outlive the renderer.
        renderer->SetCameraFactory([&platform]() { return platform.CreateCamera(); });
        fRenderer = renderer;
        fRenderer->Initialize();
        // The worker is started only when the surface offers a context for it.
        if (const RenderWorker::Context* context = fSurface->GetWorkerContext()) {
            fRenderer->StartWorker(*context);
        }
        // The renderer owns its observer.
        fRenderer->SetCPUResourceObserver(new CPUResourceTracker);
    }
    fProgramHeader = ProgramHeader();

    // An index of 0 means no config; the defaults then stay and initialisation still succeeds.
    if (L && configIndex != 0) {
        configIndex = AbsoluteIndex(L, configIndex);
        if (configIndex > 0 && lua_istable(L, configIndex)) {
            ReadConfig(L, configIndex);
            GetStage()->SetV1Compatibility(fDefaults->IsV1Compatibility());
        }
    }
    if (fSurface) {
        // Comes after ReadConfig, which gives the stream its content size and scale mode.
        fStream->Initialize(*fSurface, orientation);
    }
    // Created here, after the config was read, so that it is built with the configured shader
    // precisions.
    GetShaderFactory();
    return true;
}

ShaderFactory& Display::GetShaderFactory() const
{
    if (!fShaderFactory) {
        fShaderFactory = new ShaderFactory(const_cast<Display*>(this), fProgramHeader);
    }
    return *fShaderFactory;
}

// Reads the config table at an absolute index and leaves the stack as it found it. Without a
// positive content size it stops early, and then neither the image suffixes nor the alignment are
// read.
void Display::ReadConfig(lua_State* L, int index)
{
    const int top = lua_gettop(L);

    // A string sets one precision through the general setter, while a table sets it per type, with
    // the type as key. Unknown names give a negative number and are skipped.
    lua_getfield(L, index, "shaderPrecision");
    if (lua_type(L, -1) == LUA_TSTRING) {
        const int precision = ProgramHeader::PrecisionForString(lua_tostring(L, -1));
        if (precision >= 0) {
            fProgramHeader.SetPrecision(precision);
        }
    } else if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, table)) {
            // The key's type is tested before lua_tostring, because converting a numeric key in
            // place would confuse lua_next.
            if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING) {
                const int type = ProgramHeader::TypeForString(lua_tostring(L, -2));
                const int precision = ProgramHeader::PrecisionForString(lua_tostring(L, -1));
                if (type >= 0 && precision >= 0) {
                    fProgramHeader.SetPrecision(type, precision);
                }
            }
            // Drops the value and keeps the key, which lua_next needs to go on.
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);

    lua_getfield(L, index, "width");
    // A missing or non-numeric field reads as 0 and so fails the size test below.
    int width = (int)lua_tointeger(L, -1);
    lua_getfield(L, index, "height");
    int height = (int)lua_tointeger(L, -1);
    lua_getfield(L, index, "graphicsCompatibility");
    if (lua_tointeger(L, -1) != 0) {
        fDefaults->SetV1Compatibility(true);
    }
    lua_getfield(L, index, "scale");
    const int mode = lua_type(L, -1) == LUA_TSTRING ? RenderingStream::ScaleModeForName(lua_tostring(L, -1)) : 0;
    lua_settop(L, top);

    // The adaptive mode takes its content size from the surface and ignores the configured width
    // and height.
    if (mode == RenderingStream::kScaleAdaptive && fSurface) {
        width = fSurface->AdaptiveWidth();
        height = fSurface->AdaptiveHeight();
    }
    if (width <= 0 || height <= 0) {
        return;
    }
    fStream->SetContentSize(width, height);
    // Without a surface the window is taken to be as large as the content.
    const Real windowWidth = fSurface ? (Real)fSurface->UprightWidth() : (Real)width;
    const Real windowHeight = fSurface ? (Real)fSurface->UprightHeight() : (Real)height;
    // Mode 0 stands for a missing scale name and falls back to zoom stretch.
    fStream->SetScaleMode(mode ? mode : RenderingStream::kScaleZoomStretch, windowWidth, windowHeight);

    BuildImageSuffixTable(L, index);

    lua_getfield(L, index, "xAlign");
    const int xAlign = AlignmentForName(lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr, "left", "right");
    lua_getfield(L, index, "yAlign");
    const int yAlign = AlignmentForName(lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr, "top", "bottom");
    lua_settop(L, top);
    fStream->SetAlignment(xAlign, yAlign);
}

// Runs the embedded runtime chunk, which is expected to define the global _createImageSuffixTable,
// calls that function with the config's imageSuffix table and keeps the resulting table in the
// registry. If a step fails, the previous reference stays as it was.
void Display::BuildImageSuffixTable(lua_State* L, int index)
{
    LuaContext* context = LuaContext::GetContext(L);
    if (!context) {
        return;
    }
    const int top = lua_gettop(L);
    const int status = context->DoBuffer(luaload_runtime, nullptr);
    lua_settop(L, top);
    if (status == 0) {
        lua_getglobal(L, "_createImageSuffixTable");
        lua_getfield(L, index, "imageSuffix");
        // The function lies below its one argument, as the call needs them.
        if (lua_isfunction(L, -2) && lua_istable(L, -1)) {
            if (LuaContext::DoCall(L, 1, 1) == 0 && lua_istable(L, -1)) {
                if (fImageSuffixRef != kNoSuffixTable) {
                    luaL_unref(L, LUA_REGISTRYINDEX, fImageSuffixRef);
                }
                // luaL_ref pops the table and keeps it alive until the reference is released.
                fImageSuffixRef = luaL_ref(L, LUA_REGISTRYINDEX);
            }
        }
        lua_settop(L, top);
    }
    // The helper global is removed even when the chunk failed, so that user code does not see it.
    lua_pushnil(L);
    lua_setglobal(L, "_createImageSuffixTable");
}

void Display::TeardownExternalTextures()
{
    fTextureFactory->TeardownExternal();
}

void Display::StartRunLoop()
{
    RuntimeGuard guard(fRuntime);
    fStream->UpdateAlignment();
}

void Display::ResetContentScale()
{
    ResetContentScaleForOrientation(fStream->GetContentOrientation());
}

// Without a surface only the alignment is recomputed, from the values the stream already has.
void Display::ResetContentScaleForOrientation(int orientation)
{
    if (fSurface) {
        fStream->Reinitialize(*fSurface, orientation);
    }
    fStream->UpdateAlignment();
}

void Display::SetContentSize(int width, int height)
{
    fStream->SetContentSize(width, height);
    // Scales and origin depend on the content size, so they are computed again at once.
    ResetContentScaleForOrientation(fStream->GetContentOrientation());
}

// ----------------------------------------------------------------------------
// Frame

void Display::Update()
{
    ProfilingScope scope(*fProfiling, fProfiling->GetUpdateIndex());
    Profiling::AddEntry(scope, "Display::Update Begin");
    // Sprites advance before the frame events, so listeners see the frame that is about to be
    // drawn. The delegate is told just before enterFrame, and lateUpdate follows after the
    // enterFrame listeners have run.
    fSpritePlayer->Run(GetL(), (U64)fRuntime.GetElapsedMS());
    Profiling::AddEntry(scope, "Run sprite player");
    fScene->QueueUpdatables();
    Profiling::AddEntry(scope, "Queue updatables");
    if (fFrameDelegate) {
        fFrameDelegate->WillDispatchFrameEvent(*this);
    }
    Profiling::AddEntry(scope, "Prepare for frame event");
    lua_State* L = GetL();
    if (L) {
        EnterFrameEvent::Constant().Dispatch(L, fRuntime);
    }
    Profiling::AddEntry(scope, "FrameEvent");
    if (L) {
        LateUpdateEvent::Constant().Dispatch(L, fRuntime);
    }
    Profiling::AddEntry(scope, "LateUpdate");
    Profiling::ResetSums();
    Profiling::AddEntry(scope, "Display::Update End");
}

void Display::Render()
{
    ProfilingScope scope(*fProfiling, fProfiling->GetRenderIndex());
    Profiling::AddEntry(scope, "Display::Render Begin");
    const U64 now = fRuntime.GetElapsedTime();
    // A clock that has not moved forward gives 0; the unsigned subtraction would otherwise wrap to
    // a huge time.
    const U64 elapsed = now > fLastRenderTime ? now - fLastRenderTime : 0;
    // Milliseconds become seconds: 16 ms gives 0.016.
    fDeltaTime = (float)Vex_AbsoluteToMilliseconds(elapsed) / 1000.0f;
    fLastRenderTime = now;
    if (fRenderer && fSurface) {
        fScene->Render(*fRenderer, *fSurface, fProfiling);
    } else {
        // With nothing to draw on, the scene is still collected, so that released objects do not
        // pile up.
        fScene->Collect();
    }
    Profiling::AddEntry(scope, "Display::Render End");
}

BitmapPaint* Display::CaptureToTexture(DisplayObject* object, const Rect* bounds, bool readBack, bool unpremultiply,
                                       bool cropToScreen, const U32* background, U32* outColor)
{
    // Empty or inverted bounds are refused before any resource is made. On success the caller owns
    // the returned paint, as ColorSample shows by deleting it.
    if (bounds && (bounds->xMin >= bounds->xMax || bounds->yMin >= bounds->yMax)) {
        return nullptr;
    }
    if (!fRenderer || !fSurface) {
        return nullptr;
    }
    // The captured rectangle, in content units.
    Rect area;
    if (object) {
        // Explicit bounds take precedence over cropToScreen. With neither, the whole object is
        // captured, including parts off the screen.
        area = object->GetStageBounds();
        if (bounds) {
            area.Intersect(*bounds);
        } else if (cropToScreen) {
            area.Intersect(GetScreenContentBounds());
        }
    } else {
        area = GetScreenContentBounds();
        if (bounds) {
            area.Intersect(*bounds);
        }
    }
    // Nothing left (an object off the screen, bounds outside it): no texture
    // of no size.
    if (!area.NotEmpty() || !(area.xMin < area.xMax) || !(area.yMin < area.yMax)) {
        return nullptr;
    }
    Real x = area.xMin, y = area.yMin, width = area.Width(), height = area.Height();
    // A colour sample keeps its area in content units, so its texture is exactly 1 x 1. Other
    // captures are converted to screen pixels here. The area itself stays in content units for the
    // render target.
    if (!outColor) {
        ContentToScreenTruncated(x, y, width, height);
    }
    // An unknown maximum counts as 1. Larger captures are cut to the maximum, and fractions are
    // dropped: 100.7 pixels give a texture 100 wide.
    const Real maximum = (Real)(GetMaxTextureSize() > 0 ? GetMaxTextureSize() : 1);
    // Written so that NaN is refused along with anything smaller than one pixel.
    if (!(width >= 1.0f) || !(height >= 1.0f)) {
        return nullptr;
    }
    const U32 textureWidth = (U32)(width < maximum ? width : maximum);
    const U32 textureHeight = (U32)(height < maximum ? height : maximum);

    Renderer& renderer = *fRenderer;
    renderer.BeginFrame(0.1f, 0.1f, GetSx(), GetSy());
    SharedPtr<TextureResource> texture = fTextureFactory->CreateCaptureTexture(
        textureWidth, textureHeight, Texture::kRGBA, Texture::kNearest, Texture::kClampToEdgeWrap, readBack);
    BitmapPaint* paint = new BitmapPaint(texture);
    FrameBufferObject* frameBuffer = new FrameBufferObject(GetAllocator(), &texture->GetTexture());
    RenderTargetScope target(renderer, frameBuffer, area, (S32)textureWidth, (S32)textureHeight);
    target.Clear(0);
    StageObject* stage = GetStage();
    if (object) {
        DisplayDefaults& defaults = *fDefaults;
        // The background colour is shared by the whole display, so it is swapped for this one draw
        // and put back afterwards. A given background wins; a read-back that keeps premultiplied
        // colours clears to white with zero alpha, and other captures clear to 0.
        const U32 savedBackground = defaults.GetBackgroundColor();
        U32 clear = 0;
        if (background) {
            clear = *background;
        } else if (readBack && !unpremultiply) {
            clear = DisplayDefaults::PackColor(255, 255, 255, 0);
        }
        defaults.SetBackgroundColor(clear);
        // Nothing is culled when the whole object is asked for.
        const Rect none;
        // The stage is given the address of a local rectangle, so the old pointer must be restored
        // before this block ends.
        const Rect* savedCapture = stage->GetCaptureBounds();
        const bool uncropped = !bounds && !cropToScreen;
        if (uncropped) {
            stage->SetCaptureBounds(&none);
        }
        fScene->RenderObject(renderer, *fSurface, *object);
        if (uncropped) {
            stage->SetCaptureBounds(savedCapture);
        }
        defaults.SetBackgroundColor(savedBackground);
    } else {
        fScene->RenderObject(renderer, *fSurface, *stage);
    }
    renderer.EndFrame();
    fSurface->SetCurrent();
    // The recorded frame is executed right here, because the pixels are read back below.
    renderer.Swap();
    renderer.Render();

    if (readBack || outColor) {
        PlatformBitmap* bitmap = paint->GetBitmap();
        // The downcast depends on a capture texture's bitmap being a BufferBitmap.
        BufferBitmap* buffer = bitmap ? static_cast<BufferBitmap*>(bitmap) : nullptr;
        U8 first[4] = {0, 0, 0, 0};
        if (buffer) {
            fStream->CaptureFrameBuffer(buffer->WriteAccess(), 0, 0, (S32)textureWidth, (S32)textureHeight);
            if (unpremultiply) {
                buffer->UndoPremultipliedAlpha();
            }
            memcpy(first, buffer->WriteAccess(), 4);
        } else {
            // Without a bitmap a single pixel is read, which is enough for a colour sample because
            // its texture has only one.
            fStream->CaptureFrameBuffer(first, 0, 0, 1, 1);
        }
        // The first byte goes into the lowest bits: the bytes 255, 128, 0, 255 give 0xFF0080FF.
        if (outColor) {
            *outColor = U32(first[0]) | (U32(first[1]) << 8) | (U32(first[2]) << 16) | (U32(first[3]) << 24);
        }
    }

    // The previous target is put back before the frame buffer is queued for release.
    target.Restore();
    // The target's back end goes once no recorded frame can name it.
    fScene->QueueRelease(frameBuffer);
    Invalidate();
    return paint;
}

BitmapPaint* Display::CaptureScreen(bool readBack, bool unpremultiply)
{
    return CaptureToTexture(nullptr, nullptr, readBack, unpremultiply, false, nullptr, nullptr);
}

BitmapPaint* Display::CaptureBounds(const Rect& bounds, bool readBack, bool unpremultiply)
{
    return CaptureToTexture(nullptr, &bounds, readBack, unpremultiply, false, nullptr, nullptr);
}

BitmapPaint* Display::Capture(DisplayObject& object, bool readBack, bool unpremultiply, bool cropToScreen)
{
    return CaptureToTexture(&object, nullptr, readBack, unpremultiply, cropToScreen, nullptr, nullptr);
}

// Always reads back, since the pixels are needed in memory, and passes the caller's background on.
BitmapPaint* Display::CaptureSave(DisplayObject& object, bool cropToScreen, bool unpremultiply,
                                  const U32* background)
{
    return CaptureToTexture(&object, nullptr, true, unpremultiply, cropToScreen, background, nullptr);
}

// Captures a rectangle one unit wide and high, centred on the point, and takes its only pixel. A
// NaN coordinate or a point outside the screen's content bounds gives false, with color left at 0.
bool Display::ColorSample(Real x, Real y, U32& color)
{
    color = 0;
    if (!(x == x) || !(y == y)) {
        return false;
    }
    Rect bounds;
    bounds.SetCenterAndSize(x, y, 1.0f, 1.0f);
    BitmapPaint* paint = CaptureToTexture(nullptr, &bounds, false, false, false, nullptr, &color);
    // The colour has already been copied out, so the paint is no longer needed.
    delete paint;
    return paint != nullptr;
}

// Draws outside the regular loop. The frame times are left alone, so the next Render still
// measures its delta from the last regular frame.
void Display::RenderNow()
{
    RuntimeSection section(fRuntime);
    Invalidate();
    if (fRenderer && fSurface) {
        fScene->Render(*fRenderer, *fSurface, nullptr);
    }
}

void Display::Invalidate()
{
    fScene->Invalidate();
}

void Display::Collect(lua_State* L)
{
    // Releasing children can lead back here; the nested call returns at once and leaves the work
    // to the outer one.
    if (fIsCollecting) {
        return;
    }
    fIsCollecting = 1;
    GroupObject::ReleaseChildren(L, *fScene, fScene->GetOrphanage());
    fIsCollecting = 0;
}

// Moves objects whose hit test is over to the ordinary orphanage, from which Collect releases
// them. It walks backwards because Insert takes the object out of the list being walked.
void Display::MoveHitTestOrphans()
{
    GroupObject& from = fScene->GetHitTestOrphanage();
    GroupObject& to = fScene->GetOrphanage();
    for (S32 i = from.NumChildren() - 1; i >= 0; --i) {
        // The list may shrink by more than one at a time. If i is 5 and only three children are
        // left, i becomes 3 and the loop goes on with child 2.
        if (i >= from.NumChildren()) {
            i = from.NumChildren();
            continue;
        }
        DisplayObject& object = from.ChildAt(i);
        // Still held by a dispatch that encloses this one.
        if (object.IsProperty(DisplayObject::PropInHitTest)) {
            continue;
        }
        to.Insert(-1, &object, false);
    }
}

void Display::SetWireframe(bool value)
{
    if (fRenderer) {
        fRenderer->SetWireframeEnabled(value);
    }
}

void Display::SetDrawMode(int mode)
{
    // The range test relies on kForceRender being the lowest mode and kDebug the highest; anything
    // outside becomes the default.
    fDrawMode = (U8)((mode < kForceRender || mode > kDebug) ? kDefaultMode : mode);
    Invalidate();
}

int Display::DrawModeForName(const char* name)
{
    if (!name) {
        return kDefaultMode;
    }
    if (strcmp(name, "forceRender") == 0) {
        return kForceRender;
    }
    if (strcmp(name, "wireframe") == 0) {
        return kWireframe;
    }
    if (strcmp(name, "hybrid") == 0) {
        return kHybrid;
    }
    if (strcmp(name, "debug") == 0) {
        return kDebug;
    }
    return kDefaultMode;
}

void Display::GetViewProjectionMatrix(float view[16], float projection[16]) const
{
    // Identity first: in a flat 4 x 4 array the diagonal sits at 0, 5, 10 and 15, the multiples of
    // 5.
    for (int i = 0; i < 16; ++i) {
        view[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        projection[i] = 0.0f;
    }
    view[14] = -0.5f;

    const float w = (float)GetWindowWidth();
    const float h = (float)GetWindowHeight();
    // Maps content units to clip space with y pointing down. For a window 320 wide, x = 0 gives -1
    // and x = 320 gives 1; y = 0 gives 1 and the full height gives -1. A zero size gives a scale
    // of 0 instead of a division by zero.
    projection[0] = w != 0.0f ? 2.0f / w : 0.0f;
    projection[5] = h != 0.0f ? -2.0f / h : 0.0f;
    projection[10] = -2.0f;
    projection[12] = -1.0f;
    projection[13] = 1.0f;
    projection[14] = -1.0f;
    projection[15] = 1.0f;

    const float ox = GetOriginX();
    const float oy = GetOriginY();
    // Multiplies a translation by the origin into the projection. With a width of 320 and an
    // origin x of 16, element 12 goes from -1 to -0.9, as 2 / 320 * 16 is 0.1.
    for (int row = 0; row < 4; ++row) {
        projection[12 + row] += projection[row] * ox + projection[4 + row] * oy;
    }
}

// ----------------------------------------------------------------------------
// Stages and renderer

StageObject* Display::GetStage() const
{
    return &fScene->GetCurrentStage();
}

StageObject* Display::GetOffscreenRoot() const
{
    return &fScene->GetOffscreenRoot();
}

StageObject* Display::GetOverlay() const
{
    return &fScene->GetOverlay();
}

StageObject* Display::Orphanage() const
{
    return &fScene->GetOrphanage();
}

StageObject* Display::HitTestOrphanage() const
{
    return &fScene->GetHitTestOrphanage();
}

void Display::ReleaseGPUResources()
{
    if (fRenderer) {
        fRenderer->ReleaseGPUResources();
    }
}

// For a context whose GL objects have to be rebuilt: the old ones are released, the context is
// made current, and only then is the renderer set up again and a redraw requested.
void Display::ReinitializeRenderer()
{
    if (!fRenderer) {
        return;
    }
    fRenderer->ReleaseGPUResources();
    if (fSurface) {
        fSurface->SetCurrent();
    }
    fRenderer->Initialize();
    Invalidate();
}

S32 Display::GetMaxTextureSize()
{
    return Renderer::GetMaxTextureSize();
}

const char* Display::GetGlString(const char* name)
{
    return Renderer::GetGlString(name);
}

bool Display::GetGpuSupportsHighPrecisionFragmentShaders()
{
    return Renderer::GetGpuSupportsHighPrecisionFragmentShaders();
}

S32 Display::GetMaxVertexTextureUnits()
{
    return Renderer::GetMaxVertexTextureUnits();
}

// ----------------------------------------------------------------------------
// Image suffixes

template <typename Visit>
bool Display::VisitImageSuffixes(Visit visit) const
{
    // Calls visit with each suffix that fits the current scale, from the end of the table to its
    // start, until visit returns true. At a scale of 1 no suffix is wanted, so false comes back
    // without a look at the table.
    lua_State* L = GetL();
    if (!L || fImageSuffixRef == kNoSuffixTable) {
        return false;
    }
    const Real sx = GetSx();
    const Real sy = GetSy();
    if (std::fabs(sx - 1.0f) < kRealEpsilon && std::fabs(sy - 1.0f) < kRealEpsilon) {
        return false;
    }
    // The table's scales are compared with the inverse of the horizontal scale. An sx of 0.5 gives
    // 2, so an entry for 1.5 qualifies and one for 4 does not.
    const Real inverse = 1.0f / sx;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, fImageSuffixRef);
    bool found = false;
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        for (int i = (int)lua_objlen(L, table); i >= 1 && !found; --i) {
            lua_rawgeti(L, table, i);
            if (lua_istable(L, -1)) {
                lua_getfield(L, -1, "scale");
                lua_getfield(L, -2, "suffix");
                const bool qualifies = lua_isnumber(L, -2) && inverse >= (Real)lua_tonumber(L, -2);
                const char* suffix = lua_tostring(L, -1);
                // visit runs while the suffix is still on the Lua stack, which keeps the pointer
                // good.
                if (qualifies && suffix) {
                    found = visit(suffix);
                }
            }
            // Drops the entry and its fields, however many were pushed, and leaves the table on
            // top for the next round.
            lua_settop(L, table);
        }
    }
    lua_settop(L, top);
    return found;
}

// Accepts the first suffix that fits, without asking whether a file with it exists.
bool Display::GetImageSuffix(String& out) const
{
    return VisitImageSuffixes([&out](const char* suffix) {
        out.Set(suffix);
        return true;
    });
}

bool Display::GetImageFilename(const char* filename, MPlatform::Directory baseDirectory, String& out) const
{
    if (!filename) {
        return false;
    }
    const char* dot = strrchr(filename, '.');
    if (!dot) {
        return false;
    }
    const std::string base(filename, size_t(dot - filename));
    const MPlatform& platform = fRuntime.Platform();
    Vex_Allocator* allocator = GetAllocator();
    return VisitImageSuffixes([&](const char* suffix) {
        const std::string name = base + suffix + dot;
        String path(allocator);
        platform.PathForFile(name.c_str(), baseDirectory, MPlatform::kTestFileExists, path);
        if (path.IsEmpty()) {
            return false;
        }
        // The caller gets the name relative to the base directory, not the resolved path.
        out.Set(name.c_str());
        return true;
    });
}

// Leaves one value on the stack when it returns true and none when it returns false.
bool Display::PushImageSuffixTable(lua_State* L) const
{
    if (!L || fImageSuffixRef == kNoSuffixTable) {
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, fImageSuffixRef);
    return true;
}

// ----------------------------------------------------------------------------
// Sizes and scales

S32 Display::GetWindowWidth() const
{
    return fStream->GetWindowContentWidth();
}

S32 Display::GetWindowHeight() const
{
    return fStream->GetWindowContentHeight();
}

// The smaller of window and content: a window 300 wide showing content 320 wide gives 300.
S32 Display::GetViewableContentWidth() const
{
    const S32 w = GetWindowWidth();
    const S32 c = GetContentWidth();
    return w < c ? w : c;
}

S32 Display::GetViewableContentHeight() const
{
    const S32 h = GetWindowHeight();
    const S32 c = GetContentHeight();
    return h < c ? h : c;
}

Real Display::GetActualContentWidth() const
{
    return fStream->GetActualContentWidth();
}

Real Display::GetActualContentHeight() const
{
    return fStream->GetActualContentHeight();
}

S32 Display::GetViewportWidth() const
{
    return fSurface ? fSurface->Width() : 0;
}

S32 Display::GetViewportHeight() const
{
    return fSurface ? fSurface->Height() : 0;
}

S32 Display::GetPixelWidth() const
{
    return fSurface ? fSurface->UprightWidth() : 0;
}

S32 Display::GetPixelHeight() const
{
    return fSurface ? fSurface->UprightHeight() : 0;
}

S32 Display::GetDeviceWidth() const
{
    return fSurface ? fSurface->DeviceWidth() : 0;
}

S32 Display::GetDeviceHeight() const
{
    return fSurface ? fSurface->DeviceHeight() : 0;
}

S32 Display::GetContentWidth() const
{
    return fStream->GetContentWidth();
}

S32 Display::GetContentHeight() const
{
    return fStream->GetContentHeight();
}

S32 Display::GetScaledContentWidth() const
{
    return fStream->GetScaledContentWidth();
}

S32 Display::GetScaledContentHeight() const
{
    return fStream->GetScaledContentHeight();
}

Real Display::GetSx() const
{
    return fStream->GetSx();
}

Real Display::GetSy() const
{
    return fStream->GetSy();
}

Real Display::GetOriginX() const
{
    return fStream->GetOriginX();
}

Real Display::GetOriginY() const
{
    return fStream->GetOriginY();
}

Real Display::GetDeviceWidthF() const
{
    return (Real)GetDeviceWidth();
}

Real Display::GetDeviceHeightF() const
{
    return (Real)GetDeviceHeight();
}

void Display::SetScaleMode(int mode, Real windowWidth, Real windowHeight)
{
    fStream->SetScaleMode(mode, windowWidth, windowHeight);
}

int Display::GetScaleMode() const
{
    return fStream->GetScaleMode();
}

void Display::ContentToScreen(S32& x, S32& y) const
{
    // Only the position is wanted, so the size goes through as zero and is thrown away.
    S32 w = 0;
    S32 h = 0;
    fStream->ContentToScreen(x, y, w, h);
}

void Display::ContentToScreenTruncated(Real& x, Real& y, Real& w, Real& h) const
{
    fStream->ContentToScreenTruncated(x, y, w, h);
}

void Display::ContentToScreen(S32& x, S32& y, S32& w, S32& h) const
{
    fStream->ContentToScreen(x, y, w, h);
}

void Display::ContentToPixels(S32& x, S32& y, S32& w, S32& h) const
{
    fStream->ContentToPixels(x, y, w, h);
}

void Display::CalculateContentToScreenScale(Real contentWidth, Real contentHeight, int mode, Real windowWidth,
                                            Real windowHeight, Real& sx, Real& sy)
{
    RenderingStream::CalculateContentToScreenScale(contentWidth, contentHeight, mode, windowWidth, windowHeight, sx,
                                                   sy);
}

// Computes the scale from content to the whole device. When the content is landscape but the
// surface is not, width and height are exchanged first, so a device of 750 x 1334 is measured as
// 1334 x 750.
void Display::CalculateDeviceContentScale(Real& sx, Real& sy) const
{
    const Real w = (Real)GetContentWidth();
    const Real h = (Real)GetContentHeight();
    Real c = (Real)GetDeviceWidth();
    Real b = (Real)GetDeviceHeight();
    if (RenderingStream::IsLandscape(GetContentOrientation()) && !RenderingStream::IsLandscape(GetSurfaceOrientation())) {
        const Real t = c;
        c = b;
        b = t;
    }
    RenderingStream::CalculateContentToScreenScale(w, h, GetScaleMode(), c, b, sx, sy);
}

void Display::GetContentRect(Rect& rect) const
{
    rect = Rect(0.0f, 0.0f, (Real)GetContentWidth(), (Real)GetContentHeight());
}

const Rect& Display::GetScreenContentBounds() const
{
    return fStream->GetScreenContentBounds();
}

// ----------------------------------------------------------------------------
// Orientation and window size

void Display::SetOrientation(int orientation)
{
    // A locked orientation makes the request a silent no-op, without a redraw.
    if (fRuntime.IsProperty(Runtime::kIsOrientationLocked)) {
        return;
    }
    fStream->SetContentOrientation(orientation);
    Invalidate();
}

// Neither argument is used; a rotation only asks for a redraw.
void Display::WindowDidRotate(int, bool)
{
    RuntimeSection section(fRuntime);
    Invalidate();
}

void Display::WindowSizeChanged()
{
    if (!fSurface || !fStream->IsInitialized()) {
        return;
    }
    RuntimeSection section(fRuntime);
    const bool landscape = RenderingStream::IsLandscape(fSurface->GetOrientation());
    const int mode = fStream->GetScaleMode();
    // In these two modes the content size follows the surface, so it is read again; in the others
    // the present content size stays and only the scale changes.
    if (mode == RenderingStream::kScaleAdaptive || mode == RenderingStream::kScaleNone) {
        int w = mode == RenderingStream::kScaleAdaptive ? fSurface->AdaptiveWidth() : fSurface->UprightWidth();
        int h = mode == RenderingStream::kScaleAdaptive ? fSurface->AdaptiveHeight() : fSurface->UprightHeight();
        if (landscape) {
            const int t = w;
            w = h;
            h = t;
        }
        fStream->SetContentSize(w, h);
    }
    Real ww = (Real)fSurface->UprightWidth();
    Real wh = (Real)fSurface->UprightHeight();
    // The surface reports upright sizes, so a landscape surface has width and height exchanged
    // before the scale is computed.
    if (landscape) {
        const Real t = ww;
        ww = wh;
        wh = t;
    }
    fStream->UpdateContentScale(ww, wh);
    // The window size in content units and the origin follow the new size.
    fStream->Reinitialize(*fSurface, fStream->GetContentOrientation());
    // The alignment is computed last, from the new scale and window size.
    fStream->UpdateAlignment();
    Invalidate();
}

// Compares the window size the stream last took with the surface's present upright size; without a
// surface there is nothing to compare and the answer is false.
bool Display::HasWindowSizeChanged() const
{
    if (!fSurface || !fStream) {
        return false;
    }
    return fStream->GetWindowWidth() != fSurface->UprightWidth()
        || fStream->GetWindowHeight() != fSurface->UprightHeight();
}

int Display::GetRelativeOrientation() const
{
    return fStream->GetRelativeOrientation();
}

int Display::GetLaunchOrientation() const
{
    return fStream->GetLaunchOrientation();
}

int Display::GetContentOrientation() const
{
    return fStream->GetContentOrientation();
}

int Display::GetSurfaceOrientation() const
{
    return fStream->GetSurfaceOrientation();
}

} // namespace Vex

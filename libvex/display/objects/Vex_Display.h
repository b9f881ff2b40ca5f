// The per-runtime owner of everything visual: the renderer, the scene with
// its stages, the profiling lists, the rendering stream that holds the
// content scaling, the screen surface and the display defaults. The Runtime
// creates it, initialises it after the configuration chunk ran, and calls
// Update, Render and Collect every frame.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_MPlatform.h"
#include "Vex_Program.h"
#include "Vex_Rect.h"

struct lua_State;

namespace Vex {

class BitmapPaint;
class DisplayDefaults;
class DisplayObject;
class GLRenderingStream;
class MDisplayFrameDelegate;
class PlatformSurface;
class ProfilingState;
class Renderer;
class Runtime;
class Scene;
class ShaderFactory;
class StageObject;
class SpritePlayer;
class String;
class TextureFactory;

class Display {
public:
    enum DrawMode : U8 {
        kForceRender = 0,
        kDefaultMode = 1,
        kWireframe = 2,
        kHybrid = 3,
        kDebug = 4,
    };

    explicit Display(Runtime& runtime);
    virtual ~Display();

    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Creates the renderer (when there is a screen surface), reads the
    // "content" table at configIndex and initialises the content scaling.
    // False when already initialised.
    virtual bool Initialize(lua_State* L, int configIndex, int orientation);
    virtual void TeardownExternalTextures();
    // Recomputes the alignment offsets.
    virtual void StartRunLoop();
    virtual void ResetContentScale();
    virtual void ResetContentScaleForOrientation(int orientation);
    virtual void SetContentSize(int width, int height);
    // Draws the frame (when the scene needs it) and collects.
    virtual void Render();
    // Invalidates and draws at once, between BeginRuntime and EndRuntime.
    virtual void RenderNow();
    // The next frame redraws.
    virtual void Invalidate();
    virtual StageObject* GetStage() const;
    virtual StageObject* GetOffscreenRoot() const;
    virtual void ReleaseGPUResources();
    virtual void ReinitializeRenderer();
    // The suffix of the largest scale that 1/sx reaches; false when none applies.
    virtual bool GetImageSuffix(String& out) const;
    // The first existing file name with a qualifying suffix, largest scale first.
    virtual bool GetImageFilename(const char* filename, MPlatform::Directory baseDirectory, String& out) const;
    // Pushes the suffix table; false (nothing pushed) when there is none.
    virtual bool PushImageSuffixTable(lua_State* L) const;
    virtual StageObject* GetOverlay() const;
    virtual StageObject* Orphanage() const;
    virtual StageObject* HitTestOrphanage() const;
    virtual S32 GetWindowWidth() const;
    virtual S32 GetWindowHeight() const;
    virtual S32 GetViewableContentWidth() const;
    virtual S32 GetViewableContentHeight() const;
    virtual Real GetActualContentWidth() const;
    virtual Real GetActualContentHeight() const;
    virtual S32 GetViewportWidth() const;
    virtual S32 GetViewportHeight() const;
    virtual S32 GetPixelWidth() const;
    virtual S32 GetPixelHeight() const;
    virtual S32 GetDeviceWidth() const;
    virtual S32 GetDeviceHeight() const;
    virtual S32 GetContentWidth() const;
    virtual S32 GetContentHeight() const;
    virtual S32 GetScaledContentWidth() const;
    virtual S32 GetScaledContentHeight() const;
    virtual Real GetSx() const;
    virtual Real GetSy() const;
    virtual Real GetOriginX() const;
    virtual Real GetOriginY() const;
    virtual Real GetDeviceWidthF() const;
    virtual Real GetDeviceHeightF() const;
    virtual void SetScaleMode(int mode, Real windowWidth, Real windowHeight);
    virtual int GetScaleMode() const;
    virtual void ContentToScreen(S32& x, S32& y) const;
    virtual void ContentToScreenTruncated(Real& x, Real& y, Real& w, Real& h) const;
    virtual void ContentToScreen(S32& x, S32& y, S32& w, S32& h) const;
    virtual void ContentToPixels(S32& x, S32& y, S32& w, S32& h) const;
    virtual void CalculateDeviceContentScale(Real& sx, Real& sy) const;
    virtual void GetContentRect(Rect& rect) const;
    virtual const Rect& GetScreenContentBounds() const;
    // An orientation change reported by the platform view.
    virtual void SetOrientation(int orientation);
    virtual void WindowDidRotate(int orientation, bool isNewSize);
    virtual void WindowSizeChanged();
    virtual bool HasWindowSizeChanged() const;
    virtual int GetRelativeOrientation() const;
    virtual int GetLaunchOrientation() const;
    virtual int GetContentOrientation() const;
    virtual int GetSurfaceOrientation() const;
    // The current content orientation (older name of GetContentOrientation).
    int GetOrientation() const { return GetContentOrientation(); }

    // Per frame: frame delegate, "enterFrame", "lateUpdate".
    void Update();
    // Renders object (or the current stage) off screen into a new texture
    // over its stage bounds (or the screen), intersected with bounds when
    // given, else with the screen when cropToScreen. readBack also reads the
    // pixels into the texture's bitmap (unpremultiplied on request);
    // background is the clear colour under an object; outColor receives the
    // first pixel. Null for empty bounds and when nothing is left to capture.
    BitmapPaint* CaptureToTexture(DisplayObject* object, const Rect* bounds, bool readBack, bool unpremultiply,
                                  bool cropToScreen, const U32* background, U32* outColor);
    BitmapPaint* CaptureScreen(bool readBack, bool unpremultiply);
    BitmapPaint* CaptureBounds(const Rect& bounds, bool readBack, bool unpremultiply);
    BitmapPaint* Capture(DisplayObject& object, bool readBack, bool unpremultiply, bool cropToScreen);
    BitmapPaint* CaptureSave(DisplayObject& object, bool cropToScreen, bool unpremultiply, const U32* background);
    // The colour drawn at a content point (r | g << 8 | b << 16 | a << 24):
    // the current stage rendered off screen into one pixel over that point.
    // False (color 0) without a renderer or outside the screen.
    bool ColorSample(Real x, Real y, U32& color);
    // Finalizes and deletes the orphanage's objects (once at a time).
    void Collect(lua_State* L);
    void Collect() { Collect(GetL()); }
    // After a hit dispatch: objects removed while it held them move, last to
    // first, to the end of the orphanage.
    void MoveHitTestOrphans();

    // Content units per window pixel for a scale mode.
    static void CalculateContentToScreenScale(Real contentWidth, Real contentHeight, int mode, Real windowWidth,
                                              Real windowHeight, Real& sx, Real& sy);
    // Draw mode of a display.setDrawMode name ("forceRender" 0, "wireframe"
    // 2, "hybrid" 3, "debug" 4, anything else 1).
    static int DrawModeForName(const char* name);
    // View and projection (4 x 4, column-major) of the screen.
    void GetViewProjectionMatrix(float view[16], float projection[16]) const;

    void SetWireframe(bool value);
    int GetDrawMode() const { return fDrawMode; }
    void SetDrawMode(int mode);
    bool IsMultisampleRequested() const { return fMultisample != 0; }
    void SetMultisampleRequested(bool value) { fMultisample = value ? 1 : 0; }
    void SetDelegate(MDisplayFrameDelegate* delegate) { fFrameDelegate = delegate; }
    MDisplayFrameDelegate* GetDelegate() const { return fFrameDelegate; }
    bool IsInitialized() const { return fIsInitialized; }
    bool IsCollecting() const { return fIsCollecting != 0; }

    Runtime& GetRuntime() const { return fRuntime; }
    lua_State* GetL() const;
    Vex_Allocator* GetAllocator() const;
    PlatformSurface* GetSurface() const { return fSurface; }
    Renderer* GetRenderer() const { return fRenderer; }
    Scene& GetScene() const { return *fScene; }
    TextureFactory& GetTextureFactory() const { return *fTextureFactory; }
    // The effects of this display; made by Initialize (or on first use).
    ShaderFactory& GetShaderFactory() const;
    SpritePlayer& GetSpritePlayer() const { return *fSpritePlayer; }
    DisplayDefaults& GetDefaults() const { return *fDefaults; }
    GLRenderingStream& GetStream() const { return *fStream; }
    ProfilingState& GetProfilingState() const { return *fProfiling; }
    const ProgramHeader& GetProgramHeader() const { return fProgramHeader; }
    // Seconds between the last two Render calls.
    float GetDeltaTime() const { return fDeltaTime; }
    int GetImageSuffixRef() const { return fImageSuffixRef; }

    // Renderer queries that need no display.
    static S32 GetMaxTextureSize();
    static const char* GetGlString(const char* name);
    static bool GetGpuSupportsHighPrecisionFragmentShaders();
    static S32 GetMaxVertexTextureUnits();

private:
    void ReadConfig(lua_State* L, int index);
    void BuildImageSuffixTable(lua_State* L, int index);
    // Walks the suffix table from the largest scale down; calls visit with
    // each qualifying suffix until it returns true.
    template <typename Visit>
    bool VisitImageSuffixes(Visit visit) const;

private:
    Runtime& fRuntime;
    MDisplayFrameDelegate* fFrameDelegate;
    DisplayDefaults* fDefaults;
    float fDeltaTime;
    U64 fLastRenderTime;
    Renderer* fRenderer;
    TextureFactory* fTextureFactory;
    mutable ShaderFactory* fShaderFactory;
    SpritePlayer* fSpritePlayer;
    Scene* fScene;
    ProfilingState* fProfiling;
    GLRenderingStream* fStream;
    PlatformSurface* fSurface;
    ProgramHeader fProgramHeader;
    int fImageSuffixRef;
    U8 fDrawMode;
    U8 fMultisample;
    U8 fIsCollecting;
    bool fIsInitialized;
};

} // namespace Vex

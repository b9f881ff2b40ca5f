// A rectangle whose fill is a texture it renders itself, off screen, from two
// private groups: the group, rendered over a cleared texture, and the canvas,
// painted over the texture's current content and then moved into the group
// (append) or handed to the orphanage (discard). Nothing is rendered until
// Invalidate asks for it (once at first). Both groups belong to the scene's
// offscreen root stage, so they reach the scene's queues without being on a
// stage, and lay out their objects around the snapshot's own origin.
#pragma once

#include "Vex_ShapeObject.h"

namespace Vex {

class Display;
class FrameBufferObject;
class GroupObject;
class StageObject;

class SnapshotObject : public RectObject {
public:
    enum RenderFlag : U8 {
        kGroupFlag = 0x1,
        kCanvasFlag = 0x2,
    };

    enum CanvasMode : U8 {
        kAppendMode = 0,
        kDiscardMode = 1,
    };

    // "canvas" gives the canvas flag; any other string, or none, the group flag.
    static U8 RenderFlagForString(const char* name);
    // "discard" gives the discard mode; anything else append.
    static U8 CanvasModeForString(const char* name);
    static const char* StringForCanvasMode(U8 mode);

    SnapshotObject(Vex_Allocator* allocator, Display& display, Real width, Real height);
    ~SnapshotObject() override;

    // Proxies of both groups, the render texture (each pixel side clamped to
    // 1..the maximum texture size) and the locked bitmap fill over it.
    void Initialize(lua_State* L, Display& display, Real width, Real height);

    // Schedules a rendering of the group and/or the canvas at the next draw.
    void Invalidate(U8 flags);

    // Render-type values (RenderTypes::TextureFilter / TextureWrap); setting
    // one redraws the screen without rendering the snapshot again.
    int GetTextureFilter() const;
    int GetTextureWrapX() const;
    int GetTextureWrapY() const;
    void SetTextureFilter(int filter);
    void SetTextureWrapX(int wrap);
    void SetTextureWrapY(int wrap);

    GroupObject& GetGroup() const { return *fGroup; }
    GroupObject& GetCanvas() const { return *fCanvas; }
    U32 GetClearColor() const { return fClearColor; }
    void SetClearColor(U32 color) { fClearColor = color; }
    U8 GetCanvasMode() const { return fCanvasMode; }
    void SetCanvasMode(U8 mode) { fCanvasMode = mode; }
    U8 GetRenderFlags() const { return fRenderFlags; }
    // The render texture's pixel size (0 before Initialize).
    U32 GetTextureWidth() const;
    U32 GetTextureHeight() const;

    // DisplayObject
    bool UpdateTransform(const Matrix& parentToDst) override;
    void Prepare(const Display& display) override;
    void Draw(Renderer& renderer) const override;
    void FinalizeSelf(lua_State* L) override;
    const LuaProxyVTable& GetProxyVTable() const override;

    static void SetProxyVTable(const LuaProxyVTable* table);

private:
    Texture* GetFillTexture() const;
    // Renders group into the fill texture over bounds; clears first when
    // clearColor is given.
    void RenderGroup(Renderer& renderer, const Rect& bounds, GroupObject& group, const U32* clearColor) const;

    GroupObject* fGroup;
    GroupObject* fCanvas;
    FrameBufferObject* fFrameBufferObject;
    U32 fClearColor;
    StageObject* fOrphanage;
    // Draw empties the flags and moves the canvas's objects.
    mutable U8 fRenderFlags;
    U8 fCanvasMode;
};

} // namespace Vex

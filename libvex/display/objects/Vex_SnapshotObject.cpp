/*
 * Renders the snapshot's two private groups into its own texture, then draws that texture as the
 * fill of a rectangle. fRenderFlags ties a frame together: Invalidate adds bits, UpdateTransform
 * and Prepare ready only the groups whose bits are set, and Draw renders those, empties the flags
 * and draws the rectangle. They have to run in that order, because UpdateTransform may move the
 * canvas's objects into the group and drop the canvas bit before the other two look at it.
 * Initialize has to come first, since RenderGroup returns without drawing when there is no texture
 * or frame buffer object.
 */
#include "Vex_SnapshotObject.h"

#include "Vex_BitmapPaint.h"
#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_GroupObject.h"
#include "Vex_Matrix.h"
#include "Vex_RenderTypes.h"
#include "Vex_RenderTargetScope.h"
#include "Vex_Renderer.h"
#include "Vex_Scene.h"
#include "Vex_ShapePath.h"
#include "Vex_StageObject.h"
#include "Vex_Texture.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"

#include <cmath>
#include <cstring>

namespace Vex {

namespace {

const LuaProxyVTable* sSnapshotProxyVTable = nullptr;

// The caller owns the returned group; the snapshot deletes both of its groups in its destructor.
GroupObject* NewOffscreenGroup(Vex_Allocator* allocator, Display& display)
{
    GroupObject* group = new GroupObject(allocator, display.GetOffscreenRoot());
    group->SetProperty(DisplayObject::PropRoot, true);
    return group;
}

// Moves every child of from, in order, to the end of to.
void AppendChildren(GroupObject& from, GroupObject& to)
{
    // Insert has to take the child out of from: index 0 is read every time and the loop stops only
    // once from is empty.
    while (from.NumChildren() > 0) {
        to.Insert(-1, &from.ChildAt(0), false);
    }
}

// The pixel side of a content length (truncated to whole units, converted as
// the display's ContentToScreen does): at least 1, at most the maximum
// texture size, defined for every float.
U32 PixelSide(Real length, Real unitsPerPixel)
{
    S32 maximum = Display::GetMaxTextureSize();
    if (maximum < 1) {
        maximum = 1;
    }
    const Real whole = length > 0.0f ? std::trunc(length) : 0.0f;
    // A length of 100.7 at 0.5 units per pixel is cut to 100 and gives 200.5, returned as 200; the
    // added half turns the final truncation into rounding. Without a positive unitsPerPixel the
    // length itself counts as pixels.
    const Real pixels = unitsPerPixel > 0.0f ? whole / unitsPerPixel + 0.5f : whole;
    // Negated so that NaN, as from infinity divided by infinity, also ends up as 1.
    if (!(pixels >= 1.0f)) {
        return 1;
    }
    // The limit is tested before the cast, because converting a float too large for U32 is
    // undefined.
    return pixels >= (Real)maximum ? (U32)maximum : (U32)pixels;
}

} // namespace

U8 SnapshotObject::RenderFlagForString(const char* name)
{
    return (name && strcmp(name, "canvas") == 0) ? kCanvasFlag : kGroupFlag;
}

U8 SnapshotObject::CanvasModeForString(const char* name)
{
    return (name && strcmp(name, "discard") == 0) ? kDiscardMode : kAppendMode;
}

const char* SnapshotObject::StringForCanvasMode(U8 mode)
{
    return mode == kDiscardMode ? "discard" : "append";
}

SnapshotObject::SnapshotObject(Vex_Allocator* allocator, Display& display, Real width, Real height)
    : RectObject(allocator, width, height),
      fGroup(NewOffscreenGroup(allocator, display)),
      fCanvas(NewOffscreenGroup(allocator, display)),
      fFrameBufferObject(nullptr),
      fClearColor(0),
      fOrphanage(display.Orphanage()),
      fRenderFlags(kGroupFlag),
      fCanvasMode(kAppendMode)
{
    SetClassName("SnapshotObject");
}

SnapshotObject::~SnapshotObject()
{
    // The frame buffer's back end goes once no recorded frame can name it.
    if (fFrameBufferObject) {
        // The release is queued through fGroup, so it has to happen before the groups are deleted.
        fGroup->QueueRelease(fFrameBufferObject);
        fFrameBufferObject = nullptr;
    }
    delete fCanvas;
    fCanvas = nullptr;
    delete fGroup;
    fGroup = nullptr;
}

void SnapshotObject::Initialize(lua_State* L, Display& display, Real width, Real height)
{
    fGroup->InitProxy(L);
    fCanvas->InitProxy(L);

    const U32 pixelWidth = PixelSide(width, display.GetSx());
    const U32 pixelHeight = PixelSide(height, display.GetSy());

    const DisplayDefaults& defaults = display.GetDefaults();
    const Texture::Filter filter =
        RenderTypes::Convert((RenderTypes::TextureFilter)defaults.GetMagTextureFilter());
    const Texture::Wrap wrap = RenderTypes::Convert((RenderTypes::TextureWrap)defaults.GetTextureWrapX());
    SharedPtr<TextureResource> texture = display.GetTextureFactory().CreateCaptureTexture(
        pixelWidth, pixelHeight, Texture::kRGBA, filter, wrap, false);
    texture->GetTexture().SetRetina(true);

    // The fill is unlocked just for this assignment and locked again right after, because the rest
    // of the class finds the render texture through the fill.
    GetPath().SetProperty(ClosedPath::kIsFillLocked, false);
    SetFill(new BitmapPaint(texture));
    GetPath().SetProperty(ClosedPath::kIsFillLocked, true);

    if (!fFrameBufferObject) {
        fFrameBufferObject = new FrameBufferObject(display.GetAllocator(), &texture->GetTexture());
    }
}

// Null when there is no fill; the getters then answer 0, linear or clamp to edge, and the setters
// do nothing.
Texture* SnapshotObject::GetFillTexture() const
{
    const Paint* fill = GetPath().GetFill();
    return fill ? fill->GetTexture() : nullptr;
}

U32 SnapshotObject::GetTextureWidth() const
{
    const Texture* texture = GetFillTexture();
    return texture ? texture->GetWidth() : 0;
}

U32 SnapshotObject::GetTextureHeight() const
{
    const Texture* texture = GetFillTexture();
    return texture ? texture->GetHeight() : 0;
}

void SnapshotObject::Invalidate(U8 flags)
{
    // Qualified because this class's Invalidate hides the inherited one. The bits below
    // accumulate, so separate requests for group and canvas before one draw are both honoured.
    DisplayObject::Invalidate(DirtyPaint);
    fRenderFlags |= flags;
}

int SnapshotObject::GetTextureFilter() const
{
    const Texture* texture = GetFillTexture();
    return RenderTypes::Convert(texture ? texture->GetFilter() : Texture::kLinear);
}

int SnapshotObject::GetTextureWrapX() const
{
    const Texture* texture = GetFillTexture();
    return RenderTypes::Convert(texture ? texture->GetWrapX() : Texture::kClampToEdgeWrap);
}

int SnapshotObject::GetTextureWrapY() const
{
    const Texture* texture = GetFillTexture();
    return RenderTypes::Convert(texture ? texture->GetWrapY() : Texture::kClampToEdgeWrap);
}

void SnapshotObject::SetTextureFilter(int filter)
{
    if (Texture* texture = GetFillTexture()) {
        texture->SetFilter(RenderTypes::Convert((RenderTypes::TextureFilter)filter));
        InvalidateDisplay();
    }
}

void SnapshotObject::SetTextureWrapX(int wrap)
{
    if (Texture* texture = GetFillTexture()) {
        texture->SetWrapX(RenderTypes::Convert((RenderTypes::TextureWrap)wrap));
        InvalidateDisplay();
    }
}

void SnapshotObject::SetTextureWrapY(int wrap)
{
    if (Texture* texture = GetFillTexture()) {
        texture->SetWrapY(RenderTypes::Convert((RenderTypes::TextureWrap)wrap));
        InvalidateDisplay();
    }
}

bool SnapshotObject::UpdateTransform(const Matrix& parentToDst)
{
    // With nothing to render, the texture is reused and the groups' transforms can stay stale.
    if (fRenderFlags == 0) {
        return RectObject::UpdateTransform(parentToDst);
    }
    // Culling inside the groups uses the snapshot's own rectangle.
    Rect bounds;
    GetSelfBounds(bounds);
    StageObject* offscreen = fGroup->GetStage();
    if (offscreen) {
        // The stage is handed the address of a local, so the reset to null below must run before
        // this function returns.
        offscreen->SetCaptureBounds(&bounds);
    }
    const Matrix identity;
    if (fRenderFlags & kCanvasFlag) {
        fCanvas->SetMask(fCanvas->GetAllocator(), nullptr);
        // The canvas takes the group's alpha and, when it is rendered separately, its geometry
        // too, so its objects land in the texture where they would as children of the group.
        fCanvas->SetAlpha(fGroup->GetAlpha());
        if ((fRenderFlags & kGroupFlag) && fCanvasMode == kAppendMode) {
            // Rendered once, as part of the group.
            AppendChildren(*fCanvas, *fGroup);
            // Without this, Draw would go on to treat the canvas as a separate pass.
            fRenderFlags &= (U8)~kCanvasFlag;
        } else {
            // Relies on the property ids from kOriginX to kRotation being consecutive.
            for (int id = kOriginX; id <= kRotation; ++id) {
                fCanvas->SetGeometricProperty(id, fGroup->GetGeometricProperty(id));
            }
            fCanvas->UpdateTransform(identity);
        }
    }
    if (fRenderFlags & kGroupFlag) {
        // Runs after the append, so objects that came from the canvas get their transforms in the
        // same pass. It uses identity, not parentToDst, because the snapshot's place on screen
        // must not affect what goes into the texture.
        fGroup->UpdateTransform(identity);
    }
    if (offscreen) {
        offscreen->SetCaptureBounds(nullptr);
    }
    return RectObject::UpdateTransform(parentToDst);
}

void SnapshotObject::Prepare(const Display& display)
{
    if ((fRenderFlags & kGroupFlag) && fGroup->NumChildren() > 0) {
        fGroup->Prepare(display);
    }
    if ((fRenderFlags & kCanvasFlag) && fCanvas->NumChildren() > 0) {
        fCanvas->Prepare(display);
    }
    RectObject::Prepare(display);
}

void SnapshotObject::RenderGroup(Renderer& renderer, const Rect& bounds, GroupObject& group,
                                 const U32* clearColor) const
{
    Texture* texture = GetFillTexture();
    if (!texture || !fFrameBufferObject) {
        return;
    }
    // The target object lives until the function returns, so the clear and all three drawing calls
    // happen within its lifetime.
    RenderTargetScope target(renderer, fFrameBufferObject, bounds, (S32)texture->GetWidth(),
                             (S32)texture->GetHeight());
    if (clearColor) {
        target.Clear(*clearColor);
    }
    group.WillDraw(renderer);
    group.Draw(renderer);
    group.DidDraw(renderer);
}

void SnapshotObject::Draw(Renderer& renderer) const
{
    if (fRenderFlags) {
        Rect bounds;
        GetSelfBoundsForAnchor(bounds);
        if (fRenderFlags & kGroupFlag) {
            // Called even for an empty group, since the clear is what wipes the old picture.
            RenderGroup(renderer, bounds, *fGroup, &fClearColor);
        }
        if (fRenderFlags & kCanvasFlag) {
            if (fCanvas->NumChildren() > 0) {
                // No clear color: with both bits set, the canvas goes on top of the group rendered
                // just above.
                RenderGroup(renderer, bounds, *fCanvas, nullptr);
            }
            if (fCanvasMode == kDiscardMode) {
                // Destroyed by the scene's collector.
                for (S32 i = fCanvas->NumChildren() - 1; i >= 0; --i) {
                    // Going from the back keeps the remaining indices valid while each Insert
                    // takes a child away.
                    fOrphanage->Insert(-1, &fCanvas->ChildAt(i), false);
                }
            } else {
                // The texture already shows these objects; as children of the group they are drawn
                // again whenever the group is next rendered.
                AppendChildren(*fCanvas, *fGroup);
            }
        }
        // Later frames reuse the texture until Invalidate sets a bit again.
        fRenderFlags = 0;
    }
    // Has to come last, because the rectangle's fill is the texture rendered above.
    RectObject::Draw(renderer);
}

void SnapshotObject::FinalizeSelf(lua_State* L)
{
    RectObject::FinalizeSelf(L);
    fGroup->FinalizeChildren(L);
    fGroup->FinalizeSelf(L);
    fCanvas->FinalizeChildren(L);
    fCanvas->FinalizeSelf(L);
}

void SnapshotObject::SetProxyVTable(const LuaProxyVTable* table)
{
    // Only the pointer is kept, so the table must outlive its use by snapshots; until one is set,
    // the rectangle's table serves.
    sSnapshotProxyVTable = table;
}

const LuaProxyVTable& SnapshotObject::GetProxyVTable() const
{
    return sSnapshotProxyVTable ? *sSnapshotProxyVTable : RectObject::GetProxyVTable();
}

} // namespace Vex

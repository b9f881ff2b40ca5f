/*
 * Holds a paint's colour, blend state, texture and effect, and turns them into vertex colours and
 * render data. Setters ignore equal values, store changed ones and notify the observer, if there
 * is one. The dirty bits carry pending work to the drawing side: UpdateRenderData uses up the
 * blend and uniform bits, WriteVertexColors the vertex-data bit. Shared paints record no bits, so
 * those two methods test IsShared as well. The paint owns its effect but not its observer.
 */
#include "Vex_Paint.h"

#include "Vex_BitmapPaint.h"
#include "Vex_Display.h"
#include "Vex_DisplayObject.h"
#include "Vex_Geometry.h"
#include "Vex_LuaUserdataProxy.h"
#include "Vex_PaintAdapter.h"
#include "Vex_Program.h"
#include "Vex_Renderer.h"
#include "Vex_Shader.h"
#include "Vex_ShaderFactory.h"
#include "Vex_ShaderResource.h"

#include "lua.h"

#include <cmath>
#include <map>
#include <string>

namespace Vex {

namespace {

Paint::ResourceTextureAccessor sResourceTextureAccessor = nullptr;

const U32 kOpaqueWhite = 0xFFFFFFFFu;

// The display-object dirty bits a paint dirty kind reaches the observer as.
U16 ObserverBitsForPaintBits(U8 bits)
{
    // Colour and vertex data share one observer bit because WriteVertexColors writes both into the
    // vertices. For example, colour plus uniforms gives DirtyColor and DirtyPaint.
    U16 result = 0;
    if (bits & (Paint::PaintDirtyColor | Paint::PaintDirtyVertexData)) {
        result |= DisplayObject::DirtyColor;
    }
    if (bits & (Paint::PaintDirtyBlend | Paint::PaintDirtyUniforms)) {
        result |= DisplayObject::DirtyPaint;
    }
    if (bits & Paint::PaintDirtyTextureTransform) {
        result |= DisplayObject::DirtyGeometry;
    }
    return result;
}

} // namespace

void Paint::Release(Paint* paint)
{
    // A null paint falls through to delete, which does nothing. A shared paint must not be deleted
    // here, since other owners may still draw with it.
    if (paint && paint->IsShared()) {
        BitmapPaint::ReleaseShared(*paint);
    } else {
        delete paint;
    }
}

void Paint::SetResourceTextureAccessor(ResourceTextureAccessor accessor)
{
    sResourceTextureAccessor = accessor;
}

Paint* Paint::NewColor(Vex_Allocator* allocator, const SharedPtr<TextureResource>& texture, U8 r, U8 g, U8 b, U8 a)
{
    return NewColorPacked(allocator, texture, RGBA::Make(r, g, b, a).Packed());
}

// The allocator is ignored: the paint comes from plain new, which matches the delete in Release.
// The caller owns the result.
Paint* Paint::NewColorPacked(Vex_Allocator*, const SharedPtr<TextureResource>& texture, U32 color)
{
    return new Paint(texture, color);
}

Paint::Paint(const SharedPtr<TextureResource>& texture) : Paint(texture, kOpaqueWhite) {}

// Only the blend bit starts set, so the first UpdateRenderData copies the blend state. The type
// starts as colour, and subclasses change it through SetType.
Paint::Paint(const SharedPtr<TextureResource>& texture, U32 color)
    : fColor(color),
      fBlendMode(),
      fBlendEquation(RenderTypes::kAddEquation),
      fPremultipliedAlpha(true),
      fType(PaintTypeColor),
      fDirty(PaintDirtyBlend),
      fProxy(nullptr),
      fObserver(nullptr),
      fTexture(texture),
      fEffect(nullptr)
{
}

Paint::Paint() : Paint(SharedPtr<TextureResource>(), kOpaqueWhite) {}

// An observer that is set must still be alive here, because both the effect and the proxy are
// released through it.
Paint::~Paint()
{
    // The effect releases its resources through the observer, which is still set.
    delete fEffect;
    fEffect = nullptr;
    if (fProxy) {
        if (fObserver) {
            fObserver->QueueReleaseProxy(fProxy);
        }
        // Detach calls the adapter's WillFinalize, which clears fProxy.
        LuaUserdataProxy* proxy = fProxy;
        // The local copy keeps the proxy reachable for Detach once the field is cleared.
        fProxy = nullptr;
        proxy->Detach();
    }
    fTexture.Reset();
}

// ----------------------------------------------------------------------------
// Virtual operations

void Paint::UpdateRenderData(RenderData& data)
{
    // A shared paint's blend state is new to each owner.
    if ((fDirty & PaintDirtyBlend) || IsShared()) {
        data.fBlendMode = fBlendMode;
        data.fBlendEquation = (RenderTypes::BlendEquation)fBlendEquation;
        fDirty &= (U8)~PaintDirtyBlend;
    }
    // Set on each call whatever the dirty bits say, so a texture that changed behind the resource
    // is picked up without an invalidation.
    data.fFillTexture0 = GetTexture();
    if (fDirty & PaintDirtyUniforms) {
        if (fEffect) {
            fEffect->UpdateUniforms(data);
        } else {
            // After an effect is removed, its uniforms must not stay behind in the render data.
            data.fUserUniform0 = nullptr;
            data.fUserUniform1 = nullptr;
            data.fUserUniform2 = nullptr;
            data.fUserUniform3 = nullptr;
        }
        fDirty &= (U8)~PaintDirtyUniforms;
    }
}

Texture* Paint::GetTexture() const
{
    // The accessor is looked up at each call, so a paint made before it was installed gets its
    // texture afterwards.
    if (!fTexture.NotNull() || !sResourceTextureAccessor) {
        return nullptr;
    }
    return sResourceTextureAccessor(*fTexture);
}

void Paint::Translate(Real, Real) {}

Paint* Paint::AsPaint(Type type)
{
    return type == PaintTypeColor ? this : nullptr;
}

const Paint* Paint::AsPaint(Type type) const
{
    // Forwards to the virtual non-const overload, so a subclass that overrides only that one gives
    // the same answer for both. An override must therefore not modify the paint.
    return const_cast<Paint*>(this)->AsPaint(type);
}

void Paint::ApplyTransform(Transform&) const {}

void Paint::ApplyPaintUVTransformations(Array<Vertex2>&) const {}

const MLuaUserdataAdapter& Paint::GetAdapter() const
{
    return PaintAdapter::Instance();
}

PlatformBitmap* Paint::GetBitmap() const
{
    return nullptr;
}

bool Paint::GetTrimmedFrameOffset(Real&, Real&, bool) const
{
    // The offsets are left unwritten, so callers must test the result before using them.
    return false;
}

void Paint::GetDefaultVertexData(float out[4]) const
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
}

void Paint::SetEffect(Shader* effect)
{
    // Setting the current effect again must stop here, or the delete below would destroy the
    // effect being kept.
    if (effect == fEffect) {
        return;
    }
    delete fEffect;
    fEffect = effect;
    if (effect) {
        effect->SetPaint(this);
    }
    // Both bits are needed when an effect is removed too: the vertices go back to
    // GetDefaultVertexData's values and the uniforms to null.
    fDirty |= PaintDirtyVertexData | PaintDirtyUniforms;
    if (fObserver) {
        // DirtyProgram because GetShader now returns another shader, DirtyPaint for the uniforms
        // and DirtyColor for the per-vertex values.
        fObserver->Invalidate(DisplayObject::DirtyProgram | DisplayObject::DirtyPaint | DisplayObject::DirtyColor);
    }
}

Shader* Paint::GetShader(ShaderFactory& factory) const
{
    // The caller must not delete the result: an effect stays owned by the paint and goes away with
    // the next SetEffect.
    return fEffect ? fEffect : GetDefaultShader(factory);
}

Shader* Paint::GetDefaultShader(ShaderFactory& factory) const
{
    return IsTexturedPaint() ? factory.GetDefaultShader() : factory.GetColorShader();
}

// ----------------------------------------------------------------------------
// Colour and blend

void Paint::SetColor(U32 color)
{
    if (color == fColor) {
        return;
    }
    // No paint dirty bit is recorded, because WriteVertexColors rewrites the colours on every
    // call.
    fColor = color;
    if (fObserver) {
        fObserver->Invalidate(DisplayObject::DirtyColor);
    }
}

void Paint::SetBlendMode(const BlendMode& mode)
{
    if (mode == fBlendMode) {
        return;
    }
    // Unlike the colour, the blend state is copied only while this bit is set, so without it the
    // render data of an unshared paint would keep the old mode.
    fDirty |= PaintDirtyBlend;
    if (fObserver) {
        fObserver->Invalidate(DisplayObject::DirtyPaint);
    }
    fBlendMode = mode;
}

RenderTypes::BlendType Paint::GetBlendType() const
{
    return RenderTypes::BlendTypeForBlendMode(fBlendMode, fPremultipliedAlpha);
}

void Paint::SetBlendType(RenderTypes::BlendType type)
{
    if (GetBlendType() == type) {
        return;
    }
    fDirty |= PaintDirtyBlend;
    if (fObserver) {
        fObserver->Invalidate(DisplayObject::DirtyPaint);
    }
    // The same premultiplied flag is used here and in GetBlendType, so that the type is read back
    // under the setting it was stored with.
    fBlendMode = BlendMode(type, fPremultipliedAlpha);
}

void Paint::SetBlendEquation(RenderTypes::BlendEquation equation)
{
    if ((U8)equation == fBlendEquation) {
        return;
    }
    fDirty |= PaintDirtyBlend;
    if (fObserver) {
        fObserver->Invalidate(DisplayObject::DirtyPaint);
    }
    // Stored as one byte and cast back on reading, so equation values must fit in 8 bits.
    fBlendEquation = (U8)equation;
}

U8 Paint::ByteForUnit(double value)
{
    // NaN fails both comparisons and reads as 0.
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 1.0) {
        return 255;
    }
    // Truncates, so 0.5 gives 127 and 0.999 gives 254; only values from 1.0 up reach 255.
    return (U8)(value * 255.0);
}

U8 Paint::ByteForInteger(double value)
{
    // The low 8 bits of the integer part, as two's complement would give
    // them; NaN and infinities read as 0.
    if (!std::isfinite(value)) {
        return 0;
    }
    // fmod keeps the sign of its argument, hence the correction: -1.5 becomes -1, then 255, while
    // 300 becomes 44. Converting a negative double such as -1.0 straight to U8 would be undefined.
    double m = std::fmod(std::trunc(value), 256.0);
    if (m < 0.0) {
        m += 256.0;
    }
    return (U8)m;
}

bool Paint::ColorsDiffer(const Paint* a, const Paint* b)
{
    return !a || !b || a->fColor != b->fColor;
}

// ----------------------------------------------------------------------------
// Dirty state

void Paint::Invalidate(U8 bits)
{
    if (IsShared()) {
        return;
    }
    fDirty |= bits;
    InvalidateObserver(bits);
}

void Paint::InvalidateFor(DisplayObject* owner, U8 bits)
{
    if (!IsShared()) {
        Invalidate(bits);
    } else if (owner) {
        // The bits are stored nowhere for a shared paint. That is enough, because the drawing
        // methods treat its blend state and vertex values as always due.
        owner->Invalidate(ObserverBitsForPaintBits(bits));
    }
}

void Paint::InvalidateObserver(U8 bits) const
{
    if (fObserver) {
        fObserver->Invalidate(ObserverBitsForPaintBits(bits));
    }
}

// ----------------------------------------------------------------------------
// Drawing

U32 Paint::GetVertexColor(U8 alpha) const
{
    RGBA c = RGBA::Unpack(fColor);
    // Alpha must be modulated before premultiplying, so that the colour channels are scaled by the
    // final alpha and not by the paint's own.
    c.ModulateAlpha(alpha);
    if (fPremultipliedAlpha) {
        c.PremultiplyAlpha();
    }
    return c.Packed();
}

void Paint::GetVertexValues(float out[4]) const
{
    if (fEffect) {
        fEffect->GetVertexData(out);
    } else {
        GetDefaultVertexData(out);
    }
}

void Paint::WriteVertexColors(Geometry* geometry, U8 alpha)
{
    // Returning before the bit is cleared keeps the effect values pending until there is a
    // geometry to write them to.
    if (!geometry) {
        return;
    }
    const RGBA c = RGBA::Unpack(GetVertexColor(alpha));
    // Tested after alpha and premultiplication, so a white paint drawn at reduced alpha does not
    // count as white.
    const bool white = c.Packed() == kOpaqueWhite;
    const U32* perVertex = geometry->GetPerVertexColorData();
    Geometry::Vertex* v = geometry->GetVertexData();
    const U32 count = geometry->GetVerticesUsed();
    // The effect's per-vertex values (0 for a uniform effect; without an
    // effect the paint's own) are written whenever the vertex data was
    // marked: they changed, or the vertices are new or reallocated (always
    // for a shared paint, whose owners' vertices it cannot track).
    const bool writeEffectValues = (fDirty & PaintDirtyVertexData) != 0 || IsShared();
    float values[4];
    GetVertexValues(values);
    for (U32 i = 0; v && i < count; ++i) {
        if (perVertex) {
            RGBA p = RGBA::Unpack(perVertex[i]);
            // The shift divides by 256, not 255, so 255 times 255 gives 254. Skipping it for
            // opaque white keeps per-vertex colours exact; otherwise 200 times 128 gives 100.
            if (!white) {
                p.r = U8((p.r * c.r) >> 8);
                p.g = U8((p.g * c.g) >> 8);
                p.b = U8((p.b * c.b) >> 8);
                p.a = U8((p.a * c.a) >> 8);
            }
            v[i].rs = p.r;
            v[i].gs = p.g;
            v[i].bs = p.b;
            v[i].as = p.a;
        } else {
            v[i].rs = c.r;
            v[i].gs = c.g;
            v[i].bs = c.b;
            v[i].as = c.a;
        }
        if (writeEffectValues) {
            v[i].ux = values[0];
            v[i].uy = values[1];
            v[i].uz = values[2];
            v[i].uw = values[3];
        }
    }
    fDirty &= (U8)~PaintDirtyVertexData;
}

// ----------------------------------------------------------------------------
// Lua

void Paint::PushProxy(lua_State* L)
{
    // One proxy serves all pushes until DetachProxy clears the field; the next push then makes a
    // new one. GetAdapter is virtual, so the proxy gets the subclass's adapter.
    if (!fProxy) {
        fProxy = LuaUserdataProxy::New(L, this);
        fProxy->SetAdapter(&GetAdapter());
    }
    fProxy->Push(L);
}

void Paint::PushEffectProxy(lua_State* L) const
{
    if (fEffect) {
        fEffect->PushProxy(L);
    } else {
        // Pushing nil leaves a value on the stack for the caller in this case too.
        lua_pushnil(L);
    }
}

} // namespace Vex

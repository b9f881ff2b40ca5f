// What fills or strokes a drawable: the colour written into the vertices, the
// blend state, the texture bound as fill texture 0 and, for textured paints,
// the texture-coordinate transformation. Vex::Paint is the base class and is
// itself the colour paint. A paint points back at the display object that owns
// it (its observer) and forwards each change to it as a dirty bit, so the
// scene redraws only when something changed.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Array.h"
#include "Vex_Rect.h"
#include "Vex_RenderTypes.h"
#include "Vex_SharedPtr.h"

struct lua_State;

namespace Vex {

class Display;
class DisplayObject;
class Geometry;
class LuaUserdataProxy;
class MLuaUserdataAdapter;
class PlatformBitmap;
class Program;
class Shader;
class ShaderFactory;
class ShaderResource;
class Texture;
class TextureResource;
class Transform;
struct RenderData;

class Paint {
public:
    // Paint types (set once by each subclass constructor).
    enum Type : U8 {
        PaintTypeColor = 0,
        PaintTypeBitmap,
        PaintTypeImageSheet,
        PaintTypeGradient,
        PaintTypeComposite,
        PaintTypeCamera,

        kNumPaintTypes
    };

    // Paint dirty bits; Invalidate forwards each to the observer as a
    // display-object dirty bit (colour and vertex data DirtyColor, blend and
    // uniforms DirtyPaint, texture transform DirtyGeometry).
    enum DirtyFlags : U8 {
        PaintDirtyColor = 0x01,
        PaintDirtyBlend = 0x02,
        PaintDirtyVertexData = 0x04,
        PaintDirtyUniforms = 0x08,
        PaintDirtyTextureTransform = 0x10,
    };

    // The Vex::Texture of a shared texture resource. The texture-resource
    // module installs it; until then paints have no texture.
    typedef Texture* (*ResourceTextureAccessor)(const TextureResource& resource);
    static void SetResourceTextureAccessor(ResourceTextureAccessor accessor);

    // Colour paints over the shared default texture (which may be empty:
    // the colour program samples no texture).
    static Paint* NewColor(Vex_Allocator* allocator, const SharedPtr<TextureResource>& texture, U8 r, U8 g, U8 b,
                           U8 a);
    static Paint* NewColorPacked(Vex_Allocator* allocator, const SharedPtr<TextureResource>& texture, U32 color);

    // Textured paints: colour opaque white.
    explicit Paint(const SharedPtr<TextureResource>& texture);
    // A paint of the given colour over a texture.
    Paint(const SharedPtr<TextureResource>& texture, U32 color);
    // A paint without a texture of its own (composite paints).
    Paint();
    virtual ~Paint();

    Paint(const Paint&) = delete;
    Paint& operator=(const Paint&) = delete;

    // --- Virtual operations
    // Copies blend state (when dirty) and the fill texture into data.
    virtual void UpdateRenderData(RenderData& data);
    virtual Texture* GetTexture() const;
    // Paths call it on fill and stroke when they move; nothing by default.
    virtual void Translate(Real dx, Real dy);
    // The paint of the given type behind this one (this for type 0), or null.
    virtual Paint* AsPaint(Type type);
    virtual const Paint* AsPaint(Type type) const;
    // Writes the paint's texture transform into transform; nothing by default.
    virtual void ApplyTransform(Transform& transform) const;
    // Maps generated texture coordinates (image-sheet frames); nothing by default.
    virtual void ApplyPaintUVTransformations(Array<Vertex2>& vertices) const;
    // The Lua adapter of the paint's userdata proxy.
    virtual const MLuaUserdataAdapter& GetAdapter() const;
    virtual PlatformBitmap* GetBitmap() const;
    // The trim offsets of the frame shown (image-sheet paints); false when
    // the paint shows no trimmed frame or, unless force is set, when its
    // sheet does not correct trimmed frames. Shapes draw and bound a trimmed
    // frame shifted by these offsets.
    virtual bool GetTrimmedFrameOffset(Real& dx, Real& dy, bool force) const;
    // The four per-vertex values written without an effect (what the
    // paint's default shader reads); 0 by default.
    virtual void GetDefaultVertexData(float out[4]) const;
    // The shader drawing the paint without an effect.
    virtual Shader* GetDefaultShader(ShaderFactory& factory) const;

    // --- Colour and blend
    U32 GetColor() const { return fColor; }
    // Stores a different colour and invalidates the observer with DirtyColor.
    void SetColor(U32 color);
    // Visible while the colour's alpha is not 0.
    bool IsVisible() const { return (fColor >> 24) != 0; }
    const BlendMode& GetBlendMode() const { return fBlendMode; }
    void SetBlendMode(const BlendMode& mode);
    RenderTypes::BlendType GetBlendType() const;
    // Older name of GetBlendType.
    RenderTypes::BlendType GetBlend() const { return GetBlendType(); }
    void SetBlendType(RenderTypes::BlendType type);
    RenderTypes::BlendEquation GetBlendEquation() const { return (RenderTypes::BlendEquation)fBlendEquation; }
    void SetBlendEquation(RenderTypes::BlendEquation equation);
    bool IsPremultipliedAlpha() const { return fPremultipliedAlpha; }
    // Colour bytes from Lua numbers, defined for every value: a unit value is
    // clamped to 0..1, times 255, truncated (NaN gives 0); an integer gives
    // the low 8 bits of its integer part (NaN and infinities give 0).
    static U8 ByteForUnit(double value);
    static U8 ByteForInteger(double value);
    // True when either paint is null or their colours differ.
    static bool ColorsDiffer(const Paint* a, const Paint* b);

    // --- Type and dirty state
    Type GetType() const { return (Type)(fType & (U8)~kSharedBit); }
    bool IsTexturedPaint() const { return GetType() != PaintTypeColor; }
    // A shared paint (BitmapPaint::Share) is drawn by several objects and is
    // never changed: it has no observer, records no dirty bits and is written
    // into every owner's render data and vertices as a new paint would be.
    // Owners replace it by a private copy before anything changes it.
    bool IsShared() const { return (fType & kSharedBit) != 0; }
    // Deletes a paint, or gives up one use of a shared paint.
    static void Release(Paint* paint);
    U8 GetDirtyFlags() const { return fDirty; }
    bool IsDirty(U8 bits) const { return (fDirty & bits) != 0; }
    // ORs bits into the paint's dirty state and forwards them to the observer
    // (nothing on a shared paint).
    void Invalidate(U8 bits);
    // Invalidate for the paint as drawn by owner: a shared paint forwards the
    // bits to owner instead.
    void InvalidateFor(DisplayObject* owner, U8 bits);
    // Forwards bits to the observer without recording them.
    void InvalidateObserver(U8 bits) const;
    void ClearDirty(U8 bits) { fDirty &= (U8)~bits; }

    DisplayObject* GetObserver() const { return fObserver; }
    // Ignored by a shared paint, which has no observer.
    void SetObserver(DisplayObject* observer)
    {
        if (!IsShared()) {
            fObserver = observer;
        }
    }

    const SharedPtr<TextureResource>& GetTextureResource() const { return fTexture; }

    // --- Effect
    // Takes ownership of effect (null removes the effect); the previous one
    // is deleted.
    void SetEffect(Shader* effect);
    Shader* GetEffect() const { return fEffect; }
    // What the paint draws with: its effect, else the factory's frame
    // shader for image-sheet paints, its default shader for other textured
    // paints or its colour shader for colour paints.
    Shader* GetShader(ShaderFactory& factory) const;

    // --- Drawing
    // Writes the paint's colour (modulated by alpha, premultiplied) into every
    // used vertex of geometry, multiplied into per-vertex colours when the
    // geometry has them, and the effect's four per-vertex values (without an
    // effect, GetDefaultVertexData's).
    void WriteVertexColors(Geometry* geometry, U8 alpha);
    // The colour written into vertices for an alpha: modulated, then premultiplied.
    U32 GetVertexColor(U8 alpha) const;
    // The four per-vertex values written into vertices: the effect's, or
    // without an effect GetDefaultVertexData's.
    void GetVertexValues(float out[4]) const;

    // --- Lua
    // Pushes the paint's userdata proxy, creating it on first use.
    void PushProxy(lua_State* L);
    // Forgets the proxy (its adapter calls it when Lua finalises it).
    void DetachProxy() { fProxy = nullptr; }
    LuaUserdataProxy* GetProxy() const { return fProxy; }
    // Pushes the effect's parameter userdata, or nil without an effect.
    void PushEffectProxy(lua_State* L) const;

protected:
    void SetType(Type type) { fType = (U8)((fType & kSharedBit) | type); }
    // Shared paints start clean and stay so.
    void MarkShared()
    {
        fType |= kSharedBit;
        fDirty = 0;
    }

private:
    static constexpr U8 kSharedBit = 0x80;

    U32 fColor;
    BlendMode fBlendMode;
    U8 fBlendEquation;
    bool fPremultipliedAlpha;
    U8 fType;
    U8 fDirty;
    LuaUserdataProxy* fProxy;
    DisplayObject* fObserver;
    SharedPtr<TextureResource> fTexture;
    Shader* fEffect;
};

} // namespace Vex

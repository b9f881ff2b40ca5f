// The abstract base of everything in the display tree. It owns the local
// placement, the cached source-to-stage matrix and stage bounds, alpha, an
// optional mask, the Lua proxy and two bit words: dirty bits (what must be
// recomputed before the next draw) and property bits. Every state change
// goes through Invalidate, which marks the stage bounds of the ancestors and
// asks the scene to redraw: an unchanged scene is not drawn again.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_LuaProxyVTable.h"
#include "Vex_Matrix.h"
#include "Vex_Rect.h"
#include "Vex_Transform.h"

struct lua_State;

namespace Vex {

class BitmapMask;
class CPUResource;
class Display;
class DisplayObjectExtensions;
class GroupObject;
class LuaProxy;
class LuaUserdataProxy;
class MEvent;
class Renderer;
class Scene;
class StageObject;
class Texture;
class Uniform;
struct RenderData;

class DisplayObject : public MLuaProxyable {
public:
    // Dirty bits.
    enum DirtyFlags : U16 {
        DirtyGeometry = 0x001,
        DirtyPaint = 0x002,
        DirtyColor = 0x004,
        DirtySrcToDst = 0x008,
        DirtyProgram = 0x010,
        DirtyMask = 0x040,
        DirtyStageBounds = 0x080,
        DirtyContainer = 0x100,
        // The object only moved (its own transform or an ancestor's): its
        // stage-space vertices are written again, its outline, paints and
        // programs are as they were. Objects without PropTracksPlacement
        // take it as DirtyGeometry.
        DirtyPlacement = 0x200,

        // The bits whose change moves stage-space geometry.
        DirtyStageMask = DirtyGeometry | DirtySrcToDst | DirtyStageBounds,
        // What a move or turn marks.
        DirtyMoveMask = DirtyPlacement | DirtySrcToDst | DirtyStageBounds,
        // Every bit a prepare step consumes: a draw waits until none is set.
        DirtyPrepareMask = 0x37f,
        DirtyDefault = 0x1f,
    };

    // Property bits.
    enum PropertyFlags : U16 {
        PropVisible = 0x001,
        PropHitTestable = 0x002,
        PropInHitTest = 0x004,
        PropForceDraw = 0x008,
        PropHitTestMasked = 0x010,
        PropOffscreen = 0x020,
        PropUpdatingFromPhysics = 0x040,
        PropV1Compatibility = 0x080,
        PropReferencePoint = 0x100,
        PropAnchorChildren = 0x200,
        PropRoot = 0x400,
        // The object handles DirtyPlacement itself (shapes, groups).
        PropTracksPlacement = 0x800,

        PropDefault = PropVisible | PropHitTestMasked,
    };

    // Listener bits: which kinds of Lua listener the object has.
    enum ListenerFlags : U8 {
        kTouchListener = 0x01,
        kTapListener = 0x02,
        kSpriteListener = 0x04,
        kMouseListener = 0x08,
        kFinalizeListener = 0x10,
    };

    // Geometric properties (GetGeometricProperty / SetGeometricProperty);
    // 0..4 are the ids of Vex::Transform.
    enum GeometricProperty {
        kOriginX = 0,
        kOriginY,
        kScaleX,
        kScaleY,
        kRotation,
        kWidth,
        kHeight,
        kStageWidth,
        kStageHeight,

        kNumGeometricProperties
    };

    // Legacy reference points (SetReferencePoint).
    enum ReferencePoint {
        kReferenceCenter = 0,
        kReferenceTopLeft,
        kReferenceTopCenter,
        kReferenceTopRight,
        kReferenceCenterRight,
        kReferenceBottomRight,
        kReferenceBottomCenter,
        kReferenceBottomLeft,
        kReferenceCenterLeft,
    };

    // Property tables of the kinds this folder defines. The Lua library
    // installs its tables once (SetProxyVTable); until then proxies get a
    // table that answers no key.
    enum ProxyKind {
        kDisplayObjectProxy = 0,
        kGroupObjectProxy,
        kStageObjectProxy,

        kNumProxyKinds
    };

    // The operations of a Vex::BitmapMask that the display model uses,
    // installed by the mask's own module. Without them no mask can be set.
    struct MaskHooks {
        void (*destroy)(BitmapMask* mask);
        Transform& (*transform)(BitmapMask& mask);
        void (*contentSize)(const BitmapMask& mask, Real& width, Real& height);
        // Bounds in the masked object's local coordinates.
        void (*selfBounds)(const BitmapMask& mask, Rect& bounds);
        // The mask texture pushed on the renderer's mask stack.
        Texture* (*texture)(const BitmapMask& mask);
        // True when the mask lets a point through; (x, y) is in mask space
        // (origin at the mask's centre, content units).
        bool (*hitTest)(const BitmapMask& mask, Vex_Allocator* allocator, Real x, Real y);
    };

public:
    DisplayObject();
    ~DisplayObject() override;

    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // --- Virtual operations
    // Rebuilds srcToDst when dirty; true when it changed.
    virtual bool UpdateTransform(const Matrix& parentToDst);
    // Recomputes the mask uniform when DirtyMask is set.
    virtual void Prepare(const Display& display);
    virtual void Translate(Real dx, Real dy);
    virtual void Draw(Renderer& renderer) const = 0;
    // Bounds in local coordinates.
    virtual void GetSelfBounds(Rect& rect) const = 0;
    virtual void GetSelfBoundsForAnchor(Rect& rect) const;
    // "finalize" event, then the proxy is invalidated and released.
    virtual void FinalizeSelf(lua_State* L);
    virtual bool GetTrimmedFrameOffset(Real& dx, Real& dy, bool forAnchor) const;
    virtual bool GetTrimmedFrameOffsetForAnchor(Real& dx, Real& dy) const;
    // Whether a content point hits the object.
    virtual bool HitTest(Real contentX, Real contentY);
    virtual void DidUpdateTransform(Matrix& srcToDst);
    virtual void Scale(Real sx, Real sy, bool isNewValue);
    virtual void Rotate(Real deltaDegrees);
    virtual void WillMoveOffscreen();
    virtual void WillMoveOnscreen();
    virtual bool CanCull() const;
    // MLuaProxyable: InitProxy creates the proxy (once) and records the
    // creation location of the calling Lua code.
    void InitProxy(lua_State* L) override;
    LuaProxy* GetProxy() const override;
    void DetachProxy() override;
    virtual void AddedToParent(lua_State* L, GroupObject* parent);
    virtual void RemovedFromParent(lua_State* L, GroupObject* parent);
    virtual const LuaProxyVTable& GetProxyVTable() const;
    virtual GroupObject* AsGroupObject();
    virtual const GroupObject* AsGroupObject() const;
    virtual StageObject* AsStageObject();
    virtual const StageObject* AsStageObject() const;
    virtual void DidSetMask(BitmapMask* mask, Uniform* uniform);
    virtual void WillDraw(Renderer& renderer) const;
    virtual void DidDraw(Renderer& renderer) const;
    // Rescales to a size; a negative argument leaves that axis unchanged.
    virtual void SetSelfBounds(Real width, Real height);
    virtual bool ShouldOffsetWithAnchor() const;
    virtual void SetV1Compatibility(bool value);

    // --- Invalidation
    void Invalidate(U16 bits);
    // Asks the stage to redraw without touching dirty bits.
    void InvalidateDisplay();
    U16 GetDirtyFlags() const { return fDirty; }
    bool IsDirty(U16 bits) const { return (fDirty & bits) != 0; }

    // --- Properties
    U16 GetProperties() const { return fProperties; }
    bool IsProperty(U16 bits) const { return (fProperties & bits) != 0; }
    // Sets or clears bits without side effects.
    void SetProperty(U16 bits, bool value);
    // Visible with a non-zero alpha, or hit-testable: takes part in a frame.
    bool ShouldPrepare() const;
    bool IsVisible() const { return IsProperty(PropVisible); }
    void SetVisible(bool value);
    bool IsHitTestable() const { return IsProperty(PropHitTestable); }
    void SetHitTestable(bool value) { SetProperty(PropHitTestable, value); }
    bool IsHitTestMasked() const { return IsProperty(PropHitTestMasked); }
    void SetHitTestMasked(bool value);
    bool IsUpdatingFromPhysics() const { return IsProperty(PropUpdatingFromPhysics); }
    void SetUpdatingFromPhysics(bool value) { SetProperty(PropUpdatingFromPhysics, value); }
    bool IsV1Compatibility() const { return IsProperty(PropV1Compatibility); }
    bool IsAnchorChildren() const { return IsProperty(PropAnchorChildren); }
    void SetAnchorChildren(bool value);
    bool IsOffscreen() const { return IsProperty(PropOffscreen); }
    bool IsRoot() const { return IsProperty(PropRoot); }

    U8 GetAlpha() const { return fAlpha; }
    void SetAlpha(U8 alpha);
    U8 GetAlphaCumulative() const { return fAlphaCumulative; }
    // Called by the parent group each frame.
    void UpdateAlphaCumulative(U8 parentCumulative);

    // --- Tree
    GroupObject* GetParent() const { return fParent; }
    // The stage the object belongs to: a group's cached stage, else the
    // parent's; null when there is none.
    StageObject* GetStage() const;
    // True when this object is object's parent, grandparent and so on.
    bool IsAncestorOf(const DisplayObject& object) const;

    // --- Transform and bounds
    Transform& GetTransform() { return fTransform; }
    const Transform& GetTransform() const { return fTransform; }
    // Local matrix including the anchor and trimmed-frame offsets.
    const Matrix& GetMatrix();
    const Matrix& GetSrcToDstMatrix() const { return fSrcToDst; }
    // Rebuilds the cached stage bounds when DirtyStageBounds is set.
    void BuildStageBounds();
    // Stage bounds, fresh at any time (also outside the frame).
    const Rect& GetStageBounds();
    void CullOffscreen(const Rect& screenBounds);
    void LocalToContent(Vertex2& p);
    void ContentToLocal(Vertex2& p);
    Real GetGeometricProperty(int kind);
    void SetGeometricProperty(int kind, Real value);
    // The 9 geometric key names ("xOrigin#" ... "stageHeight#") and the
    // index of a name among them (kNumGeometricProperties when absent).
    static const char* const* PropertyKeys();
    static int PropertyKeyIndex(const char* key);

    // Anchors: the Lua value (0..1) is stored minus 0.5.
    void SetAnchorX(Real value);
    void SetAnchorY(Real value);
    Real GetAnchorX() const { return fAnchorX + 0.5f; }
    Real GetAnchorY() const { return fAnchorY + 0.5f; }
    Real GetStoredAnchorX() const { return fAnchorX; }
    Real GetStoredAnchorY() const { return fAnchorY; }
    Vertex2 GetAnchorOffset() const;
    void SetReferencePoint(int index);
    void ResetReferencePoint();

    // --- Masks
    void SetMask(Vex_Allocator* allocator, BitmapMask* mask);
    BitmapMask* GetMask() const { return fRare ? fRare->mask : nullptr; }
    Uniform* GetMaskUniform() const { return fRare ? fRare->maskUniform : nullptr; }
    void SetMaskGeometricProperty(int kind, Real value);
    Real GetMaskGeometricProperty(int kind) const;
    static void SetMaskHooks(const MaskHooks* hooks);
    static const MaskHooks* GetMaskHooks();

    // --- Deferred release through the scene of the object's stage. Without
    // a stage a resource is deleted at once (it was never drawn through a
    // scene) and a userdata proxy is left alone.
    void QueueRelease(CPUResource* resource);
    void QueueReleaseProxy(LuaUserdataProxy* proxy);
    // Clears the program, fill textures and user uniforms of a draw.
    static void ClearPaintData(RenderData& data);

    // --- Lua face
    // Creates the proxy when needed and pushes its table; returns 1.
    int PushProxy(lua_State* L);
    // proxy:addEventListener(name, listener) when the value at index is a listener.
    void AddEventListener(lua_State* L, int index, const char* name);
    // proxy:dispatchEvent(event) with event.target = the proxy; the status
    // of the protected call (results or the error object are left on the
    // stack). Without a proxy: 0, nothing pushed.
    int DispatchEvent(lua_State* L, const MEvent& event, int nresults);
    // True when a listener returned true or failed.
    bool DispatchEventHandled(lua_State* L, const MEvent& event);

    static U8 ListenerMaskForName(const char* name);
    U8 GetListenerMask() const { return fListenerMask; }
    bool HasListener(U8 mask) const { return (fListenerMask & mask) != 0; }
    void SetHasListener(U8 mask, bool value);

    static void SetProxyVTable(ProxyKind kind, const LuaProxyVTable* table);
    static const LuaProxyVTable& GetRegisteredProxyVTable(ProxyKind kind);

    // --- Bookkeeping
    const char* GetClassName() const;
    // A static string (the names used are kept in one table: an object
    // stores a byte).
    void SetClassName(const char* name);
    const char* GetCreationLocation() const;
    const char* GetLastChange() const;
    // Records "source:line: " (an empty source or a line below 1 is ignored);
    // the same place as last time costs a comparison, no formatting. A
    // non-zero sourceId names the source (see LuaPlace): the same id and line
    // compare no text.
    void SetLastChange(const char* source, int line, U32 sourceId = 0);
    const void* GetFocusId() const { return fRare ? fRare->focusId : nullptr; }
    void SetFocusId(const void* id);
    DisplayObjectExtensions* GetExtensions() const { return fRare ? fRare->extensions : nullptr; }
    // The physics attachment: created once and made the extension table of
    // the proxy; released (deleted, the proxy's slot cleared) by the physics
    // layer or with the object.
    DisplayObjectExtensions* InitializeExtensions(lua_State* L);
    void ReleaseExtensions();

protected:
    void SetDirty(U16 bits) { fDirty |= bits; }
    void ClearDirty(U16 bits) { fDirty &= (U16)~bits; }

private:
    friend class GroupObject;

    // What few objects have, made on first use.
    struct RareMembers {
        DisplayObjectExtensions* extensions = nullptr;
        const void* focusId = nullptr;
        BitmapMask* mask = nullptr;
        Uniform* maskUniform = nullptr;
    };
    RareMembers& Rare();

    // Marks DirtyStageBounds on the ancestors up to the stage or a root.
    void InvalidateAncestorStageBounds();
    void SetStoredAnchor(Real& stored, Real value);
    void SetParent(GroupObject* parent);
    // Writes a move or turn made from outside the physics step to the body.
    void DidMoveForPhysics();
    void ApplyMaskBounds(Rect& bounds) const;

private:
    GroupObject* fParent;
    Matrix fSrcToDst;
    Transform fTransform;
    Rect fStageBounds;
    LuaProxy* fProxy;
    RareMembers* fRare;
    // Numbers of interned places ("source:line: "), shared between objects;
    // 0 is none.
    U32 fCreationLocation;
    U32 fLastChange;
    Real fAnchorX;
    Real fAnchorY;
    U16 fDirty;
    U16 fProperties;
    U8 fAlpha;
    U8 fAlphaCumulative;
    U8 fListenerMask;
    U8 fClassIndex;
};

} // namespace Vex

/*
 * Keeps the transform, bounds, alpha, mask and Lua face of one node in the display tree, with
 * derived values recomputed lazily behind the bits in fDirty. Setters change state and raise bits;
 * UpdateTransform has to run before Prepare and BuildStageBounds, since the mask matrix and the
 * bounds read fSrcToDst. GetStageBounds can answer between those passes by composing local
 * matrices up the parent chain. Rarely used state, such as the mask, focus id and extensions, sits
 * in a RareMembers block allocated on demand. Lua reaches the object through a LuaProxy, which the
 * destructor detaches. Proxy tables, mask hooks, class names and code locations are shared by the
 * whole process.
 */
#include "Vex_DisplayObject.h"

#include "Vex_DisplayObjectExtensions.h"

#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_Event.h"
#include "Vex_ExternalEvents.h"
#include "Vex_GroupObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaProxy.h"
#include "Vex_Renderer.h"
#include "Vex_Scene.h"
#include "Vex_StageObject.h"
#include "Vex_StringHash.h"
#include "Vex_Uniform.h"

#include "lua.h"
#include "lauxlib.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vex {

namespace {

// The table of a kind whose Lua library has not installed its own.
class SilentProxyVTable : public LuaProxyVTable {
public:
    // By Lua's convention a result of 0 means that no values were pushed.
    int ValueForKey(lua_State*, const MLuaProxyable&, const char*, bool) const override { return 0; }
};

// Indexed by ProxyKind. A null entry makes GetRegisteredProxyVTable look at the next lower kind.
const LuaProxyVTable* sProxyVTables[DisplayObject::kNumProxyKinds] = {nullptr, nullptr, nullptr};
const DisplayObject::MaskHooks* sMaskHooks = nullptr;

// The position of a key here is what PropertyKeyIndex returns, so the order must stay in step with
// the geometric property kinds. The '#' is part of the key.
const char* const kPropertyKeys[DisplayObject::kNumGeometricProperties] = {
    "xOrigin#", "yOrigin#", "xScale", "yScale", "rotation", "width", "height", "stageWidth#", "stageHeight#",
};

bool IsZero(Real value)
{
    // The tolerance is absolute, not relative to the size of the operands. NaN fails the
    // comparison and so counts as non-zero.
    return std::fabs(value) < kRealEpsilon;
}

// One copy of each code location ("source:line: ") for the life of the
// process, numbered: objects made or changed at the same place store its
// number, and moving back to a known place allocates nothing. Each place
// keeps the chunk id and line it was last reached with (see LuaPlace), so a
// change at an object's last place compares no text. Entry 0 is no place.
struct Location {
    const char* text;
    // 0 means no id is recorded, and SetLastChange then skips its quick comparison.
    U32 sourceId;
    S32 line;
};

std::vector<Location>& Locations()
{
    // Allocated once and never deleted, so the texts stay valid even during static destruction.
    // Entries are only appended, which keeps an index good for the life of the process; a pointer
    // to an entry is good only until the next append.
    static std::vector<Location>* sLocations = new std::vector<Location>(1, Location{nullptr, 0, 0});
    return *sLocations;
}

// Returns the number of an equal text already stored, or copies and appends it. Failure to
// allocate the copy gives 0, the entry for no place.
U32 InternLocation(const char* text)
{
    static std::unordered_map<std::string_view, U32>* sIndices = new std::unordered_map<std::string_view, U32>();
    auto found = sIndices->find(std::string_view(text));
    if (found != sIndices->end()) {
        return found->second;
    }
    const size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(n));
    if (!copy) {
        return 0;
    }
    memcpy(copy, text, n);
    std::vector<Location>& locations = Locations();
    // Read before the append, so it is the position the new entry is about to take. Entry 0 exists
    // from the start, so the first real place gets 1.
    const U32 index = (U32)locations.size();
    locations.push_back(Location{copy, 0, 0});
    // The key must view the stored copy and not the argument, which may be a Lua string about to
    // be popped or a buffer on the caller's stack. This is also why the copies are not freed.
    sIndices->emplace(std::string_view(copy, n - 1), index);
    return index;
}

} // namespace

// ----------------------------------------------------------------------------
// Construction

DisplayObject::DisplayObject()
    : fParent(nullptr),
      fSrcToDst(),
      fTransform(),
      fStageBounds(),
      fProxy(nullptr),
      fRare(nullptr),
      fCreationLocation(0),
      fLastChange(0),
      fAnchorX(0.0f),
      fAnchorY(0.0f),
      fDirty(DirtyDefault),
      fProperties(PropDefault),
      fAlpha(255),
      fAlphaCumulative(255),
      fListenerMask(0),
      fClassIndex(0)
{
}

// The order matters. The stage is reached through fParent, extensions are released while the proxy
// and the rare block still exist, and the rare block goes last. Virtual calls made from here
// resolve to this class, so AsGroupObject gives null and GetStage depends on fParent alone; the
// parent must therefore still be alive or have been cleared.
DisplayObject::~DisplayObject()
{
    if (fParent) {
        if (StageObject* stage = fParent->GetCachedStage()) {
            stage->DropFocus(this);
        }
    }
    if (fRare) {
        if (Uniform* uniform = fRare->maskUniform) {
            // Cleared before the hand-over because QueueRelease deletes the uniform at once when
            // there is no stage.
            fRare->maskUniform = nullptr;
            QueueRelease(uniform);
        }
        if (fRare->mask && sMaskHooks) {
            sMaskHooks->destroy(fRare->mask);
        }
        fRare->mask = nullptr;
    }
    ReleaseExtensions();
    DetachProxy();
    delete fRare;
}

// Allocates on first use, so code that only reads or clears should test fRare first, as SetFocusId
// does.
DisplayObject::RareMembers& DisplayObject::Rare()
{
    if (!fRare) {
        fRare = new RareMembers();
    }
    return *fRare;
}

namespace {

// The class names objects use; index 0 is the base class's.
const char* sClassNames[256] = {"DisplayObject"};
// Starts at 1 because slot 0 is already filled with the base class's name.
U32 sClassNameCount = 1;
std::mutex sClassNamesMutex;

} // namespace

const char* DisplayObject::GetClassName() const
{
    return sClassNames[fClassIndex];
}

// Names are shared by content, with the pointer comparison as a shortcut for repeated literals.
// The pointer itself is stored, so a name must outlive all objects using it. The index is a U8,
// hence 256 slots; once they are full, a new name leaves fClassIndex as it was.
void DisplayObject::SetClassName(const char* name)
{
    std::lock_guard<std::mutex> lock(sClassNamesMutex);
    for (U32 i = 0; i < sClassNameCount; ++i) {
        if (sClassNames[i] == name || std::strcmp(sClassNames[i], name) == 0) {
            fClassIndex = (U8)i;
            return;
        }
    }
    if (sClassNameCount < 256) {
        sClassNames[sClassNameCount] = name;
        fClassIndex = (U8)sClassNameCount++;
    }
}

void DisplayObject::SetFocusId(const void* id)
{
    // Clearing an id that was never set would otherwise allocate a rare block just to store null
    // in it.
    if (id || fRare) {
        Rare().focusId = id;
    }
}

// ----------------------------------------------------------------------------
// Base virtual operations

bool DisplayObject::UpdateTransform(const Matrix& parentToDst)
{
    // An object that is skipped here because it is hidden keeps its dirty bit, so its matrix is
    // brought up to date on the first pass after it is shown.
    if (!ShouldPrepare() || !IsDirty(DirtySrcToDst)) {
        return false;
    }
    fSrcToDst = parentToDst;
    // The local matrix goes in front of the parent's, so a point passes through this object's
    // transform first and then through its ancestors'.
    fSrcToDst.Prepend(GetMatrix());
    // Lets a subclass adjust the matrix in place, for example for a trimmed frame. It has to come
    // before the mask and bounds are derived from fSrcToDst.
    DidUpdateTransform(fSrcToDst);
    ClearDirty(DirtySrcToDst);
    // The mask matrix and the placed geometry were derived from the old fSrcToDst. Invalidate
    // drops the mask bit again if there is no mask.
    Invalidate(DirtyMask | DirtyPlacement);
    SetDirty(DirtyStageBounds);
    return true;
}

void DisplayObject::Prepare(const Display&)
{
    if (IsDirty(DirtyMask) && GetMask() && GetMaskUniform() && sMaskHooks) {
        Matrix m = fSrcToDst;
        // The product takes mask space through object space to the destination. Its inverse
        // therefore takes a destination point back into mask space.
        m.Prepend(sMaskHooks->transform(*GetMask()).GetMatrix(nullptr, nullptr));
        Matrix inverse;
        m.Invert(inverse);
        Real w = 0.0f;
        Real h = 0.0f;
        sMaskHooks->contentSize(*GetMask(), w, h);
        // Mask space has its origin at the mask's centre, while sampling needs 0..1 from a corner.
        // For a 200 by 100 mask, (-100, -50) moves to (0, 0), and (100, 50) moves to (200, 100)
        // and is then scaled to (1, 1).
        inverse.Translate(w * 0.5f, h * 0.5f);
        // A mask without width or height skips the scale, which would divide by zero.
        if (!IsZero(w) && !IsZero(h)) {
            inverse.Scale(1.0f / w, 1.0f / h);
        }
        inverse.ToGLMatrix3(GetMaskUniform()->GetData());
        GetMaskUniform()->Invalidate();
    }
    // Cleared even when there was no mask to work on, so the bit does not linger from frame to
    // frame.
    ClearDirty(DirtyMask);
}

void DisplayObject::Translate(Real dx, Real dy)
{
    if (IsZero(dx) && IsZero(dy)) {
        return;
    }
    fTransform.Translate(dx, dy);
    // Called once fTransform holds the new position, so anything that reads the owner from here
    // sees where it has moved to.
    DidMoveForPhysics();
    Invalidate(DirtyPlacement | DirtySrcToDst | DirtyMask);
}

void DisplayObject::DidMoveForPhysics()
{
    // A move made by the physics step itself, or off stage, is not written back.
    if (GetExtensions() && !IsUpdatingFromPhysics() && GetStage()) {
        GetExtensions()->DidMoveOwner();
    }
}

// Safe to call repeatedly, as an existing extension is simply returned. The proxy is created as
// well, because Lua finds the extension through the proxy's extension table; without a Lua state
// the extension exists but is not linked.
DisplayObjectExtensions* DisplayObject::InitializeExtensions(lua_State* L)
{
    if (!GetExtensions()) {
        DisplayObjectExtensions* extensions = new DisplayObjectExtensions(*this);
        Rare().extensions = extensions;
        InitProxy(L);
        if (fProxy) {
            fProxy->SetExtensionTable(extensions);
        }
    }
    return GetExtensions();
}

void DisplayObject::ReleaseExtensions()
{
    DisplayObjectExtensions* extensions = GetExtensions();
    if (!extensions) {
        return;
    }
    // The proxy's pointer is cleared before the delete so that Lua cannot follow it to freed
    // memory. It is left alone if it refers to some other extension.
    if (fProxy && fProxy->GetExtensionTable() == extensions) {
        fProxy->SetExtensionTable(nullptr);
    }
    fRare->extensions = nullptr;
    delete extensions;
}

void DisplayObject::GetSelfBoundsForAnchor(Rect& rect) const
{
    GetSelfBounds(rect);
}

void DisplayObject::FinalizeSelf(lua_State* L)
{
    // Without a proxy Lua has no table for this object, so there is nothing to notify or to let
    // go.
    if (!fProxy || !L) {
        return;
    }
    if (HasListener(kFinalizeListener)) {
        FinalizeEvent event;
        const int top = lua_gettop(L);
        DispatchEvent(L, event, 1);
        lua_settop(L, top);
        // The finalize listener runs arbitrary Lua code, which may have detached the proxy in the
        // meantime.
        if (!fProxy) {
            return;
        }
    }
    LuaProxy* proxy = fProxy;
    // The "_proxy" userdata stays on the stack so that no collection step can
    // delete the record between the two calls.
    const int top = lua_gettop(L);
    proxy->PushTable(L);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "_proxy");
        // The raw lookup bypasses metamethods, so fetching the userdata cannot run Lua code.
        lua_rawget(L, -2);
    }
    proxy->Invalidate(L);
    proxy->ReleaseTableRef(L);
    // Dropping the userdata comes after both proxy calls, since from here on the collector may
    // take it.
    lua_settop(L, top);
}

bool DisplayObject::GetTrimmedFrameOffset(Real&, Real&, bool) const
{
    return false;
}

bool DisplayObject::GetTrimmedFrameOffsetForAnchor(Real& dx, Real& dy) const
{
    return GetTrimmedFrameOffset(dx, dy, false);
}

bool DisplayObject::HitTest(Real, Real)
{
    return false;
}

void DisplayObject::DidUpdateTransform(Matrix&) {}

void DisplayObject::Scale(Real sx, Real sy, bool isNewValue)
{
    // Factors of 1 change nothing when multiplied in, but as new values they can replace, say, a
    // scale of 2, so the shortcut is limited to relative scaling.
    if (!isNewValue && IsZero(sx - 1.0f) && IsZero(sy - 1.0f)) {
        return;
    }
    fTransform.Scale(sx, sy, isNewValue);
    Invalidate(DirtyMoveMask);
}

void DisplayObject::Rotate(Real deltaDegrees)
{
    // A turn below the tolerance is dropped altogether, without telling physics or marking
    // anything dirty.
    if (IsZero(deltaDegrees)) {
        return;
    }
    fTransform.Rotate(deltaDegrees);
    DidMoveForPhysics();
    Invalidate(DirtyMoveMask);
}

void DisplayObject::WillMoveOffscreen() {}

void DisplayObject::WillMoveOnscreen() {}

bool DisplayObject::CanCull() const
{
    return true;
}

void DisplayObject::InitProxy(lua_State* L)
{
    if (!L) {
        return;
    }
    if (!fProxy) {
        fProxy = LuaProxy::New(L, *this, GetProxyVTable(), "DisplayObject");
    }
    // Level 1 is the function that called the running C function, so for an object created from
    // Lua this is the creating line. Where no line is known the text is empty and
    // fCreationLocation is kept.
    luaL_where(L, 1);
    const char* where = lua_tostring(L, -1);
    if (where && *where) {
        fCreationLocation = InternLocation(where);
    }
    // Popped only after interning, because the text belongs to the Lua string on the stack.
    lua_pop(L, 1);
}

LuaProxy* DisplayObject::GetProxy() const
{
    return fProxy;
}

void DisplayObject::DetachProxy()
{
    if (fProxy) {
        // The record is told to forget this object but is not deleted here, as Lua may still hold
        // the table that leads to it.
        fProxy->DetachObject();
        fProxy = nullptr;
    }
}

void DisplayObject::AddedToParent(lua_State*, GroupObject*) {}

void DisplayObject::RemovedFromParent(lua_State*, GroupObject*) {}

const LuaProxyVTable& DisplayObject::GetProxyVTable() const
{
    return GetRegisteredProxyVTable(kDisplayObjectProxy);
}

GroupObject* DisplayObject::AsGroupObject()
{
    return nullptr;
}

const GroupObject* DisplayObject::AsGroupObject() const
{
    return nullptr;
}

StageObject* DisplayObject::AsStageObject()
{
    return nullptr;
}

const StageObject* DisplayObject::AsStageObject() const
{
    return nullptr;
}

void DisplayObject::DidSetMask(BitmapMask*, Uniform*) {}

void DisplayObject::WillDraw(Renderer&) const {}

void DisplayObject::DidDraw(Renderer&) const {}

// The default way to give an object a size is to scale it, multiplying into the current scale:
// with self bounds 50 wide, a width of 100 scales x by 2. An axis whose argument is zero or
// negative is left alone, which is how SetGeometricProperty sets one side only. An empty or
// zero-sized object is not scaled, since there is no size to divide by.
void DisplayObject::SetSelfBounds(Real width, Real height)
{
    if (width > 0.0f) {
        Rect r;
        GetSelfBounds(r);
        const Real current = r.NotEmpty() ? r.Width() : 0.0f;
        if (!IsZero(current) && !IsZero(width)) {
            Scale(width / current, 1.0f, false);
        }
    }
    if (height > 0.0f) {
        Rect r;
        GetSelfBounds(r);
        const Real current = r.NotEmpty() ? r.Height() : 0.0f;
        if (!IsZero(current) && !IsZero(height)) {
            Scale(1.0f, height / current, false);
        }
    }
}

bool DisplayObject::ShouldOffsetWithAnchor() const
{
    // Anchors are stored relative to the centre, so zero on both axes means no offset is needed.
    return !(IsZero(fAnchorX) && IsZero(fAnchorY));
}

void DisplayObject::SetV1Compatibility(bool value)
{
    SetProperty(PropV1Compatibility, value);
    fTransform.SetAnchorOffsetFlag(value);
    // The matrix cached in the transform was built under the previous anchor rule.
    fTransform.Invalidate();
}

// ----------------------------------------------------------------------------
// Invalidation

void DisplayObject::Invalidate(U16 bits)
{
    U16 remaining = bits;
    // Without a mask there is no mask matrix to refresh.
    if (!GetMask()) {
        remaining &= (U16)~DirtyMask;
    }
    if ((remaining & DirtyPlacement) && !IsProperty(PropTracksPlacement)) {
        // An object that does not track placement on its own has a change of placement treated as
        // a change of geometry.
        remaining = (U16)((remaining & ~DirtyPlacement) | DirtyGeometry);
    }
    fDirty |= remaining;
    if (remaining & (DirtyStageMask | DirtyPlacement)) {
        fDirty |= DirtyStageBounds;
        InvalidateAncestorStageBounds();
    }
    if (bits & (DirtyGeometry | DirtyPlacement)) {
        fTransform.Invalidate();
    }
    InvalidateDisplay();
}

// Marks the bounds of the ancestors, which contain this object's. The walk ends at the first one
// already marked, taking those above it as marked by an earlier walk, so a run of changes under
// one group stays cheap. It also ends at the stage and after a root. Off stage nothing is marked.
void DisplayObject::InvalidateAncestorStageBounds()
{
    if (IsProperty(PropRoot) || !GetStage()) {
        return;
    }
    for (GroupObject* p = fParent; p; p = p->fParent) {
        if (p->IsDirty(DirtyStageBounds) || p->AsStageObject()) {
            break;
        }
        p->fDirty |= DirtyStageBounds;
        if (p->IsProperty(PropRoot)) {
            break;
        }
    }
}

void DisplayObject::InvalidateDisplay()
{
    if (StageObject* stage = GetStage()) {
        stage->InvalidateDisplay();
    }
}

// ----------------------------------------------------------------------------
// Properties

void DisplayObject::SetProperty(U16 bits, bool value)
{
    if (value) {
        fProperties |= bits;
    } else {
        fProperties &= (U16)~bits;
    }
}

bool DisplayObject::ShouldPrepare() const
{
    // A hit-testable object needs a current matrix even when it is invisible, since touches are
    // located through it.
    return (IsProperty(PropVisible) && fAlpha != 0) || IsProperty(PropHitTestable);
}

void DisplayObject::SetVisible(bool value)
{
    if (IsVisible() == value) {
        return;
    }
    SetProperty(PropVisible, value);
    fDirty |= DirtyStageBounds;
    InvalidateAncestorStageBounds();
    InvalidateDisplay();
}

void DisplayObject::SetHitTestMasked(bool value)
{
    if (IsHitTestMasked() == value) {
        return;
    }
    SetProperty(PropHitTestMasked, value);
    // The flag affects bounds only through ApplyMaskBounds, which does nothing without a mask.
    if (GetMask()) {
        fDirty |= DirtyStageBounds;
        InvalidateAncestorStageBounds();
    }
}

void DisplayObject::SetAnchorChildren(bool value)
{
    SetProperty(PropAnchorChildren, value);
    StageObject* stage = GetStage();
    if (stage && stage->GetDisplay().GetDefaults().IsImageSheetFrameTrimCorrected()) {
        fTransform.Invalidate();
        Invalidate(DirtySrcToDst | DirtyStageBounds);
    } else {
        Invalidate(DirtySrcToDst);
    }
}

void DisplayObject::SetAlpha(U8 alpha)
{
    if (alpha == fAlpha) {
        return;
    }
    // Crossing zero in either direction changes whether the object counts as shown, so bounds are
    // marked too. Going from 255 to 128 marks colour alone; going from 128 to 0 marks both.
    if ((fAlpha == 0) != (alpha == 0)) {
        fDirty |= DirtyStageBounds;
        InvalidateAncestorStageBounds();
    }
    fAlpha = alpha;
    fDirty |= DirtyColor;
    InvalidateDisplay();
}

void DisplayObject::UpdateAlphaCumulative(U8 parentCumulative)
{
    // The shift divides by 256 instead of 255, so 255 under a parent of 255 would come out as 254.
    // The special case keeps the object's own alpha exact under an opaque parent. Otherwise 128
    // under 128 gives 16384 >> 8, or 64.
    const U8 c = parentCumulative == 255 ? fAlpha : U8((U32(fAlpha) * U32(parentCumulative)) >> 8);
    if (c != fAlphaCumulative) {
        fDirty |= DirtyColor;
        InvalidateDisplay();
        fAlphaCumulative = c;
    }
}

// ----------------------------------------------------------------------------
// Tree

StageObject* DisplayObject::GetStage() const
{
    // A group answers from its own cached stage when it has one. Anything else relies on its
    // parent's cache, so that cache must be current before the stage is asked for.
    if (const GroupObject* group = AsGroupObject()) {
        if (group->GetCachedStage()) {
            return group->GetCachedStage();
        }
    }
    return fParent ? fParent->GetCachedStage() : nullptr;
}

bool DisplayObject::IsAncestorOf(const DisplayObject& object) const
{
    // Starts at the object's parent, so an object is not its own ancestor.
    for (const GroupObject* p = object.fParent; p; p = p->fParent) {
        if (p == this) {
            return true;
        }
    }
    return false;
}

void DisplayObject::SetParent(GroupObject* parent)
{
    fParent = parent;
    if (parent) {
        if (GroupObject* group = AsGroupObject()) {
            // Roots and stages do not take over the stage of the new parent. A null parent leaves
            // a group's cached stage untouched.
            if (!IsProperty(PropRoot) && !AsStageObject()) {
                group->PropagateStage(parent->GetCachedStage());
            }
        }
    }
    // Comes after fParent and the cached stage are set, because the invalidation finds the stage
    // and the ancestors through them.
    Invalidate(DirtyStageMask);
}

// ----------------------------------------------------------------------------
// Transform and bounds

const Matrix& DisplayObject::GetMatrix()
{
    Vertex2 anchorOffset = {0.0f, 0.0f};
    const bool hasAnchor = ShouldOffsetWithAnchor();
    if (hasAnchor) {
        anchorOffset = GetAnchorOffset();
    }
    Vertex2 reference = {0.0f, 0.0f};
    const bool hasReference = GetTrimmedFrameOffsetForAnchor(reference.x, reference.y);
    // A null pointer tells the transform that there is no offset to apply at all.
    return fTransform.GetMatrix(hasAnchor ? &anchorOffset : nullptr, hasReference ? &reference : nullptr);
}

Vertex2 DisplayObject::GetAnchorOffset() const
{
    Vertex2 offset = {0.0f, 0.0f};
    Rect r;
    GetSelfBoundsForAnchor(r);
    if (r.NotEmpty()) {
        // The stored anchor runs from -0.5 to 0.5, so adding 0.5 gives the fraction across the
        // bounds. With x from -50 to 50 and a stored -0.5, ax is 0 and the offset is 50, which
        // brings the left edge to the origin. Empty bounds give no offset.
        const Real ax = fAnchorX + 0.5f;
        const Real ay = fAnchorY + 0.5f;
        offset.x = -(r.xMin + ax * (r.xMax - r.xMin));
        offset.y = -(r.yMin + ay * (r.yMax - r.yMin));
    }
    return offset;
}

void DisplayObject::ApplyMaskBounds(Rect& bounds) const
{
    // Clipping happens in the object's own space, so callers must do this before they apply a
    // stage matrix to the bounds.
    if (GetMask() && sMaskHooks && IsProperty(PropHitTestMasked)) {
        Rect maskBounds;
        sMaskHooks->selfBounds(*GetMask(), maskBounds);
        bounds.Intersect(maskBounds);
    }
}

// Trusts fSrcToDst as it stands, so it belongs after UpdateTransform in the same pass. Use
// GetStageBounds when ancestors may have moved since.
void DisplayObject::BuildStageBounds()
{
    if (!IsDirty(DirtyStageBounds)) {
        return;
    }
    GetSelfBounds(fStageBounds);
    ApplyMaskBounds(fStageBounds);
    fSrcToDst.Apply(fStageBounds);
    ClearDirty(DirtyStageBounds);
}

const Rect& DisplayObject::GetStageBounds()
{
    // A clean bit here is not enough: an ancestor that moved carries its own DirtySrcToDst, which
    // has not yet been passed down to this object. The search stops at a root, since nothing above
    // it affects these bounds.
    bool fresh = !IsDirty(DirtyStageBounds);
    if (fresh && !IsProperty(PropRoot)) {
        for (GroupObject* p = fParent; fresh && p; p = p->fParent) {
            fresh = !p->IsDirty(DirtySrcToDst);
            if (p->IsProperty(PropRoot)) {
                break;
            }
        }
    }
    if (fresh) {
        return fStageBounds;
    }

    // The chain from this object up to the first root (inclusive), on the
    // stack unless the tree is unusually deep.
    enum { kInlineDepth = 32 };
    DisplayObject* inlineChain[kInlineDepth];
    std::vector<DisplayObject*> deepChain;
    size_t depth = 0;
    auto append = [&](DisplayObject* object) {
        if (depth < kInlineDepth) {
            inlineChain[depth] = object;
        } else {
            if (deepChain.empty()) {
                // At the 33rd object the first 32 are copied over, so that from then on the vector
                // holds the whole chain by itself.
                deepChain.assign(inlineChain, inlineChain + depth);
            }
            deepChain.push_back(object);
        }
        ++depth;
    };
    append(this);
    if (!IsProperty(PropRoot)) {
        for (GroupObject* p = fParent; p; p = p->fParent) {
            append(p);
            if (p->IsProperty(PropRoot)) {
                break;
            }
        }
    }
    DisplayObject* const* chain = deepChain.empty() ? inlineChain : deepChain.data();

    Rect bounds;
    GetSelfBounds(bounds);
    ApplyMaskBounds(bounds);
    // Runs from the outermost object down, so a dirty bit travels the full length in one pass.
    // With a chain of this, A and B where only B is dirty, A is marked first and then this object
    // because of A.
    for (size_t i = depth; i-- > 0;) {
        DisplayObject* object = chain[i];
        // Nothing above a root moves what is below it.
        if (object->IsProperty(PropRoot)) {
            continue;
        }
        if (object->fParent && object->fParent->IsDirty(DirtySrcToDst)) {
            object->Invalidate(DirtySrcToDst);
        }
    }

    if (IsDirty(DirtySrcToDst)) {
        Real dx = 0.0f;
        Real dy = 0.0f;
        // A trimmed frame is drawn offset (DidUpdateTransform): the bounds
        // are where it is drawn, as they are once srcToDst is valid.
        if (GetTrimmedFrameOffset(dx, dy, true)) {
            bounds.Translate(dx, dy);
        }
        // The local matrices up to the first ancestor with a valid srcToDst,
        // composed and applied once.
        Matrix m = GetMatrix();
        if (!IsProperty(PropRoot)) {
            for (GroupObject* p = fParent; p; p = p->fParent) {
                if (!p->IsDirty(DirtySrcToDst)) {
                    // A valid srcToDst already includes everything above that ancestor, so the
                    // walk can end here.
                    m.Concat(p->fSrcToDst);
                    break;
                }
                m.Concat(p->GetMatrix());
                if (p->IsProperty(PropRoot)) {
                    break;
                }
            }
        }
        m.Apply(bounds);
    } else {
        // Nothing in the chain has moved, so the stored matrix is still right and only the bounds
        // need recomputing.
        fSrcToDst.Apply(bounds);
    }
    fStageBounds = bounds;
    // DirtySrcToDst stays set and fSrcToDst is not written, so UpdateTransform still does its work
    // later. As long as an ancestor's matrix is dirty, the next call computes the bounds again.
    ClearDirty(DirtyStageBounds);
    return fStageBounds;
}

void DisplayObject::CullOffscreen(const Rect& screenBounds)
{
    if (!IsVisible() || fAlpha == 0) {
        return;
    }
    if (screenBounds.NotEmpty()) {
        const bool inside = screenBounds.Intersects(GetStageBounds());
        const bool offscreen = IsProperty(PropOffscreen);
        // Differing flags mean that the recorded state is already right: inside and not marked, or
        // outside and marked. When both are true the object has just come back, and when both are
        // false it has just left.
        if (inside != offscreen) {
            return;
        }
        if (!inside) {
            // The flag is set before WillMoveOffscreen and cleared after WillMoveOnscreen, so both
            // hooks run with PropOffscreen set.
            SetProperty(PropOffscreen, true);
            WillMoveOffscreen();
        } else {
            WillMoveOnscreen();
            SetProperty(PropOffscreen, false);
        }
    } else if (IsProperty(PropOffscreen)) {
        // Empty screen bounds mean there is nothing to cull against, so an object that was culled
        // earlier is brought back.
        WillMoveOnscreen();
        SetProperty(PropOffscreen, false);
    }
}

// Walks the live local matrices and not fSrcToDst, so it is right even while transforms are
// waiting to be updated. The trim offset is in local space and has to be added first.
void DisplayObject::LocalToContent(Vertex2& p)
{
    Real dx = 0.0f;
    Real dy = 0.0f;
    if (GetTrimmedFrameOffset(dx, dy, true)) {
        p.x += dx;
        p.y += dy;
    }
    GetMatrix().Apply(p);
    if (IsProperty(PropRoot)) {
        return;
    }
    for (GroupObject* g = fParent; g; g = g->fParent) {
        g->GetMatrix().Apply(p);
        if (g->IsProperty(PropRoot)) {
            break;
        }
    }
}

// The inverse of LocalToContent: the whole chain is composed and inverted once, and the trim
// offset, added first there, is taken off last here.
void DisplayObject::ContentToLocal(Vertex2& p)
{
    Matrix m = GetMatrix();
    if (!IsProperty(PropRoot)) {
        for (GroupObject* g = fParent; g; g = g->fParent) {
            m.Concat(g->GetMatrix());
            if (g->IsProperty(PropRoot)) {
                break;
            }
        }
    }
    Matrix inverse;
    m.Invert(inverse);
    inverse.Apply(p);
    Real dx = 0.0f;
    Real dy = 0.0f;
    if (GetTrimmedFrameOffset(dx, dy, true)) {
        p.x -= dx;
        p.y -= dy;
    }
}

Real DisplayObject::GetGeometricProperty(int kind)
{
    switch (kind) {
    case kOriginX:
    case kOriginY:
    case kScaleX:
    case kScaleY:
    case kRotation: return fTransform.GetProperty(kind);
    case kWidth:
    case kHeight: {
        // Width and height are those of the self bounds, before this object's own scale. The stage
        // sizes below are measured after all transforms.
        Rect r;
        GetSelfBounds(r);
        if (r.IsEmpty()) {
            return 0.0f;
        }
        return kind == kWidth ? r.Width() : r.Height();
    }
    case kStageWidth:
    case kStageHeight: {
        const Rect& r = GetStageBounds();
        if (r.IsEmpty()) {
            return 0.0f;
        }
        return kind == kStageWidth ? r.Width() : r.Height();
    }
    default: return 0.0f;
    }
}

void DisplayObject::SetGeometricProperty(int kind, Real value)
{
    switch (kind) {
    case kWidth: SetSelfBounds(value, -1.0f); return;
    case kHeight: SetSelfBounds(-1.0f, value); return;
    case kOriginX:
    case kOriginY:
    case kScaleX:
    case kScaleY:
    case kRotation: break;
    // The stage sizes are derived values, so an attempt to set them ends here.
    default: return;
    }
    const Real current = fTransform.GetProperty(kind);
    if (value == current) {
        return;
    }
    switch (kind) {
    // Turned into a relative move so that Translate can tell physics and raise the right bits:
    // from 10 to 25 becomes a move by 15. Scale does not go through physics and is written
    // directly.
    case kOriginX: Translate(value - current, 0.0f); break;
    case kOriginY: Translate(0.0f, value - current); break;
    case kRotation: Rotate(value - current); break;
    default:
        fTransform.SetProperty(kind, value);
        Invalidate(DirtyPlacement | DirtySrcToDst | DirtyMask);
        break;
    }
}

const char* const* DisplayObject::PropertyKeys()
{
    return kPropertyKeys;
}

// Returns the position of the key, 4 for "rotation". An unknown or null key gives
// kNumGeometricProperties, so callers can test for a result below that.
int DisplayObject::PropertyKeyIndex(const char* key)
{
    static const StringHash sHash(nullptr, kPropertyKeys, kNumGeometricProperties, 0, 2);
    const int index = key ? sHash.Lookup(key) : -1;
    return index < 0 ? (int)kNumGeometricProperties : index;
}

// ----------------------------------------------------------------------------
// Anchors

void DisplayObject::SetStoredAnchor(Real& stored, Real value)
{
    if (IsZero(value - stored)) {
        return;
    }
    stored = value;
    Invalidate(DirtySrcToDst | DirtyStageBounds);
    // The anchor offset is part of the cached local matrix, which would otherwise keep the old
    // one.
    fTransform.Invalidate();
}

void DisplayObject::SetAnchorX(Real value)
{
    // Callers use 0..1 from edge to edge, while the field is relative to the centre: 0 is stored
    // as -0.5 and 0.5 as 0. GetAnchorOffset adds the half back. No clamping is done here.
    SetStoredAnchor(fAnchorX, value - 0.5f);
}

void DisplayObject::SetAnchorY(Real value)
{
    SetStoredAnchor(fAnchorY, value - 0.5f);
}

void DisplayObject::SetReferencePoint(int index)
{
    // Already in the stored, centre-relative form, so the values bypass SetAnchorX. Index 0 is the
    // centre, 1 the corner of smallest x and y, and 2 to 8 go round the edge from there. An index
    // out of range counts as the centre.
    static const Real kAnchors[9][2] = {
        {0.0f, 0.0f},   {-0.5f, -0.5f}, {0.0f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.0f},
        {0.5f, 0.5f},   {0.0f, 0.5f},   {-0.5f, 0.5f}, {-0.5f, 0.0f},
    };
    if (index < 0 || index > 8) {
        index = 0;
    }
    SetProperty(PropReferencePoint, true);
    SetStoredAnchor(fAnchorX, kAnchors[index][0]);
    SetStoredAnchor(fAnchorY, kAnchors[index][1]);
}

void DisplayObject::ResetReferencePoint()
{
    SetStoredAnchor(fAnchorX, 0.0f);
    SetStoredAnchor(fAnchorY, 0.0f);
    SetProperty(PropReferencePoint, false);
}

// ----------------------------------------------------------------------------
// Masks

void DisplayObject::SetMaskHooks(const MaskHooks* hooks)
{
    // The pointer is kept as it is, so the table must stay valid for as long as objects with masks
    // exist.
    sMaskHooks = hooks;
}

const DisplayObject::MaskHooks* DisplayObject::GetMaskHooks()
{
    return sMaskHooks;
}

// Once accepted, the mask belongs to the object, which destroys it on replacement or in its
// destructor. Setting the current mask again must return early, or the mask would be destroyed and
// then stored.
void DisplayObject::SetMask(Vex_Allocator* allocator, BitmapMask* mask)
{
    if (mask == GetMask()) {
        return;
    }
    if (mask && !sMaskHooks) {
        // Nothing can use or delete a mask without its operations.
        return;
    }
    RareMembers& rare = Rare();
    if (rare.mask) {
        sMaskHooks->destroy(rare.mask);
    }
    rare.mask = mask;
    if (!mask) {
        if (Uniform* uniform = rare.maskUniform) {
            rare.maskUniform = nullptr;
            QueueRelease(uniform);
        }
        DidSetMask(nullptr, nullptr);
    } else {
        // The uniform is reused when one mask replaces another; Prepare rewrites its matrix after
        // the invalidation below.
        if (!rare.maskUniform) {
            rare.maskUniform = new Uniform(allocator, Uniform::kMat3);
        }
        DidSetMask(mask, rare.maskUniform);
    }
    Invalidate(DirtyMask | DirtyStageBounds);
}

void DisplayObject::SetMaskGeometricProperty(int kind, Real value)
{
    // The range test relies on the kinds from kOriginX to kRotation being consecutive.
    if (!GetMask() || !sMaskHooks || kind < Transform::kOriginX || kind > Transform::kRotation) {
        return;
    }
    Transform& t = sMaskHooks->transform(*GetMask());
    if (t.GetProperty(kind) == value) {
        return;
    }
    t.SetProperty(kind, value);
    // The mask's transform feeds both the matrix built in Prepare and, for a hit-test masked
    // object, the clipped bounds.
    Invalidate(DirtyMask | DirtyStageBounds);
}

Real DisplayObject::GetMaskGeometricProperty(int kind) const
{
    if (!GetMask() || !sMaskHooks || kind < Transform::kOriginX || kind > Transform::kRotation) {
        return 0.0f;
    }
    return sMaskHooks->transform(*GetMask()).GetProperty(kind);
}

// ----------------------------------------------------------------------------
// Deferred release

void DisplayObject::QueueRelease(CPUResource* resource)
{
    if (!resource) {
        return;
    }
    // On stage the scene takes over the resource and its disposal; off stage it is deleted at
    // once. Either way the caller must not use it afterwards.
    if (StageObject* stage = GetStage()) {
        stage->GetScene().QueueRelease(resource);
    } else {
        delete resource;
    }
}

void DisplayObject::QueueReleaseProxy(LuaUserdataProxy* proxy)
{
    if (!proxy) {
        return;
    }
    if (StageObject* stage = GetStage()) {
        stage->GetScene().QueueReleaseProxy(proxy);
    }
}

void DisplayObject::ClearPaintData(RenderData& data)
{
    // Only the pointers are dropped; nothing they referred to is released.
    data.fProgram = nullptr;
    data.fFillTexture0 = nullptr;
    data.fFillTexture1 = nullptr;
    data.fUserUniform0 = nullptr;
    data.fUserUniform1 = nullptr;
    data.fUserUniform2 = nullptr;
    data.fUserUniform3 = nullptr;
}

// ----------------------------------------------------------------------------
// Lua face

int DisplayObject::PushProxy(lua_State* L)
{
    // The proxy is made on first demand, so an object never shown to Lua has none. One value is
    // pushed in the fallback case too, a nil.
    if (!fProxy) {
        InitProxy(L);
    }
    if (fProxy) {
        return fProxy->PushTable(L);
    }
    lua_pushnil(L);
    return 1;
}

void DisplayObject::AddEventListener(lua_State* L, int index, const char* name)
{
    if (!L || !name) {
        return;
    }
    if (index < 0 && index > LUA_REGISTRYINDEX) {
        // The pushes below would shift a relative index, so it is made absolute: with 5 values on
        // the stack, -1 becomes 5. Pseudo-indices such as the registry do not depend on the top
        // and are left alone.
        index = lua_gettop(L) + index + 1;
    }
    if (!Lua::IsListener(L, index, name)) {
        return;
    }
    if (!fProxy) {
        InitProxy(L);
    }
    const int top = lua_gettop(L);
    fProxy->PushTable(L);
    lua_getfield(L, -1, "addEventListener");
    // Puts the function under the table, which then serves as the self argument, followed by name
    // and listener: three arguments in all.
    lua_insert(L, -2);
    lua_pushstring(L, name);
    lua_pushvalue(L, index);
    LuaContext::DoCall(L, 3, 0);
    lua_settop(L, top);
}

int DisplayObject::DispatchEvent(lua_State* L, const MEvent& event, int nresults)
{
    if (!fProxy || !L) {
        return 0;
    }
    fProxy->PushTable(L);
    lua_getfield(L, -1, "dispatchEvent");
    lua_insert(L, -2);
    if (event.Push(L) == 0) {
        // Keeps the argument count at two when the event pushed nothing.
        lua_pushnil(L);
    }
    if (lua_istable(L, -1)) {
        // At this point -2 is the object's table, so the event gets the object itself as its
        // target. Results stay on the stack for the caller to remove.
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, "target");
    }
    return LuaContext::DoCall(L, 2, nresults);
}

bool DisplayObject::DispatchEventHandled(lua_State* L, const MEvent& event)
{
    if (!fProxy || !L) {
        return false;
    }
    const int top = lua_gettop(L);
    const int status = DispatchEvent(L, event, 1);
    // A non-zero status already counts as handled, so the value on the stack is only read after a
    // call that returned 0.
    const bool handled = status != 0 || lua_toboolean(L, -1);
    lua_settop(L, top);
    return handled;
}

// Names without a bit of their own give 0, which SetHasListener accepts without changing anything.
U8 DisplayObject::ListenerMaskForName(const char* name)
{
    if (!name) {
        return 0;
    }
    if (strcmp(name, "touch") == 0) {
        return kTouchListener;
    }
    if (strcmp(name, "tap") == 0) {
        return kTapListener;
    }
    if (strcmp(name, "sprite") == 0) {
        return kSpriteListener;
    }
    if (strcmp(name, "mouse") == 0) {
        return kMouseListener;
    }
    if (strcmp(name, "finalize") == 0) {
        return kFinalizeListener;
    }
    return 0;
}

void DisplayObject::SetHasListener(U8 mask, bool value)
{
    if (value) {
        fListenerMask |= mask;
    } else {
        fListenerMask &= (U8)~mask;
    }
}

void DisplayObject::SetProxyVTable(ProxyKind kind, const LuaProxyVTable* table)
{
    if (kind >= 0 && kind < kNumProxyKinds) {
        sProxyVTables[kind] = table;
    }
}

const LuaProxyVTable& DisplayObject::GetRegisteredProxyVTable(ProxyKind kind)
{
    static const SilentProxyVTable sSilent;
    // A kind without a table of its own falls back on its parent kind's.
    for (int k = kind; k >= 0 && k < kNumProxyKinds; --k) {
        if (sProxyVTables[k]) {
            return *sProxyVTables[k];
        }
    }
    return sSilent;
}

const char* DisplayObject::GetCreationLocation() const
{
    // Null when no place was recorded, because entry 0 has no text.
    return Locations()[fCreationLocation].text;
}

const char* DisplayObject::GetLastChange() const
{
    return Locations()[fLastChange].text;
}

void DisplayObject::SetLastChange(const char* source, int line, U32 sourceId)
{
    if (!source || !*source || line <= 0) {
        return;
    }
    Location* last = &Locations()[fLastChange];
    // Entry 0 carries id 0 and an incoming 0 is excluded, so an object without a recorded change
    // cannot match here.
    if (sourceId != 0 && sourceId == last->sourceId && line == last->line) {
        return;
    }
    if (last->text) {
        size_t n = strlen(source);
        // Same place, but last reached under another id. For the text "main.lua:12: " and the
        // source "main.lua", n is 8, the character there is a colon, and strtol reads 12 and stops
        // at ": ". Refreshing the id and line lets the next change take the quick path above.
        if (strncmp(last->text, source, n) == 0 && last->text[n] == ':') {
            char* end = nullptr;
            long stored = strtol(last->text + n + 1, &end, 10);
            if (stored == line && end && strcmp(end, ": ") == 0) {
                last->sourceId = sourceId;
                last->line = line;
                return;
            }
        }
    }
    char where[512];
    // A longer text is cut to 511 characters, and the cut text is then what identifies the place.
    if (snprintf(where, sizeof where, "%s:%d: ", source, line) <= 0) {
        return;
    }
    const U32 index = InternLocation(where);
    if (index != 0) {
        fLastChange = index;
        // Fetched again because interning may have grown the vector and moved its entries. If
        // interning failed, the previous change is kept.
        last = &Locations()[index];
        last->sourceId = sourceId;
        last->line = line;
    }
}

} // namespace Vex

// A display object that owns an ordered list of children: index 0 is drawn
// first, the last child is on top (and hit first). Groups push their
// transform, cumulative alpha, culling and consumed dirty bits down to their
// children each frame.
#pragma once

#include "Vex_Array.h"
#include "Vex_DisplayObject.h"

namespace Vex {

class Scene;

class GroupObject : public DisplayObject {
public:
    // What Insert did. The refusals leave the tree unchanged.
    enum InsertResult {
        kInserted = 0,      // moved in from another group or from nowhere
        kReordered,         // moved within this group
        kUnchanged,         // already at that index
        kRefusedNull,       // no child
        kRefusedStage,      // a stage is never a child
        kRefusedCycle,      // the child is this group or one of its ancestors
    };

    // The stage may be null; a stage passes itself.
    GroupObject(Vex_Allocator* allocator, StageObject* stage);
    // Deletes the children, first to last.
    ~GroupObject() override;

    // Inserts child at index (an index below 0 or above the count appends),
    // taking it out of its old parent or reordering it in this group.
    InsertResult Insert(S32 index, DisplayObject* child, bool resetTransform);
    // True when Insert would accept child (not null, not a stage, not this
    // group or one of its ancestors).
    bool CanInsert(const DisplayObject* child) const;
    // Takes the child out and returns it (the caller owns it); null for an
    // index outside 0..count-1.
    DisplayObject* Remove(S32 index);
    // Deletes the child at index.
    void Release(S32 index);
    // Index of child, or -1.
    S32 Find(const DisplayObject* child) const;
    S32 NumChildren() const { return fChildren.Length(); }
    DisplayObject& ChildAt(S32 index) const { return *fChildren[index]; }

    // Finalizes and deletes every child of group, last to first (the scene's
    // collector and display._collectOrphans). A call made while the same
    // group is being released (from a "finalize" listener) does nothing.
    static void ReleaseChildren(lua_State* L, Scene& scene, GroupObject& group);
    // FinalizeSelf on every descendant, children before their group, last first.
    void FinalizeChildren(lua_State* L);

    // The cached stage (refreshed on re-parenting and every frame).
    StageObject* GetCachedStage() const { return fStage; }
    Vex_Allocator* GetAllocator() const { return fChildren.Allocator(); }
    bool IsReleasingChildren() const { return fIsReleasingChildren; }

    // DisplayObject
    bool UpdateTransform(const Matrix& parentToDst) override;
    void Prepare(const Display& display) override;
    void Draw(Renderer& renderer) const override;
    void GetSelfBounds(Rect& rect) const override;
    bool HitTest(Real contentX, Real contentY) override;
    bool CanCull() const override;
    const LuaProxyVTable& GetProxyVTable() const override;
    GroupObject* AsGroupObject() override { return this; }
    const GroupObject* AsGroupObject() const override { return this; }
    bool ShouldOffsetWithAnchor() const override;

    virtual void DidInsert(bool parentChanged);
    virtual void DidRemove();

protected:
    // Deletes every child (destructors of subclasses call it while their
    // own state is still whole).
    void DeleteChildren();
    void SetCachedStage(StageObject* stage) { fStage = stage; }

private:
    friend class DisplayObject;

    // Finalizes object (a group's children first) and drops its focus on the stage.
    static void FinalizeTree(lua_State* L, StageObject* stage, DisplayObject& object);
    // Copies stage into the caches of the groups below this one.
    void PropagateStage(StageObject* stage);

    StageObject* fStage;
    PtrArray<DisplayObject> fChildren;
    bool fIsReleasingChildren;
};

} // namespace Vex

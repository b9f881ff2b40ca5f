/*
 * Owns an ordered tree of display objects and walks it recursively for editing, finalizing and
 * drawing. Insert, Remove and Release keep the child list and the parent pointers in step, then
 * call DidInsert or DidRemove to mark what must be refreshed. In a frame UpdateTransform comes
 * first, passing stage, alpha and matrices down and culling children; Prepare then skips the
 * culled ones and clears the dirty bits, which Draw requires to be clear. Teardown runs Lua
 * finalizers that may alter the list, so those loops recheck the child count on each pass.
 */
#include "Vex_GroupObject.h"

#include "Vex_Display.h"
#include "Vex_Renderer.h"
#include "Vex_Scene.h"
#include "Vex_StageObject.h"

namespace Vex {

GroupObject::GroupObject(Vex_Allocator* allocator, StageObject* stage)
    : DisplayObject(), fStage(stage), fChildren(allocator), fIsReleasingChildren(false)
{
    SetClassName("GroupObject");
    SetProperty(PropTracksPlacement, true);
}

GroupObject::~GroupObject()
{
    // Finds an empty list when a subclass destructor has already called it.
    DeleteChildren();
}

void GroupObject::DeleteChildren()
{
    // First to last; each child still sees this group as its parent.
    fChildren.Empty();
}

// ----------------------------------------------------------------------------
// Children

bool GroupObject::CanInsert(const DisplayObject* child) const
{
    // These are the same tests Insert makes, so the two must change together. The ancestor test
    // keeps the tree free of cycles, on which the recursive walks would not end.
    return child && !child->AsStageObject() && child != this && !child->IsAncestorOf(*this);
}

GroupObject::InsertResult GroupObject::Insert(S32 index, DisplayObject* child, bool resetTransform)
{
    if (!child) {
        return kRefusedNull;
    }
    if (child->AsStageObject()) {
        return kRefusedStage;
    }
    if (child == this || child->IsAncestorOf(*this)) {
        return kRefusedCycle;
    }

    GroupObject* oldParent = child->GetParent();
    const S32 count = NumChildren();
    // The index refers to the list before child is taken out, so count itself is valid and means
    // append.
    S32 target = (index < 0 || index > count) ? count : index;

    if (oldParent == this) {
        const S32 current = Find(child);
        if (current == target) {
            return kUnchanged;
        }
        fChildren.Remove(current, 1);
        // Removing an earlier entry shifts the later ones down by one. In A, B, C, moving A to 2
        // leaves B, C and a target of 1, which gives B, A, C: A lands before the child that was at
        // 2.
        if (current < target) {
            --target;
        }
        fChildren.Insert(target, child);
        DidInsert(false);
        return kReordered;
    }

    if (resetTransform) {
        child->GetTransform().SetIdentity();
    }
    if (oldParent) {
        const S32 at = oldParent->Find(child);
        if (at >= 0) {
            oldParent->fChildren.Remove(at, 1);
        }
        // The link is cleared before the hook, so the old parent's DidRemove runs with the child
        // fully detached.
        child->SetParent(nullptr);
        oldParent->DidRemove();
    }
    child->SetParent(this);
    fChildren.Insert(target, child);
    DidInsert(true);
    return kInserted;
}

DisplayObject* GroupObject::Remove(S32 index)
{
    if (index < 0 || index >= NumChildren()) {
        return nullptr;
    }
    DisplayObject* child = fChildren.Release(index);
    child->SetParent(nullptr);
    DidRemove();
    return child;
}

void GroupObject::Release(S32 index)
{
    if (index < 0 || index >= NumChildren()) {
        return;
    }
    DisplayObject* child = fChildren[index];
    // Taken out, then deleted while it still names this group as its parent
    // (its stage's focus is dropped).
    fChildren.Remove(index, 1);
    delete child;
    // The hook runs after the deletion, so an override must not expect the child to exist.
    DidRemove();
}

S32 GroupObject::Find(const DisplayObject* child) const
{
    const S32 count = NumChildren();
    for (S32 i = 0; i < count; ++i) {
        if (fChildren[i] == child) {
            return i;
        }
    }
    return -1;
}

void GroupObject::PropagateStage(StageObject* stage)
{
    fStage = stage;
    const S32 count = NumChildren();
    for (S32 i = 0; i < count; ++i) {
        GroupObject* group = fChildren[i]->AsGroupObject();
        // A root group or a stage keeps its own cached stage, and the walk does not go below it.
        if (group && !group->IsProperty(PropRoot) && !group->AsStageObject()) {
            group->PropagateStage(stage);
        }
    }
}

void GroupObject::FinalizeTree(lua_State* L, StageObject* stage, DisplayObject& object)
{
    if (GroupObject* group = object.AsGroupObject()) {
        for (S32 i = group->NumChildren() - 1; i >= 0; --i) {
            if (i >= group->NumChildren()) {
                // A listener took children out: go on from the new end.
                i = group->NumChildren();
                // The loop's decrement still runs: with i at 3 and two children left, i becomes 2
                // and then 1, the new last child.
                continue;
            }
            FinalizeTree(L, stage, group->ChildAt(i));
        }
    }
    if (stage) {
        stage->DropFocus(&object);
    }
    object.FinalizeSelf(L);
}

void GroupObject::ReleaseChildren(lua_State* L, Scene& scene, GroupObject& group)
{
    // A "finalize" listener may ask for collection again: the walk below owns
    // the list until it is done.
    if (group.fIsReleasingChildren) {
        return;
    }
    group.fIsReleasingChildren = true;
    // Focus is dropped on the scene's current stage, whichever stage the group has cached.
    StageObject* stage = &scene.GetCurrentStage();
    for (S32 i = group.NumChildren() - 1; i >= 0; --i) {
        if (i >= group.NumChildren()) {
            i = group.NumChildren();
            continue;
        }
        DisplayObject* child = group.fChildren[i];
        FinalizeTree(L, stage, *child);
        // Listeners may have moved objects in or out of the group: find the
        // child again. One that was put into another group lives on there.
        const S32 at = group.Find(child);
        if (at < 0) {
            continue;
        }
        // Out of the list first; the child still names the group as its parent
        // while it is deleted (its stage's focus is dropped).
        group.fChildren.Remove(at, 1);
        delete child;
        group.DidRemove();
        // Lets the decrement land on the last child if listeners removed several. Normally nothing
        // changes: deleting index 3 of four leaves three, and i goes on to 2.
        if (i > group.NumChildren()) {
            i = group.NumChildren();
        }
    }
    group.fIsReleasingChildren = false;
}

// Unlike ReleaseChildren, this deletes nothing and leaves the stage's focus alone.
void GroupObject::FinalizeChildren(lua_State* L)
{
    for (S32 i = NumChildren() - 1; i >= 0; --i) {
        if (i >= NumChildren()) {
            i = NumChildren();
            continue;
        }
        DisplayObject& child = ChildAt(i);
        if (GroupObject* group = child.AsGroupObject()) {
            group->FinalizeChildren(L);
        }
        child.FinalizeSelf(L);
    }
}

// ----------------------------------------------------------------------------
// Frame

bool GroupObject::UpdateTransform(const Matrix& parentToDst)
{
    const bool changed = DisplayObject::UpdateTransform(parentToDst);
    // A group that needs no preparing stops here, so its descendants keep their previous matrices
    // and culling state.
    if (!ShouldPrepare()) {
        return changed;
    }
    // Parents update before their children, so a new stage moves down the whole branch within one
    // pass.
    if (GetParent() && !IsProperty(PropRoot)) {
        fStage = GetParent()->fStage;
    }
    Rect screenBounds;
    if (fStage) {
        // During a capture, culling uses the captured area in place of the screen.
        if (const Rect* capture = fStage->GetCaptureBounds()) {
            screenBounds = *capture;
        } else {
            screenBounds = fStage->GetDisplay().GetScreenContentBounds();
        }
    }
    const Matrix& srcToDst = GetSrcToDstMatrix();
    const S32 count = NumChildren();
    for (S32 i = 0; i < count; ++i) {
        DisplayObject* child = fChildren[i];
        // Set before the child's own update, because a child group hands its cumulative alpha on
        // from there.
        child->UpdateAlphaCumulative(GetAlphaCumulative());
        // A child that has not moved itself still needs a new matrix when this group's has
        // changed.
        if (changed) {
            child->Invalidate(DirtyPlacement | DirtySrcToDst);
        }
        child->UpdateTransform(srcToDst);
        // Culling comes after the child's transform update, since its stage bounds depend on that
        // matrix.
        if (child->ShouldPrepare() && child->CanCull()) {
            child->BuildStageBounds();
            child->CullOffscreen(screenBounds);
        }
    }
    return changed;
}

void GroupObject::Prepare(const Display& display)
{
    DisplayObject::Prepare(display);
    if (ShouldPrepare()) {
        // Read before the clear below, which would otherwise lose the changes the children have to
        // see.
        const U16 bits = GetDirtyFlags() & (DirtyGeometry | DirtyPlacement | DirtyColor);
        const S32 count = NumChildren();
        for (S32 i = 0; i < count; ++i) {
            DisplayObject* child = fChildren[i];
            if (child->IsOffscreen()) {
                continue;
            }
            if (bits) {
                child->Invalidate(bits);
            }
            child->Prepare(display);
        }
        ClearDirty(DirtyPrepareMask);
    }
    // A group skipped while hidden keeps its dirty bits: its transform and
    // its children's are brought up to date once it is prepared again.
}

void GroupObject::Draw(Renderer& renderer) const
{
    const bool drawable = (GetDirtyFlags() & DirtyPrepareMask) == 0 && IsVisible() && GetAlpha() != 0;
    if (!drawable && !IsProperty(PropForceDraw)) {
        return;
    }
    const MaskHooks* hooks = GetMaskHooks();
    // Push and pop both hang on this one flag, so the renderer's mask stack stays balanced.
    const bool masked = GetMask() && GetMaskUniform() && hooks;
    if (masked) {
        renderer.PushMask(hooks->texture(*GetMask()), GetMaskUniform());
    }
    const S32 count = NumChildren();
    for (S32 i = 0; i < count; ++i) {
        const DisplayObject* child = fChildren[i];
        if (child->IsOffscreen()) {
            continue;
        }
        child->WillDraw(renderer);
        child->Draw(renderer);
        child->DidDraw(renderer);
    }
    if (masked) {
        renderer.PopMask();
    }
}

void GroupObject::GetSelfBounds(Rect& rect) const
{
    rect.SetEmpty();
    const S32 count = NumChildren();
    for (S32 i = 0; i < count; ++i) {
        DisplayObject* child = fChildren[i];
        Rect r;
        child->GetSelfBounds(r);
        Real dx = 0.0f;
        Real dy = 0.0f;
        // The offset is in the child's own coordinates, so it goes in before the matrix. With
        // bounds 0 to 10, offset 5 and scale 2, the result is 10 to 30; the other order would give
        // 5 to 25.
        if (child->GetTrimmedFrameOffset(dx, dy, true)) {
            r.Translate(dx, dy);
        }
        child->GetMatrix().Apply(r);
        rect.Union(r);
    }
}

bool GroupObject::HitTest(Real, Real)
{
    return true;
}

bool GroupObject::CanCull() const
{
    // The parent's UpdateTransform therefore never culls a group as a whole; its children are
    // tested one by one in its own update.
    return false;
}

const LuaProxyVTable& GroupObject::GetProxyVTable() const
{
    return GetRegisteredProxyVTable(kGroupObjectProxy);
}

bool GroupObject::ShouldOffsetWithAnchor() const
{
    return IsProperty(PropAnchorChildren);
}

void GroupObject::DidInsert(bool parentChanged)
{
    // Reordering leaves the group's bounds as they were and changes just the drawing order, so a
    // redraw is enough.
    if (parentChanged) {
        Invalidate(DirtyStageBounds);
    } else {
        InvalidateDisplay();
    }
}

void GroupObject::DidRemove()
{
    Invalidate(DirtyStageBounds);
}

} // namespace Vex

/*
 * Finds the display objects under a content point and offers them an event until one of them
 * reports it handled. DispatchHit takes the focus route when the stage has a focus object,
 * otherwise it builds a temporary tree of nodes from the stage and walks it. Build runs completely
 * before Dispatch, so the set of targets is settled before a listener runs. Both routes mark their
 * targets with PropInHitTest for the length of the dispatch and put the earlier value back
 * afterwards.
 */
#include "Vex_HitTestObject.h"

#include "Vex_Display.h"
#include "Vex_DisplayObject.h"
#include "Vex_GroupObject.h"
#include "Vex_Scene.h"
#include "Vex_StageObject.h"

#include <vector>

namespace Vex {

HitTestObject::HitTestObject(DisplayObject& target, HitTestObject* parent)
    : fTarget(target),
      fParent(parent),
      fFirstChild(nullptr),
      fNextSibling(nullptr),
      fChildCount(0),
      fWasInHitTest(target.IsProperty(DisplayObject::PropInHitTest))
{
    // The earlier value was saved in the initialiser list, so when dispatches nest, the inner node
    // restores true and the outer one keeps its mark.
    fTarget.SetProperty(DisplayObject::PropInHitTest, true);
}

HitTestObject::~HitTestObject()
{
    for (HitTestObject* child = fFirstChild; child;) {
        // The sibling link lives in the node being deleted, so it is read first.
        HitTestObject* next = child->fNextSibling;
        delete child;
        child = next;
    }
    fTarget.SetProperty(DisplayObject::PropInHitTest, fWasInHitTest);
}

void HitTestObject::Prepend(HitTestObject* child)
{
    child->fNextSibling = fFirstChild;
    fFirstChild = child;
    ++fChildCount;
}

bool HitTestObject::IsCandidate(const DisplayObject& object)
{
    // An object that is invisible, or visible with alpha 0, still takes part when it is flagged
    // hit-testable.
    if (object.IsVisible()) {
        return object.GetAlpha() != 0 || object.IsHitTestable();
    }
    return object.IsHitTestable();
}

bool HitTestObject::MaskTest(DisplayObject& object, const Matrix& m, Real x, Real y, Vex_Allocator* allocator)
{
    const DisplayObject::MaskHooks* hooks = DisplayObject::GetMaskHooks();
    BitmapMask* mask = object.GetMask();
    if (!mask || !hooks) {
        return false;
    }
    // The matrices of the parent, the object and the mask are combined into one that leads from
    // mask space to the stage. Its inverse then carries the stage point into the mask's own space,
    // where the hook tests it.
    Matrix toStage = m;
    toStage.Prepend(object.GetMatrix());
    toStage.Prepend(hooks->transform(*mask).GetMatrix(nullptr, nullptr));
    Matrix inverse;
    toStage.Invert(inverse);
    Vertex2 p = {x, y};
    inverse.Apply(p);
    return hooks->hitTest(*mask, allocator, p.x, p.y);
}

void HitTestObject::Build(const Display& display, const Matrix& m, Real x, Real y)
{
    GroupObject* group = fTarget.AsGroupObject();
    if (!group) {
        return;
    }
    Matrix local = m;
    local.Prepend(group->GetMatrix());
    Vex_Allocator* allocator = group->GetAllocator();

    const S32 count = group->NumChildren();
    // The count at entry keeps children added during the loop out of the walk, and the live count
    // keeps the index in range if the group shrinks.
    for (S32 i = 0; i < count && i < group->NumChildren(); ++i) {
        DisplayObject& child = group->ChildAt(i);
        // A child with a focus id of its own is left out of the tree, along with everything below
        // it.
        if (!IsCandidate(child) || child.GetFocusId()) {
            continue;
        }
        const bool masked = child.GetMask() && child.IsHitTestMasked();
        if (child.AsGroupObject()) {
            if (!child.HitTest(x, y)) {
                continue;
            }
            if (masked) {
                child.BuildStageBounds();
                if (!child.GetStageBounds().HitTest(x, y) || !MaskTest(child, local, x, y, allocator)) {
                    continue;
                }
            }
            HitTestObject* node = new HitTestObject(child, this);
            node->Build(display, local, x, y);
            // A group earns a node just when something inside it was hit; an empty node would look
            // like a leaf to Dispatch.
            if (node->fChildCount > 0) {
                Prepend(node);
            } else {
                delete node;
            }
        } else {
            if (child.IsOffscreen() || !child.GetStageBounds().HitTest(x, y)) {
                continue;
            }
            child.Prepare(display);
            const bool wasForced = child.IsProperty(DisplayObject::PropForceDraw);
            // The flag is held for this one test and then given back its former value.
            // LineObject::Draw, for example, skips its dirty, visibility and alpha checks while it
            // is set.
            child.SetProperty(DisplayObject::PropForceDraw, true);
            const bool hit = child.HitTest(x, y);
            child.SetProperty(DisplayObject::PropForceDraw, wasForced);
            if (!hit || (masked && !MaskTest(child, local, x, y, allocator))) {
                continue;
            }
            // Later children are drawn on top, so prepending puts them first: hits at indexes 0, 2
            // and 5 end up as 5, 2, 0.
            Prepend(new HitTestObject(child, this));
        }
    }
}

bool HitTestObject::Dispatch(lua_State* L, const MEvent& event, U8 listenerMask)
{
    for (HitTestObject* child = fFirstChild; child; child = child->fNextSibling) {
        bool handled;
        if (child->fChildCount > 0) {
            handled = child->Dispatch(L, event, listenerMask);
        } else {
            handled = child->fTarget.HasListener(listenerMask) && child->fTarget.DispatchEventHandled(L, event);
        }
        if (handled) {
            return true;
        }
    }
    // Reached when no child handled the event. The listener mask is not checked here, and a root
    // without hit children still offers the event to the stage.
    return fTarget.DispatchEventHandled(L, event);
}

bool HitTestObject::DispatchTree(lua_State* L, const Display& display, StageObject& stage, const MEvent& event,
                                 U8 listenerMask, Real x, Real y)
{
    const Matrix identity;
    // Build compares the point with stage bounds, so the transforms are brought up to date first.
    stage.UpdateTransform(identity);
    HitTestObject root(stage, nullptr);
    root.Build(display, identity, x, y);
    return root.Dispatch(L, event, listenerMask);
}

bool HitTestObject::DispatchFocused(lua_State* L, DisplayObject& focus, const MEvent& event, U8 listenerMask)
{
    std::vector<DisplayObject*> chain;
    std::vector<bool> wasInHitTest;
    // The ancestors are collected before the first listener runs, so a listener that moves an
    // object to another parent does not change who is asked next.
    for (DisplayObject* object = &focus; object; object = object->GetParent()) {
        chain.push_back(object);
        wasInHitTest.push_back(object->IsProperty(DisplayObject::PropInHitTest));
        object->SetProperty(DisplayObject::PropInHitTest, true);
        if (object->IsRoot()) {
            break;
        }
    }
    bool handled = false;
    for (DisplayObject* object : chain) {
        if (handled) {
            break;
        }
        if (object->HasListener(listenerMask)) {
            handled = object->DispatchEventHandled(L, event);
        }
    }
    // Runs over the whole chain, including objects that were not asked because an earlier one
    // handled the event.
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i]->SetProperty(DisplayObject::PropInHitTest, wasInHitTest[i]);
    }
    return handled;
}

bool HitTestObject::DispatchHit(lua_State* L, Display& display, const MEvent& event, U8 listenerMask, Real x, Real y)
{
    StageObject* stage = display.GetStage();
    if (!stage) {
        return false;
    }
    if (DisplayObject* focus = stage->GetFocusObject()) {
        return DispatchFocused(L, *focus, event, listenerMask);
    }
    return DispatchTree(L, display, *stage, event, listenerMask, x, y);
}

} // namespace Vex

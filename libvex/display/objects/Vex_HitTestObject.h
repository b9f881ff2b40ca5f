// Hit testing: a tree that mirrors, for one dispatch, the part of the display
// tree under a content point, and the dispatch of a pointer event through it
// (top-most first, children before their group) or through a focus object
// and its ancestors. While an object is the target of a node (or of a focused
// dispatch) its in-hit-test bit is set, so that removing it from the tree
// parks it in the hit-test orphanage until the dispatch ends.
//
// A pointer event's dispatch, as the event classes run it:
//     convert the screen point to content (screen x scale - origin);
//     handled = HitTestObject::DispatchHit(L, display, event, listenerMask, x, y);
//     if (!handled) the event goes to the global Runtime;
//     display.MoveHitTestOrphans();
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Matrix.h"

struct lua_State;

namespace Vex {

class Display;
class DisplayObject;
class MEvent;
class StageObject;

class HitTestObject {
public:
    // Sets the target's in-hit-test bit (restored by the destructor).
    HitTestObject(DisplayObject& target, HitTestObject* parent);
    // Deletes the child nodes, then restores the target's bit.
    virtual ~HitTestObject();

    HitTestObject(const HitTestObject&) = delete;
    HitTestObject& operator=(const HitTestObject&) = delete;

    // Makes child the first child.
    void Prepend(HitTestObject* child);

    DisplayObject& GetTarget() const { return fTarget; }
    HitTestObject* GetParent() const { return fParent; }
    HitTestObject* GetFirstChild() const { return fFirstChild; }
    HitTestObject* GetNextSibling() const { return fNextSibling; }
    S32 GetChildCount() const { return fChildCount; }

    // Builds the nodes below this one (whose target is a group) for the
    // content point (x, y); m is the matrix from the stage down to the
    // group's parent. Child lists end up ordered top-most first.
    void Build(const Display& display, const Matrix& m, Real x, Real y);
    // Offers the event to the leaves whose listener mask shares a bit with
    // listenerMask and then to this node's own target; true once handled.
    bool Dispatch(lua_State* L, const MEvent& event, U8 listenerMask);

    // Hit dispatch on a stage: its transforms are updated, the tree is built
    // from it, dispatched and destroyed. True when some listener handled it.
    static bool DispatchTree(lua_State* L, const Display& display, StageObject& stage, const MEvent& event,
                             U8 listenerMask, Real x, Real y);
    // The focus object, then its ancestors up to the first root, each offered
    // the event when its listener mask shares a bit with listenerMask.
    static bool DispatchFocused(lua_State* L, DisplayObject& focus, const MEvent& event, U8 listenerMask);
    // The display's current stage: its stage-wide focus object when it has
    // one, else the tree.
    static bool DispatchHit(lua_State* L, Display& display, const MEvent& event, U8 listenerMask, Real x, Real y);
    // Whether object's mask lets the point through, with m the matrix from the
    // stage down to the object's parent. A mask that cannot be tested fails.
    static bool MaskTest(DisplayObject& object, const Matrix& m, Real x, Real y, Vex_Allocator* allocator);
    // Whether a display object takes part in hit testing at all: visible with
    // a non-zero alpha, or hit-testable.
    static bool IsCandidate(const DisplayObject& object);

private:
    DisplayObject& fTarget;
    HitTestObject* fParent;
    HitTestObject* fFirstChild;
    HitTestObject* fNextSibling;
    S32 fChildCount;
    bool fWasInHitTest;
};

} // namespace Vex

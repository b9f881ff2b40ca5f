// Groups, stages and display objects: insertion, reordering and removal (with
// the refusal of cycles), anchors and stage bounds, invalidation, focus lists.
#include "test_display_support.h"

#include "Vex_Matrix.h"

using namespace vexdisplaytest;
using Vex::DisplayObject;
using Vex::GroupObject;
using Vex::Rect;

namespace {

// A group that counts the notifications Insert sends.
class CountingGroup : public GroupObject {
public:
    CountingGroup() : GroupObject(nullptr, nullptr) {}
    void DidInsert(bool parentChanged) override
    {
        ++(parentChanged ? moved : reordered);
        GroupObject::DidInsert(parentChanged);
    }
    int moved = 0;
    int reordered = 0;
};

// A leaf with fixed bounds that draws nothing.
class Box : public DisplayObject {
public:
    Box(float w, float h) : fW(w), fH(h) {}
    void Draw(Vex::Renderer&) const override {}
    void GetSelfBounds(Rect& r) const override { r.SetHalfSize(fW / 2, fH / 2); }

private:
    float fW, fH;
};

std::string Order(const GroupObject& g, const std::vector<DisplayObject*>& names)
{
    std::string s;
    for (S32 i = 0; i < g.NumChildren(); ++i) {
        for (size_t k = 0; k < names.size(); ++k) {
            if (&g.ChildAt(i) == names[k]) {
                s += char('A' + k);
            }
        }
    }
    return s;
}

void ExpectRect(const Rect& expected, const Rect& actual)
{
    ASSERT_TRUE(actual.NotEmpty());
    EXPECT_NEAR(expected.xMin, actual.xMin, 1e-4);
    EXPECT_NEAR(expected.yMin, actual.yMin, 1e-4);
    EXPECT_NEAR(expected.xMax, actual.xMax, 1e-4);
    EXPECT_NEAR(expected.yMax, actual.yMax, 1e-4);
}

} // namespace

TEST(DisplayGroup, InsertReorderAndRemove)
{
    CountingGroup g;
    std::vector<DisplayObject*> n;
    for (int i = 0; i < 4; ++i) {
        n.push_back(new Box(1, 1));
        EXPECT_EQ(GroupObject::kInserted, g.Insert(-1, n.back(), false));
    }
    EXPECT_EQ("ABCD", Order(g, n));
    EXPECT_EQ(4, g.moved);

    // B to index 3: the target counts B as already taken out in front of it.
    EXPECT_EQ(GroupObject::kReordered, g.Insert(3, n[1], false));
    EXPECT_EQ("ACBD", Order(g, n));
    EXPECT_EQ(1, g.reordered);

    // The last child at its own index: nothing, no notification.
    EXPECT_EQ(GroupObject::kUnchanged, g.Insert(3, n[3], false));
    EXPECT_EQ(1, g.reordered);
    // At index count: out and back in at the same place, with a notification.
    EXPECT_EQ(GroupObject::kReordered, g.Insert(4, n[3], false));
    EXPECT_EQ("ACBD", Order(g, n));
    EXPECT_EQ(2, g.reordered);

    // Out-of-range indices append; index 0 puts it at the bottom.
    EXPECT_EQ(GroupObject::kReordered, g.Insert(99, n[0], false));
    EXPECT_EQ("CBDA", Order(g, n));
    EXPECT_EQ(GroupObject::kReordered, g.Insert(-1, n[2], false));
    EXPECT_EQ("BDAC", Order(g, n));
    EXPECT_EQ(GroupObject::kReordered, g.Insert(0, n[0], false));
    EXPECT_EQ("ABDC", Order(g, n));
    EXPECT_EQ(4, g.NumChildren());

    // Moving into another group takes it out of this one.
    CountingGroup other;
    n[3]->Translate(5, 0);
    EXPECT_EQ(GroupObject::kInserted, other.Insert(0, n[3], true));
    EXPECT_EQ(&other, n[3]->GetParent());
    EXPECT_EQ("ABC", Order(g, n));
    EXPECT_EQ(0.0f, n[3]->GetTransform().GetX()); // reset transform

    // Remove gives the child to the caller; out-of-range gives nothing.
    EXPECT_EQ(nullptr, g.Remove(3));
    EXPECT_EQ(nullptr, g.Remove(-1));
    DisplayObject* b = g.Remove(1);
    EXPECT_EQ(n[1], b);
    EXPECT_EQ(nullptr, b->GetParent());
    EXPECT_EQ(-1, g.Find(b));
    EXPECT_EQ(1, g.Find(n[2]));
    delete b;
    g.Release(0);
    g.Release(7);
    EXPECT_EQ(1, g.NumChildren());
}

TEST(DisplayGroup, InsertingAnAncestorIntoItsDescendantIsRefused)
{
    GroupObject top(nullptr, nullptr);
    auto* middle = new GroupObject(nullptr, nullptr);
    auto* bottom = new GroupObject(nullptr, nullptr);
    auto* leaf = new Box(1, 1);
    top.Insert(-1, middle, false);
    middle->Insert(-1, bottom, false);
    bottom->Insert(-1, leaf, false);

    struct Case {
        GroupObject* into;
        DisplayObject* child;
    } cases[] = {
        {middle, middle}, // itself
        {bottom, middle}, // its parent
        {bottom, &top},   // its grandparent
        {middle, &top},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.into->CanInsert(c.child));
        EXPECT_EQ(GroupObject::kRefusedCycle, c.into->Insert(-1, c.child, false));
        EXPECT_EQ(GroupObject::kRefusedCycle, c.into->Insert(0, c.child, true));
    }
    // The tree is unchanged.
    EXPECT_EQ(nullptr, top.GetParent());
    EXPECT_EQ(&top, middle->GetParent());
    EXPECT_EQ(middle, bottom->GetParent());
    EXPECT_EQ(1, top.NumChildren());
    EXPECT_EQ(1, middle->NumChildren());
    EXPECT_EQ(1, bottom->NumChildren());
    EXPECT_EQ(GroupObject::kRefusedNull, top.Insert(0, nullptr, false));

    // A sibling branch may move anywhere that is not below itself.
    EXPECT_TRUE(top.CanInsert(bottom));
    EXPECT_EQ(GroupObject::kInserted, top.Insert(-1, bottom, false));
    EXPECT_EQ(&top, bottom->GetParent());
    EXPECT_EQ(0, middle->NumChildren());
}

TEST(DisplayGroup, TheStageNeverGoesInsideItsOwnChild)
{
    DisplayRuntime r("tree-stage", "");
    ASSERT_TRUE(r.IsReady());
    // display.newGroup(stage): the new group goes into the stage, the stage
    // (a root without parent) would then be appended to the new group.
    GroupObject* group = r.NewGroup();
    EXPECT_EQ(GroupObject::kRefusedStage, group->Insert(-1, &r.Stage(), false));
    EXPECT_EQ(nullptr, r.Stage().GetParent());
    EXPECT_EQ(&r.Stage(), group->GetParent());
    EXPECT_TRUE(r.Stage().IsRoot());
    // Nor into another stage or itself.
    EXPECT_EQ(GroupObject::kRefusedStage, r.Display().Orphanage()->Insert(-1, &r.Stage(), false));
    EXPECT_EQ(GroupObject::kRefusedStage, r.Stage().Insert(-1, &r.Stage(), false));
    // Removed groups keep knowing the stage they are drawn on.
    GroupObject* inner = r.NewGroup(group);
    EXPECT_EQ(&r.Stage(), inner->GetStage());
    r.Display().Orphanage()->Insert(-1, group, false);
    EXPECT_EQ(r.Display().Orphanage(), inner->GetStage());
}

TEST(DisplayBounds, AnchorsPlaceTheBoundsAroundThePosition)
{
    DisplayRuntime r("tree-anchor", "");
    ASSERT_TRUE(r.IsReady());
    TestRect* rect = r.NewRect(100, 50, 200, 100);
    // Anchor 0.5 (stored 0): centred on the position.
    ExpectRect(Rect(150, 75, 250, 125), rect->GetStageBounds());
    rect->SetAnchorX(0);
    rect->SetAnchorY(0);
    EXPECT_FLOAT_EQ(-0.5f, rect->GetStoredAnchorX());
    ExpectRect(Rect(200, 100, 300, 150), rect->GetStageBounds());
    rect->SetAnchorX(1);
    rect->SetAnchorY(1);
    ExpectRect(Rect(100, 50, 200, 100), rect->GetStageBounds());
    EXPECT_FLOAT_EQ(100, rect->GetGeometricProperty(DisplayObject::kStageWidth));
    EXPECT_FLOAT_EQ(50, rect->GetGeometricProperty(DisplayObject::kHeight));

    // Reference point 5 (bottom right) is the Lua anchor (1, 1) too.
    TestRect* other = r.NewRect(10, 10, 0, 0);
    other->SetReferencePoint(DisplayObject::kReferenceBottomRight);
    EXPECT_FLOAT_EQ(1.0f, other->GetAnchorX());
    EXPECT_FLOAT_EQ(1.0f, other->GetAnchorY());
    EXPECT_TRUE(other->IsProperty(DisplayObject::PropReferencePoint));
    other->ResetReferencePoint();
    EXPECT_FLOAT_EQ(0.5f, other->GetAnchorX());

    // Local and content points go through the anchor and the parents.
    Vex::Vertex2 p = {0, 0};
    rect->LocalToContent(p);
    EXPECT_FLOAT_EQ(150, p.x);
    EXPECT_FLOAT_EQ(75, p.y);
    rect->ContentToLocal(p);
    EXPECT_NEAR(0, p.x, 1e-4);
    EXPECT_NEAR(0, p.y, 1e-4);
}

TEST(DisplayBounds, StageBoundsFollowAncestorsBeforeAnyFrame)
{
    DisplayRuntime r("tree-bounds", "");
    ASSERT_TRUE(r.IsReady());
    GroupObject* outer = r.NewGroup();
    GroupObject* inner = r.NewGroup(outer);
    TestRect* a = r.NewRect(20, 20, 0, 0, inner);
    TestRect* b = r.NewRect(10, 10, 50, 40, inner);
    r.Frame();
    ExpectRect(Rect(-10, -10, 10, 10), a->GetStageBounds());

    // The grandparent moves: no frame has run, the bounds already follow.
    outer->Translate(100, 200);
    ExpectRect(Rect(90, 190, 110, 210), a->GetStageBounds());
    ExpectRect(Rect(145, 235, 155, 245), b->GetStageBounds());
    // A group's bounds are the union of its children's.
    ExpectRect(Rect(90, 190, 155, 245), inner->GetStageBounds());
    EXPECT_FLOAT_EQ(65, inner->GetGeometricProperty(DisplayObject::kWidth));

    // Scaling the parent scales the child's bounds (rotation 90 swaps axes).
    inner->Scale(2, 1, true);
    ExpectRect(Rect(80, 190, 120, 210), a->GetStageBounds());
    inner->Rotate(90);
    ExpectRect(Rect(90, 180, 110, 220), a->GetStageBounds());

    // SetSelfBounds multiplies the scale by new width / local width (10).
    b->Scale(2, 1, true);
    b->SetSelfBounds(40, -1);
    EXPECT_FLOAT_EQ(8.0f, b->GetTransform().GetXScale());
    EXPECT_FLOAT_EQ(1.0f, b->GetTransform().GetYScale());

    // After a frame the cached bounds are the same.
    r.Frame();
    ExpectRect(Rect(90, 180, 110, 220), a->GetStageBounds());
}

TEST(DisplayBounds, AGroupHiddenBeforeItsFirstFrameIsPlacedWhenShown)
{
    // A moved parent, a hidden group inside it with a child: frames pass
    // while it is hidden, then it is shown and must be drawn where it is.
    DisplayRuntime r("tree-hidden", "");
    ASSERT_TRUE(r.IsReady());
    GroupObject* outer = r.NewGroup();
    outer->Translate(0, 100);
    GroupObject* hidden = r.NewGroup(outer);
    TestRect* a = r.NewRect(20, 20, 0, 0, hidden);
    hidden->SetVisible(false);
    r.Frame();
    r.Frame();
    hidden->SetVisible(true);
    r.Frame();
    ExpectRect(Rect(-10, 90, 10, 110), a->GetStageBounds());
    ExpectRect(Rect(-10, 90, 10, 110), hidden->GetStageBounds());

    // Moved while hidden: shown at the new place.
    hidden->SetVisible(false);
    r.Frame();
    outer->Translate(50, 0);
    r.Frame();
    hidden->SetVisible(true);
    r.Frame();
    ExpectRect(Rect(40, 90, 60, 110), a->GetStageBounds());
}

TEST(DisplayBounds, ShearedBoundsCoverAllFourCorners)
{
    // x' = x + y, y' = 0.5 x + y: the corners of the unit square go to
    // (0, 0), (1, 0.5), (1, 1), (2, 1.5).
    Vex::Matrix shear(1, 1, 0, 0.5f, 1, 0);
    Rect r(0, 0, 1, 1);
    shear.Apply(r);
    ExpectRect(Rect(0, 0, 2, 1.5f), r);

    // The other diagonal deciding: x' = x - y, y' = x + 2y.
    Vex::Matrix other(1, -1, 10, 1, 2, 20);
    Rect s(0, 0, 1, 1);
    other.Apply(s);
    ExpectRect(Rect(9, 20, 11, 23), s);

    // A sheared child of a group is culled and hit by its true bounds.
    Vex::Matrix* extra = new Vex::Matrix(1, 1, 0, 0.5f, 1, 0);
    Box box(2, 2);
    box.GetTransform().SetExtraMatrix(extra);
    box.Invalidate(DisplayObject::DirtyGeometry);
    ExpectRect(Rect(-2, -1.5f, 2, 1.5f), box.GetStageBounds());
}

TEST(DisplayInvalidation, ChangesRequestARedrawAndTinyOnesDoNot)
{
    DisplayRuntime r("tree-invalidate", "");
    ASSERT_TRUE(r.IsReady());
    GroupObject* group = r.NewGroup();
    TestRect* rect = r.NewRect(10, 10, 5, 5, group);
    r.Frame();
    Vex::Scene& scene = r.Scene();
    ASSERT_TRUE(scene.IsValid());

    rect->Translate(1e-8f, 0);
    EXPECT_TRUE(scene.IsValid());
    rect->Scale(1, 1, false);
    EXPECT_TRUE(scene.IsValid());
    rect->SetAlpha(rect->GetAlpha());
    EXPECT_TRUE(scene.IsValid());
    rect->SetAnchorX(0.5f + 1e-8f);
    EXPECT_TRUE(scene.IsValid());

    // Without a mask the mask bit is dropped.
    rect->Invalidate(DisplayObject::DirtyMask);
    EXPECT_FALSE(rect->IsDirty(DisplayObject::DirtyMask));
    EXPECT_FALSE(scene.IsValid());
    r.Frame();

    // Alpha crossing zero marks the bounds of the object and its ancestors
    // (not the stage); a change between non-zero values only the colour.
    auto settle = [&]() {
        r.Frame();
        rect->GetStageBounds();
        group->GetStageBounds();
        r.Stage().GetStageBounds();
        ASSERT_FALSE(group->IsDirty(DisplayObject::DirtyStageBounds));
    };
    settle();
    rect->SetAlpha(0);
    EXPECT_TRUE(rect->IsDirty(DisplayObject::DirtyStageBounds));
    EXPECT_TRUE(group->IsDirty(DisplayObject::DirtyStageBounds));
    EXPECT_FALSE(r.Stage().IsDirty(DisplayObject::DirtyStageBounds));
    settle();
    rect->SetAlpha(1);
    EXPECT_TRUE(group->IsDirty(DisplayObject::DirtyStageBounds));
    settle();
    rect->SetAlpha(2);
    EXPECT_TRUE(rect->IsDirty(DisplayObject::DirtyColor));
    EXPECT_FALSE(group->IsDirty(DisplayObject::DirtyStageBounds));
    EXPECT_FALSE(scene.IsValid());

    // The cumulative alpha shifts by 8 bits.
    rect->SetAlpha(255);
    group->SetAlpha(128);
    r.Frame();
    EXPECT_EQ(128, group->GetAlphaCumulative());
    EXPECT_EQ(127, rect->GetAlphaCumulative());

    // An invisible, non-hit-testable object keeps its stale matrix.
    rect->SetVisible(false);
    rect->Translate(10, 0);
    EXPECT_FALSE(rect->UpdateTransform(group->GetSrcToDstMatrix()));
    rect->SetHitTestable(true);
    EXPECT_TRUE(rect->UpdateTransform(group->GetSrcToDstMatrix()));
}

TEST(DisplayCulling, OffscreenObjectsAreNeitherPreparedNorDrawn)
{
    DisplayRuntime r("tree-cull", "");
    ASSERT_TRUE(r.IsReady());
    TestRect* inside = r.NewRect(10, 10, 32, 32);
    TestRect* outside = r.NewRect(10, 10, 500, 32);
    r.Frame();
    EXPECT_TRUE(outside->IsOffscreen());
    EXPECT_FALSE(inside->IsOffscreen());
    EXPECT_EQ(1, outside->offscreens);
    EXPECT_EQ(0, outside->draws);
    EXPECT_EQ(1, inside->draws);

    outside->Translate(-470, 0);
    r.Frame();
    EXPECT_FALSE(outside->IsOffscreen());
    EXPECT_EQ(1, outside->onscreens);
    EXPECT_EQ(1, outside->draws);
    r.Frame(); // nothing changed: no second WillMoveOnscreen
    EXPECT_EQ(1, outside->onscreens);
}

TEST(DisplayFocus, PerTouchFocusList)
{
    DisplayRuntime r("tree-focus", "");
    ASSERT_TRUE(r.IsReady());
    Vex::StageObject& stage = r.Stage();
    TestRect* a = r.NewRect(1, 1, 0, 0);
    TestRect* b = r.NewRect(1, 1, 0, 0);
    const void* id7 = reinterpret_cast<const void*>(7);
    const void* id8 = reinterpret_cast<const void*>(8);

    stage.SetFocus(a, id8);
    stage.SetFocus(b, id7);
    a->SetFocusId(nullptr); // an entry without an id is dropped by the next lookup
    EXPECT_EQ(b, stage.GetFocus(id7));
    EXPECT_EQ(1, stage.GetFocusCount());
    EXPECT_EQ(nullptr, stage.GetFocus(nullptr));

    stage.SetFocus(nullptr, id8); // nobody holds 8: nothing changes
    EXPECT_EQ(1, stage.GetFocusCount());
    stage.SetFocus(b, id8); // moves b to another touch
    EXPECT_EQ(b, stage.GetFocus(id8));
    EXPECT_EQ(nullptr, stage.GetFocus(id7));
    stage.SetFocus(nullptr, id8);
    EXPECT_EQ(0, stage.GetFocusCount());
    EXPECT_EQ(nullptr, b->GetFocusId());

    // A deleted object leaves the stage-wide focus and the list.
    stage.SetFocusObject(a);
    stage.SetFocus(a, id7);
    stage.Release(stage.Find(a));
    EXPECT_EQ(nullptr, stage.GetFocusObject());
    EXPECT_EQ(0, stage.GetFocusCount());
}

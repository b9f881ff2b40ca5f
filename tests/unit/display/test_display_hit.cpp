// Hit testing through a running Runtime: the order in which overlapping
// objects, their groups, the stage and Runtime hear a pointer event; who is a
// candidate; stage and per-touch focus; objects removed while a dispatch holds
// them.
#include "test_display_support.h"

using namespace vexdisplaytest;
using Vex::DisplayObject;
using Vex::HitTestObject;

namespace {

class DisplayHit : public ::testing::Test {
protected:
    void SetUp() override
    {
        r.reset(new DisplayRuntime("hit", ""));
        ASSERT_TRUE(r->IsReady()) << vextest::GLTestContext::Error();
        RegisterHelpers(r->L);
        g = r->NewGroup(nullptr, "g");
        a = r->NewRect(20, 20, 30, 30, g, "a");
        b = r->NewRect(20, 20, 35, 35, g, "b"); // drawn above a
        r->Name(&r->Stage(), "stage");
        ASSERT_EQ("", r->Run("log = {}\n"
                             "results = {}\n"
                             "function listen(object, label, name)\n"
                             "  object:addEventListener(name or 'touch', function(e)\n"
                             "    log[#log + 1] = label\n"
                             "    if hook and hook[label] then hook[label](e) end\n"
                             "    return results[label] or false\n"
                             "  end)\n"
                             "end\n"
                             "for _, name in ipairs({'touch', 'drag'}) do\n"
                             "  listen(a, 'a', name) listen(b, 'b', name) listen(g, 'g', name)\n"
                             "  listen(stage, 'stage', name) listen(Runtime, 'Runtime', name)\n"
                             "end\n"));
        r->Frame();
    }

    // Dispatches a pointer event at a content point through the Runtime and
    // returns who heard it, in order.
    std::string Touch(float x, float y, const char* name = "touch", U8 mask = DisplayObject::kTouchListener)
    {
        r->Run("log = {}");
        TestHitEvent event(name, x, y, mask);
        r->runtime->DispatchEvent(event);
        r->Run("heard = table.concat(log, ',')");
        return r->Global("heard");
    }

    std::unique_ptr<DisplayRuntime> r;
    Vex::GroupObject* g = nullptr;
    TestRect* a = nullptr;
    TestRect* b = nullptr;
};

} // namespace

TEST_F(DisplayHit, TopMostFirstThenGroupsStageAndRuntime)
{
    EXPECT_TRUE(a->HasListener(DisplayObject::kTouchListener));
    EXPECT_EQ("b,a,g,stage,Runtime", Touch(36, 36));
    // Only a under the point.
    EXPECT_EQ("a,g,stage,Runtime", Touch(24, 24));
    // Nothing of the group under the point: the group is not offered.
    EXPECT_EQ("stage,Runtime", Touch(5, 5));

    // The first listener that returns true ends the dispatch.
    r->Run("results.b = true");
    EXPECT_EQ("b", Touch(36, 36));
    r->Run("results.b = nil results.g = true");
    EXPECT_EQ("b,a,g", Touch(36, 36));

    // A failing listener counts as handled.
    r->Run("results.g = nil hook = { a = function() error('boom') end }");
    EXPECT_EQ("b,a", Touch(36, 36));

    // Reordering changes who is on top.
    g->Insert(-1, a, false);
    r->Run("hook = nil");
    EXPECT_EQ("a,b,g,stage,Runtime", Touch(36, 36));
}

TEST_F(DisplayHit, DragSkipsLeavesAndReachesGroups)
{
    EXPECT_EQ("g,stage,Runtime", Touch(36, 36, "drag", 0));
}

TEST_F(DisplayHit, TransparentObjectsAreHitOnlyWhenHitTestable)
{
    a->SetAlpha(0);
    EXPECT_EQ("stage,Runtime", Touch(24, 24));
    a->SetHitTestable(true);
    EXPECT_EQ("a,g,stage,Runtime", Touch(24, 24));
    a->SetAlpha(255);
    a->SetVisible(false);
    EXPECT_EQ("a,g,stage,Runtime", Touch(24, 24));
    a->SetHitTestable(false);
    EXPECT_EQ("stage,Runtime", Touch(24, 24));

    // An invisible group hides its children from hit testing.
    a->SetVisible(true);
    g->SetVisible(false);
    EXPECT_EQ("stage,Runtime", Touch(24, 24));
}

TEST_F(DisplayHit, FocusShortCircuitsTheSearch)
{
    // Stage-wide focus: the object, then its ancestors, then Runtime.
    r->Stage().SetFocusObject(a);
    EXPECT_EQ("a,g,stage,Runtime", Touch(5, 5));
    // Ancestors without the listener bit are skipped on that road.
    EXPECT_EQ("Runtime", Touch(5, 5, "drag", 0));
    r->Stage().SetFocusObject(nullptr);

    // An object that holds the focus of some touch is left out of the tree.
    r->Stage().SetFocus(b, reinterpret_cast<const void*>(3));
    EXPECT_EQ("a,g,stage,Runtime", Touch(36, 36));
    r->Run("results.g = true");
    EXPECT_TRUE(HitTestObject::DispatchFocused(r->L, *r->Stage().GetFocus(reinterpret_cast<const void*>(3)),
                                               TestHitEvent("touch", 0, 0, 1), DisplayObject::kTouchListener));
    EXPECT_FALSE(b->IsProperty(DisplayObject::PropInHitTest));
}

TEST_F(DisplayHit, ObjectRemovedByAListenerStaysValidForTheDispatch)
{
    ASSERT_EQ("", r->Run("finalized = 0\n"
                         "b:addEventListener('finalize', function() finalized = finalized + 1 end)\n"
                         "hook = {\n"
                         "  b = function() removeObject(b) collectOrphans() end,\n"
                         "  a = function() bAlive = isLive(b) end,\n"
                         "}\n"));
    EXPECT_TRUE(b->HasListener(DisplayObject::kFinalizeListener));
    const int live = TestRect::Live();

    EXPECT_EQ("b,a,g,stage,Runtime", Touch(36, 36));
    EXPECT_EQ("", r->Run("assert(bAlive == true, 'b stayed valid for the later listeners')"));
    // The dispatch ended: b went to the orphanage, which the Runtime collected.
    EXPECT_EQ("1", (r->Run("f = tostring(finalized)"), r->Global("f")));
    EXPECT_EQ(live - 1, TestRect::Live());
    EXPECT_EQ(0, r->Display().HitTestOrphanage()->NumChildren());
    EXPECT_EQ(0, r->Display().Orphanage()->NumChildren());
    EXPECT_EQ("", r->Run("assert(not isLive(b) and rawget(b, '_proxy') == nil, 'dead proxy')\n"
                         "assert(getmetatable(b) == nil)\n"));
    r->Frame();
    EXPECT_EQ("1", (r->Run("f = tostring(finalized)"), r->Global("f")));
    EXPECT_EQ("a,g,stage,Runtime", Touch(36, 36));
}

TEST(DisplayHitTree, NodesOrderAndInHitTestBits)
{
    Vex::GroupObject root(nullptr, nullptr);
    auto* group = new Vex::GroupObject(nullptr, nullptr);
    auto* leafA = new Vex::GroupObject(nullptr, nullptr);
    auto* leafB = new Vex::GroupObject(nullptr, nullptr);
    root.Insert(-1, group, false);
    group->Insert(-1, leafA, false);
    group->Insert(-1, leafB, false);
    {
        HitTestObject top(root, nullptr);
        auto* middle = new HitTestObject(*group, &top);
        top.Prepend(middle);
        auto* a = new HitTestObject(*leafA, middle);
        middle->Prepend(a);
        auto* b = new HitTestObject(*leafB, middle);
        middle->Prepend(b);
        EXPECT_EQ(2, middle->GetChildCount());
        EXPECT_EQ(b, middle->GetFirstChild());
        EXPECT_EQ(a, b->GetNextSibling());
        for (DisplayObject* o : std::vector<DisplayObject*>{&root, group, leafA, leafB}) {
            EXPECT_TRUE(o->IsProperty(DisplayObject::PropInHitTest));
        }
    }
    for (DisplayObject* o : std::vector<DisplayObject*>{&root, group, leafA, leafB}) {
        EXPECT_FALSE(o->IsProperty(DisplayObject::PropInHitTest));
    }
}

// A native module used only by the display games: require("displaytest")
// gives newBox([parent,] x, y, width, height), a display object that draws
// nothing and is hit anywhere inside its bounds. It stands in for the drawn
// shapes in hit-test, anchor and bounds checks, and reaches the engine only
// through the playshell executable's exported symbols.
#include "TavrinLibrary.h"
#include "TavrinLua.h"

#include "Vex_Display.h"
#include "Vex_DisplayObject.h"
#include "Vex_GroupObject.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_Runtime.h"

#include "lauxlib.h"
#include "lua.h"

namespace {

class BoxObject : public Vex::DisplayObject {
public:
    BoxObject(Vex::Real width, Vex::Real height) : fWidth(width), fHeight(height) { SetClassName("BoxObject"); }

    void Draw(Vex::Renderer&) const override {}
    void GetSelfBounds(Vex::Rect& rect) const override { rect.SetHalfSize(fWidth * 0.5f, fHeight * 0.5f); }
    bool HitTest(Vex::Real x, Vex::Real y) override { return GetStageBounds().HitTest(x, y); }

private:
    Vex::Real fWidth;
    Vex::Real fHeight;
};

// newBox([parent,] x, y, width, height)
int NewBox(lua_State* L)
{
    Vex::Runtime* runtime = Vex::LuaContext::GetRuntime(L);
    if (!runtime) {
        return 0;
    }
    int a = 1;
    Vex::GroupObject* parent = Vex::LuaLibDisplay::GetParent(L, a);
    const Vex::Real x = (Vex::Real)luaL_checknumber(L, a);
    const Vex::Real y = (Vex::Real)luaL_checknumber(L, a + 1);
    const Vex::Real w = (Vex::Real)luaL_checknumber(L, a + 2);
    const Vex::Real h = (Vex::Real)luaL_checknumber(L, a + 3);
    BoxObject* box = new BoxObject(w, h);
    Vex::LuaLibDisplay::AssignParentAndPush(L, runtime->GetDisplay(), box, parent);
    box->Translate(x, y);
    return 1;
}

} // namespace

extern "C" TAVRIN_API int luaopen_displaytest(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"newBox", NewBox},
        {nullptr, nullptr},
    };
    return TavrinLibraryNew(L, "displaytest", "org.playshell.test", 1, 0, functions, nullptr);
}

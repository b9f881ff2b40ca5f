/*
 * Turns Lua paint tables into Paint objects. InstallReaders hands the three functions to
 * LuaLibDisplayShapes, keyed by the table's "type" string, and NewPaint there picks one when a
 * script supplies a paint. The composite reader calls back into NewPaint for its two parts, so
 * paints can nest.
 */
#include "Vex_LuaLibDisplayPaints.h"

#include "Vex_Display.h"
#include "Vex_GradientPaint.h"
#include "Vex_Lua.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibDisplayShapes.h"
#include "Vex_TextureFactory.h"

#include "lua.h"

namespace Vex {

void LuaLibDisplayPaints::InstallReaders()
{
    LuaLibDisplayShapes::SetPaintReader("gradient", NewGradientPaint);
    LuaLibDisplayShapes::SetPaintReader("composite", NewCompositePaint);
    LuaLibDisplayShapes::SetPaintReader("camera", NewCameraPaint);
}

Paint* LuaLibDisplayPaints::NewGradientPaint(lua_State* L, int tableIndex, Display& display)
{
    const int table = Lua::Normalize(L, tableIndex);
    const int top = lua_gettop(L);
    lua_getfield(L, table, "graphicsCompatibility");
    // The strict type test means the string "1" does not switch to byte colours.
    const bool byteMode = lua_type(L, -1) == LUA_TNUMBER && lua_tointeger(L, -1) == 1;
    // Each colour keeps this value when its key is absent or does not hold a table.
    U32 color1 = 0xFF000000u;
    U32 color2 = 0xFF000000u;
    lua_getfield(L, table, "color1");
    if (lua_istable(L, -1)) {
        LuaLibDisplay::ArrayToColor(L, lua_gettop(L), color1, byteMode);
    }
    lua_getfield(L, table, "color2");
    if (lua_istable(L, -1)) {
        LuaLibDisplay::ArrayToColor(L, lua_gettop(L), color2, byteMode);
    }
    // A string selects a named direction and leaves the angle at 0; a number such as 45 sets the
    // angle and leaves the direction at kDown.
    int direction = GradientPaint::kDown;
    Real angle = 0.0f;
    lua_getfield(L, table, "direction");
    if (lua_type(L, -1) == LUA_TSTRING) {
        direction = GradientPaint::StringToDirection(lua_tostring(L, -1));
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
        angle = (Real)lua_tonumber(L, -1);
    }
    lua_settop(L, top);
    return GradientPaint::New(display.GetTextureFactory(), color1, color2, direction, angle);
}

Paint* LuaLibDisplayPaints::NewCompositePaint(lua_State* L, int tableIndex, Display& display)
{
    const int table = Lua::Normalize(L, tableIndex);
    const int top = lua_gettop(L);
    Paint* paints[2] = {nullptr, nullptr};
    const char* const keys[2] = {"paint1", "paint2"};
    for (int i = 0; i < 2; ++i) {
        lua_getfield(L, table, keys[i]);
        if (lua_istable(L, -1)) {
            paints[i] = LuaLibDisplayShapes::NewPaint(L, lua_gettop(L), display);
        }
        lua_settop(L, top);
    }
    // A composite needs both parts. If paint1 was read but paint2 was missing or unreadable,
    // paint1 is deleted here and the caller gets null; deleting the null one does nothing.
    if (!paints[0] || !paints[1]) {
        delete paints[0];
        delete paints[1];
        return nullptr;
    }
    return new CompositePaint(paints[0], paints[1]);
}

Paint* LuaLibDisplayPaints::NewCameraPaint(lua_State*, int, Display& display)
{
    return new CameraPaint(display.GetTextureFactory().GetVideoTexture());
}

} // namespace Vex

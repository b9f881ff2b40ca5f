/*
 * Builds text objects for Lua and reports font metrics. Both constructors share one routine: it
 * reads either argument form into a TextArguments, turns the font argument into a platform font,
 * creates the object, pushes its proxy, moves it into place and gives it a fill. The strings in
 * TextArguments are borrowed from Lua, so the stack slots that hold them must stay until the
 * object is built. Metrics take a separate path, which sizes a temporary font in pixels and scales
 * the platform's numbers back to content units.
 */
#include "Vex_LuaLibDisplayText.h"

#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_GroupObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibDisplayShapes.h"
#include "Vex_LuaLibNative.h"
#include "Vex_LuaProxy.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformMedia.h"
#include "Vex_Runtime.h"
#include "Vex_TextObject.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <cmath>
#include <memory>

namespace Vex {

namespace {

// The group behind a proxy table at index, or null (never raises).
GroupObject* GroupOf(lua_State* L, int index)
{
    if (!lua_istable(L, index) || !LuaProxy::IsProxy(L, index)) {
        return nullptr;
    }
    // A proxy may have no object behind it any more, hence the null test on the next line.
    DisplayObject* object = static_cast<DisplayObject*>(LuaProxy::GetProxyableObject(L, index));
    return object ? object->AsGroupObject() : nullptr;
}

// A number field of the options table: 0 when absent; a value of another
// type is warned about and counts as absent.
Real NumberField(lua_State* L, int table, const char* name)
{
    lua_getfield(L, table, name);
    Real value = 0.0f;
    // The type is tested strictly, so a numeric string such as "12" is warned about and read as 0.
    if (lua_type(L, -1) == LUA_TNUMBER) {
        value = (Real)lua_tonumber(L, -1);
    } else if (!lua_isnil(L, -1)) {
        TavrinLuaWarning(L, "display.newText() ignoring invalid '%s' parameter (expected number but got %s)\n", name,
                         luaL_typename(L, -1));
    }
    lua_pop(L, 1);
    return value;
}

// Filled in by one of the two argument readers. A size left at 0 stands for one that was not
// given; text and alignment are not owned.
struct TextArguments {
    GroupObject* parent = nullptr;
    const char* text = "";
    Real x = 0.0f;
    Real y = 0.0f;
    Real width = 0.0f;
    Real height = 0.0f;
    int fontIndex = 0;  // stack index of the font argument (may be none)
    Real fontSize = 0.0f;
    const char* alignment = "left";
};

// [parent,] text, x, y, [width, height,] [font,] [fontSize]
void ReadLegacyArguments(lua_State* L, TextArguments& args)
{
    int a = 1;
    args.parent = LuaLibDisplay::GetParent(L, a);
    args.text = luaL_checklstring(L, a, nullptr);
    args.x = (Real)luaL_checknumber(L, a + 1);
    args.y = (Real)luaL_checknumber(L, a + 2);
    // The first optional argument. For ("Hi", 10, 20, 200, 50, font, 16) it is 4 and holds a
    // number, so 200 and 50 become the size, next moves to 6 and the font size comes from 7. For
    // ("Hi", 10, 20, font, 16) it stays 4 and the font size comes from 5.
    int next = a + 3;
    if (lua_type(L, next) == LUA_TNUMBER) {
        args.width = (Real)lua_tonumber(L, next);
        // A number in the first optional place is taken as a width, not as a font size, so a
        // height has to follow it.
        if (lua_type(L, next + 1) != LUA_TNUMBER) {
            luaL_error(L, "ERROR: display.newText() bad argument #%d (expected height to be number but got %s instead)",
                       next + 1, luaL_typename(L, next + 1));
        }
        args.height = (Real)lua_tonumber(L, next + 1);
        next += 2;
    }
    // The font's place is counted even when it holds nil, which is how a script gives a size
    // without a font.
    args.fontIndex = next;
    args.fontSize = lua_type(L, next + 1) == LUA_TNUMBER ? (Real)lua_tonumber(L, next + 1) : 0.0f;
}

// {parent, text, x, y, width, height, align, font, fontSize}: the values are
// pushed above the arguments (the text and font stay referenced there).
void ReadTableArguments(lua_State* L, TextArguments& args)
{
    lua_getfield(L, 1, "parent");
    if (lua_istable(L, -1)) {
        // A table that is not a group gives a null parent without a warning.
        args.parent = GroupOf(L, lua_gettop(L));
    } else if (!lua_isnil(L, -1)) {
        TavrinLuaWarning(L, "display.newText() ignoring invalid 'parent' parameter (expected table but got %s)\n",
                         luaL_typename(L, -1));
    }
    lua_pop(L, 1);

    lua_getfield(L, 1, "text");
    const int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        luaL_error(L, "ERROR: display.newText() %s 'text' parameter (expected string but got %s)",
                   type == LUA_TNIL ? "missing" : "invalid", luaL_typename(L, -1));
    }
    // For a number, lua_tostring converts this stack slot and not the field in the table, so
    // popping it could free the string.
    args.text = lua_tostring(L, -1);  // kept on the stack

    args.x = NumberField(L, 1, "x");
    args.y = NumberField(L, 1, "y");
    args.width = NumberField(L, 1, "width");
    args.height = NumberField(L, 1, "height");

    lua_getfield(L, 1, "align");
    if (lua_type(L, -1) == LUA_TSTRING) {
        args.alignment = lua_tostring(L, -1);  // kept on the stack
    } else {
        if (!lua_isnil(L, -1)) {
            TavrinLuaWarning(L, "display.newText() ignoring invalid 'align' parameter (expected string but got %s)\n",
                             luaL_typename(L, -1));
        }
        lua_pop(L, 1);
    }

    lua_getfield(L, 1, "fontSize");
    if (lua_type(L, -1) == LUA_TNUMBER) {
        args.fontSize = (Real)lua_tonumber(L, -1);
    } else if (!lua_isnil(L, -1)) {
        TavrinLuaWarning(L, "display.newText() ignoring invalid 'fontSize' parameter (expected number but got %s)\n",
                         luaL_typename(L, -1));
    }
    lua_pop(L, 1);

    lua_getfield(L, 1, "font");
    // With one argument the text sits at 2, a string align at 3 and the font at 4; without align
    // the font is at 3. Taking the top covers both cases.
    args.fontIndex = lua_gettop(L);
}

int NewTextObject(lua_State* L, bool embossed)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    TextArguments args;
    // A proxy is a Lua table too, so a parent group in first place has to be told apart from an
    // options table.
    if (lua_istable(L, 1) && !LuaProxy::IsProxy(L, 1)) {
        ReadTableArguments(L, args);
    } else {
        ReadLegacyArguments(L, args);
    }
    const MPlatform& platform = display.GetRuntime().Platform();
    // This is a clone or a newly created font, so the text object does not share the one inside
    // the script's font handle.
    PlatformFont* font = LuaLibNative::FontFromArgument(L, platform, args.fontIndex, (float)args.fontSize);

    TextObject* object =
        embossed ? new EmbossedTextObject(display, args.text, font, args.width, args.height, args.alignment)
                 : new TextObject(display, args.text, font, args.width, args.height, args.alignment);
    LuaLibDisplay::AssignParentAndPush(L, display, object, args.parent);
    const bool v1 = display.GetDefaults().IsV1Compatibility();
    if (v1) {
        // V1 mode places text by its top left corner: with x = 10 and a width of 100 the object
        // moves to 60. The size is asked of the object because the arguments may have left it at
        // 0.
        const Real w = object->GetGeometricProperty(DisplayObject::kWidth);
        const Real h = object->GetGeometricProperty(DisplayObject::kHeight);
        object->Translate(args.x + 0.5f * w, args.y + 0.5f * h);
    } else {
        object->Translate(args.x, args.y);
    }
    // Embossed text in V1 mode takes this fixed colour instead of the default fill colour.
    const U32 color = (embossed && v1) ? 0xFF000000u : display.GetDefaults().GetFillColor();
    object->SetFill(LuaLibDisplayShapes::NewColorPaint(display, color));
    return 1;
}

} // namespace

int LuaLibDisplayText::NewText(lua_State* L)
{
    return NewTextObject(L, false);
}

int LuaLibDisplayText::NewEmbossedText(lua_State* L)
{
    return NewTextObject(L, true);
}

int LuaLibDisplayText::GetFontMetrics(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    const MPlatform& platform = display.GetRuntime().Platform();
    const float size = lua_type(L, 2) == LUA_TNUMBER ? (float)lua_tonumber(L, 2) : 0.0f;
    // FontFromArgument returns a font the caller owns; the unique_ptr deletes it on every return
    // below.
    std::unique_ptr<PlatformFont> font(LuaLibNative::FontFromArgument(L, platform, 1, size));
    if (!font) {
        font.reset(platform.CreateFont(0, size));
        TavrinLuaLog(L, "WARNING: Using default system font for metrics!\n");
        if (!font) {
            TavrinLuaLog(L, "ERROR: Unable to retrieve font for metrics!\n");
            return 0;
        }
    }
    // The font's size is in content units; metrics come in pixels.
    const float points = font->Size() / (float)display.GetSx();
    // A font of size 16 at 0.5 content units per pixel is resized to 32. A change of less than 0.1
    // is not worth a new size.
    if (std::fabs(points - font->Size()) >= 0.1f) {
        font->SetSize(points);
    }
    const int top = lua_gettop(L);
    if (platform.GetFontMetrics(L, *font) < 1 || !lua_istable(L, -1)) {
        lua_settop(L, top);
        TavrinLuaLog(L, "WARNING: Unable to retrieve font metrics!\n");
        return 0;
    }
    const int metrics = lua_gettop(L);
    const lua_Number sy = display.GetSy();
    lua_newtable(L);
    // Inside the loop the stack ends in new table, key, value, key copy, scaled number, which
    // makes the new table -5. The copy is needed because lua_rawset consumes its key, while
    // lua_next continues from the original one. With 0.5 units per pixel, a height of 40 is stored
    // as 20.
    for (lua_pushnil(L); lua_next(L, metrics) != 0; lua_pop(L, 1)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER) {
            lua_pushvalue(L, -2);
            lua_pushnumber(L, lua_tonumber(L, -2) * sy);
            lua_rawset(L, -5);
        }
    }
    return 1;
}

void LuaLibDisplayText::Register(lua_State* L, int libraryIndex, Display* display)
{
    libraryIndex = Lua::Normalize(L, libraryIndex);
    // GetFontMetrics is absent here because the graphics library lists it among its own functions.
    const luaL_Reg functions[] = {
        {"newText", NewText},
        {"newEmbossedText", NewEmbossedText},
    };
    for (const luaL_Reg& f : functions) {
        lua_pushlightuserdata(L, display);
        lua_pushcclosure(L, f.func, 1);
        lua_setfield(L, libraryIndex, f.name);
    }
}

} // namespace Vex

#include "Vex_LuaLibNative.h"

#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaHelpers.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformMedia.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDisplay.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

const char LuaLibNative::kName[] = "native";
const char LuaLibNative::kFontMetatable[] = "native.Font";

namespace {

// Storage of the font-name constants (one byte per constant).
const char kFontTokens[LuaLibNative::kNumFontTokens] = {};

const MPlatform& PlatformOf(lua_State* L)
{
    return *LuaContext::GetPlatform(L);
}

// Content units per screen pixel in x (1 without a display).
float ContentScaleX(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? (float)runtime->GetDisplay().GetSx() : 1.0f;
}

int FinalizeFont(lua_State* L)
{
    PlatformFont** box = static_cast<PlatformFont**>(luaL_checkudata(L, 1, LuaLibNative::kFontMetatable));
    delete *box;
    *box = nullptr;
    return 0;
}

// native.newFont(font [, size])
int NewFont(lua_State* L)
{
    const float size = lua_type(L, 2) == LUA_TNUMBER ? (float)lua_tonumber(L, 2) : 0.0f;
    PlatformFont* font = LuaLibNative::FontFromArgument(L, PlatformOf(L), 1, size);
    if (!font) {
        return 0;
    }
    LuaLibNative::PushFont(L, font);
    return 1;
}

// native.getFontNames()
int GetFontNames(lua_State* L)
{
    lua_newtable(L);
    if (PlatformOf(L).GetFontNames(L, lua_gettop(L)) <= 0) {
        TavrinLuaWarning(L, "No system fonts found");
    }
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"newFont", NewFont},
    {"getFontNames", GetFontNames},
    {nullptr, nullptr},
};

} // namespace

// ----------------------------------------------------------------------------

void LuaLibNative::Open(lua_State* L)
{
    const int top = lua_gettop(L);
    luaL_register(L, kName, kFunctions);
    lua_pushlightuserdata(L, const_cast<void*>(Lua::ConstantToken(kFontTokens, kSystemFont)));
    lua_setfield(L, -2, "systemFont");
    lua_pushlightuserdata(L, const_cast<void*>(Lua::ConstantToken(kFontTokens, kSystemFontBold)));
    lua_setfield(L, -2, "systemFontBold");
    Lua::InitializeGCMetatable(L, kFontMetatable, FinalizeFont);
    lua_settop(L, top);
}

const void* LuaLibNative::FontTokenBase()
{
    return kFontTokens;
}

int LuaLibNative::ToFontToken(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA) {
        return -1;
    }
    return Lua::ConstantTokenIndex(kFontTokens, lua_touserdata(L, index), kNumFontTokens, -1);
}

void LuaLibNative::PushFont(lua_State* L, PlatformFont* font)
{
    if (!font) {
        return;
    }
    PlatformFont** box = static_cast<PlatformFont**>(lua_newuserdata(L, sizeof(PlatformFont*)));
    *box = font;
    luaL_getmetatable(L, kFontMetatable);
    lua_setmetatable(L, -2);
}

PlatformFont* LuaLibNative::ToFont(lua_State* L, int index)
{
    PlatformFont** box = static_cast<PlatformFont**>(luaL_checkudata(L, index, kFontMetatable));
    return box ? *box : nullptr;
}

PlatformFont* LuaLibNative::FontFromArgument(lua_State* L, const MPlatform& platform, int index, float size)
{
    const int token = ToFontToken(L, index);
    if (lua_isuserdata(L, index) && token < 0) {
        PlatformFont* font = ToFont(L, index);
        PlatformFont* copy = font ? font->CloneUsing(platform.GetAllocator()) : nullptr;
        if (copy && size >= 1.0f) {
            copy->SetSize(size);
        }
        return copy;
    }
    if (!(size >= 1.0f)) {
        size = platform.GetStandardFontSize() * ContentScaleX(L);
    }
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        if (PlatformFont* font = platform.CreateFont(lua_tostring(L, index), size)) {
            return font;
        }
    }
    return platform.CreateFont(token == kSystemFontBold ? 1 : 0, size);
}

} // namespace Vex

// The photo and video pickers of the "media" library and media.save.
#pragma once

struct lua_State;

namespace Vex {

class LuaLibMediaPickers {
public:
    static int show(lua_State* L);
    static int save(lua_State* L);
    static int hasSource(lua_State* L);
    static int capturePhoto(lua_State* L);
    static int captureVideo(lua_State* L);
    static int selectPhoto(lua_State* L);
    static int selectVideo(lua_State* L);
};

} // namespace Vex

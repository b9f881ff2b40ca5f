// The Lua modules bundled with the engine (LuaFileSystem, LPeg with re, LuaSocket, ...):
// their package.preload entries, so that require finds them with no file.
#pragma once

struct lua_State;

namespace Vex {

// The engine's own module entries: "lpeg" and "sqlite3" (re comes with the embedded modules).
void PreloadEngineModules(lua_State* L);

} // namespace Vex

// The application's module entries ("lfs" and LuaSocket's twelve), then the plug-in libraries'
// shared metatable. Once per Lua state, after the engine's libraries.
void Vex_PreloadNetworkModules(lua_State* L);

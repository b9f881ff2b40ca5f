// The native plug-in search of the Linux program: the plug-in context becomes
// the Lua state's context and a package.loaders searcher finds entry points
// ("luaopen_" plus the module name with "." made "_") among the program's own
// exported symbols, so that `require "network"` opens the built-in library.
#pragma once

struct lua_State;

namespace Tavrin {

class LinuxLoader {
public:
    // Stores the context (TavrinLuaGetContext) and appends SymbolLoader to
    // package.loaders. Once per Lua state, after the engine's libraries.
    static void Register(lua_State* L, void* context);

    // A package.loaders searcher: the entry point as a C function, or a line
    // that require adds to its message.
    static int SymbolLoader(lua_State* L);
};

} // namespace Tavrin

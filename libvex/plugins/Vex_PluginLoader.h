// How `require` finds native plug-ins: an entry point "luaopen_<name>" (the
// module name with every "." made "_") among the program's own exported
// symbols (the plug-ins built into it and whatever the process has loaded),
// then in a framework shipped with the game:
// <game>/Frameworks/Tavrin_<name>.framework/Tavrin_<name>, an ELF shared object.
#pragma once

#include <string>

struct lua_State;

namespace Tavrin {

class PluginLoader {
public:
    // Stores the plug-in context (TavrinLuaGetContext) and appends the symbol
    // search, then the framework search in frameworksDir, to package.loaders.
    // Once per Lua state, after the engine's libraries.
    static void Register(lua_State* L, void* context, const std::string& frameworksDir);

    // package.loaders searchers: the entry point as a C function, or a line
    // that require adds to its message. The framework searcher has the
    // frameworks folder as upvalue 1.
    static int SymbolLoader(lua_State* L);
    static int FrameworkSymbolLoader(lua_State* L);
};

} // namespace Tavrin

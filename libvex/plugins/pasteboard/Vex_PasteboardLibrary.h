// "plugin.pasteboard", built into the program and found by the plug-in
// loader's symbol search (luaopen_plugin_pasteboard).
#pragma once

struct lua_State;

extern "C" int luaopen_plugin_pasteboard(lua_State* L);

namespace Tavrin {

class pasteboardLibrary {
public:
    static const char kName[];

    // Pushes the library table (also the global plugin.pasteboard).
    static int Open(lua_State* L);
};

} // namespace Tavrin

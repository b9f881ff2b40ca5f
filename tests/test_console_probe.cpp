// Helper process for the console sink tests: prints one scenario's messages
// through the sink; the test reads what arrives on its standard output/error.
#include "Vex_Console.h"

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool AlwaysSystemLog() { return true; }

// Returns 1 only when the library fails to open as a table; a script error is printed to standard
// output and still returns 0, so it shows in the text, not in the exit status.
int RunLua(const char* source)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    Vex_LuaOpenBaseLib(L);
    if (!lua_istable(L, -1)) {
        printf("no library table\n");
        return 1;
    }
    lua_pop(L, 1);
    if (luaL_dostring(L, source) != 0) {
        printf("error: %s\n", lua_tostring(L, -1));
    }
    fflush(stdout);
    lua_close(L);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Without an argument the scenario is empty, matches no branch and ends in status 2.
    std::string scenario = argc > 1 ? argv[1] : "";
    if (scenario == "pipe") {
        Vex_Printf("x");
        Vex_Printf("x\n");
        Vex_Printf("%s", "one\ntwo\n");
        // The line break comes from an argument, not the format: one call yields "7:a", then "b|c"
        // with no final newline.
        Vex_Printf("%d:%s|%s", 7, "a\nb", "c");
        Vex_Printf("%s", "");
        std::string a(2000, 'a'), b(3000, 'b');
        // One message of 2000 + 1 + 2 + 1 + 3000 = 5004 characters.
        Vex_Printf("%s-%d-%s", a.c_str(), 42, b.c_str());
        return 0;
    }
    if (scenario == "terminal") {
        Vex_Printf("x");
        Vex_Printf("y\n");
        Vex_Printf("%s", "p\nq");
        std::string a(1500, 'w');
        Vex_Printf("%d %s", 5, a.c_str());
        return 0;
    }
    if (scenario == "disabled") {
        Vex_SetLogDisabled();
        // The argument records the state at the call: 0 here, 1 in the message after enabling.
        Vex_Printf("hidden %d", Vex_IsLogEnabled() ? 1 : 0);
        Vex_SetLogEnabled();
        Vex_Printf("shown %d", Vex_IsLogEnabled() ? 1 : 0);
        return 0;
    }
    if (scenario == "query") {
        Vex_SetUseSystemLogQuery(AlwaysSystemLog);
        Vex_Printf("to log %d", 5);
        // Decided once: a later change of the default has no effect.
        Vex_SetUseSystemLogQuery(nullptr);
        Vex_Printf("still %s\n", "log");
        return 0;
    }
    if (scenario == "lua") {
        // The doubled backslash leaves the escape to Lua, giving a three-byte string with a zero
        // in the middle. Replacing the global tostring comes last because it stays replaced for
        // the rest of the script.
        return RunLua("tavrinbaselib.print(1, nil, true)\n"
                      "tavrinbaselib.print()\n"
                      "tavrinbaselib.print('a\\0b')\n"
                      "tostring = function() return {} end\n"
                      "tavrinbaselib.print('x')\n");
    }
    fprintf(stderr, "unknown scenario\n");
    return 2;
}

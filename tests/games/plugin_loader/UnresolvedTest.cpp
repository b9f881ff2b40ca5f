// A framework binary that needs a function the program does not have: the
// loader must refuse it at require, naming the symbol, rather than let the
// first call end the process.
#include "TavrinMacros.h"

#include "lua.h"

extern "C" int playshell_test_function_nobody_defines(lua_State* L);

extern "C" TAVRIN_API int luaopen_foo_unresolved(lua_State* L)
{
    return playshell_test_function_nobody_defines(L);
}

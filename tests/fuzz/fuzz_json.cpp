// The embedded json module: decoding any text, and encoding what it gave.
#include "Vex_EmbeddedModules.h"

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

#include <cstdint>

// Passes the input as an argument to a fixed Lua script, in a state made afresh for each run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    Vex::RegisterEmbeddedPreloads(L);
    static const char kRun[] =
        "local text = ...\n"
        "local json = require('json')\n"
        "local ok, value = pcall(json.decode, text)\n"
        "if ok and value ~= nil then pcall(json.encode, value) pcall(json.prettify, value) end\n";
    // Subtracting 1 leaves the literal's terminating NUL out of the chunk.
    if (luaL_loadbuffer(L, kRun, sizeof(kRun) - 1, "=fuzz_json") == 0) {
        // The explicit length keeps zero bytes inside the input.
        lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
        lua_pcall(L, 1, 0, 0);
    }
    lua_close(L);
    return 0;
}

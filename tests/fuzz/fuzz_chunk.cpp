// The chunk loader: any bytes after the precompiled-chunk signature must load
// or fail with Lua's error, within memory of the chunk's own size.
#include "lua.h"
#include "lauxlib.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string chunk(LUA_SIGNATURE);
    chunk.append(reinterpret_cast<const char*>(data), size);
    lua_State* L = luaL_newstate();
    luaL_loadbuffer(L, chunk.data(), chunk.size(), "=fuzz");
    lua_close(L);
    return 0;
}

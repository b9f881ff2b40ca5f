/*
 * Hands platform bytes to Lua as a collected userdata or as a chunk reader. The reader closure
 * holds the userdata as its upvalue, so the data lives at least as long as the function.
 */
#include "Vex_PlatformMedia.h"

#include "Vex_Lua.h"

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

const char PlatformData::kMetatableName[] = "PlatformData";

PlatformData::~PlatformData() = default;

void PlatformData::Release()
{
    // The old count is compared: 2 drops to 1 and the object stays, while 1, or a fresh 0,
    // destroys it.
    if (fRefCount-- <= 1) {
        delete this;
    }
}

void PlatformData::Initialize(lua_State* L)
{
    Lua::InitializeGCMetatable(L, kMetatableName, &Finalize);
}

void PlatformData::PushUserdata(lua_State* L, PlatformData* data)
{
    Lua::PushUserdata(L, data, kMetatableName);
}

void PlatformData::PushReader(lua_State* L, PlatformData* data)
{
    PushUserdata(L, data);
    lua_pushcclosure(L, &ReadChunk, 1);
}

int PlatformData::Finalize(lua_State* L)
{
    void** box = static_cast<void**>(luaL_checkudata(L, 1, kMetatableName));
    if (box && *box) {
        // Deletes whatever the reference count says, so data pushed to Lua must belong to Lua
        // alone.
        delete static_cast<PlatformData*>(*box);
        *box = nullptr;
    }
    return 0;
}

int PlatformData::ReadChunk(lua_State* L)
{
    PlatformData* data = static_cast<PlatformData*>(Lua::ToUserdata(L, lua_upvalueindex(1)));
    if (!data) {
        return 0;
    }
    size_t length = 0;
    const void* bytes = data->Read(kReaderChunkSize, length);
    // Returning no value is how a Lua load reader signals its end.
    if (!bytes || length == 0) {
        return 0;
    }
    lua_pushlstring(L, static_cast<const char*>(bytes), length);
    return 1;
}

} // namespace Vex

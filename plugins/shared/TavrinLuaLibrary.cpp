/*
 * Opens a plug-in library written as a C++ object and ties that object's life to the Lua state.
 * OpenWrapper calls Initialize, then Open, which builds the Lua library through a factory or from
 * the object's own getters. The functions and the property lookup carry the object as a
 * light-userdata upvalue, from which GetLibrary and GetProperty fetch it back. OpenWrapper then
 * boxes the object in the registry, so the finalizer deletes it.
 */
#include "TavrinLuaLibrary.h"

#include "TavrinLibrary.h"
#include "TavrinLua.h"

#include <cstdlib>
#include <cstring>

namespace Tavrin {

namespace {

// Returns a malloc copy that the caller releases with free, or null for null text or a failed
// allocation.
char* CopyText(const char* text)
{
    if (!text) {
        return nullptr;
    }
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy) {
        std::memcpy(copy, text, length);
    }
    return copy;
}

} // namespace

LuaLibraryMetadata::LuaLibraryMetadata(const char* name, const char* publisherId, int version, int revision)
    : fName(CopyText(name)), fPublisherId(CopyText(publisherId)), fVersion(version), fRevision(revision)
{
}

LuaLibraryMetadata::~LuaLibraryMetadata()
{
    std::free(fName);
    std::free(fPublisherId);
}

const char LuaLibrary::kMetatableName[] = "plugins/shared/TavrinLuaLibrary";

LuaLibrary::LuaLibrary() : fMetadata(nullptr) {}

LuaLibrary::~LuaLibrary()
{
    delete fMetadata;
}

bool LuaLibrary::Initialize(lua_State*, void*)
{
    // OpenWrapper goes on only after true, so the default lets every library open.
    return true;
}

const char* LuaLibrary::GetName() const
{
    return fMetadata ? fMetadata->GetName() : nullptr;
}

const char* LuaLibrary::GetPublisherId() const
{
    return fMetadata ? fMetadata->GetPublisherId() : TAVRIN_DEFAULT_PUBLISHER_ID;
}

int LuaLibrary::GetVersion() const
{
    return fMetadata ? fMetadata->GetVersion() : 0;
}

int LuaLibrary::GetRevision() const
{
    return fMetadata ? fMetadata->GetRevision() : 0;
}

int LuaLibrary::ValueForKey(lua_State*)
{
    // Zero results make an unknown key read as nil in Lua.
    return 0;
}

lua_CFunction LuaLibrary::GetFactory() const
{
    return nullptr;
}

const luaL_Reg* LuaLibrary::GetFunctions() const
{
    return nullptr;
}

int LuaLibrary::Open(lua_State* L)
{
    lua_CFunction factory = GetFactory();
    const luaL_Reg* functions = GetFunctions();
    int result;
    if (factory) {
        result = TavrinLibraryNewWithFactory(L, factory, functions, this);
        if (result > 0) {
            // Each push moves the library one slot down, hence -1 to -4 for the same table.
            lua_getfield(L, -1, "name");
            lua_getfield(L, -2, "publisherId");
            lua_getfield(L, -3, "version");
            lua_getfield(L, -4, "revision");
            LuaLibraryMetadata* metadata =
                new LuaLibraryMetadata(lua_type(L, -4) == LUA_TSTRING ? lua_tostring(L, -4) : nullptr,
                                       lua_type(L, -3) == LUA_TSTRING ? lua_tostring(L, -3) : nullptr,
                                       (int)lua_tointeger(L, -2), (int)lua_tointeger(L, -1));
            // The strings were copied by the metadata constructor, so their Lua values can go now.
            lua_pop(L, 4);
            delete fMetadata;
            fMetadata = metadata;
        }
    } else {
        result = TavrinLibraryNew(L, GetName(), GetPublisherId(), GetVersion(), GetRevision(), functions, this);
    }
    if (result < 1) {
        return result;
    }

    // Provider libraries resolve unknown keys through their provider.
    lua_getfield(L, -1, "usesProviders");
    const bool usesProviders = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!usesProviders) {
        // The closure holds a bare pointer, which does not keep the object alive; the registry
        // entry made in OpenWrapper does.
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, GetProperty, 1);
        TavrinLibrarySetExtension(L, -2);
    }
    return result;
}

int LuaLibrary::OpenWrapper(lua_State* L)
{
    void* context = TavrinLuaGetContext(L);
    // A refusal returns no results, and neither the library nor the registry entry is made.
    if (!Initialize(L, context)) {
        return 0;
    }
    const int result = Open(L);

    // The registry keeps the object until the state closes; the finalizer
    // then deletes it. The key is the object itself, so that a second library
    // of the same name never finalizes one still in use.
    InitializeMetatable(L);
    lua_pushlightuserdata(L, this);
    TavrinLuaPushUserdata(L, this, kMetatableName);
    // Pops the key and the box, so the library that Open left is on the top again as the result.
    lua_rawset(L, LUA_REGISTRYINDEX);
    return result;
}

void LuaLibrary::InitializeMetatable(lua_State* L)
{
    TavrinLuaInitializeGCMetatable(L, kMetatableName, Finalizer);
}

int LuaLibrary::Finalizer(lua_State* L)
{
    LuaLibrary* library = static_cast<LuaLibrary*>(TavrinLuaToUserdata(L, 1));
    delete library;
    return 0;
}

int LuaLibrary::GetProperty(lua_State* L)
{
    LuaLibrary* library = static_cast<LuaLibrary*>(lua_touserdata(L, lua_upvalueindex(1)));
    return library ? library->ValueForKey(L) : 0;
}

LuaLibrary* LuaLibrary::GetLibrary(lua_State* L)
{
    return static_cast<LuaLibrary*>(lua_touserdata(L, lua_upvalueindex(1)));
}

} // namespace Tavrin

// Entry points of the loader game's frameworks (one binary, copied under each
// framework's name).
#include "TavrinAppDelegate.h"
#include "TavrinLua.h"
#include "TavrinLuaLibrary.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstdio>

namespace {

int Add(lua_State* L)
{
    lua_pushnumber(L, luaL_checknumber(L, 1) + luaL_checknumber(L, 2));
    return 1;
}

// A library whose Initialize refuses when the game set refuse = true; it
// says when it is deleted (as the Lua state closes).
class TestLibrary : public Tavrin::LuaLibrary {
public:
    ~TestLibrary() override
    {
        std::printf("T: foo.lib deleted\n");
        std::fflush(stdout);
    }

    bool Initialize(lua_State* L, void* context) override
    {
        lua_getglobal(L, "refuse");
        const bool refuse = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return !refuse;
    }

    const char* GetName() const override { return "foo.lib"; }

    const luaL_Reg* GetFunctions() const override
    {
        static const luaL_Reg kFunctions[] = {{"add", Add}, {nullptr, nullptr}};
        return kFunctions;
    }

    int ValueForKey(lua_State* L) override
    {
        lua_pushfstring(L, "value for %s", lua_tostring(L, 2));
        return 1;
    }
};

// The application delegate test.del: prints what it hears, and takes
// landscape left out of the supported orientations.
void Heard(const char* what, const char* detail)
{
    std::printf("T: delegate %s%s%s\n", what, detail ? " " : "", detail ? detail : "");
    std::fflush(stdout);
}

int HeardLaunch(void*, const char* url)
{
    Heard("didFinishLaunching", url ? url : "without a URL");
    return 1;
}

int HeardURL(void*, const char* url)
{
    Heard("openURL", url);
    return 1;
}

int SupportedOrientations(void*, int mask)
{
    return mask & ~(1 << 4);
}

int HeardMessage(void*, const char* name, int* answer)
{
    Heard(name, nullptr);
    *answer = 1;
    return 1;
}

} // namespace

extern "C" {

TAVRIN_API const TavrinAppDelegate* TavrinAppDelegate_test_del(void)
{
    static const TavrinAppDelegate kDelegate = {HeardLaunch, HeardURL, SupportedOrientations, nullptr, nullptr,
                                                HeardMessage, nullptr};
    return &kDelegate;
}

// foo.bar: a plain module table.
TAVRIN_API int luaopen_foo_bar(lua_State* L)
{
    lua_createtable(L, 0, 2);
    lua_pushstring(L, lua_tostring(L, 1));
    lua_setfield(L, -2, "required");
    lua_pushcfunction(L, Add);
    lua_setfield(L, -2, "add");
    return 1;
}

// foo.lib: a library object living in the registry until the state closes.
TAVRIN_API int luaopen_foo_lib(lua_State* L)
{
    TestLibrary* library = new TestLibrary();
    return library->OpenWrapper(L);
}

// foo.refuse: the same library, whose Initialize the game makes refuse.
TAVRIN_API int luaopen_foo_refuse(lua_State* L)
{
    return luaopen_foo_lib(L);
}

} // extern "C"

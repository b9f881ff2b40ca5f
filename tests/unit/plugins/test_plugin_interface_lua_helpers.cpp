// Lua helper routines the libraries share: light-userdata constants, number
// fields, file-name arguments with a directory constant, the engine object
// behind a proxy of one kind, and userdata wrappers found through a weak table.
#include "Vex_LinuxPlatform.h"
#include "Vex_LuaHelpers.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_LuaProxy.h"
#include "Vex_LuaUserdataWrapper.h"
#include "Vex_String.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <string>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

// A token is just an address: the family array's start plus the index, so index 3 is family + 3.
// Membership is then a range check over the count passed in, here 4.
TEST(LuaHelpers, ConstantTokensKnowTheirFamilyAndIndex)
{
    static const char family[4] = {};
    static const char neighbour[4] = {};
    EXPECT_EQ(family + 3, Vex::Lua::ConstantToken(family, 3));
    struct Case {
        const void* pointer;
        bool member;
        int index;
    };
    // The upper bound is exclusive: indexes 0 to 3 belong, while family + 4 does not, since
    // another static array such as neighbour may begin at that very address. Non-members yield the
    // last argument, -1.
    const Case cases[] = {
        {family, true, 0},       {family + 3, true, 3},   {family + 4, false, -1},
        {family - 1, false, -1}, {neighbour, false, -1},  {nullptr, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.member, Vex::Lua::IsConstantToken(family, c.pointer, 4));
        EXPECT_EQ(c.index, Vex::Lua::ConstantTokenIndex(family, c.pointer, 4, -1));
    }
}

class LuaHelpersState : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override
    {
        if (L) {
            lua_close(L);
        }
    }
    lua_State* L = nullptr;
};

// The key is cut by its length, not by a terminator: 5 characters of "widthX" store the field
// "width". The table is expected on top of the stack and must be there alone afterwards.
TEST_F(LuaHelpersState, SetNumberFieldUsesTheCountedKey)
{
    lua_newtable(L);
    Vex::Lua::SetNumberField(L, "widthX", 5, 1.5f);
    ASSERT_EQ(1, lua_gettop(L));
    lua_getfield(L, -1, "width");
    EXPECT_EQ(1.5, lua_tonumber(L, -1));
    // The table is now at -2 because the first field's value still lies above it.
    lua_getfield(L, -2, "widthX");
    EXPECT_TRUE(lua_isnil(L, -1));
}

TEST_F(LuaHelpersState, ReadPathArgumentsTakesAnOptionalDirectory)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/runtime-tmp/lua-helpers-paths";
    // Clears what an earlier run left, so that a.png is the one resource here and b.png is certain
    // to be missing.
    Vex_DeleteDirectory(dir.c_str());
    Vex_MakeDirectory(dir.c_str());
    Vex_WriteFile((dir + "/a.png").c_str(), "x", 1);
    Vex::LinuxPlatform platform(nullptr, dir, dir + "/data");
    Vex::String documents;
    platform.PathForFile("a.png", Vex::MPlatform::kDocumentsDir, 0, documents);
    ASSERT_NE(nullptr, documents.GetString());
    const std::string resourcePath = dir + "/a.png";
    static const char notADirectory = 0;

    struct Case {
        const char* label;
        // Index of the first argument not consumed, counted as if the name were at index 1. The
        // leading nil shifts it by one, hence next + 1 below: name alone at index 2 returns 3,
        // name and directory return 4.
        int next;
        const char* expected;  // null: no path
    };
    // An unknown light userdata is consumed as the directory argument yet still resolves to the
    // resource path; a string is left unread for the caller.
    const Case cases[] = {
        {"name alone", 2, resourcePath.c_str()},
        {"name and documents", 3, documents.GetString()},
        {"name and another light userdata", 3, resourcePath.c_str()},
        {"name and a string", 2, resourcePath.c_str()},
        {"missing resource", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        lua_settop(L, 0);
        lua_pushnil(L);  // the path arguments start at index 1 + 1
        const std::string label = c.label;
        lua_pushstring(L, label == "missing resource" ? "b.png" : "a.png");
        if (label == "name and documents") {
            Vex::LuaLibSystem::PushDirectory(L, Vex::MPlatform::kDocumentsDir);
        } else if (label == "name and another light userdata") {
            lua_pushlightuserdata(L, const_cast<char*>(&notADirectory));
        } else if (label == "name and a string") {
            lua_pushstring(L, "DocumentsDirectory");
        }
        Vex::String path;
        EXPECT_EQ(c.next + 1, Vex::Lua::ReadPathArguments(L, platform, 2, path));
        if (c.expected) {
            EXPECT_STREQ(c.expected, path.GetString());
        } else {
            EXPECT_EQ(nullptr, path.GetString());
        }
    }
    // A number is a file name in its text form.
    lua_settop(L, 0);
    lua_pushinteger(L, 7);
    Vex::LuaLibSystem::PushDirectory(L, Vex::MPlatform::kDocumentsDir);
    Vex::String path;
    EXPECT_EQ(3, Vex::Lua::ReadPathArguments(L, platform, 1, path));
    ASSERT_NE(nullptr, path.GetString());
    // Drops the 5 characters of "a.png" from the documents path and puts "7" there. No such file
    // was written, so a documents path comes back without the file existing, unlike a missing
    // resource.
    EXPECT_EQ(std::string(documents.GetString()).replace(std::string(documents.GetString()).size() - 5, 5, "7"),
              path.GetString());
}

// A minimal proxyable object.
struct Thing : Vex::MLuaProxyable {
    Vex::LuaProxy* proxy = nullptr;
    void InitProxy(lua_State*) override {}
    Vex::LuaProxy* GetProxy() const override { return proxy; }
    // Cuts the link from both sides; clearing the pointer makes a second call harmless.
    void DetachProxy() override
    {
        if (proxy) {
            proxy->DetachObject();
        }
        proxy = nullptr;
    }
};

struct EmptyTable : Vex::LuaProxyVTable {
    int ValueForKey(lua_State*, const Vex::MLuaProxyable&, const char*, bool) const override { return 0; }
};

TEST_F(LuaHelpersState, ToProxyableObjectAcceptsOnlyItsOwnKind)
{
    // Two instances of one class: a kind is told apart by the table object's address, not by its
    // C++ type.
    EmptyTable mine, other;
    Thing thing;
    thing.proxy = Vex::LuaProxy::New(L, thing, mine, nullptr);
    thing.proxy->PushTable(L);
    EXPECT_EQ(&thing, Vex::Lua::ToProxyableObject(L, -1, mine));
    EXPECT_EQ(nullptr, Vex::Lua::ToProxyableObject(L, -1, other));
    EXPECT_EQ(nullptr, Vex::Lua::ToPlatformDisplayObject(L, -1, mine)) << "not a display object";
    lua_newtable(L);
    EXPECT_EQ(nullptr, Vex::Lua::ToProxyableObject(L, -1, mine));
    lua_pushinteger(L, 3);
    EXPECT_EQ(nullptr, Vex::Lua::ToProxyableObject(L, -1, mine));
    EXPECT_EQ(nullptr, Vex::Lua::ToPlatformDisplayObject(L, -1, mine));
    lua_settop(L, 0);
    // The object is a local and dies before TearDown closes the state, so the proxy must let go of
    // it first.
    thing.DetachProxy();
}

TEST_F(LuaHelpersState, UserdataWrapperIsFoundThroughAWeakTable)
{
    Vex::ValidityToken token;
    token.Create();
    const Vex::LuaStateHolder holder(token, L);
    luaL_newmetatable(L, "physics.joint");
    lua_pop(L, 1);
    int object = 0;

    // On the heap so that the test can end its life while Lua still holds the userdata.
    Vex::LuaUserdataWrapper* kept = new Vex::LuaUserdataWrapper(holder, &object, "physics.joint");
    EXPECT_EQ(&object, kept->GetObject());
    ASSERT_TRUE(kept->Push());
    EXPECT_EQ(kept, Vex::LuaUserdataWrapper::ToWrapper(L, -1, "physics.joint"));
    EXPECT_EQ(nullptr, Vex::LuaUserdataWrapper::ToWrapper(L, -1, "physics.contact"));
    lua_setglobal(L, "joint");  // Lua keeps it

    // The table never keeps the userdata alive.
    Vex::LuaUserdataWrapper collected(holder, &object, "physics.joint");
    // This wrapper's userdata was never put on the stack or in a global, so a full collection
    // takes it.
    lua_gc(L, LUA_GCCOLLECT, 0);
    // True means the state is alive and one value was pushed, even if that value is nil.
    ASSERT_TRUE(collected.Push());
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    // A wrapper that dies leaves Lua's copy leading nowhere.
    delete kept;
    // The global still holds the userdata with its matching metatable; it is the wrapper behind it
    // that is gone.
    lua_getglobal(L, "joint");
    EXPECT_EQ(nullptr, Vex::LuaUserdataWrapper::ToWrapper(L, -1, "physics.joint"));
    lua_pop(L, 1);

    // Once the state is gone nothing is pushed.
    token.Invalidate();
    // Only the token is invalidated; L itself stays open until TearDown, so the stack height can
    // still be compared.
    const int top = lua_gettop(L);
    EXPECT_FALSE(collected.Push());
    EXPECT_EQ(top, lua_gettop(L));
    // A shared non-null marker, distinct from the null that a failed lookup returns.
    EXPECT_NE(nullptr, Vex::LuaUserdataWrapper::Invalid());
    EXPECT_EQ(Vex::LuaUserdataWrapper::Invalid(), Vex::LuaUserdataWrapper::Invalid());
}

} // namespace

// Proxy tables inside a running Runtime: the "init" chunk's Runtime._proxy
// metatable and its "DisplayObject" class over the proxy functions.
#include "Vex_LuaProxy.h"

#include "Vex_FileUtils.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_LuaContext.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDelegate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "lua.h"
#include "lauxlib.h"

namespace {

// Offers the proxy functions under `system` before the "init" chunk runs.
class ProxyDelegate : public Vex::MRuntimeDelegate {
public:
    // luaL_register adds to a global `system` table if there is one and creates it otherwise. It
    // leaves that table on the stack, so the pop keeps the stack as the runtime had it.
    void DidInitLuaLibraries(const Vex::Runtime& sender) const override {
        lua_State* L = sender.L();
        const luaL_Reg functions[] = {
            {"__proxyindex", Vex::LuaProxy::ProxyIndex},
            {"__proxynewindex", Vex::LuaProxy::ProxyNewIndex},
            {"__proxyregister", Vex::LuaProxy::ProxyRegister},
            {nullptr, nullptr},
        };
        luaL_register(L, "system", functions);
        lua_pop(L, 1);
    }
};

struct Sprite : Vex::MLuaProxyable {
    double x = 12;
    Vex::LuaProxy* proxy = nullptr;
    const Vex::LuaProxyVTable* table = nullptr;

    // Needs `table` to be set, since it is dereferenced here. Repeated calls keep the first proxy.
    void InitProxy(lua_State* L) override {
        if (!proxy) {
            proxy = Vex::LuaProxy::New(L, *this, *table, "DisplayObject");
        }
    }
    Vex::LuaProxy* GetProxy() const override { return proxy; }
    // Clears the proxy's pointer to the sprite before the sprite's pointer to the proxy; a second
    // call finds null and does nothing.
    void DetachProxy() override {
        if (proxy) {
            proxy->DetachObject();
        }
        proxy = nullptr;
    }
};

// Knows only "x". Returning 0 or false for the rest lets r.addEventListener come from the class
// and r.score become a raw field.
struct SpriteTable : Vex::LuaProxyVTable {
    int ValueForKey(lua_State* L, const Vex::MLuaProxyable& object, const char key[], bool) const override {
        if (key && std::strcmp(key, "x") == 0) {
            lua_pushnumber(L, static_cast<const Sprite&>(object).x);
            return 1;
        }
        return 0;
    }
    bool SetValueForKey(lua_State* L, Vex::MLuaProxyable& object, const char key[], int valueIndex) const override {
        if (key && std::strcmp(key, "x") == 0) {
            static_cast<Sprite&>(object).x = lua_tonumber(L, valueIndex);
            return true;
        }
        return false;
    }
};

class ProxyRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        fGameDir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/proxy-tmp";
        // Removes what an earlier run left behind, so each test starts from an empty folder.
        Vex_DeleteDirectory(fGameDir.c_str());
        Vex_MakeDirectory(fGameDir.c_str());
        Vex_WriteFile((fGameDir + "/main.lua").c_str(), "", 0);
        fPlatform.reset(new Vex::LinuxPlatform(nullptr, fGameDir, fGameDir + "/data"));
        fRuntime.reset(new Vex::Runtime(*fPlatform));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with `L` still
        // null. TearDown is called all the same.
        ASSERT_TRUE(fRuntime->IsValid());
        // Must come before LoadApplication, so that the proxy functions are in `system` by the
        // time the "init" chunk builds Runtime._proxy from them.
        fRuntime->SetDelegate(&fDelegate);
        fRuntime->SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
        ASSERT_EQ(0, fRuntime->LoadApplication(Vex::Runtime::LoadParameters()));
        fRuntime->BeginRunLoop();
        // Borrowed from the runtime and valid only until TearDown resets it.
        L = fRuntime->L();

        // The table goes in before InitProxy uses it, and the proxy is made only after loading,
        // when the "init" chunk has registered "DisplayObject".
        fSprite.table = &fTable;
        fSprite.InitProxy(L);
        fSprite.proxy->PushTable(L);
        lua_setglobal(L, "r");
    }
    // The runtime goes first because it was built on a reference to the platform. Resetting it
    // here, not in the member destructors, also matters for the sprite and its table: declared
    // after the runtime, they would be destroyed before it, while a proxy collected during its
    // teardown may still call the sprite.
    void TearDown() override {
        fRuntime.reset();
        fPlatform.reset();
    }

    // Runs code; "" on success, else the error message.
    std::string Run(const char* code) {
        std::string message;
        if (luaL_dostring(L, code) != 0) {
            message = lua_tostring(L, -1);
        }
        // Drops results or the error value, whose text has been copied by now, so the next call
        // starts with an empty stack.
        lua_settop(L, 0);
        return message;
    }

    std::string fGameDir;
    ProxyDelegate fDelegate;
    std::unique_ptr<Vex::LinuxPlatform> fPlatform;
    std::unique_ptr<Vex::Runtime> fRuntime;
    SpriteTable fTable;
    Sprite fSprite;
    lua_State* L = nullptr;
};

} // namespace

TEST_F(ProxyRuntimeTest, RawFieldsPropertiesAndClass) {
    EXPECT_EQ("", Run("assert(getmetatable(r) == Runtime._proxy)\n"
                      "assert(rawget(r, '_class') ~= nil, 'DisplayObject registered by the init chunk')\n"
                      "assert(type(r.addEventListener) == 'function')\n"
                      "assert(r.x == 12)\n"
                      "r.x = 30\n"
                      "assert(rawget(r, 'x') == nil)\n"
                      "r.score = 1\n"
                      "assert(rawget(r, 'score') == 1 and r.score == 1)\n"
                      "r[2] = 'two'\n"
                      "assert(rawget(r, '2') == 'two')\n"
                      "r[true] = 'flag'\n"
                      "assert(rawget(r, true) == 'flag')"));
    // The assignment in Lua reached the C++ member, which fits the missing raw `x` field checked
    // in the chunk.
    EXPECT_EQ(30, fSprite.x);
}

TEST_F(ProxyRuntimeTest, NilKeyLookupRaisesError) {
    std::string message = Run("return r[nil]");
    EXPECT_NE(std::string::npos, message.find("ERROR: nil key supplied for property lookup.")) << message;
}

// The sprite's table knows none of these methods, so they are found through `_class`. The count is
// checked right after dispatchEvent, so the listener must run within that call, and exactly once.
TEST_F(ProxyRuntimeTest, ListenersThroughTheDisplayObjectClass) {
    EXPECT_EQ("", Run("local called = 0\n"
                      "local function onTap(e) called = called + 1 end\n"
                      "r:addEventListener('tap', onTap)\n"
                      "r:dispatchEvent({name = 'tap'})\n"
                      "assert(called == 1, called)\n"
                      "assert(r:removeEventListener('tap', onTap))"));
}

// The fake table shares r's metatable, so its reads and writes of `x` go through the proxy
// functions; rawset is needed to place `_proxy` without them. newproxy(true) makes a userdata with
// a fresh metatable of its own, a second kind of userdata that is no proxy.
TEST_F(ProxyRuntimeTest, OnlyAProxyUserdataIsTrusted) {
    // Another userdata in the "_proxy" field reaches no object: reads find
    // nothing and writes are dropped. A genuine proxy userdata moved over
    // still reaches its object.
    EXPECT_EQ("", Run("local fake = setmetatable({}, getmetatable(r))\n"
                      "rawset(fake, '_proxy', io.stdout)\n"
                      "assert(fake.x == nil)\n"
                      "fake.x = 3\n"
                      "assert(rawget(fake, 'x') == nil and fake.x == nil)\n"
                      "rawset(fake, '_proxy', newproxy(true))\n"
                      "fake.x = 4\n"
                      "assert(fake.x == nil)\n"
                      "rawset(fake, '_proxy', rawget(r, '_proxy'))\n"
                      "assert(fake.x == 12)\n"
                      "fake.x = 40\n"
                      "assert(r.x == 40)"));
    // Only the write through the genuine userdata arrived; the earlier 3 and 4 were dropped.
    EXPECT_EQ(40, fSprite.x);
}

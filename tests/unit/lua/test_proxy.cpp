// Lua proxy tables of engine objects, in a plain Lua state set up the way the
// "init" chunk sets up Runtime._proxy.
#include "Vex_LuaProxy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

namespace {

// A minimal engine object for the proxy functions to work on. It keeps the one proxy made for it,
// and `detachCount` lets a test check how often the proxy side asked it to let go.
struct Object : Vex::MLuaProxyable {
    double x = 5;
    double mass = 1;
    Vex::LuaProxy* proxy = nullptr;
    int detachCount = 0;
    // Has to be set before InitProxy, which dereferences it; the fixture's constructor points it
    // at the primary table.
    const Vex::LuaProxyVTable* table = nullptr;

    void InitProxy(lua_State* L) override;
    Vex::LuaProxy* GetProxy() const override { return proxy; }
    // Cuts the link on both sides: the proxy forgets the object first, while the pointer to it is
    // still at hand, then the object forgets the proxy. The count goes up even when no proxy is
    // left, so a repeated call would show in the tests.
    void DetachProxy() override {
        ++detachCount;
        if (proxy) {
            proxy->DetachObject();
        }
        proxy = nullptr;
    }
};

// Records every call so that tests can tell which table answered.
struct Calls {
    std::vector<std::string> reads;
    std::vector<std::string> writes;
    // Counted apart from `writes`, because a null key cannot be turned into a std::string.
    int nullKeyWrites = 0;
};

// Building a std::string from a null pointer is undefined, so a read with a null key is logged
// under a marker text.
std::string KeyText(const char* key) { return key ? key : "<null>"; }

// Primary table: "x" (read/write), "onlyPrimary" (read).
struct PrimaryTable : Vex::LuaProxyVTable {
    mutable Calls calls;
    // Returns the number of values pushed. 0 means the key is unknown here, and the lookup then
    // moves on to the extension table and the class.
    int ValueForKey(lua_State* L, const Vex::MLuaProxyable& object, const char key[], bool) const override {
        calls.reads.push_back(KeyText(key));
        const Object& o = static_cast<const Object&>(object);
        if (key && std::strcmp(key, "x") == 0) {
            lua_pushnumber(L, o.x);
            return 1;
        }
        if (key && std::strcmp(key, "onlyPrimary") == 0) {
            lua_pushliteral(L, "primary");
            return 1;
        }
        // Stack index 2 is the key, since Lua calls __index with the table and the key. For r[3]
        // the key argument is null, index 2 holds 3 and the answer is "child 3".
        if (!key && lua_type(L, 2) == LUA_TNUMBER) {
            lua_pushfstring(L, "child %d", (int)lua_tointeger(L, 2));  // reads the key from the stack
            return 1;
        }
        return 0;
    }
    // True claims the write. False leaves it to the caller, which ends up storing the value as a
    // raw field.
    bool SetValueForKey(lua_State* L, Vex::MLuaProxyable& object, const char key[], int valueIndex) const override {
        if (!key) {
            ++calls.nullKeyWrites;
            return false;
        }
        calls.writes.push_back(key);
        if (std::strcmp(key, "x") == 0) {
            static_cast<Object&>(object).x = lua_tonumber(L, valueIndex);
            return true;
        }
        return false;
    }
};

// Extension table: "mass" (read/write) and "x" (write only, as physics does).
struct ExtensionTable : Vex::LuaProxyVTable {
    mutable Calls calls;
    int ValueForKey(lua_State* L, const Vex::MLuaProxyable& object, const char key[], bool) const override {
        calls.reads.push_back(KeyText(key));
        if (key && (std::strcmp(key, "mass") == 0 || std::strcmp(key, "x") == 0)) {
            // The -1 for "x" is a marker: if reads asked this table before the primary one, r.x
            // would give -1 instead of 5.
            lua_pushnumber(L, std::strcmp(key, "mass") == 0 ? static_cast<const Object&>(object).mass : -1);
            return 1;
        }
        return 0;
    }
    bool SetValueForKey(lua_State* L, Vex::MLuaProxyable& object, const char key[], int valueIndex) const override {
        if (!key) {
            ++calls.nullKeyWrites;
            return false;
        }
        calls.writes.push_back(key);
        Object& o = static_cast<Object&>(object);
        if (std::strcmp(key, "mass") == 0) {
            o.mass = lua_tonumber(L, valueIndex);
            return true;
        }
        if (std::strcmp(key, "x") == 0) {
            // The added 100 shows which table took the write: r.x = 7 leaves 107 here, but 7
            // through the primary table.
            o.x = 100 + lua_tonumber(L, valueIndex);
            return true;
        }
        return false;
    }
};

// Creates the proxy once; later calls keep the existing one. The class name is the one the fixture
// registers, which is why `_class` is the DisplayObject table.
void Object::InitProxy(lua_State* L) {
    if (!proxy) {
        proxy = Vex::LuaProxy::New(L, *this, *table, "DisplayObject");
    }
}

// Returns no value when the argument is a table without a live object. An argument that is no
// table raises an error inside GetProxyableObject, so the null check is not reached. The cast
// relies on every proxied object in this state being an Object.
int GetObjectX(lua_State* L) {
    Object* o = static_cast<Object*>(Vex::LuaProxy::GetProxyableObject(L, 1));
    if (!o) {
        return 0;
    }
    lua_pushnumber(L, o->x);
    return 1;
}

struct ProxyTest : ::testing::Test {
    lua_State* L = luaL_newstate();
    PrimaryTable primary;
    ExtensionTable extension;
    Object object;

    ProxyTest() {
        luaL_openlibs(L);
        Vex::LuaProxy::Initialize(L);
        const luaL_Reg system[] = {
            {"__proxyindex", Vex::LuaProxy::ProxyIndex},
            {"__proxynewindex", Vex::LuaProxy::ProxyNewIndex},
            {"__proxyregister", Vex::LuaProxy::ProxyRegister},
            {nullptr, nullptr},
        };
        luaL_register(L, "system", system);
        lua_pop(L, 1);
        lua_pushcfunction(L, GetObjectX);
        lua_setglobal(L, "getObjectX");
        // Runs after `system` is registered, because the chunk reads the proxy functions from it.
        // `hello` reads self.x, so calling it on a proxy makes a second lookup through the
        // property tables.
        Run("Runtime = { _proxy = { __index = system.__proxyindex, __newindex = system.__proxynewindex } }\n"
            "DisplayObject = { hello = function(self) return 'hello ' .. tostring(self.x) end }\n"
            "assert(system.__proxyregister('DisplayObject', DisplayObject))");
        object.table = &primary;
    }
    // Closing the state collects all remaining userdata, and a collected proxy calls DetachProxy
    // on its object. That works because members are destroyed only after this body, so the object
    // and both tables still exist.
    ~ProxyTest() override {
        lua_close(L);
    }

    // Runs code; returns the error message or "" on success.
    std::string Run(const char* code) {
        std::string message;
        if (luaL_dostring(L, code) != 0) {
            // lua_tostring gives null for an error value that is neither string nor number; "?"
            // keeps such a failure from looking like success.
            message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        }
        lua_settop(L, 0);
        return message;
    }

    // Makes the object's proxy the global `r`.
    void PublishProxy() {
        object.InitProxy(L);
        object.proxy->PushTable(L);
        lua_setglobal(L, "r");
    }

    // Wraps the expression in tostring, so nil and booleans can be compared as text too: "r.x"
    // runs as "return tostring(r.x)" and gives "5". An error comes back as text with a prefix and
    // so fails the comparison.
    std::string Eval(const char* expression) {
        std::string code = std::string("return tostring(") + expression + ")";
        if (luaL_dostring(L, code.c_str()) != 0) {
            std::string message = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, 0);
            return message;
        }
        std::string value = lua_tostring(L, -1);
        lua_settop(L, 0);
        return value;
    }
};

} // namespace

TEST_F(ProxyTest, TableLayout) {
    PublishProxy();
    EXPECT_EQ("userdata", Eval("type(rawget(r, '_proxy'))"));
    EXPECT_EQ("true", Eval("rawget(r, '_class') == DisplayObject"));
    EXPECT_EQ("true", Eval("getmetatable(r) == Runtime._proxy"));
    EXPECT_EQ("Proxy", Eval("(function() for k, v in pairs(debug.getregistry()) do "
                            "if v == getmetatable(rawget(r, '_proxy')) then return k end end end)()"));

    lua_getglobal(L, "r");
    EXPECT_TRUE(Vex::LuaProxy::IsProxy(L, -1));
    EXPECT_EQ(object.proxy, Vex::LuaProxy::GetProxy(L, -1));
    EXPECT_EQ(&object, Vex::LuaProxy::GetProxyableObject(L, -1));
    // An ordinary table has no `_proxy` field, and the lookups answer false and null instead of
    // raising an error.
    lua_newtable(L);
    EXPECT_FALSE(Vex::LuaProxy::IsProxy(L, -1));
    EXPECT_EQ(nullptr, Vex::LuaProxy::GetProxy(L, -1));
    lua_settop(L, 0);
}

TEST_F(ProxyTest, PropertyReadsAndClassMethods) {
    PublishProxy();
    EXPECT_EQ("5", Eval("r.x"));
    EXPECT_EQ("primary", Eval("r.onlyPrimary"));
    EXPECT_EQ("child 3", Eval("r[3]")) << "a non-string key reaches the table as null, readable from the stack";
    EXPECT_EQ("hello 5", Eval("r:hello()")) << "unknown keys fall back to _class";
    EXPECT_EQ("nil", Eval("r.nothing"));
}

TEST_F(ProxyTest, UnknownKeyWriteBecomesRawField) {
    PublishProxy();
    EXPECT_EQ("", Run("r.foo = 1"));
    EXPECT_EQ("1", Eval("rawget(r, 'foo')"));
    EXPECT_EQ((std::vector<std::string>{"foo"}), primary.calls.writes) << "the property table was asked first";

    // Lua calls __index only for keys missing from the table itself, so the count of reads must
    // stay the same.
    size_t readsBefore = primary.calls.reads.size();
    EXPECT_EQ("1", Eval("r.foo"));
    EXPECT_EQ(readsBefore, primary.calls.reads.size()) << "a raw field is read without __proxyindex";
}

// Plain Lua answers nil when a table is indexed with nil, so this error has to come from the
// __index function. The text is searched for because Lua may put a position in front of it.
TEST_F(ProxyTest, NilKeyLookupRaisesError) {
    PublishProxy();
    std::string message = Run("local v = r[nil]");
    EXPECT_NE(std::string::npos, message.find("ERROR: nil key supplied for property lookup.")) << message;
}

// Unlike a read, where a number arrives as a null key, a write turns the number into text: r[1]
// reaches the table as "1" and is stored under the string.
TEST_F(ProxyTest, NumberKeyIsStoredUnderItsText) {
    PublishProxy();
    EXPECT_EQ("", Run("r[1] = 'one'"));
    EXPECT_EQ("one", Eval("rawget(r, '1')"));
    EXPECT_EQ("nil", Eval("rawget(r, 1)"));
    EXPECT_EQ((std::vector<std::string>{"1"}), primary.calls.writes);
}

TEST_F(ProxyTest, BooleanAndTableKeysAreStoredRawWithoutReachingTheTables) {
    PublishProxy();
    object.proxy->SetExtensionTable(&extension);
    // `key` is a global because each Run and Eval is a separate chunk, and the later rawget needs
    // the very same table.
    EXPECT_EQ("", Run("r[true] = 'yes'; key = {}; r[key] = 'table'; r[false] = 0"));
    EXPECT_EQ("yes", Eval("rawget(r, true)"));
    EXPECT_EQ("table", Eval("rawget(r, key)"));
    EXPECT_EQ("0", Eval("rawget(r, false)"));
    EXPECT_EQ(0, primary.calls.nullKeyWrites);
    EXPECT_EQ(0, extension.calls.nullKeyWrites);
    EXPECT_TRUE(primary.calls.writes.empty());
    EXPECT_TRUE(extension.calls.writes.empty());

    // nil as a key is refused like any raw assignment.
    EXPECT_NE("", Run("r[nil] = 1"));
}

TEST_F(ProxyTest, ReadsPreferPrimaryWritesPreferExtension) {
    PublishProxy();
    object.proxy->SetExtensionTable(&extension);
    EXPECT_EQ("5", Eval("r.x")) << "both know x: the primary table answers reads";
    EXPECT_EQ("1", Eval("r.mass")) << "only the extension knows mass";
    EXPECT_EQ("", Run("r.x = 7"));
    EXPECT_EQ(107, object.x) << "the extension table handles the write first";
    EXPECT_TRUE(primary.calls.writes.empty());
    EXPECT_EQ("", Run("r.mass = 3"));
    EXPECT_EQ(3, object.mass);
    // A handled write must leave no raw field, which would hide the property from later reads.
    EXPECT_EQ("nil", Eval("rawget(r, 'mass')"));
}

TEST_F(ProxyTest, DotCallRaisesTableExpected) {
    PublishProxy();
    // Stored as a raw field, the function gets r as its first argument from the colon call and
    // nothing from the dot call.
    EXPECT_EQ("", Run("r.getX = getObjectX"));
    EXPECT_EQ("5", Eval("r:getX()"));
    std::string message = Run("r.getX()");
    EXPECT_NE(std::string::npos,
              message.find("ERROR: table expected. If this is a function call, you might have used '.' instead of ':'"))
        << message;
}

TEST_F(ProxyTest, InvalidatedTableBecomesOrdinary) {
    PublishProxy();
    EXPECT_EQ("", Run("r.note = 'kept'"));
    // Saved first, because Invalidate makes the object drop its own pointer. The record itself
    // lives on until its userdata is collected, so it can still be examined.
    Vex::LuaProxy* proxy = object.proxy;
    proxy->Invalidate(L);
    EXPECT_EQ(1, object.detachCount);
    EXPECT_EQ(nullptr, object.proxy);
    EXPECT_EQ(nullptr, proxy->GetObject());

    EXPECT_EQ("nil", Eval("r.x"));
    EXPECT_EQ("nil", Eval("getmetatable(r)"));
    EXPECT_EQ("nil", Eval("rawget(r, '_proxy')"));
    EXPECT_EQ("nil", Eval("rawget(r, '_class')"));
    EXPECT_EQ("kept", Eval("r.note"));
    EXPECT_EQ("", Run("r.x = 9"));
    EXPECT_EQ(5, object.x) << "writes to the old table stay in Lua";

    proxy->ReleaseTableRef(L);
    EXPECT_EQ(Vex::LuaProxy::kNoRef, proxy->GetTableRef());
    EXPECT_EQ("", Run("r = nil collectgarbage('collect')"));  // __gc deletes the record
    // Still 1: a record without an object has nobody to notify when it is collected.
    EXPECT_EQ(1, object.detachCount);
}

TEST_F(ProxyTest, CollectedProxyDetachesLiveObject) {
    object.InitProxy(L);
    ASSERT_NE(nullptr, object.proxy);
    // The table was never published as a global, so this reference was the last thing keeping it
    // alive.
    object.proxy->ReleaseTableRef(L);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(1, object.detachCount);
    EXPECT_EQ(nullptr, object.proxy);
}

// Here the table keeps its metatable and `_proxy` field, so access still goes through the proxy
// functions, which find no object. After Invalidate the metatable is gone and writes land in the
// table instead.
TEST_F(ProxyTest, ObjectGoneLeavesReadsEmpty) {
    PublishProxy();
    object.DetachProxy();  // the engine object went first
    EXPECT_EQ("nil", Eval("r.x"));
    EXPECT_EQ("nil", Eval("r.hello")) << "no object: not even the class answers";
    EXPECT_EQ("", Run("r.y = 1"));
    EXPECT_EQ("nil", Eval("rawget(r, 'y')")) << "no object: the write is dropped";
}

TEST_F(ProxyTest, ReplacedProxyFieldIsNotTrusted) {
    PublishProxy();
    // io.stdout is a full userdata too, but with another metatable, so checking the Lua type alone
    // would not tell it from a proxy.
    EXPECT_EQ("", Run("rawset(r, '_proxy', io.stdout)"));
    EXPECT_EQ("nil", Eval("r.x"));
    EXPECT_TRUE(Run("return getObjectX(r)").empty());
}

TEST_F(ProxyTest, ProxyRegisterNeedsNameAndTable) {
    EXPECT_EQ("true", Eval("system.__proxyregister('Other', {})"));
    EXPECT_EQ("true", Eval("type(debug.getregistry().Other) == 'table'"));
    EXPECT_EQ("false", Eval("system.__proxyregister('Other', 5)"));
    EXPECT_EQ("false", Eval("system.__proxyregister({}, {})"));
    EXPECT_EQ("false", Eval("system.__proxyregister()"));
}

namespace {

// Answers without an engine object: the one it is handed has no proxy. Unknown keys push nil and
// still return 1, so the lookup ends here.
struct ConstantTable : Vex::LuaProxyVTable {
    int ValueForKey(lua_State* L, const Vex::MLuaProxyable& object, const char key[], bool) const override {
        EXPECT_EQ(nullptr, object.GetProxy());
        if (std::strcmp(key, "orientation") == 0) {
            lua_pushliteral(L, "portrait");
        } else {
            lua_pushnil(L);
        }
        return 1;
    }
};

} // namespace

TEST_F(ProxyTest, ConstantAnswersComputedKeys) {
    // The constant keeps this table's address, as GetTable shows, so the table must outlive the
    // userdata; static storage ensures that even if the test ends early.
    static ConstantTable constants;
    Vex::LuaProxyConstant::Initialize(L);
    lua_newtable(L);                       // the library table
    lua_newtable(L);                       // its metatable
    (new Vex::LuaProxyConstant(constants))->Push(L);
    EXPECT_EQ(&constants, Vex::LuaProxyConstant::ToProxyConstant(L, -1)->GetTable());
    // The userdata itself becomes __index, so Lua indexes it in turn through its own metatable. No
    // __newindex is set, which is why assigning lib.orientation stores a plain field.
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "lib");

    EXPECT_EQ("portrait", Eval("lib.orientation"));
    EXPECT_EQ("nil", Eval("lib.other"));
    EXPECT_EQ("", Run("lib.orientation = 'mine'"));
    EXPECT_EQ("mine", Eval("lib.orientation")) << "a plain field shadows the computed value";
    EXPECT_EQ("", Run("lib = nil collectgarbage('collect')"));  // __gc deletes the constant
}

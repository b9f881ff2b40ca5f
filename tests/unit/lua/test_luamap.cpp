// Snapshots of Lua tables as typed maps.
#include "Vex_LuaMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

namespace {

// Copies Lua tables into Vex::LuaMap trees and checks which entries survive, under which keys and
// of which kind. Snapshot evaluates an expression, builds a map from the value on top of the stack
// and then clears the stack, so later checks read only the copied data. Values come back as
// LuaMapValue pointers, and GetKind tells which cast is valid. CountedValue is used apart from
// Lua, to follow who deletes the values given to a map or an array.
struct LuaMapTest : ::testing::Test {
    lua_State* L = luaL_newstate();
    LuaMapTest() { luaL_openlibs(L); }
    ~LuaMapTest() override { lua_close(L); }

    // Pushes the value of a Lua expression.
    void Push(const char* expression) {
        std::string code = std::string("return ") + expression;
        // A failed ASSERT returns from Push only; Snapshot would go on and copy whatever is on top
        // of the stack.
        ASSERT_EQ(0, luaL_dostring(L, code.c_str())) << lua_tostring(L, -1);
    }

    Vex::LuaMap* Snapshot(const char* expression) {
        Push(expression);
        int top = lua_gettop(L);
        Vex::LuaMap* map = new Vex::LuaMap(L, -1);
        EXPECT_EQ(top, lua_gettop(L)) << "the walk leaves the stack as it was";
        // From here on Lua may collect the table, so the map has to stand on its own copies. The
        // caller owns the returned map.
        lua_settop(L, 0);
        return map;
    }
};

double NumberOf(const Vex::LuaMapValue* value) {
    // Valid only for a value of kind kNumber, whose data pointer leads to a double. Neither the
    // kind nor a null value is checked here.
    return *static_cast<const double*>(value->GetData());
}

// Counts live instances so that ownership mistakes show.
struct CountedValue : Vex::LuaMapNumber {
    static int sLive;
    // Only this constructor counts up, while the destructor always counts down. The base
    // destructor is virtual, so deletion through a LuaMapValue pointer is counted as well.
    explicit CountedValue(double v) : Vex::LuaMapNumber(v) { ++sLive; }
    ~CountedValue() override { --sLive; }
};
int CountedValue::sLive = 0;

} // namespace

TEST_F(LuaMapTest, SnapshotOfNestedTableKeepsKindsAndValues) {
    // io.stdout is full userdata and is dropped by the copy. The entry q never reaches it, because
    // a nil value creates no entry in a Lua table.
    std::unique_ptr<Vex::LuaMap> map(Snapshot("{a = 1, b = 'x', c = true, d = {e = 2}, p = io.stdout, q = nil}"));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), map->GetKeys()) << "full userdata and nil are left out";

    Vex::LuaMapValue* a = map->GetValue("a");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(Vex::LuaMapValue::kNumber, a->GetKind());
    EXPECT_EQ(1.0, NumberOf(a));

    Vex::LuaMapValue* b = map->GetValue("b");
    // The kind is asserted before the static_cast, which does no checking of its own and would
    // misread a value of another kind.
    ASSERT_EQ(Vex::LuaMapValue::kString, b->GetKind());
    EXPECT_EQ("x", static_cast<Vex::LuaMapString*>(b)->GetString());

    Vex::LuaMapValue* c = map->GetValue("c");
    ASSERT_EQ(Vex::LuaMapValue::kBoolean, c->GetKind());
    EXPECT_TRUE(static_cast<Vex::LuaMapBoolean*>(c)->GetBoolean());

    Vex::LuaMapValue* d = map->GetValue("d");
    ASSERT_EQ(Vex::LuaMapValue::kMap, d->GetKind());
    Vex::LuaMapValue* e = static_cast<Vex::LuaMap*>(d)->GetValue("e");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(2.0, NumberOf(e));
}

TEST_F(LuaMapTest, LightUserdataIsCopiedAsPointer) {
    int anchor = 0;
    lua_newtable(L);
    lua_pushlightuserdata(L, &anchor);
    lua_setfield(L, -2, "ptr");
    Vex::LuaMap map(L, -1);
    Vex::LuaMapValue* ptr = map.GetValue("ptr");
    ASSERT_NE(nullptr, ptr);
    EXPECT_EQ(Vex::LuaMapValue::kPointer, ptr->GetKind());
    // For a pointer value GetData returns the stored address itself, unlike a number, where it
    // returns the address of the double.
    EXPECT_EQ(&anchor, ptr->GetData());
}

// Six digits is coarser than Lua's own tostring: 1000000 becomes "1e+06" and 1234567 becomes
// "1.23457e+06". Different numbers can therefore meet in one key, as 1234568 rounds to the same
// text as 1234567.
TEST_F(LuaMapTest, NumberKeysBecomeSixSignificantDigitText) {
    struct Case {
        const char* table;
        const char* key;
    } cases[] = {
        {"{1.5}", "1"},
        {"{[2.5] = 1}", "2.5"},
        {"{[0.1] = 1}", "0.1"},
        {"{[1e20] = 1}", "1e+20"},
        {"{[1000000] = 1}", "1e+06"},
        {"{[1234567] = 1}", "1.23457e+06"},
        {"{[-3] = 1}", "-3"},
        {"{[0.0001] = 1}", "0.0001"},
        {"{[0.00001] = 1}", "1e-05"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Vex::LuaMap> map(Snapshot(c.table));
        EXPECT_EQ(std::vector<std::string>{c.key}, map->GetKeys()) << c.table;
    }

    std::unique_ptr<Vex::LuaMap> array(Snapshot("{10, 20, 30}"));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), array->GetKeys());
    EXPECT_EQ(30.0, NumberOf(array->GetValue("3")));
}

TEST_F(LuaMapTest, NumberKeysOfNestedTablesAreReadWithoutConvertingTheKey) {
    // A key converted in place would break the walk (lua_next on a string it never gave).
    std::unique_ptr<Vex::LuaMap> map(Snapshot("{ {1, 2, {x = 3}}, {4}, [1.25] = {[7] = 'seven'} }"));
    // The two unkeyed tables take the keys 1 and 2, and "1.25" sorts between them as text.
    EXPECT_EQ((std::vector<std::string>{"1", "1.25", "2"}), map->GetKeys());
    auto* first = static_cast<Vex::LuaMap*>(map->GetValue("1"));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), first->GetKeys());
    auto* inner = static_cast<Vex::LuaMap*>(first->GetValue("3"));
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(3.0, NumberOf(inner->GetValue("x")));
    auto* quarter = static_cast<Vex::LuaMap*>(map->GetValue("1.25"));
    ASSERT_NE(nullptr, quarter);
    EXPECT_EQ("seven", static_cast<Vex::LuaMapString*>(quarter->GetValue("7"))->GetString());
}

TEST_F(LuaMapTest, UnrepresentableEntriesAreLeftOut) {
    // A function or coroutine as a value, and a table or boolean as a key, each cause the entry to
    // be skipped, while the rest of the table is still copied.
    std::unique_ptr<Vex::LuaMap> map(Snapshot("{f = print, [{}] = 1, [true] = 2, co = coroutine.create(function() end), ok = 1}"));
    EXPECT_EQ(std::vector<std::string>{"ok"}, map->GetKeys());

    std::unique_ptr<Vex::LuaMap> emptyKeyString(Snapshot("{[''] = 'x'}"));
    EXPECT_EQ(0u, emptyKeyString->GetCount()) << "a string under the empty key is left out";

    // The empty key itself is allowed; only a string value under it is dropped, so the number 5
    // stays.
    std::unique_ptr<Vex::LuaMap> emptyKeyNumber(Snapshot("{[''] = 5}"));
    ASSERT_EQ(std::vector<std::string>{""}, emptyKeyNumber->GetKeys());
    EXPECT_EQ(5.0, NumberOf(emptyKeyNumber->GetValue("")));

    // Only the count is checked, not which of the two values is kept.
    std::unique_ptr<Vex::LuaMap> collision(Snapshot("{[1] = 'a', ['1'] = 'b'}"));
    EXPECT_EQ(1u, collision->GetCount()) << "the number 1 and the string '1' share one key";
}

TEST_F(LuaMapTest, KeysAreInByteOrder) {
    std::unique_ptr<Vex::LuaMap> map(Snapshot("{b = 1, a = 2, [10] = 3, [9] = 4, B = 5}"));
    // Keys compare as text, so "10" comes before "9", and upper case comes before lower case.
    EXPECT_EQ((std::vector<std::string>{"10", "9", "B", "a", "b"}), map->GetKeys());
}

TEST_F(LuaMapTest, MissingKeyLookupChangesNothing) {
    std::unique_ptr<Vex::LuaMap> map(Snapshot("{a = 1, d = {e = 2}}"));
    EXPECT_EQ(nullptr, map->GetValue("missing"));
    // The second lookup would notice an entry that the first one had inserted by mistake.
    EXPECT_EQ(nullptr, map->GetValue("missing"));
    EXPECT_EQ((std::vector<std::string>{"a", "d"}), map->GetKeys()) << "a lookup never adds an entry";

    // Cloning and walking after lookups of missing names meet no null value.
    std::unique_ptr<Vex::LuaMapValue> copy(map->Clone());
    // For a map GetData leads to the underlying container, so the loop sees the stored pointers
    // directly, without going through GetValue.
    const auto* entries = static_cast<const Vex::LuaMap::Map*>(copy->GetData());
    ASSERT_EQ(2u, entries->size());
    for (const auto& entry : *entries) {
        ASSERT_NE(nullptr, entry.second) << entry.first;
        EXPECT_GE(entry.second->GetKind(), 0);
    }
}

TEST_F(LuaMapTest, CloneIsDeepAndIndependent) {
    // The value v sits three tables deep, so a copy that shared any inner map with the original
    // would be left with dangling pointers after the reset below.
    std::unique_ptr<Vex::LuaMap> map(Snapshot("{n = 1, s = 'text', t = {u = {v = true}}}"));
    std::unique_ptr<Vex::LuaMapValue> copyValue(map->Clone());
    auto* copy = static_cast<Vex::LuaMap*>(copyValue.get());
    map.reset();  // the copy owns its own values

    EXPECT_EQ((std::vector<std::string>{"n", "s", "t"}), copy->GetKeys());
    auto* t = static_cast<Vex::LuaMap*>(copy->GetValue("t"));
    auto* u = static_cast<Vex::LuaMap*>(t->GetValue("u"));
    EXPECT_TRUE(static_cast<Vex::LuaMapBoolean*>(u->GetValue("v"))->GetBoolean());
    EXPECT_EQ("text", static_cast<Vex::LuaMapString*>(copy->GetValue("s"))->GetString());
}

TEST_F(LuaMapTest, SetValueOwnsAndReplacesValues) {
    ASSERT_EQ(0, CountedValue::sLive);
    {
        Vex::LuaMap map;
        // SetValue takes over the pointer. Storing 2 under the same key must delete 1, which
        // leaves one live object.
        map.SetValue("k", new CountedValue(1));
        map.SetValue("k", new CountedValue(2));
        EXPECT_EQ(1, CountedValue::sLive) << "the replaced value is deleted";
        EXPECT_EQ(2.0, NumberOf(map.GetValue("k")));

        CountedValue* same = new CountedValue(3);
        map.SetValue("k", same);
        // Deleting the old value without comparing pointers first would destroy the very object
        // being stored, and the read below would touch freed memory.
        map.SetValue("k", same);  // storing the stored value again keeps it
        EXPECT_EQ(1, CountedValue::sLive);
        EXPECT_EQ(3.0, NumberOf(map.GetValue("k")));

        map.SetValue("gone", new CountedValue(4));
        map.SetValue("gone", nullptr);
        EXPECT_EQ(std::vector<std::string>{"k"}, map.GetKeys()) << "a null value removes the key";
        // Value 4 was deleted along with its key, so only value 3 is still alive.
        EXPECT_EQ(1, CountedValue::sLive);

        Vex::LuaMapArray array;
        array.Append(new CountedValue(5));
        // A null value is not appended, so the count stays at 1 and the copy made below has one
        // element too.
        array.Append(nullptr);
        EXPECT_EQ(1u, array.GetCount());
        EXPECT_EQ(nullptr, array.GetValue(7)) << "out of range gives null";
        std::unique_ptr<Vex::LuaMapValue> arrayCopy(array.Clone());
        EXPECT_EQ(1u, static_cast<Vex::LuaMapArray*>(arrayCopy.get())->GetCount());
    }
    // Leaving the block destroys the copy, the array and the map. A count above 0 would mean a
    // leaked value, one below 0 a double delete.
    EXPECT_EQ(0, CountedValue::sLive);
}

TEST_F(LuaMapTest, DeepNestingStopsBeforeTheLuaStackOverflows) {
    // The chain is built in a loop, so making it needs no deep recursion in Lua; only the copy has
    // to follow 20000 levels. The root has no depth field, and its first child has depth 1.
    ASSERT_EQ(0, luaL_dostring(L,
        "local root = {} local t = root "
        "for i = 1, 20000 do local n = {depth = i} t.child = n t = n end "
        "return root"));
    int top = lua_gettop(L);
    Vex::LuaMap map(L, -1);
    EXPECT_EQ(top, lua_gettop(L));

    int depth = 0;
    const Vex::LuaMap* level = &map;
    while (const Vex::LuaMapValue* child = level->GetValue("child")) {
        ASSERT_EQ(Vex::LuaMapValue::kMap, child->GetKind());
        level = static_cast<const Vex::LuaMap*>(child);
        ++depth;
        // Level n must hold depth n, so the copied part runs unbroken from the root and only the
        // deep end is cut off.
        ASSERT_EQ((double)depth, NumberOf(level->GetValue("depth")));
    }
    // The bounds are loose on purpose: the copy must go reasonably deep yet stop early, and the
    // exact level is left open.
    EXPECT_GT(depth, 100);
    EXPECT_LT(depth, 20000) << "levels beyond the stack's room are left out";

    // The state is still usable afterwards.
    EXPECT_EQ(0, luaL_dostring(L, "return 1 + 1"));
}

TEST_F(LuaMapTest, TableContainingItselfIsNotDescendedAgain) {
    std::unique_ptr<Vex::LuaMap> map(Snapshot("(function() local t = {x = 1} t.self = t t.sub = {up = t, y = 2} return t end)()"));
    // Both self and sub.up lead back to the table being copied, so these entries are dropped,
    // while x and the rest of sub are kept.
    EXPECT_EQ((std::vector<std::string>{"sub", "x"}), map->GetKeys());
    auto* sub = static_cast<Vex::LuaMap*>(map->GetValue("sub"));
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(std::vector<std::string>{"y"}, sub->GetKeys());

    std::unique_ptr<Vex::LuaMap> shared(Snapshot("(function() local s = {z = 3} return {a = s, b = s} end)()"));
    // Here s is reached twice, but never from inside itself, so it is no cycle.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), shared->GetKeys()) << "a table met twice without a cycle is copied twice";
}

TEST_F(LuaMapTest, NonTableGivesEmptyMap) {
    lua_pushnumber(L, 3);
    Vex::LuaMap map(L, -1);
    // The number is not converted or stored under some key; the map is just empty, and the value
    // stays on the stack.
    EXPECT_EQ(0u, map.GetCount());
    EXPECT_EQ(1, lua_gettop(L));
}

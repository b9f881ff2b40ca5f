// The player's Lua-backed hash map: kinds of keys and values, shared states,
// and iteration while removing.
#include "Vex_LuaHashMap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Vex::LuaHashMap;
using Key = LuaHashMap::Key;

TEST(LuaHashMap, MixesKindsOfKeysAndValues)
{
    LuaHashMap* map = LuaHashMap::Create();
    ASSERT_TRUE(map);
    int object = 0;
    // One key set to a pointer, then to a number: one entry, the number.
    LuaHashMap::SetPointer(map, Key::String("k"), &object);
    // The second set replaces both the value and its kind, so the pointer read below finds a
    // number and gives null.
    LuaHashMap::SetNumber(map, Key::String("k"), 2.5);
    EXPECT_EQ(1u, LuaHashMap::Count(map));
    EXPECT_EQ(2.5, LuaHashMap::GetNumber(map, Key::String("k")));
    EXPECT_EQ(nullptr, LuaHashMap::GetPointer(map, Key::String("k")));

    // A key with a zero byte differs from its prefix.
    const char withZero[] = {'a', '\0', 'b'};
    // The length must be given: the array ends without a terminator, and reading it as a C string
    // would stop at the zero byte and yield the key "a".
    LuaHashMap::SetInteger(map, Key::String(withZero, 3), 7);
    LuaHashMap::SetInteger(map, Key::String("a"), 8);
    EXPECT_EQ(7, LuaHashMap::GetInteger(map, Key::String(withZero, 3)));
    EXPECT_EQ(8, LuaHashMap::GetInteger(map, Key::String("a")));

    // Integer and number keys are one key.
    LuaHashMap::SetString(map, Key::Integer(3), "three");
    EXPECT_STREQ("three", LuaHashMap::GetString(map, Key::Number(3.0)));
    LuaHashMap::SetString(map, Key::Pointer(&object), "path");
    EXPECT_STREQ("path", LuaHashMap::GetString(map, Key::Pointer(&object)));

    // Missing keys: null, 0, false; a null string key is a no-op.
    EXPECT_EQ(nullptr, LuaHashMap::GetPointer(map, Key::String("missing")));
    EXPECT_EQ(0, LuaHashMap::GetInteger(map, Key::String("missing")));
    EXPECT_FALSE(LuaHashMap::Exists(map, Key::String("missing")));
    EXPECT_EQ(nullptr, LuaHashMap::SetInteger(map, Key::String(nullptr), 1));
    // The five entries are "k", "a\0b", "a", the number 3 and the pointer; the null key added
    // none.
    EXPECT_EQ(5u, LuaHashMap::Count(map));

    const char* keys[2] = {nullptr, nullptr};
    // The return value is the number of entries, not the number of keys written: 5 here, although
    // the array has room for only 2.
    EXPECT_EQ(5u, LuaHashMap::GetKeysString(map, keys, 2));

    LuaHashMap::Remove(map, Key::String("k"));
    EXPECT_FALSE(LuaHashMap::Exists(map, Key::String("k")));
    LuaHashMap::Clear(map);
    EXPECT_TRUE(LuaHashMap::IsEmpty(map));
    LuaHashMap::Free(map);
}

TEST(LuaHashMap, SharedMapsKeepSeparateTablesAndIterationSurvivesRemoval)
{
    LuaHashMap* first = LuaHashMap::Create();
    LuaHashMap* second = LuaHashMap::CreateShare(first);
    // Both maps live in one Lua state but each has its own table, so a key set in the first is
    // absent from the second.
    EXPECT_EQ(first->GetLuaState(), second->GetLuaState());
    LuaHashMap::SetInteger(first, Key::String("only-in-first"), 1);
    EXPECT_FALSE(LuaHashMap::Exists(second, Key::String("only-in-first")));

    for (int i = 0; i < 20; ++i) {
        LuaHashMap::SetInteger(second, Key::String(("key" + std::to_string(i)).c_str()), i);
    }
    int visited = 0;
    LuaHashMap::Iterator it = LuaHashMap::GetIterator(second);
    while (!it.atEnd) {
        ++visited;
        // The iterator must still be able to step on from an entry it has just removed. Removal
        // comes before the step; 20 visits show that no entry is skipped or seen twice.
        LuaHashMap::RemoveAtIterator(&it);
        LuaHashMap::IteratorNext(&it);
    }
    EXPECT_EQ(20, visited);
    EXPECT_TRUE(LuaHashMap::IsEmpty(second));

    // A lookup that fails still returns an iterator, so callers have to test it with
    // IteratorIsNotFound before reading the entry.
    LuaHashMap::Iterator missing = LuaHashMap::GetIteratorForKey(first, Key::String("absent"));
    EXPECT_TRUE(LuaHashMap::IteratorIsNotFound(&missing));
    LuaHashMap::Iterator found = LuaHashMap::GetIteratorForKey(first, Key::String("only-in-first"));
    EXPECT_FALSE(LuaHashMap::IteratorIsNotFound(&found));
    EXPECT_EQ(LUA_TNUMBER, LuaHashMap::ValueTypeAtIterator(&found));

    // The sharing map goes first and must leave the Lua state alive, because the first map is
    // still read afterwards. Only then is the first map freed.
    LuaHashMap::FreeShare(second);
    EXPECT_EQ(1, LuaHashMap::GetInteger(first, Key::String("only-in-first")));
    LuaHashMap::Free(first);
}

} // namespace

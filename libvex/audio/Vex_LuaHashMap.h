// A key-value map whose storage is a table inside a Lua state that the map
// creates for itself (or shares with other maps): Lua's table does the
// hashing, string interning and memory management. Keys and values are
// strings (with an optional length, so they may hold zero bytes), pointers,
// numbers or integers, mixed freely; numbers and integers share one kind, so
// the key 3 and the key 3.0 are the same. Strings read back point into the
// state and stay valid while their entry exists.
#pragma once

#include "lua.h"

#include <cstddef>

namespace Vex {

class LuaHashMap {
public:
    // A key of any kind.
    struct Key {
        int type;  // LUA_TSTRING, LUA_TLIGHTUSERDATA or LUA_TNUMBER; LUA_TNIL for a null string
        const char* string;
        size_t length;
        void* pointer;
        lua_Number number;

        static Key String(const char* s);
        static Key String(const char* s, size_t length);
        static Key Pointer(void* p);
        static Key Number(lua_Number n);
        static Key Integer(lua_Integer n);
    };

    // Position of an iteration: the key and the value read last.
    struct Iterator {
        LuaHashMap* map;
        int tableRef;  // -2: not found
        bool atEnd;
        bool advanced;  // the entry under it was removed; it already stands on the next
        int keyType;    // Lua type number, -1 for none
        int valueType;
        Key key;
        Key value;
    };

    static LuaHashMap* Create();
    static LuaHashMap* CreateWithAllocator(lua_Alloc allocator, void* user);
    static LuaHashMap* CreateWithSizeHints(int arraySize, int hashSize);
    static LuaHashMap* CreateWithAllocatorAndSizeHints(lua_Alloc allocator, void* user, int arraySize, int hashSize);
    // A map with its own table on another map's state.
    static LuaHashMap* CreateShare(LuaHashMap* other);
    static LuaHashMap* CreateShareWithSizeHints(LuaHashMap* other, int arraySize, int hashSize);
    // A map with its own table in a state owned by someone else; null for a null state.
    static LuaHashMap* CreateShareFromLuaState(lua_State* L, int arraySize = 0, int hashSize = 0);
    // Releases the table, collects garbage and frees the map; the state stays.
    static void FreeShare(LuaHashMap* map);
    // Closes the state (after every map sharing it was freed) and frees the map.
    static void Free(LuaHashMap* map);

    // Setters; for string keys the interned key string, else null.
    static const char* SetString(LuaHashMap* map, const Key& key, const char* value);
    static const char* SetString(LuaHashMap* map, const Key& key, const char* value, size_t length);
    static const char* SetPointer(LuaHashMap* map, const Key& key, void* value);
    static const char* SetNumber(LuaHashMap* map, const Key& key, lua_Number value);
    static const char* SetInteger(LuaHashMap* map, const Key& key, lua_Integer value);

    // Getters: null or 0 when absent (or of another kind).
    static const char* GetString(LuaHashMap* map, const Key& key, size_t* length = nullptr);
    static void* GetPointer(LuaHashMap* map, const Key& key);
    static lua_Number GetNumber(LuaHashMap* map, const Key& key);
    static lua_Integer GetInteger(LuaHashMap* map, const Key& key);
    static bool Exists(LuaHashMap* map, const Key& key);
    static void Remove(LuaHashMap* map, const Key& key);

    static void Clear(LuaHashMap* map);
    static void Purge(LuaHashMap* map);
    static bool IsEmpty(LuaHashMap* map);
    static size_t Count(LuaHashMap* map);
    // Fills up to capacity keys of that kind in table order; returns the number of keys.
    static size_t GetKeysString(LuaHashMap* map, const char** keys, size_t capacity);
    static size_t GetKeysPointer(LuaHashMap* map, void** keys, size_t capacity);
    static size_t GetKeysNumber(LuaHashMap* map, lua_Number* keys, size_t capacity);

    static Iterator GetIterator(LuaHashMap* map);
    static Iterator GetIteratorAtEnd(LuaHashMap* map);
    static Iterator GetIteratorForKey(LuaHashMap* map, const Key& key);
    static bool IteratorIsNotFound(const Iterator* it);
    static bool IteratorNext(Iterator* it);
    static bool IteratorsEqual(const Iterator* a, const Iterator* b);
    // The current value read again from the table.
    static int ValueTypeAtIterator(Iterator* it);
    static void RemoveAtIterator(Iterator* it);
    static void SetIntegerAtIterator(Iterator* it, lua_Integer value);

    lua_State* GetLuaState() const { return fL; }

private:
    LuaHashMap() = default;
    static LuaHashMap* Make(lua_State* L, bool ownsState, lua_Alloc allocator, void* user, int arraySize,
                            int hashSize);
    static void PushKey(lua_State* L, const Key& key);
    static Key ReadAt(lua_State* L, int index, int& type);
    static const char* Set(LuaHashMap* map, const Key& key, int valueIndexPusher, const void* value, size_t length,
                           lua_Number number);

    lua_State* fL = nullptr;
    lua_Alloc fAllocator = nullptr;
    void* fAllocatorUser = nullptr;
    int fTableRef = -2;
    bool fOwnsState = false;
};

} // namespace Vex

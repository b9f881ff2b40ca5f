/*
 * Keeps string, pointer and number entries in a Lua table anchored in the state's registry, so a
 * map is a small handle: a Lua state plus a table reference. Make builds the handle, either owning
 * its state or sharing another's, with a separate table in both cases. Lookups and stores reject a
 * null map or nil key, fetch the table by reference, push the key, do a raw access and restore the
 * stack height. Iterators hold no stack slots; they remember the current key and resume from it.
 * Strings handed out point into Lua's memory, so they last while the table holds them.
 */
#include "Vex_LuaHashMap.h"

#include "lauxlib.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Vex {

LuaHashMap::Key LuaHashMap::Key::String(const char* s)
{
    return String(s, s ? strlen(s) : 0);
}

LuaHashMap::Key LuaHashMap::Key::String(const char* s, size_t length)
{
    // A null string becomes a nil key, which Usable later rejects, so lookups with it miss and
    // stores do nothing. The characters are borrowed, not copied: they must stay alive until the
    // key has been used.
    Key k = {s ? LUA_TSTRING : LUA_TNIL, s, length, nullptr, 0};
    return k;
}

LuaHashMap::Key LuaHashMap::Key::Pointer(void* p)
{
    Key k = {LUA_TLIGHTUSERDATA, nullptr, 0, p, 0};
    return k;
}

LuaHashMap::Key LuaHashMap::Key::Number(lua_Number n)
{
    Key k = {LUA_TNUMBER, nullptr, 0, nullptr, n};
    return k;
}

LuaHashMap::Key LuaHashMap::Key::Integer(lua_Integer n)
{
    // Integers and numbers share one key space, so Integer(3) and Number(3) name the same entry.
    return Number((lua_Number)n);
}

// Takes over L when ownsState is true: the state is closed with the map, or right here if the
// map's own memory cannot be had. A null L, as from a failed luaL_newstate, gives null.
LuaHashMap* LuaHashMap::Make(lua_State* L, bool ownsState, lua_Alloc allocator, void* user, int arraySize,
                             int hashSize)
{
    if (!L) {
        return nullptr;
    }
    // By the lua_Alloc protocol, a null block with old size 0 is a fresh allocation. Release has
    // to give the memory back through the same allocator, which is why the map stores it.
    void* memory = allocator ? allocator(user, nullptr, 0, sizeof(LuaHashMap)) : malloc(sizeof(LuaHashMap));
    if (!memory) {
        if (ownsState) {
            lua_close(L);
        }
        return nullptr;
    }
    memset(memory, 0, sizeof(LuaHashMap));
    LuaHashMap* map = new (memory) LuaHashMap();
    map->fL = L;
    map->fOwnsState = ownsState;
    map->fAllocator = allocator;
    map->fAllocatorUser = user;
    lua_createtable(L, arraySize, hashSize);
    // luaL_ref pops the table and anchors it in the registry under an integer. Without that the
    // collector would reclaim it, as nothing else refers to it.
    map->fTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return map;
}

LuaHashMap* LuaHashMap::Create()
{
    return Make(luaL_newstate(), true, nullptr, nullptr, 0, 0);
}

LuaHashMap* LuaHashMap::CreateWithAllocator(lua_Alloc allocator, void* user)
{
    return CreateWithAllocatorAndSizeHints(allocator, user, 0, 0);
}

LuaHashMap* LuaHashMap::CreateWithSizeHints(int arraySize, int hashSize)
{
    return Make(luaL_newstate(), true, nullptr, nullptr, arraySize, hashSize);
}

LuaHashMap* LuaHashMap::CreateWithAllocatorAndSizeHints(lua_Alloc allocator, void* user, int arraySize,
                                                        int hashSize)
{
    if (!allocator) {
        return CreateWithSizeHints(arraySize, hashSize);
    }
    // The one allocator serves both the Lua state and the map object.
    return Make(lua_newstate(allocator, user), true, allocator, user, arraySize, hashSize);
}

LuaHashMap* LuaHashMap::CreateShare(LuaHashMap* other)
{
    return CreateShareWithSizeHints(other, 0, 0);
}

LuaHashMap* LuaHashMap::CreateShareWithSizeHints(LuaHashMap* other, int arraySize, int hashSize)
{
    if (!other) {
        return nullptr;
    }
    // What is shared is the state, not the entries: the new map gets its own table. Its fL dangles
    // once the owner is freed, so shares must be freed before the map that owns the state.
    return Make(other->fL, false, other->fAllocator, other->fAllocatorUser, arraySize, hashSize);
}

LuaHashMap* LuaHashMap::CreateShareFromLuaState(lua_State* L, int arraySize, int hashSize)
{
    return Make(L, false, nullptr, nullptr, arraySize, hashSize);
}

namespace {

// The allocator and its user pointer come in as arguments because the map that stores them is
// destroyed before they are used.
void Release(LuaHashMap* map, lua_Alloc allocator, void* user)
{
    map->~LuaHashMap();
    if (allocator) {
        allocator(user, map, sizeof(LuaHashMap), 0);
    } else {
        free(map);
    }
}

} // namespace

// Drops the table but leaves the state open, whatever fOwnsState says, so it suits maps made by
// the CreateShare functions. The full collection reclaims the entries at once, at a cost that
// grows with everything alive in the shared state.
void LuaHashMap::FreeShare(LuaHashMap* map)
{
    if (!map) {
        return;
    }
    luaL_unref(map->fL, LUA_REGISTRYINDEX, map->fTableRef);
    lua_gc(map->fL, LUA_GCCOLLECT, 0);
    Release(map, map->fAllocator, map->fAllocatorUser);
}

void LuaHashMap::Free(LuaHashMap* map)
{
    if (!map) {
        return;
    }
    // Closing an owned state frees all its tables, so no unref is needed. For a share the table is
    // just unreferenced, and its memory comes back at some later collection, unlike in FreeShare.
    if (map->fOwnsState) {
        lua_close(map->fL);
    } else {
        luaL_unref(map->fL, LUA_REGISTRYINDEX, map->fTableRef);
    }
    Release(map, map->fAllocator, map->fAllocatorUser);
}

void LuaHashMap::PushKey(lua_State* L, const Key& key)
{
    switch (key.type) {
    case LUA_TSTRING:
        // The explicit length lets keys contain zero bytes.
        lua_pushlstring(L, key.string, key.length);
        break;
    case LUA_TLIGHTUSERDATA:
        lua_pushlightuserdata(L, key.pointer);
        break;
    // Nil keys would land here and be pushed as the number 0, so callers filter them with Usable
    // first.
    default:
        lua_pushnumber(L, key.number);
        break;
    }
}

// Reads a slot without changing it: lua_tolstring runs only on real strings, since on a number it
// would convert the slot in place and break a traversal using it as key. Other types give type -1
// and a nil Key.
LuaHashMap::Key LuaHashMap::ReadAt(lua_State* L, int index, int& type)
{
    Key k = {LUA_TNIL, nullptr, 0, nullptr, 0};
    type = lua_type(L, index);
    switch (type) {
    case LUA_TSTRING:
        k.type = LUA_TSTRING;
        k.string = lua_tolstring(L, index, &k.length);
        break;
    case LUA_TLIGHTUSERDATA:
    case LUA_TUSERDATA:
        k.type = LUA_TLIGHTUSERDATA;
        k.pointer = lua_touserdata(L, index);
        break;
    case LUA_TNUMBER:
        k.type = LUA_TNUMBER;
        k.number = lua_tonumber(L, index);
        break;
    default:
        type = -1;
        break;
    }
    return k;
}

namespace {

bool Usable(LuaHashMap* map, const LuaHashMap::Key& key)
{
    return map && key.type != LUA_TNIL;
}

} // namespace

// valueKind: LUA_TSTRING (value, length), LUA_TLIGHTUSERDATA (value), LUA_TNUMBER (number).
const char* LuaHashMap::Set(LuaHashMap* map, const Key& key, int valueKind, const void* value, size_t length,
                            lua_Number number)
{
    // A null string value is refused and leaves an existing entry as it was; it does not remove
    // it. A null pointer value is accepted and stored as light userdata, so the key then exists.
    if (!Usable(map, key) || (valueKind == LUA_TSTRING && !value)) {
        return nullptr;
    }
    lua_State* L = map->fL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, map->fTableRef);
    PushKey(L, key);
    // Taken while the key is on top of the stack. It points to Lua's copy rather than the
    // caller's. Pointer and number keys give null as well as refused calls, so null does not by
    // itself mean failure.
    const char* interned = key.type == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    switch (valueKind) {
    case LUA_TSTRING:
        lua_pushlstring(L, (const char*)value, length);
        break;
    case LUA_TLIGHTUSERDATA:
        lua_pushlightuserdata(L, const_cast<void*>(value));
        break;
    default:
        lua_pushnumber(L, number);
        break;
    }
    // The table is at -3, below key and value. rawset pops those two, leaving the table for the
    // pop below.
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return interned;
}

const char* LuaHashMap::SetString(LuaHashMap* map, const Key& key, const char* value)
{
    return Set(map, key, LUA_TSTRING, value, value ? strlen(value) : 0, 0);
}

const char* LuaHashMap::SetString(LuaHashMap* map, const Key& key, const char* value, size_t length)
{
    return Set(map, key, LUA_TSTRING, value, length, 0);
}

const char* LuaHashMap::SetPointer(LuaHashMap* map, const Key& key, void* value)
{
    return Set(map, key, LUA_TLIGHTUSERDATA, value, 0, 0);
}

const char* LuaHashMap::SetNumber(LuaHashMap* map, const Key& key, lua_Number value)
{
    return Set(map, key, LUA_TNUMBER, nullptr, 0, value);
}

const char* LuaHashMap::SetInteger(LuaHashMap* map, const Key& key, lua_Integer value)
{
    return Set(map, key, LUA_TNUMBER, nullptr, 0, (lua_Number)value);
}

namespace {

// Pushes the table and the value of key; returns the value's type.
int PushValue(lua_State* L, int tableRef, void (*pushKey)(lua_State*, const LuaHashMap::Key&),
              const LuaHashMap::Key& key)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    pushKey(L, key);
    // rawget replaces the key with the value, so exactly two slots are left, table and value;
    // callers pop 2. A missing key yields nil.
    lua_rawget(L, -2);
    return lua_type(L, -1);
}

} // namespace

const char* LuaHashMap::GetString(LuaHashMap* map, const Key& key, size_t* length)
{
    // Cleared first so that a miss, or a value that is not a string, reports length 0 along with
    // null.
    if (length) {
        *length = 0;
    }
    if (!Usable(map, key)) {
        return nullptr;
    }
    lua_State* L = map->fL;
    const char* s = nullptr;
    // No conversion is done: a value stored with SetNumber reads as null here. The pointer
    // outlives the pop because the table still refers to the string, until the entry is
    // overwritten or removed.
    if (PushValue(L, map->fTableRef, PushKey, key) == LUA_TSTRING) {
        s = lua_tolstring(L, -1, length);
    }
    lua_pop(L, 2);
    return s;
}

namespace {

// The value of key read with read() when its type is wanted, else fallback.
template <typename T, typename Read>
T ReadValue(LuaHashMap* map, lua_State* L, int tableRef, const LuaHashMap::Key& key,
            void (*pushKey)(lua_State*, const LuaHashMap::Key&), int wanted, T fallback, Read read)
{
    T value = fallback;
    // The type must match exactly, so the string "12" read as a number gives the fallback 0, not
    // 12. A stored 0 or null looks the same as a miss; Exists tells them apart.
    if (PushValue(L, tableRef, pushKey, key) == wanted) {
        value = read(L);
    }
    lua_pop(L, 2);
    return value;
}

} // namespace

void* LuaHashMap::GetPointer(LuaHashMap* map, const Key& key)
{
    if (!Usable(map, key)) {
        return nullptr;
    }
    return ReadValue<void*>(map, map->fL, map->fTableRef, key, PushKey, LUA_TLIGHTUSERDATA, nullptr,
                            [](lua_State* L) { return lua_touserdata(L, -1); });
}

lua_Number LuaHashMap::GetNumber(LuaHashMap* map, const Key& key)
{
    if (!Usable(map, key)) {
        return 0;
    }
    return ReadValue<lua_Number>(map, map->fL, map->fTableRef, key, PushKey, LUA_TNUMBER, 0,
                                 [](lua_State* L) { return lua_tonumber(L, -1); });
}

lua_Integer LuaHashMap::GetInteger(LuaHashMap* map, const Key& key)
{
    if (!Usable(map, key)) {
        return 0;
    }
    return ReadValue<lua_Integer>(map, map->fL, map->fTableRef, key, PushKey, LUA_TNUMBER, 0,
                                  [](lua_State* L) { return lua_tointeger(L, -1); });
}

bool LuaHashMap::Exists(LuaHashMap* map, const Key& key)
{
    if (!Usable(map, key)) {
        return false;
    }
    lua_State* L = map->fL;
    const bool exists = PushValue(L, map->fTableRef, PushKey, key) != LUA_TNIL;
    lua_pop(L, 2);
    return exists;
}

void LuaHashMap::Remove(LuaHashMap* map, const Key& key)
{
    if (!Usable(map, key)) {
        return;
    }
    lua_State* L = map->fL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, map->fTableRef);
    PushKey(L, key);
    lua_pushnil(L);
    // Assigning nil is how Lua deletes an entry; for an absent key it changes nothing.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void LuaHashMap::Clear(LuaHashMap* map)
{
    if (!map) {
        return;
    }
    lua_State* L = map->fL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, map->fTableRef);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pop(L, 1);
        // rawset consumes the key, but lua_next needs it to continue, so a copy is used for the
        // deletion. Clearing existing fields during a traversal is allowed by Lua; adding new ones
        // is not.
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, -4);
    }
    lua_pop(L, 1);
}

void LuaHashMap::Purge(LuaHashMap* map)
{
    if (!map) {
        return;
    }
    lua_State* L = map->fL;
    lua_newtable(L);
    // Puts an empty table in the same registry slot, so fTableRef stays valid while the old table
    // becomes garbage. Unlike Clear, which keeps the table's allocated size, this lets the
    // collection below release it.
    lua_rawseti(L, LUA_REGISTRYINDEX, map->fTableRef);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

bool LuaHashMap::IsEmpty(LuaHashMap* map)
{
    if (!map) {
        return true;
    }
    lua_State* L = map->fL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, map->fTableRef);
    lua_pushnil(L);
    const bool empty = lua_next(L, -2) == 0;
    // lua_next pushes nothing when it finds no entry, leaving just the table; otherwise table, key
    // and value are there, hence 1 or 3 slots to drop.
    lua_settop(L, lua_gettop(L) - (empty ? 1 : 3));
    return empty;
}

namespace {

// Walks the table; visit(L) sees the key at -2 and the value at -1.
template <typename Visit>
size_t Walk(lua_State* L, int tableRef, Visit visit)
{
    size_t n = 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        visit(n);
        ++n;
        // Drops the value and keeps the key, from which the next lua_next continues. A visitor
        // must leave the stack and the key unchanged.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return n;
}

} // namespace

size_t LuaHashMap::Count(LuaHashMap* map)
{
    // The entries are counted by walking the table, so the cost grows with its size.
    return map ? Walk(map->fL, map->fTableRef, [](size_t) {}) : 0;
}

size_t LuaHashMap::GetKeysString(LuaHashMap* map, const char** keys, size_t capacity)
{
    if (!map) {
        return 0;
    }
    lua_State* L = map->fL;
    size_t stored = 0;
    // The result is the total number of entries, not the number stored: with 5 entries and
    // capacity 3, three slots are filled and 5 is returned. Null keys with capacity 0 therefore
    // just asks for the size. A key of another type still takes a slot, as null.
    return Walk(L, map->fTableRef, [&](size_t) {
        if (stored < capacity && keys) {
            keys[stored++] = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : nullptr;
        }
    });
}

size_t LuaHashMap::GetKeysPointer(LuaHashMap* map, void** keys, size_t capacity)
{
    if (!map) {
        return 0;
    }
    lua_State* L = map->fL;
    size_t stored = 0;
    return Walk(L, map->fTableRef, [&](size_t) {
        if (stored < capacity && keys) {
            keys[stored++] = lua_type(L, -2) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -2) : nullptr;
        }
    });
}

size_t LuaHashMap::GetKeysNumber(LuaHashMap* map, lua_Number* keys, size_t capacity)
{
    if (!map) {
        return 0;
    }
    lua_State* L = map->fL;
    size_t stored = 0;
    return Walk(L, map->fTableRef, [&](size_t) {
        if (stored < capacity && keys) {
            keys[stored++] = lua_type(L, -2) == LUA_TNUMBER ? lua_tonumber(L, -2) : 0;
        }
    });
}

namespace {

LuaHashMap::Iterator EmptyIterator(LuaHashMap* map, int tableRef)
{
    LuaHashMap::Iterator it;
    memset(&it, 0, sizeof(it));
    it.map = map;
    it.tableRef = tableRef;
    // An iterator at its end with a real table reference means "past the last entry"; with -2, a
    // value luaL_ref does not return for a table, it means "not found".
    it.atEnd = true;
    it.keyType = -1;
    it.valueType = -1;
    return it;
}

} // namespace

// Reads key (-2) and value (-1) into it.
#define VEX_READ_ENTRY(L, it)                                 \
    do {                                                      \
        (it).key = ReadAt((L), -2, (it).keyType);             \
        (it).value = ReadAt((L), -1, (it).valueType);         \
    } while (0)

LuaHashMap::Iterator LuaHashMap::GetIterator(LuaHashMap* map)
{
    if (!map) {
        return EmptyIterator(nullptr, -2);
    }
    Iterator it = EmptyIterator(map, map->fTableRef);
    lua_State* L = map->fL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, map->fTableRef);
    lua_pushnil(L);
    if (lua_next(L, -2)) {
        it.atEnd = false;
        VEX_READ_ENTRY(L, it);
        lua_pop(L, 3);
    } else {
        lua_pop(L, 1);
    }
    return it;
}

LuaHashMap::Iterator LuaHashMap::GetIteratorAtEnd(LuaHashMap* map)
{
    return EmptyIterator(map, map ? map->fTableRef : -2);
}

LuaHashMap::Iterator LuaHashMap::GetIteratorForKey(LuaHashMap* map, const Key& key)
{
    if (!Usable(map, key)) {
        return EmptyIterator(map, -2);
    }
    lua_State* L = map->fL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, map->fTableRef);
    PushKey(L, key);
    // rawget replaces the key it looks up, so a copy is used; the original stays at -2 under the
    // value, the layout VEX_READ_ENTRY expects.
    lua_pushvalue(L, -1);
    lua_rawget(L, -3);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 3);
        return EmptyIterator(map, -2);
    }
    Iterator it = EmptyIterator(map, map->fTableRef);
    it.atEnd = false;
    VEX_READ_ENTRY(L, it);
    lua_pop(L, 3);
    return it;
}

bool LuaHashMap::IteratorIsNotFound(const Iterator* it)
{
    return !it || it->tableRef == -2;
}

bool LuaHashMap::IteratorNext(Iterator* it)
{
    if (!it || !it->map || it->atEnd || it->tableRef == -2) {
        return false;
    }
    // RemoveAtIterator has already moved to the following entry, so this step just clears the
    // flag. Removing B from a traversal A, B, C leaves the iterator on C, and this call returns
    // true without skipping C.
    if (it->advanced) {
        it->advanced = false;
        return it->keyType != -1;
    }
    lua_State* L = it->map->fL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->tableRef);
    // Resumes from the remembered key, which must still be in the table. Removing it by another
    // route than RemoveAtIterator can leave the string pointer dangling or make lua_next raise an
    // error.
    PushKey(L, it->key);
    if (lua_next(L, -2)) {
        VEX_READ_ENTRY(L, *it);
        lua_pop(L, 3);
        return true;
    }
    lua_pop(L, 1);
    // The table reference is kept, so the iterator now compares equal to GetIteratorAtEnd of the
    // same map.
    it->atEnd = true;
    it->keyType = -1;
    it->valueType = -1;
    memset(&it->key, 0, sizeof(it->key));
    memset(&it->value, 0, sizeof(it->value));
    return false;
}

bool LuaHashMap::IteratorsEqual(const Iterator* a, const Iterator* b)
{
    if (!a || !b) {
        return a == b;
    }
    // A not-found iterator has reference -2 and so differs from the end iterator of a live map.
    if (a->map != b->map || a->tableRef != b->tableRef || a->atEnd != b->atEnd) {
        return false;
    }
    if (a->atEnd) {
        return true;
    }
    if (a->key.type != b->key.type) {
        return false;
    }
    switch (a->key.type) {
    case LUA_TSTRING:
        // Compared by content and length, so equal keys match even if their pointers differ or
        // they contain zero bytes.
        return a->key.length == b->key.length && memcmp(a->key.string, b->key.string, a->key.length) == 0;
    case LUA_TLIGHTUSERDATA:
        return a->key.pointer == b->key.pointer;
    default:
        return a->key.number == b->key.number;
    }
}

int LuaHashMap::ValueTypeAtIterator(Iterator* it)
{
    if (!it || !it->map || it->atEnd || it->advanced || it->tableRef == -2) {
        return -1;
    }
    lua_State* L = it->map->fL;
    PushValue(L, it->tableRef, PushKey, it->key);
    // Fetched again from the table, which also refreshes the iterator's value after a change such
    // as SetIntegerAtIterator. If the entry has gone, the type is -1.
    it->value = ReadAt(L, -1, it->valueType);
    lua_pop(L, 2);
    return it->valueType;
}

void LuaHashMap::RemoveAtIterator(Iterator* it)
{
    if (!it || !it->map || it->atEnd || it->advanced || it->tableRef == -2) {
        return;
    }
    lua_State* L = it->map->fL;
    const Key old = it->key;
    // Anchor the old key while the iterator moves on (its string may be collected otherwise).
    PushKey(L, old);
    const int anchor = lua_gettop(L);
    // The move comes before the deletion because lua_next needs the old key still present to find
    // its successor.
    IteratorNext(it);
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->tableRef);
    lua_pushvalue(L, anchor);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, anchor - 1);
    // Until IteratorNext clears this flag, reading, setting or removing through the iterator does
    // nothing, so the entry it already moved to cannot be changed by mistake.
    it->advanced = true;
}

void LuaHashMap::SetIntegerAtIterator(Iterator* it, lua_Integer value)
{
    if (!it || !it->map || it->atEnd || it->advanced || it->tableRef == -2) {
        return;
    }
    lua_State* L = it->map->fL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->tableRef);
    PushKey(L, it->key);
    lua_pushnumber(L, (lua_Number)value);
    // Overwriting an existing field keeps the traversal valid. The iterator's cached value stays
    // the old one until ValueTypeAtIterator reads it again.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

} // namespace Vex

/*
 * Copies a Lua table into a tree of C++ values that no longer depends on the Lua state. The LuaMap
 * constructor checks the index and lets Snapshot walk the table, recursing into nested tables and
 * storing entries through SetValue. Containers own their values: they delete them on destruction
 * and copy them deeply in Clone, while pointers from GetValue stay owned by the container.
 */
#include "Vex_LuaMap.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "lua.h"

namespace Vex {

namespace {

// Slots one level of the walk needs: the key, the value and the key that
// lua_next pushes for the following pair.
const int kSlotsPerLevel = 3;

// Fills map from the table at the absolute index. `path` holds the tables
// being walked, so a table that contains itself is not descended again.
// False when the Lua stack has no room for another level.
bool Snapshot(lua_State* L, int index, LuaMap& map, std::vector<const void*>& path) {
    // Failing at the outermost level leaves the map empty; in a nested table it drops just that
    // entry, and the walk of the parent goes on.
    if (!lua_checkstack(L, kSlotsPerLevel)) {
        return false;
    }
    // Holds only the tables between the root and this one. With t.self = t the entry is skipped,
    // while a table stored under both a and b is copied twice, because it leaves the path after
    // the first visit.
    path.push_back(lua_topointer(L, index));
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        std::string key;
        bool usable = true;
        switch (lua_type(L, -2)) {
            case LUA_TSTRING: {
                size_t length = 0;
                // The explicit length keeps zero bytes inside the key.
                const char* text = lua_tolstring(L, -2, &length);
                key.assign(text, length);
                break;
            }
            case LUA_TNUMBER:
                // Read without converting the key in its slot: lua_next needs it intact.
                key = LuaMap::KeyForNumber(lua_tonumber(L, -2));
                break;
            default:
                usable = false;
                break;
        }

        if (usable) {
            LuaMapValue* value = nullptr;
            switch (lua_type(L, -1)) {
                case LUA_TBOOLEAN:
                    value = new LuaMapBoolean(lua_toboolean(L, -1) != 0);
                    break;
                case LUA_TLIGHTUSERDATA:
                    value = new LuaMapPointer(lua_touserdata(L, -1));
                    break;
                case LUA_TNUMBER:
                    value = new LuaMapNumber(lua_tonumber(L, -1));
                    break;
                case LUA_TSTRING:
                    if (!key.empty()) {
                        size_t length = 0;
                        const char* text = lua_tolstring(L, -1, &length);
                        value = new LuaMapString(std::string(text, length));
                    }
                    break;
                case LUA_TTABLE: {
                    const void* table = lua_topointer(L, -1);
                    if (std::find(path.begin(), path.end(), table) == path.end()) {
                        LuaMap* nested = new LuaMap();
                        // The nested table is on top, so lua_gettop gives its absolute index,
                        // which stays right while the recursion pushes more values.
                        if (Snapshot(L, lua_gettop(L), *nested, path)) {
                            value = nested;
                        } else {
                            delete nested;
                        }
                    }
                    break;
                }
                default:
                    break;
            }
            // Functions, full userdata and threads leave value null, so their keys do not appear
            // in the map.
            if (value) {
                // The map takes ownership. The number 1 and the string "1" give the same key, so
                // whichever lua_next visits later replaces the other.
                map.SetValue(key, value);
            }
        }
        // Removes the value only; lua_next needs the key to find the following pair.
        lua_pop(L, 1);
    }
    path.pop_back();
    return true;
}

} // namespace

// ----------------------------------------------------------------------------

LuaMapArray::~LuaMapArray() {
    for (LuaMapValue* value : fValues) {
        delete value;
    }
}

LuaMapValue* LuaMapArray::Clone() const {
    LuaMapArray* copy = new LuaMapArray();
    for (const LuaMapValue* value : fValues) {
        copy->Append(value->Clone());
    }
    return copy;
}

// Takes ownership, so one pointer must not be appended twice, or the destructor would delete it
// twice. A null is ignored and takes up no index.
void LuaMapArray::Append(LuaMapValue* value) {
    if (value) {
        fValues.push_back(value);
    }
}

LuaMapValue* LuaMapArray::GetValue(size_t index) const {
    return index < fValues.size() ? fValues[index] : nullptr;
}

// ----------------------------------------------------------------------------

LuaMap::LuaMap(lua_State* L, int index) : LuaMapValue(kMap) {
    if (!L) {
        return;
    }
    // Snapshot needs an absolute index because its pushes shift relative ones: with five values on
    // the stack, -1 becomes 5. Pseudo-indices, from LUA_REGISTRYINDEX down, stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) {
        index = lua_gettop(L) + index + 1;
    }
    if (lua_type(L, index) != LUA_TTABLE) {
        return;
    }
    int top = lua_gettop(L);
    std::vector<const void*> path;
    Snapshot(L, index, *this, path);
    lua_settop(L, top);
}

LuaMap::~LuaMap() {
    Clear();
}

void LuaMap::Clear() {
    for (auto& entry : fMap) {
        delete entry.second;
    }
    fMap.clear();
}

LuaMapValue* LuaMap::Clone() const {
    LuaMap* copy = new LuaMap();
    for (const auto& entry : fMap) {
        // No null check is needed, since SetValue never stores a null.
        copy->fMap.emplace(entry.first, entry.second->Clone());
    }
    return copy;
}

LuaMapValue* LuaMap::GetValue(const std::string& key) const {
    Map::const_iterator it = fMap.find(key);
    return it != fMap.end() ? it->second : nullptr;
}

// Takes ownership of value and deletes the one it replaces. Null removes the key, or does nothing
// when the key is absent.
void LuaMap::SetValue(const std::string& key, LuaMapValue* value) {
    Map::iterator it = fMap.find(key);
    if (it == fMap.end()) {
        if (value) {
            fMap.emplace(key, value);
        }
        return;
    }
    // Storing the same pointer again must stop here; otherwise the delete below would free the
    // value being kept.
    if (it->second == value) {
        return;
    }
    delete it->second;
    if (value) {
        it->second = value;
    } else {
        fMap.erase(it);
    }
}

std::vector<std::string> LuaMap::GetKeys() const {
    std::vector<std::string> keys;
    keys.reserve(fMap.size());
    for (const auto& entry : fMap) {
        keys.push_back(entry.first);
    }
    return keys;
}

std::string LuaMap::KeyForNumber(double key) {
    std::ostringstream out;
    // The classic locale keeps keys the same on every system: 1 gives "1" and 2.5 gives "2.5",
    // where a global locale could write a decimal comma or group digits.
    out.imbue(std::locale::classic());
    out << key;
    return out.str();
}

} // namespace Vex

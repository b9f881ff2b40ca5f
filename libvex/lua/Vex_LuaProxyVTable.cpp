/*
 * Supplies the defaults of a property table and a JSON listing that fetches each key through the
 * table's own ValueForKey and appends the result to the caller's text.
 */
#include "Vex_LuaProxyVTable.h"

#include "Vex_String.h"

#include "TavrinLua.h"
#include "lua.h"

#include <cstring>
#include <vector>

namespace Vex {

// Refusing the write lets ProxyNewIndex try the next table or store the value raw.
bool LuaProxyVTable::SetValueForKey(lua_State*, MLuaProxyable&, const char[], int) const {
    return false;
}

const LuaProxyVTable& LuaProxyVTable::Parent() const {
    return *this;
}

void LuaProxyVTable::DumpObjectProperties(lua_State* L, const MLuaProxyable& object, const char* const keys[],
                                          int count, String& out) const {
    // One buffer per listing: a value's own listing may be dumped while this
    // one is being written.
    std::vector<char> buffer(10240);
    char* const text = buffer.data();
    for (int i = 0; i < count; ++i) {
        const char* key = keys[i];
        if (!key || strchr(key, '#')) {
            continue;
        }
        const int top = lua_gettop(L);
        if (ValueForKey(L, object, key) > 0) {
            text[0] = '\0';
            const int written = TavrinLuaPropertyToJSON(L, -1, key, text, (int)buffer.size(), 0);
            if (written > 0 && text[0]) {
                // Text already in out, perhaps from an earlier listing, also gets the separator.
                if (!out.IsEmpty()) {
                    out.Append(", ");
                }
                out.Append(text);
            }
        }
        // Removes all values of the key, however many ValueForKey pushed.
        lua_settop(L, top);
    }
}

} // namespace Vex

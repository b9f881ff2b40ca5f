/*
 * Gives the fallback behaviour of a Lua proxy table and writes the properties of an object as JSON
 * fragments joined by commas.
 */
#include "Vex_LuaProxyVTable.h"

#include "Vex_String.h"

#include "TavrinLua.h"
#include "lua.h"

#include <cstring>

namespace Vex {

bool LuaProxyVTable::SetValueForKey(lua_State*, MLuaProxyable&, const char[], int) const {
    return false;
}

// Without an override a table is its own parent.
const LuaProxyVTable& LuaProxyVTable::Parent() const {
    return *this;
}

void LuaProxyVTable::DumpObjectProperties(lua_State* L, const MLuaProxyable& object, const char* const keys[],
                                          int count, String& out) const {
    static char sBuffer[10240];
    for (int i = 0; i < count; ++i) {
        const char* key = keys[i];
        // Null keys and keys that contain '#' are left out.
        if (!key || strchr(key, '#')) {
            continue;
        }
        const int top = lua_gettop(L);
        if (ValueForKey(L, object, key) > 0) {
            sBuffer[0] = '\0';
            const int written = TavrinLuaPropertyToJSON(L, -1, key, sBuffer, (int)sizeof sBuffer, 0);
            if (written > 0 && sBuffer[0]) {
                if (!out.IsEmpty()) {
                    out.Append(", ");
                }
                out.Append(sBuffer);
            }
        }
        // Restores the stack height whatever the lookup pushed, so a long key list cannot fill the
        // Lua stack.
        lua_settop(L, top);
    }
}

} // namespace Vex

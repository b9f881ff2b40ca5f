#include "Vex_LuaProxyVTable.h"

namespace Vex {

bool LuaProxyVTable::SetValueForKey(lua_State*, MLuaProxyable&, const char[], int) const {
    return false;
}

const LuaProxyVTable& LuaProxyVTable::Parent() const {
    return *this;
}

} // namespace Vex

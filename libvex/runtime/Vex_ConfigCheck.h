// Checks of the "content" table of config.lua: a key the engine does not
// read, a value of the wrong type or a value outside the accepted ones each
// get one warning on the console naming the key, the value and what is
// accepted. The engine then reads the table as always (the fallbacks of its
// readers apply).
#pragma once

struct lua_State;

namespace Vex {

// Checks the table at index (not modified); returns the number of warnings.
int CheckConfigContent(lua_State* L, int index);

} // namespace Vex

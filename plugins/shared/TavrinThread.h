// Which thread may use a Lua state through the plug-in interface. The engine
// names the thread that runs the game; a state made with TavrinLuaNew belongs
// to the thread that made it. Calls from any other thread are refused (with a
// logged error) before they touch the state.
#ifndef TavrinThread_H
#define TavrinThread_H

struct lua_State;

namespace Tavrin {

// The calling thread runs the game's Lua states from now on.
void SetGameThread();
// L (made by TavrinLuaNew) belongs to the calling thread until forgotten.
void AdoptState(lua_State* L);
void ForgetState(lua_State* L);
// True when the calling thread may use L.
bool OwnsState(lua_State* L);
// The same; when false it also logs that function was
// refused (the first few times) and returns false.
bool MayUse(lua_State* L, const char* function);

} // namespace Tavrin

#define TAVRIN_REFUSE_OFF_THREAD(L, result)         \
    do {                                            \
        if (!Tavrin::MayUse((L), __func__)) {       \
            return result;                          \
        }                                           \
    } while (0)

#endif

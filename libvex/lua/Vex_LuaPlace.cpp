#include "Vex_LuaPlace.h"

#include "Vex_LuaContext.h"

#include "lauxlib.h"
#include "lobject.h"
#include "lstate.h"

#include <atomic>
#include <cstring>

namespace Vex {

namespace {

// Ids are unique in the process, so a slot refilled with another chunk never
// repeats an id an object may still hold.
std::atomic<uint32_t> sNextSourceId{1};

// The call record lua_getstack(L, level) finds; null for no level, and for a
// lost tail call (which has no function).
CallInfo* CallAt(lua_State* L, int level)
{
    CallInfo* ci = L->ci;
    for (; level > 0 && ci > L->base_ci; --ci) {
        --level;
        if (f_isLua(ci)) {
            level -= ci->tailcalls;
        }
    }
    return (level == 0 && ci > L->base_ci) ? ci : nullptr;
}

void NoPlace(LuaPlace& place)
{
    place.sourceId = 0;
    place.line = -1;
    place.source = "";
}

} // namespace

void LuaPlaceCache::Get(lua_State* L, int level, LuaPlace& place)
{
    CallInfo* ci = CallAt(L, level);
    if (!ci || !isLua(ci)) {
        NoPlace(place);
        return;
    }
    // As lua_getinfo's currentline.
    const Proto* p = ci_func(ci)->l.p;
    const Instruction* saved = ci == L->ci ? L->savedpc : ci->savedpc;
    const int pc = (int)(saved - p->code) - 1;
    place.line = pc < 0 ? -1 : (p->lineinfo ? p->lineinfo[pc] : 0);

    const void* source = p->source;
    for (Slot& slot : fSlots) {
        if (slot.id != 0 && slot.source == source) {
            place.sourceId = slot.id;
            place.source = slot.text;
            return;
        }
    }
    Slot& slot = fSlots[fNext];
    fNext = (fNext + 1) % kSlots;
    if (slot.id != 0) {
        luaL_unref(L, LUA_REGISTRYINDEX, slot.ref);
    }
    // The same text interns to the same string object.
    lua_pushlstring(L, getstr(p->source), p->source->tsv.len);
    slot.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    slot.source = source;
    slot.id = sNextSourceId.fetch_add(1, std::memory_order_relaxed);
    luaO_chunkid(slot.text, getstr(p->source), LUA_IDSIZE);
    place.sourceId = slot.id;
    place.source = slot.text;
}

namespace Lua {

void GetPlace(lua_State* L, int level, LuaPlace& place)
{
    if (LuaPlaceCache* cache = LuaContext::GetPlaceCache(L)) {
        cache->Get(L, level, place);
        return;
    }
    static thread_local char sText[LUA_IDSIZE];
    lua_Debug ar;
    if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "Sl", &ar)) {
        NoPlace(place);
        return;
    }
    std::memcpy(sText, ar.short_src, sizeof sText);
    place.sourceId = 0;
    place.line = ar.currentline;
    place.source = sText;
}

} // namespace Lua

} // namespace Vex

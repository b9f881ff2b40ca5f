/*
 * Collects timed marks in named profiles and hands the last finished run to Lua. The state owns
 * the profiles and links the open ones into a stack through fNext; Lua calls, the profile hook and
 * C++ scopes open and close them through Push and Pop. Marks go into the current list; closing
 * moves that list to the previous one, which the timings for Lua are read from, and leaves a
 * marker in the parent. Separately, sums register themselves in one global list and gather time
 * through scoped timers while sums are enabled.
 */
#include "Vex_Profiling.h"

#include "Vex_Time.h"

#include <cstring>
#include <string>

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

namespace {

Profiling::Sum* sFirstSum = nullptr;
bool sSumsEnabled = false;

ProfilingState* StateFromUpvalue(lua_State* L) {
    // RegisterFunctions stores the state as a light userdata upvalue, which does not keep it
    // alive: the state must outlive the Lua closures.
    return static_cast<ProfilingState*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int GetTimingsThunk(lua_State* L) { return StateFromUpvalue(L)->LuaGetTimings(L); }
int GetSumsThunk(lua_State* L) { return ProfilingState::LuaGetSums(L); }
int InitProfilingThunk(lua_State* L) { return StateFromUpvalue(L)->LuaInitProfiling(L); }
int AllocateProfileThunk(lua_State* L) { return StateFromUpvalue(L)->LuaAllocateProfile(L); }
int BeginProfileThunk(lua_State* L) { return StateFromUpvalue(L)->LuaBeginProfile(L); }
int AddProfileEntryThunk(lua_State* L) { return StateFromUpvalue(L)->LuaAddProfileEntry(L); }
int EndProfileThunk(lua_State* L) { return StateFromUpvalue(L)->LuaEndProfile(L); }

int AbsoluteIndex(lua_State* L, int index) {
    // Pushing values shifts what a negative index refers to, so it is fixed first: with 5 values
    // on the stack, -1 becomes 5. Pseudo-indices such as the registry's do not move and pass
    // through unchanged.
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

} // namespace

// ----------------------------------------------------------------------------

Profiling::Profiling(const char* name, bool copyName)
    : fEntry(name), fNext(nullptr), fOpen(false) {
    if (copyName && name) {
        fOwnedName = name;
        // Points into fOwnedName, so the object must stay where it is; ProfilingState holds
        // profiles through unique_ptr, and growth of its vector does not move them.
        fEntry.name = fOwnedName.c_str();
    }
}

const char* Profiling::GetName() const {
    return fEntry.kind == kNamedMark ? static_cast<const char*>(fEntry.name) : nullptr;
}

void Profiling::AddEntry(ProfilingScope& scope, const char* name) {
    if (Profiling* profile = scope.GetProfile()) {
        profile->Append(Entry(name), (int64_t)GetAbsoluteTime());
    }
}

void Profiling::Append(const Entry& entry, int64_t time) {
    fCurrent.emplace_back(entry, time);
}

void Profiling::Close() {
    // The swap hands the finished run to fPrevious and the older run's buffer to fCurrent, where
    // clear() empties it but leaves its capacity for the next run.
    fCurrent.swap(fPrevious);
    fCurrent.clear();
    // The marker carries this profile's own entry, so the parent's timings show its name with
    // false in place of a time.
    if (fNext) {
        fNext->Append(fEntry, kNestedCloseTime);
    }
}

uint64_t Profiling::GetAbsoluteTime() {
    return Vex_GetAbsoluteTime();
}

uint64_t Profiling::AbsoluteToMicroseconds(uint64_t ticks) {
    return Vex_AbsoluteToMicroseconds(ticks);
}

// ----------------------------------------------------------------------------

Profiling::Sum::Sum(const char* sumName, int32_t sumKind)
    : next(sFirstSum), name(sumName), kind(sumKind), total(0), count(0), depth(0) {
    sFirstSum = this;
}

Profiling::Sum::~Sum() {
    for (Sum** link = &sFirstSum; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
}

Profiling::SumTimer::SumTimer(Sum& sum) : fSum(nullptr), fStart(0) {
    // The switch is read once, here: a timer started while sums are enabled still records if they
    // are disabled before it ends, and its depth is undone either way.
    if (!sSumsEnabled) {
        return;
    }
    fSum = &sum;
    // A nested level only undoes its depth when it ends.
    fStart = (sum.depth++ == 0) ? GetAbsoluteTime() : UINT64_MAX;
}

Profiling::SumTimer::~SumTimer() {
    if (!fSum) {
        return;
    }
    // For a path that re-enters itself three levels deep, depth goes from 0 to 3 and back. The
    // outermost timer alone adds its time and one count, since the inner time is already part of
    // it.
    if (fStart != UINT64_MAX) {
        fSum->total += GetAbsoluteTime() - fStart;
        ++fSum->count;
    }
    --fSum->depth;
}

Profiling::Sum* Profiling::GetFirstSum() { return sFirstSum; }
void Profiling::SetSumsEnabled(bool enabled) { sSumsEnabled = enabled; }
bool Profiling::AreSumsEnabled() { return sSumsEnabled; }

void Profiling::ResetSums() {
    for (Sum* sum = sFirstSum; sum; sum = sum->next) {
        // depth is left alone: timers still running will decrement it, and zeroing it here would
        // drive it below zero.
        sum->total = 0;
        sum->count = 0;
    }
}

// ----------------------------------------------------------------------------

ProfilingState::ProfilingState() : fOpen(nullptr), fUpdateIndex(-1), fRenderIndex(-1) {
    fUpdateIndex = Create("update");
    fRenderIndex = Create("render");
}

ProfilingState::~ProfilingState() = default;

int ProfilingState::Create(const char* name) {
    fProfiles.emplace_back(new Profiling(name));
    return (int)fProfiles.size() - 1;
}

Profiling* ProfilingState::FindByName(const char* name) const {
    if (!name) {
        return nullptr;
    }
    for (const auto& profile : fProfiles) {
        const char* own = profile->GetName();
        if (own && std::strcmp(own, name) == 0) {
            return profile.get();
        }
    }
    return nullptr;
}

Profiling* ProfilingState::Get(int index) const {
    return (index >= 0 && index < (int)fProfiles.size()) ? fProfiles[index].get() : nullptr;
}

int ProfilingState::IndexOf(const Profiling* profile) const {
    for (size_t i = 0; i < fProfiles.size(); ++i) {
        // Compares addresses without reading through the pointer, so a pointer from Lua that
        // belongs to no profile just yields -1.
        if (fProfiles[i].get() == profile) {
            return (int)i;
        }
    }
    return -1;
}

void ProfilingState::Push(Profiling* profile) {
    // The profile must not be open already: pushing it again would overwrite its parent link and
    // could tie the stack into a loop. Begin and ProfileHook check this first.
    profile->fNext = fOpen;
    profile->fOpen = true;
    fOpen = profile;
}

void ProfilingState::Pop(Profiling* profile) {
    // Expects the top of the stack, as End ensures, because fOpen is set to this profile's parent.
    // Close comes first, while fNext still names the parent that gets the marker.
    profile->Close();
    fOpen = profile->fNext;
    profile->fNext = nullptr;
    profile->fOpen = false;
}

Profiling* ProfilingState::Begin(int index) {
    Profiling* profile = Get(index - 1);
    if (!profile || profile->IsOpen()) {
        return nullptr;
    }
    Push(profile);
    return profile;
}

void ProfilingState::AddEntry(Profiling* profile, const Profiling::Entry& entry) {
    if (profile && profile == fOpen) {
        profile->Append(entry, (int64_t)Profiling::GetAbsoluteTime());
    }
}

void ProfilingState::End(Profiling* profile) {
    if (profile && profile == fOpen) {
        Pop(profile);
    }
}

void ProfilingState::ProfileHook(int markId, int entering, void* ud) {
    ProfilingState* state = static_cast<ProfilingState*>(ud);
    Profiling* profile = state ? state->Get(markId - 1) : nullptr;
    if (!profile) {
        return;
    }
    // Begin may have opened the profile before its mark is set, and End may have closed it before
    // the mark is popped; the IsOpen check and End's top-of-stack check make the repeated call do
    // nothing.
    if (entering) {
        if (!profile->IsOpen()) {
            state->Push(profile);
        }
    } else {
        state->End(profile);
    }
}

int ProfilingState::WriteTimings(lua_State* L, int tableIndex, const char* name) const {
    const Profiling* profile = FindByName(name);
    if (!profile) {
        return 0;
    }
    tableIndex = AbsoluteIndex(L, tableIndex);
    const Profiling::EntryList& entries = profile->GetPrevious();

    // Times are written relative to the first real one, skipping nested-close markers. Marks at
    // tick 100, a nested close and tick 250 give 0, false and the microseconds of 150 ticks, and
    // with their names fill keys 1 to 6.
    int64_t base = 0;
    for (const auto& entry : entries) {
        if (entry.time != Profiling::kNestedCloseTime) {
            base = entry.time;
            break;
        }
    }

    int key = 0;
    // A heading pair goes out when the listener kind changes; named marks in between do not reset
    // it. Listeners table, table, function thus get two headings, making 5 pairs and a result of
    // 10.
    int lastListenerKind = -1;
    for (const auto& entry : entries) {
        bool listener = entry.kind == Profiling::kTableListener || entry.kind == Profiling::kFunctionListener;
        if (listener && entry.kind != lastListenerKind) {
            lua_pushstring(L, entry.kind == Profiling::kTableListener ? "@tableListeners" : "@functionListeners");
            lua_rawseti(L, tableIndex, ++key);
            lua_pushboolean(L, 0);
            lua_rawseti(L, tableIndex, ++key);
            lastListenerKind = entry.kind;
        }

        if (entry.kind == Profiling::kNamedMark && entry.name) {
            lua_pushstring(L, static_cast<const char*>(entry.name));
        } else if (listener) {
            lua_pushlightuserdata(L, const_cast<void*>(entry.name));
        } else {
            // A nil leaves a hole in the table, so readers should go by the returned count rather
            // than the length operator.
            lua_pushnil(L);
        }
        lua_rawseti(L, tableIndex, ++key);

        if (entry.time == Profiling::kNestedCloseTime) {
            lua_pushboolean(L, 0);
        } else {
            uint64_t elapsed = entry.time > base ? (uint64_t)(entry.time - base) : 0;
            lua_pushnumber(L, (lua_Number)Profiling::AbsoluteToMicroseconds(elapsed));
        }
        lua_rawseti(L, tableIndex, ++key);
    }
    return key;
}

int ProfilingState::WriteSums(lua_State* L, int tableIndex) {
    tableIndex = AbsoluteIndex(L, tableIndex);
    int key = 0;
    for (const Profiling::Sum* sum = Profiling::GetFirstSum(); sum; sum = sum->next) {
        // The count rises when an outermost timer ends, so a path still in its first run is
        // skipped too. A written sum takes three keys: two sums end at key 6.
        if (sum->count == 0) {
            continue;
        }
        if (sum->kind == Profiling::kNamedMark && sum->name) {
            lua_pushstring(L, sum->name);
        } else {
            lua_pushnil(L);
        }
        lua_rawseti(L, tableIndex, ++key);
        lua_pushnumber(L, (lua_Number)Profiling::AbsoluteToMicroseconds(sum->total));
        lua_rawseti(L, tableIndex, ++key);
        lua_pushnumber(L, (lua_Number)sum->count);
        lua_rawseti(L, tableIndex, ++key);
    }
    return key;
}

int ProfilingState::LuaGetTimings(lua_State* L) const {
    int written = 0;
    if (lua_istable(L, 1) && lua_type(L, 2) == LUA_TSTRING) {
        written = WriteTimings(L, 1, lua_tostring(L, 2));
    }
    lua_pushinteger(L, written);
    return 1;
}

int ProfilingState::LuaGetSums(lua_State* L) {
    int written = lua_istable(L, 1) ? WriteSums(L, 1) : 0;
    lua_pushinteger(L, written);
    return 1;
}

int ProfilingState::LuaInitProfiling(lua_State* L) {
    lua_setprofilehook(L, &ProfilingState::ProfileHook, this);
    return 0;
}

int ProfilingState::LuaAllocateProfile(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    // Mark ids are 16-bit: further profiles could not be marked.
    if ((int)fProfiles.size() >= 0x7fff) {
        lua_pushnil(L);
        return 1;
    }
    // The Lua string may be collected: the profile keeps its own copy.
    fProfiles.emplace_back(new Profiling(lua_tostring(L, 1), true));
    lua_pushinteger(L, (lua_Integer)fProfiles.size());
    return 1;
}

int ProfilingState::LuaBeginProfile(lua_State* L) {
    int index = lua_isnumber(L, 1) ? (int)lua_tointeger(L, 1) : 0;
    // 0 is excluded because lua_profilemark takes it as a pop. Begin also refuses a profile that
    // is already open; Lua then gets nil and no mark is pushed.
    Profiling* profile = (index > 0 && index <= 0x7fff) ? Begin(index) : nullptr;
    if (!profile) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlightuserdata(L, profile);
    lua_profilemark(L, index);
    return 1;
}

int ProfilingState::LuaAddProfileEntry(lua_State* L) {
    int kind;
    switch (lua_type(L, 2)) {
        case LUA_TFUNCTION: kind = Profiling::kFunctionListener; break;
        case LUA_TTABLE: kind = Profiling::kTableListener; break;
        default:
            return luaL_error(L, "Profile entry expected to be function or table listener, got %s",
                              luaL_typename(L, 2));
    }
    Profiling* profile = static_cast<Profiling*>(lua_touserdata(L, 1));
    // A script may pass on the nil that _beginProfile returned; that and unknown pointers are
    // ignored.
    if (profile && IndexOf(profile) >= 0) {
        AddEntry(profile, Profiling::Entry(lua_topointer(L, 2), kind));
    }
    return 0;
}

int ProfilingState::LuaEndProfile(lua_State* L) {
    Profiling* profile = static_cast<Profiling*>(lua_touserdata(L, 1));
    int index = profile ? IndexOf(profile) : -1;
    if (index < 0) {
        return 0;
    }
    End(profile);
    // Pop only the mark _beginProfile pushed for this profile: a pop on an
    // empty or foreign mark stack would corrupt the thread's marks.
    int level = 0;
    int count = 0;
    lua_getprofilestate(L, &level, &count);
    if (count > 0 && lua_getprofilemark(L, count - 1, nullptr) == index + 1) {
        lua_profilemark(L, 0);
    }
    return 0;
}

void ProfilingState::RegisterFunctions(lua_State* L) {
    static const struct {
        const char* name;
        lua_CFunction function;
    } kFunctions[] = {
        {"getTimings", GetTimingsThunk},
        {"getSums", GetSumsThunk},
        {"_initProfiling", InitProfilingThunk},
        {"_allocateProfile", AllocateProfileThunk},
        {"_beginProfile", BeginProfileThunk},
        {"_addProfileEntry", AddProfileEntryThunk},
        {"_endProfile", EndProfileThunk},
    };
    for (const auto& f : kFunctions) {
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, f.function, 1);
        lua_setfield(L, -2, f.name);
    }
}

// ----------------------------------------------------------------------------

ProfilingScope::ProfilingScope(ProfilingState& state, int index)
    : fState(state), fProfile(state.Get(index)), fOpened(false) {
    // index is 0-based here while Begin takes a 1-based one, hence the + 1. If the profile was
    // open already, fOpened stays false and the destructor leaves closing to whoever opened it.
    if (fProfile && !fProfile->IsOpen()) {
        fState.Begin(index + 1);
        fOpened = true;
    }
}

ProfilingScope::~ProfilingScope() {
    // Script code may have ended the profile in the meantime; the loop below would then close
    // unrelated profiles until the stack is empty.
    if (!fOpened || !fProfile->IsOpen()) {
        return;
    }
    // Profiles a failed script left open above this one close with it.
    while (fState.GetOpen() && fState.GetOpen() != fProfile) {
        fState.End(fState.GetOpen());
    }
    fState.End(fProfile);
}

} // namespace Vex

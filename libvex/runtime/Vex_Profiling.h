// Frame profiling: named profiles that collect timed marks while open, and
// named sums of time and call counts.
#ifndef Vex_Profiling_H
#define Vex_Profiling_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace Vex {

class ProfilingScope;
class ProfilingState;

class Profiling {
public:
    enum Kind {
        kNamedMark = 0,
        kTableListener = 1,
        kFunctionListener = 2,
    };

    // Identity of a mark: a static C string (kNamedMark) or a Lua listener's address.
    struct Entry {
        Entry() : name(nullptr), kind(kNamedMark) {}
        explicit Entry(const char* markName) : name(markName), kind(kNamedMark) {}
        Entry(const void* identity, int entryKind) : name(identity), kind(entryKind) {}

        const void* name;
        int32_t kind;
    };

    // Time of a marker recording that a nested profile closed here.
    static constexpr int64_t kNestedCloseTime = -1;

    struct StoredEntry : Entry {
        StoredEntry(const Entry& entry, int64_t entryTime) : Entry(entry), time(entryTime) {}
        int64_t time;  // absolute monotonic ticks, or kNestedCloseTime
    };

    typedef std::vector<StoredEntry> EntryList;

    // The name is not copied unless copyName is set.
    explicit Profiling(const char* name, bool copyName = false);

    const char* GetName() const;
    const Entry& GetEntry() const { return fEntry; }
    bool IsOpen() const { return fOpen; }
    // Marks of the last completed run, in order.
    const EntryList& GetPrevious() const { return fPrevious; }
    // Marks of the run in progress.
    const EntryList& GetCurrent() const { return fCurrent; }

    // Appends a named mark with the current time to the scope's profile.
    static void AddEntry(ProfilingScope& scope, const char* name);

    // Sums: time and call counts of named code paths, one global list.
    struct Sum {
        Sum(const char* name, int32_t kind = kNamedMark);
        ~Sum();

        Sum* next;
        const char* name;
        int32_t kind;
        uint64_t total;  // absolute ticks
        uint32_t count;
        int32_t depth;  // nesting of scoped timers; only the outermost one counts
    };

    // Times a sum for its lifetime while sums are enabled.
    class SumTimer {
    public:
        explicit SumTimer(Sum& sum);
        ~SumTimer();

    private:
        Sum* fSum;
        uint64_t fStart;
    };

    static Sum* GetFirstSum();
    static void SetSumsEnabled(bool enabled);
    static bool AreSumsEnabled();
    static void ResetSums();

    // The monotonic clock the marks use, and its conversion.
    static uint64_t GetAbsoluteTime();
    static uint64_t AbsoluteToMicroseconds(uint64_t ticks);

private:
    friend class ProfilingState;

    void Append(const Entry& entry, int64_t time);
    void Close();

    EntryList fCurrent;
    EntryList fPrevious;
    Entry fEntry;
    std::string fOwnedName;
    Profiling* fNext;  // parent in the stack of open profiles
    bool fOpen;
};

// The Display's set of profiles; "update" and "render" are created first.
class ProfilingState {
public:
    ProfilingState();
    ~ProfilingState();

    ProfilingState(const ProfilingState&) = delete;
    ProfilingState& operator=(const ProfilingState&) = delete;

    // Appends a profile and returns its 0-based index; the name is not copied.
    int Create(const char* name);
    Profiling* FindByName(const char* name) const;
    // The profile at a 0-based index, or null.
    Profiling* Get(int index) const;
    // 0-based index of a profile of this state, or -1 (validates pointers from Lua).
    int IndexOf(const Profiling* profile) const;
    int GetCount() const { return (int)fProfiles.size(); }

    // Opens the profile at a 1-based index; null when out of range or already open.
    Profiling* Begin(int index);
    // Appends an entry with the current time when profile is the top of the open stack.
    void AddEntry(Profiling* profile, const Profiling::Entry& entry);
    // Closes the profile when it is the top of the open stack.
    void End(Profiling* profile);

    Profiling* GetOpen() const { return fOpen; }
    int GetUpdateIndex() const { return fUpdateIndex; }
    int GetRenderIndex() const { return fRenderIndex; }

    // Hook of the Lua core's profile marks (lua_setprofilehook); ud is the state.
    static void ProfileHook(int markId, int entering, void* ud);

    // Writes the last completed run of the named profile into the table at
    // tableIndex; returns the number of values written (the last key).
    int WriteTimings(lua_State* L, int tableIndex, const char* name) const;
    // Writes name, total microseconds and count of every sum that counted.
    static int WriteSums(lua_State* L, int tableIndex);

    // Bodies of the display library's profiling functions; each takes its
    // arguments from the Lua stack and returns the number of results.
    int LuaGetTimings(lua_State* L) const;           // (table, name)
    static int LuaGetSums(lua_State* L);             // (table)
    int LuaInitProfiling(lua_State* L);              // ()
    int LuaAllocateProfile(lua_State* L);            // (name)
    int LuaBeginProfile(lua_State* L);               // (index)
    int LuaAddProfileEntry(lua_State* L);            // (profile, listener)
    int LuaEndProfile(lua_State* L);                 // (profile)

    // Sets getTimings, getSums, _initProfiling, _allocateProfile, _beginProfile,
    // _addProfileEntry and _endProfile into the table on the top of the stack,
    // each bound to this state.
    void RegisterFunctions(lua_State* L);

private:
    void Push(Profiling* profile);
    void Pop(Profiling* profile);

    std::vector<std::unique_ptr<Profiling>> fProfiles;
    Profiling* fOpen;
    int fUpdateIndex;
    int fRenderIndex;
};

// Opens a profile for its lifetime (unless it was open already).
class ProfilingScope {
public:
    ProfilingScope(ProfilingState& state, int index);
    ~ProfilingScope();

    ProfilingScope(const ProfilingScope&) = delete;
    ProfilingScope& operator=(const ProfilingScope&) = delete;

    Profiling* GetProfile() const { return fProfile; }

private:
    ProfilingState& fState;
    Profiling* fProfile;
    bool fOpened;
};

} // namespace Vex

#endif // Vex_Profiling_H

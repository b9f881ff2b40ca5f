/*
 * Decides whether the calling thread may use a Lua state. A state found in the mutex-guarded owner
 * map belongs to its recorded thread, any other to the game thread; MayUse adds limited logging to
 * that test.
 */
#include "TavrinThread.h"

#include "Vex_Console.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace Tavrin {

namespace {

std::atomic<std::thread::id> sGameThread{std::thread::id()};
// Mirrors the map's size, so OwnsState can skip the lock while no state is adopted.
std::atomic<int> sAdopted{0};
std::mutex sMutex;
std::map<lua_State*, std::thread::id> sOwners;
std::atomic<int> sRefusals{0};
const int kLoggedRefusals = 5;

} // namespace

void SetGameThread()
{
    sGameThread.store(std::this_thread::get_id());
}

void AdoptState(lua_State* L)
{
    std::lock_guard<std::mutex> lock(sMutex);
    sOwners[L] = std::this_thread::get_id();
    sAdopted.store((int)sOwners.size());
}

void ForgetState(lua_State* L)
{
    std::lock_guard<std::mutex> lock(sMutex);
    // A forgotten state falls back to the game thread's ownership.
    sOwners.erase(L);
    sAdopted.store((int)sOwners.size());
}

bool OwnsState(lua_State* L)
{
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id owner = sGameThread.load();
    if (sAdopted.load() > 0) {
        std::lock_guard<std::mutex> lock(sMutex);
        auto found = sOwners.find(L);
        if (found != sOwners.end()) {
            // The recorded owner replaces the game thread, which is then refused unless it adopted
            // the state itself.
            owner = found->second;
        }
    }
    // Before the engine names its thread nothing is refused.
    return owner == std::thread::id() || owner == self;
}

bool MayUse(lua_State* L, const char* function)
{
    if (OwnsState(L)) {
        return true;
    }
    // The atomic increment gives each refusal its own number: 1 to 5 are logged, 6 announces the
    // silence, later ones print nothing.
    const int refused = ++sRefusals;
    if (refused <= kLoggedRefusals) {
        Vex_Printf("ERROR: %s called from a thread that does not own the Lua state: refused\n", function);
    } else if (refused == kLoggedRefusals + 1) {
        Vex_Printf("ERROR: more calls from threads that do not own the Lua state refused (not logged)\n");
    }
    return false;
}

} // namespace Tavrin

// Error transport of the engine's Lua core: Lua errors are thrown as a token
// object; any other native exception that reaches a protected call becomes a
// Lua error with a message describing it.
#include "Vex_PlatformException.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "lua.h"
#include "ldo.h"
#include "lstate.h"

namespace {

// The thrown object of a Lua error; carries the fixed token text.
struct LuaErrorToken {
    const char* token;
};

const char kErrorToken[] = "lUlqj_CchitcdbxdfYvbBvjkjouThbqcJhnslsgswq";

void SetStatus(struct lua_longjmp* lj, int status) {
    if (lj->status == 0) {
        lj->status = status;
    }
}

std::string Demangle(const char* name) {
    int rc = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &rc), std::free);
    return (rc == 0 && out) ? std::string(out.get()) : std::string(name);
}

} // namespace

void luai_throw(lua_State*) {
    throw LuaErrorToken{kErrorToken};
}

void luai_try(lua_State* L, struct lua_longjmp* lj, Pfunc f, void* ud) {
    try {
        (*f)(L, ud);
    } catch (const LuaErrorToken&) {
        if (lj->status == 0) {
            lj->status = -1;
        }
    } catch (const std::string& text) {
        lua_pushlstring(L, text.data(), text.size());
        SetStatus(lj, LUA_ERREXCEPTION);
    } catch (const Vex::PlatformException& e) {
        lua_pushfstring(L, "%s: %s\n%s", e.Name().c_str(), e.Reason().c_str(), e.CallStackDescription().c_str());
        SetStatus(lj, LUA_ERREXCEPTION);
    } catch (const std::exception& e) {
        std::string name = Demangle(typeid(e).name());
        lua_pushfstring(L, "%s: %s\n%s", name.c_str(), e.what(), "");
        SetStatus(lj, LUA_ERREXCEPTION);
    } catch (const Vex::PlatformObject& o) {
        lua_pushfstring(L, "Unknown Objective-C exception: %s", o.Description().c_str());
        SetStatus(lj, LUA_ERREXCEPTION);
    } catch (...) {
        lua_pushstring(L, "Unknown exception");
        SetStatus(lj, LUA_ERRUNKNOWN);
    }
}

namespace Vex {

PlatformException::PlatformException(std::string name, std::string reason)
    : fName(std::move(name)), fReason(std::move(reason)) {
    void* frames[32];
    int n = backtrace(frames, 32);
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
    for (int i = 1; symbols && i < n; ++i) {
        fCallStack += symbols.get()[i];
        fCallStack += '\n';
    }
}

} // namespace Vex

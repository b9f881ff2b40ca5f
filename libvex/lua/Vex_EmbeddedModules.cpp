/*
 * Looks up the built-in Lua chunks by name and makes them reachable through require. Lookups scan
 * the generated table in order; preloading stores openers in package.preload, and
 * OpenEmbeddedModule gives an opener its body: load the chunk, then run it with require's
 * arguments.
 */
#include "Vex_EmbeddedModules.h"

#include "lauxlib.h"

#include <cstring>

namespace Vex {

// Generated from the module list (Vex_EmbeddedModuleTable.cpp).
extern const EmbeddedModule kEmbeddedModules[];
extern const size_t kEmbeddedModuleCount;

const EmbeddedModule* GetEmbeddedModules(size_t* count) {
    if (count) *count = kEmbeddedModuleCount;
    return kEmbeddedModules;
}

const EmbeddedModule* FindEmbeddedModule(const char* name) {
    if (!name) return nullptr;
    for (size_t i = 0; i < kEmbeddedModuleCount; ++i) {
        if (std::strcmp(kEmbeddedModules[i].name, name) == 0) return &kEmbeddedModules[i];
    }
    return nullptr;
}

lua_CFunction GetEmbeddedModuleLoader(const char* name) {
    const EmbeddedModule* m = FindEmbeddedModule(name);
    return m ? m->loader : nullptr;
}

int OpenEmbeddedModule(lua_State* L, lua_CFunction loader) {
    int nargs = lua_gettop(L);
    if (loader(L) != 0) {
        // The loader left its message on the top.
        return lua_error(L);
    }
    // Moves the chunk below its arguments: with one argument, [name, chunk] becomes [chunk, name],
    // the order lua_call needs. The call is unprotected, so an error in the chunk reaches the
    // caller.
    lua_insert(L, 1);
    lua_call(L, nargs, 1);
    return 1;
}

int RegisterEmbeddedPreloads(lua_State* L) {
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_getfield(L, -1, "preload");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return 0;
    }
    int n = 0;
    for (size_t i = 0; i < kEmbeddedModuleCount; ++i) {
        const EmbeddedModule& m = kEmbeddedModules[i];
        if (!m.preloadName || !m.opener) continue;
        lua_pushcfunction(L, m.opener);
        lua_setfield(L, -2, m.preloadName);
        ++n;
    }
    lua_pop(L, 2);
    return n;
}

}  // namespace Vex

// The engine's Lua modules, compiled at build time into chunks in the engine's
// format and linked into the program. Every module has a getter (the chunk's
// bytes) and a loader (a lua_CFunction that pushes the compiled function, or
// the load error message, and returns the luaL_loadbuffer status; the chunk
// name is the module's name). Modules that games reach through `require` also
// have an opener for package.preload.
//
// The module list lives in libvex/scripts/EmbeddedModules.cmake; every entry there
// generates, for a chunk named NAME (any character that cannot appear in a C++
// identifier becomes '_'):
//     const unsigned char* Vex::luaget_NAME(size_t* size);
//     int Vex::luaload_NAME(lua_State* L);
//     int Vex::luapreload_NAME(lua_State* L);   // preloadable modules only
// Declarations of all of them are in the generated "Vex_EmbeddedModuleList.h".
#ifndef Vex_EmbeddedModules_H
#define Vex_EmbeddedModules_H

#include <cstddef>

#include "lua.h"

#define VEX_DECLARE_EMBEDDED_MODULE(NAME)                  \
    namespace Vex {                                        \
    const unsigned char* luaget_##NAME(size_t* size);      \
    int luaload_##NAME(lua_State* L);                      \
    }

// The engine's own chunks, reached directly by engine code.
VEX_DECLARE_EMBEDDED_MODULE(init)       // run once by LuaContext::Initialize
VEX_DECLARE_EMBEDDED_MODULE(shell)      // run by LoadApplication; queues the main chunk
VEX_DECLARE_EMBEDDED_MODULE(runtime)    // defines _createImageSuffixTable
VEX_DECLARE_EMBEDDED_MODULE(launchpad)  // preloaded as "launchpad"
VEX_DECLARE_EMBEDDED_MODULE(dkjson)     // preloaded as "dkjson"
VEX_DECLARE_EMBEDDED_MODULE(json)       // preloaded as "json"

namespace Vex {

typedef const unsigned char* (*EmbeddedChunkGetter)(size_t* size);

struct EmbeddedModule {
    const char* name;          // chunk name, e.g. "transition_v1"
    const char* preloadName;   // package.preload key, e.g. "transition-v1"; null when not preloaded
    EmbeddedChunkGetter getter;
    lua_CFunction loader;
    lua_CFunction opener;      // package.preload function (no upvalues); null when not preloaded
};

// True when the chunks were built with debug information (the build option
// PLAYSHELL_EMBED_DEBUG_INFO); they are stripped otherwise.
extern const bool kEmbeddedModulesKeepDebugInfo;

// Every embedded module, in the order of the module list.
const EmbeddedModule* GetEmbeddedModules(size_t* count);

// The module whose chunk name is `name`, or null.
const EmbeddedModule* FindEmbeddedModule(const char* name);

// Loader of the chunk named `name`, or null.
lua_CFunction GetEmbeddedModuleLoader(const char* name);

// Turns a chunk loader into a module opener: runs the loader, then calls the
// chunk with the arguments on the stack (those `require` passes: the module
// name) and one result; returns 1. A chunk that does not load raises its load
// message as a Lua error.
int OpenEmbeddedModule(lua_State* L, lua_CFunction loader);

// Sets package.preload[preloadName] = opener for every preloadable module.
// Returns the number of entries set; 0 when the package library is not open.
int RegisterEmbeddedPreloads(lua_State* L);

}  // namespace Vex

#endif  // Vex_EmbeddedModules_H

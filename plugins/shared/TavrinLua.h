/* The engine's Lua interface for native plug-ins: states, stack indices, the
 * plug-in context, references, events and listeners, metatables and pointer
 * boxes, module loaders, protected calls, logging and a JSON dump of one
 * property. Every function runs on the thread that owns the Lua state. */
#ifndef TavrinLua_H
#define TavrinLua_H

#include "TavrinMacros.h"

#include "lua.h"
#include "lauxlib.h"

#include <stdarg.h>

TAVRIN_EXTERN_C_BEGIN

/* A registry reference to a Lua value, owned by whoever made it with
 * TavrinLuaNewRef until it goes to TavrinLuaDeleteRef. Null means "none". */
typedef struct TavrinLuaRefRecord* TavrinLuaRef;

TAVRIN_API lua_State* TavrinLuaGetTavrinThread(lua_State* L);
/* Bit 0 of flags opens the standard libraries. */
TAVRIN_API lua_State* TavrinLuaNew(unsigned int flags);
TAVRIN_API void TavrinLuaDelete(lua_State* L);
TAVRIN_API int TavrinLuaNormalize(lua_State* L, int index);

TAVRIN_API void TavrinLuaInitializeContext(lua_State* L, void* context, const char* metatableName);
TAVRIN_API void* TavrinLuaGetContext(lua_State* L);

TAVRIN_API TavrinLuaRef TavrinLuaNewRef(lua_State* L, int index);
TAVRIN_API void TavrinLuaDeleteRef(lua_State* L, TavrinLuaRef ref);
TAVRIN_API int TavrinLuaEqualRef(lua_State* L, TavrinLuaRef ref, int index);

TAVRIN_API void TavrinLuaNewEvent(lua_State* L, const char* eventName);
TAVRIN_API void TavrinLuaDispatchEvent(lua_State* L, TavrinLuaRef listener, int nresults);
TAVRIN_API void TavrinLuaDispatchRuntimeEvent(lua_State* L, int nresults);
TAVRIN_API int TavrinLuaIsListener(lua_State* L, int index, const char* eventName);
TAVRIN_API void TavrinLuaPushRuntime(lua_State* L);
/* Deprecated: use TavrinLuaDispatchRuntimeEvent. */
TAVRIN_API void TavrinLuaRuntimeDispatchEvent(lua_State* L, int index);

TAVRIN_API void TavrinLuaNewGCMetatable(lua_State* L, const char* name, lua_CFunction gc);
TAVRIN_API void TavrinLuaNewMetatable(lua_State* L, const char* name, const luaL_Reg functions[]);
TAVRIN_API void TavrinLuaInitializeGCMetatable(lua_State* L, const char* name, lua_CFunction gc);
TAVRIN_API void TavrinLuaInitializeMetatable(lua_State* L, const char* name, const luaL_Reg functions[]);

TAVRIN_API void TavrinLuaPushUserdata(lua_State* L, void* ptr, const char* metatableName);
TAVRIN_API void* TavrinLuaToUserdata(lua_State* L, int index);
TAVRIN_API void* TavrinLuaCheckUserdata(lua_State* L, int index, const char* metatableName);

TAVRIN_API void TavrinLuaRegisterModuleLoader(lua_State* L, const char* name, lua_CFunction loader, int nupvalues);
TAVRIN_API void TavrinLuaRegisterModuleLoaders(lua_State* L, const luaL_Reg loaders[], int nupvalues);
TAVRIN_API int TavrinLuaOpenModule(lua_State* L, lua_CFunction loader);
TAVRIN_API void TavrinLuaInsertPackageLoader(lua_State* L, lua_CFunction loader, int index);

TAVRIN_API lua_CFunction TavrinLuaGetErrorHandler(void);
TAVRIN_API void TavrinLuaSetErrorHandler(lua_CFunction handler);
TAVRIN_API int TavrinLuaDoCall(lua_State* L, int nargs, int nresults);
TAVRIN_API int TavrinLuaDoBuffer(lua_State* L, lua_CFunction loader, lua_CFunction pusher);
TAVRIN_API int TavrinLuaDoFile(lua_State* L, const char* path, int nargs, int clear);
TAVRIN_API int TavrinLuaPushModule(lua_State* L, const char* name);

/* Logging through the engine console. The position of the calling Lua
 * function ("chunk:line: ") follows the prefix; the format ends its own line. */
TAVRIN_API void TavrinLuaLog(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
TAVRIN_API void TavrinLuaLogV(lua_State* L, const char* format, va_list arguments);
TAVRIN_API void TavrinLuaLogPrefix(lua_State* L, const char* prefix, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
TAVRIN_API void TavrinLuaLogPrefixV(lua_State* L, const char* prefix, const char* format, va_list arguments);
/* "WARNING: " and "ERROR: " reports; neither raises a Lua error. */
TAVRIN_API void TavrinLuaWarning(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
TAVRIN_API void TavrinLuaError(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* Writes the value at index as the JSON member `"name": value` at
 * buffer + position, which has room for size bytes (terminator included).
 * A member that does not fit is not written; the text is always terminated
 * and always valid JSON. Returns the number of characters written. */
TAVRIN_API int TavrinLuaPropertyToJSON(lua_State* L, int index, const char* name, char* buffer, int size,
                                       int position);

TAVRIN_EXTERN_C_END

#endif /* TavrinLua_H */

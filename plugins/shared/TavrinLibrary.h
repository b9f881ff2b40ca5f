/* Plug-in libraries on the engine's Lua class system ("TavrinLibrary",
 * "TavrinPrototype", "TavrinProvider"), providers, calls into libraries from C,
 * the names of common event fields, logging without a Lua state and the
 * engine's build string. */
#ifndef TavrinLibrary_H
#define TavrinLibrary_H

#include "TavrinMacros.h"

#include "lua.h"
#include "lauxlib.h"

#include <stdarg.h>

TAVRIN_EXTERN_C_BEGIN

/* Enters the openers of the class-system modules in package.preload. */
TAVRIN_API int TavrinLibraryInitialize(lua_State* L);
TAVRIN_API const char* TavrinLibraryClassName(void);

/* Pushes a new library instance {name, publisherId, version, revision} with
 * the functions registered in it (each with upvalue as a light-userdata
 * upvalue when it is not null). Returns 1. */
TAVRIN_API int TavrinLibraryNew(lua_State* L, const char* name, const char* publisherId, int version, int revision,
                                const luaL_Reg functions[], void* upvalue);
/* Calls factory, which returns the library; registers the functions in it.
 * Returns 1 with the library on the top, or 0 with the stack as it was. */
TAVRIN_API int TavrinLibraryNewWithFactory(lua_State* L, lua_CFunction factory, const luaL_Reg functions[],
                                           void* upvalue);
/* The extension function is on the top (always popped). Keys the library at
 * libraryIndex lacks are first offered to function(library, key). */
TAVRIN_API void TavrinLibrarySetExtension(lua_State* L, int libraryIndex);
TAVRIN_API void TavrinLibraryPushProperty(lua_State* L, const char* libraryName, const char* propertyName);

/* Argument format: "b" boolean (int), "d" integer (int), "f" number (double),
 * "l" light userdata, "p"/"t" copy of a stack value (int index), "s" string;
 * after ">" one letter per result. Returns the number of results left on the
 * stack (0 when nothing was called or the call failed). */
TAVRIN_API int TavrinLibraryCallFunction(lua_State* L, const char* libraryName, const char* functionName,
                                         const char* format, ...);
TAVRIN_API int TavrinLibraryCallFunctionV(lua_State* L, const char* libraryName, const char* functionName,
                                          const char* format, va_list arguments);
TAVRIN_API int TavrinLibraryCallMethod(lua_State* L, const char* libraryName, const char* methodName,
                                       const char* format, ...);
TAVRIN_API int TavrinLibraryCallMethodV(lua_State* L, const char* libraryName, const char* methodName,
                                        const char* format, va_list arguments);

/* package.preload["TavrinProvider.<libraryName>"] creates the provider class. */
TAVRIN_API void TavrinLibraryProviderDefine(lua_State* L, const char* libraryName);
/* Pushes a new provider {name, publisherId} of the library's provider class;
 * 1 on success, 0 (stack unchanged) on failure. */
TAVRIN_API int TavrinLibraryProviderNew(lua_State* L, const char* libraryName, const char* providerName,
                                        const char* publisherId);

TAVRIN_API const char* TavrinEventNameKey(void);
TAVRIN_API const char* TavrinEventProviderKey(void);
TAVRIN_API const char* TavrinEventPhaseKey(void);
TAVRIN_API const char* TavrinEventTypeKey(void);
TAVRIN_API const char* TavrinEventResponseKey(void);
TAVRIN_API const char* TavrinEventIsErrorKey(void);
TAVRIN_API const char* TavrinEventErrorCodeKey(void);
TAVRIN_API const char* TavrinEventDataKey(void);
TAVRIN_API const char* TavrinEventAdsRequestName(void);
TAVRIN_API const char* TavrinEventGameNetworkName(void);
TAVRIN_API const char* TavrinEventPopupName(void);

TAVRIN_API int TavrinLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
TAVRIN_API int TavrinLogV(const char* format, va_list arguments);

TAVRIN_API const char* TavrinVersionBuildString(void);

TAVRIN_EXTERN_C_END

#endif /* TavrinLibrary_H */

// Plug-in libraries and providers on the embedded Lua class system, calls into
// libraries from C, event-field names, logging and the build string.
#include "TavrinLibrary.h"
#include "TavrinThread.h"

#include "TavrinLua.h"

#include "Vex_Console.h"
#include "Vex_EmbeddedModules.h"
#include "Vex_Lua.h"

#include <cstdio>
#include <string>

namespace {

// Builds plug-in libraries and providers as instances of Lua classes held in embedded modules, and
// lets C code call into such libraries. TavrinLibraryInitialize registers the loaders of those
// modules, which the other functions then fetch by name. A provider class must be defined for a
// library before TavrinLibraryProviderNew can make instances of it. Much of the code is stack
// bookkeeping: most functions note the height on entry and return to it on failure, so callers can
// rely on the number of values reported.
const char kLibraryClassName[] = "TavrinLibrary";
const char kPrototypeModuleName[] = "TavrinPrototype";
const char kProviderModuleName[] = "TavrinProvider";

// A stack index that stays valid while values are pushed (pseudo-indices
// such as the registry or the globals are kept as they are).
int AbsoluteIndex(lua_State* L, int index)
{
    // With five values on the stack, -1 becomes 5 and -2 becomes 4. Indices at or below
    // LUA_REGISTRYINDEX are pseudo-indices and pass through, as do positive ones.
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

// package.preload opener of an embedded class-system module; upvalue 1 is its
// chunk loader.
int OpenClassModule(lua_State* L)
{
    lua_CFunction loader = lua_tocfunction(L, lua_upvalueindex(1));
    return Vex::Lua::OpenModule(L, loader);
}

void RegisterFunctions(lua_State* L, const luaL_Reg functions[], void* upvalue)
{
    // The library is on the top.
    if (!functions) {
        return;
    }
    int nup = 0;
    if (upvalue) {
        // Every function of the library shares this one pointer as upvalue 1. Lua neither copies
        // nor frees what it points to, so it must outlive the library.
        lua_pushlightuserdata(L, upvalue);
        nup = 1;
    }
    // With a null name, luaL_openlib adds the functions to the table on the top, and it pops the
    // upvalue when done.
    luaL_openlib(L, nullptr, functions, nup);
}

// Looks up value.instanceOf without letting an __index error escape.
int LookUpInstanceOf(lua_State* L)
{
    lua_getfield(L, 1, "instanceOf");
    return 1;
}

// True when the value at index answers instanceOf(TavrinLibrary) with true.
// The stack is unchanged.
bool IsLibraryInstance(lua_State* L, int index)
{
    // Made absolute first, because the pushes below would shift what a negative index refers to.
    index = AbsoluteIndex(L, index);
    if (!lua_istable(L, index)) {
        return false;
    }
    const int top = lua_gettop(L);
    bool result = false;
    lua_pushcfunction(L, LookUpInstanceOf);
    lua_pushvalue(L, index);
    // The lookup runs in a protected call, so a failing __index makes the answer false and does
    // not raise an error in the caller.
    if (lua_pcall(L, 1, 1, 0) == 0 && lua_isfunction(L, -1)) {
        // The stack now holds the function, the value as self and, after the next push, the class:
        // the two arguments of DoCall.
        lua_pushvalue(L, index);
        if (Vex::Lua::PushModule(L, kLibraryClassName)) {
            if (Vex::Lua::DoCall(L, 2, 1) == 0) {
                result = lua_toboolean(L, -1) != 0;
            }
        }
    }
    lua_settop(L, top);
    return result;
}

// Calls the function or method on the top through Vex::Lua::CallMethod and
// answers how many results it left; on failure the stack goes back to top.
int CallAndBalance(lua_State* L, int top, const char* format, va_list arguments, const char* methodName)
{
    // top is the height before the callee was pushed. With top 3 and two requested results, the
    // height must be exactly 5 for them to be kept. A call that asks for no results also answers
    // 0, so 0 alone does not tell failure from success.
    const int requested = Vex::Lua::CallMethod(L, format, arguments, methodName);
    if (requested > 0 && lua_gettop(L) == top + requested) {
        return requested;
    }
    lua_settop(L, top);
    return 0;
}

// The loader that TavrinLibraryProviderDefine enters; upvalue 1 is the module name.
int DefineProviderClass(lua_State* L)
{
    const char* moduleName = lua_tostring(L, lua_upvalueindex(1));
    const int top = lua_gettop(L);
    if (Vex::Lua::PushModule(L, kProviderModuleName)) {
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "newClass");
            // Moves newClass below the module, so that the module becomes its first argument and
            // the name pushed next its second.
            lua_insert(L, -2);
            lua_pushstring(L, moduleName);
            // A nil result counts as failure even though the call itself succeeded.
            if (Vex::Lua::DoCall(L, 2, 1) == 0 && !lua_isnil(L, -1)) {
                return 1;
            }
        }
    }
    lua_settop(L, top);
    Vex_Printf("ERROR: Could not define a new provider class (%s).\n", moduleName ? moduleName : "(null)");
    return 0;
}

} // namespace

// ----------------------------------------------------------------------------
// Libraries

int TavrinLibraryInitialize(lua_State* L)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    Vex::Lua::StackGuard guard(L, "TavrinLibraryInitialize");
    static const char* const kModules[] = {kPrototypeModuleName, kLibraryClassName, kProviderModuleName};
    for (const char* name : kModules) {
        lua_CFunction loader = Vex::GetEmbeddedModuleLoader(name);
        // A name without an embedded loader is passed over, and the others are still registered.
        if (!loader) {
            continue;
        }
        // The loader becomes upvalue 1 of OpenClassModule, which runs it when the module is first
        // asked for.
        lua_pushcfunction(L, loader);
        Vex::Lua::RegisterModuleLoader(L, name, OpenClassModule, 1);
    }
    return 0;
}

const char* TavrinLibraryClassName(void)
{
    return kLibraryClassName;
}

int TavrinLibraryNew(lua_State* L, const char* name, const char* publisherId, int version, int revision,
                     const luaL_Reg functions[], void* upvalue)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    // A missing name or publisherId is logged but does not stop the creation; the field is simply
    // absent. The caller gets one table either way.
    lua_createtable(L, 0, 4);
    RegisterFunctions(L, functions, upvalue);
    if (name) {
        lua_pushstring(L, name);
        lua_setfield(L, -2, "name");
    } else {
        Vex_Printf("ERROR: %s must have a 'name' parameter.\n", "TavrinLibraryNew");
    }
    if (publisherId) {
        lua_pushstring(L, publisherId);
        lua_setfield(L, -2, "publisherId");
    } else {
        Vex_Printf("ERROR: %s must have a 'publisherId' parameter.\n", "TavrinLibraryNew");
    }
    lua_pushinteger(L, version);
    lua_setfield(L, -2, "version");
    lua_pushinteger(L, revision);
    lua_setfield(L, -2, "revision");

    // TavrinLibrary.new(TavrinLibrary, table) turns the table into an instance.
    const int tableIndex = lua_gettop(L);
    if (Vex::Lua::PushModule(L, kLibraryClassName)) {
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "new");
            lua_insert(L, -2);
            lua_pushvalue(L, tableIndex);
            if (Vex::Lua::DoCall(L, 2, 1) == 0 && lua_istable(L, -1)) {
                // Puts the instance into the plain table's slot, so the settop below leaves
                // exactly one value whether or not the class could be used.
                lua_replace(L, tableIndex);
            }
        }
    }
    // Whatever went wrong, the plain table stays.
    lua_settop(L, tableIndex);
    return 1;
}

int TavrinLibraryNewWithFactory(lua_State* L, lua_CFunction factory, const luaL_Reg functions[], void* upvalue)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    if (!factory) {
        return 0;
    }
    const int top = lua_gettop(L);
    // The factory is called directly and not through Lua, so it works on the caller's own stack
    // and sees the caller's arguments.
    const int count = factory(L);
    // Both the reported count and the real stack height are tested, since a factory could claim a
    // result that it never pushed.
    if (count < 1 || lua_gettop(L) < top + 1) {
        lua_settop(L, top);
        return 0;
    }
    // A factory returns the library; any further values are dropped.
    lua_settop(L, top + 1);
    // Only instances of the library class are accepted. The functions are added after this test,
    // so a refused value is not altered.
    if (!IsLibraryInstance(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    RegisterFunctions(L, functions, upvalue);
    return 1;
}

void TavrinLibrarySetExtension(lua_State* L, int libraryIndex)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    // Resolved before anything is pushed. The extension function is expected on the top of the
    // stack, and the library anywhere else.
    libraryIndex = AbsoluteIndex(L, libraryIndex);
    const int functionIndex = lua_gettop(L);
    if (lua_isfunction(L, functionIndex) && libraryIndex != functionIndex && IsLibraryInstance(L, libraryIndex)) {
        lua_getfield(L, libraryIndex, "setExtension");
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, libraryIndex);
            lua_pushvalue(L, functionIndex);
            Vex::Lua::DoCall(L, 2, 0);
        }
    }
    // Removes the function along with everything above it, so one value is consumed whether or not
    // the extension was set.
    lua_settop(L, functionIndex - 1);
}

void TavrinLibraryPushProperty(lua_State* L, const char* libraryName, const char* propertyName)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    if (!libraryName || !propertyName || !Vex::Lua::PushModule(L, libraryName)) {
        // Exactly one value is pushed on this path too, so callers can pop one without testing for
        // failure.
        lua_pushnil(L);
        return;
    }
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, propertyName);
    } else {
        lua_pushnil(L);
    }
    // Takes the module out from under the property and leaves the property alone on the top.
    lua_remove(L, -2);
}

int TavrinLibraryCallFunctionV(lua_State* L, const char* libraryName, const char* functionName, const char* format,
                               va_list arguments)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    const int top = lua_gettop(L);
    if (!libraryName || !functionName || !Vex::Lua::PushModule(L, libraryName)) {
        return 0;
    }
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    lua_getfield(L, -1, functionName);
    // Drops the module, as a plain function gets no self argument; the null method name below says
    // the same to CallMethod.
    lua_remove(L, -2);
    return CallAndBalance(L, top, format, arguments, nullptr);
}

int TavrinLibraryCallFunction(lua_State* L, const char* libraryName, const char* functionName, const char* format, ...)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    va_list arguments;
    va_start(arguments, format);
    const int result = TavrinLibraryCallFunctionV(L, libraryName, functionName, format, arguments);
    va_end(arguments);
    return result;
}

int TavrinLibraryCallMethodV(lua_State* L, const char* libraryName, const char* methodName, const char* format,
                             va_list arguments)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    const int top = lua_gettop(L);
    if (!libraryName || !methodName || !Vex::Lua::PushModule(L, libraryName)) {
        return 0;
    }
    // Here the module stays on the top as the object, and CallMethod is given the method's name to
    // look up on it.
    return CallAndBalance(L, top, format, arguments, methodName);
}

int TavrinLibraryCallMethod(lua_State* L, const char* libraryName, const char* methodName, const char* format, ...)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    va_list arguments;
    va_start(arguments, format);
    const int result = TavrinLibraryCallMethodV(L, libraryName, methodName, format, arguments);
    va_end(arguments);
    return result;
}

// ----------------------------------------------------------------------------
// Providers

void TavrinLibraryProviderDefine(lua_State* L, const char* libraryName)
{
    TAVRIN_REFUSE_OFF_THREAD(L, );
    if (!libraryName) {
        return;
    }
    Vex::Lua::StackGuard guard(L, "TavrinLibraryProviderDefine");
    // The prefix with its dot takes 15 characters and the NUL one, which leaves room for library
    // names of up to 240 characters.
    char moduleName[256];
    std::snprintf(moduleName, sizeof moduleName, "%s.%s", kProviderModuleName, libraryName);
    // The name becomes upvalue 1 of DefineProviderClass. The class is therefore built when the
    // module is first loaded, not here.
    lua_pushstring(L, moduleName);
    Vex::Lua::RegisterModuleLoader(L, moduleName, DefineProviderClass, 1);
}

int TavrinLibraryProviderNew(lua_State* L, const char* libraryName, const char* providerName, const char* publisherId)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    const int top = lua_gettop(L);
    // A null library name is replaced before it reaches std::string, which must not be built from
    // null; the test below then refuses it.
    const std::string moduleName = std::string(kProviderModuleName) + "." + (libraryName ? libraryName : "");
    const char* name = providerName ? providerName : "(null)";
    const char* publisher = publisherId ? publisherId : "(null)";
    const char* library = libraryName ? libraryName : "(null)";
    if (!libraryName || !Vex::Lua::PushModule(L, moduleName.c_str()) || !lua_istable(L, -1)) {
        lua_settop(L, top);
        Vex_Printf("ERROR: Could not create a new provider {name=%s, publisherId=%s} for library (%s). The base "
                   "provider module does not exist.\n",
                   name, publisher, library);
        return 0;
    }
    lua_getfield(L, -1, "new");
    // Puts "new" below the class, so the class is its first argument and the table created next
    // its second.
    lua_insert(L, -2);
    lua_createtable(L, 0, 2);
    if (providerName) {
        lua_pushstring(L, providerName);
        lua_setfield(L, -2, "name");
    }
    if (publisherId) {
        lua_pushstring(L, publisherId);
        lua_setfield(L, -2, "publisherId");
    }
    // A constructor that returns nil is treated like one that failed: the stack goes back to its
    // height on entry and the answer is 0.
    if (Vex::Lua::DoCall(L, 2, 1) != 0 || lua_isnil(L, -1)) {
        lua_settop(L, top);
        Vex_Printf("ERROR: Could not create a new provider {name=%s, publisherId=%s} for library (%s). There was an "
                   "error with the base provider.\n",
                   name, publisher, library);
        return 0;
    }
    return 1;
}

// ----------------------------------------------------------------------------
// Event keys and names

const char* TavrinEventNameKey(void) { return "name"; }
// These functions return string literals, so the pointers stay valid for good and must not be
// freed.
const char* TavrinEventProviderKey(void) { return "provider"; }
const char* TavrinEventPhaseKey(void) { return "phase"; }
const char* TavrinEventTypeKey(void) { return "type"; }
const char* TavrinEventResponseKey(void) { return "response"; }
const char* TavrinEventIsErrorKey(void) { return "isError"; }
const char* TavrinEventErrorCodeKey(void) { return "errorCode"; }
const char* TavrinEventDataKey(void) { return "data"; }
const char* TavrinEventAdsRequestName(void) { return "adsRequest"; }
const char* TavrinEventGameNetworkName(void) { return "gameNetwork"; }
const char* TavrinEventPopupName(void) { return "popup"; }

// ----------------------------------------------------------------------------
// Logging and version

int TavrinLogV(const char* format, va_list arguments)
{
    // A null format is replaced by an empty one, which prints nothing and reads none of the
    // arguments.
    return Vex_VPrintf(format ? format : "", arguments);
}

int TavrinLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = TavrinLogV(format, arguments);
    va_end(arguments);
    return result;
}

const char* TavrinVersionBuildString(void)
{
    return "2024.3709";
}

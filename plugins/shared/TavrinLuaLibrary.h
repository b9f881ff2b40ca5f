// Base class of native plug-in libraries: builds the library table (from a
// factory or from its metadata and functions), answers keys the table lacks,
// and lives in the Lua registry until the state closes.
#ifndef TavrinLuaLibrary_H
#define TavrinLuaLibrary_H

#include "lua.h"
#include "lauxlib.h"

// The publisher id of libraries that have no metadata of their own.
#ifndef TAVRIN_DEFAULT_PUBLISHER_ID
#define TAVRIN_DEFAULT_PUBLISHER_ID "org.playshell"
#endif

namespace Tavrin {

// Owned copies of a library's name and publisher id, with its version numbers.
class LuaLibraryMetadata {
public:
    LuaLibraryMetadata(const char* name, const char* publisherId, int version, int revision);
    ~LuaLibraryMetadata();

    LuaLibraryMetadata(const LuaLibraryMetadata&) = delete;
    LuaLibraryMetadata& operator=(const LuaLibraryMetadata&) = delete;

    const char* GetName() const { return fName; }
    const char* GetPublisherId() const { return fPublisherId; }
    int GetVersion() const { return fVersion; }
    int GetRevision() const { return fRevision; }

private:
    char* fName;
    char* fPublisherId;
    int fVersion;
    int fRevision;
};

class LuaLibrary {
public:
    // Registry name of the metatable whose __gc deletes an anchored library.
    static const char kMetatableName[];

public:
    LuaLibrary();
    virtual ~LuaLibrary();

    LuaLibrary(const LuaLibrary&) = delete;
    LuaLibrary& operator=(const LuaLibrary&) = delete;

    // Called before Open with the plug-in context; false stops the opening.
    virtual bool Initialize(lua_State* L, void* context);

    virtual const char* GetName() const;
    virtual const char* GetPublisherId() const;
    virtual int GetVersion() const;
    virtual int GetRevision() const;

    // Reads of keys the library table lacks: the table is at 1, the key at 2.
    // Returns the number of values pushed.
    virtual int ValueForKey(lua_State* L);

    // Optional builder of the library table (e.g. the opener of a Lua chunk).
    virtual lua_CFunction GetFactory() const;
    // Optional functions registered in the table, with this object as upvalue 1.
    virtual const luaL_Reg* GetFunctions() const;

    // Builds the library table; returns the number of values pushed (1), or 0.
    virtual int Open(lua_State* L);

    // The body of an entry point: Initialize, Open, and anchor this object in
    // the registry so that it lives (and is deleted) with the Lua state.
    int OpenWrapper(lua_State* L);

    // Registers the finalizer metatable (kMetatableName) and pops it.
    static void InitializeMetatable(lua_State* L);
    static int Finalizer(lua_State* L);
    // The extension installed by Open: ValueForKey of the library in upvalue 1.
    static int GetProperty(lua_State* L);
    // The library given to the library's functions as upvalue 1.
    static LuaLibrary* GetLibrary(lua_State* L);

    const LuaLibraryMetadata* GetMetadata() const { return fMetadata; }

private:
    LuaLibraryMetadata* fMetadata;
};

} // namespace Tavrin

#endif // TavrinLuaLibrary_H

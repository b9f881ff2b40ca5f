// The Lua "system" library: device and engine information, paths in the base
// directories and their constants, the clock, URLs, preferences, sensors and
// event sources, the idle timer, vibration, notifications, platform requests
// and input devices. It checks arguments, reports misuse in fixed words and
// forwards to the platform, its device services and the Runtime.
#pragma once

#include "Vex_MPlatform.h"

struct lua_State;

namespace Vex {

class LuaProxyVTable;
class String;

class LuaLibSystem {
public:
    static const char kName[];  // "system"

    // Registers the library and its constants, the "notification" and
    // "LuaLibSystem" metatables; leaves the stack as it was.
    static void Open(lua_State* L);

    // Directory constants are light userdata base + index (index 0..11).
    static const void* DirectoryConstantBase();
    static void PushDirectory(lua_State* L, MPlatform::Directory directory);
    // The directory of the value at index: the offset of a light userdata of
    // the family, else defaultDirectory.
    static MPlatform::Directory ToDirectory(lua_State* L, int index, MPlatform::Directory defaultDirectory);
    static MPlatform::Directory ToDirectory(lua_State* L, int index);
    // Reads a file name (string or number) at index and an optional directory
    // constant after it, advancing index over what it read. Null (index
    // unchanged, directory resource) when there is no name.
    static const char* ToFileAndDirectory(lua_State* L, int& index, MPlatform::Directory& directory);
    // {filename = ..., baseDir = ..., type = ...}: resolves the path into result
    // and tells whether type is "image" (any case). False when the table is not
    // usable or nothing resolves.
    static bool PathForTable(lua_State* L, int index, String& result, bool* isImage = nullptr);

    // True when a file name stays inside its base directory: not absolute and
    // without a ".." component. Null (the directory itself) is inside.
    static bool IsContainedFileName(const char* filename);

    // The event-source kind of a name ("accelerometer" 1, ...), -1 when unknown.
    static int EventTypeForName(const char* name);

    // The property table behind system.orientation and system.launchOrientation.
    static const LuaProxyVTable& ConstantProperties();

    // Switches the physics world's listener flag (2, 4, 8 or 16) on or off for
    // system.beginListener / endListener of the collision kinds. Installed by
    // the physics layer; without it those calls do nothing.
    typedef void (*PhysicsListenerSwitch)(lua_State* L, U32 flag, bool on);
    static void SetPhysicsListenerSwitch(PhysicsListenerSwitch function);

    // The version and build that system.getInfo reports.
    static const char kVersion[];
    static const char kBuild[];
};

} // namespace Vex

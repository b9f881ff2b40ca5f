/*
 * Publishes the Lua table "system" and carries out its calls against the platform layer. Open
 * registers the function list, adds the directory constants as fields and attaches a metatable, so
 * that keys the table lacks are computed when they are read. Handlers find their targets through
 * the Lua state: LuaContext yields the platform or the Runtime, and the platform yields the
 * device, with null checks before use. Directories travel through scripts as light userdata whose
 * address encodes the enum value. Event names map through one table to device notifications or to
 * a physics callback, which has to be installed with SetPhysicsListenerSwitch before collision
 * names have an effect.
 */
#include "Vex_LuaLibSystem.h"
#include "Vex_PlatformStore.h"

#include "Vex_DeviceEvents.h"
#include "Vex_DeviceOrientation.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaProxy.h"
#include "Vex_LuaProxyVTable.h"
#include "Vex_MPlatformDevice.h"
#include "Vex_Preference.h"
#include "Vex_PreferenceValue.h"
#include "Vex_RenderWorker.h"
#include "Vex_Renderer.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDisplay.h"
#include "Vex_String.h"
#include "Vex_TextureFactory.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <GLES2/gl2.h>

#include <clocale>
#include <cstring>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vex {

// The global table name handed to luaL_register, and so the name scripts use.
const char LuaLibSystem::kName[] = "system";
const char LuaLibSystem::kVersion[] = "3.0.0";
const char LuaLibSystem::kBuild[] = "2024.3709";

namespace {

// Ties three places together: Open creates the metatable under this name, ScheduleNotification
// attaches it to the handle, and CancelNotification checks against it. They have to use the same
// string, or handles lose their finalizer and fail the type check.
const char kNotificationMetatable[] = "notification";
const char kSystemMetatable[] = "LuaLibSystem";

// The directory family: constant k is the address kDirectoryConstants + k.
const char kDirectoryConstants[MPlatform::kNumDirs] = {};

const char kCredits[] =
    "playshell runs on Lua 5.1, OpenGL ES 2.0, SDL2, OpenAL Soft, FreeType, libpng, libjpeg and OpenSSL.";
const char kCopyright[] = "Copyright (c) 2026 The playshell developers. All rights reserved.";

// Longest file name pathForFile accepts (127 bytes).
const size_t kMaxFileNameLength = 128;

// Null until SetPhysicsListenerSwitch is called, and collision names are silently ignored while it
// is. It is one variable for the whole process, so Lua states share the same callback.
LuaLibSystem::PhysicsListenerSwitch sPhysicsListenerSwitch = nullptr;

const MPlatform* PlatformOf(lua_State* L)
{
    return LuaContext::GetPlatform(L);
}

// Null when the state has no platform or the platform has no device. Callers need to test just
// this one result, not both steps.
MPlatformDevice* DeviceOf(lua_State* L)
{
    const MPlatform* platform = PlatformOf(L);
    return platform ? platform->GetDevice() : nullptr;
}

Vex_Allocator* AllocatorOf(lua_State* L)
{
    const MPlatform* platform = PlatformOf(L);
    return platform ? platform->GetAllocator() : nullptr;
}

// Tests the type before lua_tolstring, which would turn a number into a string in place. This
// order matters to the table loops below: converting a key in the middle of a traversal confuses
// lua_next. Numbers therefore count as not being strings here, unlike with lua_isstring.
bool IsNonEmptyString(lua_State* L, int index)
{
    size_t length = 0;
    return lua_type(L, index) == LUA_TSTRING && lua_tolstring(L, index, &length) && length > 0;
}

// True when a GL context is current (the GL strings and limits can be read).
bool HasCurrentGLContext()
{
    // The context is claimed before the query because glGetString answers for the context current
    // on the calling thread and gives null when there is none. Callers use that null to avoid
    // further GL queries.
    RenderWorker::ClaimContext();
    return glGetString(GL_VERSION) != nullptr;
}

// ----------------------------------------------------------------------------
// getInfo

int GetInfo(lua_State* L)
{
    // lua_isstring also accepts numbers, which lua_tostring then converts. A call such as
    // getInfo(5) therefore passes this test and searches for the key "5".
    if (!lua_isstring(L, 1)) {
        TavrinLuaError(L, "system.getInfo() takes a string as its first parameter");
        return 0;
    }
    const char* key = lua_tostring(L, 1);
    MPlatformDevice* device = DeviceOf(L);

    // Pairs a key with a const getter of the device, so that a new string property needs one more
    // table row and no extra branch. The table is walked with the ->* operator, after the device
    // has been tested for null.
    struct StringQuery {
        const char* key;
        const char* (MPlatformDevice::*get)() const;
    };
    static const StringQuery kDeviceStrings[] = {
        {"name", &MPlatformDevice::GetName},
        {"manufacturer", &MPlatformDevice::GetManufacturer},
        {"model", &MPlatformDevice::GetModel},
    };
    for (const StringQuery& q : kDeviceStrings) {
        if (std::strcmp(key, q.key) == 0) {
            lua_pushstring(L, device ? (device->*q.get)() : nullptr);
            return 1;
        }
    }

    struct IdentifierQuery {
        const char* key;
        MPlatformDevice::IdentifierType kind;
    };
    static const IdentifierQuery kIdentifiers[] = {
        {"deviceID", MPlatformDevice::kDeviceIdentifier},
        {"hardwareId", MPlatformDevice::kHardwareIdentifier},
        {"osId", MPlatformDevice::kOSIdentifier},
        {"macId", MPlatformDevice::kMacIdentifier},
        {"udid", MPlatformDevice::kUdidIdentifier},
        {"iosAdvertisingIdentifier", MPlatformDevice::kIOSAdvertisingIdentifier},
        {"iosIdentifierForVendor", MPlatformDevice::kIOSIdentifierForVendor},
    };
    for (const IdentifierQuery& q : kIdentifiers) {
        if (std::strcmp(key, q.key) == 0) {
            lua_pushstring(L, device ? device->GetUniqueIdentifier(q.kind) : nullptr);
            return 1;
        }
    }

    if (std::strcmp(key, "environment") == 0) {
        static const char* const kEnvironments[] = {"simulator", "device", "browser"};
        // The enum value is used as an index into the names: 0 gives "simulator", 1 "device" and 2
        // "browser". A missing device becomes -1, and the range test turns that, or a value above
        // 2, into nil. The order of the names has to follow the enum.
        const int environment = device ? (int)device->GetEnvironment() : -1;
        lua_pushstring(L, (environment >= 0 && environment <= 2) ? kEnvironments[environment] : nullptr);
        return 1;
    }

    static const StringQuery kPlatformStrings[] = {
        {"platformName", &MPlatformDevice::GetPlatformName},
        {"platform", &MPlatformDevice::GetPlatform},
        {"platformVersion", &MPlatformDevice::GetPlatformVersion},
        {"architectureInfo", &MPlatformDevice::GetArchitectureInfo},
    };
    for (const StringQuery& q : kPlatformStrings) {
        if (std::strcmp(key, q.key) == 0) {
            lua_pushstring(L, device ? (device->*q.get)() : nullptr);
            return 1;
        }
    }

    if (std::strcmp(key, "graphicsPipelineVersion") == 0) {
        lua_pushliteral(L, "2.0");
        return 1;
    }
    if (std::strcmp(key, "textureMemoryUsed") == 0) {
        // Bytes of the textures the game has made and not yet released.
        Runtime* runtime = LuaContext::GetRuntime(L);
        lua_pushinteger(L, runtime ? runtime->GetDisplay().GetTextureFactory().GetTextureMemory() : 0);
        return 1;
    }
    if (std::strcmp(key, "maxTextureSize") == 0) {
        // Without a current context the answer is 0 and the renderer is not asked, since GL limits
        // can't be read then.
        lua_pushinteger(L, HasCurrentGLContext() ? Renderer::GetMaxTextureSize() : 0);
        return 1;
    }
    if (std::strcmp(key, "supportsScreenCapture") == 0) {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (std::strcmp(key, "targetAppStore") == 0) {
        // The store provider's targeted store, or "none" without a provider.
        const MPlatform* platform = LuaContext::GetPlatform(L);
        LuaContext* context = LuaContext::GetContext(L);
        PlatformStoreProvider* provider =
            platform && context ? platform->GetStoreProvider(context->GetStateHolder()) : nullptr;
        // Two cases end in "none": no provider for this Lua state, and a provider that returns a
        // null name. Scripts thus get a string they can compare without testing for nil.
        const char* name = provider ? provider->GetTargetedStoreName() : nullptr;
        lua_pushstring(L, name ? name : "none");
        return 1;
    }
    if (std::strcmp(key, "version") == 0) {
        lua_pushstring(L, LuaLibSystem::kVersion);
        return 1;
    }
    if (std::strcmp(key, "build") == 0) {
        lua_pushstring(L, LuaLibSystem::kBuild);
        return 1;
    }
    if (std::strcmp(key, "credits") == 0) {
        lua_pushstring(L, kCredits);
        return 1;
    }
    if (std::strcmp(key, "copyright") == 0) {
        lua_pushstring(L, kCopyright);
        return 1;
    }
    // The prefix test spares other keys the five comparisons. Only these five names reach the
    // renderer; another key starting with "GL_" goes on to the platform like an unknown key. A
    // known name without a current context gives nil.
    if (std::strncmp(key, "GL_", 3) == 0 &&
        (std::strcmp(key, "GL_VENDOR") == 0 || std::strcmp(key, "GL_RENDERER") == 0 ||
         std::strcmp(key, "GL_VERSION") == 0 || std::strcmp(key, "GL_SHADING_LANGUAGE_VERSION") == 0 ||
         std::strcmp(key, "GL_EXTENSIONS") == 0)) {
        lua_pushstring(L, HasCurrentGLContext() ? Renderer::GetGlString(key) : nullptr);
        return 1;
    }
    if (std::strcmp(key, "gpuSupportsHighPrecisionFragmentShaders") == 0) {
        lua_pushboolean(L, HasCurrentGLContext() && Renderer::GetGpuSupportsHighPrecisionFragmentShaders());
        return 1;
    }
    if (std::strcmp(key, "maxVertexTextureUnits") == 0) {
        const S32 units = HasCurrentGLContext() ? Renderer::GetMaxVertexTextureUnits() : 0;
        lua_pushnumber(L, units > 2 ? 2 : 0);
        return 1;
    }

    const MPlatform* platform = PlatformOf(L);
    // The return value is the number of Lua results, so the platform decides whether an unknown
    // key yields a value. Without a platform the function returns nothing.
    return platform ? platform->PushSystemInfo(L, key) : 0;
}

// ----------------------------------------------------------------------------
// Paths

int PathForFile(lua_State* L)
{
    const char* filename = lua_tostring(L, 1);
    // The limit includes the terminating zero: 127 bytes pass, 128 do not. A name that is too long
    // returns no value at all, whereas a name rejected below returns an explicit nil.
    if (filename && std::strlen(filename) >= kMaxFileNameLength) {
        return 0;
    }

    MPlatform::Directory directory = MPlatform::kResourceDir;
    if (!lua_isnoneornil(L, 2)) {
        // A wrong type causes a warning but not a failure: ToDirectory returns its default for
        // anything but light userdata, so the lookup goes on in the resource directory.
        if (lua_type(L, 2) != LUA_TLIGHTUSERDATA) {
            TavrinLuaWarning(L, "system.pathForFile: invalid base directory (expected constant got a %s)",
                             luaL_typename(L, 2));
        }
        directory = LuaLibSystem::ToDirectory(L, 2, MPlatform::kResourceDir);
    }
    // A true third argument asks the platform to test that the file exists; leaving it out counts
    // as false, because lua_toboolean treats an absent argument that way.
    const U32 flags = lua_toboolean(L, 3) ? MPlatform::kTestFileExists : MPlatform::kDefaultPathFlags;

    const MPlatform* platform = PlatformOf(L);
    // The containment check has to come before the platform call, since the platform receives the
    // name as it stands and joins it with the directory itself.
    if (!platform || !LuaLibSystem::IsContainedFileName(filename)) {
        lua_pushnil(L);
        return 1;
    }
    String path(AllocatorOf(L));
    platform->PathForFile(filename, directory, flags, path);
    lua_pushstring(L, path.GetString());
    return 1;
}

// Script form of PathForTable. It passes null for the image flag because scripts get just the
// path, and it returns no value when the table can't be resolved.
int PathForTableFunction(lua_State* L)
{
    String path(AllocatorOf(L));
    if (!LuaLibSystem::PathForTable(L, 1, path, nullptr)) {
        return 0;
    }
    lua_pushstring(L, path.GetString());
    return 1;
}

// ----------------------------------------------------------------------------
// Event sources

struct EventSourceName {
    const char* name;
    int kind;
};

// Maps script names to device event kinds. EventTypeForName scans it with a case-sensitive
// comparison, so "preCollision" matches and "precollision" does not. A new source needs a row here
// before listeners can be started for it by name.
const EventSourceName kEventSources[] = {
    {"orientation", MPlatformDevice::kOrientationEvent},
    {"accelerometer", MPlatformDevice::kAccelerometerEvent},
    {"gyroscope", MPlatformDevice::kGyroscopeEvent},
    {"location", MPlatformDevice::kLocationEvent},
    {"heading", MPlatformDevice::kHeadingEvent},
    {"multitouch", MPlatformDevice::kMultitouchEvent},
    {"collision", MPlatformDevice::kCollisionEvent},
    {"preCollision", MPlatformDevice::kPreCollisionEvent},
    {"postCollision", MPlatformDevice::kPostCollisionEvent},
    {"particleCollision", MPlatformDevice::kParticleCollisionEvent},
    {"key", MPlatformDevice::kKeyEvent},
    {"inputDeviceStatus", MPlatformDevice::kInputDeviceStatusEvent},
    {"mouse", MPlatformDevice::kMouseEvent},
};

// A range test, which relies on the collision kinds standing next to each other in the device
// enum, from kCollisionEvent to kParticleCollisionEvent. A kind inserted between them would be
// sent to the physics callback instead of the device.
bool IsPhysicsKind(int kind)
{
    return kind >= MPlatformDevice::kCollisionEvent && kind <= MPlatformDevice::kParticleCollisionEvent;
}

// The kind named by the last argument, -1 when there is none.
int KindOfLastArgument(lua_State* L)
{
    // Reading from the top of the stack makes leading arguments harmless, so
    // system.beginListener("key") and system:beginListener("key") give the same kind. The price is
    // that an extra trailing argument hides the name.
    const int top = lua_gettop(L);
    if (top < 1 || lua_type(L, top) != LUA_TSTRING) {
        return MPlatformDevice::kUnknownEvent;
    }
    return LuaLibSystem::EventTypeForName(lua_tostring(L, top));
}

// Common path of BeginListener and EndListener. Unknown names arrive as a negative kind and are
// dropped without a message, which has to happen before the kind is cast to an event type or used
// in a shift.
void SwitchListener(lua_State* L, int kind, bool on)
{
    if (kind < 0) {
        return;
    }
    if (IsPhysicsKind(kind)) {
        if (sPhysicsListenerSwitch) {
            // The callback takes a bit mask, not a kind. For "collision" the difference is 0, so
            // the mask is 1u << 1 = 2; the next kind in the enum gives 1u << 2 = 4. Bit 0 stays
            // unused, and the callback has to number its bits the same way.
            sPhysicsListenerSwitch(L, 1u << (kind - MPlatformDevice::kCollisionEvent + 1), on);
        }
        // Physics kinds stop here even when no callback is installed, so the device isn't asked to
        // start notifications for them.
        return;
    }
    if (MPlatformDevice* device = DeviceOf(L)) {
        if (on) {
            device->BeginNotifications((MPlatformDevice::EventType)kind);
        } else {
            device->EndNotifications((MPlatformDevice::EventType)kind);
        }
    }
}

int BeginListener(lua_State* L)
{
    SwitchListener(L, KindOfLastArgument(L), true);
    return 0;
}

int EndListener(lua_State* L)
{
    SwitchListener(L, KindOfLastArgument(L), false);
    return 0;
}

int HasEventSource(lua_State* L)
{
    const int kind = KindOfLastArgument(L);
    MPlatformDevice* device = DeviceOf(L);
    // The order of the tests matters: the kind is checked before it is cast, and the device before
    // it is called. An unknown name, a missing name and a missing device give false.
    lua_pushboolean(L, kind >= 0 && device && device->DoesNotify((MPlatformDevice::EventType)kind));
    return 1;
}

// Looks at the last argument for the same reason as KindOfLastArgument. Names other than the one
// known feature give kUnknownFeature, which Activate and Deactivate still pass to the device; its
// refusal leads them to treat the name as an event source.
MPlatformDevice::Feature FeatureOfLastArgument(lua_State* L)
{
    const int top = lua_gettop(L);
    if (top >= 1 && lua_type(L, top) == LUA_TSTRING &&
        std::strcmp(lua_tostring(L, top), "controllerUserInteraction") == 0) {
        return MPlatformDevice::kControllerUserInteraction;
    }
    return MPlatformDevice::kUnknownFeature;
}

// Tries the name as a device feature first. When the device declines or is missing, the same
// arguments go to BeginListener, so activate("multitouch") can act like
// beginListener("multitouch"). The Lua stack must still be untouched at that point, because
// BeginListener reads the last argument again.
int Activate(lua_State* L)
{
    MPlatformDevice* device = DeviceOf(L);
    if (device && device->Activate(FeatureOfLastArgument(L))) {
        return 0;
    }
    return BeginListener(L);
}

// Mirror of Activate: the feature is tried first, then the event source through EndListener. Both
// must keep the same order, so that a name is switched off by the same route that switched it on.
int Deactivate(lua_State* L)
{
    MPlatformDevice* device = DeviceOf(L);
    if (device && device->Deactivate(FeatureOfLastArgument(L))) {
        return 0;
    }
    return EndListener(L);
}

// ----------------------------------------------------------------------------
// Clock, URLs, idle timer, vibration

int GetTimer(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    lua_pushnumber(L, runtime ? runtime->GetElapsedMS() : 0.0);
    return 1;
}

// Pushes a boolean in each case. A wrong type, an empty string and a failed attempt are warned
// about separately; a missing platform counts as a failed attempt.
int OpenURL(lua_State* L)
{
    if (!lua_isstring(L, 1)) {
        TavrinLuaWarning(L, "system.openURL() expects a string URL as argument #1 (got %s)", luaL_typename(L, 1));
        lua_pushboolean(L, 0);
        return 1;
    }
    const char* url = lua_tostring(L, 1);
    if (!*url) {
        TavrinLuaWarning(L, "system.openURL() called with empty URL");
        lua_pushboolean(L, 0);
        return 1;
    }
    const MPlatform* platform = PlatformOf(L);
    const bool opened = platform && platform->OpenURL(url);
    if (!opened) {
        TavrinLuaWarning(L, "system.openURL() failed to open URL: %s", url);
    }
    lua_pushboolean(L, opened);
    return 1;
}

int CanOpenURL(lua_State* L)
{
    if (!lua_isstring(L, 1)) {
        TavrinLuaWarning(L, "system.canOpenURL() expects a string URL as argument #1 (got %s)",
                         luaL_typename(L, 1));
        lua_pushnil(L);
        return 1;
    }
    const char* url = lua_tostring(L, 1);
    if (!*url) {
        TavrinLuaWarning(L, "system.canOpenURL() called with empty URL");
        lua_pushnil(L);
        return 1;
    }
    const MPlatform* platform = PlatformOf(L);
    // The platform answers with three states, and a missing platform counts as the unknown one.
    // For example -1 becomes nil (can't tell), 0 becomes false and 1 becomes true. Scripts that
    // test just for truth treat nil and false alike.
    const int answer = platform ? platform->CanOpenURL(url) : -1;
    if (answer < 0) {
        lua_pushnil(L);
    } else {
        lua_pushboolean(L, answer != 0);
    }
    return 1;
}

int Vibrate(lua_State* L)
{
    // Uses lua_type and not lua_isstring, so numbers are not converted into names. Arguments that
    // are absent or of another type reach the device as null.
    const char* type = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    const char* style = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (MPlatformDevice* device = DeviceOf(L)) {
        device->Vibrate(type, style);
    }
    return 0;
}

int SetIdleTimer(lua_State* L)
{
    if (const MPlatform* platform = PlatformOf(L)) {
        platform->SetIdleTimer(lua_toboolean(L, 1) != 0);
    }
    return 0;
}

int GetIdleTimer(lua_State* L)
{
    const MPlatform* platform = PlatformOf(L);
    // Without a platform the idle timer is reported as on.
    lua_pushboolean(L, platform ? platform->GetIdleTimer() : 1);
    return 1;
}

// ----------------------------------------------------------------------------
// Preferences

enum ValueTypeName { kBooleanName, kNumberName, kStringName };

// The read-only system categories and the locale query of their keys.
bool GetSystemQuery(const char* category, const char* key, MPlatform::Category& query)
{
    if (std::strcmp(category, "locale") == 0) {
        if (std::strcmp(key, "identifier") == 0) {
            query = MPlatform::kLocaleIdentifier;
            return true;
        }
        if (std::strcmp(key, "language") == 0) {
            query = MPlatform::kLocaleLanguage;
            return true;
        }
        if (std::strcmp(key, "country") == 0) {
            query = MPlatform::kLocaleCountry;
            return true;
        }
    } else if (std::strcmp(category, "ui") == 0) {
        if (std::strcmp(key, "language") == 0) {
            query = MPlatform::kUILanguage;
            return true;
        }
    }
    return false;
}

bool IsReadOnlyCategory(const char* category)
{
    return std::strcmp(category, "locale") == 0 || std::strcmp(category, "ui") == 0;
}

// Numbers in the C library's current numeric locale when it has one that C++
// knows, else in the classic locale.
ValueResult<PreferenceValue::SharedStringPtr> ToLocaleString(const PreferenceValue& value)
{
    // A null second argument makes setlocale a pure query: it returns the current name and changes
    // nothing.
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    if (name && *name) {
        try {
            // The constructor throws std::runtime_error when the C++ library doesn't know the
            // name. The catch keeps the exception from unwinding through the Lua call that led
            // here, and the plain conversion after the block is used instead.
            const std::locale locale(name);
            return value.ToString(locale);
        } catch (const std::runtime_error&) {
            // Unknown to the C++ library: fall through to the plain form.
        }
    }
    return value.ToString();
}

// Expects a value that GetPreference has already converted to a string, a boolean or a double,
// which is why the results are read without testing for failure. The default branch pushes other
// types as a double, the usual Lua 5.1 number type.
void PushPreferenceValue(lua_State* L, const PreferenceValue& value)
{
    switch (value.GetType()) {
    case PreferenceValue::kTypeBoolean:
        lua_pushboolean(L, value.ToBoolean().GetValue());
        break;
    case PreferenceValue::kTypeString: {
        const PreferenceValue::SharedStringPtr text = value.ToString().GetValue();
        if (text.NotNull()) {
            // The size is passed explicitly, so a string holding zero bytes reaches Lua whole. A
            // null shared pointer has no data to read and becomes an empty string.
            lua_pushlstring(L, text->data(), text->size());
        } else {
            lua_pushliteral(L, "");
        }
        break;
    }
    default:
        lua_pushnumber(L, value.ToDouble().GetValue());
        break;
    }
}

// Works in three stages: check the arguments, read the value from a system query or the stored
// preferences, then convert it to the requested type. Failures push nil, so scripts see one result
// whatever went wrong.
int GetPreference(lua_State* L)
{
    static const char kFunction[] = "system.getPreference()";
    if (!IsNonEmptyString(L, 1)) {
        TavrinLuaError(L, "%s - category name argument must be set to a non-empty string", kFunction);
        lua_pushnil(L);
        return 1;
    }
    if (!IsNonEmptyString(L, 2)) {
        TavrinLuaError(L, "%s - key name argument must be set to a non-empty string", kFunction);
        lua_pushnil(L);
        return 1;
    }
    const char* category = lua_tostring(L, 1);
    const char* key = lua_tostring(L, 2);

    // A missing or nil third argument keeps this default, so a stored number 5 comes back as a
    // string unless "number" is asked for. An unrecognised type name is rejected before the
    // platform is read.
    ValueTypeName typeName = kStringName;
    if (lua_type(L, 3) == LUA_TSTRING) {
        const char* name = lua_tostring(L, 3);
        if (std::strcmp(name, "boolean") == 0) {
            typeName = kBooleanName;
        } else if (std::strcmp(name, "number") == 0) {
            typeName = kNumberName;
        } else if (std::strcmp(name, "string") == 0) {
            typeName = kStringName;
        } else {
            TavrinLuaError(L, "%s argument 3 was set to unknown/unsupported value type name '%s'.", kFunction, name);
            lua_pushnil(L);
            return 1;
        }
    } else if (!lua_isnoneornil(L, 3)) {
        TavrinLuaError(L, "%s argument 3 must be set to a string", kFunction);
        lua_pushnil(L);
        return 1;
    }

    const MPlatform* platform = PlatformOf(L);
    if (!platform) {
        lua_pushnil(L);
        return 1;
    }

    PreferenceValue value;
    MPlatform::Category query;
    if (GetSystemQuery(category, key, query)) {
        String text(platform->GetAllocator());
        platform->GetPreference(query, &text);
        // The system query has no failure result of its own; an empty text is taken as "not
        // available" and becomes nil.
        if (Vex_StringIsEmpty(text.GetString())) {
            lua_pushnil(L);
            return 1;
        }
        value = PreferenceValue(text.GetString());
    } else {
        const PreferenceReadResult result = platform->GetPreference(category, key);
        if (result.HasFailed()) {
            // A preference that doesn't exist is an ordinary outcome and gives nil quietly. Other
            // failures, such as a store that can't be read, are reported as errors before the nil.
            if (!result.IsNotFound()) {
                TavrinLuaError(L, "%s - %s", kFunction, result.GetMessage());
            }
            lua_pushnil(L);
            return 1;
        }
        value = result.GetValue();
    }

    if (typeName == kStringName) {
        // Text that is already a string is pushed unchanged. Only the other types go through the
        // locale conversion, which may fail and has its own error path.
        if (value.GetType() != PreferenceValue::kTypeString) {
            const ValueResult<PreferenceValue::SharedStringPtr> text = ToLocaleString(value);
            if (text.HasFailed()) {
                TavrinLuaError(L, "%s - %s", kFunction, text.GetMessage());
                lua_pushnil(L);
                return 1;
            }
            value = PreferenceValue(text.GetValue());
        }
    } else {
        const PreferenceValue::Type type =
            typeName == kBooleanName ? PreferenceValue::kTypeBoolean : PreferenceValue::kTypeFloatDouble;
        // Conversion to a boolean or number can fail, for instance when the stored text doesn't
        // have that form. The result has to be tested before GetValue is used.
        const ValueResult<PreferenceValue> converted = value.ToValueType(type);
        if (converted.HasFailed()) {
            TavrinLuaError(L, "%s - %s", kFunction, converted.GetMessage());
            lua_pushnil(L);
            return 1;
        }
        value = converted.GetValue();
    }
    PushPreferenceValue(L, value);
    return 1;
}

// Reports the platform's answer to a write or a deletion; returns whether it succeeded.
bool ReportResult(lua_State* L, const char* function, const OperationResult& result)
{
    if (result.HasFailed()) {
        TavrinLuaError(L, "%s - %s", function, result.GetMessage());
        return false;
    }
    // A successful operation may still carry a message. It is shown as a warning and doesn't
    // change the result.
    if (result.HasMessage()) {
        TavrinLuaWarning(L, "%s - %s", function, result.GetMessage());
    }
    return true;
}

// The category checks shared by setPreferences and deletePreferences.
bool CheckWritableCategory(lua_State* L, const char* function, const char* readOnlyFormat)
{
    if (!IsNonEmptyString(L, 1)) {
        TavrinLuaError(L, "%s - category name argument must be set to a non-empty string", function);
        return false;
    }
    const char* category = lua_tostring(L, 1);
    if (IsReadOnlyCategory(category)) {
        TavrinLuaError(L, readOnlyFormat, function, category);
        return false;
    }
    return true;
}

int SetPreferences(lua_State* L)
{
    static const char kFunction[] = "system.setPreferences()";
    if (!CheckWritableCategory(L, kFunction, "%s - Cannot write to category \"%s\". It is read-only.")) {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (!lua_istable(L, 2)) {
        TavrinLuaError(L, "%s argument 2 must be set to a preference table", kFunction);
        lua_pushboolean(L, 0);
        return 1;
    }

    PreferenceCollection collection;
    lua_pushnil(L);
    // lua_next needs the previous key on top of the stack. Each round therefore pops the value
    // alone, and the final call removes the last key itself. Leaving an item behind, or popping
    // the key as well, would break the traversal.
    while (lua_next(L, 2) != 0) {
        // Keys that aren't non-empty strings, such as the indices of an array part, are skipped
        // without a message. A value that can't be stored is warned about and left out, while the
        // remaining entries are still written.
        if (IsNonEmptyString(L, -2)) {
            const char* key = lua_tostring(L, -2);
            const ValueResult<PreferenceValue> value = PreferenceValue::FromLua(L, -1);
            if (value.HasFailed()) {
                TavrinLuaWarning(L, "%s - Cannot write to preference \"%s\". %s", kFunction, key,
                                 value.GetMessage());
            } else {
                collection.Add(key, value.GetValue());
            }
        }
        lua_pop(L, 1);
    }
    // This is reached not just for an empty table but also when none of its entries qualified, as
    // with {10, 20}, whose keys are numbers. The platform isn't called for an empty collection.
    if (collection.GetCount() <= 0) {
        TavrinLuaWarning(L, "%s was given an empty preference table", kFunction);
        lua_pushboolean(L, 0);
        return 1;
    }

    const MPlatform* platform = PlatformOf(L);
    const bool succeeded =
        platform && ReportResult(L, kFunction, platform->SetPreferences(lua_tostring(L, 1), collection));
    lua_pushboolean(L, succeeded);
    return 1;
}

int DeletePreferences(lua_State* L)
{
    static const char kFunction[] = "system.deletePreferences()";
    if (!CheckWritableCategory(L, kFunction, "%s - Cannot delete from category \"%s\". It is read-only.")) {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (!lua_istable(L, 2)) {
        TavrinLuaError(L, "%s argument 2 must be set to an array of preference key strings", kFunction);
        lua_pushboolean(L, 0);
        return 1;
    }

    std::vector<std::string> keys;
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
        // Here the values are the preference names, so {"a", "b"} deletes "a" and "b". The keys
        // serve just as positions for the warning.
        if (IsNonEmptyString(L, -1)) {
            size_t length = 0;
            const char* key = lua_tolstring(L, -1, &length);
            keys.emplace_back(key, length);
        } else {
            // lua_tointeger reads the key without changing it in place, so the traversal stays
            // intact. A key that isn't a number is reported as 0.
            const int index = lua_type(L, -2) == LUA_TNUMBER ? (int)lua_tointeger(L, -2) : 0;
            TavrinLuaWarning(L, "%s - preference key[%d] must be set to a non-empty string", kFunction, index);
        }
        lua_pop(L, 1);
    }
    if (keys.empty()) {
        TavrinLuaWarning(L, "%s was given an empty preference name array", kFunction);
        lua_pushboolean(L, 0);
        return 1;
    }

    // The pointer array is built after the loop on purpose. While keys still grows, its strings
    // may move, and pointers taken from them with c_str() would dangle. From here on keys must not
    // change until the platform call has returned.
    std::vector<const char*> names;
    names.reserve(keys.size());
    for (const std::string& key : keys) {
        names.push_back(key.c_str());
    }
    const MPlatform* platform = PlatformOf(L);
    const bool succeeded =
        platform && ReportResult(L, kFunction, platform->DeletePreferences(lua_tostring(L, 1), names.data(),
                                                                           (U32)names.size()));
    lua_pushboolean(L, succeeded);
    return 1;
}

// Kept so that the singular name gives a clear message and false, instead of a call to a nil
// field.
int SetPreference(lua_State* L)
{
    TavrinLuaError(L, "system.setPreference() function is not supported. Use the system.setPreferences() function "
                      "instead.");
    lua_pushboolean(L, 0);
    return 1;
}

int DeletePreference(lua_State* L)
{
    TavrinLuaError(L, "system.deletePreference() function is not supported. Use the system.deletePreferences() "
                      "function instead.");
    lua_pushboolean(L, 0);
    return 1;
}

// ----------------------------------------------------------------------------
// Notifications, requests, input devices

int ScheduleNotification(lua_State* L)
{
    TavrinLuaWarning(L, "system.scheduleNotification: This function has been deprecated, use "
                        "'plugin.notifications' instead.");
    const MPlatform* platform = PlatformOf(L);
    // The platform reads the notification's details straight from the Lua stack, starting at index
    // 1.
    void* notification = platform ? platform->ScheduleNotification(L, 1) : nullptr;
    if (!notification) {
        lua_pushnil(L);
        return 1;
    }
    // Wraps the platform's handle in userdata with the metatable set up in Open. When Lua collects
    // it, FinalizeNotification hands the handle back to the platform, so the platform's object has
    // to last until then.
    Lua::PushUserdata(L, notification, kNotificationMetatable);
    return 1;
}

int CancelNotification(lua_State* L)
{
    TavrinLuaWarning(L, "system.cancelNotification: This function has been deprecated, use "
                        "'plugin.notifications' instead.");
    const MPlatform* platform = PlatformOf(L);
    // No arguments at all means "cancel everything" and is expressed as a null handle to the
    // platform. An explicit nil counts as an argument and takes the other branch, where a null
    // handle is not passed on. A script variable that happens to be nil therefore doesn't cancel
    // the rest.
    if (lua_gettop(L) == 0) {
        if (platform) {
            platform->CancelNotification(nullptr);
        }
        return 0;
    }
    const int type = lua_type(L, 1);
    if (type == LUA_TUSERDATA || type == LUA_TNIL) {
        void* notification = Lua::CheckUserdata(L, 1, kNotificationMetatable);
        if (platform && notification) {
            platform->CancelNotification(notification);
        }
    }
    return 0;
}

// Runs as the garbage-collection finalizer. It tests for the platform because collection can also
// happen while the state is being closed.
int FinalizeNotification(lua_State* L)
{
    void* notification = Lua::ToUserdata(L, 1);
    const MPlatform* platform = PlatformOf(L);
    if (notification && platform) {
        platform->ReleaseNotification(notification);
    }
    return 0;
}

int Request(lua_State* L)
{
    const char* action = nullptr;
    if (lua_gettop(L) < 1) {
        TavrinLuaError(L, "system.request() expects at least one parameter (action name)");
    } else if (lua_type(L, 1) != LUA_TSTRING) {
        TavrinLuaError(L, "system.request() expects a string as parameter #1 (got %s)", luaL_typename(L, 1));
    } else {
        action = lua_tostring(L, 1);
    }
    // Stack index 0 is never valid in Lua, so it can stand for "no options table". Options of
    // another type are treated as absent.
    const int optionsIndex = lua_istable(L, 2) ? 2 : 0;
    const MPlatform* platform = PlatformOf(L);
    lua_pushboolean(L, platform && platform->RequestSystem(L, action, optionsIndex));
    return 1;
}

int GetInputDevices(lua_State* L)
{
    MPlatformDevice* device = DeviceOf(L);
    PlatformInputDeviceManager* manager = device ? device->GetInputDeviceManager() : nullptr;
    const InputDeviceEventSupport& support = InputDeviceEventSupport::Get();
    // The list is built by a hook that may not be set. When the hook or the device manager is
    // missing, scripts get an empty table, so a loop over the result still works.
    if (manager && support.pushConnectedDevices) {
        support.pushConnectedDevices(L, *manager);
    } else {
        lua_createtable(L, 0, 0);
    }
    return 1;
}

// ----------------------------------------------------------------------------
// Sensors

U32 ClampFrequency(lua_State* L, const char* function)
{
    static const int kMinimum = 10;
    static const int kMaximum = 100;
    const int frequency = (int)lua_tointeger(L, 1);
    if (frequency < kMinimum) {
        TavrinLuaWarning(L, "%s frequency of %d below minimum. Using minimum allowed frequency of %d instead",
                         function, frequency, kMinimum);
        return kMinimum;
    }
    if (frequency > kMaximum) {
        TavrinLuaWarning(L, "%s frequency of %d above maximum. Using maximum allowed frequency of %d instead",
                         function, frequency, kMaximum);
        return kMaximum;
    }
    return (U32)frequency;
}

int SetAccelerometerInterval(lua_State* L)
{
    // Despite the word interval in the name, the argument is treated as a frequency: larger
    // numbers mean more frequent readings. The clamp runs even without a device, so the script
    // still gets its warning.
    const U32 frequency = ClampFrequency(L, "system.setAccelerometerInterval()");
    if (MPlatformDevice* device = DeviceOf(L)) {
        device->SetAccelerometerInterval(frequency);
    }
    return 0;
}

int SetGyroscopeInterval(lua_State* L)
{
    const U32 frequency = ClampFrequency(L, "system.setGyroscopeInterval()");
    if (MPlatformDevice* device = DeviceOf(L)) {
        device->SetGyroscopeInterval(frequency);
    }
    return 0;
}

double NonNegativeNumber(lua_State* L, int index)
{
    const double value = lua_tonumber(L, index);
    // Written as "greater than zero" so that NaN, for which the comparison is false, also becomes
    // 0. Negative numbers and arguments that aren't numbers give 0 too.
    return value > 0 ? value : 0;
}

int SetLocationAccuracy(lua_State* L)
{
    if (MPlatformDevice* device = DeviceOf(L)) {
        device->SetLocationAccuracy(NonNegativeNumber(L, 1));
    }
    return 0;
}

int SetLocationThreshold(lua_State* L)
{
    if (MPlatformDevice* device = DeviceOf(L)) {
        device->SetLocationThreshold(NonNegativeNumber(L, 1));
    }
    return 0;
}

int SetTapDelay(lua_State* L)
{
    if (const MPlatform* platform = PlatformOf(L)) {
        platform->SetTapDelay((float)NonNegativeNumber(L, 1));
    }
    return 0;
}

// system.setSync / system.getSync belong to the platform.
int SetSync(lua_State* L)
{
    const MPlatform* platform = PlatformOf(L);
    // The platform reads its arguments from the Lua stack and returns the number of results it
    // pushed, which has to be passed on unchanged.
    return platform ? platform->SetSync(L) : 0;
}

int GetSync(lua_State* L)
{
    const MPlatform* platform = PlatformOf(L);
    return platform ? platform->GetSync(L) : 0;
}

// ----------------------------------------------------------------------------
// system.orientation and system.launchOrientation

class SystemConstantProperties : public LuaProxyVTable {
public:
    // Pushes one value in each branch and returns 1, with nil for unknown or null keys. The object
    // argument is unused, since the values come from the Lua state. "orientation" asks the device
    // afresh on each read, while "launchOrientation" comes from the Runtime's display.
    int ValueForKey(lua_State* L, const MLuaProxyable&, const char key[], bool) const override
    {
        if (key && std::strcmp(key, "orientation") == 0) {
            MPlatformDevice* device = DeviceOf(L);
            lua_pushstring(L, DeviceOrientation::StringForType(device ? device->GetOrientation()
                                                                      : DeviceOrientation::kUnknown));
        } else if (key && std::strcmp(key, "launchOrientation") == 0) {
            Runtime* runtime = LuaContext::GetRuntime(L);
            const int orientation = runtime ? runtime->GetDisplay().GetLaunchOrientation() : DeviceOrientation::kUnknown;
            lua_pushstring(L, DeviceOrientation::StringForType(orientation));
        } else {
            lua_pushnil(L);
        }
        return 1;
    }
};

// The script-visible names and their handlers. luaL_register stops at the pair of nulls, so new
// entries must stand before it.
const luaL_Reg kFunctions[] = {
    {"__proxyindex", LuaProxy::ProxyIndex},
    {"__proxynewindex", LuaProxy::ProxyNewIndex},
    {"__proxyregister", LuaProxy::ProxyRegister},
    {"pathForFile", PathForFile},
    {"pathForTable", PathForTableFunction},
    {"beginListener", BeginListener},
    {"endListener", EndListener},
    {"hasEventSource", HasEventSource},
    {"getInfo", GetInfo},
    {"getTimer", GetTimer},
    {"openURL", OpenURL},
    {"canOpenURL", CanOpenURL},
    {"vibrate", Vibrate},
    {"setIdleTimer", SetIdleTimer},
    {"getIdleTimer", GetIdleTimer},
    {"getPreference", GetPreference},
    {"setPreference", SetPreference},
    {"setPreferences", SetPreferences},
    {"deletePreference", DeletePreference},
    {"deletePreferences", DeletePreferences},
    {"scheduleNotification", ScheduleNotification},
    {"cancelNotification", CancelNotification},
    {"request", Request},
    {"getInputDevices", GetInputDevices},
    {"setAccelerometerInterval", SetAccelerometerInterval},
    {"setGyroscopeInterval", SetGyroscopeInterval},
    {"setLocationAccuracy", SetLocationAccuracy},
    {"setLocationThreshold", SetLocationThreshold},
    {"setTapDelay", SetTapDelay},
    {"activate", Activate},
    {"deactivate", Deactivate},
    {"setSync", SetSync},
    {"getSync", GetSync},
    {nullptr, nullptr},
};

} // namespace

// ----------------------------------------------------------------------------

void LuaLibSystem::Open(lua_State* L)
{
    // Records the stack height so that the settop at the end can drop the library table and leave
    // the caller's stack as it was.
    const int top = lua_gettop(L);
    // Leaves the library table on top of the stack. The steps below depend on that: with one more
    // value pushed, the table sits at index -2.
    luaL_register(L, kName, kFunctions);

    struct DirectoryField {
        const char* name;
        MPlatform::Directory directory;
    };
    static const DirectoryField kDirectories[] = {
        {"DocumentsDirectory", MPlatform::kDocumentsDir},
        {"TemporaryDirectory", MPlatform::kTmpDir},
        {"ResourceDirectory", MPlatform::kResourceDir},
        {"CachesDirectory", MPlatform::kCachesDir},
        {"SystemCachesDirectory", MPlatform::kSystemCachesDir},
        {"PluginsDirectory", MPlatform::kPluginsDir},
        {"VirtualTexturesDirectory", MPlatform::kVirtualTexturesDir},
        {"ApplicationSupportDirectory", MPlatform::kApplicationSupportDir},
    };
    for (const DirectoryField& field : kDirectories) {
        PushDirectory(L, field.directory);
        lua_setfield(L, -2, field.name);
    }

    // Has to be in place before a script can schedule a notification, because the handle gets its
    // finalizer from this metatable.
    Lua::InitializeGCMetatable(L, kNotificationMetatable, FinalizeNotification);

    // Keys that the table does not hold go to the constant properties.
    LuaProxyConstant::Initialize(L);
    luaL_newmetatable(L, kSystemMetatable);
    LuaProxyConstant* constant = new LuaProxyConstant(ConstantProperties());
    constant->Push(L);
    lua_setfield(L, -2, "__index");
    // Takes the metatable off the stack and attaches it to the library table, now at -2. With
    // __index in place, a read of system.orientation misses in the table and reaches ValueForKey.
    lua_setmetatable(L, -2);

    lua_settop(L, top);
}

// The base address gives the constants their identity, and the bytes stored there are not read.
// Code that compares directory constants has to start from this same array.
const void* LuaLibSystem::DirectoryConstantBase()
{
    return kDirectoryConstants;
}

// Encodes the enum value as an address: value 3 becomes base + 3. Two pushes of the same directory
// thus compare equal in Lua, without allocating anything. Values outside the range fall back to
// index 0, so the pointer stays inside the array.
void LuaLibSystem::PushDirectory(lua_State* L, MPlatform::Directory directory)
{
    const int index = (directory >= 0 && directory < MPlatform::kNumDirs) ? (int)directory : 0;
    lua_pushlightuserdata(L, const_cast<char*>(kDirectoryConstants + index));
}

// The inverse of PushDirectory: the pointer's place in the array is the enum value, so base + 3
// gives 3 again. Other Lua types return the default at once. For light userdata the default goes
// along to the lookup.
MPlatform::Directory LuaLibSystem::ToDirectory(lua_State* L, int index, MPlatform::Directory defaultDirectory)
{
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA) {
        return defaultDirectory;
    }
    return (MPlatform::Directory)StringArray::IndexOf(kDirectoryConstants, lua_touserdata(L, index),
                                                      MPlatform::kNumDirs, defaultDirectory);
}

MPlatform::Directory LuaLibSystem::ToDirectory(lua_State* L, int index)
{
    return ToDirectory(L, index, MPlatform::kResourceDir);
}

// Reads a file name and an optional directory, and moves index past what it used so the caller can
// go on with the next argument. Starting at 2, a name alone leaves index at 3, and a name with a
// directory constant leaves it at 4. Without a name it returns null and index stays at 2. The
// string belongs to Lua and must remain reachable there while it is used.
const char* LuaLibSystem::ToFileAndDirectory(lua_State* L, int& index, MPlatform::Directory& directory)
{
    directory = MPlatform::kResourceDir;
    if (!lua_isstring(L, index)) {
        return nullptr;
    }
    const char* filename = lua_tostring(L, index);
    ++index;
    if (lua_type(L, index) == LUA_TLIGHTUSERDATA) {
        directory = ToDirectory(L, index, MPlatform::kResourceDir);
        ++index;
    }
    return filename;
}

// Resolves a table with "filename", "baseDir" and an optional "type". It returns true only when
// the platform produced a path. Unlike pathForFile, it requires a directory constant in "baseDir"
// and gives up without one. The image flag, if wanted, is cleared first and may be set even when
// the path then fails.
bool LuaLibSystem::PathForTable(lua_State* L, int index, String& result, bool* isImage)
{
    if (isImage) {
        *isImage = false;
    }
    if (!lua_istable(L, index)) {
        return false;
    }
    // A relative index such as -1 would point at something else once the fields are pushed, so it
    // is made absolute first.
    index = Lua::Normalize(L, index);
    const int top = lua_gettop(L);
    lua_getfield(L, index, "filename");
    lua_getfield(L, index, "baseDir");
    lua_getfield(L, index, "type");
    // After the three pushes the name is at -3, the directory at -2 and the type at -1. Both
    // required fields are checked before use, since lua_tostring gives null for a missing name and
    // strlen would then fail.
    const bool usable = lua_isstring(L, -3) && lua_type(L, -2) == LUA_TLIGHTUSERDATA;
    bool resolved = false;
    if (usable) {
        if (isImage && lua_type(L, -1) == LUA_TSTRING) {
            *isImage = Vex_StringCompareNoCase(lua_tostring(L, -1), "image") == 0;
        }
        const char* filename = lua_tostring(L, -3);
        const MPlatform::Directory directory = ToDirectory(L, -2, MPlatform::kResourceDir);
        const MPlatform* platform = PlatformOf(L);
        if (platform && std::strlen(filename) < kMaxFileNameLength && IsContainedFileName(filename)) {
            platform->PathForFile(filename, directory, MPlatform::kDefaultPathFlags, result);
            resolved = result.GetString() != nullptr;
        }
    }
    // Drops the three fields on success and failure alike. It comes after the last use of
    // filename, which points into a string held by Lua.
    lua_settop(L, top);
    return resolved;
}

// Rejects names that start with '/' or contain ".." as a complete path component. "images/a.png"
// passes and "images/../a.png" doesn't. Null passes, because pathForFile may be called without a
// name.
bool LuaLibSystem::IsContainedFileName(const char* filename)
{
    if (!filename) {
        return true;
    }
    if (filename[0] == '/') {
        return false;
    }
    for (const char* p = filename; *p;) {
        const char* end = std::strchr(p, '/');
        const size_t length = end ? (size_t)(end - p) : std::strlen(p);
        // Comparing the component's length as well as its characters lets names that merely
        // contain dots through: "a..b" has length 4 and "..." has length 3, so neither is taken
        // for a parent step.
        if (length == 2 && p[0] == '.' && p[1] == '.') {
            return false;
        }
        if (!end) {
            break;
        }
        // Steps over the slash. If the name ends with one, p now points at the terminating zero
        // and the loop ends; doubled slashes just give a component of length 0.
        p = end + 1;
    }
    return true;
}

int LuaLibSystem::EventTypeForName(const char* name)
{
    if (name) {
        for (const EventSourceName& source : kEventSources) {
            if (std::strcmp(name, source.name) == 0) {
                return source.kind;
            }
        }
    }
    return MPlatformDevice::kUnknownEvent;
}

const LuaProxyVTable& LuaLibSystem::ConstantProperties()
{
    // Built on the first call and kept until the process ends, so the reference given to
    // LuaProxyConstant stays valid, and several Lua states can share the one table.
    static const SystemConstantProperties sTable;
    return sTable;
}

// Replaces the current callback; null turns collision names back into no effect. Listeners
// requested earlier aren't remembered here, so the callback has to be installed before scripts
// begin listening for collisions.
void LuaLibSystem::SetPhysicsListenerSwitch(PhysicsListenerSwitch function)
{
    sPhysicsListenerSwitch = function;
}

} // namespace Vex

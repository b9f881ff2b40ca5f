/*
 * Opens the platform's image and video pickers for Lua scripts. Each picker call gathers a source
 * number, a listener and, for images, a destination path, from fixed argument positions or from
 * fields of an options table. BeginPick then prepares the provider, and Show is called only if
 * that succeeded. Apart from these, hasSource just queries the image provider, and save passes an
 * existing file to the photo library.
 */
#include "Vex_LuaLibMediaPickers.h"

#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibMedia.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformMediaProviders.h"
#include "Vex_String.h"

#include "TavrinLua.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>

namespace Vex {

namespace {

// Restores the stack to its height at construction.
class StackGuard {
public:
    // Meant for functions that return no Lua values, since results pushed under the guard would be
    // dropped as well. It clears the listener value that ListenerField leaves behind, after Show
    // has run.
    explicit StackGuard(lua_State* L) : fL(L), fTop(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(fL, fTop); }

private:
    lua_State* fL;
    int fTop;
};

// The source constant's offset (PhotoLibrary 0, Camera 1, SavedPhotosAlbum 2);
// any other value is the photo library.
int ToSource(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA) {
        return 0;
    }
    const char* base = static_cast<const char*>(LuaLibMedia::SourceConstantBase());
    const char* p = static_cast<const char*>(lua_touserdata(L, index));
    // A light userdata may hold any address, so only the three bytes of the constants count: base
    // + 2 gives 2, while media.RemoteSource lies outside and gives 0.
    return p >= base && p < base + 3 ? (int)(p - base) : 0;
}

PlatformImageProvider* ImageProvider(lua_State* L)
{
    const MPlatform* platform = LuaContext::GetPlatform(L);
    LuaContext* context = LuaContext::GetContext(L);
    return platform && context ? platform->GetImageProvider(context->GetStateHolder()) : nullptr;
}

PlatformVideoProvider* VideoProvider(lua_State* L)
{
    const MPlatform* platform = LuaContext::GetPlatform(L);
    LuaContext* context = LuaContext::GetContext(L);
    return platform && context ? platform->GetVideoProvider(context->GetStateHolder()) : nullptr;
}

// Listener, flag 31 and the session, as before every pick.
template <class Provider>
bool BeginPick(lua_State* L, Provider* provider, int listenerIndex)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    // Both are checked before the provider is changed, so a false result means that no listener,
    // flag or session was set.
    if (!provider || !runtime) {
        return false;
    }
    // Lua stack positions start at 1, which leaves 0 free to mean "no listener".
    if (listenerIndex != 0) {
        provider->SetListenerRef(listenerIndex, L);
    } else {
        provider->CleanupNotifier();
    }
    provider->SetFlag(PlatformMediaProviderBase::kDoNotSuspendFlag, true);
    provider->BeginSession(*runtime);
    return true;
}

// The "completion" listener in field "listener" of the table at index (its
// stack index after pushing it), or 0.
int ListenerField(lua_State* L, int tableIndex)
{
    if (!lua_istable(L, tableIndex)) {
        return 0;
    }
    lua_getfield(L, tableIndex, "listener");
    if (Lua::IsListener(L, -1, "completion")) {
        // The value stays on the stack because the returned index refers to it; the caller must
        // restore the stack later. In the other case it is popped and the stack is level again.
        return lua_gettop(L);
    }
    lua_pop(L, 1);
    return 0;
}

// The path of the destination table in field "destination" of the options.
bool DestinationField(lua_State* L, int tableIndex, String& path)
{
    if (!lua_istable(L, tableIndex)) {
        return false;
    }
    lua_getfield(L, tableIndex, "destination");
    const int top = lua_gettop(L);
    const bool found = lua_istable(L, top) && LuaLibSystem::PathForTable(L, top, path);
    // Cutting back to just below the field removes it together with anything the path lookup may
    // have left above it.
    lua_settop(L, top - 1);
    return found;
}

void ShowImagePicker(lua_State* L, int source, int optionsIndex, bool readSource)
{
    StackGuard guard(L);
    if (readSource && lua_istable(L, optionsIndex)) {
        lua_getfield(L, optionsIndex, "mediaSource");
        // A table without mediaSource yields nil here, which ToSource maps to 0, so the source
        // passed in counts only when there is no table or it is not to be read.
        source = ToSource(L, -1);
        lua_pop(L, 1);
    }
    String destination(LuaContext::GetAllocator(L));
    const bool hasDestination = DestinationField(L, optionsIndex, destination);
    const int listener = ListenerField(L, optionsIndex);
    PlatformImageProvider* provider = ImageProvider(L);
    if (BeginPick(L, provider, listener)) {
        provider->Show(source, hasDestination ? destination.GetString() : nullptr, L);
    }
}

} // namespace

int LuaLibMediaPickers::show(lua_State* L)
{
    StackGuard guard(L);
    const int source = ToSource(L, 1);
    String destination(LuaContext::GetAllocator(L));
    const bool hasDestination = lua_istable(L, 3) && LuaLibSystem::PathForTable(L, 3, destination);
    int listener = 0;
    // Argument 2 is first tried as the listener itself; only if it isn't one is it treated as an
    // options table with a "listener" field. The destination table is argument 3.
    if (Lua::IsListener(L, 2, "completion")) {
        listener = 2;
    } else {
        listener = ListenerField(L, 2);
    }
    PlatformImageProvider* provider = ImageProvider(L);
    if (BeginPick(L, provider, listener)) {
        provider->Show(source, hasDestination ? destination.GetString() : nullptr, L);
    }
    return 0;
}

int LuaLibMediaPickers::capturePhoto(lua_State* L)
{
    // The source is fixed to 1, the camera, and the options are taken from the last argument,
    // whatever came before it.
    ShowImagePicker(L, 1, lua_gettop(L), false);
    return 0;
}

int LuaLibMediaPickers::selectPhoto(lua_State* L)
{
    ShowImagePicker(L, 0, 1, true);
    return 0;
}

int LuaLibMediaPickers::captureVideo(lua_State* L)
{
    StackGuard guard(L);
    // The values used when the options say nothing: -1 for no preferred duration and 0 for low
    // quality. Medium is 1 and high is 2. A field of the wrong type is ignored without a warning.
    int duration = -1;
    int quality = 0;
    if (lua_istable(L, 1)) {
        lua_getfield(L, 1, "preferredMaxDuration");
        if (lua_type(L, -1) == LUA_TNUMBER) {
            duration = (int)lua_tointeger(L, -1);
        }
        lua_pop(L, 1);
        lua_getfield(L, 1, "preferredQuality");
        if (lua_type(L, -1) == LUA_TSTRING) {
            const char* name = lua_tostring(L, -1);
            if (std::strcmp(name, "high") == 0) {
                quality = 2;
            } else if (std::strcmp(name, "medium") == 0) {
                quality = 1;
            } else if (std::strcmp(name, "low") != 0) {
                TavrinLuaWarning(L, "media.captureVideo() quality '%s' is not recognized.  Defaulting to 'low'",
                                 name);
            }
        }
        lua_pop(L, 1);
    }
    const int listener = ListenerField(L, 1);
    PlatformVideoProvider* provider = VideoProvider(L);
    if (BeginPick(L, provider, listener)) {
        provider->Show(1, L, duration, quality);
    }
    return 0;
}

int LuaLibMediaPickers::selectVideo(lua_State* L)
{
    StackGuard guard(L);
    int source = 0;
    if (lua_istable(L, 1)) {
        lua_getfield(L, 1, "mediaSource");
        source = ToSource(L, -1);
        lua_pop(L, 1);
    }
    const int listener = ListenerField(L, 1);
    PlatformVideoProvider* provider = VideoProvider(L);
    if (BeginPick(L, provider, listener)) {
        // Passes the same duration and quality that captureVideo starts from.
        provider->Show(source, L, -1, 0);
    }
    return 0;
}

int LuaLibMediaPickers::hasSource(lua_State* L)
{
    const int source = ToSource(L, 1);
    PlatformImageProvider* provider = ImageProvider(L);
    // Two results, access first and support second; both are false when there is no provider.
    lua_pushboolean(L, provider && provider->HasAccessTo(source));
    lua_pushboolean(L, provider && provider->Supports(source));
    return 2;
}

int LuaLibMediaPickers::save(lua_State* L)
{
    const MPlatform* platform = LuaContext::GetPlatform(L);
    if (!platform) {
        return 0;
    }
    int index = 1;
    MPlatform::Directory directory = MPlatform::kResourceDir;
    const char* filename = LuaLibSystem::ToFileAndDirectory(L, index, directory);
    String path(LuaContext::GetAllocator(L));
    if (filename) {
        platform->PathForFile(filename, directory, MPlatform::kTestFileExists, path);
    }
    // The path is empty both when no filename could be read, as the lookup is then skipped, and
    // when the lookup filled in nothing. This is reported as an error, while a failed save further
    // down is only a warning.
    if (path.IsEmpty()) {
        TavrinLuaError(L, "media.save() file '%s' does not exist", filename ? filename : "(null)");
        return 0;
    }
    if (!platform->SaveImageToPhotoLibrary(path.GetString())) {
        TavrinLuaWarning(L, "media.save() could not save '%s' to the photo library", filename);
    }
    return 0;
}

} // namespace Vex

/*
 * Serves sound, video and recording calls from Lua by turning stack arguments into calls on
 * platform objects. Open registers the function list and two metatables. Event sounds and
 * recorders reach Lua as boxed pointers that their __gc handlers give up, while the background
 * player and the video player are asked from the platform on each call. Functions that resolve a
 * path get back the index of the next unread argument and look there for flags and listeners.
 */
#include "Vex_LuaLibMedia.h"
#include "Vex_LuaLibMediaPickers.h"

#include "Vex_LuaContext.h"
#include "Vex_LuaHelpers.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformAudio.h"
#include "Vex_PlatformMediaProviders.h"
#include "Vex_Runtime.h"
#include "Vex_String.h"

#include "TavrinLua.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <cstring>

namespace Vex {

const char LuaLibMedia::kName[] = "media";

namespace {

const char kRecorderMetatable[] = "media.AudioRecorder";
const char kEventSoundMetatable[] = "media.EventSound";

// Only the addresses count, not the contents: source i is the light userdata kSourceConstants + i,
// so three bytes give three distinct values, and the pickers turn an address back into its offset.
const char kSourceConstants[3] = {};
const char kRemoteSourceConstant[1] = {};

const MPlatform* Platform(lua_State* L)
{
    return LuaContext::GetPlatform(L);
}

const LuaStateHolder* Holder(lua_State* L)
{
    LuaContext* context = LuaContext::GetContext(L);
    return context ? &context->GetStateHolder() : nullptr;
}

// The userdata's pointer at index when it has the metatable name, else null.
void** ToUserdata(lua_State* L, int index, const char* name)
{
    void** p = static_cast<void**>(lua_touserdata(L, index));
    // lua_touserdata also answers for light userdata, hence the separate type test.
    // lua_getmetatable pushes nothing when there is no metatable, so this early return leaves the
    // stack level.
    if (!p || lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) {
        return nullptr;
    }
    luaL_getmetatable(L, name);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? p : nullptr;
}

void PushUserdata(lua_State* L, void* object, const char* name)
{
    void** p = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *p = object;
    // The pointer is stored before the metatable is attached, so __gc can't run on a box that was
    // never filled.
    luaL_getmetatable(L, name);
    lua_setmetatable(L, -2);
}

// ----------------------------------------------------------------------------
// Event sounds

// Creates the sound named by the path arguments from index 1 and pushes its
// userdata; nil (with the warning) when it cannot be made, and nil silently
// when argument 1 is not a string.
PlatformEventSound* NewEventSound(lua_State* L)
{
    const MPlatform* platform = Platform(L);
    const LuaStateHolder* holder = Holder(L);
    if (lua_type(L, 1) != LUA_TSTRING || !platform || !holder) {
        lua_pushnil(L);
        return nullptr;
    }
    String path(LuaContext::GetAllocator(L));
    // The returned index is the first argument after the path ones; the listener is expected
    // there.
    const int next = Lua::ReadPathArguments(L, *platform, 1, path, MPlatform::kTestFileExists);
    PlatformEventSound* sound = path.IsEmpty() ? nullptr : platform->CreateEventSound(*holder, path.GetString());
    if (!sound) {
        TavrinLuaWarning(L, "failed to create event sound '%s'", lua_tostring(L, 1));
        lua_pushnil(L);
        return nullptr;
    }
    sound->SetListenerRef(next, L);
    PushUserdata(L, sound, kEventSoundMetatable);
    return sound;
}

int newEventSound(lua_State* L)
{
    NewEventSound(L);
    return 1;
}

// Takes either an existing event sound, with its listener in argument 2, or path arguments from
// which a new sound is made. Both ways leave one value on top to return: the userdata, or nil when
// creation failed. A box that __gc has emptied is returned but not played.
int playEventSound(lua_State* L)
{
    PlatformEventSound* sound = nullptr;
    if (void** p = ToUserdata(L, 1, kEventSoundMetatable)) {
        sound = static_cast<PlatformEventSound*>(*p);
        if (sound) {
            sound->SetListenerRef(2, L);
        }
        lua_pushvalue(L, 1);
    } else {
        sound = NewEventSound(L);
    }
    if (sound) {
        Platform(L)->PlayEventSound(sound);
    }
    return 1;
}

// The platform takes the sound back here; it is not deleted directly as a recorder is. Emptying
// the box makes a second run do nothing.
int EventSoundGC(lua_State* L)
{
    void** p = static_cast<void**>(lua_touserdata(L, 1));
    if (p && *p) {
        if (const MPlatform* platform = Platform(L)) {
            platform->ReleaseEventSound(static_cast<PlatformEventSound*>(*p));
        }
        *p = nullptr;
    }
    return 0;
}

// ----------------------------------------------------------------------------
// The background sound

PlatformAudioPlayer* AudioPlayer(lua_State* L)
{
    const MPlatform* platform = Platform(L);
    const LuaStateHolder* holder = Holder(L);
    return platform && holder ? platform->GetAudioPlayer(*holder) : nullptr;
}

// With a string first, loads that sound and goes on after the path arguments. Otherwise nothing is
// loaded: the player is started with what it already holds, and options are read from argument 2.
// A failed load returns before looping or listener are changed.
int playSound(lua_State* L)
{
    const MPlatform* platform = Platform(L);
    PlatformAudioPlayer* player = AudioPlayer(L);
    if (!player) {
        return 0;
    }
    int next = 2;
    if (lua_type(L, 1) == LUA_TSTRING) {
        String path(LuaContext::GetAllocator(L));
        next = Lua::ReadPathArguments(L, *platform, 1, path, MPlatform::kTestFileExists);
        if (path.IsEmpty() || !player->Load(path.GetString())) {
            TavrinLuaWarning(L, "media.playSound() could not load sound from path '%s'", lua_tostring(L, 1));
            return 0;
        }
    }
    // A boolean in this place chooses looping and excludes a listener; any other value turns
    // looping off and is handed over as the listener.
    if (lua_type(L, next) == LUA_TBOOLEAN) {
        player->SetLooping(lua_toboolean(L, next) != 0);
        player->CleanupNotifier();
    } else {
        player->SetLooping(false);
        // With a single argument, as in playSound("a.wav"), the player's listener is not touched.
        if (lua_gettop(L) >= 2) {
            player->SetListenerRef(next, L);
        }
    }
    player->Play();
    return 0;
}

int pauseSound(lua_State* L)
{
    if (PlatformAudioPlayer* player = AudioPlayer(L)) {
        player->Pause();
    }
    return 0;
}

int stopSound(lua_State* L)
{
    if (PlatformAudioPlayer* player = AudioPlayer(L)) {
        player->Stop();
    }
    return 0;
}

int getSoundVolume(lua_State* L)
{
    PlatformAudioPlayer* player = AudioPlayer(L);
    lua_pushnumber(L, player ? player->GetVolume() : 0.0);
    return 1;
}

int setSoundVolume(lua_State* L)
{
    if (PlatformAudioPlayer* player = AudioPlayer(L)) {
        lua_Number volume = lua_tonumber(L, 1);
        // Clamps to the range 0 to 1: 1.5 becomes 1 and -0.2 becomes 0. An argument that can't be
        // read as a number arrives as 0.
        volume = volume > 1.0 ? 1.0 : (volume > 0.0 ? volume : 0.0);  // NaN: 0
        player->SetVolume((float)volume);
    }
    return 0;
}

// ----------------------------------------------------------------------------
// The recorder

PlatformAudioRecorder* CheckRecorder(lua_State* L)
{
    // A value of another type raises a Lua error here and never reaches the cast. The pointer in
    // the box can still be null after RecorderGC, which is why the callers test the result.
    void** p = static_cast<void**>(luaL_checkudata(L, 1, kRecorderMetatable));
    return static_cast<PlatformAudioRecorder*>(*p);
}

int startRecording(lua_State* L)
{
    if (PlatformAudioRecorder* recorder = CheckRecorder(L)) {
        recorder->Start();
    }
    return 0;
}

int stopRecording(lua_State* L)
{
    if (PlatformAudioRecorder* recorder = CheckRecorder(L)) {
        recorder->Stop();
    }
    return 0;
}

int isRecording(lua_State* L)
{
    PlatformAudioRecorder* recorder = CheckRecorder(L);
    lua_pushboolean(L, recorder && recorder->IsRecording());
    return 1;
}

int getSampleRate(lua_State* L)
{
    PlatformAudioRecorder* recorder = CheckRecorder(L);
    lua_pushnumber(L, recorder ? (lua_Number)recorder->GetSampleRate() : 0.0);
    return 1;
}

int setSampleRate(lua_State* L)
{
    if (PlatformAudioRecorder* recorder = CheckRecorder(L)) {
        // Whole hertz through single precision; what no unsigned holds is 0.
        const float rate = (float)lua_tonumber(L, 2);
        // The bound is the largest float below 2^32 and is itself excluded, so the cast stays in
        // range; an out-of-range conversion would be undefined. For example 22050.7 gives 22050,
        // while 0.5, NaN and 5e9 give 0.
        recorder->SetSampleRate(rate >= 1.0f && rate < 4294967040.0f ? (U32)rate : 0u);
    }
    return 0;
}

// Runs as __index: the key is compared with a fixed list and the matching C function is pushed. An
// unknown name returns no value, which the script sees as nil; a key that is neither string nor
// number raises an error.
int RecorderIndex(lua_State* L)
{
    static const luaL_Reg kMethods[] = {
        {"startRecording", startRecording}, {"stopRecording", stopRecording}, {"getSampleRate", getSampleRate},
        {"setSampleRate", setSampleRate},   {"isRecording", isRecording},
    };
    const char* key = luaL_checklstring(L, 2, nullptr);
    for (const luaL_Reg& method : kMethods) {
        if (strcmp(key, method.name) == 0) {
            lua_pushcfunction(L, method.func);
            return 1;
        }
    }
    return 0;
}

// The userdata owns its recorder, so collection deletes it. The box is then nulled, which keeps a
// second run from deleting again.
int RecorderGC(lua_State* L)
{
    void** p = static_cast<void**>(lua_touserdata(L, 1));
    if (p && *p) {
        delete static_cast<PlatformAudioRecorder*>(*p);
        *p = nullptr;
    }
    return 0;
}

int newRecording(lua_State* L)
{
    const MPlatform* platform = Platform(L);
    const LuaStateHolder* holder = Holder(L);
    // A missing or non-string path is not refused here; it goes to the platform as null and is
    // shown as "(null)" if creation fails.
    const char* path = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    PlatformAudioRecorder* recorder = platform && holder ? platform->CreateAudioRecorder(*holder, path) : nullptr;
    if (!recorder) {
        TavrinLuaWarning(L, "failed to create audio recorder '%s'", path ? path : "(null)");
        lua_pushnil(L);
        return 1;
    }
    PushUserdata(L, recorder, kRecorderMetatable);
    return 1;
}

// media.playVideo(path [, baseDir or media.RemoteSource], showControls
// [, listener]): one "completion" when the video ends, fails or is closed.
int playVideo(lua_State* L)
{
    const MPlatform* platform = Platform(L);
    const LuaStateHolder* holder = Holder(L);
    Runtime* runtime = LuaContext::GetRuntime(L);
    if (lua_type(L, 1) != LUA_TSTRING || !platform || !holder || !runtime) {
        return 0;
    }
    String path(LuaContext::GetAllocator(L));
    bool isRemote = false;
    // The index returned is that of showControls, and the listener follows it. For playVideo(url,
    // media.RemoteSource, true, fn) it is 3, so the flag is read at 3 and the listener at 4.
    const int next = LuaLibMedia::ToPath(L, 1, path, isRemote);
    PlatformVideoPlayer* player = platform->GetVideoPlayer(*holder);
    if (!player) {
        return 0;
    }
    // A failed load only warns and does not return: the listener, the session and Play still
    // follow, because a failure also has to end in a "completion".
    if (!player->Load(path.IsEmpty() ? "" : path.GetString(), isRemote)) {
        TavrinLuaWarning(L, "media.playVideo() could not load video from path '%s'", lua_tostring(L, 1));
    }
    player->SetProperty(PlatformMediaProviderBase::kShowControlsFlag, lua_toboolean(L, next) != 0);
    if (!lua_isnoneornil(L, next + 1)) {
        player->SetListenerRef(next + 1, L);
    } else {
        player->CleanupNotifier();
    }
    player->SetProperty(PlatformMediaProviderBase::kDoNotSuspendFlag, true);
    player->BeginSession(*runtime);
    player->Play();
    return 0;
}

// In the order of the full library.
const luaL_Reg kFunctions[] = {
    {"playEventSound", playEventSound},
    {"newEventSound", newEventSound},
    {"playSound", playSound},
    {"pauseSound", pauseSound},
    {"stopSound", stopSound},
    {"getSoundVolume", getSoundVolume},
    {"setSoundVolume", setSoundVolume},
    {"playVideo", playVideo},
    {"show", LuaLibMediaPickers::show},
    {"save", LuaLibMediaPickers::save},
    {"hasSource", LuaLibMediaPickers::hasSource},
    {"capturePhoto", LuaLibMediaPickers::capturePhoto},
    {"captureVideo", LuaLibMediaPickers::captureVideo},
    {"selectPhoto", LuaLibMediaPickers::selectPhoto},
    {"selectVideo", LuaLibMediaPickers::selectVideo},
    {"newRecording", newRecording},
    {nullptr, nullptr},
};

} // namespace

const void* LuaLibMedia::SourceConstantBase()
{
    return kSourceConstants;
}

const void* LuaLibMedia::RemoteSourceConstant()
{
    return kRemoteSourceConstant;
}

int LuaLibMedia::ToPath(lua_State* L, int index, String& path, bool& isRemote)
{
    isRemote = false;
    const MPlatform* platform = Platform(L);
    // The remote constant is known by its address, directly after the string. This comes before
    // the platform test because a URL needs no file lookup. With index 1 the result is 3; a
    // non-string at index passes null to path.
    if (lua_type(L, index + 1) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index + 1) == kRemoteSourceConstant) {
        isRemote = true;
        path.Set(lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr);
        return index + 2;
    }
    // Without a platform, path is left as the caller made it and only one argument counts as read.
    if (!platform) {
        return index + 1;
    }
    // No kTestFileExists here, unlike in the sound functions.
    return Lua::ReadPathArguments(L, *platform, index, path, 0);
}

void LuaLibMedia::Open(lua_State* L)
{
    const int top = lua_gettop(L);
    luaL_register(L, kName, kFunctions);
    static const char* const kSourceNames[] = {"PhotoLibrary", "Camera", "SavedPhotosAlbum"};
    // The order of the names must agree with the offsets that ToSource in the pickers returns:
    // Camera is at 1, so its constant is kSourceConstants + 1.
    for (int i = 0; i < 3; ++i) {
        lua_pushlightuserdata(L, const_cast<char*>(kSourceConstants + i));
        lua_setfield(L, -2, kSourceNames[i]);
    }
    lua_pushlightuserdata(L, const_cast<char*>(kRemoteSourceConstant));
    lua_setfield(L, -2, "RemoteSource");

    luaL_newmetatable(L, kRecorderMetatable);
    lua_pushcfunction(L, RecorderGC);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, RecorderIndex);
    lua_setfield(L, -2, "__index");

    // This metatable has no __index, so a script can't read fields of an event sound; it can only
    // hand the value back, as to playEventSound.
    luaL_newmetatable(L, kEventSoundMetatable);
    lua_pushcfunction(L, EventSoundGC);
    lua_setfield(L, -2, "__gc");
    // The library table and both metatables are still on the stack; this drops all three at once.
    lua_settop(L, top);
}

} // namespace Vex

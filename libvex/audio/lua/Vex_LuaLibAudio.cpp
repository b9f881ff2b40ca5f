/*
 * Builds the Lua library audio, which turns script arguments into calls on the one
 * PlatformOpenALPlayer instance. Channels count from 1 in Lua and from 0 in the player, so they
 * are shifted on the way in and out; -1 towards the player means no particular channel, and 0
 * towards the script means none. Sounds travel through Lua as bare pointers, which CheckHandle
 * tests with the player before use. Session properties take a separate path through
 * MAudioSessionProperties. Open installs the functions, the computed count fields and the
 * constants, then opens the al library too.
 */
#include "Vex_LuaLibAudio.h"

#include "Vex_AudioSessionProperties.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformAudio.h"
#include "Vex_PlatformOpenALPlayer.h"
#include "Vex_String.h"

#include "TavrinLua.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>
#include <strings.h>

namespace Vex {

const char LuaLibAudio::kName[] = "audio";

namespace {

// Registry key under which luaL_newmetatable stores the metatable of the audio table itself; sound
// handles do not use it.
const char kMetatableName[] = "metatable.audio";

// Fetched afresh in each call and not cached, because the result can be null; callers test it or
// rely on CheckHandle having done so.
PlatformOpenALPlayer* Player()
{
    return PlatformOpenALPlayer::GetExistingInstance();
}

// The handle at index when it is a light user data naming loaded data;
// otherwise raises the invalid-sound error naming function.
ALmixer_Data* CheckHandle(lua_State* L, int index, const char* function)
{
    void* p = lua_touserdata(L, index);
    PlatformOpenALPlayer* player = Player();
    // The pointer may outlive its sound in a script variable, so the player is asked whether it
    // knows it before anything reads through it.
    if (!p || !player || !player->IsValidHandle(p)) {
        // luaL_error does not return. Code after a CheckHandle call can therefore count on a valid
        // handle and on a player that exists.
        luaL_error(L, "Warning: %s: invalid sound object %p (previously disposed?)\n", function, p);
    }
    return (ALmixer_Data*)p;
}

// The 0-based channel of an option table: "source" (when a number) wins,
// else "channel" - 1, else -1.
int ChannelOfTable(lua_State* L, int index, PlatformOpenALPlayer* player)
{
    int channel = -1;
    // "channel" is read first so that a numeric "source" can overwrite it. With channel = 3 and no
    // source the result is 2; channel = 0 gives -1, the same as no channel at all. A numeric
    // string such as "3" is ignored, because the type must be a real number.
    lua_getfield(L, index, "channel");
    if (lua_type(L, -1) == LUA_TNUMBER) {
        channel = (int)lua_tointeger(L, -1) - 1;
    }
    lua_pop(L, 1);
    lua_getfield(L, index, "source");
    if (lua_type(L, -1) == LUA_TNUMBER) {
        channel = player->GetChannelFromSource((U32)lua_tointeger(L, -1));
    }
    lua_pop(L, 1);
    return channel;
}

// Reads an integer option and leaves the stack as it was. A value of another type, even the string
// "500", gives the fallback instead of an error.
int NumberField(lua_State* L, int index, const char* key, int fallback)
{
    lua_getfield(L, index, key);
    const int value = lua_type(L, -1) == LUA_TNUMBER ? (int)lua_tointeger(L, -1) : fallback;
    lua_pop(L, 1);
    return value;
}

// Pushes how many channels were affected. A negative result from the player becomes 0, so a script
// cannot tell a failure from nothing to do.
int PushCount(lua_State* L, int result)
{
    lua_pushinteger(L, result < 0 ? 0 : result);
    return 1;
}

// Shared body of loadSound and loadStream: name, then an optional directory, then an optional
// option table that is read for streams. A name that is neither string nor number returns no value
// at all; a failed load returns nil after a warning.
int Load(lua_State* L, bool stream)
{
    const int type = lua_type(L, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        return 0;
    }
    const char* name = lua_tostring(L, 1);
    MPlatform::Directory directory = MPlatform::kResourceDir;
    int optionsIndex = 3;
    // The directory constant is a light user data. When it is present the options move to argument
    // 3; otherwise they are argument 2 and the resource directory is searched.
    if (lua_type(L, 2) == LUA_TLIGHTUSERDATA) {
        directory = LuaLibSystem::ToDirectory(L, 2);
    } else {
        optionsIndex = 2;
    }
    // Stays empty when there is no platform, and an empty path skips the load below.
    String path(LuaContext::GetAllocator(L));
    if (const MPlatform* platform = LuaContext::GetPlatform(L)) {
        platform->PathForFile(name, directory, MPlatform::kTestFileExists, path);
    }
    ALmixer_Data* data = nullptr;
    PlatformOpenALPlayer* player = Player();
    if (!path.IsEmpty() && player) {
        if (stream) {
            // An option left out reaches LoadStream as 0.
            U32 bufferSize = 0, maxQueue = 0, startup = 0, perUpdate = 0;
            if (lua_istable(L, optionsIndex)) {
                bufferSize = (U32)NumberField(L, optionsIndex, "bufferSize", 0);
                maxQueue = (U32)NumberField(L, optionsIndex, "maxQueueBuffers", 0);
                startup = (U32)NumberField(L, optionsIndex, "startupBuffers", 0);
                perUpdate = (U32)NumberField(L, optionsIndex, "buffersQueuedPerUpdate", 0);
            }
            data = player->LoadStream(path.GetString(), bufferSize, maxQueue, startup, perUpdate);
        } else {
            data = player->LoadAll(path.GetString());
        }
    }
    // An unresolved path, an absent player and a loader failure all end here with the same
    // warning.
    if (!data) {
        TavrinLuaWarning(L, stream ? "audio.loadStream() failed to create stream '%s'"
                                   : "audio.loadSound() failed to create sound '%s'",
                         name);
        lua_pushnil(L);
        return 1;
    }
    // A light user data is just the pointer: Lua never collects the sound behind it, so the script
    // has to call audio.dispose.
    lua_pushlightuserdata(L, data);
    return 1;
}

int loadSound(lua_State* L)
{
    return Load(L, false);
}

int loadStream(lua_State* L)
{
    return Load(L, true);
}

// Anything but a light user data, nil included, is ignored silently, while a handle the player
// does not know raises an error.
int dispose(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TLIGHTUSERDATA) {
        return 0;
    }
    ALmixer_Data* data = CheckHandle(L, 1, "audio.dispose");
    Player()->Dispose(data);
    return 0;
}

// Returns two numbers, the 1-based channel and its OpenAL source, or 0 and 0 when nothing was
// started. Without a light user data as first argument, data stays null and the decision is left
// to PlayWithListener.
int play(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    ALmixer_Data* data = nullptr;
    if (lua_type(L, 1) == LUA_TLIGHTUSERDATA) {
        data = CheckHandle(L, 1, "audio.playChannelTimed");
    }
    // Reached without a player just when no handle was passed, since CheckHandle raises in that
    // case.
    if (!player) {
        lua_pushinteger(L, 0);
        lua_pushinteger(L, 0);
        return 2;
    }
    int channel = -1;
    int loops = 0;
    int duration = -1;
    int fade = 0;
    int reference = -1;
    if (lua_istable(L, 2)) {
        channel = ChannelOfTable(L, 2, player);
        loops = NumberField(L, 2, "loops", 0);
        duration = NumberField(L, 2, "duration", -1);
        fade = NumberField(L, 2, "fadein", 0);
        // Both spellings are accepted and the camel-case one wins: the value of "fadein" serves as
        // fallback for "fadeIn", so 200 and 500 give 500.
        fade = NumberField(L, 2, "fadeIn", fade);
        lua_getfield(L, 2, "onComplete");
        if (lua_isfunction(L, -1)) {
            // luaL_ref pops the function and keeps it alive in the registry under an integer key,
            // which goes to the player in place of the function. The other branch has to pop by
            // hand to leave the stack level. -1 stands for no callback.
            reference = luaL_ref(L, LUA_REGISTRYINDEX);
        } else {
            lua_pop(L, 1);
        }
    }
    const int result = player->PlayWithListener(L, channel, data, loops, duration, fade > 0 ? fade : 0, reference);
    // Channel 4 from the player is reported as 5; a result of -1 becomes 0, and so does the
    // source.
    lua_pushinteger(L, result + 1 > 0 ? result + 1 : 0);
    lua_pushinteger(L, result >= 0 ? (lua_Integer)player->GetSourceFromChannel(result) : 0);
    return 2;
}

// pause and resume: no argument, a table, or a 1-based channel.
int TargetChannel(lua_State* L, PlatformOpenALPlayer* player, int index)
{
    // pause() gives -1 and pause(2) gives 1. An explicit nil or 0 also comes out as -1, unlike in
    // stop, where StopTarget warns about it.
    if (lua_gettop(L) < index) {
        return -1;
    }
    if (lua_istable(L, index)) {
        return ChannelOfTable(L, index, player);
    }
    return (int)lua_tointeger(L, index) - 1;
}

int pause(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    // Without a player the script gets no value, which differs from a count of 0.
    return player ? PushCount(L, player->PauseChannel(TargetChannel(L, player, 1))) : 0;
}

int resume(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    return player ? PushCount(L, player->ResumeChannel(TargetChannel(L, player, 1))) : 0;
}

// The messages of one calling function: negative covers a number below 1 and a table that names no
// channel, nil an explicit nil, and unexpected any other type.
struct StopTexts {
    const char* negative;
    const char* nil;
    const char* unexpected;
};

// The channel a stop target names: >= 0, or -2 after a warning (result 0), or
// -3 after an error (no result).
int StopTarget(lua_State* L, PlatformOpenALPlayer* player, int index, const StopTexts& texts)
{
    switch (lua_type(L, index)) {
    case LUA_TTABLE: {
        const int channel = ChannelOfTable(L, index, player);
        if (channel < 0) {
            TavrinLuaWarning(L, "%s", texts.negative);
            return -2;
        }
        return channel;
    }
    case LUA_TNUMBER: {
        // Compared before the shift, at full width: 1 becomes channel 0, while 0 must not slip
        // through as -1, which would address all channels.
        const lua_Integer n = lua_tointeger(L, index);
        if (n <= 0) {
            TavrinLuaWarning(L, "%s", texts.negative);
            return -2;
        }
        return (int)n - 1;
    }
    case LUA_TNIL:
        TavrinLuaWarning(L, "%s", texts.nil);
        return -2;
    default:
        TavrinLuaError(L, "%s", texts.unexpected);
        return -3;
    }
}

int stop(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    // The argument count separates stop() from stop(nil). A script that passes an unset variable
    // gets a warning and does not silence everything.
    if (lua_gettop(L) == 0) {
        return PushCount(L, player->HaltChannel(-1));
    }
    static const StopTexts texts = {
        "audio.stop() called with 0, negative, or no channel/source. To stop all channels, call audio.stop() with "
        "no parameters",
        "audio.stop() called with nil. To stop all channels, call audio.stop() with no parameters",
        "audio.stop() called with unexpected parameter type"};
    const int channel = StopTarget(L, player, 1, texts);
    // Tested first because -3 is negative too and would otherwise return a count of 0.
    if (channel == -3) {
        return 0;
    }
    if (channel < 0) {
        return PushCount(L, 0);
    }
    return PushCount(L, player->HaltChannel(channel));
}

int stopWithDelay(lua_State* L)
{
    // Read before the player is looked up, so a missing or non-numeric delay raises an error in
    // either case.
    const int ms = (int)luaL_checkinteger(L, 1);
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    // Just two arguments name a target; any other number of them applies the delay to all
    // channels.
    if (lua_gettop(L) != 2) {
        return PushCount(L, player->ExpireChannel(-1, ms));
    }
    static const StopTexts texts = {
        "audio.stopWithDelay() called with 0, negative, or no channel/source. To stop all channels, call "
        "audio.stopWithDelay() with no parameters",
        "audio.stopWithDelay() called with nil. To stop all channels, call audio.stopWithDelay() with no second "
        "parameter",
        "audio.stopWithDelay() called with unexpected second parameter type"};
    const int channel = StopTarget(L, player, 2, texts);
    if (channel == -3) {
        return 0;
    }
    if (channel < 0) {
        return PushCount(L, 0);
    }
    return PushCount(L, player->ExpireChannel(channel, ms));
}

// The channel volume is set when there are exactly two arguments and the second is a table,
// otherwise the master volume. So setVolume(0.5, {channel = 2}) changes channel 1 of the player,
// and a plain number in second place does not select a channel.
int setVolume(lua_State* L)
{
    const float gain = (float)luaL_checknumber(L, 1);
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    bool ok;
    if (lua_gettop(L) == 2 && lua_istable(L, 2)) {
        ok = player->SetVolumeChannel(ChannelOfTable(L, 2, player), gain);
    } else {
        ok = player->SetMasterVolume(gain);
    }
    lua_pushboolean(L, ok);
    return 1;
}

int getVolume(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    if (lua_gettop(L) == 1 && lua_istable(L, 1)) {
        lua_pushnumber(L, player->GetVolumeChannel(ChannelOfTable(L, 1, player)));
    } else {
        lua_pushnumber(L, player->GetMasterVolume());
    }
    return 1;
}

// Common part of setMaxVolume and setMinVolume. Unlike setVolume there is no master variant:
// without a table the player receives channel -1.
int SetLimit(lua_State* L, bool max)
{
    const float gain = (float)luaL_checknumber(L, 1);
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    const int channel = (lua_gettop(L) == 2 && lua_istable(L, 2)) ? ChannelOfTable(L, 2, player) : -1;
    lua_pushboolean(L, max ? player->SetMaxVolumeChannel(channel, gain) : player->SetMinVolumeChannel(channel, gain));
    return 1;
}

// Reading counterpart of SetLimit; the table is then the first and sole argument.
int GetLimit(lua_State* L, bool max)
{
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    const int channel = (lua_gettop(L) == 1 && lua_istable(L, 1)) ? ChannelOfTable(L, 1, player) : -1;
    lua_pushnumber(L, max ? player->GetMaxVolumeChannel(channel) : player->GetMinVolumeChannel(channel));
    return 1;
}

int setMaxVolume(lua_State* L)
{
    return SetLimit(L, true);
}

int getMaxVolume(lua_State* L)
{
    return GetLimit(L, true);
}

int setMinVolume(lua_State* L)
{
    return SetLimit(L, false);
}

int getMinVolume(lua_State* L)
{
    return GetLimit(L, false);
}

// Without a table, channel -1 is faded with a time of 1000.
int fadeOut(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    int channel = -1;
    int time = 1000;
    if (lua_istable(L, 1)) {
        channel = ChannelOfTable(L, 1, player);
        time = NumberField(L, 1, "time", 1000);
    }
    return PushCount(L, player->FadeOutChannel(channel, time));
}

int fade(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    int channel = -1;
    int time = 1000;
    float volume = 0.0f;
    if (lua_istable(L, 1)) {
        channel = ChannelOfTable(L, 1, player);
        time = NumberField(L, 1, "time", 1000);
        // Read by hand because NumberField returns an int and would cut 0.5 down to 0. If no
        // volume is given the fade goes to 0.
        lua_getfield(L, 1, "volume");
        if (lua_type(L, -1) == LUA_TNUMBER) {
            volume = (float)lua_tonumber(L, -1);
        }
        lua_pop(L, 1);
    }
    return PushCount(L, player->FadeChannel(channel, time, volume));
}

int reserveChannels(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        TavrinLuaWarning(L, "audio.reserveChannels() called with no valid audio player");
        return 0;
    }
    // No argument is passed on as -1, which keeps it distinct from an explicit 0. The player's
    // answer is pushed unchanged, without the clamping of PushCount.
    const int count = lua_gettop(L) >= 1 ? (int)lua_tointeger(L, 1) : -1;
    lua_pushinteger(L, player->ReserveChannels(count));
    return 1;
}

// The optional argument is the 1-based channel to start from; leaving it out passes -1. Returns
// the channel and its source, or 0 and 0 when none is free.
int findFreeChannel(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    const int start = lua_gettop(L) >= 1 ? (int)lua_tointeger(L, 1) - 1 : -1;
    const int channel = player->FindFreeChannel(start);
    lua_pushinteger(L, channel >= 0 ? channel + 1 : 0);
    lua_pushinteger(L, channel >= 0 ? (lua_Integer)player->GetSourceFromChannel(channel) : 0);
    return 2;
}

int getSourceFromChannel(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    lua_pushinteger(L, (lua_Integer)player->GetSourceFromChannel((int)lua_tointeger(L, 1) - 1));
    return 1;
}

// Inverse of getSourceFromChannel: the player's channel 0 is reported as 1, and a source without a
// channel as 0.
int getChannelFromSource(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    const int channel = player->GetChannelFromSource((U32)lua_tointeger(L, 1));
    lua_pushinteger(L, channel >= 0 ? channel + 1 : 0);
    return 1;
}

int getDuration(lua_State* L)
{
    // Rules out extra arguments and full user data, which lua_touserdata in CheckHandle would
    // accept.
    if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TLIGHTUSERDATA) {
        luaL_error(L, "Warning: %s: invalid sound object %p (previously disposed?)\n", "audio.getDuration",
                   lua_touserdata(L, 1));
    }
    ALmixer_Data* data = CheckHandle(L, 1, "audio.getDuration");
    lua_pushinteger(L, Player()->GetTotalTime(data));
    return 1;
}

// seek and rewind on a target: ms < 0 rewinds. Returns the Lua result count.
int SeekOrRewind(lua_State* L, PlatformOpenALPlayer* player, int index, int ms, const char* function)
{
    // The sign of ms selects the operation, so seek has to clamp negative positions to 0 before
    // calling; otherwise they would rewind.
    const bool rewind = ms < 0;
    ALmixer_Data* data = nullptr;
    int channel = -1;
    switch (lua_type(L, index)) {
    case LUA_TTABLE:
        channel = ChannelOfTable(L, index, player);
        lua_getfield(L, index, "handle");
        if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
            // The field was just pushed, so lua_gettop is its absolute index. The pointer stays
            // usable after the pop because it is a plain value.
            data = CheckHandle(L, lua_gettop(L), function);
        }
        lua_pop(L, 1);
        break;
    case LUA_TNUMBER:
        channel = (int)lua_tointeger(L, index) - 1;
        break;
    case LUA_TLIGHTUSERDATA:
        data = CheckHandle(L, index, function);
        break;
    // Another type leaves channel at -1 and data null, so seek(500, nil) seeks on channel -1.
    // rewind filters such types out beforehand.
    default:
        break;
    }
    bool ok;
    // A handle takes precedence over a channel given in the same table. The data calls answer
    // directly, while the channel calls return a number that must be above 0 to count as success.
    if (data) {
        ok = rewind ? player->RewindData(data) : player->SeekData(data, (U32)ms);
    } else {
        ok = (rewind ? player->RewindChannel(channel) : player->SeekChannel(channel, (U32)ms)) > 0;
    }
    lua_pushboolean(L, ok);
    return 1;
}

int seek(lua_State* L)
{
    if (lua_gettop(L) == 0) {
        TavrinLuaError(L, "audio.seek() requires parameters");
        return 0;
    }
    const int ms = (int)luaL_checkinteger(L, 1);
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    // The position is the first argument and the target an optional second; without exactly two
    // arguments the seek goes to channel -1.
    if (lua_gettop(L) != 2) {
        lua_pushboolean(L, player->SeekChannel(-1, (U32)(ms < 0 ? 0 : ms)) > 0);
        return 1;
    }
    return SeekOrRewind(L, player, 2, ms < 0 ? 0 : ms, "audio.seek");
}

int rewind(lua_State* L)
{
    PlatformOpenALPlayer* player = Player();
    if (!player) {
        return 0;
    }
    const int n = lua_gettop(L);
    if (n == 0) {
        lua_pushboolean(L, player->RewindChannel(-1) > 0);
        return 1;
    }
    const int type = lua_type(L, 1);
    // Stricter than seek: one table, number or light user data, or no argument at all.
    if (n > 1 || (type != LUA_TTABLE && type != LUA_TNUMBER && type != LUA_TLIGHTUSERDATA)) {
        TavrinLuaError(L, "audio.rewind() called with unexpected parameter type");
        return 0;
    }
    return SeekOrRewind(L, player, 1, -1, "audio.rewind");
}

// Member pointers let one function carry out the argument checks for several player queries of the
// same signature.
typedef int (PlatformOpenALPlayer::*ChannelQuery)(int);
typedef int (PlatformOpenALPlayer::*SourceQuery)(U32);

int QueryChannel(lua_State* L, ChannelQuery query)
{
    const lua_Integer channel = luaL_checkinteger(L, 1);
    PlatformOpenALPlayer* player = Player();
    bool answer = false;
    // Zero and negative channels answer false without asking the player, since 0 would turn into
    // -1 and no longer name a single channel.
    if (player && channel > 0) {
        answer = (player->*query)((int)channel - 1) > 0;
    }
    lua_pushboolean(L, answer);
    return 1;
}

int QuerySource(lua_State* L, SourceQuery query)
{
    const lua_Integer source = luaL_checkinteger(L, 1);
    PlatformOpenALPlayer* player = Player();
    bool answer = false;
    // 0 is the value this library reports for no source, so it is answered with false directly.
    if (player && source != 0) {
        answer = (player->*query)((U32)source) > 0;
    }
    lua_pushboolean(L, answer);
    return 1;
}

int isChannelActive(lua_State* L) { return QueryChannel(L, &PlatformOpenALPlayer::IsActiveChannel); }
int isChannelPlaying(lua_State* L) { return QueryChannel(L, &PlatformOpenALPlayer::IsPlayingChannel); }
int isChannelPaused(lua_State* L) { return QueryChannel(L, &PlatformOpenALPlayer::IsPausedChannel); }
int isSourceActive(lua_State* L) { return QuerySource(L, &PlatformOpenALPlayer::IsActiveSource); }
int isSourcePlaying(lua_State* L) { return QuerySource(L, &PlatformOpenALPlayer::IsPlayingSource); }
int isSourcePaused(lua_State* L) { return QuerySource(L, &PlatformOpenALPlayer::IsPausedSource); }

typedef int (PlatformOpenALPlayer::*Count)();

// Gives 0 when there is no player, so a script reading a count gets a number either way. Serves
// the count functions as well as the fields in Index.
int PushPlayerCount(lua_State* L, Count count)
{
    PlatformOpenALPlayer* player = Player();
    lua_pushinteger(L, player ? (player->*count)() : 0);
    return 1;
}

int countFreeChannels(lua_State* L) { return PushPlayerCount(L, &PlatformOpenALPlayer::CountAllFreeChannels); }
int countUnreservedFreeChannels(lua_State* L)
{
    return PushPlayerCount(L, &PlatformOpenALPlayer::CountUnreservedFreeChannels);
}
int countUsedChannels(lua_State* L) { return PushPlayerCount(L, &PlatformOpenALPlayer::CountAllUsedChannels); }
int countUnreservedUsedChannels(lua_State* L)
{
    return PushPlayerCount(L, &PlatformOpenALPlayer::CountUnreservedUsedChannels);
}
int countTotalChannels(lua_State* L) { return PushPlayerCount(L, &PlatformOpenALPlayer::CountTotalChannels); }
int countReservedChannels(lua_State* L) { return PushPlayerCount(L, &PlatformOpenALPlayer::CountReservedChannels); }

MAudioSessionProperties* Session()
{
    return MAudioSessionProperties::Of(PlatformAudioSessionManager::GetInstance());
}

// Takes a property code, a value and optionally a type name. The one-letter type decides how the
// value is read and which setter runs. The value is checked even without a session, so a bad
// argument raises on either path.
int setSessionProperty(lua_State* L)
{
    const int n = lua_gettop(L);
    if (n != 2 && n != 3) {
        TavrinLuaError(L, "audio.setSessionProperty() called with incorrect number of arguments");
        return 0;
    }
    const U32 property = (U32)luaL_checkinteger(L, 1);
    MAudioSessionProperties* session = Session();
    char type;
    if (n == 3) {
        const char* name = luaL_checkstring(L, 3);
        // The name is compared without regard to case, and an unknown one falls back to an
        // unsigned integer. With two arguments the session is asked for the property's type.
        type = strcasecmp(name, "Float32") == 0   ? 'f'
               : strcasecmp(name, "Float64") == 0 ? 'd'
               : strcasecmp(name, "bool") == 0    ? 'B'
                                                  : 'I';
    } else {
        type = session ? session->GetPropertyType(property) : 'I';
    }
    switch (type) {
    case 'f': {
        const float v = (float)luaL_checknumber(L, 2);
        if (session) {
            session->SetPropertyFloat32(property, v);
        }
        break;
    }
    case 'd': {
        const double v = luaL_checknumber(L, 2);
        if (session) {
            session->SetPropertyFloat64(property, v);
        }
        break;
    }
    case 'B': {
        // The script passes a number here: 0 is false, any other value true.
        const bool v = luaL_checkinteger(L, 2) != 0;
        if (session) {
            session->SetPropertyBool(property, v);
        }
        break;
    }
    default: {
        const U32 v = (U32)luaL_checkinteger(L, 2);
        if (session) {
            session->SetPropertyUInt32(property, v);
        }
        break;
    }
    }
    return 0;
}

int getSessionProperty(lua_State* L)
{
    const U32 property = (U32)luaL_checkinteger(L, 1);
    MAudioSessionProperties* session = Session();
    if (!session) {
        lua_pushinteger(L, 0);
        return 1;
    }
    switch (session->GetPropertyType(property)) {
    case 'B':
        lua_pushboolean(L, session->GetPropertyBool(property));
        break;
    case 'd':
        lua_pushnumber(L, session->GetPropertyFloat64(property));
        break;
    case 'f':
        lua_pushnumber(L, session->GetPropertyFloat32(property));
        break;
    default:
        // Pushed as a floating-point number because a code of 0x80000000 or more would turn
        // negative where lua_Integer is 32 bits wide; a double holds it exactly.
        lua_pushnumber(L, (lua_Number)session->GetPropertyUInt32(property));
        break;
    }
    return 1;
}

// The __index handler, run by Lua for keys that the audio table does not hold itself, with the
// table as argument 1 and the key as 2. Since the counts are never stored in the table, each read
// of audio.freeChannels asks the player again.
int Index(lua_State* L)
{
    static const struct {
        const char* key;
        Count count;
    } kCounts[] = {
        {"freeChannels", &PlatformOpenALPlayer::CountAllFreeChannels},
        {"unreservedFreeChannels", &PlatformOpenALPlayer::CountUnreservedFreeChannels},
        {"usedChannels", &PlatformOpenALPlayer::CountAllUsedChannels},
        {"unreservedUsedChannels", &PlatformOpenALPlayer::CountUnreservedUsedChannels},
        {"totalChannels", &PlatformOpenALPlayer::CountTotalChannels},
        {"reservedChannels", &PlatformOpenALPlayer::CountReservedChannels},
    };
    // Null for a key that is neither string nor number, such as a boolean; it then goes straight
    // to the error.
    const char* key = lua_tostring(L, 2);
    if (key) {
        for (const auto& entry : kCounts) {
            if (strcmp(key, entry.key) == 0) {
                return PushPlayerCount(L, entry.count);
            }
        }
        if (strcmp(key, "supportsSessionProperty") == 0) {
            lua_pushboolean(L, 1);
            return 1;
        }
    }
    TavrinLuaError(L, "Unsupported key: %s in audio library", key ? key : "?");
    return 0;
}

// Script-visible names. They are stored in the table, so looking them up does not reach Index.
const luaL_Reg kFunctions[] = {
    {"loadSound", loadSound},
    {"loadStream", loadStream},
    {"dispose", dispose},
    {"play", play},
    {"pause", pause},
    {"resume", resume},
    {"stop", stop},
    {"stopWithDelay", stopWithDelay},
    {"setVolume", setVolume},
    {"getVolume", getVolume},
    {"setMaxVolume", setMaxVolume},
    {"getMaxVolume", getMaxVolume},
    {"setMinVolume", setMinVolume},
    {"getMinVolume", getMinVolume},
    {"fadeOut", fadeOut},
    {"fade", fade},
    {"reserveChannels", reserveChannels},
    {"findFreeChannel", findFreeChannel},
    {"getSourceFromChannel", getSourceFromChannel},
    {"getChannelFromSource", getChannelFromSource},
    {"getDuration", getDuration},
    {"seek", seek},
    {"rewind", rewind},
    {"isChannelActive", isChannelActive},
    {"isChannelPlaying", isChannelPlaying},
    {"isChannelPaused", isChannelPaused},
    {"isSourceActive", isSourceActive},
    {"isSourcePlaying", isSourcePlaying},
    {"isSourcePaused", isSourcePaused},
    {"countFreeChannels", countFreeChannels},
    {"countUnreservedFreeChannels", countUnreservedFreeChannels},
    {"countUsedChannels", countUsedChannels},
    {"countUnreservedUsedChannels", countUnreservedUsedChannels},
    {"countTotalChannels", countTotalChannels},
    {"countReservedChannels", countReservedChannels},
    {"setSessionProperty", setSessionProperty},
    {"getSessionProperty", getSessionProperty},
    {nullptr, nullptr},
};

} // namespace

// Leaves the stack as it found it. The constants have to be added before the first lua_settop,
// which drops the library table.
void LuaLibAudio::Open(lua_State* L)
{
    const int top = lua_gettop(L);
    luaL_register(L, kName, kFunctions);
    luaL_newmetatable(L, kMetatableName);
    lua_pushcfunction(L, Index);
    lua_setfield(L, -2, "__index");
    // Pops the metatable, so the audio table is on top again and the constants below land in it.
    lua_setmetatable(L, -2);

    static const struct {
        const char* name;
        U32 code;
    } kConstants[] = {
        {"ActiveMode", AudioSessionCode::kActive},
        {"MixMode", AudioSessionCode::kCategory},
        {"OverrideMixWithOthers", AudioSessionCode::kMixWithOthers},
        {"OtherAudioIsPlaying", AudioSessionCode::kOtherAudioIsPlaying},
        {"OtherMixableAudioShouldDuck", AudioSessionCode::kDuck},
        {"AmbientMixMode", AudioSessionCode::kAmbient},
        {"SoloAmbientMixMode", AudioSessionCode::kSoloAmbient},
        {"MediaPlaybackMixMode", AudioSessionCode::kMediaPlayback},
        {"RecordAudioMixMode", AudioSessionCode::kRecord},
        {"PlayAndRecordMixMode", AudioSessionCode::kPlayAndRecord},
        {"AudioProcessingMixMode", AudioSessionCode::kAudioProcessing},
    };
    for (const auto& c : kConstants) {
        lua_pushnumber(L, (lua_Number)c.code);
        lua_setfield(L, -2, c.name);
    }
    lua_settop(L, top);

    lua_pushcfunction(L, LuaLibAL::Open);
    lua_pushstring(L, LuaLibAL::kName);
    // Opens al the way Lua opens its own libraries, with the name as argument. Its result is
    // dropped; the table stays reachable as a global.
    lua_call(L, 1, 0);
    lua_settop(L, top);
}

} // namespace Vex

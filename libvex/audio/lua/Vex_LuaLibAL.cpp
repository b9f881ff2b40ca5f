/*
 * Exposes OpenAL calls to Lua as the global table al, whose functions take raw enum values and
 * source names. A getter or setter reads the parameter from the Lua stack, asks KindOf what shape
 * its value has, and picks the matching OpenAL entry point and number of Lua values from that.
 * Open registers the functions and then adds the enum constants that scripts pass back in. No
 * state is kept here: calls act on the current OpenAL context, and what OpenAL rejects is reported
 * through its own error flag, which GetError reads.
 */
#include "Vex_LuaLibAudio.h"

#include "lauxlib.h"
#include "lua.h"

#include <AL/al.h>

namespace Vex {

const char LuaLibAL::kName[] = "al";

namespace {

enum Kind { kUnhandled, kBoolean, kInteger, kFloat, kThreeIntegers, kThreeFloats, kSixFloats, kString };

// Sorts a parameter by its value alone, whether it belongs to a source, the listener or the
// context; OpenAL itself refuses a mismatch. An enum missing from the switch becomes kUnhandled
// and raises a Lua error in the callers, so a new parameter needs a case here as well as an entry
// in kConstants.
Kind KindOf(ALenum parameter)
{
    switch (parameter) {
    case AL_SOURCE_RELATIVE:
    case AL_LOOPING:
        return kBoolean;
    case AL_BUFFER:
    case AL_SOURCE_STATE:
    case AL_BUFFERS_QUEUED:
    case AL_BUFFERS_PROCESSED:
    case AL_SOURCE_TYPE:
        return kInteger;
    case AL_CONE_INNER_ANGLE:
    case AL_CONE_OUTER_ANGLE:
    case AL_PITCH:
    case AL_GAIN:
    case AL_MIN_GAIN:
    case AL_MAX_GAIN:
    case AL_REFERENCE_DISTANCE:
    case AL_ROLLOFF_FACTOR:
    case AL_CONE_OUTER_GAIN:
    case AL_MAX_DISTANCE:
    case AL_SEC_OFFSET:
    case AL_SAMPLE_OFFSET:
    case AL_BYTE_OFFSET:
    case AL_DOPPLER_FACTOR:
    case AL_DOPPLER_VELOCITY:
    case AL_SPEED_OF_SOUND:
        return kFloat;
    case AL_POSITION:
    case AL_DIRECTION:
    case AL_VELOCITY:
        return kThreeFloats;
    case AL_ORIENTATION:
        return kSixFloats;
    // Error codes count as strings because alGetString also turns them into text; 0 is the
    // no-error code.
    case 0:
    case AL_INVALID_NAME:
    case AL_INVALID_ENUM:
    case AL_INVALID_VALUE:
    case AL_INVALID_OPERATION:
    case AL_OUT_OF_MEMORY:
    case AL_VENDOR:
    case AL_VERSION:
    case AL_RENDERER:
    case AL_EXTENSIONS:
        return kString;
    default:
        return kUnhandled;
    }
}

// Raised by Get and GetListener as well as GetSource, and handed to luaL_error as its format, so a
// plain percent sign must not appear in it.
const char kGetError[] = "Unhandled parameter type for alGetSource*";
const char kSetError[] = "Unhandled parameter type for alSource*";

// A missing or non-numeric argument reads as 0, since lua_tointeger does not raise. KindOf(0) is
// kString, so Listener or Source without a parameter ends in its error branch.
ALenum Param(lua_State* L, int index)
{
    return (ALenum)lua_tointeger(L, index);
}

// Pushes v[0] first, so a script receives the components in array order, and returns n as the Lua
// result count. The largest n in use is 6, within the 20 free stack slots Lua guarantees a C
// function.
int PushFloats(lua_State* L, const ALfloat* v, int n)
{
    for (int i = 0; i < n; ++i) {
        lua_pushnumber(L, v[i]);
    }
    return n;
}

int PushInts(lua_State* L, const ALint* v, int n)
{
    for (int i = 0; i < n; ++i) {
        lua_pushinteger(L, v[i]);
    }
    return n;
}

int Enable(lua_State* L)
{
    alEnable(Param(L, 1));
    return 0;
}

int Disable(lua_State* L)
{
    alDisable(Param(L, 1));
    return 0;
}

int IsEnabled(lua_State* L)
{
    lua_pushboolean(L, alIsEnabled(Param(L, 1)));
    return 1;
}

int Get(lua_State* L)
{
    const ALenum p = Param(L, 1);
    switch (KindOf(p)) {
    case kBoolean:
        lua_pushboolean(L, alGetBoolean(p));
        return 1;
    case kInteger:
        lua_pushinteger(L, alGetInteger(p));
        return 1;
    case kFloat:
        lua_pushnumber(L, alGetFloat(p));
        return 1;
    case kThreeIntegers: {
        ALint v[3] = {0, 0, 0};
        alGetIntegerv(p, v);
        return PushInts(L, v, 3);
    }
    case kThreeFloats: {
        // These zeros are what the script gets if OpenAL rejects the query and leaves the array
        // untouched.
        ALfloat v[3] = {0, 0, 0};
        alGetFloatv(p, v);
        return PushFloats(L, v, 3);
    }
    case kSixFloats: {
        ALfloat v[6] = {0, 0, 0, 0, 0, 0};
        alGetFloatv(p, v);
        return PushFloats(L, v, 6);
    }
    case kString: {
        const ALchar* s = alGetString(p);
        // alGetString returns null for an enum it does not accept; the script then gets an empty
        // string instead of nil.
        lua_pushstring(L, s ? s : "");
        return 1;
    }
    default:
        return luaL_error(L, kGetError);
    }
}

// alGetError also clears the flag, so a second call straight after the first gives NO_ERROR unless
// another error has come up in between.
int GetError(lua_State* L)
{
    lua_pushinteger(L, alGetError());
    return 1;
}

int IsExtensionPresent(lua_State* L)
{
    lua_pushboolean(L, alIsExtensionPresent(lua_tostring(L, 1)));
    return 1;
}

int GetEnumValue(lua_State* L)
{
    lua_pushinteger(L, alGetEnumValue(lua_tostring(L, 1)));
    return 1;
}

// Missing values count as 0, as in Param: Listener(al.POSITION, 5) sets the position to 5, 0, 0.
ALfloat F(lua_State* L, int index)
{
    return (ALfloat)lua_tonumber(L, index);
}

ALint I(lua_State* L, int index)
{
    return (ALint)lua_tointeger(L, index);
}

int Listener(lua_State* L)
{
    const ALenum p = Param(L, 1);
    switch (KindOf(p)) {
    case kFloat:
        alListenerf(p, F(L, 2));
        return 0;
    case kThreeIntegers:
        alListener3i(p, I(L, 2), I(L, 3), I(L, 4));
        return 0;
    case kThreeFloats:
        alListener3f(p, F(L, 2), F(L, 3), F(L, 4));
        return 0;
    case kSixFloats: {
        ALfloat v[6];
        // Orientation is two vectors: arguments 2 to 4 are the forward direction, 5 to 7 the up
        // direction.
        for (int i = 0; i < 6; ++i) {
            v[i] = F(L, 2 + i);
        }
        alListenerfv(p, v);
        return 0;
    }
    case kBoolean:
    case kInteger:
        alListeneri(p, I(L, 2));
        return 0;
    default:
        return luaL_error(L, kSetError);
    }
}

int GetListener(lua_State* L)
{
    const ALenum p = Param(L, 1);
    switch (KindOf(p)) {
    case kBoolean:
    case kInteger: {
        ALint v = 0;
        alGetListeneri(p, &v);
        // OpenAL has no boolean getter for the listener, so both kinds are fetched as an integer
        // and told apart here.
        if (KindOf(p) == kBoolean) {
            lua_pushboolean(L, v);
        } else {
            lua_pushinteger(L, v);
        }
        return 1;
    }
    case kFloat: {
        ALfloat v = 0;
        alGetListenerf(p, &v);
        lua_pushnumber(L, v);
        return 1;
    }
    case kThreeIntegers: {
        ALint v[3] = {0, 0, 0};
        alGetListeneriv(p, v);
        return PushInts(L, v, 3);
    }
    case kThreeFloats: {
        ALfloat v[3] = {0, 0, 0};
        alGetListenerfv(p, v);
        return PushFloats(L, v, 3);
    }
    case kSixFloats: {
        ALfloat v[6] = {0, 0, 0, 0, 0, 0};
        alGetListenerfv(p, v);
        return PushFloats(L, v, 6);
    }
    default:
        return luaL_error(L, kGetError);
    }
}

// Argument 1 is the source name and 2 the parameter, so values start at 3: Source(s, al.POSITION,
// 1, 2, 3) becomes alSource3f with 1, 2, 3. Orientation belongs to the listener; kSixFloats has no
// case here and raises the error.
int Source(lua_State* L)
{
    const ALuint source = (ALuint)lua_tointeger(L, 1);
    const ALenum p = Param(L, 2);
    switch (KindOf(p)) {
    case kFloat:
        alSourcef(source, p, F(L, 3));
        return 0;
    case kThreeIntegers:
        alSource3i(source, p, I(L, 3), I(L, 4), I(L, 5));
        return 0;
    case kThreeFloats:
        alSource3f(source, p, F(L, 3), F(L, 4), F(L, 5));
        return 0;
    case kBoolean:
    case kInteger:
        alSourcei(source, p, I(L, 3));
        return 0;
    default:
        return luaL_error(L, kSetError);
    }
}

// The outputs start at zero, so a bad source name yields 0 or false, with the reason left for
// GetError.
int GetSource(lua_State* L)
{
    const ALuint source = (ALuint)lua_tointeger(L, 1);
    const ALenum p = Param(L, 2);
    switch (KindOf(p)) {
    case kBoolean:
    case kInteger: {
        ALint v = 0;
        alGetSourcei(source, p, &v);
        if (KindOf(p) == kBoolean) {
            lua_pushboolean(L, v);
        } else {
            lua_pushinteger(L, v);
        }
        return 1;
    }
    case kFloat: {
        ALfloat v = 0;
        alGetSourcef(source, p, &v);
        lua_pushnumber(L, v);
        return 1;
    }
    case kThreeIntegers: {
        ALint v[3] = {0, 0, 0};
        alGetSourceiv(source, p, v);
        return PushInts(L, v, 3);
    }
    case kThreeFloats: {
        ALfloat v[3] = {0, 0, 0};
        alGetSourcefv(source, p, v);
        return PushFloats(L, v, 3);
    }
    default:
        return luaL_error(L, kGetError);
    }
}

// This and the three setters below change the whole context, not one source.
int DopplerFactor(lua_State* L)
{
    alDopplerFactor(F(L, 1));
    return 0;
}

int DopplerVelocity(lua_State* L)
{
    alDopplerVelocity(F(L, 1));
    return 0;
}

int SpeedOfSound(lua_State* L)
{
    alSpeedOfSound(F(L, 1));
    return 0;
}

int DistanceModel(lua_State* L)
{
    alDistanceModel(Param(L, 1));
    return 0;
}

// The names scripts call. The null pair ends the list, since luaL_register is given no count.
const luaL_Reg kFunctions[] = {
    {"Enable", Enable},
    {"Disable", Disable},
    {"IsEnabled", IsEnabled},
    {"Get", Get},
    {"GetError", GetError},
    {"IsExtensionPresent", IsExtensionPresent},
    {"GetEnumValue", GetEnumValue},
    {"Listener", Listener},
    {"GetListener", GetListener},
    {"Source", Source},
    {"GetSource", GetSource},
    {"DopplerFactor", DopplerFactor},
    {"DopplerVelocity", DopplerVelocity},
    {"SpeedOfSound", SpeedOfSound},
    {"DistanceModel", DistanceModel},
    {nullptr, nullptr},
};

// GAIN gives the pair "GAIN" and AL_GAIN, read in Lua as al.GAIN. Both preprocessor operators take
// the argument unexpanded, so a macro named TRUE or FALSE elsewhere does not disturb the entries.
#define VEX_AL_CONSTANT(name) {#name, AL_##name}

const struct {
    const char* name;
    int value;
} kConstants[] = {
    VEX_AL_CONSTANT(INVALID),
    VEX_AL_CONSTANT(NONE),
    VEX_AL_CONSTANT(FALSE),
    VEX_AL_CONSTANT(TRUE),
    VEX_AL_CONSTANT(SOURCE_RELATIVE),
    VEX_AL_CONSTANT(CONE_INNER_ANGLE),
    VEX_AL_CONSTANT(CONE_OUTER_ANGLE),
    VEX_AL_CONSTANT(PITCH),
    VEX_AL_CONSTANT(POSITION),
    VEX_AL_CONSTANT(DIRECTION),
    VEX_AL_CONSTANT(VELOCITY),
    VEX_AL_CONSTANT(LOOPING),
    VEX_AL_CONSTANT(BUFFER),
    VEX_AL_CONSTANT(GAIN),
    VEX_AL_CONSTANT(MIN_GAIN),
    VEX_AL_CONSTANT(MAX_GAIN),
    VEX_AL_CONSTANT(ORIENTATION),
    VEX_AL_CONSTANT(SOURCE_STATE),
    VEX_AL_CONSTANT(INITIAL),
    VEX_AL_CONSTANT(PLAYING),
    VEX_AL_CONSTANT(PAUSED),
    VEX_AL_CONSTANT(STOPPED),
    VEX_AL_CONSTANT(BUFFERS_QUEUED),
    VEX_AL_CONSTANT(BUFFERS_PROCESSED),
    VEX_AL_CONSTANT(SEC_OFFSET),
    VEX_AL_CONSTANT(SAMPLE_OFFSET),
    VEX_AL_CONSTANT(BYTE_OFFSET),
    VEX_AL_CONSTANT(SOURCE_TYPE),
    VEX_AL_CONSTANT(STATIC),
    VEX_AL_CONSTANT(STREAMING),
    VEX_AL_CONSTANT(UNDETERMINED),
    VEX_AL_CONSTANT(FORMAT_MONO8),
    VEX_AL_CONSTANT(FORMAT_MONO16),
    VEX_AL_CONSTANT(FORMAT_STEREO8),
    VEX_AL_CONSTANT(FORMAT_STEREO16),
    VEX_AL_CONSTANT(REFERENCE_DISTANCE),
    VEX_AL_CONSTANT(ROLLOFF_FACTOR),
    VEX_AL_CONSTANT(CONE_OUTER_GAIN),
    VEX_AL_CONSTANT(MAX_DISTANCE),
    VEX_AL_CONSTANT(FREQUENCY),
    VEX_AL_CONSTANT(BITS),
    VEX_AL_CONSTANT(CHANNELS),
    VEX_AL_CONSTANT(SIZE),
    VEX_AL_CONSTANT(NO_ERROR),
    VEX_AL_CONSTANT(INVALID_NAME),
    VEX_AL_CONSTANT(ILLEGAL_ENUM),
    VEX_AL_CONSTANT(INVALID_VALUE),
    VEX_AL_CONSTANT(ILLEGAL_COMMAND),
    VEX_AL_CONSTANT(INVALID_OPERATION),
    VEX_AL_CONSTANT(OUT_OF_MEMORY),
    VEX_AL_CONSTANT(VENDOR),
    VEX_AL_CONSTANT(VERSION),
    VEX_AL_CONSTANT(RENDERER),
    VEX_AL_CONSTANT(EXTENSIONS),
    VEX_AL_CONSTANT(DOPPLER_FACTOR),
    VEX_AL_CONSTANT(DOPPLER_VELOCITY),
    VEX_AL_CONSTANT(SPEED_OF_SOUND),
    VEX_AL_CONSTANT(DISTANCE_MODEL),
    VEX_AL_CONSTANT(INVERSE_DISTANCE),
    VEX_AL_CONSTANT(INVERSE_DISTANCE_CLAMPED),
    VEX_AL_CONSTANT(LINEAR_DISTANCE),
    VEX_AL_CONSTANT(LINEAR_DISTANCE_CLAMPED),
    VEX_AL_CONSTANT(EXPONENT_DISTANCE),
    VEX_AL_CONSTANT(EXPONENT_DISTANCE_CLAMPED),
};

// Stops the build when an entry is added or removed without changing the number.
static_assert(sizeof(kConstants) / sizeof(kConstants[0]) == 64, "64 constants");

} // namespace

// Runs as a Lua C function. luaL_register creates or reuses the global table kName and leaves it
// on the stack, so after each value is pushed the table sits at -2. That table is the one result.
int LuaLibAL::Open(lua_State* L)
{
    luaL_register(L, kName, kFunctions);
    for (const auto& c : kConstants) {
        lua_pushinteger(L, c.value);
        lua_setfield(L, -2, c.name);
    }
    lua_pushstring(L, "1.1");
    lua_setfield(L, -2, "_VERSION");
    return 1;
}

} // namespace Vex

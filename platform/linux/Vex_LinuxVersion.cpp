/*
 * Builds a short report of version numbers, one library to a line, for printing as plain text.
 * LinuxVersionText joins the lines, and two helpers do the parts that need setting up and taking
 * down: one makes a temporary OpenAL context, the other loads libcurl for a moment. Each helper
 * gives a placeholder on failure, so a failure there costs only that line's number.
 */
#include "Vex_LinuxVersion.h"

#include "lua.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <SDL.h>
#include <box2d/b2_common.h>
extern "C" {
#include <libavutil/avutil.h>
}

#include <dlfcn.h>

#include <cstring>

#ifndef PLAYSHELL_VERSION
#define PLAYSHELL_VERSION "unknown"
#endif

namespace Vex {

namespace {

// OpenAL Soft's version as the library reports it, from a loopback device
// (no sound device is opened).
std::string OpenALVersion()
{
    std::string version;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    ALCdevice* device = open ? open(nullptr) : nullptr;
    if (!device) {
        return "unknown";
    }
    // Pairs of name and value, ended by 0. A loopback device has no hardware to take a format
    // from, so channels, sample type and rate must be given.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, 44100, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context && alcMakeContextCurrent(context)) {
        // "1.1 ALSOFT 1.23.1": the library's own version follows "ALSOFT ".
        const char* text = alGetString(AL_VERSION);
        // Adding 7 skips "ALSOFT " and leaves "1.23.1". Text without that mark is reported whole.
        const char* soft = text ? std::strstr(text, "ALSOFT ") : nullptr;
        version = soft ? soft + 7 : (text ? text : "");
        alcMakeContextCurrent(nullptr);
    }
    if (context) {
        alcDestroyContext(context);
    }
    alcCloseDevice(device);
    return version.empty() ? "unknown" : version;
}

// libcurl is loaded when a game first uses the network; here only its version.
std::string CurlVersion()
{
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        return "not found";
    }
    std::string version = "unknown";
    using VersionFunction = const char* (*)();
    if (auto function = reinterpret_cast<VersionFunction>(dlsym(handle, "curl_version"))) {
        // "libcurl/7.88.1 OpenSSL/3.0.15 ...": the first word's number.
        version = function();
        version = version.substr(0, version.find(' '));
        const size_t slash = version.find('/');
        if (slash != std::string::npos) {
            version.erase(0, slash + 1);
        }
    }
    // The text lies in libcurl's own memory, so it must be copied into version before the library
    // is closed.
    dlclose(handle);
    return version;
}

} // namespace

std::string LinuxVersionText()
{
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    std::string text = "playshell " PLAYSHELL_VERSION "\n";
    // LUA_RELEASE is fixed when this is compiled, whereas SDL_GetVersion reports the library in
    // use at run time.
    text += std::string(LUA_RELEASE) + " (with the engine's changes)\n";
    text += "SDL2 " + std::to_string(sdl.major) + "." + std::to_string(sdl.minor) + "." + std::to_string(sdl.patch) + "\n";
    text += "OpenAL Soft " + OpenALVersion() + "\n";
    text += "Box2D " + std::to_string(b2_version.major) + "." + std::to_string(b2_version.minor) + "." +
            std::to_string(b2_version.revision) + "\n";
    text += "libcurl " + CurlVersion() + "\n";
    text += std::string("FFmpeg ") + av_version_info() + "\n";
    return text;
}

} // namespace Vex

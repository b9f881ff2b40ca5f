/*
 * Answers string keys about the application and the desktop by pushing a value onto a Lua stack.
 * Push chooses the source by key: the stored application name, the platform's preferences, or the
 * desktop's appearance settings. The latter are read again from the environment and the GTK
 * settings file at each query, through GtkSetting, so a changed setting shows without a restart.
 */
#include "Vex_LinuxSystemInfo.h"

#include "Vex_MPlatform.h"
#include "Vex_String.h"

#include "lua.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace Vex {

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) {
        // std::tolower is undefined for negative values other than EOF, which a plain char may
        // hold for bytes above 127; hence the cast.
        c = (char)std::tolower((unsigned char)c);
    }
    return text;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The value of key in the [Settings] group of the GTK 3 settings file; empty
// when the file or the key is missing.
std::string GtkSetting(const char* key)
{
    std::string directory;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path counts. An unset or relative value falls back to .config under HOME,
    // which must be absolute as well.
    if (config && config[0] == '/') {
        directory = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            return std::string();
        }
        directory = std::string(home) + "/.config";
    }
    std::ifstream in(directory + "/gtk-3.0/settings.ini");
    bool inSettings = false;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            // Every group header sets the flag anew, so the same key in another group is passed
            // over.
            inSettings = (line == "[Settings]");
            continue;
        }
        const size_t equals = line.find('=');
        // Splits at the first '=', so the value may contain more of them. Both sides are trimmed,
        // "key = 1" giving "1", and the first match wins.
        if (inSettings && equals != std::string::npos && Trim(line.substr(0, equals)) == key) {
            return Trim(line.substr(equals + 1));
        }
    }
    return std::string();
}

bool IsTrueSetting(const std::string& value)
{
    const std::string v = Lower(value);
    return v == "1" || v == "true" || v == "yes";
}

// Not the opposite of IsTrueSetting: an empty or unknown text is neither. A missing settings file
// thus does not count as animations switched off.
bool IsFalseSetting(const std::string& value)
{
    const std::string v = Lower(value);
    return v == "0" || v == "false" || v == "no";
}

void PushLocale(lua_State* L, const MPlatform& platform, MPlatform::Category category)
{
    String value(platform.GetAllocator());
    platform.GetPreference(category, &value);
    // Pushing a null pointer would give Lua nil; a preference without text is an empty string
    // instead.
    lua_pushstring(L, value.GetString() ? value.GetString() : "");
}

} // namespace

// The platform is kept by reference, so it must outlive this object.
LinuxSystemInfo::LinuxSystemInfo(const MPlatform& platform, const std::string& appName)
    : fPlatform(platform), fAppName(appName)
{
}

bool LinuxSystemInfo::IsDarkMode()
{
    const char* theme = std::getenv("GTK_THEME");
    if (theme) {
        const std::string t = Lower(theme);
        // "Adwaita:dark" has 12 characters, so the comparison starts at 7. The length test comes
        // first because the subtraction would wrap around for a shorter name. Any other theme
        // leaves the answer to the settings file.
        if (t.size() >= 5 && t.compare(t.size() - 5, 5, ":dark") == 0) {
            return true;
        }
    }
    return IsTrueSetting(GtkSetting("gtk-application-prefer-dark-theme"));
}

bool LinuxSystemInfo::IsReduceMotion()
{
    return IsFalseSetting(GtkSetting("gtk-enable-animations"));
}

int LinuxSystemInfo::Push(lua_State* L, const char* key) const
{
    if (!L) {
        return 0;
    }
    if (!key) {
        lua_pushnil(L);
    } else if (std::strcmp(key, "appName") == 0) {
        lua_pushstring(L, fAppName.c_str());
    } else if (std::strcmp(key, "appVersionString") == 0) {
        // A game folder carries no build number.
        lua_pushliteral(L, "");
    } else if (std::strcmp(key, "darkMode") == 0) {
        lua_pushboolean(L, IsDarkMode());
    } else if (std::strcmp(key, "reduceMotion") == 0) {
        lua_pushboolean(L, IsReduceMotion());
    } else if (std::strcmp(key, "reduceTransparency") == 0 || std::strcmp(key, "differentiateWithoutColor") == 0) {
        // No desktop setting of this kind is readable here.
        lua_pushboolean(L, 0);
    } else if (std::strcmp(key, "isoCountryCode") == 0) {
        PushLocale(L, fPlatform, MPlatform::kLocaleCountry);
    } else if (std::strcmp(key, "isoLanguageCode") == 0) {
        PushLocale(L, fPlatform, MPlatform::kUILanguage);
    } else if (std::strcmp(key, "bundleID") == 0) {
        lua_pushstring(L, fAppName.c_str());
    } else {
        lua_pushnil(L);
    }
    return 1;
}

} // namespace Vex

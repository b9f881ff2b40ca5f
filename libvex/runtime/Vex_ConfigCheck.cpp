/*
 * Walks the content table once and matches each key against the rules for its value. The rules
 * report through a Checker, which prints the warnings and keeps the count that CheckConfigContent
 * returns. Values are only read, by their Lua type first, because Lua's conversions would accept
 * text for numbers and hide the mistake. The walk depends on strict stack handling: after each
 * entry only its key may remain for lua_next, and the caller's stack height is restored at the
 * end.
 */
#include "Vex_ConfigCheck.h"

#include "Vex_Console.h"

#include "lua.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Vex {

namespace {

// The value at index as config.lua would spell it (strings quoted).
std::string Describe(lua_State* L, int index)
{
    // Only real strings reach lua_tolstring. On a number it would convert the stack value itself
    // to a string, and a table key changed that way would confuse lua_next.
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* s = lua_tolstring(L, index, &length);
        std::string text(s, length);
        // Long text is cut to 60 characters in total: 57 of its own and three dots.
        if (text.size() > 60) {
            text = text.substr(0, 57) + "...";
        }
        return "\"" + text + "\"";
    }
    case LUA_TNUMBER: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.14g", lua_tonumber(L, index));
        return buffer;
    }
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNIL:
        return "nil";
    default:
        return std::string("a ") + lua_typename(L, lua_type(L, index));
    }
}

// The null at the end of each list stops the loops in IsOneOf and QuotedList.
const char* const kScaleNames[] = {"letterbox", "zoomEven", "zoomStretch", "adaptive", nullptr};
const char* const kXAlignNames[] = {"left", "center", "right", nullptr};
const char* const kYAlignNames[] = {"top", "center", "bottom", nullptr};

bool IsOneOf(const char* text, const char* const* names)
{
    for (; *names; ++names) {
        if (std::strcmp(text, *names) == 0) {
            return true;
        }
    }
    return false;
}

std::string QuotedList(const char* const* names)
{
    std::string list;
    for (const char* const* n = names; *n; ++n) {
        if (!list.empty()) {
            // Looks one name ahead: a comma while another name follows, "or" before the last. The
            // x alignments give "left", "center" or "right".
            list += n[1] ? ", " : " or ";
        }
        list += std::string("\"") + *n + "\"";
    }
    return list;
}

// State of one check: the Lua stack being read and the number of warnings so far. In its methods,
// value is the stack index of the value, not the value itself.
struct Checker {
    lua_State* L;
    int count = 0;

    void Warn(const std::string& key, int value, const std::string& accepted, const std::string& fallback)
    {
        ++count;
        Vex_Printf("WARNING: config.lua: application.content.%s = %s: %s; %s", key.c_str(),
                   Describe(L, value).c_str(), accepted.c_str(), fallback.c_str());
    }

    void Names(const char* key, int value, const char* const* names, const std::string& fallback)
    {
        // The type test comes first, so lua_tostring sees only strings: it can't return null to
        // strcmp or convert a number in place.
        if (lua_type(L, value) != LUA_TSTRING || !IsOneOf(lua_tostring(L, value), names)) {
            Warn(key, value, "accepted are " + QuotedList(names), fallback);
        }
    }

    // A number, or a text that reads as one (the reader converts it).
    void Number(const char* key, int value, const char* accepted, const char* fallback)
    {
        if (lua_type(L, value) != LUA_TNUMBER) {
            // Convertible text still gets a warning, but one that tells the number it yields: the
            // text "44100" reports "read as 44100", while "fast" reports the fallback.
            Warn(key, value, accepted,
                 lua_isnumber(L, value) ? "read as " + std::to_string((long)lua_tointeger(L, value)) : fallback);
        }
    }

    void Boolean(const char* key, int value, const char* fallback)
    {
        if (lua_type(L, value) != LUA_TBOOLEAN) {
            Warn(key, value, "accepted are true and false", fallback);
        }
    }
};

} // namespace

int CheckConfigContent(lua_State* L, int index)
{
    // A relative index would point elsewhere once the loop pushes keys and values, so it is made
    // absolute: with 3 values on the stack, -1 becomes 3.
    if (index < 0) {
        index = lua_gettop(L) + index + 1;
    }
    Checker check{L};
    const int top = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, index)) {
        const int value = lua_gettop(L);
        // A key that isn't a string is shown in brackets, such as [1], and so ends up among the
        // unknown keys.
        const std::string key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "[" + Describe(L, -2) + "]";
        const char* k = key.c_str();
        if (key == "width" || key == "height") {
            // Text that isn't a number reads as 0 and is caught here along with 0 and negative
            // numbers. The text "320" passes this test and gets the milder "read as 320" from
            // Number.
            if (lua_tointeger(L, value) < 1) {
                check.Warn(key, value, "a number of content units greater than 0 is accepted",
                           "without both width and height the content is the screen's size");
            } else {
                check.Number(k, value, "a number of content units greater than 0 is accepted", "");
            }
        } else if (key == "scale") {
            check.Names(k, value, kScaleNames, "using \"zoomStretch\"");
        } else if (key == "xAlign") {
            check.Names(k, value, kXAlignNames, "using \"center\"");
        } else if (key == "yAlign") {
            check.Names(k, value, kYAlignNames, "using \"center\"");
        } else if (key == "fps") {
            // The type test makes the text "60" warn too, although it still takes effect as 60.
            if (lua_type(L, value) != LUA_TNUMBER || (lua_tonumber(L, value) != 30 && lua_tonumber(L, value) != 60)) {
                // The same reading as the runtime's: whatever converts to the whole number 60 gives 60.
                const bool sixty = lua_tointeger(L, value) == 60;
                check.Warn(key, value, "accepted are 30 and 60", sixty ? "using 60" : "using 30");
            }
        } else if (key == "imageSuffix") {
            // An empty table is accepted. One bad pair spoils the result, but the loop still runs
            // to the end, where lua_next removes the last key and leaves the stack level.
            bool ok = lua_istable(L, value);
            if (ok) {
                lua_pushnil(L);
                while (lua_next(L, value)) {
                    ok = ok && lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER;
                    lua_pop(L, 1);
                }
            }
            if (!ok) {
                check.Warn(key, value, "a table of suffix = scale pairs such as { [\"@2x\"] = 2 } is accepted",
                           "entries that are not a string suffix with a number are ignored");
            }
        } else if (key == "shaderPrecision") {
            if (lua_type(L, value) != LUA_TSTRING && !lua_istable(L, value)) {
                check.Warn(key, value, "a precision string or a table of shader type = precision is accepted",
                           "using the default precisions");
            }
        } else if (key == "graphicsCompatibility") {
            check.Number(k, value, "a number (1 for version 1 compatibility) is accepted", "ignored");
        } else if (key == "audioPlayFrequency") {
            check.Number(k, value, "a number of samples per second is accepted", "using the device's rate");
        } else if (key == "maxSources") {
            check.Number(k, value, "a number of channels is accepted", "using the default");
        } else if (key == "multisample" || key == "exitOnError") {
            check.Boolean(k, value, "any value other than false and nil counts as true");
        } else {
            // Counted by hand because this message has a different layout from the one Warn
            // prints.
            ++check.count;
            Vex_Printf("WARNING: config.lua: application.content.%s = %s: unknown key (accepted are width, height, "
                       "scale, xAlign, yAlign, fps, imageSuffix, shaderPrecision, graphicsCompatibility, multisample, "
                       "exitOnError, audioPlayFrequency and maxSources); ignored",
                       k, Describe(L, value).c_str());
        }
        // Drops the value and anything above it but leaves the key, from which lua_next finds the
        // next entry.
        lua_settop(L, value - 1);
    }
    lua_settop(L, top);
    return check.count;
}

} // namespace Vex

// The plasma plug-in: require("plasma") finds luaopen_plasma in
// Frameworks/Tavrin_plasma.framework/Tavrin_plasma. plasma.newTexture(w, h)
// returns an external texture whose RGB pixels the plug-in computes for the
// animation's current time; texture:advance(seconds) moves it on and
// texture.frames counts the pixels handed to the engine.
#include "TavrinExternal.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The state of one texture, passed to the callbacks as their data pointer. Only Advance changes
// time, and Request reads it, so asking twice without advancing computes the same picture.
struct Plasma {
    unsigned int width;
    unsigned int height;
    double time;
    int frames;
    std::vector<unsigned char> pixels;
};

unsigned int Width(void* data)
{
    return static_cast<Plasma*>(data)->width;
}

unsigned int Height(void* data)
{
    return static_cast<Plasma*>(data)->height;
}

TavrinExternalBitmapFormat Format(void*)
{
    return kTavrinExternalBitmapFormat_RGB;
}

// Maps the sine's range of -1 to 1 onto 0 to 255, so any input is allowed; 0 gives 127 because the
// cast drops the fraction.
unsigned char Channel(double value)
{
    return (unsigned char)(127.5 + 127.5 * std::sin(value));
}

// Four waves summed: one along x, one along y, one across, one in rings
// around a centre that circles with time.
const void* Request(void* data)
{
    Plasma* plasma = static_cast<Plasma*>(data);
    // Three bytes per pixel, to agree with Format. The buffer belongs to the Plasma, so the
    // pointer returned below outlives the call; the size stays the same between requests, so later
    // ones reuse the memory.
    plasma->pixels.resize((size_t)plasma->width * plasma->height * 3);
    const double t = plasma->time;
    // The centre stays between 0.2 and 0.8 on both axes, in the same 0 to 1 coordinates as u and
    // v.
    const double cx = 0.5 + 0.3 * std::sin(t * 0.7);
    const double cy = 0.5 + 0.3 * std::cos(t * 0.5);
    unsigned char* p = plasma->pixels.data();
    for (unsigned int y = 0; y < plasma->height; ++y) {
        const double v = (double)y / plasma->height;
        for (unsigned int x = 0; x < plasma->width; ++x) {
            const double u = (double)x / plasma->width;
            const double dx = u - cx, dy = v - cy;
            // The sum lies between -4 and 4. The three channels take the sine of the same sum at
            // different phases, which turns one value into a colour.
            const double value = std::sin(u * 10.0 + t) + std::sin(v * 8.0 - t * 1.3) +
                                 std::sin((u + v) * 6.0 + t * 0.8) + std::sin(std::sqrt(dx * dx + dy * dy) * 18.0 - t * 2.0);
            *p++ = Channel(value * 3.14159);
            *p++ = Channel(value * 3.14159 + 2.094);
            *p++ = Channel(value * 3.14159 + 4.188);
        }
    }
    ++plasma->frames;
    return plasma->pixels.data();
}

void Finalize(void* data)
{
    delete static_cast<Plasma*>(data);
}

// texture:advance(seconds)
int Advance(lua_State* L)
{
    Plasma* plasma = static_cast<Plasma*>(TavrinExternalGetUserData(L));
    if (!plasma) {
        return luaL_error(L, "advance() is a method of plasma textures");
    }
    // The seconds are argument 2 because the method call passes the texture itself as argument 1.
    // A negative number moves the animation back.
    plasma->time += luaL_checknumber(L, 2);
    return 0;
}

// Returns the number of values pushed; 0 means the name is not one of the plug-in's fields.
int Field(lua_State* L, const char* field, void* data)
{
    const std::string key(field);
    if (key == "advance") {
        lua_pushcfunction(L, Advance);
    } else if (key == "frames") {
        lua_pushinteger(L, static_cast<Plasma*>(data)->frames);
    } else {
        return 0;
    }
    return 1;
}

// plasma.newTexture(width, height)
int NewTexture(lua_State* L)
{
    Plasma* plasma = new Plasma{(unsigned int)luaL_checkinteger(L, 1), (unsigned int)luaL_checkinteger(L, 2), 0.0, 0, {}};
    const TavrinExternalTextureCallbacks callbacks = {
        sizeof(TavrinExternalTextureCallbacks), Width, Height, Request, nullptr, Format, Finalize, Field};
    // On failure the Plasma is still owned here and is deleted, and Lua receives no value. On
    // success it is left to Finalize.
    if (!TavrinExternalPushTexture(L, &callbacks, plasma)) {
        delete plasma;
        return 0;
    }
    return 1;
}

const luaL_Reg kFunctions[] = {{"newTexture", NewTexture}, {nullptr, nullptr}};

} // namespace

extern "C" TAVRIN_API int luaopen_plasma(lua_State* L)
{
    lua_newtable(L);
    // With a null name, luaL_register adds the functions to the table on top of the stack and
    // creates no global.
    luaL_register(L, nullptr, kFunctions);
    lua_pushstring(L, "1.0");
    // Pops the version string, which leaves the module table on top as the single result for
    // require.
    lua_setfield(L, -2, "version");
    return 1;
}

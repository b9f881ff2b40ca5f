/*
 * Takes pictures of a display object, of a rectangle or of the whole screen, and either shows them
 * as a new image object or writes them to a file. The three capture functions share one path: the
 * display produces a BitmapPaint, the bitmap goes to the photo library on request, and PushResult
 * wraps the paint in an image object sized to the captured area. Saving to a file ends
 * differently, since no object takes over the paint and it is deleted once the file has been
 * tried. Failures of the capture itself are logged and give the script no result instead of
 * raising a Lua error.
 */
#include "Vex_LuaLibDisplayCapture.h"

#include "Vex_BitmapPaint.h"
#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_DisplayObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaDisplayProxyVTable.h"
#include "Vex_LuaHelpers.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibDisplayImages.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_Runtime.h"
#include "Vex_ShapeObject.h"
#include "Vex_String.h"
#include "Vex_Texture.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace Vex {

namespace {

// The object of argument 1: nil warns with message, a table without an
// object gives null, anything else raises the proxy error.
DisplayObject* ObjectArgument(lua_State* L, const char* message)
{
    // An absent argument is not nil to lua_isnil, so a call without arguments skips the warning
    // and goes on to the proxy lookup.
    if (lua_isnil(L, 1)) {
        TavrinLuaWarning(L, "%s\n", message);
        return nullptr;
    }
    return LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
}

// Reads a boolean field of the table at index into value when it is one.
void ReadBooleanField(lua_State* L, int index, const char* name, bool& value)
{
    // A missing field or one of another type leaves the caller's default in place, so the string
    // "true" does not count as true.
    lua_getfield(L, index, name);
    if (lua_isboolean(L, -1)) {
        value = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);
}

// crop = not isFullResolution, then not captureOffscreenArea (the later wins).
void ReadCrop(lua_State* L, int index, bool& crop)
{
    // The second field is read after the first so that it can override it. With isFullResolution =
    // true and captureOffscreenArea = false, crop becomes false and then true again. When neither
    // is a boolean, crop keeps the caller's value.
    bool value = false;
    lua_getfield(L, index, "isFullResolution");
    if (lua_isboolean(L, -1)) {
        crop = !lua_toboolean(L, -1);
    }
    lua_pop(L, 1);
    lua_getfield(L, index, "captureOffscreenArea");
    if (lua_isboolean(L, -1)) {
        value = lua_toboolean(L, -1) != 0;
        crop = !value;
    }
    lua_pop(L, 1);
}

// PushResult has to test the same setting as the image constructor, which shifts an image by half
// its size in this mode; the correction below undoes part of that shift.
bool IsByteMode(const Display& display)
{
    return display.GetDefaults().IsV1Compatibility();
}

// The image object of a capture in the current stage (pushed), sized by its
// texture's pixels and scaled by the exact quotient of the captured area's
// extents and the texture's, so that it covers that area at every content
// scale. With compatibility-1 placement its top left stays where the
// unscaled image had it; (dx, dy) is added to that move.
int PushResult(lua_State* L, Display& display, BitmapPaint* paint, const Rect& area, Real dx = 0.0f,
               Real dy = 0.0f)
{
    // Without a texture both extents count as 1, which keeps the two divisions defined.
    const Texture* texture = paint->GetTexture();
    const Real tw = texture ? (Real)texture->GetWidth() : 1.0f;
    const Real th = texture ? (Real)texture->GetHeight() : 1.0f;
    // An area 100 units wide captured into a texture of 200 pixels gives kx = 0.5, so the image of
    // 200 units shrinks to 100.
    const Real kx = area.Width() / tw;
    const Real ky = area.Height() / th;
    const Vertex2 origin = {0.0f, 0.0f};
    RectObject* image = LuaLibDisplayImages::PushImage(L, &origin, paint, display, nullptr);
    if (!image) {
        return 0;
    }
    image->Scale(kx, ky, true);
    if (IsByteMode(display)) {
        // The constructor put the centre half the unscaled size from the origin, and scaling keeps
        // the centre. For tw = 200 and kx = 0.5 the centre is at 100 and the move is (100 - 200) *
        // 0.5 = -50, so the centre lands at 50 and the left edge of the 100 wide image is back at
        // 0.
        image->Translate((kx * tw - tw) * 0.5f + dx, (ky * th - th) * 0.5f + dy);
    }
    return 1;
}

// display.capture(object [, saveToPhotoLibrary | options])
int Capture(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    DisplayObject* object = ObjectArgument(L, "display.capture() first parameter was nil. Expected a display object");
    if (!object) {
        return 0;
    }
    bool save = false;
    bool crop = true;
    // The second argument is either a plain boolean or an options table; a value of another type
    // leaves both defaults, no saving and cropping on.
    if (lua_isboolean(L, 2)) {
        save = lua_toboolean(L, 2) != 0;
    } else if (lua_istable(L, 2)) {
        ReadBooleanField(L, 2, "saveToPhotoLibrary", save);
        ReadCrop(L, 2, crop);
    }
    // The display is invalidated and rendered again before the result is checked, so this happens
    // after a failed capture too.
    BitmapPaint* paint = display.Capture(*object, save, false, crop);
    display.Invalidate();
    display.Render();
    if (!paint) {
        TavrinLuaError(L, "display.capture() unable to capture screen. The platform or device might not be "
                          "supported\n");
        return 0;
    }
    if (save) {
        display.GetRuntime().Platform().SaveBitmapToPhotoLibrary(paint->GetBitmap());
    }
    // PushResult scales the image to this rectangle, so it has to be cut to the screen under the
    // same crop flag that the capture was given.
    Rect bounds = object->GetStageBounds();
    if (crop) {
        bounds.Intersect(display.GetScreenContentBounds());
    }
    return PushResult(L, display, paint, bounds);
}

// display.captureBounds(bounds [, saveToPhotoLibrary])
int CaptureBounds(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    if (lua_isnone(L, 1)) {
        return luaL_error(L, "display.captureBounds() expects a bounds table");
    }
    if (!lua_istable(L, 1)) {
        return luaL_error(L, "ERROR: display.captureBounds() given an invalid argument. Was expecting a bounds "
                             "table but got a %s", luaL_typename(L, 1));
    }
    const char* const names[] = {"xMin", "yMin", "xMax", "yMax"};
    Real values[4];
    for (int i = 0; i < 4; ++i) {
        lua_getfield(L, 1, names[i]);
        values[i] = (Real)lua_tonumber(L, -1);
        // The type test refuses numeric strings, which lua_tonumber would convert, and the
        // comparison of the value with itself is true only for NaN. A missing entry is nil and
        // fails the type test.
        if (lua_type(L, -1) != LUA_TNUMBER || values[i] != values[i]) {
            return luaL_error(L, "ERROR: display.captureBounds() given a bounds table with an invalid or missing "
                                 "'%s' entry", names[i]);
        }
        lua_pop(L, 1);
    }
    // Swapped corners are put in order: xMin = 50 and xMax = 10 give a rectangle from 10 to 50.
    Rect bounds(values[0] < values[2] ? values[0] : values[2], values[1] < values[3] ? values[1] : values[3],
                values[0] < values[2] ? values[2] : values[0], values[1] < values[3] ? values[3] : values[1]);
    const bool save = lua_isboolean(L, 2) && lua_toboolean(L, 2);
    // The cut comes before the capture so that the same rectangle defines both the captured area
    // and the size of the resulting image.
    bounds.Intersect(display.GetScreenContentBounds());
    BitmapPaint* paint = display.CaptureBounds(bounds, save, false);
    if (!paint) {
        TavrinLuaError(L, "display.CaptureBounds() unable to capture screen bounds. The platform or device might "
                          "not be supported\n");
        return 0;
    }
    if (save) {
        display.GetRuntime().Platform().SaveBitmapToPhotoLibrary(paint->GetBitmap());
    }
    return PushResult(L, display, paint, bounds);
}

// display.captureScreen([saveToPhotoLibrary])
int CaptureScreen(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    const bool save = lua_isboolean(L, 1) && lua_toboolean(L, 1);
    BitmapPaint* paint = display.CaptureScreen(save, false);
    if (!paint) {
        TavrinLuaError(L, "display.captureScreen() unable to capture screen. The platform or device might not be "
                          "supported\n");
        return 0;
    }
    // A failed save is just a warning here; the image object is still created and returned.
    if (save && !display.GetRuntime().Platform().SaveBitmapToPhotoLibrary(paint->GetBitmap())) {
        TavrinLuaWarning(L, "display.captureScreen() unable to capture screen\n");
    }
    // Content origin (0, 0) is converted to screen coordinates and scaled back by GetSx and GetSy,
    // which gives the offset of the content area. PushResult adds it in compatibility-1 mode
    // alone, so in the other mode these two values have no effect.
    S32 x0 = 0, y0 = 0;
    display.ContentToScreen(x0, y0);
    return PushResult(L, display, paint, display.GetScreenContentBounds(), -display.GetSx() * x0,
                      -display.GetSy() * y0);
}

// Save replaces a directory outside this list with the documents directory, without a warning.
bool IsWritableDirectory(MPlatform::Directory directory)
{
    return directory == MPlatform::kDocumentsDir || directory == MPlatform::kTmpDir ||
           directory == MPlatform::kCachesDir || directory == MPlatform::kApplicationSupportDir;
}

// The length test keeps the pointer from moving before the start of a short name. The comparison
// ignores case, so "shot.PNG" matches and "shot.jpg" does not.
bool EndsWithPng(const char* name)
{
    const size_t length = strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".png") == 0;
}

// display.save(object, filename [, baseDir]) or display.save(object, options)
int Save(lua_State* L)
{
    Display& display = LuaLibDisplay::CheckDisplay(L);
    DisplayObject* object = ObjectArgument(L, "display.save() first parameter was nil. Expected a display object");
    if (!object) {
        return 0;
    }
    const char* filename = nullptr;
    MPlatform::Directory directory = MPlatform::kDocumentsDir;
    bool crop = true;
    bool hasBackground = false;
    U32 background = 0;
    float quality = 1.0f;
    if (lua_istable(L, 2)) {
        // This value is left on the stack on purpose: filename points into the Lua string, and the
        // pops below remove just the fields pushed after it.
        lua_getfield(L, 2, "filename");
        filename = luaL_checkstring(L, -1);
        lua_getfield(L, 2, "baseDir");
        directory = LuaLibSystem::ToDirectory(L, -1, MPlatform::kDocumentsDir);
        lua_pop(L, 1);
        ReadCrop(L, 2, crop);
        lua_getfield(L, 2, "backgroundColor");
        // Without a usable colour array the flag stays false and the capture receives a null
        // background pointer.
        hasBackground = LuaLibDisplay::ArrayToColor(L, -1, background, false);
        lua_pop(L, 1);
        lua_getfield(L, 2, "jpegQuality");
        if (lua_type(L, -1) == LUA_TNUMBER) {
            const lua_Number q = lua_tonumber(L, -1);
            // Quality is held to 0..1: 2 becomes 1, -3 becomes 0, and NaN fails both comparisons
            // and becomes 0 too.
            quality = q >= 1.0 ? 1.0f : (q > 0.0 ? (float)q : 0.0f);
        }
        lua_pop(L, 1);
        // The file name stays on the stack while it is used.
    } else {
        filename = luaL_checkstring(L, 2);
        directory = LuaLibSystem::ToDirectory(L, 3, MPlatform::kDocumentsDir);
    }
    if (!IsWritableDirectory(directory)) {
        directory = MPlatform::kDocumentsDir;
    }
    BitmapPaint* paint = display.CaptureSave(*object, crop, EndsWithPng(filename), hasBackground ? &background : nullptr);
    if (!paint) {
        TavrinLuaError(L, "display.save() unable to capture screen. The platform or device might not be "
                          "supported\n");
        return 0;
    }
    const MPlatform& platform = display.GetRuntime().Platform();
    String path;
    // A null path stands for a refused name. It results when the name is not contained or when the
    // resolved path lies outside the game directories, and both cases meet in the warning below.
    if (LuaLibSystem::IsContainedFileName(filename)) {
        platform.PathForFile(filename, directory, MPlatform::kDefaultPathFlags, path);
        // Nor through a link to a file or folder elsewhere.
        if (path.GetString() && !Lua::IsInsideGameDirectories(platform, path.GetString())) {
            path.Set(nullptr);
        }
    }
    if (!path.GetString()) {
        TavrinLuaWarning(L, "display.save() cannot save to \"%s\": the name must stay inside its base directory\n",
                         filename);
    } else if (!platform.SaveBitmap(paint->GetBitmap(), path.GetString(), quality)) {
        TavrinLuaWarning(L, "display.save() could not write \"%s\"\n", filename);
    }
    // No image object takes this paint, so it is released here whether or not the file was
    // written.
    delete paint;
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"capture", Capture},
    {"captureBounds", CaptureBounds},
    {"captureScreen", CaptureScreen},
    {"save", Save},
    {nullptr, nullptr},
};

} // namespace

void LuaLibDisplayCapture::Register(lua_State* L, int libraryIndex, Display* display)
{
    // A relative index such as -1 would point at the value pushed last as soon as the loop pushes,
    // so it is made absolute first.
    libraryIndex = Lua::Normalize(L, libraryIndex);
    for (const luaL_Reg* f = kFunctions; f->name; ++f) {
        lua_pushlightuserdata(L, display);
        lua_pushcclosure(L, f->func, 1);
        lua_setfield(L, libraryIndex, f->name);
    }
}

} // namespace Vex

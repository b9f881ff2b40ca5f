/*
 * Implements the Lua "graphics" library: masks, gradients, image sheets, shader effects, outlines
 * and textures. Initialize registers the userdata types and paint readers, then loads the module,
 * which makes Open build the library table with the display attached. Each function fetches that
 * display through CheckDisplay and passes the work to its factories, or builds a plain Lua table
 * itself. Bad input is answered in two ways: some functions raise or report an error, others
 * return no value, so scripts see nil.
 */
#include "Vex_LuaLibGraphics.h"

#include "Vex_LuaLibDisplayPaints.h"
#include "Vex_ShaderFactory.h"

#include "Vex_BitmapPaint.h"
#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_ImageSheet.h"
#include "Vex_Lua.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibDisplayText.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_Outline.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"

#include "TavrinLibrary.h"
#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace Vex {

const char LuaLibGraphics::kName[] = "graphics";

namespace {

const char kPublisherId[] = "org.playshell";

// Numbers the canvas textures so that each gets a key of its own; see NewTexture.
unsigned int sCanvasCounter = 0;

Display& CheckDisplay(lua_State* L)
{
    Display* display = LuaLibDisplay::ToDisplay(L);
    // luaL_error does not return, so the dereference below is reached only with a display.
    if (!display) {
        luaL_error(L, "ERROR: the graphics library has no display");
    }
    return *display;
}

int NewMask(lua_State* L)
{
    Display& display = CheckDisplay(L);
    // lua_isstring also accepts a number, which lua_tostring then converts. Other values give the
    // script no mask and no error.
    if (!lua_isstring(L, 1)) {
        return 0;
    }
    const MPlatform::Directory directory = LuaLibSystem::ToDirectory(L, 2, MPlatform::kResourceDir);
    return FilePath::NewUserdata(L, display.GetAllocator(), lua_tostring(L, 1), directory);
}

// Builds the paint table that describes a gradient. The two colour tables are stored by reference,
// so a script that changes one afterwards changes the gradient description too.
int NewGradient(lua_State* L)
{
    Display& display = CheckDisplay(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TTABLE);
    luaL_checktype(L, 3, LUA_TSTRING);
    lua_createtable(L, 0, 5);
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "color1");
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, "color2");
    lua_pushvalue(L, 3);
    lua_setfield(L, -2, "direction");
    lua_pushstring(L, "gradient");
    lua_setfield(L, -2, "type");
    // The field is added in V1 mode only, so the table itself records the mode it was made in.
    if (display.GetDefaults().IsV1Compatibility()) {
        lua_pushinteger(L, 1);
        lua_setfield(L, -2, "graphicsCompatibility");
    }
    return 1;
}

int DefineEffect(lua_State* L)
{
    Display& display = CheckDisplay(L);
    // The effect table at index 1 is read first and the outcome pushed afterwards, which puts the
    // boolean on top as the single result.
    lua_pushboolean(L, display.GetShaderFactory().DefineEffect(L, 1));
    return 1;
}

int UndefineEffect(lua_State* L)
{
    Display& display = CheckDisplay(L);
    lua_pushboolean(L, display.GetShaderFactory().UndefineEffect(L, 1));
    return 1;
}

int ListEffects(lua_State* L)
{
    Display& display = CheckDisplay(L);
    // A category that is not a string is looked up as null.
    const char* category = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    display.GetShaderFactory().ListEffects(L, ShaderTypes::CategoryForString(category));
    return 1;
}

int NewImageSheet(lua_State* L)
{
    Display& display = CheckDisplay(L);
    return ImageSheet::CreateAndPush(L, display.GetAllocator());
}

// graphics.newOutline(coarseness, filename [, baseDir]) or
// graphics.newOutline(coarseness, imageSheet, frameIndex).
int NewOutline(lua_State* L)
{
    Display& display = CheckDisplay(L);
    Real coarseness = (Real)luaL_checknumber(L, 1);
    BitmapPaint* paint = nullptr;
    // Exactly one of paint and sheet supplies the bitmap. The paint is owned here and has to be
    // deleted on each way out; the sheet is held by its reference.
    ImageSheetRef sheet;
    int x = 0, y = 0, w = 0, h = 0;
    if (lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER) {
        const char* filename = luaL_checkstring(L, 2);
        // The directory is read only from a light userdata; with anything else in third place the
        // file is looked up among the resources.
        const MPlatform::Directory directory = lua_type(L, 3) == LUA_TLIGHTUSERDATA
            ? LuaLibSystem::ToDirectory(L, 3, MPlatform::kResourceDir)
            : MPlatform::kResourceDir;
        paint = BitmapPaint::NewBitmap(display.GetRuntime(), filename, directory,
                                       TextureFactory::kDynamicSelectionFlag);
        if (!paint || !paint->GetBitmap()) {
            delete paint;
            return 0;
        }
        w = (int)paint->GetBitmap()->Width();
        h = (int)paint->GetBitmap()->Height();
    } else if (lua_type(L, 2) == LUA_TUSERDATA) {
        sheet = ImageSheet::TestUserdata(L, 2);
        const int index = (int)lua_tointeger(L, 3);
        // Lua counts frames from 1 and GetFrame from 0: index 3 asks for frame 2, while 1, 0, a
        // negative or a missing index all ask for frame 0.
        const ImageSheet::Frame* frame = sheet.NotNull() ? sheet->GetFrame(index < 2 ? 0 : index - 1) : nullptr;
        const SharedPtr<TextureResource>& texture = sheet.NotNull() ? sheet->GetTextureResource() : SharedPtr<TextureResource>();
        // The zero checks on width and height also protect the divisions below.
        if (!frame || texture.IsNull() || !texture->GetBitmap() || !texture->GetWidth() || !texture->GetHeight()) {
            return 0;
        }
        // Frames are in texture pixels; the bitmap may hold fewer (a
        // downscaled image): the region follows the bitmap's scale.
        const PlatformBitmap& bitmap = *texture->GetBitmap();
        // With a texture 1024 wide and a bitmap 512 wide, fx is 0.5: a frame at x = 100 with a
        // width of 65 becomes x = 50 and width 32, as int() cuts the fraction.
        const double fx = double(bitmap.Width()) / texture->GetWidth();
        const double fy = double(bitmap.Height()) / texture->GetHeight();
        x = int(frame->GetX() * fx);
        y = int(frame->GetY() * fy);
        w = int(frame->GetWidth() * fx);
        h = int(frame->GetHeight() * fy);
    } else {
        return 0;
    }
    const PlatformBitmap* bitmap = paint ? paint->GetBitmap() : sheet->GetTextureResource()->GetBitmap();
    const U8* pixels = static_cast<const U8*>(bitmap->Bits(display.GetAllocator()));
    std::vector<Vertex2> points;
    if (pixels) {
        OutlineSource source;
        source.pixels = pixels;
        source.width = (int)bitmap->Width();
        source.height = (int)bitmap->Height();
        source.bytesPerPixel = (int)PlatformBitmap::BytesPerPixel(bitmap->GetFormat());
        // Rows are taken to be packed without padding: 100 pixels of 4 bytes make a row of 400.
        source.rowBytes = size_t(source.width) * source.bytesPerPixel;
        S32 alpha = -1;
        PlatformBitmap::GetChannelOffsets(bitmap->GetFormat(), &alpha);
        // A format without an alpha channel is traced by the byte at offset 0 of each pixel.
        source.alphaIndex = alpha < 0 ? 0 : alpha;
        // A coarseness below 1 is raised to 1.
        points = TraceOutline(source, x, y, w, h, coarseness < 1.0f ? 1.0f : coarseness);
    }
    // The order matters: the tracer reads the bits, so they are released after it, and the bitmap
    // belongs to the paint, so the paint goes last. The points are a separate vector and stay
    // valid.
    bitmap->FreeBits();
    delete paint;
    if (points.empty()) {
        return 0;
    }
    lua_createtable(L, int(points.size() * 2), 0);
    // The result is one flat array, x1, y1, x2, y2 and so on, so 3 points give 6 numbers at
    // indices 1 to 6.
    int i = 0;
    for (const Vertex2& p : points) {
        lua_pushnumber(L, p.x);
        lua_rawseti(L, -2, ++i);
        lua_pushnumber(L, p.y);
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int NewTexture(lua_State* L)
{
    Display& display = CheckDisplay(L);
    if (!lua_istable(L, 1)) {
        TavrinLuaError(L, "display.newTexture() requires a table\n");
        return 0;
    }
    lua_getfield(L, 1, "type");
    const char* type = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    lua_pop(L, 1);
    if (!type) {
        TavrinLuaError(L, "display.newTexture() requires type field in parameters table\n");
        return 0;
    }
    TextureFactory& factory = display.GetTextureFactory();
    SharedPtr<TextureResource> texture;
    if (strcmp(type, "image") == 0) {
        lua_getfield(L, 1, "baseDir");
        const MPlatform::Directory directory = LuaLibSystem::ToDirectory(L, -1, MPlatform::kResourceDir);
        lua_pop(L, 1);
        lua_getfield(L, 1, "isMask");
        // Only a real true counts; a number or string in this field leaves the texture an ordinary
        // image.
        const bool isMask = lua_isboolean(L, -1) && lua_toboolean(L, -1);
        lua_pop(L, 1);
        lua_getfield(L, 1, "filename");
        // The file name is popped after FindOrCreate, since the stack slot keeps a converted
        // number alive as a string.
        const char* filename = luaL_checkstring(L, -1);
        texture = factory.FindOrCreate(
            filename, directory, TextureFactory::kDynamicSelectionFlag | TextureFactory::kFullResolutionFlag, isMask);
        lua_pop(L, 1);
    } else if (strcmp(type, "canvas") == 0 || strcmp(type, "maskCanvas") == 0) {
        const bool isMask = strcmp(type, "maskCanvas") == 0;
        auto number = [L](const char* name, lua_Number fallback) {
            lua_getfield(L, 1, name);
            const lua_Number value = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : fallback;
            lua_pop(L, 1);
            return value;
        };
        // The fallback of -1 makes a missing size fail the check below, which is written with ! so
        // that NaN fails too.
        const Real width = (Real)number("width", -1);
        const Real height = (Real)number("height", -1);
        int pixelWidth = (int)number("pixelWidth", -1);
        int pixelHeight = (int)number("pixelHeight", -1);
        if (!(width > 0.0f) || !(height > 0.0f)) {
            TavrinLuaError(L, "display.newTexture() requires valid width and height\n");
            return 0;
        }
        // If either pixel size is missing, both are derived from the content size: 100 units at
        // 0.5 units per pixel give 200 pixels. A pixelWidth given alone is therefore dropped.
        if (pixelWidth <= 0 || pixelHeight <= 0) {
            pixelWidth = (int)(width / display.GetSx() + 0.5f);
            pixelHeight = (int)(height / display.GetSy() + 0.5f);
        }
        const int maxSize = Display::GetMaxTextureSize();
        // Both pixel sizes are held between 1 and the largest texture size, each on its own, so
        // clamping can change the ratio of the sides.
        pixelWidth = pixelWidth > maxSize ? maxSize : (pixelWidth < 1 ? 1 : pixelWidth);
        pixelHeight = pixelHeight > maxSize ? maxSize : (pixelHeight < 1 ? 1 : pixelHeight);
        char key[30];
        // The prefix takes 15 characters and a 32-bit counter at most 10 digits, so with the
        // terminator 26 of the 30 bytes are used.
        snprintf(key, sizeof key, "tavrin://FBOgo_%u", sCanvasCounter++);
        texture = factory.FindOrCreateCanvas(key, pixelWidth, pixelHeight, isMask, width, height);
    } else {
        TavrinLuaError(L, "display.newTexture() unrecognized type\n");
        return 0;
    }
    if (texture.IsNull()) {
        return 0;
    }
    // The local SharedPtr ends with this function, so the factory is told to retain the texture
    // before its proxy goes to Lua.
    factory.Retain(texture);
    texture->PushProxy(L);
    return 1;
}

int ReleaseTextures(lua_State* L)
{
    Display& display = CheckDisplay(L);
    const char* kind = nullptr;
    if (lua_type(L, 1) == LUA_TSTRING) {
        kind = lua_tostring(L, 1);
    } else if (lua_istable(L, 1)) {
        lua_getfield(L, 1, "type");
        kind = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
        lua_pop(L, 1);
    }
    // This value stays when the kind is missing or not one of the three names below, and
    // ReleaseByType receives it as it is.
    int type = TextureResource::kNumTextureResourceTypes;
    if (kind && strcmp(kind, "image") == 0) {
        type = TextureResource::kTextureResourceBitmap;
    } else if (kind && strcmp(kind, "canvas") == 0) {
        type = TextureResource::kTextureResourceCanvas;
    } else if (kind && strcmp(kind, "external") == 0) {
        type = TextureResource::kTextureResourceExternal;
    }
    display.GetTextureFactory().ReleaseByType(type);
    return 0;
}

// The null entry ends the list. GetFontMetrics lives with the text code but finds the display in
// the same first upvalue as the others.
const luaL_Reg kFunctions[] = {
    {"newMask", NewMask},
    {"newGradient", NewGradient},
    {"newImageSheet", NewImageSheet},
    {"defineEffect", DefineEffect},
    {"listEffects", ListEffects},
    {"newOutline", NewOutline},
    {"newTexture", NewTexture},
    {"releaseTextures", ReleaseTextures},
    {"undefineEffect", UndefineEffect},
    {"getFontMetrics", LuaLibDisplayText::GetFontMetrics},
    {nullptr, nullptr},
};

} // namespace

void LuaLibGraphics::Initialize(lua_State* L, Display& display)
{
    const int top = lua_gettop(L);
    FilePath::RegisterType(L);
    ImageSheet::RegisterType(L);
    BitmapMask::InstallHooks();
    LuaLibDisplayPaints::InstallReaders();
    // The loader takes this value as its one upvalue. Open reads the display from there, so the
    // push has to come directly before the registration.
    lua_pushlightuserdata(L, &display);
    Lua::RegisterModuleLoader(L, kName, Open, 1);
    if (Lua::PushModule(L, kName)) {
        lua_setglobal(L, kName);
    }
    lua_settop(L, top);
}

int LuaLibGraphics::Open(lua_State* L)
{
    Display* display = LuaLibDisplay::ToDisplay(L);
    TavrinLibraryNew(L, kName, kPublisherId, 1, 1, kFunctions, display);
    return 1;
}

void LuaLibGraphics::AddFunctions(lua_State* L, int libraryIndex, Display* display, const luaL_Reg* functions)
{
    libraryIndex = Lua::Normalize(L, libraryIndex);
    // A null list is accepted and adds nothing; otherwise the list must end with an entry whose
    // name is null.
    for (const luaL_Reg* f = functions; f && f->name; ++f) {
        lua_pushlightuserdata(L, display);
        lua_pushcclosure(L, f->func, 1);
        lua_setfield(L, libraryIndex, f->name);
    }
}

} // namespace Vex

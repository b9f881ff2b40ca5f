/*
 * Builds image objects and sprites from files or image sheets, and serves the sprite's Lua
 * properties and methods. The constructors read an optional parent group first, then check their
 * arguments, make a paint or a sprite, insert the object and leave its proxy on the stack as the
 * result. Images go through PushImageRect, which takes over the paint and applies the placement of
 * the compatibility mode. Frame and sequence positions count from 1 in Lua and frames count from 0
 * in the C++ objects, so the conversion happens here at the border. Register also connects image
 * paints, sprite properties and mask hooks to the rest of the library.
 */
#include "Vex_LuaLibDisplayImages.h"

#include "Vex_BitmapPaint.h"
#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_GroupObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibDisplayShapes.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_Runtime.h"
#include "Vex_ShapeObject.h"
#include "Vex_SpriteObject.h"
#include "Vex_StringHash.h"
#include "Vex_Texture.h"
#include "Vex_TextureFactory.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <cstring>

namespace Vex {

namespace {

Display* DisplayOf(lua_State* L)
{
    return LuaLibDisplay::ToDisplay(L);
}

bool IsByteMode(const Display& display)
{
    return display.GetDefaults().IsV1Compatibility();
}

// A bitmap of zero bytes is taken as a file that could not be decoded. A paint without a bitmap
// gives no warning, and the caller carries on in both cases.
void WarnWhenEmpty(lua_State* L, const BitmapPaint& paint, const char* filename)
{
    const PlatformBitmap* bitmap = paint.GetBitmap();
    if (bitmap && bitmap->NumBytes() == 0) {
        TavrinLuaWarning(L, "file '%s' does not contain a valid image\n", filename);
    }
}

// Reads the optional directory token at index (consumed when present).
MPlatform::Directory ReadDirectory(lua_State* L, int& index)
{
    // The index moves on only when a directory is found. For ("a.png", dir, 10, 20) it goes from 2
    // to 3, where the position starts; for ("a.png", 10, 20) it stays at 2.
    if (lua_type(L, index) == LUA_TLIGHTUSERDATA) {
        const MPlatform::Directory directory = LuaLibSystem::ToDirectory(L, index, MPlatform::kResourceDir);
        ++index;
        return directory;
    }
    return MPlatform::kResourceDir;
}

// {type = "image", ...}
Paint* ReadImagePaint(lua_State* L, int table, Display& display)
{
    // The stack height is kept so that either branch can push several fields and drop them
    // together.
    const int top = lua_gettop(L);
    Paint* result = nullptr;
    lua_getfield(L, table, "filename");
    // The file name must be a real string, as numbers are not accepted here. It stays on the stack
    // until the paint is made, which keeps the pointer valid.
    if (lua_type(L, -1) == LUA_TSTRING) {
        const char* filename = lua_tostring(L, -1);
        lua_getfield(L, table, "baseDir");
        const MPlatform::Directory directory = LuaLibSystem::ToDirectory(L, -1, MPlatform::kResourceDir);
        BitmapPaint* paint = BitmapPaint::NewBitmap(display.GetRuntime(), filename, directory,
                                                    TextureFactory::kDynamicSelectionFlag);
        if (paint) {
            WarnWhenEmpty(L, *paint, filename);
            result = paint;
        }
    }
    lua_settop(L, top);
    // The sheet is tried when there is no file name or when loading the file gave no paint, so a
    // table may hold both and use the sheet as a fallback.
    if (!result) {
        lua_getfield(L, table, "sheet");
        ImageSheetRef sheet = ImageSheet::TestUserdata(L, -1);
        if (sheet.NotNull() && sheet->GetNumFrames() > 0) {
            lua_getfield(L, table, "frame");
            // A missing frame reads as 0 and therefore becomes 1 with a warning. Frame 1 in Lua is
            // frame 0 of the sheet.
            int frame = (int)lua_tointeger(L, -1);
            if (frame < 1) {
                TavrinLuaWarning(L, "image paint given an invalid frameIndex (%d). Defaulting to 1\n", frame);
                frame = 1;
            }
            result = ImageSheetPaint::NewWithFrame(sheet, frame - 1);
        }
        lua_settop(L, top);
    }
    return result;
}

const luaL_Reg kFunctions[] = {
    {"newImage", LuaLibDisplayImages::NewImage},
    {"newImageRect", LuaLibDisplayImages::NewImageRect},
    {"newSprite", LuaLibDisplayImages::NewSprite},
    {nullptr, nullptr},
};

} // namespace

void LuaLibDisplayImages::Register(lua_State* L, int libraryIndex, Display* display)
{
    // The loop pushes values, which would shift the meaning of a negative index.
    libraryIndex = Lua::Normalize(L, libraryIndex);
    for (const luaL_Reg* f = kFunctions; f->name; ++f) {
        lua_pushlightuserdata(L, display);
        lua_pushcclosure(L, f->func, 1);
        lua_setfield(L, libraryIndex, f->name);
    }
    // These three hooks are global, not part of the library table: fills of type "image" are read
    // by ReadImagePaint, sprites get their property table, and masks get their hooks.
    LuaLibDisplayShapes::SetPaintReader("image", ReadImagePaint);
    SpriteObject::SetProxyVTable(&LuaSpriteObjectProxyVTable::Instance());
    BitmapMask::InstallHooks();
}

// Ownership of paint passes to this method in every outcome: it is deleted when no rectangle can
// be made and otherwise handed on to become the fill. The proxy pushed during insertion stays on
// the stack, so callers return 1 for a result that is not null and 0 otherwise.
RectObject* LuaLibDisplayImages::PushImageRect(lua_State* L, const Vertex2* position, Paint* paint, Display& display,
                                               GroupObject* parent, Real width, Real height)
{
    RectObject* rect = RectObject::New(display.GetAllocator(), width, height);
    if (!rect) {
        delete paint;
        return nullptr;
    }
    LuaLibDisplay::AssignParentAndPush(L, display, rect, parent);
    if (position) {
        Real x = position->x;
        Real y = position->y;
        // The rectangle is placed by its centre, while compatibility-1 positions mean the top left
        // corner. An image of 100 by 50 at (10, 20) is therefore moved to (60, 45). A null
        // position skips this shift as well.
        if (IsByteMode(display)) {
            x += width * 0.5f;
            y += height * 0.5f;
        }
        rect->Translate(x, y);
    }
    // Images of one texture or sheet frame draw with one paint until changed.
    rect->SetFill(BitmapPaint::Share(paint));
    return rect;
}

RectObject* LuaLibDisplayImages::PushImage(lua_State* L, const Vertex2* position, BitmapPaint* paint,
                                           Display& display, GroupObject* parent)
{
    Real width = 0.0f;
    Real height = 0.0f;
    // The bitmap's upright size is preferred, the texture's size is the substitute, and with
    // neither the image is 0 by 0.
    if (const PlatformBitmap* bitmap = paint->GetBitmap()) {
        width = (Real)bitmap->UprightWidth();
        height = (Real)bitmap->UprightHeight();
    } else if (const Texture* texture = paint->GetTexture()) {
        width = (Real)texture->GetWidth();
        height = (Real)texture->GetHeight();
    }
    RectObject* rect = PushImageRect(L, position, paint, display, parent, width, height);
    if (rect) {
        // The name is set after insertion and just for images made here; those made directly by
        // PushImageRect keep the name of a plain rectangle.
        rect->SetClassName("ImageObject");
    }
    return rect;
}

// Accepts [parent,] filename [, baseDir] [, x, y] [, isFullResolution], or [parent,] sheet,
// frameIndex [, x, y]. The type of the first argument after the parent decides between the two
// forms.
int LuaLibDisplayImages::NewImage(lua_State* L)
{
    Display* display = DisplayOf(L);
    if (!display) {
        return 0;
    }
    int a = 1;
    GroupObject* parent = LuaLibDisplay::GetParent(L, a);
    const int type = lua_type(L, a);
    // A number is accepted as a file name because lua_tostring turns it into a string in place.
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        const char* filename = lua_tostring(L, a);
        int index = a + 1;
        const MPlatform::Directory directory = ReadDirectory(L, index);
        Vertex2 position = {0.0f, 0.0f};
        // The position is consumed only as a pair. With ("a.png", true) the index stays at 2, so
        // the boolean is still found as the resolution flag below.
        if (lua_type(L, index) == LUA_TNUMBER && lua_type(L, index + 1) == LUA_TNUMBER) {
            position.x = (Real)lua_tonumber(L, index);
            position.y = (Real)lua_tonumber(L, index + 1);
            index += 2;
        }
        const U32 flags =
            (lua_isboolean(L, index) && lua_toboolean(L, index)) ? (U32)TextureFactory::kFullResolutionFlag : 0u;
        BitmapPaint* paint = BitmapPaint::NewBitmap(display->GetRuntime(), filename, directory, flags);
        if (!paint) {
            return 0;
        }
        WarnWhenEmpty(L, *paint, filename);
        return PushImage(L, &position, paint, *display, parent) ? 1 : 0;
    }
    if (type == LUA_TUSERDATA) {
        ImageSheetRef sheet = ImageSheet::TestUserdata(L, a);
        // A userdata that is not an image sheet ends the call without a message or a result.
        if (sheet.IsNull()) {
            return 0;
        }
        int frameIndex = (int)lua_tointeger(L, a + 1);
        if (frameIndex < 1) {
            TavrinLuaWarning(
                L, "display.newImage( imageGroup, frameIndex ) given an invalid frameIndex (%d). Defaulting to 1\n",
                frameIndex);
            frameIndex = 1;
        }
        Vertex2 position = {0.0f, 0.0f};
        if (lua_type(L, a + 2) == LUA_TNUMBER && lua_type(L, a + 3) == LUA_TNUMBER) {
            position.x = (Real)lua_tonumber(L, a + 2);
            position.y = (Real)lua_tonumber(L, a + 3);
        }
        // The sheet must have at least one frame before the index is limited to the count, since a
        // limit of 0 would leave no frame to fetch.
        const int count = sheet->GetNumFrames();
        if (count < 1) {
            TavrinLuaError(L, "display.newImage() given an image sheet without frames\n");
            return 0;
        }
        if (frameIndex > count) {
            TavrinLuaWarning(L,
                             "display.newImage( imageGroup, frameIndex ) given an invalid frameIndex (%d). "
                             "Defaulting to max frame\n",
                             frameIndex);
            // Index 9 on a sheet of 4 frames becomes 4, which is frame 3 of the sheet.
            frameIndex = count;
        }
        // The image takes the size of this one frame, not that of the whole sheet.
        const ImageSheet::Frame* frame = sheet->GetFrame(frameIndex - 1);
        ImageSheetPaint* paint = ImageSheetPaint::NewWithFrame(sheet, frameIndex - 1);
        return PushImageRect(L, &position, paint, *display, parent, (Real)frame->GetWidth(),
                             (Real)frame->GetHeight())
                   ? 1
                   : 0;
    }
    TavrinLuaError(L, "display.newImage() bad argument #%d: filename or image sheet expected, but got %s\n", a,
                   luaL_typename(L, a));
    return 0;
}

// Accepts [parent,] filename [, baseDir], width, height, or [parent,] sheet, frameIndex, width,
// height. Both forms note where the size starts in sizeIndex, so one check covers them, and the
// image gets the requested size instead of its own.
int LuaLibDisplayImages::NewImageRect(lua_State* L)
{
    Display* display = DisplayOf(L);
    if (!display) {
        return 0;
    }
    int a = 1;
    GroupObject* parent = LuaLibDisplay::GetParent(L, a);
    const int type = lua_type(L, a);
    Paint* paint = nullptr;
    int sizeIndex = 0;
    const char* filename = nullptr;
    MPlatform::Directory directory = MPlatform::kResourceDir;
    ImageSheetRef sheet;
    int frameIndex = 1;
    // Unlike newImage, a number is refused here as a file name.
    if (type == LUA_TSTRING) {
        filename = lua_tostring(L, a);
        sizeIndex = a + 1;
        directory = ReadDirectory(L, sizeIndex);
    } else if (type == LUA_TUSERDATA) {
        sheet = ImageSheet::TestUserdata(L, a);
        if (sheet.IsNull()) {
            return 0;
        }
        frameIndex = (int)lua_tointeger(L, a + 1);
        if (frameIndex < 1) {
            TavrinLuaWarning(
                L, "display.newImage( imageGroup, frameIndex ) given an invalid frameIndex (%d). Defaulting to 1\n",
                frameIndex);
            frameIndex = 1;
        }
        // The size follows the sheet and the frame index, so for (sheet, 3, 64, 32) it starts at
        // argument 3.
        sizeIndex = a + 2;
    } else {
        TavrinLuaError(L, "display.newImageRect() bad argument #%d: filename or image sheet expected, but got %s\n",
                       a, luaL_typename(L, a));
        return 0;
    }
    // The size is checked before a paint is created, so an early return here has nothing to
    // release.
    for (int i = 0; i < 2; ++i) {
        if (lua_type(L, sizeIndex + i) != LUA_TNUMBER) {
            TavrinLuaError(L, "display.newImageRect() bad argument #%d: %s expected, but got %s\n", sizeIndex + i,
                           i == 0 ? "width" : "height",
                           lua_isnone(L, sizeIndex + i) ? "nil" : luaL_typename(L, sizeIndex + i));
            return 0;
        }
    }
    const Real width = (Real)lua_tonumber(L, sizeIndex);
    const Real height = (Real)lua_tonumber(L, sizeIndex + 1);
    // A file name that is not null also tells the two forms apart, since the sheet form leaves it
    // null.
    if (filename) {
        BitmapPaint* bitmapPaint =
            BitmapPaint::NewBitmap(display->GetRuntime(), filename, directory,
                                   TextureFactory::kDynamicSelectionFlag | TextureFactory::kFullResolutionFlag);
        if (!bitmapPaint) {
            return 0;
        }
        WarnWhenEmpty(L, *bitmapPaint, filename);
        paint = bitmapPaint;
    } else {
        if (sheet->GetNumFrames() < 1) {
            TavrinLuaError(L, "display.newImageRect() given an image sheet without frames\n");
            return 0;
        }
        paint = ImageSheetPaint::NewWithFrame(sheet, frameIndex - 1);
    }
    // No position is passed, so the object is not moved from its starting point in either
    // compatibility mode.
    return PushImageRect(L, nullptr, paint, *display, parent, width, height) ? 1 : 0;
}

// Accepts [parent,] sheet, sequenceData. Both arguments are checked before the sprite is created,
// so a refused call leaves no object behind in the stage.
int LuaLibDisplayImages::NewSprite(lua_State* L)
{
    Display* display = DisplayOf(L);
    if (!display) {
        return 0;
    }
    int a = 1;
    GroupObject* parent = LuaLibDisplay::GetParent(L, a);
    ImageSheetRef sheet = ImageSheet::TestUserdata(L, a);
    if (sheet.IsNull()) {
        TavrinLuaError(L, "display.newSprite() requires argument #%d to be an imageSheet\n", a);
        return 0;
    }
    if (!lua_istable(L, a + 1)) {
        TavrinLuaError(L, "display.newSprite() requires argument #%d to a table containing sequence data\n", a + 1);
        return 0;
    }
    SpriteObject* sprite = SpriteObject::Create(display->GetAllocator(), sheet, display->GetSpritePlayer());
    if (!sprite) {
        TavrinLuaError(L, "display.newSprite() failed. Returning 'nil'\n");
        return 0;
    }
    // This pushes the proxy that the function finally returns; the loop below must pop what it
    // pushes, so that the proxy is on top again at the end.
    LuaLibDisplay::AssignParentAndPush(L, *display, sprite, parent);
    sprite->Initialize(display->GetAllocator());

    // This index counts from the bottom of the stack, so it still names the sequence table after
    // the proxy has been pushed.
    const int data = a + 1;
    const int n = (int)lua_objlen(L, data);
    // A table with array elements is a list of sequences; one without them is itself the single
    // sequence. So {{...}, {...}} adds two and {name = "run", ...} adds one.
    if (n > 0) {
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, data, i);
            // List elements that are not tables are skipped without a message.
            if (lua_istable(L, -1)) {
                sprite->AddSequence(SpriteObjectSequence::Create(display->GetAllocator(), L, lua_gettop(L)));
            }
            lua_pop(L, 1);
        }
    } else {
        sprite->AddSequence(SpriteObjectSequence::Create(display->GetAllocator(), L, data));
    }
    return 1;
}

// ----------------------------------------------------------------------------
// Sprite property table

namespace {

// The position of a name in this list is the case number in ValueForKey, so the order of the list
// and the cases must change together.
const char* const kSpriteReadKeys[] = {"timeScale", "frame",        "numFrames", "isPlaying",   "sequence",
                                       "play",      "pause",        "setSequence", "setFrame", "useFrameForAnchors"};
const int kNumSpriteReadKeys = 10;
// SetValueForKey uses its own numbering from this list. The method names are left out, so writing
// to "play" goes to the shape's table.
const char* const kSpriteWriteKeys[] = {"timeScale", "frame", "numFrames", "isPlaying", "sequence"};
const int kNumSpriteWriteKeys = 5;
const Real kMinTimeScale = 0.05f;

const StringHash& ReadHash()
{
    static const StringHash sHash(nullptr, kSpriteReadKeys, kNumSpriteReadKeys, 0, 2);
    return sHash;
}

const StringHash& WriteHash()
{
    static const StringHash sHash(nullptr, kSpriteWriteKeys, kNumSpriteWriteKeys, 0, 2);
    return sHash;
}

// CheckSprite gives null for an object that no longer exists, and this method and the others then
// do nothing.
int SpritePlay(lua_State* L)
{
    if (SpriteObject* sprite = LuaSpriteObjectProxyVTable::CheckSprite(L, 1)) {
        sprite->Play();
    }
    return 0;
}

int SpritePause(lua_State* L)
{
    if (SpriteObject* sprite = LuaSpriteObjectProxyVTable::CheckSprite(L, 1)) {
        sprite->Pause();
    }
    return 0;
}

int SpriteSetSequence(lua_State* L)
{
    if (SpriteObject* sprite = LuaSpriteObjectProxyVTable::CheckSprite(L, 1)) {
        // A number also passes lua_isstring and is converted to text. Any other kind of value, or
        // none, passes null to SetSequence.
        sprite->SetSequence(lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr);
    }
    return 0;
}

// Clamps a 1-based index to 1..count with the method's warnings.
int ClampIndex(lua_State* L, const char* method, int index, int count)
{
    // A missing or non-numeric argument arrives here as 0 and so gives 1 with a warning. With 8
    // frames, 12 gives 8.
    if (index < 1) {
        TavrinLuaWarning(L, "sprite:%s() given invalid index (%d). Using index of 1 instead\n", method, index);
        return 1;
    }
    if (index > count) {
        TavrinLuaWarning(L, "sprite:%s() given invalid index (%d). Using index of %d instead\n", method, index,
                         count);
        return count;
    }
    return index;
}

int SpriteSetFrame(lua_State* L)
{
    if (SpriteObject* sprite = LuaSpriteObjectProxyVTable::CheckSprite(L, 1)) {
        const int index = ClampIndex(L, "setFrame", (int)lua_tointeger(L, 2), sprite->GetNumFrames());
        // The script's index from 1 becomes the sprite's index from 0.
        sprite->SetFrame(index - 1);
    }
    return 0;
}

int SpriteUseFrameForAnchors(lua_State* L)
{
    if (SpriteObject* sprite = LuaSpriteObjectProxyVTable::CheckSprite(L, 1)) {
        int frame;
        // Without an argument the current frame is used, which already counts from 0; the other
        // branch subtracts 1 from the script's index to match.
        if (lua_isnoneornil(L, 2)) {
            frame = sprite->GetFrame();
        } else {
            frame = ClampIndex(L, "useFrameForAnchors", (int)lua_tointeger(L, 2), sprite->GetNumFrames()) - 1;
        }
        sprite->UseFrameForAnchors(frame);
    }
    return 0;
}

} // namespace

const LuaSpriteObjectProxyVTable& LuaSpriteObjectProxyVTable::Instance()
{
    // One shared instance exists for all sprites, and its address is compared in CheckSprite to
    // recognise them.
    static const LuaSpriteObjectProxyVTable sTable;
    return sTable;
}

const LuaProxyVTable& LuaSpriteObjectProxyVTable::Parent() const
{
    return LuaShapeObjectProxyVTable::Instance();
}

SpriteObject* LuaSpriteObjectProxyVTable::CheckSprite(lua_State* L, int index)
{
    DisplayObject* object = ToDisplayObject(L, index);
    // An object with another property table is a different kind, and casting it to a sprite would
    // be invalid. The error call does not return; null is passed through for the caller to test.
    if (object && &object->GetProxyVTable() != &Instance()) {
        luaL_typerror(L, index, "SpriteObject");
        return nullptr;
    }
    return static_cast<SpriteObject*>(object);
}

int LuaSpriteObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& proxyable, const char key[],
                                            bool overrideRestriction) const
{
    if (!key) {
        return 0;
    }
    const SpriteObject& sprite = static_cast<const SpriteObject&>(static_cast<const DisplayObject&>(proxyable));
    // The case numbers are positions in kSpriteReadKeys: 0 to 4 are values and 5 to 9 are methods.
    // Any other name is left to the shape's table.
    switch (ReadHash().Lookup(key)) {
    case 0: lua_pushnumber(L, sprite.GetTimeScale()); return 1;
    // A sprite on its first frame holds 0 and reports 1.
    case 1: lua_pushinteger(L, sprite.GetFrame() + 1); return 1;
    case 2: lua_pushinteger(L, sprite.GetNumFrames()); return 1;
    case 3: lua_pushboolean(L, sprite.IsPlaying()); return 1;
    case 4:
        // Before a sequence name is available the property reads as nil.
        if (const char* name = sprite.GetSequenceName()) {
            lua_pushstring(L, name);
        } else {
            lua_pushnil(L);
        }
        return 1;
    case 5: Lua::PushCachedFunction(L, SpritePlay); return 1;
    case 6: Lua::PushCachedFunction(L, SpritePause); return 1;
    case 7: Lua::PushCachedFunction(L, SpriteSetSequence); return 1;
    case 8: Lua::PushCachedFunction(L, SpriteSetFrame); return 1;
    case 9: Lua::PushCachedFunction(L, SpriteUseFrameForAnchors); return 1;
    default: return LuaShapeObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    }
}

bool LuaSpriteObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& proxyable, const char key[],
                                                int valueIndex) const
{
    if (!key) {
        return false;
    }
    SpriteObject& sprite = static_cast<SpriteObject&>(static_cast<DisplayObject&>(proxyable));
    switch (WriteHash().Lookup(key)) {
    case 0: {
        // A value that is not a number reads as 0, which is below the minimum and so ends as 0.05
        // with the warning.
        Real x = (Real)lua_tonumber(L, valueIndex);
        // NaN fails the comparison too.
        if (!(x >= kMinTimeScale)) {
            TavrinLuaWarning(L, "sprite.timeScale must be >= %g. Using %g\n", (double)0.05, (double)0.05);
            x = kMinTimeScale;
        }
        sprite.SetTimeScale(x);
        return true;
    }
    // frame, numFrames, isPlaying and sequence are read-only: the write is dropped without a
    // message, and returning true keeps the shape's table from seeing it. Scripts change frame and
    // sequence through setFrame and setSequence.
    case 1:
    case 2:
    case 3:
    case 4: return true;
    default: return LuaShapeObjectProxyVTable::SetValueForKey(L, proxyable, key, valueIndex);
    }
}

} // namespace Vex

/*
 * Turns a Lua options table and an image file into a sheet of frames, and hands the sheet to Lua
 * as a reference-counted userdata. CreateAndPush loads the texture, then Initialize reads one of
 * three layouts: a uniform grid, a "frames" array or a "spriteSheetFrames" array. Each frame works
 * out its texture coordinates once, in its constructor, so the texture has to be there before the
 * frames are made. Trim data is added afterwards. The sheet owns its frames and lives as long as
 * some handle to it, in Lua or in C++.
 */
#include "Vex_ImageSheet.h"

#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_Runtime.h"
#include "Vex_Texture.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"

#include "lua.h"
#include "lauxlib.h"

#include <cmath>
#include <new>

namespace Vex {

namespace {

// The float step at 1 (2^-23); differences below it count as none.
const Real kEpsilon = 1.1920929e-7f;
int sLiveSheets = 0;

lua_Integer IntegerField(lua_State* L, int table, const char* name)
{
    // A missing field reads as nil, which converts to 0, so callers can't tell absent from 0.
    lua_getfield(L, table, name);
    const lua_Integer value = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return value;
}

// A number field read as a double, converted to float and truncated.
bool NumberField(lua_State* L, int table, const char* name, S32& out)
{
    // Unlike IntegerField, this leaves out untouched when the field is not a number, and a numeric
    // string does not count. Truncation is towards zero: 12.7 gives 12.
    lua_getfield(L, table, name);
    const bool ok = lua_type(L, -1) == LUA_TNUMBER;
    if (ok) {
        out = (S32)(float)lua_tonumber(L, -1);
    }
    lua_pop(L, 1);
    return ok;
}

int AbsoluteIndex(lua_State* L, int index)
{
    // A relative index would shift with each push, so it is made absolute: with 3 values on the
    // stack, -1 becomes 3. Pseudo-indices, at or below LUA_REGISTRYINDEX, stay as they are.
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

} // namespace

const char ImageSheet::kMetatableName[] = "ImageSheet";

// ----------------------------------------------------------------------------
// Frame

ImageSheet::Frame::Frame(const ImageSheet& sheet, S32 x, S32 y, S32 width, S32 height, bool inset, Real scaleX,
                         Real scaleY)
    : fSheet(&sheet),
      fX(x),
      fY(y),
      fWidth(width),
      fHeight(height),
      fScaleX(scaleX),
      fScaleY(scaleY),
      fSourceWidth(width),
      fSourceHeight(height),
      fOffsetX(0.0f),
      fOffsetY(0.0f),
      fUMin(0.0f),
      fVMin(0.0f),
      fUMax(0.0f),
      fVMax(0.0f),
      fSampleBox{0.0f, 0.0f, 0.0f, 0.0f},
      fTrimmed(false)
{
    // Snaps a scale that is 1 but for rounding, so that unscaled sheets keep whole texel
    // positions. The members fScaleX and fScaleY hold the values as passed.
    const Real sx = std::fabs(scaleX - 1.0f) < kEpsilon ? 1.0f : scaleX;
    const Real sy = std::fabs(scaleY - 1.0f) < kEpsilon ? 1.0f : scaleY;
    const Real w = (Real)sheet.GetTextureWidth();
    const Real h = (Real)sheet.GetTextureHeight();
    // Without a texture size there is nothing to divide by, and all coordinates stay 0.
    if (w > 0.0f && h > 0.0f) {
        // The rectangle is scaled to texels, then divided by the texture size. With scale 2, x 64,
        // width 32 and a texture 1024 wide, U runs from 128 / 1024 = 0.125 to 192 / 1024 = 0.1875.
        fUMin = sx * x / w;
        fVMin = sy * y / h;
        fUMax = (sx * x + sx * width) / w;
        fVMax = (sy * y + sy * height) / h;
        // In texels: the edges half a texel inwards, or the centre.
        const Real left = sx * x, right = sx * x + sx * width, top = sy * y, bottom = sy * y + sy * height;
        // Below one texel, moving both edges inwards would make them cross, so the box shrinks to
        // the centre: a frame from 10 to 10.5 samples at 10.25. At exactly one texel both formulas
        // agree.
        const bool wide = right - left >= 1.0f, tall = bottom - top >= 1.0f;
        fSampleBox[0] = (wide ? left + 0.5f : 0.5f * (left + right)) / w;
        fSampleBox[1] = (tall ? top + 0.5f : 0.5f * (top + bottom)) / h;
        fSampleBox[2] = (wide ? right - 0.5f : 0.5f * (left + right)) / w;
        fSampleBox[3] = (tall ? bottom - 0.5f : 0.5f * (top + bottom)) / h;
    }
    // Pulls the mapped rectangle in by half a texel a side, so that linear filtering at the edges
    // does not mix in neighbouring frames. The sample box above is not affected.
    if (inset && w >= 1.0f && h >= 1.0f) {
        fUMin += 0.5f / w;
        fUMax -= 0.5f / w;
        fVMin += 0.5f / h;
        fVMax -= 0.5f / h;
    }
}

void ImageSheet::Frame::SetTrimData(S32 sourceX, S32 sourceY, S32 sourceWidth, S32 sourceHeight)
{
    // A frame that covers the source in both directions has nothing trimmed off; the values from
    // the constructor stay.
    if (fWidth >= sourceWidth && fHeight >= sourceHeight) {
        return;
    }
    fSourceWidth = sourceWidth;
    fSourceHeight = sourceHeight;
    // The offset runs from the centre of the source image to the centre of the trimmed part. With
    // a source width of 100, a frame width of 40 and sourceX 10, the centres are 50 and 30, and 10
    // + (-60 >> 1) gives -20.
    fOffsetX = (Real)(sourceX + ((fWidth - sourceWidth) >> 1));
    fOffsetY = (Real)(sourceY + ((fHeight - sourceHeight) >> 1));
    // A frame trimmed evenly on all sides has offset 0 and so does not count as trimmed, though
    // its source size is kept.
    fTrimmed = std::fabs(fOffsetX) >= kEpsilon || std::fabs(fOffsetY) >= kEpsilon;
}

void ImageSheet::Frame::MapUV(Vertex2& point) const
{
    // Takes a point in 0..1 across the frame to its place in the texture: with U from 0.125 to
    // 0.1875, an x of 0.5 becomes 0.15625.
    point.x = fUMin + (fUMax - fUMin) * point.x;
    point.y = fVMin + (fVMax - fVMin) * point.y;
}

void ImageSheet::Frame::GetSampleBox(float out[4]) const
{
    for (int i = 0; i < 4; ++i) {
        out[i] = fSampleBox[i];
    }
}

// ----------------------------------------------------------------------------
// ImageSheet

ImageSheet::ImageSheet(Vex_Allocator*, const SharedPtr<TextureResource>& texture)
    : fTexture(texture), fFrames(), fIsTrimCorrected(false)
{
    ++sLiveSheets;
}

ImageSheet::~ImageSheet()
{
    // Frames hold a plain pointer back to the sheet and die with it, so a pointer from GetFrame is
    // valid only while a handle to the sheet is held.
    for (Frame* frame : fFrames) {
        delete frame;
    }
    fFrames.clear();
    --sLiveSheets;
}

int ImageSheet::GetLiveCount()
{
    return sLiveSheets;
}

const ImageSheet::Frame* ImageSheet::GetFrame(S32 index) const
{
    // Indices start at 0 here, although the Lua arrays the frames come from start at 1.
    return (index >= 0 && index < (S32)fFrames.size()) ? fFrames[(size_t)index] : nullptr;
}

U32 ImageSheet::GetTextureWidth() const
{
    return fTexture.NotNull() ? fTexture->GetTexture().GetWidth() : 0;
}

U32 ImageSheet::GetTextureHeight() const
{
    return fTexture.NotNull() ? fTexture->GetTexture().GetHeight() : 0;
}

void ImageSheet::Initialize(lua_State* L, int options)
{
    // The reads below push values, so the options index must not depend on the stack top.
    options = AbsoluteIndex(L, options);
    const int top = lua_gettop(L);
    const S32 numFrames = (S32)IntegerField(L, options, "numFrames");
    S32 W = (S32)GetTextureWidth();
    S32 H = (S32)GetTextureHeight();
    Real scaleX = 1.0f;
    Real scaleY = 1.0f;
    const S32 sheetContentWidth = (S32)IntegerField(L, options, "sheetContentWidth");
    const S32 sheetContentHeight = (S32)IntegerField(L, options, "sheetContentHeight");
    // Both content sizes are needed; one alone is ignored. From here W and H are in content units,
    // like the frame rectangles: a texture 1024 wide with sheetContentWidth 512 gives scaleX 2 and
    // W 512.
    if (sheetContentWidth >= 1 && sheetContentHeight >= 1) {
        scaleX = (Real)W / (Real)sheetContentWidth;
        scaleY = (Real)H / (Real)sheetContentHeight;
        W = sheetContentWidth;
        H = sheetContentHeight;
    }

    bool inset = false;
    if (fTexture.NotNull()) {
        // The defaults are read once and kept in the sheet and its frames, so a later change to
        // them does not reach a sheet that already exists.
        const DisplayDefaults& defaults = fTexture->GetFactory().GetDisplay().GetDefaults();
        fIsTrimCorrected = defaults.IsImageSheetFrameTrimCorrected();
        inset = defaults.IsImageSheetSampledInsideFrame();
    }

    if (numFrames >= 1) {
        const S32 width = (S32)IntegerField(L, options, "width");
        const S32 height = (S32)IntegerField(L, options, "height");
        const S32 border = (S32)IntegerField(L, options, "border");
        const S32 b = border > 0 ? border : 0;
        // At least one frame must fit the sheet. luaL_argerror does not return, so the grid below
        // can rely on positive sizes.
        if (width < 1 || W < width || height < 1 || H < height) {
            luaL_argerror(L, options,
                          "for single frame size, 'options' table must contain valid 'width' and 'height' values");
        }
        const S32 sourceX = (S32)IntegerField(L, options, "sourceX");
        const S32 sourceY = (S32)IntegerField(L, options, "sourceY");
        const S32 sourceWidth = (S32)IntegerField(L, options, "sourceWidth");
        const S32 sourceHeight = (S32)IntegerField(L, options, "sourceHeight");
        // One set of trim values serves the whole grid, and a border switches trimming off.
        const bool trim = border < 1 && (sourceWidth > width || sourceHeight > height);
        S32 x = b;
        S32 y = b;
        for (S32 i = 0; i < numFrames; ++i) {
            // Checked before placing a frame, not when the row wraps, so a last frame that exactly
            // fills the sheet raises no error.
            if (y + height > H) {
                luaL_error(L,
                           "Incorrect number of frames (w,h) = (%d,%d) with border (%d) in texture (w,h) = (%d,%d). "
                           "Failed after frame %d out of %d.",
                           width, height, b, W, H, i + 1, numFrames);
            }
            Frame* frame = new Frame(*this, x, y, width, height, inset, scaleX, scaleY);
            // Appended before anything else is done with it, so that the sheet's destructor takes
            // care of the frame.
            AppendFrame(frame);
            if (trim) {
                frame->SetTrimData(sourceX, sourceY, sourceWidth, sourceHeight);
            }
            // Each frame has its own border on both sides, hence two between neighbours. With
            // width 32, border 1 and W 100, x goes from 1 to 35; the next would be 69, and 69 + 32
            // + 1 = 102 exceeds 100, so the row wraps after two frames.
            const S32 next = x + width + 2 * b;
            if (next + width + b > W) {
                x = b;
                y += height + 2 * b;
            } else {
                x = next;
            }
        }
    } else {
        // Reached when numFrames is missing or below 1. "frames" wins over "spriteSheetFrames";
        // with neither a table, the sheet stays empty and no error is raised.
        lua_getfield(L, options, "frames");
        const int frames = lua_gettop(L);
        if (lua_istable(L, frames)) {
            const int n = (int)lua_objlen(L, frames);
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, frames, i);
                const int element = lua_gettop(L);
                if (!lua_istable(L, element)) {
                    luaL_error(L,
                               "for multiple frame sizes, 'options' should contain an numerically-ordered array of "
                               "tables. However, element %d, i.e. options[%d], was not a table.",
                               i, i);
                }
                const S32 x = (S32)IntegerField(L, element, "x");
                const S32 y = (S32)IntegerField(L, element, "y");
                const S32 width = (S32)IntegerField(L, element, "width");
                const S32 height = (S32)IntegerField(L, element, "height");
                const S32 sourceX = (S32)IntegerField(L, element, "sourceX");
                const S32 sourceY = (S32)IntegerField(L, element, "sourceY");
                const S32 sourceWidth = (S32)IntegerField(L, element, "sourceWidth");
                const S32 sourceHeight = (S32)IntegerField(L, element, "sourceHeight");
                Frame* frame = new Frame(*this, x, y, width, height, inset, scaleX, scaleY);
                AppendFrame(frame);
                if (sourceWidth > width || sourceHeight > height) {
                    frame->SetTrimData(sourceX, sourceY, sourceWidth, sourceHeight);
                }
                // Drops the element but keeps the array at its index; otherwise the stack would
                // grow with each frame.
                lua_settop(L, frames);
            }
        } else {
            lua_getfield(L, options, "spriteSheetFrames");
            const int sheetFrames = lua_gettop(L);
            if (lua_istable(L, sheetFrames)) {
                const int n = (int)lua_objlen(L, sheetFrames);
                // Shared by all elements: a rectangle field that one element leaves out keeps the
                // value of the element before it, or 0 at the start.
                TrimData data = {};
                for (int i = 1; i <= n; ++i) {
                    lua_rawgeti(L, sheetFrames, i);
                    if (!lua_istable(L, -1)) {
                        luaL_error(L,
                                   "for multiple frame sizes using spritesheet format, 'options.frames' should be a "
                                   "numerically-ordered array of tables. However, element %d, i.e. "
                                   "options.frames[%d], was not a table.",
                                   i, i);
                    }
                    ReadFrameTrimData(L, data);
                    Frame* frame =
                        new Frame(*this, data.x, data.y, data.width, data.height, inset, scaleX, scaleY);
                    AppendFrame(frame);
                    if (data.trimmed) {
                        frame->SetTrimData(data.trimX, data.trimY, data.sourceWidth, data.sourceHeight);
                    }
                    lua_settop(L, sheetFrames);
                }
            }
        }
    }
    // Leaves the caller's stack as it was, whichever layout was read.
    lua_settop(L, top);
}

void ImageSheet::ReadFrameTrimData(lua_State* L, TrimData& data)
{
    // Expects the element's table on top of the stack and leaves it there. Every section below
    // ends by cutting the stack back to it, whatever was pushed.
    const int frame = lua_gettop(L);
    lua_getfield(L, frame, "spriteColorRect");
    if (lua_istable(L, -1)) {
        const int t = lua_gettop(L);
        NumberField(L, t, "x", data.trimX);
        NumberField(L, t, "y", data.trimY);
    }
    lua_settop(L, frame);
    lua_getfield(L, frame, "textureRect");
    if (lua_istable(L, -1)) {
        const int t = lua_gettop(L);
        NumberField(L, t, "x", data.x);
        NumberField(L, t, "y", data.y);
        NumberField(L, t, "width", data.width);
        NumberField(L, t, "height", data.height);
    }
    lua_settop(L, frame);
    lua_getfield(L, frame, "spriteSourceSize");
    if (lua_istable(L, -1)) {
        const int t = lua_gettop(L);
        lua_getfield(L, t, "width");
        // Read without NumberField, so a missing size becomes 0 instead of keeping the old value.
        // SetTrimData then finds nothing trimmed in that direction.
        data.sourceWidth = (S32)(float)lua_tonumber(L, -1);
        lua_getfield(L, t, "height");
        data.sourceHeight = (S32)(float)lua_tonumber(L, -1);
    }
    lua_settop(L, frame);
    lua_getfield(L, frame, "spriteTrimmed");
    // Only a real boolean counts; a number or a string leaves the flag unchanged.
    if (lua_isboolean(L, -1)) {
        data.trimmed = lua_toboolean(L, -1) != 0;
    }
    lua_settop(L, frame);
    lua_getfield(L, frame, "textureRotated");
    if (lua_isboolean(L, -1)) {
        data.rotated = lua_toboolean(L, -1) != 0;
    }
    lua_settop(L, frame);
}

int ImageSheet::CreateAndPush(lua_State* L, Vex_Allocator* allocator)
{
    int index = 1;
    MPlatform::Directory directory = MPlatform::kResourceDir;
    const char* filename = LuaLibSystem::ToFileAndDirectory(L, index, directory);
    if (!filename) {
        luaL_argerror(L, index, "string (filename) expected");
    }
    // By now index is where the options table has to be, after the file arguments.
    if (!lua_istable(L, index)) {
        luaL_argerror(L, index, "table (options) expected");
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    // Returning 0 pushes nothing, so the Lua caller sees no value. A missing runtime or texture
    // ends this way, while wrong arguments raise an error.
    if (!runtime) {
        return 0;
    }
    TextureFactory& factory = runtime->GetDisplay().GetTextureFactory();
    SharedPtr<TextureResource> texture = factory.FindOrCreate(
        filename, directory, TextureFactory::kDynamicSelectionFlag | TextureFactory::kFullResolutionFlag, false);
    if (texture.IsNull()) {
        return 0;
    }

    // The handle frees the sheet on every path, also when Initialize raises.
    ImageSheetRef sheet(new ImageSheet(allocator, texture));
    // Runs before the userdata is made, so bad options never leave a half-built sheet in Lua.
    sheet->Initialize(L, index);

    void* memory = lua_newuserdata(L, sizeof(ImageSheetRef));
    // The handle is constructed before the metatable is attached, so __gc can't run on raw memory.
    // It shares the sheet with the local handle, which goes away on return.
    new (memory) ImageSheetRef(sheet);
    luaL_getmetatable(L, kMetatableName);
    lua_setmetatable(L, -2);
    return 1;
}

CountedPtr<ImageSheet> ImageSheet::ToUserdata(lua_State* L, int index)
{
    // Raises a Lua error for any other type. The result is a further handle, which keeps the sheet
    // alive even if Lua collects the userdata.
    ImageSheetRef* ref = static_cast<ImageSheetRef*>(luaL_checkudata(L, index, kMetatableName));
    return ref ? *ref : ImageSheetRef();
}

CountedPtr<ImageSheet> ImageSheet::TestUserdata(lua_State* L, int index)
{
    // The same lookup without an error: anything that is not an ImageSheet userdata gives an empty
    // handle. lua_getmetatable pushes nothing when it fails, so the early return needs no pop.
    void* p = lua_touserdata(L, index);
    if (!p || !lua_getmetatable(L, index)) {
        return ImageSheetRef();
    }
    luaL_getmetatable(L, kMetatableName);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? *static_cast<ImageSheetRef*>(p) : ImageSheetRef();
}

int ImageSheet::Finalize(lua_State* L)
{
    ImageSheetRef* ref = static_cast<ImageSheetRef*>(luaL_checkudata(L, 1, kMetatableName));
    if (ref) {
        ref->~ImageSheetRef();
        // An empty handle is put back in place of the destroyed one, so a second call finds a
        // valid object and does not drop the count twice.
        new (ref) ImageSheetRef();
    }
    return 0;
}

void ImageSheet::RegisterType(lua_State* L)
{
    // luaL_newmetatable pushes the table even when it already exists, so the pop below fits both
    // cases and repeated registration changes nothing.
    if (luaL_newmetatable(L, kMetatableName)) {
        lua_pushcfunction(L, Finalize);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
}

} // namespace Vex

/*
 * Lets Lua read and write the texture transform of bitmap paints and the frame of image-sheet
 * paints. Each call converts the proxy to the paint type it needs, looks the key up in the
 * adapter's own hash and passes unknown names to its base class, so a sheet paint tries "frame",
 * then the transform keys, then PaintAdapter. Lua counts frames from 1 while the paint counts from
 * 0.
 */
#include "Vex_BitmapPaintAdapter.h"

#include "Vex_BitmapPaint.h"
#include "Vex_StringHash.h"

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

namespace {

// The positions here are the case numbers in ValueForKey and SetValueForKey, so a new key belongs
// at the end.
const char* const kBitmapKeys[] = {"x", "y", "scaleX", "scaleY", "rotation"};
const int kNumBitmapKeys = 5;
const char* const kSheetKeys[] = {"frame"};
const int kNumSheetKeys = 1;

// AsPaint answers for the requested type, so a paint of another kind ends as null here and the
// callers give up before touching it.
BitmapPaint* ToBitmapPaint(const LuaUserdataProxy& proxy)
{
    Paint* paint = PaintAdapter::ToPaint(proxy);
    return paint ? static_cast<BitmapPaint*>(paint->AsPaint(Paint::PaintTypeBitmap)) : nullptr;
}

ImageSheetPaint* ToSheetPaint(const LuaUserdataProxy& proxy)
{
    Paint* paint = PaintAdapter::ToPaint(proxy);
    return paint ? static_cast<ImageSheetPaint*>(paint->AsPaint(Paint::PaintTypeImageSheet)) : nullptr;
}

} // namespace

const BitmapPaintAdapter& BitmapPaintAdapter::Instance()
{
    static const BitmapPaintAdapter sAdapter;
    return sAdapter;
}

const StringHash& BitmapPaintAdapter::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kBitmapKeys, kNumBitmapKeys, 0, 2);
    return sHash;
}

const char* const* BitmapPaintAdapter::Keys(int& count) const
{
    count = kNumBitmapKeys;
    return kBitmapKeys;
}

int BitmapPaintAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    BitmapPaint* paint = ToBitmapPaint(proxy);
    if (!paint || !key) {
        return 0;
    }
    const Transform& t = static_cast<const BitmapPaint*>(paint)->GetTransform();
    // The class is named because Hash is virtual: called plainly on a subclass it would search
    // that subclass's keys, where index 0 is "frame" or "r1" and not "x".
    switch (BitmapPaintAdapter::Hash(L).Lookup(key)) {
    case 0: lua_pushnumber(L, t.GetX()); return 1;
    case 1: lua_pushnumber(L, t.GetY()); return 1;
    // Lua sees the reciprocal of the stored scale, and the setter inverts again: writing 2 stores
    // 0.5, which reads back as 2.
    case 2: lua_pushnumber(L, 1.0 / t.GetXScale()); return 1;
    case 3: lua_pushnumber(L, 1.0 / t.GetYScale()); return 1;
    case 4: lua_pushnumber(L, t.GetRotation()); return 1;
    default: return PaintAdapter::ValueForKey(proxy, L, key);
    }
}

bool BitmapPaintAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key,
                                        int valueIndex) const
{
    BitmapPaint* paint = ToBitmapPaint(proxy);
    if (!paint || !key) {
        return false;
    }
    const int index = BitmapPaintAdapter::Hash(L).Lookup(key);
    if (index < 0) {
        return PaintAdapter::SetValueForKey(proxy, L, key, valueIndex);
    }
    const Real v = (Real)lua_tonumber(L, valueIndex);
    Transform& t = paint->GetTransform();
    switch (index) {
    case 0: t.SetProperty(Transform::kOriginX, v); break;
    case 1: t.SetProperty(Transform::kOriginY, v); break;
    case 2: t.SetProperty(Transform::kScaleX, 1.0f / v); break;
    case 3: t.SetProperty(Transform::kScaleY, 1.0f / v); break;
    default: t.SetProperty(Transform::kRotation, v); break;
    }
    // The transform is changed in place through a reference, so the paint has to be told that its
    // texture transform is out of date.
    paint->Invalidate(Paint::PaintDirtyTextureTransform);
    return true;
}

const ImageSheetPaintAdapter& ImageSheetPaintAdapter::Instance()
{
    static const ImageSheetPaintAdapter sAdapter;
    return sAdapter;
}

const StringHash& ImageSheetPaintAdapter::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kSheetKeys, kNumSheetKeys, 0, 2);
    return sHash;
}

const char* const* ImageSheetPaintAdapter::Keys(int& count) const
{
    count = kNumSheetKeys;
    return kSheetKeys;
}

int ImageSheetPaintAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    ImageSheetPaint* paint = ToSheetPaint(proxy);
    if (!paint || !key) {
        return 0;
    }
    if (ImageSheetPaintAdapter::Hash(L).Lookup(key) == 0) {
        lua_pushinteger(L, paint->GetFrame() + 1);
        return 1;
    }
    return BitmapPaintAdapter::ValueForKey(proxy, L, key);
}

bool ImageSheetPaintAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key,
                                            int valueIndex) const
{
    ImageSheetPaint* paint = ToSheetPaint(proxy);
    if (!paint || !key) {
        return false;
    }
    if (ImageSheetPaintAdapter::Hash(L).Lookup(key) != 0) {
        return BitmapPaintAdapter::SetValueForKey(proxy, L, key, valueIndex);
    }
    // Other types are ignored but still count as handled. On a sheet of 4 frames, 0 and 1 give
    // index 0, 3 gives 2, and 9 becomes 8 and is then limited to 3.
    if (lua_type(L, valueIndex) == LUA_TNUMBER) {
        const lua_Integer n = lua_tointeger(L, valueIndex);
        S32 index = n < 2 ? 0 : (S32)(n - 1);
        const S32 last = paint->GetNumFrames() - 1;
        if (index > last) {
            index = last;
        }
        // An empty sheet has no frame to show.
        if (index >= 0) {
            paint->SetFrame(index);
        }
    }
    return true;
}

} // namespace Vex

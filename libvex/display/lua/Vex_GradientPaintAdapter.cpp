/*
 * Gives Lua the eight channels of a gradient's two packed colours as numbers from 0 to 1. A key's
 * position in the list selects both the colour and the byte, so one formula serves all channels;
 * other keys go on to the bitmap adapter.
 */
#include "Vex_GradientPaintAdapter.h"

#include "Vex_GradientPaint.h"
#include "Vex_StringHash.h"

#include "lua.h"

namespace Vex {

namespace {

const char* const kKeys[] = {"r1", "g1", "b1", "a1", "r2", "g2", "b2", "a2"};
const int kNumKeys = 8;

GradientPaint* ToGradient(const LuaUserdataProxy& proxy)
{
    Paint* paint = static_cast<Paint*>(proxy.GetUserdata());
    return paint ? static_cast<GradientPaint*>(paint->AsPaint(Paint::PaintTypeGradient)) : nullptr;
}

} // namespace

const GradientPaintAdapter& GradientPaintAdapter::Instance()
{
    static const GradientPaintAdapter sAdapter;
    return sAdapter;
}

const StringHash& GradientPaintAdapter::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kKeys, kNumKeys, 0, 2);
    return sHash;
}

const char* const* GradientPaintAdapter::Keys(int& count) const
{
    count = kNumKeys;
    return kKeys;
}

int GradientPaintAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    GradientPaint* paint = ToGradient(proxy);
    const int index = key ? GradientPaintAdapter::Hash(L).Lookup(key) : -1;
    // A null key also lands here with index -1; the bitmap adapter then returns 0 for it.
    if (!paint || index < 0) {
        return BitmapPaintAdapter::ValueForKey(proxy, L, key);
    }
    const U32 color = index < 4 ? paint->GetStartColor() : paint->GetEndColor();
    // "g2" is index 5: the end colour, shifted by 8 * (5 % 4) = 8 bits. A byte of 51 reads as 0.2.
    lua_pushnumber(L, ((color >> (8 * (index % 4))) & 0xff) / 255.0);
    return 1;
}

bool GradientPaintAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key,
    int valueIndex) const
{
    GradientPaint* paint = ToGradient(proxy);
    const int index = key ? GradientPaintAdapter::Hash(L).Lookup(key) : -1;
    if (!paint || index < 0) {
        return BitmapPaintAdapter::SetValueForKey(proxy, L, key, valueIndex);
    }
    const U32 shift = 8 * (U32)(index % 4);
    const U32 byte = Paint::ByteForUnit(lua_tonumber(L, valueIndex));
    if (index < 4) {
        // Clears the one byte before the new value is put in, so the other three channels keep
        // theirs.
        paint->SetStartColor((paint->GetStartColor() & ~(0xffu << shift)) | (byte << shift));
    } else {
        paint->SetEndColor((paint->GetEndColor() & ~(0xffu << shift)) | (byte << shift));
    }
    return true;
}

} // namespace Vex

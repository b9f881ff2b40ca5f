// The Lua adapters of bitmap paints (the texture transform: "x", "y",
// "scaleX", "scaleY", "rotation") and of image-sheet paints ("frame").
#pragma once

#include "Vex_PaintAdapter.h"

namespace Vex {

// Adds no data of its own; what it reads and writes belongs to the paint behind the proxy.
// Subclasses must call these versions for keys they do not know, or the transform keys are lost to
// them.
class BitmapPaintAdapter : public PaintAdapter {
public:
    static const BitmapPaintAdapter& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

protected:
    BitmapPaintAdapter() = default;
};

// Looks for its own key before the inherited ones, and so keeps the texture transform usable on
// sheet paints.
class ImageSheetPaintAdapter : public BitmapPaintAdapter {
public:
    static const ImageSheetPaintAdapter& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

protected:
    ImageSheetPaintAdapter() = default;
};

} // namespace Vex

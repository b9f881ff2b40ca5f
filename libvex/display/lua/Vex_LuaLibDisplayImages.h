// The image and sprite constructors of the "display" library (newImage,
// newImageRect, newSprite), the image-paint reader of paint tables
// ({type = "image", filename = ..., baseDir = ...} or {sheet = ..., frame =
// ...}), and the sprite property table.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_LuaShapeProxyVTable.h"
#include "Vex_Rect.h"

struct lua_State;

namespace Vex {

class BitmapPaint;
class Display;
class GroupObject;
class Paint;
class RectObject;
class SpriteObject;

class LuaLibDisplayImages {
public:
    // Adds newImage, newImageRect and newSprite to the library table at
    // libraryIndex (the display as each function's first upvalue), installs
    // the image-paint reader, the sprite table and the mask operations.
    static void Register(lua_State* L, int libraryIndex, Display* display);

    // A rectangle of width x height with paint as its fill, inserted into
    // parent (the current stage when null) and pushed; moved to position
    // when given (to position + half the size in compatibility-1 mode).
    static RectObject* PushImageRect(lua_State* L, const Vertex2* position, Paint* paint, Display& display,
                                     GroupObject* parent, Real width, Real height);
    // The same with the size of the paint's bitmap (upright), class "ImageObject".
    static RectObject* PushImage(lua_State* L, const Vertex2* position, BitmapPaint* paint, Display& display,
                                 GroupObject* parent);

    static int NewImage(lua_State* L);
    static int NewImageRect(lua_State* L);
    static int NewSprite(lua_State* L);
};

class LuaSpriteObjectProxyVTable : public LuaShapeObjectProxyVTable {
public:
    static const LuaSpriteObjectProxyVTable& Instance();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

    // The sprite of a method's argument index (standard argument error for
    // another kind of object).
    static SpriteObject* CheckSprite(lua_State* L, int index);

protected:
    LuaSpriteObjectProxyVTable() = default;
};

} // namespace Vex

// Property tables of shapes (circles, rectangles, rounded rectangles,
// polygons, meshes and the images that are rectangles) and of lines: their
// paths and paints as userdata, colour and stroke controls, blend modes and
// per-vertex colours. Both hand every other key to the display-object table.
#pragma once

#include "Vex_LuaDisplayProxyVTable.h"

struct lua_State;

namespace Vex {

class Display;
class DisplayObject;
class LineObject;
class ShapeObject;

class LuaShapeObjectProxyVTable : public LuaDisplayObjectProxyVTable {
public:
    static const LuaShapeObjectProxyVTable& Instance();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

    // True when object's property table is the shape table or one of its
    // descendants (text, sprites, snapshots).
    static bool IsShape(const DisplayObject& object);
    // The shape of a method's argument index: raises the "table expected"
    // error for a non-table and the standard argument error for a display
    // object of another kind; null for a proxy whose object is gone.
    static ShapeObject* CheckShape(lua_State* L, int index);

protected:
    LuaShapeObjectProxyVTable() = default;
};

class LuaLineObjectProxyVTable : public LuaDisplayObjectProxyVTable {
public:
    static const LuaLineObjectProxyVTable& Instance();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

    static bool IsLine(const DisplayObject& object);
    // As CheckShape, for lines.
    static LineObject* CheckLine(lua_State* L, int index);

protected:
    LuaLineObjectProxyVTable() = default;
};

} // namespace Vex

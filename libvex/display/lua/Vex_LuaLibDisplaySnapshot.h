// display.newSnapshot and the snapshot property table: the read-only group,
// canvas and invalidate method, the texture's filter and wraps, the clear
// colour and the canvas mode. Every other key goes to the shape table.
#pragma once

#include "Vex_LuaShapeProxyVTable.h"

struct lua_State;

namespace Vex {

class Display;
class SnapshotObject;

class LuaLibDisplaySnapshot {
public:
    // Adds newSnapshot to the library table at libraryIndex (the display as
    // its first upvalue) and installs the snapshot table.
    static void Register(lua_State* L, int libraryIndex, Display* display);

    // display.newSnapshot([parent,] width, height)
    static int NewSnapshot(lua_State* L);
};

class LuaSnapshotObjectProxyVTable : public LuaShapeObjectProxyVTable {
public:
    static const LuaSnapshotObjectProxyVTable& Instance();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

    // The snapshot of a method's argument: the "table expected" error for a
    // non-table, the argument error for another kind, null when it is gone.
    static SnapshotObject* CheckSnapshot(lua_State* L, int index);

protected:
    LuaSnapshotObjectProxyVTable() = default;
};

} // namespace Vex

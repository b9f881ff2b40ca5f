// Property tables of display objects, groups and stages: what a key of a
// display object's Lua proxy table reads and writes. Each kind answers its
// own keys and hands every other key to the table of its parent kind, ending
// at the display-object table. Groups and stages also answer numeric keys
// (their children) and implement insert and remove, the two ways Lua moves
// objects in and out of the display tree.
#pragma once

#include "Vex_LuaProxyVTable.h"

struct lua_State;

namespace Vex {

class BitmapMask;
class DisplayObject;
class GroupObject;
class StageObject;
class String;

class LuaDisplayObjectProxyVTable : public LuaProxyVTable {
public:
    static const LuaDisplayObjectProxyVTable& Instance();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

    // The display object behind the proxy table at index (argument 1 of a
    // method); raises the "table expected" error for a non-table, null for a
    // table without a live object.
    static DisplayObject* ToDisplayObject(lua_State* L, int index);

    // Replaces the parent kind's "_properties" listing on the stack top by
    // "{ own, parent }", own being the listing of keys through kindTable.
    static void ComposeKindListing(lua_State* L, const LuaProxyVTable& kindTable, const MLuaProxyable& object,
                               const char* const keys[], int count);

    // Makes the mask of object:setMask(maskFile) from the "FilePath"
    // userdata at index (raising the standard argument error for another
    // userdata); null when the file gives no mask. Installed by the mask
    // module; without one setMask only removes masks.
    typedef BitmapMask* (*MaskLoader)(lua_State* L, int index);
    static void SetMaskLoader(MaskLoader loader);
    static MaskLoader GetMaskLoader();

protected:
    LuaDisplayObjectProxyVTable() = default;
};

class LuaGroupObjectProxyVTable : public LuaDisplayObjectProxyVTable {
public:
    static const LuaGroupObjectProxyVTable& Instance();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

    // group:insert([index,] object [, resetTransform]) with the group's table
    // at argument 1.
    static int Insert(lua_State* L, GroupObject* group);
    // Takes the child at a 0-based index out of the tree into the display's
    // orphanage; pushes its proxy table, or nil when there is no such child.
    static int Remove(lua_State* L, GroupObject* group, int index);

    // Pushes the proxy table of child index (1-based); 0 when there is none.
    static int PushChild(lua_State* L, const GroupObject& group, int index);

protected:
    LuaGroupObjectProxyVTable() = default;
};

class LuaStageObjectProxyVTable : public LuaGroupObjectProxyVTable {
public:
    static const LuaStageObjectProxyVTable& Instance();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    const LuaProxyVTable& Parent() const override;

protected:
    LuaStageObjectProxyVTable() = default;
};

} // namespace Vex

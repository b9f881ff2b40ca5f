/*
 * Answers property reads and writes on the Lua tables that stand for display objects. A key is
 * tried in the most specific table first, stage, then group, then display object, each with its
 * own string hash. Method names yield cached C functions, which find their object again from stack
 * slot 1 and give up when it is gone. removeSelf and group:remove both end in
 * LuaGroupObjectProxyVTable::Remove, which moves the child to an orphanage; Insert can bring it
 * back from there. The mask loader is shared by all Lua states and must be set before setMask can
 * make a mask.
 */
#include "Vex_LuaDisplayProxyVTable.h"

#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_DisplayObject.h"
#include "Vex_GroupObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaHelpers.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaPlace.h"
#include "Vex_LuaProxy.h"
#include "Vex_MPlatform.h"
#include "Vex_MPlatformDevice.h"
#include "Vex_Runtime.h"
#include "Vex_Scene.h"
#include "Vex_StageObject.h"
#include "Vex_String.h"
#include "Vex_StringHash.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <cstdio>
#include <cstring>

namespace Vex {

namespace {

// ----------------------------------------------------------------------------
// Shared helpers

DisplayObject& AsDisplayObject(const MLuaProxyable& object)
{
    // Reads arrive with a const object, but pushing a proxy or the parent needs a mutable one.
    return const_cast<DisplayObject&>(static_cast<const DisplayObject&>(object));
}

Display* DisplayOf(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? &runtime->GetDisplay() : nullptr;
}

bool IsOnCurrentStage(const DisplayObject& object)
{
    const StageObject* stage = object.GetStage();
    return stage && stage->IsCurrentStage();
}

// Objects whose parent Lua may see: on the current stage, or below a root of
// the offscreen tree (the groups of snapshots and canvases); never the
// orphanage, whose children are on their way out.
bool IsParentVisible(lua_State* L, const DisplayObject& object)
{
    const StageObject* stage = object.GetStage();
    if (!stage || object.IsRoot() || !object.GetParent()) {
        return false;
    }
    if (stage->IsCurrentStage()) {
        return true;
    }
    const Display* display = DisplayOf(L);
    return display && stage == display->GetOffscreenRoot();
}

int PushProxyOf(lua_State* L, DisplayObject& object)
{
    return object.PushProxy(L);
}

// Records where the assignment happened (the Lua code that made it), as the
// text luaL_where(L, 1) gives; this runs on every property write, so the
// place is read from the call stack and nothing is formatted while it stays
// the same.
void RecordLastChange(lua_State* L, DisplayObject& object)
{
    LuaPlace place;
    Lua::GetPlace(L, 1, place);
    object.SetLastChange(place.source, place.line, place.sourceId);
}

// Expects the target table on top of the stack; it sits at -2 once the value has been pushed above
// it.
void SetNumberField(lua_State* L, const char* name, lua_Number value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

// ----------------------------------------------------------------------------
// Display-object methods

int Translate(lua_State* L)
{
    // The numbers are checked only after the object is found, so a call on an object that is gone
    // returns quietly even with bad arguments.
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    if (object) {
        const Real dx = (Real)luaL_checknumber(L, 2);
        const Real dy = (Real)luaL_checknumber(L, 3);
        object->Translate(dx, dy);
    }
    return 0;
}

int Scale(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    if (object) {
        const Real sx = (Real)luaL_checknumber(L, 2);
        const Real sy = (Real)luaL_checknumber(L, 3);
        object->Scale(sx, sy, false);
    }
    return 0;
}

int Rotate(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    if (object) {
        object->Rotate((Real)luaL_checknumber(L, 2));
    }
    return 0;
}

int GetParent(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    if (!object) {
        return 0;
    }
    // Less strict than the "parent" key, which goes through IsParentVisible: here the stage need
    // not be the current one or the offscreen root, only present.
    if (!object->GetStage() || object->IsRoot() || !object->GetParent()) {
        lua_pushnil(L);
        return 1;
    }
    return PushProxyOf(L, *object->GetParent());
}

int SetReferencePoint(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    if (!object) {
        return 0;
    }
    if (!object->IsV1Compatibility()) {
        return luaL_error(L,
                          "ERROR: object:setReferencePoint() is only available in graphicsCompatibility 1.0 mode. "
                          "Use anchor points instead.");
    }
    // A missing argument and an explicit nil both mean a reset to the object's initial reference
    // state, not an error.
    const bool hasPoint = !lua_isnoneornil(L, 2);
    if (!hasPoint) {
        object->ResetReferencePoint();
    } else {
        // The constants are pointers counted from ReferencePointBase, so the argument is turned
        // into its index; the last argument, 0, is the index to fall back on.
        const int index = Lua::ConstantTokenIndex(LuaLibDisplay::ReferencePointBase(), lua_touserdata(L, 2),
                                                  LuaLibDisplay::kNumReferencePoints, 0);
        object->SetReferencePoint(index);
    }
    // For groups the reference point also decides whether the children are anchored: setting a
    // point turns this on, resetting it turns it off.
    if (object->AsGroupObject()) {
        object->SetAnchorChildren(hasPoint);
    }
    return 0;
}

int RemoveSelf(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    if (!object) {
        lua_pushnil(L);
        return 1;
    }
    GroupObject* parent = object->GetParent();
    // A root or a parentless object has no group to leave, so Lua gets no value at all. For an
    // object that is already gone the branch above returns an explicit nil.
    if (object->IsRoot() || !parent) {
        return 0;
    }
    // Goes through the group's removal so that focus, scene and orphanage are handled the same way
    // as for group:remove.
    return LuaGroupObjectProxyVTable::Remove(L, parent, parent->Find(object));
}

int LocalToContent(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    if (!object) {
        return 0;
    }
    Vertex2 p = {(Real)luaL_checknumber(L, 2), (Real)luaL_checknumber(L, 3)};
    object->LocalToContent(p);
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

int ContentToLocal(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    if (!object) {
        return 0;
    }
    // Unlike localToContent, a missing or non-numeric coordinate counts as 0 here and raises no
    // error.
    Vertex2 p = {(Real)lua_tonumber(L, 2), (Real)lua_tonumber(L, 3)};
    object->ContentToLocal(p);
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

// Serves toFront and toBack by inserting the object again into the parent it already has. Index 0
// is the back, where drawing starts, and -1 stands for the end of the list. Roots and parentless
// objects stay as they are.
int MoveToIndex(lua_State* L, S32 index)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    if (object && !object->IsRoot() && object->GetParent()) {
        object->GetParent()->Insert(index, object, false);
    }
    return 0;
}

int ToFront(lua_State* L)
{
    return MoveToIndex(L, -1);
}

int ToBack(lua_State* L)
{
    return MoveToIndex(L, 0);
}

int SetMask(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    if (!object) {
        return 0;
    }
    // Stays null unless the argument is a userdata and a loader is set, so object:setMask(nil)
    // hands null to SetMask below and leaves the object without a mask.
    BitmapMask* mask = nullptr;
    if (lua_type(L, 2) == LUA_TUSERDATA) {
        if (LuaDisplayObjectProxyVTable::MaskLoader loader = LuaDisplayObjectProxyVTable::GetMaskLoader()) {
            mask = loader(L, 2);
        } else {
            // No mask can be made before the mask module exists; the argument
            // is still checked.
            luaL_checkudata(L, 2, "FilePath");
        }
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    object->SetMask(runtime ? runtime->GetAllocator() : nullptr, mask);
    return 0;
}

int SetHasListener(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    if (object) {
        // An unknown event name gives mask 0 and is ignored, so no listener bit changes.
        const U8 mask = DisplayObject::ListenerMaskForName(lua_tostring(L, 2));
        if (mask) {
            object->SetHasListener(mask, lua_toboolean(L, 3) != 0);
        }
    }
    return 0;
}

// ----------------------------------------------------------------------------
// Group and stage methods

int GroupInsert(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    GroupObject* group = object ? object->AsGroupObject() : nullptr;
    if (group) {
        LuaGroupObjectProxyVTable::Insert(L, group);
    }
    return 0;
}

int GroupRemove(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    GroupObject* group = object ? object->AsGroupObject() : nullptr;
    if (!group) {
        return 0;
    }
    int index;
    // A table names the child itself, a number its position counted from 1: remove(1) becomes
    // index 0. A table without a live object becomes -1, for which Remove pushes nil.
    if (lua_istable(L, 2)) {
        DisplayObject* child = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 2);
        index = child ? group->Find(child) : -1;
    } else {
        index = (int)lua_tointeger(L, 2) - 1;
    }
    return LuaGroupObjectProxyVTable::Remove(L, group, index);
}

int StageSetFocus(lua_State* L)
{
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    StageObject* stage = object ? object->AsStageObject() : nullptr;
    if (!stage) {
        return 0;
    }
    DisplayObject* focus = nullptr;
    if (lua_istable(L, 2)) {
        focus = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 2);
        // The count separates setFocus(obj) from setFocus(obj, nil). With multitouch on, the focus
        // is set for the given touch id. With it off, an id only tells set from clear:
        // setFocus(obj, id) focuses the object, while setFocus(obj, nil) clears the focus. A first
        // argument that is not a table clears it too.
        if (lua_gettop(L) >= 3) {
            const void* touchId = lua_type(L, 3) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, 3) : nullptr;
            const MPlatform* platform = LuaContext::GetPlatform(L);
            const MPlatformDevice* device = platform ? platform->GetDevice() : nullptr;
            if (device && device->IsNotifying(MPlatformDevice::kMultitouchEvent)) {
                stage->SetFocus(focus, touchId);
                return 0;
            }
            if (!touchId) {
                focus = nullptr;
            }
        }
    }
    stage->SetFocusObject(focus);
    return 0;
}

// ----------------------------------------------------------------------------
// Key lists

const char* const kDisplayKeys[] = {
    "translate",        // 0
    "scale",            // 1
    "rotate",           // 2
    "getParent",        // 3
    "setReferencePoint",  // 4
    "removeSelf",       // 5
    "localToContent",   // 6
    "contentToLocal",   // 7
    "stageBounds#",     // 8
    "stageWidth#",      // 9
    "stageHeight#",     // 10
    "numChildren#",     // 11
    "length#",          // 12
    "isVisible",        // 13
    "isHitTestable",    // 14
    "alpha",            // 15
    "parent",           // 16
    "stage",            // 17
    "x",                // 18
    "y",                // 19
    "anchorX",          // 20
    "anchorY",          // 21
    "contentBounds",    // 22
    "contentWidth",     // 23
    "contentHeight",    // 24
    "toFront",          // 25
    "toBack",           // 26
    "setMask",          // 27
    "maskX",            // 28
    "maskY",            // 29
    "maskScaleX",       // 30
    "maskScaleY",       // 31
    "maskRotation",     // 32
    "isHitTestMasked",  // 33
    "_setHasListener",  // 34
};
// The count follows the array, but the case labels of ValueForKey do not: they are the positions
// noted beside the names. Inserting a key in the middle shifts the later ones, so each label after
// it must move too.
const int kNumDisplayKeys = (int)(sizeof kDisplayKeys / sizeof kDisplayKeys[0]);

const char* const kDisplayWriteKeys[] = {
    "isVisible",        // 0
    "isHitTestable",    // 1
    "alpha",            // 2
    "parent",           // 3
    "stage",            // 4
    "x",                // 5
    "y",                // 6
    "anchorX",          // 7
    "anchorY",          // 8
    "stageBounds",      // 9
    "maskX",            // 10
    "maskY",            // 11
    "maskScaleX",       // 12
    "maskScaleY",       // 13
    "maskRotation",     // 14
    "isHitTestMasked",  // 15
};
// Writing has its own numbering: "alpha" is 15 when read and 2 when written. An index from one
// hash must not be used in the switch of the other.
const int kNumDisplayWriteKeys = (int)(sizeof kDisplayWriteKeys / sizeof kDisplayWriteKeys[0]);

const char* const kGroupKeys[] = {"insert", "remove", "numChildren", "anchorChildren"};
const int kNumGroupKeys = 4;

const char* const kStageKeys[] = {"setFocus"};
const int kNumStageKeys = 1;

// Built on the first call and then kept for the whole process, as are the three hashes below, so
// later lookups cost no setup.
const StringHash& DisplayHash()
{
    static const StringHash sHash(nullptr, kDisplayKeys, kNumDisplayKeys, 0, 2);
    return sHash;
}

const StringHash& DisplayWriteHash()
{
    static const StringHash sHash(nullptr, kDisplayWriteKeys, kNumDisplayWriteKeys, 0, 2);
    return sHash;
}

const StringHash& GroupHash()
{
    static const StringHash sHash(nullptr, kGroupKeys, kNumGroupKeys, 0, 2);
    return sHash;
}

const StringHash& StageHash()
{
    static const StringHash sHash(nullptr, kStageKeys, kNumStageKeys, 0, 2);
    return sHash;
}

// The geometric part of a listing: "xScale": 1, "yScale": 1, ...
void AppendGeometricProperties(DisplayObject& object, String& out)
{
    const char* const* keys = DisplayObject::PropertyKeys();
    char buffer[256];
    for (int i = 0; i < DisplayObject::kNumGeometricProperties; ++i) {
        if (strchr(keys[i], '#')) {
            continue;
        }
        snprintf(buffer, sizeof buffer, "\"%s\": %g", keys[i], (double)object.GetGeometricProperty(i));
        // The separator goes in front of an entry and only if something was written before, so
        // skipped keys leave no stray commas.
        if (!out.IsEmpty()) {
            out.Append(", ");
        }
        out.Append(buffer);
    }
}

// One pointer for the whole process. While it is null, setMask can check its argument but makes no
// mask.
LuaDisplayObjectProxyVTable::MaskLoader sMaskLoader = nullptr;

} // namespace

void LuaDisplayObjectProxyVTable::ComposeKindListing(lua_State* L, const LuaProxyVTable& kindTable,
                                                     const MLuaProxyable& object, const char* const keys[], int count)
{
    // Expects the base listing as a string on top of the stack and replaces it with a wrapped one:
    // own keys A and base listing B become "{ A, B }". The comma is left out when either side is
    // empty.
    String own;
    kindTable.DumpObjectProperties(L, object, keys, count, own);
    const char* parent = lua_tostring(L, -1);
    String text;
    text.Append("{ ");
    text.Append(own.GetString());
    if (!own.IsEmpty() && parent && *parent) {
        text.Append(", ");
    }
    text.Append(parent);
    text.Append(" }");
    // The base text belongs to Lua and may be collected once it is off the stack, so the pop has
    // to wait until the text has been copied.
    lua_pop(L, 1);
    lua_pushstring(L, text.GetString() ? text.GetString() : "");
}

// ----------------------------------------------------------------------------
// Display objects

const LuaDisplayObjectProxyVTable& LuaDisplayObjectProxyVTable::Instance()
{
    static const LuaDisplayObjectProxyVTable sTable;
    return sTable;
}

const LuaProxyVTable& LuaDisplayObjectProxyVTable::Parent() const
{
    // The end of the chain is its own parent, so code that walks up the tables must stop when a
    // table and its parent are the same.
    return Instance();
}

DisplayObject* LuaDisplayObjectProxyVTable::ToDisplayObject(lua_State* L, int index)
{
    // Null covers both a plain table and a proxy whose object is gone, which is why the methods
    // above test the result before anything else.
    MLuaProxyable* object = LuaProxy::GetProxyableObject(L, index);
    return object ? static_cast<DisplayObject*>(object) : nullptr;
}

void LuaDisplayObjectProxyVTable::SetMaskLoader(MaskLoader loader)
{
    sMaskLoader = loader;
}

LuaDisplayObjectProxyVTable::MaskLoader LuaDisplayObjectProxyVTable::GetMaskLoader()
{
    return sMaskLoader;
}

int LuaDisplayObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& proxyable, const char key[],
                                             bool) const
{
    if (!key) {
        return 0;
    }
    DisplayObject& object = AsDisplayObject(proxyable);
    // Names are resolved in three steps: this hash, then the geometric properties, then the
    // underscore names compared one by one. The first match wins, so "x" and "y" never reach the
    // plain geometric read further down.
    const int index = DisplayHash().Lookup(key);
    switch (index) {
    case 0: Lua::PushCachedFunction(L, Translate); return 1;
    case 1: Lua::PushCachedFunction(L, Scale); return 1;
    case 2: Lua::PushCachedFunction(L, Rotate); return 1;
    case 3: Lua::PushCachedFunction(L, GetParent); return 1;
    case 4: Lua::PushCachedFunction(L, SetReferencePoint); return 1;
    case 5: Lua::PushCachedFunction(L, RemoveSelf); return 1;
    case 6: Lua::PushCachedFunction(L, LocalToContent); return 1;
    case 7: Lua::PushCachedFunction(L, ContentToLocal); return 1;
    case 8:
    case 22: {
        const Rect& bounds = object.GetStageBounds();
        // An empty rectangle is reported as four zeros, so its raw limits do not reach the script.
        const bool empty = bounds.IsEmpty();
        lua_createtable(L, 0, 4);
        SetNumberField(L, "xMin", empty ? 0.0 : bounds.xMin);
        SetNumberField(L, "yMin", empty ? 0.0 : bounds.yMin);
        SetNumberField(L, "xMax", empty ? 0.0 : bounds.xMax);
        SetNumberField(L, "yMax", empty ? 0.0 : bounds.yMax);
        return 1;
    }
    case 9:
    case 23:
    case 10:
    case 24: {
        const Rect& bounds = object.GetStageBounds();
        lua_Integer value = 0;
        if (bounds.NotEmpty()) {
            // The size is cut to a whole number: a width of 10.9 reads as 10. Empty bounds keep
            // the 0 set above.
            value = (index == 9 || index == 23) ? (lua_Integer)(bounds.xMax - bounds.xMin)
                                                : (lua_Integer)(bounds.yMax - bounds.yMin);
        }
        lua_pushinteger(L, value);
        return 1;
    }
    case 11: lua_pushnil(L); return 1;
    case 12: {
        const GroupObject* group = object.AsGroupObject();
        lua_pushinteger(L, group ? group->NumChildren() : 0);
        return 1;
    }
    case 13: lua_pushboolean(L, object.IsVisible()); return 1;
    case 14: lua_pushboolean(L, object.IsHitTestable()); return 1;
    // Alpha is kept as a byte, so a written value can come back slightly changed: 0.5 is stored as
    // 127 and reads as about 0.498.
    case 15: lua_pushnumber(L, object.GetAlpha() / 255.0); return 1;
    case 16:
        // Objects outside the visible trees get nil, so a script cannot reach the orphanage
        // through this key.
        if (IsParentVisible(L, object)) {
            return PushProxyOf(L, *object.GetParent());
        }
        lua_pushnil(L);
        return 1;
    case 17:
        if (IsOnCurrentStage(object)) {
            return PushProxyOf(L, *object.GetStage());
        }
        lua_pushnil(L);
        return 1;
    case 18:
    case 19: {
        const bool isX = index == 18;
        Real value = object.GetGeometricProperty(isX ? DisplayObject::kOriginX : DisplayObject::kOriginY);
        // In the 1.0 mode with a reference point set, x and y refer to that point, not to the
        // origin. Reading takes away the offset that writing adds: with an offset of 5, writing
        // 100 stores 105 and reads back 100.
        if (object.IsV1Compatibility() && object.IsProperty(DisplayObject::PropReferencePoint)) {
            const Vertex2 offset = object.GetAnchorOffset();
            value -= isX ? offset.x : offset.y;
        }
        lua_pushnumber(L, value);
        return 1;
    }
    case 20: lua_pushnumber(L, object.GetAnchorX()); return 1;
    case 21: lua_pushnumber(L, object.GetAnchorY()); return 1;
    case 25: Lua::PushCachedFunction(L, ToFront); return 1;
    case 26: Lua::PushCachedFunction(L, ToBack); return 1;
    case 27: Lua::PushCachedFunction(L, SetMask); return 1;
    case 28:
    case 29:
    case 30:
    case 31:
    // "maskX" to "maskRotation" map to mask properties 0 to 4, so 30, "maskScaleX", is property 2.
    // The write switch does the same from 10; the five names must stay together and in this order
    // in both lists.
    case 32: lua_pushnumber(L, object.GetMaskGeometricProperty(index - 28)); return 1;
    // Needs a mask as well as the flag, so a flag set to true still reads as false while the
    // object has no mask.
    case 33: lua_pushboolean(L, object.GetMask() != nullptr && object.IsHitTestMasked()); return 1;
    case 34: Lua::PushCachedFunction(L, SetHasListener); return 1;
    default: break;
    }

    const int geometric = DisplayObject::PropertyKeyIndex(key);
    // This test relies on an unknown name giving an index of at least kNumGeometricProperties; a
    // negative one would count as a match.
    if (geometric < DisplayObject::kNumGeometricProperties) {
        lua_pushnumber(L, object.GetGeometricProperty(geometric));
        return 1;
    }

    if (strcmp(key, "_properties") == 0) {
        String geometry;
        AppendGeometricProperties(object, geometry);
        String keys;
        // Uses the object's own table, not this one, because a group or stage also comes through
        // here for the base part of its listing.
        object.GetProxyVTable().DumpObjectProperties(L, proxyable, kDisplayKeys, kNumDisplayKeys, keys);
        LuaProxy* proxy = object.GetProxy();
        if (proxy && proxy->GetExtensionTable()) {
            // The extension may leave a value behind, used or not. Restoring the height keeps the
            // stack level, so the string pushed below is the only result.
            const int top = lua_gettop(L);
            if (proxy->GetExtensionTable()->ValueForKey(L, proxyable, key) == 1 && lua_isstring(L, -1)) {
                keys.Append(", ");
                keys.Append(lua_tostring(L, -1));
            }
            lua_settop(L, top);
        }
        String text;
        text.Append(geometry.GetString());
        text.Append(", ");
        text.Append(keys.GetString());
        lua_pushstring(L, text.GetString());
        return 1;
    }
    if (strcmp(key, "_type") == 0) {
        lua_pushstring(L, object.GetClassName());
        return 1;
    }
    if (strcmp(key, "_defined") == 0) {
        lua_pushstring(L, object.GetCreationLocation());
        return 1;
    }
    if (strcmp(key, "_lastChange") == 0) {
        lua_pushstring(L, object.GetLastChange());
        return 1;
    }
    // No result pushed tells the caller that the key is unknown here.
    return 0;
}

bool LuaDisplayObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& proxyable, const char key[],
                                                 int valueIndex) const
{
    if (!key) {
        return false;
    }
    DisplayObject& object = static_cast<DisplayObject&>(proxyable);
    // The result says who owns the key. True means it was dealt with, even if nothing changed;
    // false leaves it to the caller to store the value as an ordinary field. Cases that break out
    // of the switch also have the place of the assignment recorded.
    const int index = DisplayWriteHash().Lookup(key);
    switch (index) {
    case 0: object.SetVisible(lua_toboolean(L, valueIndex) != 0); break;
    case 1: object.SetHitTestable(lua_toboolean(L, valueIndex) != 0); object.InvalidateDisplay(); break;
    case 2: {
        // Limited before the cast because a byte would wrap: 2.0 gives 510, which would become
        // 254. Values in between are cut, not rounded, so 0.5 gives 127.5 and then 127.
        const lua_Number scaled = lua_tonumber(L, valueIndex) * 255.0;
        // NaN fails every comparison and reads as 0.
        const int alpha = scaled >= 255.0 ? 255 : (!(scaled > 0.0) ? 0 : (int)scaled);
        object.SetAlpha((U8)alpha);
        break;
    }
    // "parent", "stage" and "stageBounds" cannot be assigned. They are swallowed, since returning
    // false would let the script store a raw field under the same name.
    case 3:
    case 4:
    case 9: break;
    case 5:
    case 6: {
        const bool isX = index == 5;
        Real value = (Real)lua_tonumber(L, valueIndex);
        // The reverse of the read: the script gives the position of the reference point, and the
        // offset turns it into the origin that is stored.
        if (object.IsV1Compatibility() && object.IsProperty(DisplayObject::PropReferencePoint)) {
            const Vertex2 offset = object.GetAnchorOffset();
            value += isX ? offset.x : offset.y;
        }
        object.SetGeometricProperty(isX ? DisplayObject::kOriginX : DisplayObject::kOriginY, value);
        break;
    }
    case 7:
    case 8: {
        const bool isX = index == 7;
        // The type is tested strictly, so a numeric string such as "0.5" is refused although
        // lua_tonumber would convert it. luaL_error does not return, so the anchor keeps its old
        // value.
        if (lua_type(L, valueIndex) != LUA_TNUMBER) {
            luaL_error(L, isX ? "ERROR: o.anchorX can only be set to a number.\n"
                              : "ERROR: o.anchorY can only be set to a number.\n");
            return true;
        }
        Real value = (Real)lua_tonumber(L, valueIndex);
        const Display* display = DisplayOf(L);
        // The limit to 0..1 is a setting of the display: 1.5 becomes 1 with clamping on and stays
        // 1.5 with it off or without a display.
        if (display && display->GetDefaults().IsAnchorClamped()) {
            value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        }
        if (isX) {
            object.SetAnchorX(value);
        } else {
            object.SetAnchorY(value);
        }
        break;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 14: object.SetMaskGeometricProperty(index - 10, (Real)lua_tonumber(L, valueIndex)); break;
    case 15: object.SetHitTestMasked(lua_toboolean(L, valueIndex) != 0); break;
    default: {
        const int geometric = DisplayObject::PropertyKeyIndex(key);
        // Slot 2 holds the key as the script wrote it. lua_isnumber also accepts strings that
        // convert, so object["12"] = v is swallowed just like object[12] = v.
        if (geometric < DisplayObject::kNumGeometricProperties) {
            object.SetGeometricProperty(geometric, (Real)lua_tonumber(L, valueIndex));
        } else if (!lua_isnumber(L, 2)) {
            // Any other name is the script's own field, stored raw.
            return false;
        }
        // Numeric keys of an object are swallowed.
        break;
    }
    }
    RecordLastChange(L, object);
    return true;
}

// ----------------------------------------------------------------------------
// Groups

const LuaGroupObjectProxyVTable& LuaGroupObjectProxyVTable::Instance()
{
    static const LuaGroupObjectProxyVTable sTable;
    return sTable;
}

const LuaProxyVTable& LuaGroupObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Instance();
}

int LuaGroupObjectProxyVTable::PushChild(lua_State* L, const GroupObject& group, int index)
{
    // Positions count from 1 as in Lua: with 3 children, 1 to 3 are valid and 3 is ChildAt(2).
    // Others push nothing, which ends a loop that runs until nil.
    if (index < 1 || index > group.NumChildren()) {
        return 0;
    }
    // A child that has no proxy has no table to show, so its position reads as if it were empty.
    LuaProxy* proxy = group.ChildAt(index - 1).GetProxy();
    if (!proxy) {
        return 0;
    }
    return proxy->PushTable(L);
}

int LuaGroupObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& proxyable, const char key[],
                                           bool overrideRestriction) const
{
    DisplayObject& object = AsDisplayObject(proxyable);
    GroupObject* group = object.AsGroupObject();
    // Children are reached by number, so this comes before the null test on key. It looks at the
    // real type of slot 2: group[1] is a child, while group["1"] is looked up as a name.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        return group ? PushChild(L, *group, (int)lua_tointeger(L, 2)) : 0;
    }
    if (!key) {
        return 0;
    }
    switch (GroupHash().Lookup(key)) {
    case 0: Lua::PushCachedFunction(L, GroupInsert); return 1;
    case 1: Lua::PushCachedFunction(L, GroupRemove); return 1;
    case 2: lua_pushinteger(L, group ? group->NumChildren() : 0); return 1;
    case 3: lua_pushboolean(L, object.IsAnchorChildren()); return 1;
    default: break;
    }
    // For "_properties" the base call leaves its listing on the stack, and ComposeKindListing
    // wraps it together with the group's keys. Any other result goes back unchanged.
    const int result = LuaDisplayObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    if (result != 1 || strcmp(key, "_properties") != 0) {
        return result;
    }
    ComposeKindListing(L, object.GetProxyVTable(), proxyable, kGroupKeys, kNumGroupKeys);
    return 1;
}

bool LuaGroupObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& proxyable, const char key[],
                                               int valueIndex) const
{
    if (key && strcmp(key, "anchorChildren") == 0) {
        static_cast<DisplayObject&>(proxyable).SetAnchorChildren(lua_toboolean(L, valueIndex) != 0);
        return true;
    }
    return LuaDisplayObjectProxyVTable::SetValueForKey(L, proxyable, key, valueIndex);
}

int LuaGroupObjectProxyVTable::Insert(lua_State* L, GroupObject* group)
{
    if (!group) {
        return 0;
    }
    // Two call forms share this code. insert(obj, reset) has no number in slot 2, so the index is
    // 0, the object is in slot 2 and goes to the end. insert(2, obj, reset) takes the object from
    // slot 3 and puts it at position 1. The reset flag is in the slot after the object in both.
    const int index = (int)lua_tointeger(L, 2);
    const int objectIndex = index != 0 ? 3 : 2;
    S32 position = index != 0 ? index - 1 : group->NumChildren();
    const bool resetTransform = lua_toboolean(L, objectIndex + 1) != 0;

    DisplayObject* object = ToDisplayObject(L, objectIndex);
    if (!object) {
        // A plain table or a proxy whose object is gone: nothing to insert.
        return 0;
    }
    // An object inside itself, or a group inside one of its own descendants,
    // would make a cycle.
    if (object == group || object->IsAncestorOf(*group)) {
        return luaL_error(L, "ERROR: attempt to insert display object into itself");
    }
    if (object->IsRoot()) {
        TavrinLuaWarning(L,
                         "Insertion failed: display objects that are owned by offscreen resources cannot be "
                         "inserted into groups\n");
        return 0;
    }

    // Read before the insertion, which gives the object a new parent; the orphanage test below
    // needs the old one.
    GroupObject* oldParent = object->GetParent();
    const S32 count = group->NumChildren();
    // The count itself is allowed and means the end: with 3 children, index 4 is position 3. Index
    // 6 is position 5, which brings a warning and is then treated as an append.
    if (position < 0 || position > count) {
        TavrinLuaWarning(L, "group index %d out of range (should be 1 to %d)\n", (int)position + 1, (int)count);
        position = -1;
    }
    group->Insert(position, object, resetTransform);

    StageObject* stage = group->GetStage();
    // Moving within one group changes nothing about being on screen, and a group without a stage
    // has no display whose orphanages could be compared.
    if (oldParent == group || !stage) {
        return 0;
    }
    Display& display = stage->GetDisplay();
    if (oldParent && (oldParent == display.Orphanage() || oldParent == display.HitTestOrphanage())) {
        // Back from the orphanage before the collector came: the table is kept again.
        if (LuaProxy* proxy = object->GetProxy()) {
            // The table has to be on the stack for AcquireTableRef. PushTable may leave something
            // other than a table, hence the check, and the pop clears it in both cases.
            proxy->PushTable(L);
            if (lua_istable(L, -1)) {
                proxy->AcquireTableRef(L);
            }
            lua_pop(L, 1);
        }
        // Undoes the WillMoveOffscreen of Remove, and is called even if the object has no proxy.
        object->WillMoveOnscreen();
    }
    return 0;
}

int LuaGroupObjectProxyVTable::Remove(lua_State* L, GroupObject* group, int index)
{
    // A negative index is how the callers report a child that was not found, so this is an
    // ordinary nil result and not an error.
    if (!group || index < 0) {
        lua_pushnil(L);
        return 1;
    }
    // Taken from the group while the child is still in it, because the focus, the scene and the
    // orphanages are all reached through this stage.
    StageObject* stage = group->GetStage();
    if (!stage) {
        return luaL_error(L,
                          "ERROR: attempt to remove an object that's already been removed from the stage or whose "
                          "parent/ancestor group has already been removed");
    }
    DisplayObject* child = group->Remove(index);
    if (!child) {
        lua_pushnil(L);
        return 1;
    }
    // The focus is dropped before the child moves on, so the stage does not keep sending touches
    // to an object that has been removed.
    stage->DropFocus(child);
    child->SetFocusId(nullptr);

    child->RemovedFromParent(L, group);
    // This is the value that the final return 1 hands to Lua, so the calls after it must leave the
    // stack as they found it.
    child->PushProxy(L);

    Display& display = stage->GetDisplay();
    display.GetScene().DidRemoveObject(*child);
    // The child is not deleted here but parked, so a script can still insert it again. One that is
    // part of a running hit test goes to an orphanage of its own, apart from the ordinary
    // removals.
    StageObject* orphanage =
        child->IsProperty(DisplayObject::PropInHitTest) ? display.HitTestOrphanage() : display.Orphanage();
    orphanage->Insert(-1, child, false);
    child->WillMoveOffscreen();
    return 1;
}

// ----------------------------------------------------------------------------
// Stages

const LuaStageObjectProxyVTable& LuaStageObjectProxyVTable::Instance()
{
    static const LuaStageObjectProxyVTable sTable;
    return sTable;
}

const LuaProxyVTable& LuaStageObjectProxyVTable::Parent() const
{
    return LuaGroupObjectProxyVTable::Instance();
}

int LuaStageObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& proxyable, const char key[],
                                           bool overrideRestriction) const
{
    DisplayObject& object = AsDisplayObject(proxyable);
    // A numeric key may arrive with key null, so the children are served here before giving up.
    // When key is set, the number is caught by the group's own test on slot 2 instead.
    if (!key) {
        if (lua_type(L, 2) == LUA_TNUMBER && object.AsGroupObject()) {
            return PushChild(L, *object.AsGroupObject(), (int)lua_tointeger(L, 2));
        }
        return 0;
    }
    if (StageHash().Lookup(key) == 0) {
        Lua::PushCachedFunction(L, StageSetFocus);
        return 1;
    }
    // For "_properties" the group has already wrapped its listing, so the stage adds a second
    // layer: "{ stage keys, { group keys, display object keys } }".
    const int result = LuaGroupObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    if (result != 1 || strcmp(key, "_properties") != 0) {
        return result;
    }
    ComposeKindListing(L, object.GetProxyVTable(), proxyable, kStageKeys, kNumStageKeys);
    return 1;
}

} // namespace Vex

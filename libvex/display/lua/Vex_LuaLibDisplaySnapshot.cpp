/*
 * Gives Lua the newSnapshot constructor and the property table that snapshot proxies answer
 * through. Register puts the constructor into the library with the display as upvalue and hands
 * SnapshotObject the shared table, so it belongs before the first snapshot is made. NewSnapshot
 * reads the arguments, builds the object, pushes its proxy and then initializes it. Reading or
 * writing a property hashes the key, switches on the result and passes unknown keys to the shape
 * table. The key array, its count and the enum must agree in order and length.
 */
#include "Vex_LuaLibDisplaySnapshot.h"

#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_GroupObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_RenderTypes.h"
#include "Vex_SnapshotObject.h"
#include "Vex_StringHash.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

namespace {

const char* const kSnapshotKeys[] = {"group",       "invalidate", "textureFilter", "textureWrapX",
                                     "textureWrapY", "clearColor", "canvas",        "canvasMode"};
const int kNumSnapshotKeys = 8;

// Each value is the position of its name in kSnapshotKeys, because the switches compare it with
// what Lookup returns: "canvas" is entry 6 and kCanvasKey is 6. A new key goes into both lists at
// the same place, and the count rises with it.
enum SnapshotKey {
    kGroupKey = 0,
    kInvalidateKey,
    kTextureFilterKey,
    kTextureWrapXKey,
    kTextureWrapYKey,
    kClearColorKey,
    kCanvasKey,
    kCanvasModeKey,
};

const StringHash& KeyHash()
{
    // Built once, on first use, and shared by the getter and the setter.
    static const StringHash sHash(nullptr, kSnapshotKeys, kNumSnapshotKeys, 0, 2);
    return sHash;
}

// snapshot:invalidate([what]): "canvas" paints the canvas, anything else
// renders the group.
int SnapshotInvalidate(lua_State* L)
{
    if (SnapshotObject* snapshot = LuaSnapshotObjectProxyVTable::CheckSnapshot(L, 1)) {
        // Only a real string counts; a number or a missing argument is passed on as null instead
        // of being converted.
        const char* what = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
        snapshot->Invalidate(SnapshotObject::RenderFlagForString(what));
    }
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"newSnapshot", LuaLibDisplaySnapshot::NewSnapshot},
    {nullptr, nullptr},
};

} // namespace

void LuaLibDisplaySnapshot::Register(lua_State* L, int libraryIndex, Display* display)
{
    // The pushes below would shift a relative index: with -1, lua_setfield would address the
    // closure instead of the library.
    libraryIndex = Lua::Normalize(L, libraryIndex);
    for (const luaL_Reg* f = kFunctions; f->name; ++f) {
        lua_pushlightuserdata(L, display);
        lua_pushcclosure(L, f->func, 1);
        lua_setfield(L, libraryIndex, f->name);
    }
    SnapshotObject::SetProxyVTable(&LuaSnapshotObjectProxyVTable::Instance());
}

int LuaLibDisplaySnapshot::NewSnapshot(lua_State* L)
{
    Display* display = LuaLibDisplay::ToDisplay(L);
    if (!display) {
        return luaL_error(L, "ERROR: the display library has no display");
    }
    // After GetParent, a is the first argument behind the optional parent, so the width is
    // argument 1 without a parent and 2 with one.
    int a = 1;
    GroupObject* parent = LuaLibDisplay::GetParent(L, a);
    // A size below zero (or NaN) is no size: the snapshot is empty, not negative.
    Real width = (Real)luaL_checknumber(L, a);
    Real height = (Real)luaL_checknumber(L, a + 1);
    width = width > 0 ? width : 0;
    height = height > 0 ? height : 0;
    if (display->GetDefaults().IsV1Compatibility()) {
        TavrinLuaWarning(L, "display.newSnapshot() is only supported in graphics 2.0. Your mileage may vary in "
                            "graphicsCompatibility 1.0 mode\n");
    }
    // Both sizes have been read by now, so a bad argument raises its Lua error before the snapshot
    // is allocated.
    SnapshotObject* snapshot = new SnapshotObject(display->GetAllocator(), *display, width, height);
    LuaLibDisplay::AssignParentAndPush(L, *display, snapshot, parent);
    // Initialize has to leave the stack as it finds it: the proxy pushed just before is the one
    // result returned.
    snapshot->Initialize(L, *display, width, height);
    return 1;
}

// ----------------------------------------------------------------------------

const LuaSnapshotObjectProxyVTable& LuaSnapshotObjectProxyVTable::Instance()
{
    static const LuaSnapshotObjectProxyVTable sTable;
    return sTable;
}

const LuaProxyVTable& LuaSnapshotObjectProxyVTable::Parent() const
{
    return LuaShapeObjectProxyVTable::Instance();
}

SnapshotObject* LuaSnapshotObjectProxyVTable::CheckSnapshot(lua_State* L, int index)
{
    DisplayObject* object = ToDisplayObject(L, index);
    // The kind is judged by the identity of the property table, so an object with another table,
    // even a derived one, raises the argument error. A null object skips the test and comes back
    // as null, which the caller must check.
    if (object && &object->GetProxyVTable() != &Instance()) {
        luaL_typerror(L, index, "SnapshotObject");
        return nullptr;
    }
    return static_cast<SnapshotObject*>(object);
}

int LuaSnapshotObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& proxyable, const char key[],
                                              bool overrideRestriction) const
{
    if (!key) {
        return 0;
    }
    // The cast is unchecked and relies on this table being attached to snapshots alone.
    const SnapshotObject& snapshot =
        static_cast<const SnapshotObject&>(static_cast<const DisplayObject&>(proxyable));
    switch (KeyHash().Lookup(key)) {
    case kGroupKey: return snapshot.GetGroup().PushProxy(L);
    case kInvalidateKey: Lua::PushCachedFunction(L, SnapshotInvalidate); return 1;
    case kTextureFilterKey:
        lua_pushstring(L, RenderTypes::StringForTextureFilter((RenderTypes::TextureFilter)snapshot.GetTextureFilter()));
        return 1;
    case kTextureWrapXKey:
        lua_pushstring(L, RenderTypes::StringForTextureWrap((RenderTypes::TextureWrap)snapshot.GetTextureWrapX()));
        return 1;
    case kTextureWrapYKey:
        lua_pushstring(L, RenderTypes::StringForTextureWrap((RenderTypes::TextureWrap)snapshot.GetTextureWrapY()));
        return 1;
    // Four results, one per channel, each scaled from 0..255 to 0..1: a stored 51 reads back as
    // 0.2.
    case kClearColorKey: {
        const U32 color = snapshot.GetClearColor();
        for (int channel = 0; channel < 4; ++channel) {
            lua_pushnumber(L, DisplayDefaults::ColorChannel(color, channel) / 255.0);
        }
        return 4;
    }
    case kCanvasKey: return snapshot.GetCanvas().PushProxy(L);
    case kCanvasModeKey: lua_pushstring(L, SnapshotObject::StringForCanvasMode(snapshot.GetCanvasMode())); return 1;
    default: return LuaShapeObjectProxyVTable::ValueForKey(L, proxyable, key, overrideRestriction);
    }
}

bool LuaSnapshotObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& proxyable, const char key[],
                                                  int valueIndex) const
{
    if (!key) {
        return false;
    }
    SnapshotObject& snapshot = static_cast<SnapshotObject&>(static_cast<DisplayObject&>(proxyable));
    const int index = KeyHash().Lookup(key);
    switch (index) {
    case kGroupKey:
    case kInvalidateKey:
    case kCanvasKey:
        // Returning true marks the key as handled, so the write ends here with a warning and does
        // not reach the shape table.
        TavrinLuaWarning(L, "the '%s' property of snapshot objects is read-only\n", key);
        return true;
    case kTextureFilterKey:
    case kTextureWrapXKey:
    case kTextureWrapYKey: {
        const char* name = lua_tostring(L, valueIndex);
        if (index == kTextureFilterKey) {
            snapshot.SetTextureFilter(RenderTypes::TextureFilterForString(name));
        } else if (index == kTextureWrapXKey) {
            snapshot.SetTextureWrapX(RenderTypes::TextureWrapForString(name));
        } else {
            snapshot.SetTextureWrapY(RenderTypes::TextureWrapForString(name));
        }
        return true;
    }
    case kClearColorKey: {
        U32 color = 0;
        LuaLibDisplay::ArrayToColor(L, valueIndex, color, snapshot.IsV1Compatibility());
        snapshot.SetClearColor(color);
        return true;
    }
    case kCanvasModeKey: {
        // Unlike the filter and wrap names above, a number is not converted here: anything but a
        // string reaches CanvasModeForString as null.
        const char* name = lua_type(L, valueIndex) == LUA_TSTRING ? lua_tostring(L, valueIndex) : nullptr;
        snapshot.SetCanvasMode(SnapshotObject::CanvasModeForString(name));
        return true;
    }
    default: return LuaShapeObjectProxyVTable::SetValueForKey(L, proxyable, key, valueIndex);
    }
}

} // namespace Vex

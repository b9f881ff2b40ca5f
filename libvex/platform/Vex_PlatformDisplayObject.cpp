/*
 * Links a native view to the content coordinates and to Lua. The scales stored by Preinitialize
 * and the origin offsets of the stage's Display turn stage bounds into native points. Events go
 * out through a private copy of the Lua handle, and dispatch quietly stops once that state is
 * gone. The two property functions find their object from the call's arguments or their upvalue,
 * then hand the key to the virtual getter or setter.
 */
#include "Vex_PlatformDisplayObject.h"

#include "Vex_Console.h"
#include "Vex_Display.h"
#include "Vex_Event.h"
#include "Vex_LuaProxy.h"
#include "Vex_Rect.h"
#include "Vex_StageObject.h"

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

PlatformDisplayObject::PlatformDisplayObject()
    : fLuaStateHandle(nullptr), fContentToNativeXScale(1.0f), fContentToNativeYScale(1.0f)
{
}

PlatformDisplayObject::~PlatformDisplayObject()
{
    delete fLuaStateHandle;
}

bool PlatformDisplayObject::HitTest(Real, Real)
{
    return false;
}

void PlatformDisplayObject::Preinitialize(const Display& display)
{
    ContentToNativeScale(display, fContentToNativeXScale, fContentToNativeYScale);
}

void PlatformDisplayObject::ContentToNativeScale(const Display& display, Real& sx, Real& sy)
{
    Real cx = 1.0f;
    Real cy = 1.0f;
    display.CalculateDeviceContentScale(cx, cy);
    // The Display gives content units per device point, so the inverse is stored: 0.5 becomes 2,
    // and 100 content units span 200 points. A zero or negative scale falls back to 1 instead of
    // being divided by.
    sx = cx > 0 ? 1.0f / cx : 1.0f;
    sy = cy > 0 ? 1.0f / cy : 1.0f;
}

int PlatformDisplayObject::GetNativeProperty(lua_State*, const char key[]) const
{
    Vex_Printf("WARNING: [object.getNativeProperty()] The native object does not support the key (%s) on this "
               "platform.\n",
               key ? key : "(null)");
    return 0;
}

bool PlatformDisplayObject::SetNativeProperty(lua_State*, const char key[], int)
{
    Vex_Printf("WARNING: [object.setNativeProperty()] The native object does not support the key (%s) on this "
               "platform.\n",
               key ? key : "(null)");
    return false;
}

void PlatformDisplayObject::SetListener(Vex_Allocator*, const LuaStateHolder& holder)
{
    // The copy is made before the old handle is deleted, so holder may even be the handle this
    // object already keeps.
    LuaStateHolder* copy = new LuaStateHolder(holder.GetToken(), holder.GetLuaState());
    delete fLuaStateHandle;
    fLuaStateHandle = copy;
}

lua_State* PlatformDisplayObject::GetLuaState() const
{
    return fLuaStateHandle ? fLuaStateHandle->GetLuaState() : nullptr;
}

int PlatformDisplayObject::DispatchEventWithTarget(const MEvent& event)
{
    lua_State* L = GetLuaState();
    if (!L) {
        return 0;
    }
    const int status = DispatchEvent(L, event, 0);
    if (status != 0) {
        // Reported by the message handler; drop the error object.
        lua_pop(L, 1);
    }
    return status;
}

void PlatformDisplayObject::ContentToScreen(const Display& display, Rect& bounds, Real sx, Real sy)
{
    if (bounds.IsEmpty()) {
        return;
    }
    // The origin offsets are in content units, so they are added before scaling; afterwards they
    // would count as device points.
    bounds.Translate(display.GetOriginX(), display.GetOriginY());
    bounds.Scale(sx, sy);
}

// Uses the scales stored by the last Preinitialize, which are 1 until it has run, while the
// offsets are read afresh from the stage on each call.
void PlatformDisplayObject::GetScreenBounds(Rect& bounds)
{
    bounds = GetStageBounds();
    if (bounds.IsEmpty()) {
        return;
    }
    Real ox = 0;
    Real oy = 0;
    GetContentOffsets(ox, oy);
    bounds.Translate(ox, oy);
    bounds.Scale(fContentToNativeXScale, fContentToNativeYScale);
}

void PlatformDisplayObject::GetContentOffsets(Real& x, Real& y) const
{
    x = 0;
    y = 0;
    if (const StageObject* stage = GetStage()) {
        const Display& display = stage->GetDisplay();
        x = display.GetOriginX();
        y = display.GetOriginY();
    }
}

// ----------------------------------------------------------------------------
// getNativeProperty / setNativeProperty

PlatformDisplayObject* PlatformDisplayObject::ObjectOfCall(lua_State* L, int& keyIndex)
{
    // A string in front means the plain call, getNativeProperty("k"), with the key at 1 and the
    // object in the upvalue. In object:getNativeProperty("k") the proxy table comes first and the
    // key is at 2; the dynamic_cast gives null for display objects of other kinds.
    if (lua_type(L, 1) == LUA_TSTRING) {
        keyIndex = 1;
        return static_cast<PlatformDisplayObject*>(lua_touserdata(L, lua_upvalueindex(1)));
    }
    keyIndex = 2;
    if (!lua_istable(L, 1)) {
        return nullptr;
    }
    return dynamic_cast<PlatformDisplayObject*>(LuaProxy::GetProxyableObject(L, 1));
}

int PlatformDisplayObject::GetNativePropertyFunction(lua_State* L)
{
    int keyIndex = 1;
    PlatformDisplayObject* object = ObjectOfCall(L, keyIndex);
    // Tests the exact type because lua_isstring would also accept numbers; a numeric key gets the
    // warning instead.
    if (lua_type(L, keyIndex) != LUA_TSTRING) {
        Vex_Printf("WARNING: [object.getNativeProperty()] Key parameter is mandatory\n");
        return 0;
    }
    if (!object) {
        return 0;
    }
    return object->GetNativeProperty(L, lua_tostring(L, keyIndex));
}

int PlatformDisplayObject::SetNativePropertyFunction(lua_State* L)
{
    int keyIndex = 1;
    PlatformDisplayObject* object = ObjectOfCall(L, keyIndex);
    if (lua_type(L, keyIndex) != LUA_TSTRING) {
        Vex_Printf("WARNING: [object.setNativeProperty()] Key parameter is mandatory\n");
        return 0;
    }
    // The value follows the key, at index 2 in the plain call and 3 in the method call. A null
    // object skips the setter and yields false.
    const bool applied = object && object->SetNativeProperty(L, lua_tostring(L, keyIndex), keyIndex + 1);
    lua_pushboolean(L, applied);
    return 1;
}

void PlatformDisplayObject::PushNativePropertyFunction(lua_State* L, bool setter)
{
    // Pushed as a PlatformDisplayObject pointer, the very type ObjectOfCall casts back to; with
    // two base classes, another pointer type could hold a different address. Light userdata does
    // not keep the object alive, so it must outlive calls to the function.
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, setter ? &SetNativePropertyFunction : &GetNativePropertyFunction, 1);
}

} // namespace Vex

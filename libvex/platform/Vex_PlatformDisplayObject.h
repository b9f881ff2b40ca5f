// The base of native views in the display tree (text fields, text boxes, maps,
// web views, video, plug-in views): display objects that draw nothing
// themselves but keep a platform view laid over the content. They convert
// their content rectangle into the view's points, deliver the view's events to
// their own Lua listeners, and answer native properties they do not know with
// a warning.
#pragma once

#include "Vex_DisplayObject.h"
#include "Vex_LuaContext.h"

struct lua_State;

namespace Vex {

class Display;
class MEvent;
class Rect;

// The properties one native kind answers through its Lua property table.
class MNativeObjectProperties {
public:
    virtual ~MNativeObjectProperties() = default;

    // Pushes the value of key; returns the count pushed (0: unknown key).
    virtual int ValueForKey(lua_State* L, const char key[]) const = 0;
    // Applies the value at valueIndex to key; false when the key is unknown.
    virtual bool SetValueForKey(lua_State* L, const char key[], int valueIndex) = 0;
};

class PlatformDisplayObject : public DisplayObject, public MNativeObjectProperties {
public:
    PlatformDisplayObject();
    ~PlatformDisplayObject() override;

    // Native views never take part in hit dispatch.
    bool HitTest(Real contentX, Real contentY) override;

    // Stores device points per content unit from the Display's content scale.
    virtual void Preinitialize(const Display& display);
    // Creates and shows the native view (after the object was inserted).
    virtual bool Initialize() = 0;
    // Defaults: warn that the key is not supported and answer nothing / false.
    virtual int GetNativeProperty(lua_State* L, const char key[]) const;
    virtual bool SetNativeProperty(lua_State* L, const char key[], int valueIndex);

    // Keeps a copy of the Lua context's weak handle (replacing any earlier one).
    void SetListener(Vex_Allocator* allocator, const LuaStateHolder& holder);
    // The state while the handle is valid, else null.
    lua_State* GetLuaState() const;
    // Dispatches the event to the object itself (its table as "target") with
    // no results; the call's status, or 0 when the Lua state is gone.
    int DispatchEventWithTarget(const MEvent& event);

    // Device points per content unit on each axis, from the Display's content
    // scale (1 when it has none).
    static void ContentToNativeScale(const Display& display, Real& sx, Real& sy);
    // Moves a content rectangle by the Display's content origin offsets and
    // scales it (an empty rectangle stays empty).
    static void ContentToScreen(const Display& display, Rect& bounds, Real sx, Real sy);
    // The stage bounds in native points.
    void GetScreenBounds(Rect& bounds);
    // The content origin offsets of the Display of the object's stage (0 and
    // 0 off stage).
    void GetContentOffsets(Real& x, Real& y) const;

    Real GetContentToNativeXScale() const { return fContentToNativeXScale; }
    Real GetContentToNativeYScale() const { return fContentToNativeYScale; }

    // The Lua functions getNativeProperty(key) / setNativeProperty(key, value):
    // the object is the light-userdata upvalue, or the proxy given as the
    // first argument (object:getNativeProperty(key)).
    static int GetNativePropertyFunction(lua_State* L);
    static int SetNativePropertyFunction(lua_State* L);
    // Pushes one of them bound to this object.
    void PushNativePropertyFunction(lua_State* L, bool setter);

private:
    // The object and the key index of a getNativeProperty/setNativeProperty call.
    static PlatformDisplayObject* ObjectOfCall(lua_State* L, int& keyIndex);

    LuaStateHolder* fLuaStateHandle;
    Real fContentToNativeXScale;
    Real fContentToNativeYScale;
};

} // namespace Vex

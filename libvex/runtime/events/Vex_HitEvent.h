// Pointer input as events: touches (single or several at once), taps, drags,
// mouse actions and relative touches. A hit event carries a point in screen
// units; when dispatched it converts the point into content coordinates,
// offers itself to the display objects under the point (top-most first, each
// object after its children) or to the object holding the touch focus, and
// goes to the global Runtime when no listener handled it.
#pragma once

#include "Vex_Event.h"
#include "Vex_Rect.h"

namespace Vex {

class Display;
class DisplayObject;
class StageObject;

class HitEvent : public LuaEvent {
public:
    static const char kName[];  // "touch"

    // (x, y) in screen units (the surface's pixels).
    HitEvent(Real x, Real y);

    const char* Name() const override;
    // "name", then "x" and "y" in content units and "time".
    int Push(lua_State* L) const override;
    // Hit dispatch (or the stage-wide focus), then the Runtime.
    void Dispatch(lua_State* L, Runtime& runtime) const override;
    // The listener bit an object must have to be offered the event: 0 here.
    virtual U8 GetListenerMask() const;

    void SetId(const void* id) { fId = id; }
    const void* GetId() const { return fId; }
    Real GetX() const { return fX; }
    Real GetY() const { return fY; }
    Real GetXScreen() const { return fXScreen; }
    Real GetYScreen() const { return fYScreen; }
    double GetTime() const { return fTime; }

    // content = screen x scale - origin offset, per axis.
    static void ScreenToContent(const Display& display, Real xScreen, Real yScreen, Real& x, Real& y);

protected:
    // Converts (xScreen, yScreen) into (x, y); always from the screen values.
    void ConvertPoint(const Display& display) const;
    // Steps of hit dispatch after the point conversion.
    void DispatchHit(lua_State* L, Runtime& runtime) const;
    // Pushes "time" (the Runtime's elapsed milliseconds at the first push).
    void PushTime(lua_State* L) const;

private:
    mutable Real fX;
    mutable Real fY;
    Real fXScreen;
    Real fYScreen;
    mutable double fTime;
    const void* fId;
};

class TouchEvent : public HitEvent {
public:
    enum Phase { kBegan = 0, kMoved, kStationary, kEnded, kCancelled, kNumPhases };
    static const char* StringForPhase(int phase);

    // Points in screen units; a negative pressure means none.
    TouchEvent(int phase, Real x, Real y, Real xStart, Real yStart, Real pressure = -1.0f);

    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;
    U8 GetListenerMask() const override;
    // The start point converted, then dispatch to focus and its ancestors
    // (and the Runtime when none handled it). The stage is not used.
    virtual void DispatchFocused(lua_State* L, Runtime& runtime, StageObject* stage, DisplayObject& focus) const;

    int GetPhase() const { return fPhase; }
    void SetProperty(U16 mask, bool value);
    U16 GetProperties() const { return fProperties; }
    Real GetXStart() const { return fXStart; }
    Real GetYStart() const { return fYStart; }
    Real GetPressure() const { return fPressure; }
    Real GetDeltaX() const { return fDeltaX; }
    Real GetDeltaY() const { return fDeltaY; }

protected:
    void ConvertStart(const Display& display) const;

private:
    S16 fPhase;
    U16 fProperties;
    Real fXStart;
    Real fYStart;
    mutable Real fXStartContent;
    mutable Real fYStartContent;
    Real fPressure;
    Real fDeltaX;
    Real fDeltaY;
};

// Several touches of one platform call, all in one phase; each touch goes
// to its own focus object or through its own hit dispatch.
class MultitouchEvent : public LuaEvent {
public:
    // touches is borrowed for the dispatch.
    MultitouchEvent(const TouchEvent* touches, S32 count) : fTouches(touches), fCount(count) {}

    const char* Name() const override { return HitEvent::kName; }
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    S32 GetCount() const { return fCount; }

private:
    const TouchEvent* fTouches;
    S32 fCount;
};

class TapEvent : public HitEvent {
public:
    static const char kName[];  // "tap"

    TapEvent(Real x, Real y, S32 numTaps);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
    U8 GetListenerMask() const override;

    S32 GetNumTaps() const { return fNumTaps; }

private:
    S32 fNumTaps;
};

class DragEvent : public HitEvent {
public:
    static const char kName[];  // "drag"

    DragEvent(Real xStart, Real yStart, Real x, Real y);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
    U8 GetListenerMask() const override;

private:
    Real fDeltaX;
    Real fDeltaY;
};

class MouseEvent : public HitEvent {
public:
    static const char kName[];  // "mouse"

    enum Type { kGeneric = 0, kUp, kDown, kDrag, kMove, kScroll, kNumTypes };
    static const char* StringForType(int type);

    MouseEvent(int type, Real x, Real y, Real scrollX, Real scrollY, S32 clickCount, bool isPrimaryButtonDown,
               bool isSecondaryButtonDown, bool isMiddleButtonDown, bool isShiftDown, bool isAltDown,
               bool isCtrlDown, bool isCommandDown);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
    U8 GetListenerMask() const override;

    int GetType() const { return fType; }

private:
    S32 fType;
    bool fIsPrimaryButtonDown;
    bool fIsSecondaryButtonDown;
    bool fIsMiddleButtonDown;
    Real fScrollX;
    Real fScrollY;
    bool fIsShiftDown;
    bool fIsAltDown;
    bool fIsCtrlDown;
    bool fIsCommandDown;
    S32 fClickCount;
};

// A touch on a surface that reports movement rather than a position (a
// remote's touch pad): it goes straight to the Runtime.
class RelativeTouchEvent : public TouchEvent {
public:
    static const char kName[];  // "relativeTouch"

    RelativeTouchEvent(Real x, Real y, int phase, long tapCount);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

private:
    long fTapCount;
};

} // namespace Vex

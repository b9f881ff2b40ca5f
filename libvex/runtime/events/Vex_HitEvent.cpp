/*
 * Routes pointer input to Lua. A dispatch first converts the stored screen point to content units,
 * then offers the event to display objects through HitTestObject, and falls back to
 * LuaEvent::Dispatch when no object handled it. The Push methods are layered: a subclass calls its
 * base first and adds fields to the table on top of the stack only if the base returned more than
 * 0. Dispatch is const, so the converted points and the time stamp are mutable, and conversion has
 * to come before a listener sees the table.
 */
#include "Vex_HitEvent.h"

#include "Vex_Display.h"
#include "Vex_DisplayObject.h"
#include "Vex_EventFields.h"
#include "Vex_HitTestObject.h"
#include "Vex_LuaContext.h"
#include "Vex_Runtime.h"
#include "Vex_StageObject.h"

#include "lua.h"

namespace Vex {

using namespace EventFields;

// ----------------------------------------------------------------------------
// HitEvent

const char HitEvent::kName[] = "touch";

// Until a dispatch converts them, fX and fY hold the raw screen values. A time of -1 means the
// event is not stamped yet.
HitEvent::HitEvent(Real x, Real y) : fX(x), fY(y), fXScreen(x), fYScreen(y), fTime(-1.0), fId(nullptr) {}

const char* HitEvent::Name() const
{
    return kName;
}

U8 HitEvent::GetListenerMask() const
{
    return 0;
}

// The origin is subtracted after scaling, so it is in content units: with scale 0.5 and origin 10,
// screen 200 becomes 200 x 0.5 - 10 = 90.
void HitEvent::ScreenToContent(const Display& display, Real xScreen, Real yScreen, Real& x, Real& y)
{
    x = xScreen * display.GetSx() - display.GetOriginX();
    y = yScreen * display.GetSy() - display.GetOriginY();
}

// Reading the screen fields rather than fX and fY keeps repeated dispatches from compounding the
// scale: at scale 0.5 and origin 0, 200 gives 100 each time, never 50.
void HitEvent::ConvertPoint(const Display& display) const
{
    ScreenToContent(display, fXScreen, fYScreen, fX, fY);
}

void HitEvent::PushTime(lua_State* L) const
{
    // The first push stamps the event and later pushes reuse the value, so all listeners offered
    // one event see the same time. Without a Runtime the stamp is 0, which also counts as set.
    if (fTime < 0.0) {
        const Runtime* runtime = LuaContext::GetRuntime(L);
        fTime = runtime ? runtime->GetElapsedMS() : 0.0;
    }
    SetNumber(L, "time", fTime);
}

int HitEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetNumber(L, "x", fX);
        SetNumber(L, "y", fY);
        PushTime(L);
    }
    return n;
}

void HitEvent::Dispatch(lua_State* L, Runtime& runtime) const
{
    DispatchHit(L, runtime);
}

void HitEvent::DispatchHit(lua_State* L, Runtime& runtime) const
{
    Display& display = runtime.GetDisplay();
    // Must come first: the hit test takes fX and fY as arguments, and Push reports them to the
    // listeners.
    ConvertPoint(display);
    const bool handled = HitTestObject::DispatchHit(L, display, *this, GetListenerMask(), fX, fY);
    if (!handled) {
        LuaEvent::Dispatch(L, runtime);
    }
    // Runs on both paths, handled or not, and only once the Runtime fallback has returned.
    display.MoveHitTestOrphans();
}

// ----------------------------------------------------------------------------
// TouchEvent

const char* TouchEvent::StringForPhase(int phase)
{
    // The order must match enum Phase, since the phase is the index: 3 gives "ended", while 5 or
    // -1 gives null.
    static const char* const kPhases[kNumPhases] = {"began", "moved", "stationary", "ended", "cancelled"};
    return (phase >= 0 && phase < kNumPhases) ? kPhases[phase] : nullptr;
}

// The deltas are taken here in screen units and are not converted later, unlike the two points.
// Start 100 and x 140 give a delta of 40 even when a scale of 0.5 turns the points into 50 and 70.
TouchEvent::TouchEvent(int phase, Real x, Real y, Real xStart, Real yStart, Real pressure)
    : HitEvent(x, y),
      fPhase((S16)phase),
      fProperties(0),
      fXStart(xStart),
      fYStart(yStart),
      fXStartContent(xStart),
      fYStartContent(yStart),
      fPressure(pressure),
      fDeltaX(x - xStart),
      fDeltaY(y - yStart)
{
}

U8 TouchEvent::GetListenerMask() const
{
    return DisplayObject::kTouchListener;
}

// Sets or clears every bit of mask and keeps the others: clearing 0x0004 in 0x0005 leaves 0x0001.
void TouchEvent::SetProperty(U16 mask, bool value)
{
    if (value) {
        fProperties |= mask;
    } else {
        fProperties &= (U16)~mask;
    }
}

void TouchEvent::ConvertStart(const Display& display) const
{
    ScreenToContent(display, fXStart, fYStart, fXStartContent, fYStartContent);
}

int TouchEvent::Push(lua_State* L) const
{
    const int n = HitEvent::Push(L);
    if (n > 0) {
        SetString(L, "phase", StringForPhase(fPhase));
        SetNumber(L, "xStart", fXStartContent);
        SetNumber(L, "yStart", fYStartContent);
        // The cast drops the fraction toward zero, so 2.7 becomes 2 and -2.7 becomes -2.
        SetInteger(L, "xDelta", (lua_Integer)fDeltaX);
        SetInteger(L, "yDelta", (lua_Integer)fDeltaY);
        // A pressure of 0 is still reported; only a negative one leaves the field out.
        if (fPressure >= 0.0f) {
            SetNumber(L, "pressure", fPressure);
        }
        // The id travels as a light userdata, a bare pointer that Lua can compare but does not
        // own. Without an id the field stays absent.
        if (GetId()) {
            lua_pushlightuserdata(L, const_cast<void*>(GetId()));
            lua_setfield(L, -2, "id");
        }
    }
    return n;
}

void TouchEvent::Dispatch(lua_State* L, Runtime& runtime) const
{
    // DispatchHit converts only the current point, so the start point has to be converted here
    // before any Push.
    ConvertStart(runtime.GetDisplay());
    DispatchHit(L, runtime);
}

// The focus object replaces the hit test, so DispatchHit is not used and its steps are repeated
// here: both conversions, the Runtime fallback and the closing orphan pass.
void TouchEvent::DispatchFocused(lua_State* L, Runtime& runtime, StageObject*, DisplayObject& focus) const
{
    Display& display = runtime.GetDisplay();
    ConvertStart(display);
    ConvertPoint(display);
    if (!HitTestObject::DispatchFocused(L, focus, *this, GetListenerMask())) {
        LuaEvent::Dispatch(L, runtime);
    }
    display.MoveHitTestOrphans();
}

// ----------------------------------------------------------------------------
// MultitouchEvent

void MultitouchEvent::Dispatch(lua_State* L, Runtime& runtime) const
{
    if (!fTouches || fCount < 1) {
        return;
    }
    // The first touch's phase stands for the whole group, so touches of different phases must not
    // be mixed in one event.
    const int phase = fTouches[0].GetPhase();
    const bool isLast = phase == TouchEvent::kEnded || phase == TouchEvent::kCancelled;
    StageObject* stage = runtime.GetDisplay().GetStage();
    for (S32 i = 0; i < fCount; ++i) {
        const TouchEvent& touch = fTouches[i];
        // Looked up inside the loop because a listener called for an earlier touch may have
        // changed the focus. With no stage, each touch takes its own hit dispatch.
        DisplayObject* focus = stage ? stage->GetFocus(touch.GetId()) : nullptr;
        if (focus) {
            touch.DispatchFocused(L, runtime, stage, *focus);
            if (isLast) {
                // The listener may have moved the focus already: only the
                // focus this touch still holds is cleared.
                if (stage->GetFocus(touch.GetId()) == focus) {
                    stage->SetFocus(focus, nullptr);
                }
            }
        } else {
            touch.Dispatch(L, runtime);
        }
    }
}

// ----------------------------------------------------------------------------
// TapEvent

const char TapEvent::kName[] = "tap";

TapEvent::TapEvent(Real x, Real y, S32 numTaps) : HitEvent(x, y), fNumTaps(numTaps) {}

U8 TapEvent::GetListenerMask() const
{
    return DisplayObject::kTapListener;
}

int TapEvent::Push(lua_State* L) const
{
    const int n = HitEvent::Push(L);
    if (n > 0) {
        SetInteger(L, "numTaps", fNumTaps);
    }
    return n;
}

// ----------------------------------------------------------------------------
// DragEvent

const char DragEvent::kName[] = "drag";

// Only the difference from the start point is kept: a drag from 30 to 10 stores -20, in screen
// units.
DragEvent::DragEvent(Real xStart, Real yStart, Real x, Real y)
    : HitEvent(x, y), fDeltaX(x - xStart), fDeltaY(y - yStart)
{
}

U8 DragEvent::GetListenerMask() const
{
    return 0;
}

int DragEvent::Push(lua_State* L) const
{
    const int n = HitEvent::Push(L);
    if (n > 0) {
        SetInteger(L, "xDelta", (lua_Integer)fDeltaX);
        SetInteger(L, "yDelta", (lua_Integer)fDeltaY);
    }
    return n;
}

// ----------------------------------------------------------------------------
// MouseEvent

const char MouseEvent::kName[] = "mouse";

const char* MouseEvent::StringForType(int type)
{
    // Indexed by enum Type, so the order must match it: 5 gives "scroll" and 6 gives null.
    static const char* const kTypes[kNumTypes] = {"generic", "up", "down", "drag", "move", "scroll"};
    return (type >= 0 && type < kNumTypes) ? kTypes[type] : nullptr;
}

MouseEvent::MouseEvent(int type, Real x, Real y, Real scrollX, Real scrollY, S32 clickCount, bool isPrimaryButtonDown,
                       bool isSecondaryButtonDown, bool isMiddleButtonDown, bool isShiftDown, bool isAltDown,
                       bool isCtrlDown, bool isCommandDown)
    : HitEvent(x, y),
      fType(type),
      fIsPrimaryButtonDown(isPrimaryButtonDown),
      fIsSecondaryButtonDown(isSecondaryButtonDown),
      fIsMiddleButtonDown(isMiddleButtonDown),
      fScrollX(scrollX),
      fScrollY(scrollY),
      fIsShiftDown(isShiftDown),
      fIsAltDown(isAltDown),
      fIsCtrlDown(isCtrlDown),
      fIsCommandDown(isCommandDown),
      fClickCount(clickCount)
{
}

U8 MouseEvent::GetListenerMask() const
{
    return DisplayObject::kMouseListener;
}

int MouseEvent::Push(lua_State* L) const
{
    const int n = HitEvent::Push(L);
    if (n > 0) {
        // Scroll amounts are passed on as constructed; only the point goes through the content
        // conversion.
        SetNumber(L, "scrollX", fScrollX);
        SetNumber(L, "scrollY", fScrollY);
        SetInteger(L, "clickCount", fClickCount);
        SetBoolean(L, "isPrimaryButtonDown", fIsPrimaryButtonDown);
        SetBoolean(L, "isSecondaryButtonDown", fIsSecondaryButtonDown);
        SetBoolean(L, "isMiddleButtonDown", fIsMiddleButtonDown);
        SetBoolean(L, "isShiftDown", fIsShiftDown);
        SetBoolean(L, "isAltDown", fIsAltDown);
        SetBoolean(L, "isCtrlDown", fIsCtrlDown);
        SetBoolean(L, "isCommandDown", fIsCommandDown);
        SetString(L, "type", StringForType(fType));
    }
    return n;
}

// ----------------------------------------------------------------------------
// RelativeTouchEvent

const char RelativeTouchEvent::kName[] = "relativeTouch";

// With a start of (0, 0) the deltas equal x and y themselves, and the pressure of -1 keeps
// "pressure" out of the table.
RelativeTouchEvent::RelativeTouchEvent(Real x, Real y, int phase, long tapCount)
    : TouchEvent(phase, x, y, 0.0f, 0.0f, -1.0f), fTapCount(tapCount)
{
}

int RelativeTouchEvent::Push(lua_State* L) const
{
    const int n = TouchEvent::Push(L);
    // Listeners find "tapCount" only in phase "ended".
    if (n > 0 && GetPhase() == kEnded) {
        SetInteger(L, "tapCount", (lua_Integer)fTapCount);
    }
    return n;
}

void RelativeTouchEvent::Dispatch(lua_State* L, Runtime& runtime) const
{
    // Bypasses both conversions as well as the hit test, so "x" and "y" reach Lua exactly as they
    // were constructed.
    LuaEvent::Dispatch(L, runtime);
}

} // namespace Vex

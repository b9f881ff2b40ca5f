/*
 * Puts page loads and load failures to a Lua callback as yes-or-no questions, and converts the
 * stage rectangle to native units. Both questions go through Ask and differ in the event sent and
 * the fallback answer. Preinitialize must run before GetScreenBounds, or the scales are still 1.
 */
#include "Vex_PlatformWebPopup.h"

#include "Vex_Display.h"
#include "Vex_ExternalEvents.h"
#include "Vex_LuaResource.h"
#include "Vex_PlatformDisplayObject.h"

#include "lua.h"

namespace Vex {

PlatformWebPopup::PlatformWebPopup()
    : fCallback(nullptr), fIsInCallback(false), fContentToNativeXScale(1.0f), fContentToNativeYScale(1.0f)
{
}

PlatformWebPopup::~PlatformWebPopup()
{
    delete fCallback;
}

void PlatformWebPopup::Preinitialize(const Display& display)
{
    PlatformDisplayObject::ContentToNativeScale(display, fContentToNativeXScale, fContentToNativeYScale);
}

void PlatformWebPopup::GetScreenBounds(const Display& display, Rect& bounds) const
{
    // Works on a copy, so fStageBounds stays in content units and can be converted again.
    bounds = fStageBounds;
    PlatformDisplayObject::ContentToScreen(display, bounds, fContentToNativeXScale, fContentToNativeYScale);
}

LuaResource* PlatformWebPopup::SetCallback(LuaResource* callback)
{
    LuaResource* previous = fCallback;
    if (callback != previous) {
        delete previous;
        fCallback = callback;
    }
    return previous;
}

bool PlatformWebPopup::Ask(const MEvent& event, bool fallback)
{
    lua_State* L = fCallback ? fCallback->GetLuaState() : nullptr;
    if (!L) {
        return fallback;
    }
    const int top = lua_gettop(L);
    // Restoring the earlier value instead of false keeps the flag set for an outer question when a
    // nested one returns.
    const bool wasInCallback = fIsInCallback;
    fIsInCallback = true;
    const int status = fCallback->DispatchEvent(event, 1);
    fIsInCallback = wasInCallback;
    bool answer = fallback;
    // Without a result above top the fallback stands. By Lua's rules a returned nil or false means
    // no, while 0 counts as yes.
    if (status == 0 && lua_gettop(L) > top) {
        answer = lua_toboolean(L, -1) != 0;
    }
    lua_settop(L, top);
    return answer;
}

bool PlatformWebPopup::ShouldLoadUrl(const char* url)
{
    return Ask(UrlRequestEvent(url, UrlRequestEvent::kUnknown), true);
}

bool PlatformWebPopup::DidFailLoadUrl(const char* url, const char* message, int code)
{
    return Ask(UrlRequestEvent(url, message, code), false);
}

} // namespace Vex

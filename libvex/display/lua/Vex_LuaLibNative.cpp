/*
 * Connects the Lua "native" library to the platform: alerts, the web popup, other popups,
 * properties, fonts and native views. Arguments are checked here and forwarded to the MPlatform
 * found through the Lua state. Answers come back through OnAlertComplete and OnPopupClosed, which
 * push an event for the stored listener and run it by way of Call. A script holds a font as a
 * userdata box that owns a PlatformFont, or as a light userdata token for a system font;
 * FontFromArgument turns either, or a name, into a new font. Open creates the metatables, so it
 * must run before a font or alert handle is pushed.
 */
#include "Vex_LuaLibNative.h"
#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_LuaDisplayProxyVTable.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_PlatformDisplayObject.h"
#include "Vex_Rect.h"

#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaHelpers.h"
#include "Vex_LuaResource.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformMedia.h"
#include "Vex_PlatformWebPopup.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDisplay.h"
#include "Vex_Event.h"
#include "Vex_ExternalEvents.h"

#include "TavrinLua.h"

#include "lua.h"
#include "lauxlib.h"

#include <cstring>
#include <string>
#include <vector>

namespace Vex {

const char LuaLibNative::kName[] = "native";
const char LuaLibNative::kFontMetatable[] = "native.Font";
const char LuaLibNative::kAlertMetatable[] = "native.Alert";

namespace {

// Storage of the font-name constants (one byte per constant).
const char kFontTokens[LuaLibNative::kNumFontTokens] = {};

const MPlatform& PlatformOf(lua_State* L)
{
    // The pointer is not tested, so L must belong to a context that has a platform.
    return *LuaContext::GetPlatform(L);
}

// Content units per screen pixel in x (1 without a display).
float ContentScaleX(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? (float)runtime->GetDisplay().GetSx() : 1.0f;
}

// Runs when Lua collects a font box, which owns its font. The pointer is cleared so that a second
// run would delete null, which does nothing.
int FinalizeFont(lua_State* L)
{
    PlatformFont** box = static_cast<PlatformFont**>(luaL_checkudata(L, 1, LuaLibNative::kFontMetatable));
    delete *box;
    *box = nullptr;
    return 0;
}

// native.newFont(font [, size])
int NewFont(lua_State* L)
{
    const float size = lua_type(L, 2) == LUA_TNUMBER ? (float)lua_tonumber(L, 2) : 0.0f;
    PlatformFont* font = LuaLibNative::FontFromArgument(L, PlatformOf(L), 1, size);
    if (!font) {
        return 0;
    }
    LuaLibNative::PushFont(L, font);
    return 1;
}

// native.getFontNames()
int GetFontNames(lua_State* L)
{
    // The table is returned even if the platform adds no names, so a script can loop over the
    // result without a nil check.
    lua_newtable(L);
    if (PlatformOf(L).GetFontNames(L, lua_gettop(L)) <= 0) {
        TavrinLuaWarning(L, "No system fonts found");
    }
    return 1;
}

// ----------------------------------------------------------------------------
// Alerts and the activity indicator

// native.showAlert(title, message [, labels [, listener]])
int ShowAlert(lua_State* L)
{
    const char* title = lua_tostring(L, 1);
    const char* message = lua_tostring(L, 2);
    if (!title || !message) {
        TavrinLuaError(L, "native.showAlert() called with unexpected parameters");
        lua_pushnil(L);
        return 1;
    }
    std::vector<std::string> labels;
    LuaResource* listener = nullptr;
    if (lua_istable(L, 3)) {
        // Labels are read from index 1 up to the first value that is neither string nor number, or
        // until the maximum is reached: {"Yes", "No", false, "Later"} gives two buttons. Numbers
        // are converted in the stack copy, not in the script's table.
        for (int i = 1; labels.size() < LuaLibNative::kMaxAlertButtons; ++i) {
            lua_rawgeti(L, 3, i);
            const int type = lua_type(L, -1);
            if (type != LUA_TSTRING && type != LUA_TNUMBER) {
                lua_pop(L, 1);
                break;
            }
            labels.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        // The listener is looked at only together with a labels table, and it is stored only if a
        // runtime exists to supply the state holder.
        if (Lua::IsListener(L, 4, CompletionEvent::kName)) {
            if (Runtime* runtime = LuaContext::GetRuntime(L)) {
                listener = new LuaResource(runtime->VMContext().GetStateHolder(), 4);
            }
        } else if (!lua_isnone(L, 4)) {
            TavrinLuaError(L, "native.showAlert() expects a listener as argument #4 (got %s)", luaL_typename(L, 4));
        }
    }
    // The pointers are gathered after the last push_back, because growing the labels vector could
    // move the strings they point into.
    std::vector<const char*> pointers;
    for (const std::string& label : labels) {
        pointers.push_back(label.c_str());
    }
    void* alert = PlatformOf(L).ShowNativeAlert(title, message, pointers.empty() ? nullptr : pointers.data(),
                                                (U32)pointers.size(), listener);
    // An alert that the platform refused is nil, never an empty handle.
    if (!alert) {
        lua_pushnil(L);
        return 1;
    }
    // The handle is a box with a single pointer. Open gives its metatable no finalizer, so
    // collecting the handle does not cancel the alert.
    void** box = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *box = alert;
    luaL_getmetatable(L, LuaLibNative::kAlertMetatable);
    lua_setmetatable(L, -2);
    return 1;
}

// native.cancelAlert(alert [, index])
int CancelAlert(lua_State* L)
{
    void** box = static_cast<void**>(luaL_checkudata(L, 1, LuaLibNative::kAlertMetatable));
    if (box && *box) {
        // The box is emptied before the platform is called, so a second cancel of the same handle
        // does nothing.
        void* alert = *box;
        *box = nullptr;
        const S32 index = lua_type(L, 2) == LUA_TNUMBER ? (S32)lua_tointeger(L, 2) : 0;
        PlatformOf(L).CancelNativeAlert(alert, index);
    }
    return 0;
}

// native.setActivityIndicator(visible)
int SetActivityIndicator(lua_State* L)
{
    PlatformOf(L).SetActivityIndicator(lua_toboolean(L, 1) != 0);
    return 0;
}

// native.requestExit()
int RequestExit(lua_State* L)
{
    PlatformOf(L).RequestSystem(L, "exitApplication", 0);
    return 0;
}

// ----------------------------------------------------------------------------
// The web popup

// native.showWebPopup([x, y, width, height,] url [, options])
int ShowWebPopup(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    if (!runtime) {
        return 0;
    }
    Display& display = runtime->GetDisplay();
    int urlIndex = 1;
    // Without a rectangle the page covers the whole content area.
    Rect bounds(0, 0, (Real)display.GetContentWidth(), (Real)display.GetContentHeight());
    // The four numbers count as a rectangle only when all are present; otherwise argument 1 is
    // read as the url.
    if (lua_type(L, 1) == LUA_TNUMBER && lua_type(L, 2) == LUA_TNUMBER && lua_type(L, 3) == LUA_TNUMBER &&
        lua_type(L, 4) == LUA_TNUMBER) {
        const Real x = (Real)lua_tonumber(L, 1);
        const Real y = (Real)lua_tonumber(L, 2);
        const Real w = (Real)lua_tonumber(L, 3);
        const Real h = (Real)lua_tonumber(L, 4);
        if (!(w > 0) || !(h > 0)) {
            // No page on a rectangle without area.
            TavrinLuaError(L, "Bad parameters to native.showWebPopup() width (%g) and height (%g) must be positive",
                           (double)w, (double)h);
            return 0;
        }
        // Rect takes edges, not sizes: x = 10, y = 20, width 300 and height 200 become (10, 20,
        // 310, 220).
        bounds = Rect(x, y, x + w, y + h);
        urlIndex = 5;
    }
    if (!lua_isstring(L, urlIndex)) {
        TavrinLuaError(L, "Bad parameter to native.showWebPopup() string expected for url parameter");
        return 0;
    }
    const std::string url = lua_tostring(L, urlIndex);
    PlatformWebPopup* popup = PlatformOf(L).GetWebPopup();
    if (!popup) {
        return 0;
    }
    // A popup that is running its own callback must not be shown again from within it, so the call
    // is logged and ignored.
    if (popup->IsInCallback()) {
        TavrinLuaLogPrefix(L, "ERROR: ", "Cannot call native.showWebPopup() from another native.showWebPopup()\n");
        return 0;
    }
    const int options = urlIndex + 1;
    if (lua_istable(L, options)) {
        lua_getfield(L, options, "urlRequest");
        LuaResource* callback = nullptr;
        if (Lua::IsListener(L, -1, UrlRequestEvent::kName)) {
            callback = new LuaResource(runtime->VMContext().GetStateHolder(), lua_gettop(L));
        }
        // Set even when the options hold no listener, as null then replaces the callback of an
        // earlier page.
        popup->SetCallback(callback);
        lua_pop(L, 1);
        lua_getfield(L, options, "hasBackground");
        // Only a boolean is passed on; with any other value the popup keeps the setting it has.
        if (lua_isboolean(L, -1)) {
            popup->SetValueForKey(L, "hasBackground", lua_gettop(L));
        }
        lua_pop(L, 1);
        lua_getfield(L, options, "baseUrl");
        // Passed on even when nil, unlike the two flags, so that a base from an earlier page does
        // not carry over.
        popup->SetValueForKey(L, "baseUrl", lua_gettop(L));
        lua_pop(L, 1);
        lua_getfield(L, options, "autoCancel");
        if (lua_isboolean(L, -1)) {
            popup->SetValueForKey(L, "autoCancel", lua_gettop(L));
        }
        lua_pop(L, 1);
    } else {
        // A page without options has no callback and no base of an earlier one.
        popup->SetCallback(nullptr);
        lua_pushnil(L);
        popup->SetValueForKey(L, "baseUrl", lua_gettop(L));
        lua_pop(L, 1);
    }
    // The display and the bounds are set before Show, which starts the page.
    popup->Preinitialize(display);
    popup->SetStageBounds(bounds);
    popup->Show(PlatformOf(L), url.c_str());
    return 0;
}

// native.cancelWebPopup()
int CancelWebPopup(lua_State* L)
{
    PlatformWebPopup* popup = PlatformOf(L).GetWebPopup();
    if (popup && popup->IsInCallback()) {
        TavrinLuaLogPrefix(L, "ERROR: ", "Cannot call native.cancelWebPopup() from native.showWebPopup() listener\n");
        return 0;
    }
    // True only if there was a popup and Close succeeded; without a popup the script gets false.
    lua_pushboolean(L, popup && popup->Close());
    return 1;
}

// ----------------------------------------------------------------------------
// Platform properties, popups and sync

const char* CheckKey(lua_State* L)
{
    // A number is accepted as a key and converted in place. luaL_argerror does not return, so
    // callers get a key that is not null.
    const char* key = lua_tostring(L, 1);
    if (!key) {
        luaL_argerror(L, 1, "no string key provided");
    }
    return key;
}

// native.setProperty(key, value)
int SetProperty(lua_State* L)
{
    const char* key = CheckKey(L);
    // Tests for a missing argument, not for nil: an explicit nil is a value and goes to the
    // platform.
    if (lua_isnone(L, 2)) {
        luaL_argerror(L, 2, "no value provided");
    }
    PlatformOf(L).SetNativeProperty(L, key, 2);
    return 0;
}

// native.getProperty(key)
int GetProperty(lua_State* L)
{
    const char* key = CheckKey(L);
    // The platform pushes the value itself and returns the number of results.
    return PlatformOf(L).GetNativeProperty(L, key);
}

// native.canShowPopup(name)
int CanShowPopup(lua_State* L)
{
    // The type test comes first, so a name that is not a string gives false without asking the
    // platform.
    const bool result = lua_type(L, 1) == LUA_TSTRING && PlatformOf(L).CanShowPopup(lua_tostring(L, 1));
    lua_pushboolean(L, result);
    return 1;
}

// native.showPopup(name [, options])
int ShowPopup(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING) {
        TavrinLuaError(L, "native.showPopup() bad argument #1 (expected string name of the popup but got %s)",
                       luaL_typename(L, 1));
        lua_pushboolean(L, 0);
        return 1;
    }
    const char* name = lua_tostring(L, 1);
    // The platform receives the stack index of the options table, 2, or 0 if there is none. Each
    // path of this function returns one boolean.
    int options = 0;
    if (!lua_isnoneornil(L, 2)) {
        if (!lua_istable(L, 2)) {
            TavrinLuaError(L, "native.showPopup() bad argument #2 (expected table but got %s)", luaL_typename(L, 2));
            lua_pushboolean(L, 0);
            return 1;
        }
        options = 2;
    }
    if (!PlatformOf(L).ShowPopup(L, name, options)) {
        TavrinLuaError(L, "native.showPopup() does not support %s popups on this device", name);
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushboolean(L, 1);
    return 1;
}

// native.hidePopup(name)
int HidePopup(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING) {
        TavrinLuaError(L, "native.hidePopup() bad argument #1 (expected string name of the popup but got %s)",
                       luaL_typename(L, 1));
        return 0;
    }
    const char* name = lua_tostring(L, 1);
    if (!PlatformOf(L).HidePopup(name)) {
        TavrinLuaError(L, "native.hidePopup() does not support %s popups on this device", name);
    }
    return 0;
}

int SetSync(lua_State* L)
{
    // The platform reads the arguments from the Lua stack itself and returns its result count, as
    // GetSync does too.
    return PlatformOf(L).SetSync(L);
}

int GetSync(lua_State* L)
{
    return PlatformOf(L).GetSync(L);
}

// ----------------------------------------------------------------------------
// Native views

typedef PlatformDisplayObject* (MPlatform::*ViewFactory)(const Rect& bounds) const;

// native.newTextBox/newTextField/newMapView/newWebView/newVideo(left, top,
// width, height [, listener]); listenerEvent is null for the video.
int NewView(lua_State* L, const char* name, ViewFactory factory, const char* listenerEvent)
{
    // A missing or unreadable number becomes 0, so absent sizes are caught by the check below.
    const Real x = (Real)lua_tonumber(L, 1);
    const Real y = (Real)lua_tonumber(L, 2);
    const Real w = (Real)lua_tonumber(L, 3);
    const Real h = (Real)lua_tonumber(L, 4);
    // The negated comparison also rejects NaN. For a text box this is a Lua error that names the
    // bad side; the other views return no value.
    if (!(w > 0) || !(h > 0)) {
        if (std::strcmp(name, "newTextBox") == 0) {
            const char* what = !(w > 0) && !(h > 0) ? "width and height" : !(w > 0) ? "width" : "height";
            return luaL_error(L, "native.newTextBox() requires %s greater than zero", what);
        }
        return 0;
    }
    Runtime* runtime = LuaContext::GetRuntime(L);
    LuaContext* context = LuaContext::GetContext(L);
    if (!runtime || !context) {
        return 0;
    }
    Display& display = runtime->GetDisplay();
    Rect bounds;
    // In V1 mode x and y are the top left corner, otherwise the centre: x = 100 with a width of 40
    // spans 100 to 140 in the first case and 80 to 120 in the second.
    if (display.GetDefaults().IsV1Compatibility()) {
        bounds = Rect(x, y, x + w, y + h);
    } else {
        bounds = Rect(x - w / 2, y - h / 2, x + w / 2, y + h / 2);
    }
    PlatformDisplayObject* object = (PlatformOf(L).*factory)(bounds);
    if (!object) {
        return 0;
    }
    // The view is given its display and its event state before it gets a parent and a proxy;
    // Initialize follows after the listener is attached.
    object->Preinitialize(display);
    object->SetListener(LuaContext::GetAllocator(L), context->GetStateHolder());
    LuaLibDisplay::AssignParentAndPush(L, display, object, nullptr);
    // The new proxy is on top, so this index is both the result and the level the stack is cut
    // back to at the end.
    const int result = lua_gettop(L);
    // For "urlRequest" the result must lie above 5: with only four arguments, slot 5 holds the new
    // object and not a listener. A null event name, as used for the video, switches the listener
    // argument off.
    const bool hasListener = listenerEvent && (std::strcmp(listenerEvent, "urlRequest") != 0 || result > 5);
    if (hasListener && Lua::IsListener(L, 5, listenerEvent)) {
        TavrinLuaWarning(L,
                         "The 'listener' argument to native.%s( left, top, width, height [, listener] ) is "
                         "deprecated. Call the object method o:addEventListener( '%s', listener ) instead",
                         name, listenerEvent);
        object->AddEventListener(L, 5, listenerEvent);
    }
    object->Initialize();
    // Drops anything the listener and Initialize steps left above the proxy, so the proxy is what
    // gets returned.
    lua_settop(L, result);
    return 1;
}

int NewTextBox(lua_State* L)
{
    return NewView(L, "newTextBox", &MPlatform::CreateNativeTextBox, UserInputEvent::kName);
}

int NewTextField(lua_State* L)
{
    return NewView(L, "newTextField", &MPlatform::CreateNativeTextField, UserInputEvent::kName);
}

int NewMapView(lua_State* L)
{
    return NewView(L, "newMapView", &MPlatform::CreateNativeMapView, UserInputEvent::kName);
}

int NewWebView(lua_State* L)
{
    return NewView(L, "newWebView", &MPlatform::CreateNativeWebView, "urlRequest");
}

int NewVideo(lua_State* L)
{
    return NewView(L, "newVideo", &MPlatform::CreateNativeVideo, nullptr);
}

// native.setKeyboardFocus(object or nil)
int SetKeyboardFocus(lua_State* L)
{
    // The focus is cleared only by an explicit nil; a call without arguments goes on to the object
    // check below.
    if (lua_isnil(L, 1) && lua_gettop(L) >= 1) {
        PlatformOf(L).SetKeyboardFocus(nullptr);
        return 0;
    }
    DisplayObject* object = LuaDisplayObjectProxyVTable::ToDisplayObject(L, 1);
    // A display object that is not a native view becomes null in the cast, which has the same
    // effect as passing nil.
    PlatformOf(L).SetKeyboardFocus(dynamic_cast<PlatformDisplayObject*>(object));
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"showAlert", ShowAlert},
    {"cancelAlert", CancelAlert},
    {"setActivityIndicator", SetActivityIndicator},
    {"showWebPopup", ShowWebPopup},
    {"cancelWebPopup", CancelWebPopup},
    {"newTextBox", NewTextBox},
    {"newTextField", NewTextField},
    {"newMapView", NewMapView},
    {"newWebView", NewWebView},
    {"newVideo", NewVideo},
    {"requestExit", RequestExit},
    {"newFont", NewFont},
    {"getFontNames", GetFontNames},
    {"setKeyboardFocus", SetKeyboardFocus},
    {"setProperty", SetProperty},
    {"getProperty", GetProperty},
    {"canShowPopup", CanShowPopup},
    {"showPopup", ShowPopup},
    {"hidePopup", HidePopup},
    {"setSync", SetSync},
    {"getSync", GetSync},
    {nullptr, nullptr},
};

} // namespace

// ----------------------------------------------------------------------------

void LuaLibNative::Open(lua_State* L)
{
    const int top = lua_gettop(L);
    luaL_register(L, kName, kFunctions);
    // The constants are light userdata made from kFontTokens. The address identifies the font, not
    // the byte stored there, and ToFontToken turns it back into an index.
    lua_pushlightuserdata(L, const_cast<void*>(Lua::ConstantToken(kFontTokens, kSystemFont)));
    lua_setfield(L, -2, "systemFont");
    lua_pushlightuserdata(L, const_cast<void*>(Lua::ConstantToken(kFontTokens, kSystemFontBold)));
    lua_setfield(L, -2, "systemFontBold");
    // Font boxes get a finalizer because they own their font, while the alert metatable serves
    // only as a type tag for luaL_checkudata.
    Lua::InitializeGCMetatable(L, kFontMetatable, FinalizeFont);
    luaL_newmetatable(L, kAlertMetatable);
    lua_settop(L, top);
}

// Tells the script how an alert ended. Without a listener, or when its Lua state is gone, nothing
// happens; otherwise the stack is left as it was found.
void LuaLibNative::OnAlertComplete(const LuaResource* listener, int index, bool cancelled)
{
    lua_State* L = listener ? listener->GetLuaState() : nullptr;
    if (!L) {
        return;
    }
    const int top = lua_gettop(L);
    CompletionEvent event;
    const int count = listener->PushListener(event);
    if (count > 0) {
        // Buttons are counted from 0 by the caller and from 1 in Lua, so the first button arrives
        // as 1. The event table must be on top at this point, as both fields are set at -2.
        lua_pushinteger(L, index + 1);
        lua_setfield(L, -2, "index");
        lua_pushstring(L, cancelled ? "cancelled" : "clicked");
        lua_setfield(L, -2, "action");
        Call(L, count);
    }
    lua_settop(L, top);
}

void LuaLibNative::OnPopupClosed(const LuaResource* listener, const char* type, bool cancelled)
{
    lua_State* L = listener ? listener->GetLuaState() : nullptr;
    if (!L) {
        return;
    }
    const int top = lua_gettop(L);
    PopupClosedEvent event(type, cancelled);
    const int count = listener->PushListener(event);
    // A count of 0 means that nothing callable was pushed, so the call is skipped and the stack is
    // only restored.
    if (count > 0) {
        Call(L, count);
    }
    lua_settop(L, top);
}

void LuaLibNative::Call(lua_State* L, int count)
{
    if (Runtime* runtime = LuaContext::GetRuntime(L)) {
        // The guard covers exactly the time of the call. Without a runtime the listener still
        // runs, only without a guard.
        RuntimeGuard guard(*runtime);
        LuaContext::DoCall(L, count, 0);
    } else {
        LuaContext::DoCall(L, count, 0);
    }
}

const void* LuaLibNative::FontTokenBase()
{
    return kFontTokens;
}

int LuaLibNative::ToFontToken(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA) {
        return -1;
    }
    // A light userdata that is none of the tokens gives -1, the same answer as a value of another
    // type.
    return Lua::ConstantTokenIndex(kFontTokens, lua_touserdata(L, index), kNumFontTokens, -1);
}

// Moves the font into a new userdata, which owns it from then on and deletes it when collected.
// Null pushes nothing, so a caller that returns one result has to test the font first, as NewFont
// does.
void LuaLibNative::PushFont(lua_State* L, PlatformFont* font)
{
    if (!font) {
        return;
    }
    PlatformFont** box = static_cast<PlatformFont**>(lua_newuserdata(L, sizeof(PlatformFont*)));
    *box = font;
    luaL_getmetatable(L, kFontMetatable);
    lua_setmetatable(L, -2);
}

PlatformFont* LuaLibNative::ToFont(lua_State* L, int index)
{
    // Raises a Lua error for a value that is not a font box. The font stays owned by the box, so
    // callers must not delete it.
    PlatformFont** box = static_cast<PlatformFont**>(luaL_checkudata(L, index, kFontMetatable));
    return box ? *box : nullptr;
}

// Turns a font box, a system font token, a name or nothing at all into a new font that the caller
// owns. A size below 1 means that none was given.
PlatformFont* LuaLibNative::FontFromArgument(lua_State* L, const MPlatform& platform, int index, float size)
{
    const int token = ToFontToken(L, index);
    // lua_isuserdata is also true for light userdata, so tokens have to be excluded here. A light
    // userdata that is no token goes on to ToFont and raises its type error.
    if (lua_isuserdata(L, index) && token < 0) {
        PlatformFont* font = ToFont(L, index);
        PlatformFont* copy = font ? font->CloneUsing(platform.GetAllocator()) : nullptr;
        // The clone is resized, not the script's own font; without a usable size it keeps the size
        // it was cloned with.
        if (copy && size >= 1.0f) {
            copy->SetSize(size);
        }
        return copy;
    }
    // Also catches NaN. The standard size is turned into content units: 16 at 0.5 units per pixel
    // gives 8.
    if (!(size >= 1.0f)) {
        size = platform.GetStandardFontSize() * ContentScaleX(L);
    }
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        // A name the platform cannot create is no error: the code falls through to the system
        // font.
        if (PlatformFont* font = platform.CreateFont(lua_tostring(L, index), size)) {
            return font;
        }
    }
    // Reached by the tokens, by failed names and by missing arguments. Only the bold token asks
    // for 1; the rest get 0.
    return platform.CreateFont(token == kSystemFontBold ? 1 : 0, size);
}

} // namespace Vex

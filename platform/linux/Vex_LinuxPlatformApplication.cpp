// The application layer of the Linux platform: alerts and the activity
// indicator, popups, the status bar (none here: the mode is kept), the idle
// timer, the application properties and the deprecated notifications.
#include "Vex_LinuxPlatform.h"

#include "Vex_LinuxDialogs.h"
#include "Vex_LinuxGLContext.h"
#include "Vex_LinuxPopups.h"

#include "Vex_Lua.h"

#include "lua.h"
#include "lauxlib.h"

#include <SDL.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Vex {

namespace {

// The status bar style of a mode (1 to 5); -1 for any other mode.
int StyleForMode(int mode)
{
    // Several modes share a style, so a mode does not always read back as it was set: mode 4
    // becomes style 0, which GetStatusBarMode reports as 1, and mode 5 becomes style 2, reported
    // as 3.
    switch (mode) {
    case 1:
    case 4:
        return 0;
    case 2:
        return 1;
    case 3:
    case 5:
        return 2;
    default:
        return -1;
    }
}

// A Lua boolean, or a number (non-zero is true); false for anything else.
bool ReadBoolean(lua_State* L, int index, bool& value)
{
    // The exact type is tested, so a numeric string such as "1" is refused rather than converted.
    // On false, value is left untouched.
    if (lua_type(L, index) == LUA_TBOOLEAN) {
        value = lua_toboolean(L, index) != 0;
        return true;
    }
    if (lua_type(L, index) == LUA_TNUMBER) {
        value = lua_tonumber(L, index) != 0;
        return true;
    }
    return false;
}

} // namespace

void* LinuxPlatform::ShowNativeAlert(const char* title, const char* message, const char** buttonLabels, U32 numButtons,
                                     LuaResource* listener) const
{
    std::vector<std::string> labels;
    // A null array yields no labels whatever the count says. A null entry becomes an empty label
    // instead of being skipped, so the labels after it keep their index.
    for (U32 i = 0; i < numButtons && buttonLabels; ++i) {
        labels.push_back(buttonLabels[i] ? buttonLabels[i] : "");
    }
    return fDialogs->ShowAlert(title, message, labels, listener);
}

void LinuxPlatform::CancelNativeAlert(void* alert, S32 index) const
{
    fDialogs->CancelAlert(alert, index);
}

void LinuxPlatform::SetActivityIndicator(bool visible) const
{
    fDialogs->SetActivityIndicator(visible);
}

bool LinuxPlatform::CanShowPopup(const char* name) const
{
    return fPopups->CanShow(name);
}

bool LinuxPlatform::ShowPopup(lua_State* L, const char* name, int optionsIndex) const
{
    // An open alert is presented: nothing else can be.
    if (fDialogs->IsAlertOpen()) {
        return false;
    }
    return fPopups->Show(L, name, optionsIndex);
}

// Answers false for every name without asking fPopups, so a popup opened through ShowPopup is not
// closed from here.
bool LinuxPlatform::HidePopup(const char*) const
{
    return false;
}

void LinuxPlatform::SetStatusBarMode(int mode) const
{
    // Hiding leaves the style alone. Any other mode shows the bar again, even one without a style:
    // after modes 2, 0 and 9, GetStatusBarMode gives 2.
    if (mode == 0) {
        fStatusBarHidden = true;
        return;
    }
    fStatusBarHidden = false;
    const int style = StyleForMode(mode);
    if (style >= 0) {
        fStatusBarStyle = style;
    }
}

int LinuxPlatform::GetStatusBarMode() const
{
    if (fStatusBarHidden) {
        return 0;
    }
    return fStatusBarStyle >= 0 && fStatusBarStyle <= 2 ? fStatusBarStyle + 1 : 0;
}

void LinuxPlatform::SetIdleTimer(bool enabled) const
{
    fIdleTimer = enabled;
    // The setting is kept above in every case, so GetIdleTimer reports it even when headless. The
    // screen saver is touched only when there is a window, and follows the flag: a disabled idle
    // timer keeps the screen awake.
    if (fContext && !fContext->IsHeadless()) {
        if (enabled) {
            SDL_EnableScreenSaver();
        } else {
            SDL_DisableScreenSaver();
        }
    }
}

bool LinuxPlatform::GetIdleTimer() const
{
    return fIdleTimer;
}

bool LinuxPlatform::SetNativeProperty(lua_State* L, const char* key, int valueIndex) const
{
    if (!key) {
        return false;
    }
    bool flag = false;
    if (std::strcmp(key, "applicationIconBadgeNumber") == 0) {
        // A number that is not finite or does not fit changes nothing.
        if (!lua_isnumber(L, valueIndex)) {
            return false;
        }
        const double value = lua_tonumber(L, valueIndex);
        // The range must be checked before the cast, since converting a double that does not fit
        // is undefined. Fractions are cut toward zero, so 3.7 gives a badge of 3.
        if (!std::isfinite(value) || value < (double)INT_MIN || value > (double)INT_MAX) {
            return false;
        }
        fBadge = (long)value;
        // The field is set first, so a host that calls GetBadgeNumber from the callback sees the
        // new number. Setting the same number again also notifies.
        if (fHost.badgeChanged) {
            fHost.badgeChanged(fBadge);
        }
        return true;
    }
    // These four keys only select a stored flag. GetNativeProperty repeats the same mapping, so a
    // key added here must be added there to be readable.
    bool* target = std::strcmp(key, "applicationSupportsShakeToEdit") == 0      ? &fShakeToEdit
                   : std::strcmp(key, "networkActivityIndicatorVisible") == 0   ? &fNetworkActivityIndicator
                   : std::strcmp(key, "prefersHomeIndicatorAutoHidden") == 0    ? &fHomeIndicatorAutoHidden
                   : std::strcmp(key, "preferredScreenEdgesDeferringSystemGestures") == 0 ? &fDefersEdgeGestures
                                                                                         : nullptr;
    if (!target || !ReadBoolean(L, valueIndex, flag)) {
        return false;
    }
    *target = flag;
    return true;
}

int LinuxPlatform::GetNativeProperty(lua_State* L, const char* key) const
{
    // The result is the number of values pushed: 0, with the stack unchanged, for a null or
    // unknown key.
    if (!key) {
        return 0;
    }
    if (std::strcmp(key, "applicationIconBadgeNumber") == 0) {
        lua_pushinteger(L, (lua_Integer)fBadge);
        return 1;
    }
    const bool* value = std::strcmp(key, "applicationSupportsShakeToEdit") == 0      ? &fShakeToEdit
                        : std::strcmp(key, "networkActivityIndicatorVisible") == 0   ? &fNetworkActivityIndicator
                        : std::strcmp(key, "prefersHomeIndicatorAutoHidden") == 0    ? &fHomeIndicatorAutoHidden
                        : std::strcmp(key, "preferredScreenEdgesDeferringSystemGestures") == 0 ? &fDefersEdgeGestures
                                                                                              : nullptr;
    if (!value) {
        return 0;
    }
    lua_pushboolean(L, *value);
    return 1;
}

// Forwards the call to the Lua plugin's own scheduleNotification and returns the address of the
// userdata it gives back, or null when the module is not a table or its function fails.
void* LinuxPlatform::ScheduleNotification(lua_State* L, int index) const
{
    const int top = lua_gettop(L);
    lua_getglobal(L, "require");
    lua_pushstring(L, "plugin.notifications");
    if (lua_pcall(L, 1, 1, 0) != 0) {
        // luaL_error does not return, so the stack is restored before it and the return after it
        // is never reached.
        lua_settop(L, top);
        luaL_error(L, "system.scheduleNotification: Notifications plugin not found, you need to include the plugin "
                      "in your build.settings file.  This function has been deprecated.");
        return nullptr;
    }
    void* result = nullptr;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "scheduleNotification");
        // Copies the caller's arguments above the function. With index 1 and top 2, two values are
        // copied and top - index + 1 passes 2 to the call.
        for (int i = index; i <= top; ++i) {
            lua_pushvalue(L, i);
        }
        if (lua_pcall(L, top - index + 1, 1, 0) == 0) {
            if (!Lua::TestUserdata(L, -1, "notification")) {
                luaL_argerror(L, index, "scheduleNotification did not return a notification");
            }
            result = Lua::ToUserdata(L, -1);
        }
    }
    // Drops the module, the result or any error message, leaving the caller's stack as it was.
    lua_settop(L, top);
    return result;
}

void LinuxPlatform::ReleaseNotification(void*) const {}

// Only a null handle has an effect; any other is ignored.
void LinuxPlatform::CancelNotification(void* notification) const
{
    // There are no local notifications here; cancelling them all clears the badge.
    if (!notification) {
        fBadge = 0;
        if (fHost.badgeChanged) {
            fHost.badgeChanged(fBadge);
        }
    }
}

} // namespace Vex

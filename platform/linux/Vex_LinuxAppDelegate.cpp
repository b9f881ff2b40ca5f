/*
 * Connects plug-in application delegates to the app on Linux. ReadPropertyList takes delegate
 * names, URL schemes and orientations from a Lua settings file, and the constructor turns the
 * names into delegate records through a resolver such as PluginResolver's. The remaining methods
 * walk those records in list order and call only the functions a record provides. Launch, URL and
 * orientation messages have methods of their own, Forward carries others by name, and
 * PushLaunchArgs lets delegates add entries to the launch argument table.
 */
#include "Vex_LinuxAppDelegate.h"

#include "Vex_Runtime.h"

#include "lua.h"
#include "lauxlib.h"

#include <cstring>

#include <dlfcn.h>
#include <sys/stat.h>

namespace Vex {

namespace {

// Appends the strings of the array at index to out and skips other values, numbers included.
// Appending lets the schemes of several URL types gather in one list.
void ReadStrings(lua_State* L, int index, std::vector<std::string>& out)
{
    const int n = (int)lua_objlen(L, index);
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        if (lua_type(L, -1) == LUA_TSTRING) {
            out.push_back(lua_tostring(L, -1));
        }
        lua_pop(L, 1);
    }
}

// The name with every "." made "_", as plug-in entry points and frameworks are named.
std::string Underscored(std::string name)
{
    for (char& c : name) {
        if (c == '.') {
            c = '_';
        }
    }
    return name;
}

} // namespace

bool LinuxAppDelegate::ReadPropertyList(const std::string& path, PropertyList& list, std::string& error)
{
    struct stat info;
    // A file that cannot be found is no error: the list stays as it was and the result is true.
    if (stat(path.c_str(), &info) != 0) {
        return true;
    }
    // A separate state keeps the settings file's globals away from the app. No libraries are
    // opened in it, so the file can assign tables but a call such as print() fails.
    lua_State* L = luaL_newstate();
    if (!L) {
        error = "not enough memory";
        return false;
    }
    bool ok = true;
    if (luaL_loadfile(L, path.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        // The message is copied here because lua_close frees the Lua string.
        error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "the file does not run";
        ok = false;
    } else {
        // A file that runs but has no settings.plist table also counts as success and adds
        // nothing.
        lua_getglobal(L, "settings");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "plist");
            if (lua_istable(L, -1)) {
                ReadPropertyList(L, lua_gettop(L), list);
            }
        }
    }
    lua_close(L);
    return ok;
}

// Reads three independent keys. Resetting the stack to top after each one drops whatever was
// found, table or not, so the next key starts from the same stack.
void LinuxAppDelegate::ReadPropertyList(lua_State* L, int index, PropertyList& list)
{
    const int top = lua_gettop(L);
    lua_getfield(L, index, "TavrinDelegates");
    if (lua_istable(L, -1)) {
        ReadStrings(L, lua_gettop(L), list.delegates);
    }
    lua_settop(L, top);
    lua_getfield(L, index, "CFBundleURLTypes");
    if (lua_istable(L, -1)) {
        const int types = lua_gettop(L);
        const int n = (int)lua_objlen(L, types);
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, types, i);
            if (lua_istable(L, -1)) {
                lua_getfield(L, -1, "CFBundleURLSchemes");
                if (lua_istable(L, -1)) {
                    ReadStrings(L, lua_gettop(L), list.urlSchemes);
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    lua_getfield(L, index, "TavrinViewSupportedInterfaceOrientations");
    if (lua_istable(L, -1)) {
        // Set even for an empty table; SupportedInterfaceOrientations therefore checks the list's
        // length as well.
        list.hasOrientations = true;
        ReadStrings(L, lua_gettop(L), list.orientations);
    }
    lua_settop(L, top);
}

LinuxAppDelegate::Resolver LinuxAppDelegate::PluginResolver(const std::string& frameworksDir)
{
    // Captures the directory by value, since the resolver can outlive the argument.
    return [frameworksDir](const std::string& name) -> const TavrinAppDelegate* {
        const std::string base = Underscored(name);
        const std::string symbol = "TavrinAppDelegate_" + base;
        // Looks among the symbols already loaded into the process first, so a delegate linked into
        // the app needs no framework file. For "plugin.foo" the symbol is
        // TavrinAppDelegate_plugin_foo, and the file tried next is
        // Tavrin_plugin_foo.framework/Tavrin_plugin_foo in the directory.
        void* entry = dlsym(RTLD_DEFAULT, symbol.c_str());
        if (!entry && !frameworksDir.empty()) {
            const std::string binary = frameworksDir + "/Tavrin_" + base + ".framework/Tavrin_" + base;
            // Kept loaded: the record lives as long as the process. Bound
            // now, as require binds it: a missing symbol fails the load.
            if (void* handle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
                entry = dlsym(handle, symbol.c_str());
                // Only gives back the handle: RTLD_NODELETE keeps the library mapped, so entry can
                // still be called below.
                dlclose(handle);
            }
        }
        return entry ? reinterpret_cast<TavrinAppDelegateEntry>(entry)() : nullptr;
    };
}

LinuxAppDelegate::LinuxAppDelegate(const PropertyList& list, const Resolver& resolve) : fList(list)
{
    // Names that do not resolve are dropped and the others keep their order, which decides who has
    // the last word in the methods below. An empty resolver gives no delegates.
    for (const std::string& name : list.delegates) {
        if (const TavrinAppDelegate* delegate = resolve ? resolve(name) : nullptr) {
            fDelegates.push_back(delegate);
        }
    }
}

// Each orientation has its own bit, from 2 for portrait to 16 for landscape left, so masks can be
// joined with |. Any unrecognized name counts as portrait.
int LinuxAppDelegate::OrientationMaskForName(const std::string& name)
{
    if (name == "UIInterfaceOrientationPortraitUpsideDown") {
        return 1 << 2;
    }
    if (name == "UIInterfaceOrientationLandscapeRight") {
        return 1 << 3;
    }
    if (name == "UIInterfaceOrientationLandscapeLeft") {
        return 1 << 4;
    }
    return 1 << 1;
}

bool LinuxAppDelegate::HandlesURL(const char* url) const
{
    if (!url) {
        return false;
    }
    for (const std::string& scheme : fList.urlSchemes) {
        if (std::strncmp(url, scheme.c_str(), scheme.size()) == 0) {
            return true;
        }
    }
    return false;
}

// The result comes from the scheme list alone. Delegates are told of the launch whether or not the
// URL matches, and url may be null.
bool LinuxAppDelegate::DidFinishLaunching(const char* url)
{
    const bool handled = HandlesURL(url);
    for (const TavrinAppDelegate* d : fDelegates) {
        if (d->didFinishLaunching) {
            d->didFinishLaunching(d->delegate, url);
        }
    }
    return handled;
}

bool LinuxAppDelegate::OpenURL(const char* url)
{
    for (const TavrinAppDelegate* d : fDelegates) {
        if (d->openURL) {
            d->openURL(d->delegate, url);
        }
    }
    return false;
}

int LinuxAppDelegate::SupportedInterfaceOrientations()
{
    int mask = 0;
    for (const std::string& name : fList.orientations) {
        mask |= OrientationMaskForName(name);
    }
    if (!fList.hasOrientations || fList.orientations.empty()) {
        // 30 is 2 + 4 + 8 + 16, the four bits of OrientationMaskForName: with no orientations
        // listed, all are supported.
        mask = 30;
    }
    for (const TavrinAppDelegate* d : fDelegates) {
        if (d->supportedInterfaceOrientations) {
            // Each delegate receives the mask its predecessor returned, so the last one that
            // answers decides.
            mask = d->supportedInterfaceOrientations(d->delegate, mask);
        }
    }
    return mask;
}

void LinuxAppDelegate::PushLaunchArgs(Runtime& runtime, const char* url)
{
    lua_State* L = runtime.L();
    // The table is made only for something to put in it.
    bool contributes = url != nullptr;
    for (const TavrinAppDelegate* d : fDelegates) {
        contributes = contributes || (d->pushLaunchArgKey && d->pushLaunchArgValue);
    }
    if (!L || !contributes) {
        return;
    }
    const int top = lua_gettop(L);
    // The table is filled only if the runtime really pushed one; the stack is restored in either
    // case.
    if (runtime.PushLaunchArgs(true) > 0 && lua_istable(L, -1)) {
        PushLaunchArgs(L, lua_gettop(L), url);
    }
    lua_settop(L, top);
}

void LinuxAppDelegate::PushLaunchArgs(lua_State* L, int table, const char* url)
{
    if (url) {
        lua_pushstring(L, url);
        lua_setfield(L, table, "url");
    }
    // Runs after "url" is set, so a delegate that returns the key "url" replaces it, and a later
    // delegate replaces an earlier one's entry of the same name.
    for (const TavrinAppDelegate* d : fDelegates) {
        if (!d->pushLaunchArgKey || !d->pushLaunchArgValue) {
            continue;
        }
        const int top = lua_gettop(L);
        const int n = d->pushLaunchArgKey(d->delegate, L);
        // The returned count is checked against the actual stack, and the key must be a true
        // string; otherwise the delegate is passed over.
        if (n > 0 && lua_gettop(L) > top && lua_type(L, -1) == LUA_TSTRING) {
            const int key = lua_gettop(L);
            const int m = d->pushLaunchArgValue(d->delegate, L, url);
            if (m > 0 && lua_gettop(L) > key) {
                // Copies the pair to the top in the order lua_settable expects. With the key at 5
                // and the value at 6, the key's copy lands at 7 and -2 then means 6, the value.
                lua_pushvalue(L, key);
                lua_pushvalue(L, -2);
                lua_settable(L, table);
            }
        }
        // Drops the key, the value and anything else the delegate left, so the next one starts
        // from the same stack.
        lua_settop(L, top);
    }
}

// Answers are cached by message, which works because the constructor settles the delegates and the
// result depends only on which functions they provide.
bool LinuxAppDelegate::RespondsTo(const std::string& message)
{
    auto cached = fRespondsCache.find(message);
    if (cached != fRespondsCache.end()) {
        return cached->second;
    }
    bool responds = false;
    for (const TavrinAppDelegate* d : fDelegates) {
        // The four named messages have functions of their own. Any other name is matched to the
        // general message function, so true means that some delegate can be asked, not that it
        // will accept.
        const bool takes = message == "didFinishLaunching"               ? d->didFinishLaunching != nullptr
                           : message == "openURL"                        ? d->openURL != nullptr
                           : message == "supportedInterfaceOrientations" ? d->supportedInterfaceOrientations != nullptr
                           : message == "pushLaunchArgs" ? (d->pushLaunchArgKey && d->pushLaunchArgValue)
                                                         : d->message != nullptr;
        responds = responds || takes;
    }
    fRespondsCache[message] = responds;
    return responds;
}

int LinuxAppDelegate::Forward(const char* message)
{
    // A message nobody takes answers 0, not whatever was left from before.
    int result = 0;
    for (const TavrinAppDelegate* d : fDelegates) {
        int answer = 0;
        // All delegates are asked, even after one accepts, and the last to accept sets the result:
        // answers 1 and then 0 give 0. The answer of a delegate that declines is ignored.
        if (d->message && d->message(d->delegate, message, &answer)) {
            result = answer;
        }
    }
    return result;
}

} // namespace Vex

// The application delegate's fan-out to native plug-ins: the plug-ins named in
// "TavrinDelegates" of the game's property-list values (the "plist" table of
// build.settings) export a TavrinAppDelegate record (TavrinAppDelegate.h), and
// every message goes to each of them, in the list's order, that takes it.
//
// What a message answers: launching answers whether the app handles the
// launch URL (a plain prefix test against the "CFBundleURLSchemes" of
// "CFBundleURLTypes"); opening a URL answers false; the supported
// orientations are the property list's mask, replaced by each delegate's
// answer in turn (the last wins); any other message answers the last answer of
// a delegate that took it, or 0 when none did.
#pragma once

#include "TavrinAppDelegate.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct lua_State;

namespace Vex {

class Runtime;

class LinuxAppDelegate {
public:
    // The property-list values this class reads.
    struct PropertyList {
        std::vector<std::string> delegates;     // "TavrinDelegates"
        std::vector<std::string> urlSchemes;    // "CFBundleURLTypes"[i]."CFBundleURLSchemes"
        std::vector<std::string> orientations;  // "TavrinViewSupportedInterfaceOrientations"
        bool hasOrientations = false;           // that value is an array
    };

    // Reads settings.plist from a build.settings file, run in a Lua state of
    // its own without libraries. A missing file is an empty list; false with
    // the reason when the file does not run.
    static bool ReadPropertyList(const std::string& path, PropertyList& list, std::string& error);
    // The same from the table at index (the "plist" table).
    static void ReadPropertyList(lua_State* L, int index, PropertyList& list);

    // A plug-in's record by name (null when it exports none).
    using Resolver = std::function<const TavrinAppDelegate*(const std::string& name)>;
    // TavrinAppDelegate_<name> (dots made underscores) among the program's
    // symbols, then in <frameworksDir>/Tavrin_<name>.framework/Tavrin_<name>
    // (the same underscored name), as plug-in entry points are found.
    static Resolver PluginResolver(const std::string& frameworksDir);

    // Names that resolve to nothing are skipped.
    LinuxAppDelegate(const PropertyList& list, const Resolver& resolve);

    size_t GetDelegateCount() const { return fDelegates.size(); }

    // UIInterfaceOrientation names: Portrait 2, PortraitUpsideDown 4,
    // LandscapeRight 8, LandscapeLeft 16; any other name 2.
    static int OrientationMaskForName(const std::string& name);

    bool HandlesURL(const char* url) const;
    bool DidFinishLaunching(const char* url);
    bool OpenURL(const char* url);
    int SupportedInterfaceOrientations();
    // Fills the runtime's launch arguments: "url" (when there is one), then one
    // argument from each delegate that pushes a string key and a value. The
    // table is not made when there is no URL and no delegate offers one.
    void PushLaunchArgs(Runtime& runtime, const char* url);
    void PushLaunchArgs(lua_State* L, int table, const char* url);
    // Whether any delegate takes the message; the first answer for a name is kept.
    bool RespondsTo(const std::string& message);
    // Passes the message to every delegate that takes it; 0 when none answers.
    int Forward(const char* message);

private:
    PropertyList fList;
    std::vector<const TavrinAppDelegate*> fDelegates;
    std::map<std::string, bool> fRespondsCache;
};

} // namespace Vex

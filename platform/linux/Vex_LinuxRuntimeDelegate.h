// The runtime delegate of the Linux application.
#pragma once

#include "Vex_RuntimeDelegate.h"

#include <string>

namespace Vex {

class LinuxAppDelegate;

class LinuxRuntimeDelegate : public MRuntimeDelegate {
public:
    // appId is the application's identifier (given to games without one).
    explicit LinuxRuntimeDelegate(const std::string& appId)
        : fAppId(appId), fPluginContext(nullptr), fAppDelegate(nullptr)
    {
    }

    // The context handed to native plug-ins (none by default).
    void SetPluginContext(void* context) { fPluginContext = context; }
    // The plug-in delegates that hear "willLoadMain" and "didLoadMain" (none by default).
    void SetAppDelegate(LinuxAppDelegate* delegate) { fAppDelegate = delegate; }

    void WillLoadMain(const Runtime& sender) const override;
    void DidLoadMain(const Runtime& sender) const override;

    // The plug-in context becomes the state's and native plug-ins join package.loaders: the program's own entry points,
    // then the game's Frameworks folder; the bundled modules are preloaded.
    void DidInitLuaLibraries(const Runtime& sender) const override;

    // Sets application.metadata.appId when the configuration gave no string
    // (creating both tables when missing); leaves the stack as it was.
    void DidLoadConfig(const Runtime& sender, lua_State* L) const override;

private:
    std::string fAppId;
    void* fPluginContext;
    LinuxAppDelegate* fAppDelegate;
};

} // namespace Vex

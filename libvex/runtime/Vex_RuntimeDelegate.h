// Hooks through which the embedding application takes part in the Runtime's
// life. Every hook does nothing by default. Hooks given L must leave its
// stack as they found it.
#pragma once

struct lua_State;

namespace Vex {

class Runtime;

class MRuntimeDelegate {
public:
    // After the standard and engine libraries are open, before the "init" chunk.
    virtual void DidInitLuaLibraries(const Runtime& sender) const;
    // Before the main chunk runs.
    virtual void WillLoadMain(const Runtime& sender) const;
    // After the main chunk ran and "applicationStart" was dispatched.
    virtual void DidLoadMain(const Runtime& sender) const;
    // With the configuration's content table on the top, before it is read.
    virtual void WillReadConfig(const Runtime& sender, lua_State* L) const;
    // After the configuration chunk ran without error, before "application" is read.
    virtual void DidLoadConfig(const Runtime& sender, lua_State* L) const;
    // After the display was initialised.
    virtual void DidInitializeDisplay(const Runtime& sender, lua_State* L) const;
    virtual void WillSuspend(const Runtime& sender) const;
    virtual void DidSuspend(const Runtime& sender) const;
    virtual void WillResume(const Runtime& sender) const;
    virtual void DidResume(const Runtime& sender) const;
    // First step of the Runtime's destructor, before "applicationExit".
    virtual void WillDestroy(const Runtime& sender) const;
    virtual ~MRuntimeDelegate();

    // Another name of DidInitializeDisplay.
    void DidInitDisplay(const Runtime& sender, lua_State* L) const { DidInitializeDisplay(sender, L); }
};

} // namespace Vex

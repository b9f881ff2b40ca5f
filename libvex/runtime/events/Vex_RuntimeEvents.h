// Events of the application as a whole: frames, life cycle, opening,
// orientation, size, window state, memory warnings and notifications. All go
// to the global Runtime object.
#pragma once

#include "Vex_Event.h"

namespace Vex {

// "enterFrame": "frame" (the Runtime's frame count) and "time" (elapsed ms).
class EnterFrameEvent : public LuaEvent {
public:
    static const char kName[];
    // The process-wide instance, made on first use.
    static const EnterFrameEvent& Constant();

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
};

// "lateUpdate", right after "enterFrame", with the same fields.
class LateUpdateEvent : public LuaEvent {
public:
    static const char kName[];
    static const LateUpdateEvent& Constant();

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
};

// "system" with "type": one of the application life-cycle types.
class SystemEvent : public LuaEvent {
public:
    enum Type {
        kOnAppExit = 0,
        kOnAppStart,
        kOnAppSuspend,
        kOnAppResume,
        kOnAppOpen,
        kNumTypes
    };
    static const char kName[];
    // "applicationExit" ... "applicationOpen"; null for other values.
    static const char* StringForType(int type);

    explicit SystemEvent(Type type) : fType((U8)type) {}

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
    U8 GetType() const { return fType; }

private:
    U8 fType;
};

// "_internalSystem": the engine's own Lua code hears about the life cycle.
class InternalSystemEvent : public LuaEvent {
public:
    static const char kName[];

    explicit InternalSystemEvent(SystemEvent::Type type) : fType((U8)type) {}

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    U8 fType;
};

// "system" of type "applicationOpen" with "url", "commandLineArgs" (always) and
// "commandLineDir".
class SystemOpenEvent : public LuaEvent {
public:
    explicit SystemOpenEvent(const char* url)
        : fType(SystemEvent::kOnAppOpen), fUrl(url), fCommandLineDir(nullptr), fCommandLineArgs(nullptr),
          fCommandLineArgCount(0)
    {
    }

    void SetCommandLineArgs(const char** args, S32 count)
    {
        fCommandLineArgs = args;
        fCommandLineArgCount = count;
    }
    void SetCommandLineDir(const char* directory) { fCommandLineDir = directory; }

    const char* Name() const override { return SystemEvent::kName; }
    int Push(lua_State* L) const override;

private:
    U8 fType;
    const char* fUrl;
    const char* fCommandLineDir;
    const char** fCommandLineArgs;
    S32 fCommandLineArgCount;
};

// "orientation": "type" (name of the new orientation) and "delta" (degrees).
class OrientationEvent : public LuaEvent {
public:
    static const char kName[];

    OrientationEvent(int type, int previousType) : fType((U8)type), fPreviousType((U8)previousType) {}

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    U8 fType;
    U8 fPreviousType;
};

// "resize": no fields.
class ResizeEvent : public LuaEvent {
public:
    static const char kName[];
    const char* Name() const override { return kName; }
};

// "memoryWarning": no fields.
class MemoryWarningEvent : public LuaEvent {
public:
    static const char kName[];
    const char* Name() const override { return kName; }
};

// "windowState": "phase" is "foreground" or "background".
class WindowStateEvent : public LuaEvent {
public:
    static const char kName[];

    explicit WindowStateEvent(bool isForeground) : fIsForeground(isForeground) {}

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    U8 fIsForeground;
};

// "notification": "type" and "applicationState".
class NotificationEvent : public LuaEvent {
public:
    enum Type { kLocal = 0, kRemote, kRemoteRegistration };
    enum ApplicationState { kBackground = 0, kActive, kInactive };
    static const char kName[];

    NotificationEvent(int type, int applicationState) : fType((U8)type), fApplicationState((U8)applicationState) {}

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    U8 fType;
    U8 fApplicationState;
};

} // namespace Vex

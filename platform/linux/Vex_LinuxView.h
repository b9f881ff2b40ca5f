// The Linux application: owns the GL context, the platform, the runtime
// delegate and the Runtime; loads the game, runs the frame loop (real time,
// or back to back with a fixed clock step), delivers window and scripted
// events, and shuts everything down in order.
#pragma once

#include "Vex_LinuxEventScript.h"
#include "Vex_LinuxSystemResourceManager.h"
#include "Vex_Runtime.h"

#include <memory>

#include <string>
#include <utility>
#include <vector>

union SDL_Event;

namespace Vex {

class LinuxAppDelegate;
class LinuxAudioFile;
class LinuxControllerListener;
class LinuxGLContext;
class LinuxInput;
class LinuxPlatform;
class LinuxRuntimeDelegate;
class LinuxVirtualControllers;

// A clock that moves only when told: one frame interval per frame.
class LinuxFixedStepClock : public MRuntimeClock {
public:
    LinuxFixedStepClock() : fNow(0) {}
    U64 GetAbsoluteTime() const override { return fNow; }
    void AdvanceMilliseconds(U32 ms) { fNow += (U64)ms * 1000000u; }

private:
    U64 fNow;
};

class LinuxView {
public:
    struct Options {
        std::string gameDir;      // absolute path of the game folder
        std::string dataDir;      // root of documents, temporary, caches, support
        std::string appId;
        bool headless = false;
        int width = 320;
        int height = 480;
        // --size given: a window keeps it; else it takes the game's content
        // size (times scale) once the game is loaded.
        bool sizeGiven = false;
        float scale = 1.0f;       // device pixels per point
        long frames = -1;         // frame intervals to run; -1 for no limit
        bool fixedStep = false;
        // --render-thread: frames are executed and presented on a second
        // thread while the next one is prepared.
        bool renderThread = true;
        bool loadFromFileSystem = false;  // config.lua / main.lua instead of the archive
        const LinuxEventScript* events = nullptr;
        std::string screenshotPath;  // PNG of the last frame, written after the loop
        // --launch-arg KEY=VALUE, in order; "orientation", "contentWidth" and
        // "contentHeight" also choose how the game loads.
        std::vector<std::pair<std::string, std::string>> launchArgs;
        std::string openURL;  // --open-url: the URL the application is launched with
        std::string storeFile;  // --store: the sandbox store's products file
        std::string photosDir;  // --photos: the photo library's folder
        // --camera, --front-camera: what the back and front cameras open
        // (empty: no camera).
        std::string backCamera;
        std::string frontCamera;
        // At the end, the game still stops in order (its "applicationExit",
        // finalizers, sound and files closed), but the window, the GL context
        // and the driver's threads are left to the process's exit, which
        // follows at once.
        bool leaveContextToExit = false;
        // --audio-out (or lockstep audio under fixedStep): where the mix goes.
        LinuxAudioFile* audioFile = nullptr;
    };

    explicit LinuxView(const Options& options);
    ~LinuxView();

    LinuxView(const LinuxView&) = delete;
    LinuxView& operator=(const LinuxView&) = delete;

    // Runs the game to its end; returns the process exit status.
    int Run();

    // Counted: only the first suspend and the matching last resume act.
    void Suspend();
    void Resume();
    // Ends the frame loop after the current frame.
    void RequestExit() { fQuit = true; }

    Runtime* GetRuntime() const { return fRuntime; }

private:
    bool Start();
    // Everything but the GL context: platform, delegates, Runtime, input.
    bool StartGame();
    void StopGame();
    // The events file's "relaunch": the game starts again in the same context.
    void Relaunch();
    void ReadLaunchParameters(Runtime::LoadParameters& parameters) const;
    // Gives a window opened without --size the game's content size times
    // --scale (scaled down to fit the desktop's work area) and shows it.
    void FitWindowToContent();
    // A new window size is a new screen for content scaling; the game gets
    // a "resize" event.
    void WindowSizeChanged();
    // The launch arguments (plug-in delegates', then the options') and the
    // "tavrinView" listener, before the main chunk runs.
    void FillLaunchArgs();
    // Prints a "tavrinView" event as one JSON line; answers nothing.
    static int ViewEventListener(lua_State* L);
    // An event from the host application: dispatched to Runtime, answer printed.
    void SendHostEvent(const LinuxScriptedEvent& event);
    void OpenURL(const std::string& url);
    void Loop();
    void Terminate();
    // Handles what SDL has queued: controller events, and window events when
    // there is a window.
    void PumpEvents();
    void HandleWindowEvent(const SDL_Event& event);
    void Deliver(const LinuxScriptedEvent& event);
    // A controller line: drives a virtual controller, whose events are then
    // handled at once.
    void DeliverController(const LinuxScriptedEvent& event);
    void ChangeOrientation(int orientation);
    // Suspend and Resume for the game leaving and regaining the foreground
    // (a minimised window, "suspend" and "resume" lines): the plug-in
    // delegates hear it when the game's state changes.
    void EnterBackground();
    void EnterForeground();
    // While an alert or the activity indicator shows, touches and clicks go
    // to it: a release on an alert's button answers it. True when the event
    // was taken (the game does not get it).
    bool TakenByDialogs(const LinuxScriptedEvent& event);
    bool TakenByDialogs(const SDL_Event& event);
    // A click or touch released at (x, y) pixels: answers the alert's button there.
    void ReleasedOnDialogs(double x, double y);
    // The frame's dialog work: cancelled alerts report, the script-error alert
    // suspends the runtime, and the display redraws while a dialog shows.
    void UpdateDialogs();
    void AnswerAlert(const LinuxScriptedEvent& event);
    void SetTitleBadge(long badge);
    // Writes the last frame shown to the screenshot file; false on failure.
    bool WriteScreenshot();
    // The clock that scripted delays follow: the fixed-step clock or real time (ns).
    U64 Now() const;

    Options fOptions;
    LinuxGLContext* fContext;
    LinuxPlatform* fPlatform;
    long fTick = 0;  // the frame interval being run
    U64 fLastStep = 0;  // ns the fixed-step clock moved for the last frame
    bool fAudioStarted = false;
    LinuxAppDelegate* fAppDelegate;
    // Observes "Orientation" of the system resource manager while a game runs.
    std::shared_ptr<LinuxSystemResourceManager::Observer> fOrientationObserver;
    LinuxRuntimeDelegate* fDelegate;
    Runtime* fRuntime;
    LinuxInput* fInput;
    LinuxControllerListener* fControllers;
    LinuxVirtualControllers* fVirtualControllers;
    LinuxFixedStepClock fClock;
    int fSuspendCount;
    int fOrientation;
    bool fQuit;
    // The status after a normal end (1 after the script-error alert's "OK").
    int fExitStatus;
    // Unhandled script errors of the runs so far (a relaunch starts a new one).
    unsigned long fUnhandledErrors = 0;
    bool fSuspendForError;
    bool fDialogsShown;
};

} // namespace Vex

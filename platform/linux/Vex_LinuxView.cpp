/*
 * Hosts one game in a window or headless and runs its main loop. Run calls Start, which creates
 * the GL context and then the session objects through StartGame, and Loop then takes each tick
 * through timing, network, window events, media, scripted events, input and the frame itself.
 * Relaunch replaces the session objects inside the same loop while the context stays, so code
 * after event delivery must fetch its pointers again. Pointer events are offered to the video
 * player and the dialogs first, then to native views, then to the game's input. Suspension is
 * counted, so each Suspend needs its own Resume.
 */
#include "Vex_LinuxView.h"

#include "Vex_LinuxAudio.h"
#include "Vex_LinuxAudioRecorder.h"
#include "Vex_LinuxCamera.h"
#include "Vex_LinuxControllerListener.h"
#include "Vex_LinuxAppDelegate.h"
#include "Vex_LinuxDevice.h"
#include "Vex_LinuxDialogs.h"
#include "Vex_LinuxFramePacer.h"
#include "Vex_LinuxGLContext.h"
#include "Vex_LinuxInput.h"
#include "Vex_LinuxJSON.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_LinuxPopups.h"
#include "Vex_LinuxPluginContext.h"
#include "Vex_LinuxReachability.h"
#include "Vex_LinuxRuntimeDelegate.h"
#include "Vex_LinuxScreenshot.h"
#include "Vex_LinuxTextObject.h"
#include "Vex_LinuxWebEngine.h"
#include "Vex_LinuxVideoPlayback.h"
#include "Vex_LinuxVideoPlayer.h"

#include <algorithm>
#include "Vex_LinuxSystemResourceManager.h"
#include "Vex_LinuxTimer.h"
#include "Vex_LinuxVirtualControllers.h"

#include "Vex_Console.h"
#include "Vex_DeviceOrientation.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_RenderingStream.h"
#include "Vex_RuntimeDisplay.h"
#include "Vex_RuntimeEvents.h"
#include "Vex_Time.h"
#include "Vex_URLLoader.h"

#include <SDL.h>

#include <cstdlib>
#include <ctime>

namespace Vex {

namespace {

// Services the URL loader (and the descriptors it watches) until deadline:
// transfers make progress and report while the loop would otherwise sleep.
void ServiceUntil(URLLoader& loader, U64 deadline)
{
    // One turn without waiting, so transfers progress even when the deadline has already passed.
    loader.Service(0);
    for (;;) {
        const U64 now = Vex_GetAbsoluteTime();
        if (deadline <= now) {
            return;
        }
        const U64 wait = deadline - now;
        // Rounds up to whole milliseconds: 200,000 ns waits 1 ms. Rounding down would give 0 and
        // spin until the deadline.
        loader.Service((int)((wait + 999999u) / 1000000u));
    }
}

// Device-orientation changes (the events file's orientation lines) flow while
// someone observes "Orientation": the view does while a game runs.
class OrientationService : public LinuxSystemResourceManager::Service {
public:
    void Start() override { fGenerating = true; }
    void Stop() override { fGenerating = false; }
    bool IsGenerating() const { return fGenerating; }

private:
    bool fGenerating = false;
};

OrientationService& SharedOrientationService()
{
    static OrientationService service;
    // Registered on every call, always with the same static object. StartGame calls this before it
    // adds its observer, so the service is there to be started.
    LinuxSystemResourceManager::SharedInstance().SetService("Orientation", &service);
    return service;
}

} // namespace

LinuxView::LinuxView(const Options& options)
    : fOptions(options), fContext(nullptr), fPlatform(nullptr), fAppDelegate(nullptr), fDelegate(nullptr), fRuntime(nullptr),
      fInput(nullptr), fControllers(nullptr), fVirtualControllers(nullptr), fSuspendCount(0), fOrientation(DeviceOrientation::kPortrait), fQuit(false),
      fExitStatus(0), fSuspendForError(false), fDialogsShown(false)
{
}

LinuxView::~LinuxView()
{
    Terminate();
}

bool LinuxView::Start()
{
    std::string error;
    if (fOptions.headless) {
        fContext = LinuxGLContext::CreateHeadless(fOptions.width, fOptions.height, error);
    } else {
        const std::string title = "playshell - " + fOptions.appId;
        fContext = LinuxGLContext::CreateWindowed(fOptions.width, fOptions.height, title.c_str(), error,
                                                  !fOptions.sizeGiven);
    }
    if (!fContext) {
        Vex_Printf("ERROR: %s", error.c_str());
        return false;
    }

    // WriteScreenshot reads the last frame after the loop, so the context is told to keep it only
    // when a screenshot is wanted.
    fContext->SetKeepsLastFrame(!fOptions.screenshotPath.empty());
    fContext->SetAllowsRenderWorker(fOptions.renderThread);
    LinuxAudioSessionManager::Install();
    return StartGame();
}

// Builds everything that belongs to one session, for the first start and for each relaunch. After
// a false return the objects made so far stay in their members until StopGame deletes them.
bool LinuxView::StartGame()
{
    fPlatform = new LinuxPlatform(fContext, fOptions.gameDir, fOptions.dataDir);
    fPlatform->SetPointScale(fOptions.scale);
    fPlatform->SetStoreFile(fOptions.storeFile);
    // The callback tells whether the events file still has a pick after the current tick.
    fPlatform->SetPhotoLibrary(fOptions.photosDir, [this]() {
        return fOptions.events && fOptions.events->HasKindAfter(LinuxScriptedEvent::kPick, fTick);
    });
    fPlatform->GetCameras().SetInputs(fOptions.backCamera, fOptions.frontCamera);
    fPlatform->GetCameras().SetClock([this]() { return Now(); });
    fPlatform->GetLinuxDevice().Probe();
    LinuxPlatform::Host host;
    host.requestExit = [this]() { RequestExit(); };
    // Only a note: the callback may come while Lua is running, and Loop suspends once the tick is
    // done.
    host.scriptErrorAlertShown = [this]() { fSuspendForError = true; };
    host.badgeChanged = [this](long badge) { SetTitleBadge(badge); };
    fPlatform->SetHost(host);
    fPlatform->GetDialogs().SetScriptErrorHandler([this](const std::string& message) {
        Vex_Printf("Mirelle Runtime Error: %s", message.c_str());
        // The run then ends with status 1 even when the game shuts down in good order.
        fExitStatus = 1;
        RequestExit();
    });
    LinuxAppDelegate::PropertyList plist;
    std::string settingsError;
    if (!LinuxAppDelegate::ReadPropertyList(fOptions.gameDir + "/build.settings", plist, settingsError)) {
        // Bad settings do not stop the start; the delegate gets whatever the list holds.
        Vex_Printf("WARNING: build.settings: %s", settingsError.c_str());
    }
    fAppDelegate = new LinuxAppDelegate(plist, LinuxAppDelegate::PluginResolver(fOptions.gameDir + "/Frameworks"));
    const char* url = fOptions.openURL.empty() ? nullptr : fOptions.openURL.c_str();
    fAppDelegate->DidFinishLaunching(url);
    SharedOrientationService();
    fOrientationObserver = std::make_shared<LinuxSystemResourceManager::Observer>();
    // ChangeOrientation ignores changes while the service is not generating, which depends on
    // somebody observing it.
    LinuxSystemResourceManager::SharedInstance().AddObserver(fOrientationObserver, "Orientation");
    fDelegate = new LinuxRuntimeDelegate(fOptions.appId);
    fDelegate->SetPluginContext(fPlatform->GetPluginContext());
    fDelegate->SetAppDelegate(fAppDelegate);
    fRuntime = new Runtime(*fPlatform);
    if (!fRuntime->IsValid()) {
        return false;
    }
    // Installed before the application loads, so that its first time readings already come from
    // the stepped clock.
    if (fOptions.fixedStep) {
        fRuntime->SetClock(&fClock);
    }
    // Only the first start sets the origin. A relaunch goes on in the same recording, so its times
    // must not jump back.
    if (!fAudioStarted) {
        // Time 0 of the mix written and of the recorders' input file.
        if (fOptions.audioFile) {
            fOptions.audioFile->SetOrigin(Now());
        }
        LinuxAudioRecorder::SetInputOrigin(Now());
    }
    fRuntime->SetDelegate(fDelegate);
    fRuntime->SetProperty(Runtime::kKeepLoaders | Runtime::kPlatformReserved1000, false);
    fRuntime->SetProperty(Runtime::kLoadFromFileSystem, fOptions.loadFromFileSystem);

    Runtime::LoadParameters parameters;
    parameters.launchFlags = Runtime::kLaunchRunShell;
    ReadLaunchParameters(parameters);
    fOrientation = parameters.orientation;
    fPlatform->GetLinuxDevice().SetInterfaceOrientation(fOrientation);
    if (fRuntime->LoadApplication(parameters) != 0) {
        Vex_Printf("ERROR: the application in %s could not be loaded", fOptions.gameDir.c_str());
        return false;
    }
    // The mix starts only once an application has loaded, and not again on a relaunch.
    if (!fAudioStarted) {
        fAudioStarted = true;
        if (fOptions.audioFile) {
            fOptions.audioFile->Start();
        }
    }
    FillLaunchArgs();
    fInput = new LinuxInput(*fRuntime, *fPlatform);
    // A headless run has no window to hand over.
    if (fContext && !fContext->IsHeadless()) {
        fInput->SetWindow(fContext->GetWindow());
    }
    // Controllers already attached become devices before the first frame,
    // without events.
    LinuxDevice& device = fPlatform->GetLinuxDevice();
    fControllers = new LinuxControllerListener(*fRuntime, device.GetLinuxInputDeviceManager(), device);
    fControllers->Start();
    FitWindowToContent();
    fRuntime->BeginRunLoop();
    fAppDelegate->Forward("applicationDidBecomeActive");
    return true;
}

void LinuxView::FitWindowToContent()
{
    SDL_Window* window = fContext->GetWindow();
    // Only a window that is still hidden is fitted, so one already on screen keeps its size
    // through a relaunch.
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) == 0) {
        return;
    }
    // Adaptive content (and a game without a content size) takes the window's
    // size in points: the default screen of 320 x 480 points.
    Display& display = fRuntime->GetDisplay();
    const int mode = display.GetScaleMode();
    // Content that starts in a landscape orientation keeps the default window
    // too: a new size goes through the window-size path, which does not
    // scale landscape content in an upright surface as the start does.
    const bool content = mode != RenderingStream::kScaleAdaptive && mode != RenderingStream::kScaleNone &&
                         !RenderingStream::IsLandscape(display.GetContentOrientation());
    // Points times the scale: 320 x 480 at scale 2 asks for 640 x 960.
    double width = (content ? display.GetContentWidth() : 320) * (double)fOptions.scale;
    double height = (content ? display.GetContentHeight() : 480) * (double)fOptions.scale;
    SDL_Rect area;
    const int screen = SDL_GetWindowDisplayIndex(window);
    if (width > 0 && height > 0 && screen >= 0 && SDL_GetDisplayUsableBounds(screen, &area) == 0 && area.w > 0 &&
        area.h > 0) {
        // Shrinks but does not enlarge: 640 x 960 in a usable area of 1920 x 900 gives 0.9375, so
        // 600 x 900.
        const double fit = std::min(1.0, std::min(area.w / width, area.h / height));
        width *= fit;
        height *= fit;
    }
    if (width >= 1 && height >= 1) {
        SDL_SetWindowSize(window, (int)width, (int)height);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_ShowWindow(window);
    // The window system may have granted another size. The display is brought up to date here
    // without a resize event, because the run loop has not begun.
    if (display.HasWindowSizeChanged()) {
        display.WindowSizeChanged();
    }
}

void LinuxView::WindowSizeChanged()
{
    Display& display = fRuntime->GetDisplay();
    // A report that changes nothing for the display sends no event to the game.
    if (!display.HasWindowSizeChanged()) {
        return;
    }
    display.WindowSizeChanged();
    ResizeEvent event;
    fRuntime->DispatchEvent(event);
}

void LinuxView::StopGame()
{
    // The delegate hears of the end while the runtime still exists.
    if (fAppDelegate && fRuntime) {
        fAppDelegate->Forward("applicationWillTerminate");
    }
    if (fOrientationObserver) {
        LinuxSystemResourceManager::SharedInstance().RemoveObserver(fOrientationObserver.get(), "Orientation");
        fOrientationObserver.reset();
    }
    // Deleted in reverse order of use: the controllers and the input refer to the runtime, and the
    // runtime to its delegate and platform. Clearing each pointer lets StopGame run again or after
    // a start that failed halfway.
    delete fVirtualControllers;
    fVirtualControllers = nullptr;
    delete fControllers;
    fControllers = nullptr;
    delete fInput;
    fInput = nullptr;
    delete fRuntime;
    fRuntime = nullptr;
    delete fDelegate;
    fDelegate = nullptr;
    delete fAppDelegate;
    fAppDelegate = nullptr;
    if (fPlatform) {
        // Added up before the platform goes, so errors from before a relaunch still count in Run.
        fUnhandledErrors += (unsigned long)fPlatform->GetUnhandledErrorCount();
    }
    delete fPlatform;
    fPlatform = nullptr;
    // Leftover counts or flags would leave the next session suspended or redrawing for no reason.
    fSuspendCount = 0;
    fSuspendForError = false;
    fDialogsShown = false;
}

void LinuxView::Relaunch()
{
    Vex_Printf("Relaunching %s", fOptions.appId.c_str());
    StopGame();
    if (!StartGame()) {
        fExitStatus = 1;
        // The loop must not go on with a session that is only half built.
        RequestExit();
    }
}

namespace {

// A launch argument's value: a number when the whole text is one.
void PushLaunchValue(lua_State* L, const std::string& text)
{
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The end pointer must reach the end of the text: "12" becomes a number, while "12px" and an
    // empty text stay strings.
    if (!text.empty() && end && *end == '\0') {
        lua_pushnumber(L, number);
    } else {
        lua_pushlstring(L, text.data(), text.size());
    }
}

} // namespace

void LinuxView::ReadLaunchParameters(Runtime::LoadParameters& parameters) const
{
    // Portrait holds unless an argument says otherwise; when a name is repeated, the last one
    // counts.
    parameters.orientation = DeviceOrientation::kPortrait;
    double width = 0, height = 0;
    bool hasWidth = false, hasHeight = false;
    for (const auto& arg : fOptions.launchArgs) {
        char* end = nullptr;
        if (arg.first == "orientation") {
            parameters.orientation = DeviceOrientation::GetTypeForString(arg.second.c_str());
        } else if (arg.first == "contentWidth") {
            width = std::strtod(arg.second.c_str(), &end);
            hasWidth = !arg.second.empty() && end && *end == '\0';
        } else if (arg.first == "contentHeight") {
            height = std::strtod(arg.second.c_str(), &end);
            hasHeight = !arg.second.empty() && end && *end == '\0';
        }
    }
    // Both numbers above 0, or neither counts.
    if (hasWidth && hasHeight && width > 0 && height > 0 && width < 1e6 && height < 1e6) {
        // Fractions are cut off, so 320.9 becomes 320. The upper limit keeps the conversion within
        // the range of int.
        parameters.contentWidth = (int)width;
        parameters.contentHeight = (int)height;
    }
}

void LinuxView::FillLaunchArgs()
{
    lua_State* L = fRuntime->L();
    const char* url = fOptions.openURL.empty() ? nullptr : fOptions.openURL.c_str();
    fAppDelegate->PushLaunchArgs(*fRuntime, url);
    if (!fOptions.launchArgs.empty()) {
        const int top = lua_gettop(L);
        // The call may push nothing or something that is not a table; restoring top afterwards
        // covers every case.
        if (fRuntime->PushLaunchArgs(true) > 0 && lua_istable(L, -1)) {
            for (const auto& arg : fOptions.launchArgs) {
                PushLaunchValue(L, arg.second);
                // Takes the value off the stack, so the table is on top again for the next
                // argument.
                lua_setfield(L, -2, arg.first.c_str());
            }
        }
        lua_settop(L, top);
    }
    // Needed for each session, since a new runtime comes with a new Lua state.
    Lua::AddViewEventListener(L, ViewEventListener, this);
}

int LinuxView::ViewEventListener(lua_State* L)
{
    if (lua_istable(L, 1)) {
        Vex_Printf("tavrinView: %s", LinuxLuaToJSON(L, 1).c_str());
    }
    return 0;
}

void LinuxView::SendHostEvent(const LinuxScriptedEvent& event)
{
    lua_State* L = fRuntime->L();
    const int top = lua_gettop(L);
    {
        // The inner block ends the guard before the stack is restored.
        RuntimeGuard guard(*fRuntime);
        lua_newtable(L);
        for (const std::string& pair : event.flags) {
            // For "score=10" the position is 5, which gives the field score and the number 10.
            const size_t equals = pair.find('=');
            PushLaunchValue(L, pair.substr(equals + 1));
            lua_setfield(L, -2, pair.substr(0, equals).c_str());
        }
        // Set after the flags, so a flag called name cannot replace the event's own name.
        lua_pushstring(L, event.keyName.c_str());
        lua_setfield(L, -2, "name");
        // Asks for one result, which is then on top of the stack and read at -1.
        Lua::DispatchRuntimeEvent(L, 1);
        if (lua_toboolean(L, -1)) {
            Vex_Printf("Host event %s answered %s", event.keyName.c_str(), LinuxLuaToJSON(L, -1).c_str());
        } else {
            Vex_Printf("Host event %s answered nothing", event.keyName.c_str());
        }
    }
    lua_settop(L, top);
}

void LinuxView::OpenURL(const std::string& url)
{
    // The delegate has the first say; the game gets a system event only when it declines.
    if (fAppDelegate->OpenURL(url.c_str())) {
        return;
    }
    SystemOpenEvent event(url.c_str());
    fRuntime->DispatchEvent(event);
}

int LinuxView::Run()
{
    // Installed before Start, so a stop signal during loading is noticed too.
    Lua::InstallStopSignals();
    const bool started = Start();
    bool written = true;
    if (started) {
        Loop();
        if (fOptions.audioFile) {
            // The last frame's share of the mix too.
            fOptions.audioFile->Finish(Now() + fLastStep);
        }
        if (!fOptions.screenshotPath.empty()) {
            // Has to happen before Terminate, which gives up the context the pixels come from.
            written = WriteScreenshot();
        }
    }
    // A stop request still pending is withdrawn before teardown, which forwards
    // applicationWillTerminate.
    if (fRuntime) {
        Lua::CancelInterrupt(fRuntime->VMContext().L());
    }
    // StopGame, called from here, adds the platform's error count to fUnhandledErrors, so the test
    // of that count must come later.
    Terminate();
    // A shell reads 128 + N as "ended by signal N".
    if (const int signal = Lua::StopSignal()) {
        // An interrupt, signal 2, ends the process with 130.
        return 128 + signal;
    }
    if (!started || !written) {
        return 1;
    }
    // Headless, nobody sees an alert: a script error that no "unhandledError"
    // listener handled fails the run.
    if (fOptions.headless && fExitStatus == 0 && fUnhandledErrors > 0) {
        std::fprintf(stderr, "playshell: %lu script error%s not handled: exit status 1\n", fUnhandledErrors,
                     fUnhandledErrors == 1 ? "" : "s");
        return 1;
    }
    return fExitStatus;
}

void LinuxView::Loop()
{
    LinuxFramePacer pacer;
    pacer.Start(Vex_GetAbsoluteTime(), fRuntime->GetFPS());
    // Ticks count from 1 and stop short of the limit: 60 frames give ticks 1 to 59. A negative
    // limit runs until something quits.
    for (long tick = 1; !fQuit && (fOptions.frames < 0 || tick < fOptions.frames); ++tick) {
        fTick = tick;
        // The network keeps loading (and reporting) also while suspended.
        if (fOptions.fixedStep) {
            LinuxTimer* timer = fPlatform->GetTimer();
            // Without a timer a tick counts as 33 ms.
            const U32 interval = timer ? timer->GetInterval() : 33;
            // The clock moves by the timer's interval whatever the real time spent, so runs repeat
            // exactly in game time.
            fClock.AdvanceMilliseconds(interval);
            // In nanoseconds: 16 ms become 16,000,000. Run uses it to finish the audio file one
            // step after the last frame.
            fLastStep = U64(interval) * 1000000u;
            if (fOptions.audioFile) {
                // The mix up to this frame: what it plays starts at its time.
                fOptions.audioFile->Advance(fClock.GetAbsoluteTime());
            }
            fPlatform->GetURLLoader().Service(0);
        } else {
            // Real time: frames at exactly the frame rate on average (the
            // timer's whole milliseconds would run 60 fps at 62.5).
            const U64 now = Vex_GetAbsoluteTime();
            // The game can change its frame rate, and a relaunch can bring another one; the pacer
            // then starts afresh from now.
            if (pacer.GetFPS() != fRuntime->GetFPS()) {
                pacer.Start(now, fRuntime->GetFPS());
            }
            ServiceUntil(fPlatform->GetURLLoader(), pacer.Next(now));
        }
        fPlatform->GetReachabilityNotifier()->Poll();

        PumpEvents();
        UpdateDialogs();
        LinuxWebEngine::Service();
        LinuxTextObject::DispatchDueEvents();
        // Runs before the timer fires, so a new picture invalidates the display in time for this
        // tick's frame.
        LinuxVideoPlayback::AdvanceAll(Now());
        if (LinuxAudioSessionManager* session = LinuxAudioSessionManager::GetLinuxInstance()) {
            session->Poll(Now());
        }
        if (fOptions.events) {
            for (const LinuxScriptedEvent* event : fOptions.events->EventsAt(tick)) {
                Deliver(*event);
                // An exit or a failed relaunch drops the tick's remaining events, which may have
                // no session left to go to.
                if (fQuit) {
                    break;
                }
            }
        }
        // Null after a relaunch that failed early. Flush sends the touches still held back for a
        // multitouch call.
        if (fInput) {
            fInput->Flush();
            fInput->Update();
        }
        if (Lua::StopSignal()) {
            fQuit = true;
        }
        if (fQuit) {
            break;
        }

        // Camera frames arrive between frames; a new one is drawn.
        if (fPlatform->GetCameras().Poll()) {
            fRuntime->GetDisplay().Invalidate();
        }
        // Fetched again because a relaunch during event delivery replaces the platform along with
        // its timer.
        LinuxTimer* timer = fPlatform->GetTimer();
        if (timer && timer->IsRunning() && !fRuntime->IsSuspended()) {
            timer->Fire();
        } else if (fRuntime->IsSuspended() && fPlatform->GetDialogs().IsModal() && !fContext->IsHeadless()) {
            // The script-error alert waits over a suspended game.
            fRuntime->GetDisplay().RenderNow();
        }
        // Handled after the frame rather than in the callback that set the flag, so the runtime is
        // not suspended from within its own script error.
        if (fSuspendForError) {
            fSuspendForError = false;
            Suspend();
        }
    }
}

void LinuxView::UpdateDialogs()
{
    LinuxDialogs& dialogs = fPlatform->GetDialogs();
    dialogs.DeliverPending();
    fPlatform->GetPopups().Reap(false);
    // A dialog needs every frame drawn (the indicator turns); so does its end.
    const bool shown = dialogs.IsModal();
    // The second half gives one more frame after the last dialog has closed, which wipes it from
    // the screen.
    if (shown || fDialogsShown) {
        fRuntime->GetDisplay().Invalidate();
    }
    fDialogsShown = shown;
}

void LinuxView::AnswerAlert(const LinuxScriptedEvent& event)
{
    LinuxDialogs& dialogs = fPlatform->GetDialogs();
    // The events file counts buttons from 1 and Answer from 0, so id 1 is passed on as 0.
    if (!dialogs.IsAlertOpen()) {
        Vex_Printf("NOTE: events file, line %d: no alert is open", event.line);
    } else if (!dialogs.Answer((int)event.id - 1)) {
        Vex_Printf("NOTE: events file, line %d: the alert has no button %ld", event.line, event.id);
    }
}

void LinuxView::ReleasedOnDialogs(double x, double y)
{
    LinuxDialogs& dialogs = fPlatform->GetDialogs();
    const int button = dialogs.ButtonAt(x, y, fContext->Width(), fContext->Height());
    // A negative index means the release hit no button.
    if (button >= 0) {
        dialogs.Answer(button);
    }
}

bool LinuxView::TakenByDialogs(const LinuxScriptedEvent& event)
{
    // A showing player comes before the dialogs and takes the whole gesture, moves included.
    if ((event.kind == LinuxScriptedEvent::kTouch || event.kind == LinuxScriptedEvent::kMouse) &&
        LinuxVideoPlayer::IsAnyShowing()) {
        // Touches say "began" and "ended", the mouse "down" and "up"; any other phase counts as a
        // move.
        const bool press = event.phase == "began" || event.phase == "down";
        const bool release = event.phase == "ended" || event.phase == "up";
        LinuxVideoPlayer::TakePointer(press     ? LinuxVideoPlayer::kPress
                                      : release ? LinuxVideoPlayer::kRelease
                                                : LinuxVideoPlayer::kMove,
                                      (float)event.x, (float)event.y);
        return true;
    }
    if (!fPlatform->GetDialogs().IsModal()) {
        return false;
    }
    if (event.kind == LinuxScriptedEvent::kTouch) {
        // Buttons answer on release, but the other phases are swallowed as well, so the game does
        // not see half a gesture.
        if (event.phase == "ended") {
            ReleasedOnDialogs(event.x, event.y);
        }
        return true;
    }
    if (event.kind == LinuxScriptedEvent::kMouse) {
        if (event.phase == "up") {
            ReleasedOnDialogs(event.x, event.y);
        }
        return true;
    }
    // Keys and text are not held back here and go on to the game.
    return false;
}

bool LinuxView::TakenByDialogs(const SDL_Event& e)
{
    if (LinuxVideoPlayer::IsAnyShowing()) {
        // Without a window the size stays 1, so the divisions below have a divisor.
        int ww = 1, wh = 1;
        if (fContext->GetWindow()) {
            SDL_GetWindowSize(fContext->GetWindow(), &ww, &wh);
        }
        // Mouse positions are in window units and the player works in surface pixels: a window 800
        // wide over a surface of 1600 gives a factor of 2.
        const float sx = (float)fContext->Width() / std::max(1, ww);
        const float sy = (float)fContext->Height() / std::max(1, wh);
        switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also makes mouse events out of touches. Those are skipped here, since the finger
            // event already reports the same press.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                LinuxVideoPlayer::TakePointer(
                    e.type == SDL_MOUSEBUTTONDOWN ? LinuxVideoPlayer::kPress : LinuxVideoPlayer::kRelease,
                    e.button.x * sx, e.button.y * sy);
            }
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
            // SDL gives finger positions as fractions from 0 to 1, so they are scaled by the
            // surface size.
            LinuxVideoPlayer::TakePointer(e.type == SDL_FINGERDOWN ? LinuxVideoPlayer::kPress
                                                                   : LinuxVideoPlayer::kRelease,
                                          e.tfinger.x * fContext->Width(), e.tfinger.y * fContext->Height());
            return true;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERMOTION:
            return true;
        default:
            // Other events, such as keys, still go through the dialog test below.
            break;
        }
    }
    if (!fPlatform->GetDialogs().IsModal()) {
        return false;
    }
    switch (e.type) {
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            ReleasedOnDialogs(e.button.x, e.button.y);
        }
        return true;
    case SDL_FINGERUP:
        ReleasedOnDialogs(e.tfinger.x * fContext->Width(), e.tfinger.y * fContext->Height());
        return true;
    // Swallowed without effect, so the game under a modal dialog sees no press or movement.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
        return true;
    default:
        return false;
    }
}

void LinuxView::SetTitleBadge(long badge)
{
    if (!fContext || !fContext->GetWindow()) {
        return;
    }
    std::string title = "playshell - " + fOptions.appId;
    // A badge of 3 shows as " (3)" after the title; 0 brings back the plain title.
    if (badge != 0) {
        title += " (" + std::to_string(badge) + ")";
    }
    SDL_SetWindowTitle(fContext->GetWindow(), title.c_str());
}

bool LinuxView::WriteScreenshot()
{
    // Reading pixels needs the context current on this thread.
    fContext->MakeCurrent();
    std::vector<unsigned char> rgba;
    int width = 0;
    int height = 0;
    // ReadLastFrame reports no text of its own, so this stands if it fails; the writer replaces it
    // with its own error.
    std::string error = "no frame was drawn";
    if (!fContext->ReadLastFrame(rgba, width, height) ||
        !LinuxWriteScreenshot(fOptions.screenshotPath, rgba, width, height, error)) {
        Vex_Printf("ERROR: cannot write the screenshot %s: %s", fOptions.screenshotPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

U64 LinuxView::Now() const
{
    // The one clock for audio, video and cameras, so a fixed-step run keeps them in step with the
    // game.
    return fOptions.fixedStep ? fClock.GetAbsoluteTime() : Vex_GetAbsoluteTime();
}

void LinuxView::Terminate()
{
    // The session goes first because the platform was built on the context. The destructor calls
    // this again after Run and then finds the pointers already null.
    StopGame();
    if (!fOptions.leaveContextToExit) {
        delete fContext;
    }
    fContext = nullptr;
    PlatformAudioSessionManager::ReleaseInstance();
}

void LinuxView::Suspend()
{
    if (!fRuntime) {
        return;
    }
    // Only the first of several nested suspensions reaches the runtime.
    if (fSuspendCount++ == 0) {
        fRuntime->Suspend(true);
    }
}

void LinuxView::Resume()
{
    // A Resume without a matching Suspend is ignored, so the count does not go below 0.
    if (!fRuntime || fSuspendCount <= 0) {
        return;
    }
    if (--fSuspendCount == 0) {
        fRuntime->Resume(true);
        // What the display holds may be out of date after a suspension, so a fresh frame is asked
        // for.
        fRuntime->GetDisplay().Invalidate();
    }
}

void LinuxView::EnterBackground()
{
    if (!fRuntime) {
        return;
    }
    // Read before Suspend raises the count. If the game was already suspended, the delegate is not
    // told a second time.
    const bool active = fSuspendCount == 0;
    Suspend();
    if (active) {
        fAppDelegate->Forward("applicationWillResignActive");
        fAppDelegate->Forward("applicationDidEnterBackground");
    }
}

void LinuxView::EnterForeground()
{
    if (!fRuntime || fSuspendCount <= 0) {
        return;
    }
    // With a count of 2, one Resume leaves the game suspended and the delegate hears nothing. At 1
    // it is told before the runtime resumes and again afterwards.
    const bool last = fSuspendCount == 1;
    if (last) {
        fAppDelegate->Forward("applicationWillEnterForeground");
    }
    Resume();
    if (last) {
        fAppDelegate->Forward("applicationDidBecomeActive");
    }
}

// The interface orientation's bit in the supported-orientations mask (0 for
// the face-up and face-down device orientations, which turn nothing).
static int SupportedMaskBit(int orientation)
{
    switch (orientation) {
    case DeviceOrientation::kPortrait: return 1 << 1;
    case DeviceOrientation::kPortraitUpsideDown: return 1 << 2;
    case DeviceOrientation::kLandscapeRight: return 1 << 3;
    case DeviceOrientation::kLandscapeLeft: return 1 << 4;
    default: return 0;
    }
}

void LinuxView::ChangeOrientation(int orientation)
{
    // An interface orientation the game does not support leaves it as it is.
    const int bit = SupportedMaskBit(orientation);
    if (bit != 0 && fAppDelegate && (fAppDelegate->SupportedInterfaceOrientations() & bit) == 0) {
        return;
    }
    // Setting the same orientation again must not reach the game as a change.
    if (orientation == fOrientation || !SharedOrientationService().IsGenerating()) {
        return;
    }
    const int previous = fOrientation;
    // Updated before the dispatch, so a listener that leads back here meets the new value.
    fOrientation = orientation;
    fPlatform->GetLinuxDevice().RecordOrientation(orientation);
    fPlatform->GetLinuxDevice().SetInterfaceOrientation(orientation);
    // From an unknown orientation there is no change to report, but the runtime is still given the
    // new one below.
    if (previous != DeviceOrientation::kUnknown) {
        OrientationEvent event(orientation, previous);
        fRuntime->DispatchEvent(event);
    }
    fRuntime->SetOrientation(orientation);
}

void LinuxView::Deliver(const LinuxScriptedEvent& event)
{
    // Touch lines kept for a multitouch call go out before anything else.
    if (fInput && event.kind != LinuxScriptedEvent::kTouch) {
        fInput->Flush();
    }
    switch (event.kind) {
    case LinuxScriptedEvent::kSuspend:
        EnterBackground();
        break;
    case LinuxScriptedEvent::kResume:
        EnterForeground();
        break;
    case LinuxScriptedEvent::kExit:
        RequestExit();
        break;
    case LinuxScriptedEvent::kMemoryWarning: {
        fAppDelegate->Forward("applicationDidReceiveMemoryWarning");
        MemoryWarningEvent warning;
        fRuntime->DispatchEvent(warning);
        // Collects after the listeners have run, so that what they let go of is freed too.
        fRuntime->Collect();
        break;
    }
    case LinuxScriptedEvent::kOrientation:
        ChangeOrientation(event.orientation);
        break;
    case LinuxScriptedEvent::kAudioInterruption:
        if (LinuxAudioSessionManager* session = LinuxAudioSessionManager::GetLinuxInstance()) {
            if (event.phase == "begin") {
                session->BeginInterruption();
            } else {
                // Every phase other than "begin" ends the interruption.
                session->EndInterruption(Now());
            }
        }
        break;
    case LinuxScriptedEvent::kAudioSession:
        if (LinuxAudioSessionManager* session = LinuxAudioSessionManager::GetLinuxInstance()) {
            session->SetRefuseActivation(event.phase == "refuse");
        }
        break;
    case LinuxScriptedEvent::kAlert:
        AnswerAlert(event);
        break;
    case LinuxScriptedEvent::kHost:
        SendHostEvent(event);
        break;
    case LinuxScriptedEvent::kOpenURL:
        OpenURL(event.keyName);
        break;
    case LinuxScriptedEvent::kRelaunch:
        Relaunch();
        break;
    case LinuxScriptedEvent::kPick:
        fPlatform->DeliverPick(event.keyName, event.line);
        break;
    case LinuxScriptedEvent::kText:
        if (!TakenByDialogs(event) && !LinuxTextObject::TypeText(event.keyName.c_str())) {
            Vex_Printf("WARNING: events file, line %d: no text field or text box has the keyboard focus", event.line);
        }
        break;
    case LinuxScriptedEvent::kTouch:
    case LinuxScriptedEvent::kMouse:
    case LinuxScriptedEvent::kKey:
        // The order matters: an event taken by the player or a dialog must not also press a view
        // or reach the game.
        if (TakenByDialogs(event)) {
            break;
        }
        if (((event.kind == LinuxScriptedEvent::kTouch && event.phase == "began") ||
             (event.kind == LinuxScriptedEvent::kMouse && event.phase == "down")) &&
            LinuxViewObject::Press((float)event.x, (float)event.y)) {
            break;  // a press on a view goes to the view
        }
        if (fInput) {
            fInput->Deliver(event);
        }
        break;
    case LinuxScriptedEvent::kController:
        DeliverController(event);
        break;
    }
}

void LinuxView::DeliverController(const LinuxScriptedEvent& event)
{
    if (!fControllers || !fControllers->IsStarted()) {
        return;
    }
    // Made on first use, so a run without controller lines has no virtual devices.
    if (!fVirtualControllers) {
        fVirtualControllers = new LinuxVirtualControllers();
    }
    std::string error;
    bool done = false;
    if (event.phase == "add") {
        // A null name stands for a line that gave none.
        done = fVirtualControllers->Add(event.id, event.hasName ? event.keyName.c_str() : nullptr, error);
    } else if (event.phase == "button") {
        done = fVirtualControllers->SetButton(event.id, (SDL_GameControllerButton)event.control, event.down, error);
    } else if (event.phase == "axis") {
        done = fVirtualControllers->SetAxis(event.id, (SDL_GameControllerAxis)event.control, event.x, error);
    } else if (event.phase == "remove") {
        done = fVirtualControllers->Remove(event.id, error);
    }
    // An unknown phase ends up here as well, because done starts out false.
    if (!done) {
        Vex_Printf("WARNING: events file, line %d: %s", event.line, error.c_str());
        return;
    }
    // Passes on the SDL events caused by the change at once, so the game gets them within this
    // tick.
    PumpEvents();
}

void LinuxView::PumpEvents()
{
    const bool window = fContext && !fContext->IsHeadless();
    const bool controllers = fControllers && fControllers->IsStarted();
    // With neither a window nor controllers nobody wants the SDL events.
    if (!window && !controllers) {
        return;
    }
    // Receives what is not for the controllers; in a headless run those events are dropped.
    auto other = [this, window](const SDL_Event& e) {
        if (window) {
            HandleWindowEvent(e);
        }
    };
    // Polling removes events from SDL's one queue, so just one of the two loops may drain it.
    if (controllers) {
        fControllers->Pump(other);
    } else {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            other(e);
        }
    }
}

void LinuxView::HandleWindowEvent(const SDL_Event& event)
{
    const SDL_Event e = fInput ? fInput->WithPressPosition(event) : event;
    switch (e.type) {
    case SDL_QUIT:
        RequestExit();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
            EnterBackground();
        } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
            EnterForeground();
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            WindowSizeChanged();
        }
        // A restore passes through both tests: first the game resumes above, then the window is
        // drawn again here.
        switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            // The window system lost what the window showed: draw the scene
            // again, at once while no frame runs.
            fRuntime->GetDisplay().Invalidate();
            // A suspended game has no frame coming to repair the window. Nothing is drawn before
            // an application has loaded or into a minimized window.
            if (fRuntime->IsSuspended() && fRuntime->IsProperty(Runtime::kIsApplicationLoaded) &&
                !(SDL_GetWindowFlags(fContext->GetWindow()) & SDL_WINDOW_MINIMIZED)) {
                fRuntime->GetDisplay().RenderNow();
            }
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN: {
        // A press on the game takes the keyboard back from a page.
        LinuxWebEngine::TakeFocus();
        int ww = 1, wh = 1;
        SDL_GetWindowSize(fContext->GetWindow(), &ww, &wh);
        // Only a left press that no dialog took can land on a view. Its position is scaled from
        // window units to surface pixels.
        if (!TakenByDialogs(e) && e.button.button == SDL_BUTTON_LEFT &&
            LinuxViewObject::Press((float)e.button.x * fContext->Width() / std::max(1, ww),
                                   (float)e.button.y * fContext->Height() / std::max(1, wh))) {
            break;
        }
        if (fInput && !TakenByDialogs(e)) {
            fInput->HandleWindowEvent(e);
        }
        break;
    }
    default:
        // Moves, releases and keys go to the game unless the player or a dialog takes them.
        if (fInput && !TakenByDialogs(e)) {
            fInput->HandleWindowEvent(e);
        }
        break;
    }
}

} // namespace Vex

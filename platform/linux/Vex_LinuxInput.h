// Pointer and keyboard input of the Linux view: SDL2 events of the window and
// the touch, mouse and key lines of an event script become the engine's
// touch, drag, tap, mouse, key and character events.
//
// Touches follow the device's multitouch setting (system.activate
// "multitouch"): without it one touch at a time is tracked and dispatched on
// its own, followed by a drag event when it moves and a tap event when it
// ends where it began; with it, the touches of one call go out together as a
// multitouch event, each with its own start point. Taps wait for the
// platform's tap delay, and a second tap within it replaces the first.
// Positions are in the window's pixels.
#pragma once

#include "Vex_Rect.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace Vex {

class MPlatform;
class Runtime;
struct LinuxScriptedEvent;

class LinuxInput {
public:
    // One touch of a platform call.
    struct Touch {
        Real x = 0;
        Real y = 0;
        const void* id = nullptr;
        Real pressure = -1;
        int tapCount = 0;
    };

    LinuxInput(Runtime& runtime, const MPlatform& platform);
    ~LinuxInput();

    LinuxInput(const LinuxInput&) = delete;
    LinuxInput& operator=(const LinuxInput&) = delete;

    // A touch, mouse or key line of the script. Consecutive touch lines of
    // one phase are one call: they are kept until Flush or a line of another
    // kind or phase.
    void Deliver(const LinuxScriptedEvent& event);
    // Sends the touch lines kept so far.
    void Flush();
    // A window event (mouse, finger, keyboard, text); others are ignored.
    void HandleWindowEvent(const SDL_Event& event);
    // The game's window: its window-system events are asked for, so that a
    // button's press and release keep the position the window system gave
    // them (SDL places them at the last motion it saw).
    void SetWindow(SDL_Window* window);
    // A mouse button or wheel event with the position of its own press, as
    // the window-system event before it gave it; other events as they are.
    // Window-system events themselves are noted here.
    SDL_Event WithPressPosition(const SDL_Event& event);
    // Dispatches a delayed tap whose time has come (call once per frame).
    void Update();

    // One platform touch call with every touch in the same phase (0 began,
    // 1 moved, 2 stationary, 3 ended, 4 cancelled).
    void Touches(int phase, const std::vector<Touch>& touches);

    // The touch id of a script line's ID (or of the mouse pointer for -1).
    static const void* TouchIdForNumber(long number);

private:
    bool IsMultitouch() const;
    void Dispatch(const class MEvent& event);
    void DispatchTap(Real x, Real y, int tapCount);
    // The tap count of a touch that ended at (x, y) having begun at (xStart, yStart).
    int CountTap(Real x, Real y, Real xStart, Real yStart);
    // A key event for the game; the keys it sees go down are kept until
    // their "up".
    void Key(int phase, const char* name, int usage, bool shift, bool alt, bool ctrl, bool command);
    // A key while a text field or box has the focus: an editing key edits;
    // tab types itself in a box and reaches the game in a field (so that the
    // game can move the focus); other keys type their character when
    // typeCharacter is set (in a window text input brings it instead). The
    // "up" of a key the game saw go down still reaches it.
    void KeyForText(bool down, const char* name, int usage, bool shift, bool alt, bool ctrl, bool command,
                    bool typeCharacter);
    // The focus moved to a text object: every key the game holds gets its
    // "up", and until released types nothing (no auto-repeat into the text).
    void ReleaseHeldKeys();
    void Mouse(int type, Real x, Real y, Real scrollX, Real scrollY, int clickCount, bool primary, bool secondary,
               bool middle, bool shift, bool alt, bool ctrl, bool command);
    double Now() const;

    struct PendingTap {
        bool active = false;
        double due = 0;
        Real x = 0;
        Real y = 0;
        int count = 0;
    };
    struct LastTap {
        double time = -1;
        Real x = 0;
        Real y = 0;
        int count = 0;
    };

    Runtime& fRuntime;
    const MPlatform& fPlatform;
    // Start point of the single touch (the first of a call).
    Vertex2 fStart;
    // Start points of the touches of multitouch, by id.
    std::map<const void*, Vertex2> fTouchStarts;
    // The script's touch lines waiting for Flush.
    std::vector<Touch> fQueued;
    int fQueuedPhase;
    PendingTap fPendingTap;
    LastTap fLastTap;
    // Pointer state of the window.
    bool fPrimaryDown;
    bool fSecondaryDown;
    bool fMiddleDown;
    long fActiveFinger;
    // Keys the game saw go down and not yet up, by code.
    std::map<int, std::string> fHeld;
    // Keys held down when a text object took the focus, until released.
    std::set<int> fHeldIntoText;
    // The text input that follows drops (it repeats a key of fHeldIntoText).
    bool fDropText;
    // The window's X11 id (0: none) and the last button press or release the
    // window system reported to it, not yet matched by its SDL event.
    unsigned long fXWindow;
    struct WindowSystemPress {
        bool pending = false;
        bool down = false;
        int button = 0;
        int x = 0;
        int y = 0;
    } fWindowSystemPress;
};

} // namespace Vex

/*
 * Turns SDL window events and scripted input lines into the runtime's touch, tap, drag, mouse, key
 * and character events. Both sources meet in Touches, Mouse and Key: HandleWindowEvent calls them
 * as events arrive, while Deliver may queue script touches of one phase until Flush. Touches also
 * derives drags and taps, and a delayed tap waits in fPendingTap until a call of Update finds it
 * due. While a text object has the focus, keys go through KeyForText instead. fHeld and
 * fHeldIntoText record which presses the game was told of, so that a release is not sent twice.
 */
#include "Vex_LinuxInput.h"
#include "Vex_LinuxTextObject.h"
#include "Vex_LinuxVideoPlayer.h"

#include "Vex_LinuxEventScript.h"
#include "Vex_LinuxKeyServices.h"

#include "Vex_DeviceEvents.h"
#include "Vex_Display.h"
#include "Vex_HitEvent.h"
#include "Vex_MPlatform.h"
#include "Vex_MPlatformDevice.h"
#include "Vex_PlatformSurface.h"
#include "Vex_Runtime.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vex {

namespace {

// Escape closes the full-screen video; its press and the release after it do
// not reach the game.
bool TakenByVideoPlayer(bool down)
{
    // Links a press to its release: a press that closed a video sets the flag, and the next
    // release is swallowed once and clears it.
    static bool sClosedByPress = false;
    if (down) {
        sClosedByPress = LinuxVideoPlayer::CloseShowing();
        return sClosedByPress;
    }
    const bool taken = sClosedByPress;
    sClosedByPress = false;
    return taken;
}

// A touch that ends within this distance (pixels) of its start is a tap; a
// tap within kMultiTapDistance and kMultiTapInterval of the previous one adds
// to its count.
const Real kTapSlop = 10.0f;
const Real kMultiTapDistance = 20.0f;
const double kMultiTapIntervalMS = 350.0;

// The mouse pointer's touch id: only its address is used.
const char kPointerToken = 0;

Real Distance(Real x0, Real y0, Real x1, Real y1)
{
    return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

// Any name not listed, "cancelled" among them, gives the cancelled phase.
int PhaseForName(const std::string& name)
{
    if (name == "began") {
        return TouchEvent::kBegan;
    }
    if (name == "moved") {
        return TouchEvent::kMoved;
    }
    if (name == "stationary") {
        return TouchEvent::kStationary;
    }
    if (name == "ended") {
        return TouchEvent::kEnded;
    }
    return TouchEvent::kCancelled;
}

bool HasFlag(const LinuxScriptedEvent& event, const char* flag)
{
    for (const std::string& f : event.flags) {
        if (f == flag) {
            return true;
        }
    }
    return false;
}

// The text a key types (empty when it types nothing printable).
std::string CharactersForKey(const char* name, bool shift)
{
    if (!name) {
        return std::string();
    }
    if (strcmp(name, "space") == 0) {
        return " ";
    }
    // Only names of one character type something: "a" does, "escape" does not. The cast is needed
    // because isprint is undefined for negative char values.
    if (strlen(name) != 1 || !std::isprint((unsigned char)name[0])) {
        return std::string();
    }
    char c = name[0];
    // Shift changes lower-case letters only: "a" becomes "A", while "1" stays "1".
    if (shift && std::islower((unsigned char)c)) {
        c = (char)std::toupper((unsigned char)c);
    }
    return std::string(1, c);
}

} // namespace

LinuxInput::LinuxInput(Runtime& runtime, const MPlatform& platform)
    : fRuntime(runtime),
      fPlatform(platform),
      fStart{0, 0},
      fQueuedPhase(-1),
      fPrimaryDown(false),
      fSecondaryDown(false),
      fMiddleDown(false),
      fActiveFinger(-1),
      fDropText(false),
      fXWindow(0)
{
    // When a text object takes the focus, the keys the game holds down are released through this
    // callback. It carries the raw address of this object, so the destructor has to withdraw it.
    LinuxTextObject::SetFocusTakenCallback([](void* input) { static_cast<LinuxInput*>(input)->ReleaseHeldKeys(); },
                                           this);
}

LinuxInput::~LinuxInput()
{
    LinuxTextObject::SetFocusTakenCallback(nullptr, this);
}

const void* LinuxInput::TouchIdForNumber(long number)
{
    // A negative number stands for the mouse pointer. Finger numbers are raised by one so that
    // finger 0 does not become a null id: finger 4 gets the value 5.
    if (number < 0) {
        return &kPointerToken;
    }
    // An opaque token per finger number, never dereferenced.
    return reinterpret_cast<const void*>((uintptr_t)number + 1u);
}

bool LinuxInput::IsMultitouch() const
{
    // Asked for each touch, so a change of the game's listeners takes effect at the next one.
    // Without a device, touches are handled as single ones.
    const MPlatformDevice* device = fPlatform.GetDevice();
    return device && device->IsNotifying(MPlatformDevice::kMultitouchEvent);
}

double LinuxInput::Now() const
{
    return fRuntime.GetElapsedMS();
}

void LinuxInput::Dispatch(const MEvent& event)
{
    fRuntime.DispatchEvent(event);
}

// ----------------------------------------------------------------------------
// Touches

int LinuxInput::CountTap(Real x, Real y, Real xStart, Real yStart)
{
    // A touch that moved too far is no tap. It also clears the history, so the next tap counts as
    // 1 even if it follows at once.
    if (Distance(x, y, xStart, yStart) > kTapSlop) {
        fLastTap = LastTap();
        return 0;
    }
    const double now = Now();
    int count = 1;
    // The interval runs from the previous tap, not the first: taps on one spot at 0, 300 and 600
    // ms count 1, 2 and 3, though the last is 600 ms after the first. A negative time means that
    // there is no previous tap.
    if (fLastTap.time >= 0 && now - fLastTap.time <= kMultiTapIntervalMS &&
        Distance(x, y, fLastTap.x, fLastTap.y) <= kMultiTapDistance) {
        count = fLastTap.count + 1;
    }
    fLastTap.time = now;
    fLastTap.x = x;
    fLastTap.y = y;
    fLastTap.count = count;
    return count;
}

void LinuxInput::DispatchTap(Real x, Real y, int tapCount)
{
    // The delay is in seconds and the clock in milliseconds, so 0.5 makes the tap due 500 ms from
    // now. There is a single waiting slot, and a newer tap overwrites the one in it.
    const float delay = fPlatform.GetTapDelay();
    if (delay > 0.0f) {
        fPendingTap.active = true;
        fPendingTap.due = Now() + delay * 1000.0;
        fPendingTap.x = x;
        fPendingTap.y = y;
        fPendingTap.count = tapCount;
        return;
    }
    TapEvent tap(x, y, tapCount);
    Dispatch(tap);
}

void LinuxInput::Update()
{
    if (fPendingTap.active && Now() >= fPendingTap.due) {
        // Cleared before the dispatch, so that a tap put in the slot by a listener's action is not
        // wiped out afterwards.
        fPendingTap.active = false;
        TapEvent tap(fPendingTap.x, fPendingTap.y, fPendingTap.count);
        Dispatch(tap);
    }
}

void LinuxInput::Touches(int phase, const std::vector<Touch>& touches)
{
    // All touches of one call share the phase. The first one stands for the whole call in the drag
    // and tap handling below, so an empty list has nothing to offer.
    if (touches.empty()) {
        return;
    }
    const Touch& any = touches[0];

    if (phase == TouchEvent::kBegan) {
        // The second tap of a gesture replaces the first one's waiting tap.
        if (fPendingTap.active && Distance(any.x, any.y, fPendingTap.x, fPendingTap.y) <= kMultiTapDistance) {
            // CountTap still remembers that first tap. If the second follows within the interval
            // it goes out with a count of 2, and the listener gets one tap event instead of two.
            fPendingTap.active = false;
        }
    }

    // The tap check measures from the first touch's own start, which with multitouch can differ
    // from fStart, the start of the latest touch to begin.
    Vertex2 anyStart = fStart;
    if (!IsMultitouch()) {
        if (phase == TouchEvent::kBegan) {
            fStart = {any.x, any.y};
            anyStart = fStart;
        }
        TouchEvent touch(phase, any.x, any.y, fStart.x, fStart.y, any.pressure);
        touch.SetId(any.id);
        Dispatch(touch);
    } else {
        if (phase == TouchEvent::kBegan) {
            fStart = {any.x, any.y};
        }
        std::vector<TouchEvent> records;
        records.reserve(touches.size());
        for (const Touch& t : touches) {
            auto entry = fTouchStarts.find(t.id);
            if (phase == TouchEvent::kBegan) {
                fTouchStarts[t.id] = {t.x, t.y};
                entry = fTouchStarts.find(t.id);
            }
            // A touch that was never seen to begin uses its present position as its start.
            const Vertex2 start = entry != fTouchStarts.end() ? entry->second : Vertex2{t.x, t.y};
            // Compares addresses, not values, to recognise the first element of the list.
            if (&t == &any) {
                anyStart = start;
            }
            records.emplace_back(phase, t.x, t.y, start.x, start.y, t.pressure);
            records.back().SetId(t.id);
            if (phase == TouchEvent::kEnded || phase == TouchEvent::kCancelled) {
                // The start was copied into the record above, so it can go now; a later touch with
                // the same id then begins afresh.
                fTouchStarts.erase(t.id);
            }
        }
        // The event is given a pointer into records, so the vector has to outlive the dispatch.
        MultitouchEvent event(records.data(), (S32)records.size());
        Dispatch(event);
    }

    if (phase == TouchEvent::kMoved) {
        DragEvent drag(fStart.x, fStart.y, any.x, any.y);
        Dispatch(drag);
    } else if (phase == TouchEvent::kEnded) {
        // A count supplied with the touch takes precedence over the one worked out here. A
        // cancelled touch reaches neither branch and gives no tap.
        const int count = any.tapCount > 0 ? any.tapCount : CountTap(any.x, any.y, anyStart.x, anyStart.y);
        if (count > 0) {
            DispatchTap(any.x, any.y, count);
        }
    }
}

// ----------------------------------------------------------------------------
// Script lines

void LinuxInput::Deliver(const LinuxScriptedEvent& event)
{
    switch (event.kind) {
    case LinuxScriptedEvent::kTouch: {
        const int phase = PhaseForName(event.phase);
        // Consecutive touch lines of one phase form one call. With multitouch on, two "began"
        // lines followed by a "moved" line give one event with two records, sent when the "moved"
        // line arrives.
        if (!fQueued.empty() && phase != fQueuedPhase) {
            Flush();
        }
        Touch t;
        t.x = (Real)event.x;
        t.y = (Real)event.y;
        t.id = TouchIdForNumber(event.id);
        fQueued.push_back(t);
        fQueuedPhase = phase;
        // Without multitouch every line is a call of its own.
        if (!IsMultitouch()) {
            Flush();
        }
        break;
    }
    case LinuxScriptedEvent::kMouse: {
        // Queued touches go out first, so the events keep the order of the script.
        Flush();
        static const struct {
            const char* name;
            int type;
        } kTypes[] = {{"move", MouseEvent::kMove},
                      {"down", MouseEvent::kDown},
                      {"up", MouseEvent::kUp},
                      {"drag", MouseEvent::kDrag},
                      {"scroll", MouseEvent::kScroll}};
        // Stays generic when the line's phase matches none of the names.
        int type = MouseEvent::kGeneric;
        for (const auto& t : kTypes) {
            if (event.phase == t.name) {
                type = t.type;
            }
        }
        const int clicks = (type == MouseEvent::kDown || type == MouseEvent::kUp) ? 1 : 0;
        Mouse(type, (Real)event.x, (Real)event.y, (Real)event.dx, (Real)event.dy, clicks, HasFlag(event, "primary"),
              HasFlag(event, "secondary"), HasFlag(event, "middle"), false, false, false, false);
        break;
    }
    case LinuxScriptedEvent::kKey: {
        Flush();
        // The name is tested first, so other keys do not disturb the press and release state kept
        // in TakenByVideoPlayer.
        if (event.keyName == "escape" && TakenByVideoPlayer(event.phase == "down")) {
            break;
        }
        const char* name = event.keyName.c_str();
        const int code = LinuxKeyServices::GetKeyForName(name);
        const bool shift = HasFlag(event, "shift");
        const bool alt = HasFlag(event, "alt");
        const bool ctrl = HasFlag(event, "ctrl");
        const bool command = HasFlag(event, "command");
        if (LinuxTextObject::GetFocus()) {
            // The last argument is true because a script line brings no text input of its own: the
            // key has to type its character too.
            KeyForText(event.phase == "down", name, code, shift, alt, ctrl, command, true);
            break;
        }
        // erase returns how many entries it removed, so this both tests for the key and forgets
        // it.
        if (event.phase == "up" && fHeldIntoText.erase(code) > 0) {
            break;  // its "up" went out when a text object took the focus
        }
        const int phase = event.phase == "up" ? KeyEvent::kUp : KeyEvent::kDown;
        Key(phase, name, code, shift, alt, ctrl, command);
        if (phase == KeyEvent::kDown) {
            // The character follows its key press, the order in which a window delivers them.
            const std::string text = CharactersForKey(event.keyName.c_str(), HasFlag(event, "shift"));
            if (!text.empty()) {
                CharacterEvent character(nullptr, text.c_str());
                Dispatch(character);
            }
        }
        break;
    }
    default:
        // Other kinds of line do nothing here except end the run of queued touches.
        Flush();
        break;
    }
}

void LinuxInput::Flush()
{
    if (fQueued.empty()) {
        return;
    }
    std::vector<Touch> touches;
    // The queue is emptied before anything is dispatched, so a listener that leads back here does
    // not send the same touches again.
    touches.swap(fQueued);
    const int phase = fQueuedPhase;
    fQueuedPhase = -1;
    Touches(phase, touches);
}

void LinuxInput::Key(int phase, const char* name, int usage, bool shift, bool alt, bool ctrl, bool command)
{
    // fHeld is updated before the dispatch. If the game reacts to this press by giving a text
    // object the focus, ReleaseHeldKeys already finds the key and sends its "up".
    if (phase == KeyEvent::kDown) {
        fHeld[usage] = name ? name : "";
    } else {
        fHeld.erase(usage);
    }
    KeyEvent key(nullptr, phase, name ? name : "", usage, shift, alt, ctrl, command);
    Dispatch(key);
}

void LinuxInput::KeyForText(bool down, const char* name, int usage, bool shift, bool alt, bool ctrl, bool command,
                            bool typeCharacter)
{
    if (!down) {
        fHeldIntoText.erase(usage);
        // The game gets an "up" only for a press it was told of, such as a tab passed on below.
        // Releases of keys that went into the text end here.
        if (fHeld.count(usage) > 0) {
            Key(KeyEvent::kUp, name, usage, shift, alt, ctrl, command);
        }
        return;
    }
    // A key the text object uses for editing goes no further.
    if (LinuxTextObject::EditingKey(name, shift, ctrl)) {
        return;
    }
    // A tab without ctrl, alt or command is typed into a text box. In other text objects it goes
    // to the game as a key press, and its later release follows through fHeld.
    if (std::strcmp(name, "tab") == 0 && !ctrl && !alt && !command) {
        LinuxTextObject* focus = LinuxTextObject::GetFocus();
        if (focus && focus->IsBox()) {
            LinuxTextObject::TypeText("\t");
        } else {
            Key(KeyEvent::kDown, name, usage, shift, alt, ctrl, command);
        }
        return;
    }
    // The remaining keys are kept from the game. For window events this is false, since SDL sends
    // the characters separately and they would otherwise be typed twice.
    if (typeCharacter) {
        LinuxTextObject::TypeText(CharactersForKey(name, shift).c_str());
    }
}

void LinuxInput::ReleaseHeldKeys()
{
    std::map<int, std::string> held;
    // Taken out first, because a listener called in the loop may cause changes to fHeld, which
    // would upset the iteration.
    held.swap(fHeld);
    for (const auto& k : held) {
        // Remembers that the key is still physically down. If W is held when a field takes the
        // focus, its "up" goes out now, and the real release later only removes this entry.
        fHeldIntoText.insert(k.first);
        KeyEvent key(nullptr, KeyEvent::kUp, k.second.c_str(), k.first, false, false, false, false);
        Dispatch(key);
    }
}

void LinuxInput::Mouse(int type, Real x, Real y, Real scrollX, Real scrollY, int clickCount, bool primary,
                       bool secondary, bool middle, bool shift, bool alt, bool ctrl, bool command)
{
    MouseEvent mouse(type, x, y, scrollX, scrollY, clickCount, primary, secondary, middle, shift, alt, ctrl, command);
    Dispatch(mouse);
}

// ----------------------------------------------------------------------------
// Window events

void LinuxInput::HandleWindowEvent(const SDL_Event& e)
{
    const SDL_Keymod mods = SDL_GetModState();
    // Caps Lock counts as shift here and for the keys below.
    const bool shift = (mods & (KMOD_SHIFT | KMOD_CAPS)) != 0;
    const bool alt = (mods & KMOD_ALT) != 0;
    const bool ctrl = (mods & KMOD_CTRL) != 0;
    const bool command = (mods & KMOD_GUI) != 0;

    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Touchscreens come as finger events; their mouse copies are dropped.
        if (e.button.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // The button state changes before the event is sent, so a left release reports primary as
        // false, and a left press as true.
        if (e.button.button == SDL_BUTTON_LEFT) {
            fPrimaryDown = down;
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
            fSecondaryDown = down;
        } else if (e.button.button == SDL_BUTTON_MIDDLE) {
            fMiddleDown = down;
        }
        const Real x = (Real)e.button.x;
        const Real y = (Real)e.button.y;
        Mouse(down ? MouseEvent::kDown : MouseEvent::kUp, x, y, 0, 0, e.button.clicks, fPrimaryDown, fSecondaryDown,
              fMiddleDown, shift, alt, ctrl, command);
        // The left button also acts as a finger: the mouse event goes out first, then a touch with
        // the pointer's id.
        if (e.button.button == SDL_BUTTON_LEFT) {
            Touch t;
            t.x = x;
            t.y = y;
            t.id = TouchIdForNumber(-1);
            Touches(down ? TouchEvent::kBegan : TouchEvent::kEnded, std::vector<Touch>(1, t));
        }
        break;
    }
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        const Real x = (Real)e.motion.x;
        const Real y = (Real)e.motion.y;
        // Any held button turns a move into a drag event, but only the left one produces touch
        // moves as well.
        const bool anyDown = fPrimaryDown || fSecondaryDown || fMiddleDown;
        Mouse(anyDown ? MouseEvent::kDrag : MouseEvent::kMove, x, y, 0, 0, 0, fPrimaryDown, fSecondaryDown,
              fMiddleDown, shift, alt, ctrl, command);
        if (fPrimaryDown) {
            Touch t;
            t.x = x;
            t.y = y;
            t.id = TouchIdForNumber(-1);
            Touches(TouchEvent::kMoved, std::vector<Touch>(1, t));
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        // Content y grows downwards: a wheel turned towards the user scrolls down.
        Mouse(MouseEvent::kScroll, (Real)e.wheel.mouseX, (Real)e.wheel.mouseY, (Real)e.wheel.x, (Real)-e.wheel.y, 0, fPrimaryDown,
              fSecondaryDown, fMiddleDown, shift, alt, ctrl, command);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const PlatformSurface* surface = fRuntime.GetDisplay().GetSurface();
        // SDL gives finger positions as fractions of the window, so they are scaled by the
        // surface: 0.5 on a surface 800 wide becomes 400. Without a surface, positions become 0.
        const Real w = surface ? (Real)surface->Width() : 0.0f;
        const Real h = surface ? (Real)surface->Height() : 0.0f;
        // The mask keeps the number from being negative; negative values mean the mouse pointer in
        // TouchIdForNumber and no finger in fActiveFinger.
        const long finger = (long)(e.tfinger.fingerId & 0x7fffffff);
        const int phase = e.type == SDL_FINGERDOWN ? TouchEvent::kBegan
                          : e.type == SDL_FINGERUP ? TouchEvent::kEnded
                                                   : TouchEvent::kMoved;
        if (!IsMultitouch()) {
            // One touch at a time: the first finger down until it lifts.
            if (phase == TouchEvent::kBegan) {
                // A second finger is ignored from its first event to its last, since its number
                // never matches the active one while that finger stays down.
                if (fActiveFinger >= 0) {
                    return;
                }
                fActiveFinger = finger;
            } else if (finger != fActiveFinger) {
                return;
            } else if (phase == TouchEvent::kEnded) {
                // Frees the place for the next finger; this lift itself still goes on to Touches.
                fActiveFinger = -1;
            }
        }
        Touch t;
        t.x = e.tfinger.x * w;
        t.y = e.tfinger.y * h;
        t.id = TouchIdForNumber(finger);
        t.pressure = e.tfinger.pressure;
        Touches(phase, std::vector<Touch>(1, t));
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int code = LinuxKeyServices::GetKeyForScancode((int)e.key.keysym.scancode);
        const char* name = LinuxKeyServices::GetNameForKey(code);
        const bool down = e.type == SDL_KEYDOWN;
        // The modifiers of this press, not of the moment it is handled.
        const Uint16 keyMods = e.key.keysym.mod;
        const bool keyShift = (keyMods & (KMOD_SHIFT | KMOD_CAPS)) != 0;
        const bool keyAlt = (keyMods & KMOD_ALT) != 0;
        const bool keyCtrl = (keyMods & KMOD_CTRL) != 0;
        const bool keyCommand = (keyMods & KMOD_GUI) != 0;
        // A repeat of a key held since before a text object took the focus
        // types nothing (its text input follows it).
        fDropText = down && e.key.repeat && fHeldIntoText.count(code) > 0;
        // Repeats of escape only ask whether a video is showing. Treated as a press, a repeat
        // after the video closed would reset the flag in TakenByVideoPlayer, and the release would
        // then reach the game.
        if (std::strcmp(name, "escape") == 0 &&
            (e.key.repeat ? LinuxVideoPlayer::IsAnyShowing() : TakenByVideoPlayer(down))) {
            break;
        }
        if (fDropText) {
            break;
        }
        if (LinuxTextObject::GetFocus()) {
            if (e.key.repeat && fHeld.count(code) > 0) {
                break;  // a tab the game got: one "down" per press
            }
            // Keys edit the focused text; characters arrive as text input.
            KeyForText(down, name, code, keyShift, keyAlt, keyCtrl, keyCommand, false);
            break;
        }
        // The game gets one "down" for each press, however long the key is held.
        if (e.key.repeat) {
            return;
        }
        if (!down && fHeldIntoText.erase(code) > 0) {
            break;  // its "up" went out when a text object took the focus
        }
        Key(down ? KeyEvent::kDown : KeyEvent::kUp, name, code, keyShift, keyAlt, keyCtrl, keyCommand);
        break;
    }
    case SDL_TEXTINPUT: {
        // Set by the repeated key press just before this text, and used up by one text input.
        if (fDropText) {
            fDropText = false;
            break;
        }
        // The text goes to the game as a character event only when no text object accepted it.
        if (LinuxTextObject::TypeText(e.text.text)) {
            break;
        }
        CharacterEvent character(nullptr, e.text.text);
        Dispatch(character);
        break;
    }
    default:
        break;
    }
}

void LinuxInput::SetWindow(SDL_Window* window)
{
    // Stays 0 for a null window or a window system other than X11, and WithPressPosition then
    // records no presses.
    fXWindow = 0;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo requires the caller to fill in the version first.
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        fXWindow = (unsigned long)info.info.x11.window;
        // SDL leaves these events off by default; without them the raw X11 presses would not
        // appear in the queue.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
}

// Gives a button or wheel event the position X11 recorded for the press. The raw X11 event only
// stores its details, and the matching SDL event that follows picks them up, so events have to
// pass through here in queue order. The argument itself is not changed; the result is a copy.
SDL_Event LinuxInput::WithPressPosition(const SDL_Event& event)
{
    SDL_Event e = event;
    if (e.type == SDL_SYSWMEVENT) {
        const SDL_SysWMmsg* msg = e.syswm.msg;
        if (fXWindow && msg && msg->subsystem == SDL_SYSWM_X11) {
            const XEvent& x = msg->msg.x11.event;
            // Presses in other windows are skipped, since their coordinates are relative to those
            // windows.
            if ((x.type == ButtonPress || x.type == ButtonRelease) && x.xbutton.window == fXWindow) {
                fWindowSystemPress.pending = true;
                fWindowSystemPress.down = x.type == ButtonPress;
                fWindowSystemPress.button = (int)x.xbutton.button;
                fWindowSystemPress.x = x.xbutton.x;
                fWindowSystemPress.y = x.xbutton.y;
            }
        }
        return e;
    }
    WindowSystemPress& press = fWindowSystemPress;
    // With no stored press, as on Wayland, the event goes back unchanged.
    if (!press.pending) {
        return e;
    }
    if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.which != SDL_TOUCH_MOUSEID) {
        // X11 numbers the left, middle and right buttons as SDL does; 4 to 7
        // are the wheel's.
        if (press.down == (e.type == SDL_MOUSEBUTTONDOWN) && press.button == (int)e.button.button) {
            e.button.x = press.x;
            e.button.y = press.y;
        }
        // Cleared even when the button did not match, so that an old position cannot end up on a
        // later event.
        press.pending = false;
    } else if (e.type == SDL_MOUSEWHEEL && e.wheel.which != SDL_TOUCH_MOUSEID) {
        // X11 reports a wheel step as a button press: button 4 pressed at (120, 80) puts 120 and
        // 80 into the wheel event's mouse position. A stored press of another button leaves the
        // wheel event as it is.
        if (press.button >= 4 && press.button <= 7) {
            e.wheel.mouseX = press.x;
            e.wheel.mouseY = press.y;
        }
        press.pending = false;
    }
    return e;
}

} // namespace Vex

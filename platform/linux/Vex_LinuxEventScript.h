// A script of platform events delivered at given frames (the --events file):
// the stand-in for the device's event sources. One event per line:
//   frame N touch PHASE X Y [ID]          began moved stationary ended cancelled
//   frame N mouse TYPE X Y [BUTTON...]    move down up drag; primary secondary middle
//   frame N mouse scroll X Y DX DY
//   frame N key PHASE NAME [MODIFIER...]  down up; shift ctrl alt command
//   frame N text STRING                   typed text (the rest of the line after one space)
//   frame N suspend | resume | exit | memoryWarning
//   frame N orientation NAME              portrait landscapeRight ... faceDown
//   frame N audioInterruption begin|end   the audio session's interruption listener
//   frame N audioSession refuse|allow     later session activations fail or succeed
//   frame N controller add ID [NAME...]   attaches a virtual game controller
//   frame N controller button ID BUTTON down|up   SDL's button names
//   frame N controller axis ID AXIS VALUE SDL's axis names; sticks -1..1, triggers 0..1
//   frame N controller remove ID
//   frame N alert BUTTON                  answers the open alert with its button (1-based)
//   frame N host NAME [KEY=VALUE...]      an event sent into Lua by the host application
//   frame N openURL URL                   the application is asked to open URL
//   frame N relaunch                      the game starts again
//   frame N pick NAME | pick cancel       the user's choice in the open photo or video picker
// Blank lines and lines starting with '#' are ignored.
#pragma once

#include <string>
#include <vector>

namespace Vex {

struct LinuxScriptedEvent {
    enum Kind {
        kTouch,
        kMouse,
        kKey,
        kText,
        kSuspend,
        kResume,
        kExit,
        kMemoryWarning,
        kOrientation,
        kAudioInterruption,
        kAudioSession,
        kController,
        kAlert,
        kHost,
        kOpenURL,
        kRelaunch,
        kPick,
    };

    int line = 0;
    long frame = 0;
    Kind kind = kExit;
    // Touch and key phase, mouse type, or the audio line's word.
    std::string phase;
    double x = 0, y = 0;
    double dx = 0, dy = 0;
    // Touch id (multitouch), or the alert line's button; -1 for none.
    long id = -1;
    // Key name, controller name, host event name, URL, typed text or picked
    // file name (empty for cancel).
    std::string keyName;
    // Mouse buttons, key modifiers, or the host event's KEY=VALUE words.
    std::vector<std::string> flags;
    int orientation = 0;
    // Controller lines: phase is the action (add, button, axis, remove), id
    // the controller's ID, keyName its name (add, empty for none); control is
    // the SDL button or axis, x the axis value.
    bool hasName = false;
    int control = -1;
    bool down = false;

    static const char* KindName(Kind kind);
};

class LinuxEventScript {
public:
    // Reads and parses a file; false with the reason in error.
    bool Load(const char* path, std::string& error);
    // Parses the text; source names it in messages.
    bool Parse(const std::string& text, const std::string& source, std::string& error);

    // The events of a frame, in the order of the file.
    std::vector<const LinuxScriptedEvent*> EventsAt(long frame) const;
    size_t GetCount() const { return fEvents.size(); }
    bool IsEmpty() const { return fEvents.empty(); }
    // True when an event of that kind comes at a frame after frame.
    bool HasKindAfter(LinuxScriptedEvent::Kind kind, long frame) const;

private:
    std::vector<LinuxScriptedEvent> fEvents;
};

} // namespace Vex

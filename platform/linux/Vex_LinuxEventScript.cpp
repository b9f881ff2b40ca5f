/*
 * Turns a text of "frame N EVENT ..." lines into a list of events and looks them up by frame. Load
 * reads a file and hands its text to Parse, which splits each line into words, lets the third word
 * choose the branch that checks the arguments and fills the event, and stops at the first bad line
 * with its source and number in the error. Parse then sorts by frame and checks the controller
 * lines in that order. EventsAt and HasKindAfter read the resulting fEvents, which changes only
 * when a whole parse succeeds.
 */
#include "Vex_LinuxEventScript.h"
#include "Vex_LinuxKeyServices.h"

#include "Vex_DeviceOrientation.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace Vex {

namespace {

// Accepts a token only if strtod consumes all of it, so "12px" fails because end stops at the 'p'.
// errno is cleared first since strtod sets it on a range error but does not reset it on success.
bool ParseNumber(const std::string& token, double& value)
{
    if (token.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtod(token.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

// Base 10 is fixed, so "010" is ten and "0x10" is refused. A number too large for long sets errno
// and fails too.
bool ParseInteger(const std::string& token, long& value)
{
    if (token.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtol(token.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

bool OneOf(const std::string& word, std::initializer_list<const char*> words)
{
    for (const char* w : words) {
        if (word == w) {
            return true;
        }
    }
    return false;
}

} // namespace

const char* LinuxScriptedEvent::KindName(Kind kind)
{
    switch (kind) {
    case kTouch:
        return "touch";
    case kMouse:
        return "mouse";
    case kKey:
        return "key";
    case kText:
        return "text";
    case kSuspend:
        return "suspend";
    case kResume:
        return "resume";
    case kExit:
        return "exit";
    case kMemoryWarning:
        return "memoryWarning";
    case kAudioInterruption:
        return "audioInterruption";
    case kAudioSession:
        return "audioSession";
    case kOrientation:
        return "orientation";
    case kController:
        return "controller";
    case kAlert:
        return "alert";
    case kPick:
        return "pick";
    case kHost:
        return "host";
    case kOpenURL:
        return "openURL";
    case kRelaunch:
        return "relaunch";
    }
    return "";
}

bool LinuxEventScript::Load(const char* path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot read the events file ") + path + ": " + std::strerror(errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, error);
}

bool LinuxEventScript::Parse(const std::string& text, const std::string& source, std::string& error)
{
    // Events are collected in a local list so that an error on a later line leaves the events
    // loaded before untouched.
    std::vector<LinuxScriptedEvent> events;
    std::istringstream lines(text);
    std::string lineText;
    int lineNumber = 0;
    while (std::getline(lines, lineText)) {
        ++lineNumber;
        // getline leaves the '\r' of a CRLF line end in place. Splitting into words would drop it,
        // but a text event copies the raw line and would carry it along.
        if (!lineText.empty() && lineText.back() == '\r') {
            lineText.pop_back();
        }
        std::istringstream words(lineText);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        // Skipped lines have already been counted, so reported numbers match the file. A '#'
        // starts a comment only at the first word; later in a line it is an ordinary word.
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        // Returns false in every case, so a branch can set the message and leave Parse in one
        // statement.
        auto fail = [&](const std::string& reason) {
            error = source + ", line " + std::to_string(lineNumber) + ": " + reason;
            return false;
        };

        LinuxScriptedEvent e;
        // Kept in the event because the controller check runs after sorting, when the position in
        // the list no longer tells the line.
        e.line = lineNumber;
        if (w[0] != "frame" || w.size() < 3) {
            return fail("expected 'frame N EVENT ...'");
        }
        if (!ParseInteger(w[1], e.frame) || e.frame < 1) {
            return fail("the frame number must be a whole number from 1 on, not '" + w[1] + "'");
        }
        const std::string& name = w[2];
        const size_t n = w.size() - 3;
        // With no arguments this points one past the last word, so each branch has to check n
        // before it reads a[0].
        const std::string* a = w.data() + 3;

        if (name == "touch") {
            e.kind = LinuxScriptedEvent::kTouch;
            if (n < 3 || n > 4) {
                return fail("expected 'touch PHASE X Y [ID]'");
            }
            e.phase = a[0];
            if (!OneOf(e.phase, {"began", "moved", "stationary", "ended", "cancelled"})) {
                return fail("unknown touch phase '" + e.phase + "'");
            }
            if (!ParseNumber(a[1], e.x) || !ParseNumber(a[2], e.y)) {
                return fail("the touch position must be two numbers");
            }
            if (n == 4 && !ParseInteger(a[3], e.id)) {
                return fail("the touch id must be a whole number");
            }
        } else if (name == "mouse") {
            e.kind = LinuxScriptedEvent::kMouse;
            if (n < 3) {
                return fail("expected 'mouse TYPE X Y ...'");
            }
            e.phase = a[0];
            if (!OneOf(e.phase, {"move", "down", "up", "drag", "scroll"})) {
                return fail("unknown mouse event type '" + e.phase + "'");
            }
            if (!ParseNumber(a[1], e.x) || !ParseNumber(a[2], e.y)) {
                return fail("the mouse position must be two numbers");
            }
            // A scroll takes exactly two distances after the position. The other types take a list
            // of button names there, which may be empty.
            if (e.phase == "scroll") {
                if (n != 5 || !ParseNumber(a[3], e.dx) || !ParseNumber(a[4], e.dy)) {
                    return fail("expected 'mouse scroll X Y DX DY'");
                }
            } else {
                for (size_t i = 3; i < n; ++i) {
                    if (!OneOf(a[i], {"primary", "secondary", "middle"})) {
                        return fail("unknown mouse button '" + a[i] + "'");
                    }
                    e.flags.push_back(a[i]);
                }
            }
        } else if (name == "key") {
            e.kind = LinuxScriptedEvent::kKey;
            if (n < 2) {
                return fail("expected 'key PHASE NAME [MODIFIER...]'");
            }
            e.phase = a[0];
            if (!OneOf(e.phase, {"down", "up"})) {
                return fail("unknown key phase '" + e.phase + "'");
            }
            e.keyName = a[1];
            // A result of 0 means the name is not known. Checking it here makes a misspelt key
            // fail the load instead of going unnoticed until its frame.
            if (LinuxKeyServices::GetKeyForName(e.keyName.c_str()) == 0) {
                return fail("unknown key name '" + e.keyName + "'");
            }
            for (size_t i = 2; i < n; ++i) {
                if (!OneOf(a[i], {"shift", "ctrl", "alt", "command"})) {
                    return fail("unknown key modifier '" + a[i] + "'");
                }
                e.flags.push_back(a[i]);
            }
        } else if (name == "text") {
            e.kind = LinuxScriptedEvent::kText;
            // The rest of the line after the word and one separator, verbatim.
            size_t at = 0;
            // Each round skips blanks and then one word, so after three rounds at is the separator
            // behind "text". Any further blanks belong to the string: "frame 5 text" followed by
            // two spaces and "hi" yields " hi". If the line ends right after the word, at is npos,
            // which gives the empty string refused below.
            for (int word = 0; word < 3; ++word) {
                at = lineText.find_first_not_of(" \t", at);
                at = lineText.find_first_of(" \t", at);
            }
            e.keyName = at == std::string::npos ? std::string() : lineText.substr(at + 1);
            if (e.keyName.empty()) {
                return fail("expected 'text STRING'");
            }
        } else if (name == "orientation") {
            e.kind = LinuxScriptedEvent::kOrientation;
            if (n != 1) {
                return fail("expected 'orientation NAME'");
            }
            e.orientation = DeviceOrientation::GetTypeForString(a[0].c_str());
            if (e.orientation == DeviceOrientation::kUnknown) {
                return fail("unknown orientation '" + a[0] + "'");
            }
        } else if (name == "audioInterruption" || name == "audioSession") {
            const bool interruption = name == "audioInterruption";
            e.kind = interruption ? LinuxScriptedEvent::kAudioInterruption : LinuxScriptedEvent::kAudioSession;
            const char* usage = interruption ? "expected 'audioInterruption begin|end'" : "expected 'audioSession refuse|allow'";
            if (n != 1) {
                return fail(usage);
            }
            e.phase = a[0];
            // The two events share this branch but not their words: "begin" is refused for
            // audioSession and "allow" for audioInterruption.
            if (interruption ? !OneOf(e.phase, {"begin", "end"}) : !OneOf(e.phase, {"refuse", "allow"})) {
                return fail(usage);
            }
        } else if (name == "controller") {
            e.kind = LinuxScriptedEvent::kController;
            if (n < 2) {
                return fail("expected 'controller add|button|axis|remove ID ...'");
            }
            e.phase = a[0];
            if (!ParseInteger(a[1], e.id) || e.id < 0) {
                return fail("the controller ID must be a whole number from 0 on, not '" + a[1] + "'");
            }
            if (e.phase == "add") {
                // The name is rebuilt from words with single spaces, so runs of blanks inside it
                // collapse. hasName records whether one was given at all.
                for (size_t i = 2; i < n; ++i) {
                    e.keyName += (i > 2 ? " " : "") + a[i];
                }
                e.hasName = n > 2;
            } else if (e.phase == "button") {
                if (n != 4 || !OneOf(a[3], {"down", "up"})) {
                    return fail("expected 'controller button ID BUTTON down|up'");
                }
                // SDL's own names are used for buttons and axes. The number goes to control and
                // the written name to keyName.
                e.control = SDL_GameControllerGetButtonFromString(a[2].c_str());
                if (e.control == SDL_CONTROLLER_BUTTON_INVALID) {
                    return fail("unknown controller button '" + a[2] + "'");
                }
                e.keyName = a[2];
                e.down = a[3] == "down";
            } else if (e.phase == "axis") {
                if (n != 4) {
                    return fail("expected 'controller axis ID AXIS VALUE'");
                }
                e.control = SDL_GameControllerGetAxisFromString(a[2].c_str());
                if (e.control == SDL_CONTROLLER_AXIS_INVALID) {
                    return fail("unknown controller axis '" + a[2] + "'");
                }
                e.keyName = a[2];
                const bool trigger =
                    e.control == SDL_CONTROLLER_AXIS_TRIGGERLEFT || e.control == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
                // Triggers run from 0 to 1 and the other axes from -1 to 1, so -0.5 is fine for
                // "leftx" but refused for "lefttrigger". ParseNumber lets "nan" through; writing
                // the test as a negated range makes it fail here, since comparisons with NaN are
                // false.
                if (!ParseNumber(a[3], e.x) || !(e.x <= 1 && e.x >= (trigger ? 0 : -1))) {
                    return fail("the value of '" + a[2] + "' must be a number from " + (trigger ? "0" : "-1") +
                                " to 1, not '" + a[3] + "'");
                }
            } else if (e.phase == "remove") {
                if (n != 2) {
                    return fail("expected 'controller remove ID'");
                }
            } else {
                return fail("unknown controller action '" + e.phase + "'");
            }
        } else if (name == "alert") {
            e.kind = LinuxScriptedEvent::kAlert;
            // The number is stored as written, counting from 1 like the bracketed numbers
            // LinuxDialogs prints, whereas LinuxDialogs::Answer counts from 0.
            if (n != 1 || !ParseInteger(a[0], e.id) || e.id < 1) {
                return fail("expected 'alert BUTTON' with a button number from 1 on");
            }
        } else if (name == "host") {
            e.kind = LinuxScriptedEvent::kHost;
            if (n < 1) {
                return fail("expected 'host NAME [KEY=VALUE...]'");
            }
            e.keyName = a[0];
            for (size_t i = 1; i < n; ++i) {
                const size_t equals = a[i].find('=');
                // An '=' in first place would mean an empty key. An empty value, as in "key=", is
                // accepted, but a value cannot contain blanks because the line was split at them.
                if (equals == std::string::npos || equals == 0) {
                    return fail("expected KEY=VALUE, not '" + a[i] + "'");
                }
                e.flags.push_back(a[i]);
            }
        } else if (name == "pick") {
            e.kind = LinuxScriptedEvent::kPick;
            if (n != 1) {
                return fail("expected 'pick NAME' or 'pick cancel'");
            }
            // Cancelling is stored as an empty name. A word from the line is never empty, so the
            // two cannot be confused, but an item called "cancel" cannot be picked.
            e.keyName = a[0] == "cancel" ? std::string() : a[0];
        } else if (name == "openURL") {
            e.kind = LinuxScriptedEvent::kOpenURL;
            if (n != 1) {
                return fail("expected 'openURL URL'");
            }
            e.keyName = a[0];
        } else if (OneOf(name, {"suspend", "resume", "exit", "memoryWarning", "relaunch"})) {
            if (n != 0) {
                return fail("'" + name + "' takes no arguments");
            }
            // The last case needs no test of its own: OneOf has admitted five names and four are
            // ruled out by then.
            e.kind = name == "suspend"    ? LinuxScriptedEvent::kSuspend
                     : name == "resume"   ? LinuxScriptedEvent::kResume
                     : name == "exit"     ? LinuxScriptedEvent::kExit
                     : name == "relaunch" ? LinuxScriptedEvent::kRelaunch
                                          : LinuxScriptedEvent::kMemoryWarning;
        } else {
            return fail("unknown event '" + name + "'");
        }
        events.push_back(e);
    }
    // Lines may be written in any frame order. The sort must be stable so that events of the same
    // frame keep their order in the file, such as a touch that begins and ends in one frame.
    std::stable_sort(events.begin(), events.end(),
                     [](const LinuxScriptedEvent& a, const LinuxScriptedEvent& b) { return a.frame < b.frame; });
    // Controller lines name controllers attached by an earlier line.
    std::set<long> attached;
    // Checked in playing order, not file order: "frame 10 controller add 0" written above "frame 5
    // controller button 0 a down" fails, and the error names the button's line. An ID may be added
    // again once it has been removed.
    for (const LinuxScriptedEvent& e : events) {
        if (e.kind != LinuxScriptedEvent::kController) {
            continue;
        }
        const bool isAttached = attached.count(e.id) != 0;
        std::string reason;
        if (e.phase == "add") {
            if (isAttached) {
                reason = "controller " + std::to_string(e.id) + " is already attached";
            }
            attached.insert(e.id);
        } else if (!isAttached) {
            reason = "controller " + std::to_string(e.id) + " is not attached";
        } else if (e.phase == "remove") {
            attached.erase(e.id);
        }
        if (!reason.empty()) {
            error = source + ", line " + std::to_string(e.line) + ": " + reason;
            return false;
        }
    }
    fEvents.swap(events);
    return true;
}

// The pointers refer into fEvents, so they hold only until the next successful Parse or the end of
// the script object. Events come in file order, and a frame without events gives an empty list.
std::vector<const LinuxScriptedEvent*> LinuxEventScript::EventsAt(long frame) const
{
    std::vector<const LinuxScriptedEvent*> result;
    for (const LinuxScriptedEvent& e : fEvents) {
        if (e.frame == frame) {
            result.push_back(&e);
        }
    }
    return result;
}

// Strictly later frames count; an event on the given frame itself does not.
bool LinuxEventScript::HasKindAfter(LinuxScriptedEvent::Kind kind, long frame) const
{
    for (const LinuxScriptedEvent& e : fEvents) {
        if (e.kind == kind && e.frame > frame) {
            return true;
        }
    }
    return false;
}

} // namespace Vex

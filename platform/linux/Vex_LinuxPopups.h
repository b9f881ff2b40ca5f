// Popups by name on Linux. "mail" opens the desktop's mail composer through
// xdg-email (Debian's xdg-utils) when there is a display and xdg-email is on
// PATH; there are no text messages or app store here, so "sms", "rateApp" and
// "appStore" cannot be shown. Names compare without regard to case.
//
// Mail options: "to", "cc", "bcc" (a string or an array of strings; other
// elements are skipped), "subject", "body" (strings) and "attachment" (one
// file table {filename=, baseDir=, type=} or an array of them). xdg-email runs
// as a child process with an argument vector (no shell); an address that
// starts with "-" is skipped so that no value becomes an option of its own.
// A "listener" option gets a "popupClosed" event (type "mail", cancelled
// when xdg-email did not succeed) once xdg-email has ended.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace Vex {

class LuaResource;

class LinuxPopups {
public:
    explicit LinuxPopups(bool hasDisplay);
    ~LinuxPopups();

    LinuxPopups(const LinuxPopups&) = delete;
    LinuxPopups& operator=(const LinuxPopups&) = delete;

    bool CanShow(const char* name) const;
    // Shows the popup with the options table at optionsIndex (0: none); false
    // when it cannot be shown.
    bool Show(lua_State* L, const char* name, int optionsIndex);

    // The arguments after "xdg-email" for the options table at index (0: none).
    static std::vector<std::string> MailArguments(lua_State* L, int index);
    // True when an executable xdg-email is found on PATH.
    static bool HasMailer();

    // Collects mailers that ended and reports them to their listeners; with
    // wait, waits for every one.
    void Reap(bool wait);

private:
    struct Child {
        int pid;
        std::unique_ptr<LuaResource> listener;
    };
    void Collect(bool wait, bool report);

    bool fHasDisplay;
    std::vector<Child> fChildren;
};

} // namespace Vex

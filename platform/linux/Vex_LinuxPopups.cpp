/*
 * Opens the mail composer by turning a Lua options table into an argument vector and starting
 * xdg-email as a child process. Show first collects earlier children, then checks that the popup
 * can be shown, builds the arguments, spawns, and stores the process id with its listener in
 * fChildren. Collect later takes ended children out of that list and sends their listeners the
 * result. Nothing here runs by itself when a child ends, so a listener hears of it during a later
 * call to Show or Reap.
 */
#include "Vex_LinuxPopups.h"

#include "Vex_Console.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibNative.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_LuaResource.h"
#include "Vex_Runtime.h"
#include "Vex_String.h"

#include "lua.h"
#include "lauxlib.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Vex {

namespace {

bool IsName(const char* name, const char* expected)
{
    return name && strcasecmp(name, expected) == 0;
}

// The strings of a string or an array of strings (other elements skipped).
std::vector<std::string> Strings(lua_State* L, int index, const char* key)
{
    std::vector<std::string> result;
    lua_getfield(L, index, key);
    // lua_type is tested rather than lua_isstring, which would also accept numbers; those are
    // skipped here.
    if (lua_type(L, -1) == LUA_TSTRING) {
        result.push_back(lua_tostring(L, -1));
    } else if (lua_istable(L, -1)) {
        const int n = (int)lua_objlen(L, -1);
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_type(L, -1) == LUA_TSTRING) {
                result.push_back(lua_tostring(L, -1));
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return result;
}

void AddAddresses(std::vector<std::string>& args, const char* option, const std::vector<std::string>& addresses)
{
    for (const std::string& address : addresses) {
        if (address.empty() || address[0] == '-') {
            continue;
        }
        // With an option, each address gets its own copy of it: two cc addresses a and b give --cc
        // a --cc b. The "to" addresses pass null and stand bare.
        if (option) {
            args.push_back(option);
        }
        args.push_back(address);
    }
}

void AddAttachment(lua_State* L, int index, std::vector<std::string>& args)
{
    String path;
    if (LuaLibSystem::PathForTable(L, index, path) && path.GetString()) {
        args.push_back("--attach");
        args.push_back(path.GetString());
    }
}

} // namespace

LinuxPopups::LinuxPopups(bool hasDisplay) : fHasDisplay(hasDisplay) {}

LinuxPopups::~LinuxPopups()
{
    // The game is gone: nobody hears of mailers that end now.
    Collect(false, false);
}

bool LinuxPopups::HasMailer()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Going on while start equals the size lets an empty last entry be tried: for "/usr/bin:"
    // start reaches 9, the size, and the empty entry means the current directory, as in a shell.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        const std::string dir = dirs.substr(start, end - start);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/xdg-email";
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool LinuxPopups::CanShow(const char* name) const
{
    return IsName(name, "mail") && fHasDisplay && HasMailer();
}

// The index must count from the bottom of the stack: a negative one would point elsewhere while
// the body is read, because the subject is still pushed then. The stack is back at its old height
// on return.
std::vector<std::string> LinuxPopups::MailArguments(lua_State* L, int index)
{
    std::vector<std::string> args;
    if (index == 0 || !lua_istable(L, index)) {
        return args;
    }
    const int top = lua_gettop(L);
    AddAddresses(args, "--cc", Strings(L, index, "cc"));
    AddAddresses(args, "--bcc", Strings(L, index, "bcc"));
    lua_getfield(L, index, "subject");
    if (lua_type(L, -1) == LUA_TSTRING) {
        args.push_back("--subject");
        args.push_back(lua_tostring(L, -1));
    }
    lua_getfield(L, index, "body");
    if (lua_type(L, -1) == LUA_TSTRING) {
        args.push_back("--body");
        args.push_back(lua_tostring(L, -1));
    }
    lua_settop(L, top);
    lua_getfield(L, index, "attachment");
    if (lua_istable(L, -1)) {
        const int attachments = lua_gettop(L);
        lua_getfield(L, attachments, "filename");
        // A table with a filename is one attachment; without one it is read as an array of file
        // tables.
        const bool single = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (single) {
            AddAttachment(L, attachments, args);
        } else {
            const int n = (int)lua_objlen(L, attachments);
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, attachments, i);
                AddAttachment(L, lua_gettop(L), args);
                lua_pop(L, 1);
            }
        }
    }
    lua_settop(L, top);
    AddAddresses(args, nullptr, Strings(L, index, "to"));
    return args;
}

bool LinuxPopups::Show(lua_State* L, const char* name, int optionsIndex)
{
    Reap(false);
    if (!CanShow(name)) {
        return false;
    }
    std::vector<std::string> args = MailArguments(L, optionsIndex);
    args.insert(args.begin(), "xdg-email");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        // argv points into the strings of args, so args must not change between here and the
        // spawn.
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so errno is not consulted.
    const int error = posix_spawnp(&pid, "xdg-email", nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        Vex_Printf("WARNING: xdg-email could not be started: %s", std::strerror(error));
        return false;
    }
    Child child;
    child.pid = (int)pid;
    if (optionsIndex != 0 && lua_istable(L, optionsIndex)) {
        lua_getfield(L, optionsIndex, "listener");
        Runtime* runtime = LuaContext::GetRuntime(L);
        if (runtime && Lua::IsListener(L, -1, "popupClosed")) {
            child.listener.reset(new LuaResource(runtime->VMContext().GetStateHolder(), lua_gettop(L)));
        }
        lua_pop(L, 1);
    }
    fChildren.push_back(std::move(child));
    return true;
}

void LinuxPopups::Reap(bool wait)
{
    Collect(wait, true);
}

void LinuxPopups::Collect(bool wait, bool report)
{
    std::vector<std::pair<std::unique_ptr<LuaResource>, bool>> ended;
    for (size_t i = 0; i < fChildren.size();) {
        int status = 0;
        const pid_t done = waitpid((pid_t)fChildren[i].pid, &status, wait ? 0 : WNOHANG);
        // A child that waitpid no longer knows is dropped too and counts as not succeeded. After
        // EINTR a waiting call tries the same child again, while a non-waiting one moves on to the
        // next.
        if (done == (pid_t)fChildren[i].pid || (done < 0 && errno != EINTR)) {
            const bool succeeded = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            ended.emplace_back(std::move(fChildren[i].listener), !succeeded);
            fChildren.erase(fChildren.begin() + (long)i);
        } else if (!wait) {
            ++i;
        }
    }
    // Listeners are called once the loop is over, because one that opens another popup changes
    // fChildren.
    for (auto& end : ended) {
        if (report && end.first) {
            LuaLibNative::OnPopupClosed(end.first.get(), "mail", end.second);
        }
    }
}

} // namespace Vex

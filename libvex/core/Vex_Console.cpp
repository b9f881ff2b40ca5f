/*
 * Writes log messages to standard output or, in system log mode, to standard error. Vex_VPrintf
 * checks the enabled flag first, then the sink mode, which the first enabled message settles for
 * the whole process. A query installed after that point no longer changes the sink. Lua's print
 * takes a separate path: it joins its arguments and goes straight to the system log line, whatever
 * the flag or the mode.
 */
#include "Vex_Console.h"

#include "lua.h"
#include "lauxlib.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

enum { kSinkUndecided = -1, kSinkSystemLog = 0, kSinkStandardOutput = 1 };

std::atomic<int> sSinkMode{kSinkUndecided};
std::atomic<bool> sLogEnabled{true};

bool DefaultUseSystemLogQuery()
{
    const char* value = getenv("useSystemLog");
    if (!value) {
        return false;
    }
    return strcmp(value, "1") == 0 || strcasecmp(value, "true") == 0 || strcasecmp(value, "yes") == 0;
}

std::atomic<Vex_UseSystemLogQuery> sUseSystemLogQuery{DefaultUseSystemLogQuery};

int DecideSinkMode()
{
    // Shells commonly set "_" to the command they start, so its absence suggests a launch without
    // a shell. Such a launch goes to the system log without consulting the query.
    const char* launcher = getenv("_");
    if (!launcher || strcmp(launcher, "/usr/bin/open") == 0) {
        return kSinkSystemLog;
    }
    Vex_UseSystemLogQuery query = sUseSystemLogQuery.load();
    if (query && query()) {
        return kSinkSystemLog;
    }
    return kSinkStandardOutput;
}

int SinkMode()
{
    int mode = sSinkMode.load();
    if (mode == kSinkUndecided) {
        int decided = DecideSinkMode();
        // The first decision wins when two threads race.
        sSinkMode.compare_exchange_strong(mode, decided);
        mode = sSinkMode.load();
    }
    return mode;
}

const char* ProcessName() { return program_invocation_short_name; }

void WriteTimeStamp(FILE* stream)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    char text[32];
    size_t n = strftime(text, sizeof(text), "%b %d %H:%M:%S", &local);
    text[n] = '\0';
    // Nanoseconds become milliseconds: 45600000 prints as .045.
    fprintf(stream, "%s.%03d: ", text, (int)(now.tv_nsec / 1000000));
}

bool LastCharIsNewline(const char* text)
{
    size_t length = text ? strlen(text) : 0;
    return length > 0 && text[length - 1] == '\n';
}

void WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        // A signal that interrupts the write before any byte went out is no failure, so the same
        // bytes are tried again. Other errors drop the rest of the message.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        length -= (size_t)n;
    }
}

// The text of one pipe message, or false when it cannot be formatted.
bool BuildMessage(const char* format, va_list args, std::string& text)
{
    // A plain "%s" needs no formatting pass, and a null string gets a fixed text here. Reading
    // through a copy leaves args unread for the caller.
    if (strcmp(format, "%s") == 0) {
        va_list copy;
        va_copy(copy, args);
        const char* s = va_arg(copy, const char*);
        va_end(copy);
        text = s ? s : "(null)";
        return true;
    }
    char* formatted = nullptr;
    if (Vex_VAsprintf(&formatted, format, args) < 0) {
        return false;
    }
    text = formatted;
    free(formatted);
    return true;
}

} // namespace

int Vex_VPrintfToStream(FILE* stream, const char* format, va_list args)
{
    // Narrow output only: once a stream has narrow output, glibc drops wide
    // output to it (and the other way round).
    va_list copy;
    va_copy(copy, args);
    int result = vfprintf(stream, format, copy);
    va_end(copy);
    return result;
}

// Formats into a new buffer that the caller releases with free, and returns the length without the
// NUL. On failure it returns -1 and *out stays null.
int Vex_VAsprintf(char** out, const char* format, va_list args)
{
    *out = nullptr;
    va_list copy;
    va_copy(copy, args);
    // A null buffer of size 0 only measures: "%d" with 42 gives 2, so 3 bytes are allocated.
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        return -1;
    }
    char* buffer = (char*)calloc((size_t)length + 1, 1);
    if (!buffer) {
        return -1;
    }
    // The measuring pass used up the first copy, so the second pass needs a fresh one.
    va_copy(copy, args);
    int written = vsnprintf(buffer, (size_t)length + 1, format, copy);
    va_end(copy);
    if (written < 0) {
        free(buffer);
        return -1;
    }
    *out = buffer;
    return written;
}

namespace {

// One write per message keeps lines from different threads whole.
void WriteSystemLogLine(const char* text, size_t length)
{
    std::string line = ProcessName();
    line += '[';
    line += std::to_string((long)getpid());
    line += "] ";
    line.append(text, length);
    // The prefix guarantees that line is not empty, so back() is valid even for an empty message.
    if (line.back() != '\n') {
        line += '\n';
    }
    WriteAll(STDERR_FILENO, line.data(), line.size());
}

} // namespace

void Vex_SystemLogV(const char* format, va_list args)
{
    char* text = nullptr;
    if (Vex_VAsprintf(&text, format, args) < 0) {
        // When formatting fails, the raw format string is logged so the message is not lost
        // entirely.
        WriteSystemLogLine(format, strlen(format));
        return;
    }
    WriteSystemLogLine(text, strlen(text));
    free(text);
}

void Vex_SystemLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Vex_SystemLogV(format, args);
    va_end(args);
}

int Vex_VPrintf(const char* format, va_list args)
{
    // Returning before SinkMode means that a disabled log does not settle the sink.
    if (!sLogEnabled.load() || !format) {
        return 0;
    }

    if (SinkMode() == kSinkSystemLog) {
        Vex_SystemLogV(format, args);
        return 0;
    }

    int result = 0;
    bool terminal = isatty(STDOUT_FILENO) != 0;
    if (terminal) {
        WriteTimeStamp(stdout);
    }
    const char* name = ProcessName();
    if (strcmp(name, "Tavrin Simulator") != 0) {
        fprintf(stdout, "%s: ", name);
    }

    // A pipe or a file gets the message's lines as they are: one write, so
    // that the lines of one message stay together.
    std::string text;
    // When BuildMessage fails, args is still unread and the direct path below can use it.
    if (!terminal && BuildMessage(format, args, text)) {
        fwrite(text.data(), 1, text.size(), stdout);
        if (text.empty() || text.back() != '\n') {
            fputc('\n', stdout);
        }
    } else {
        result = Vex_VPrintfToStream(stdout, format, args);
        // An empty result still needs the newline, because a prefix may already stand on the line.
        if (result == 0 || !LastCharIsNewline(format)) {
            fputc('\n', stdout);
        }
        // Only terminal output reports a character count; pipes, files and the system log give 0.
        if (!terminal) {
            result = 0;
        }
    }
    // Output to a pipe or file is normally fully buffered, so without the flush a message could
    // sit unseen until much later.
    fflush(stdout);
    return result;
}

int Vex_Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = Vex_VPrintf(format, args);
    va_end(args);
    return result;
}

bool Vex_IsLogEnabled() { return sLogEnabled.load(); }

void Vex_SetLogEnabled() { sLogEnabled.store(true); }

void Vex_SetLogDisabled() { sLogEnabled.store(false); }

void Vex_SetUseSystemLogQuery(Vex_UseSystemLogQuery query)
{
    // Null brings back the environment variable check instead of leaving no query.
    sUseSystemLogQuery.store(query ? query : DefaultUseSystemLogQuery);
}

int Vex_LuaPrint(lua_State* L)
{
    // Counted before tostring is pushed, so the arguments stay at 1 to n and the function sits at
    // n + 1.
    int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    std::string joined;
    for (int i = 1; i <= n; i++) {
        // lua_call consumes the function it calls, so each round calls a copy. Popping the result
        // afterwards puts the original back at -1 for the next round.
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* s = lua_tolstring(L, -1, &length);
        if (!s) {
            luaL_error(L, "'tostring' must return a string to 'print'");
        }
        if (i > 1) {
            joined += '\t';
        }
        // Appending by length keeps NUL bytes inside a Lua string.
        joined.append(s, length);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    WriteSystemLogLine(joined.data(), joined.size());
    return 0;
}

int Vex_LuaOpenBaseLib(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        {"print", Vex_LuaPrint},
        {nullptr, nullptr},
    };
    // Given a library name, luaL_register leaves the library table on the stack, and that is the
    // one result returned.
    luaL_register(L, "tavrinbaselib", kFunctions);
    return 1;
}

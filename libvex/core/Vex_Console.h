// The console sink through which all engine diagnostics go, and the engine's
// Lua print. Callable from any thread.
//
// The sink is chosen once, by the first message: standard output when the
// environment variable "_" is set, is not "/usr/bin/open" and the user default
// "useSystemLog" is not true; the system log otherwise. On standard output a
// terminal gets "MMM dd HH:mm:ss.SSS: <process>: <text>" lines; a pipe or file
// gets "<process>: <text>" and the message's further lines as they are, ended
// by a newline, without time stamps or terminal codes. The system log of this
// platform is standard error, "<process>[<pid>] <text>" per message.
#pragma once

#include <cstdarg>
#include <cstdio>

struct lua_State;

int Vex_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns 0, or on a terminal the count of the formatted print.
int Vex_VPrintf(const char* format, va_list args);
// Formats to stream; the count written, or -1. args is not consumed.
int Vex_VPrintfToStream(FILE* stream, const char* format, va_list args);
// Formats into a new NUL-terminated block (free it with free) stored in *out;
// returns its length in bytes, or -1 (and *out is null). args is not consumed.
int Vex_VAsprintf(char** out, const char* format, va_list args);

bool Vex_IsLogEnabled();
void Vex_SetLogEnabled();
void Vex_SetLogDisabled();

// The system log (standard error here); a line break is added when missing.
void Vex_SystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Vex_SystemLogV(const char* format, va_list args);

// The source of the user default "useSystemLog". The default reads the
// environment variable "useSystemLog" ("1", "true" or "yes" mean true); the
// preference store may install its own before the first message. Null restores
// the default.
typedef bool (*Vex_UseSystemLogQuery)();
void Vex_SetUseSystemLogQuery(Vex_UseSystemLogQuery query);

// Registers the library "tavrinbaselib" with its one function, print; leaves
// the library table on the stack and returns 1.
int Vex_LuaOpenBaseLib(lua_State* L);
// Lua print: tostring of every argument, joined by tabs, to the system log.
int Vex_LuaPrint(lua_State* L);

/*
 * plugin.winpaste: the Windows clipboard as text for a Lua 5.1 host.
 *
 *   local clip = require "plugin.winpaste"   -- plugin\winpaste.dll
 *   clip.SetText("hello")                    -- true when the clipboard holds it
 *   local ok, text = clip.GetText()          -- true and the text, or false
 *
 * The text is CF_TEXT: bytes in the system's ANSI code page, passed through
 * unchanged in both directions.
 */
#include <windows.h>

#include "lauxlib.h"
#include "lua.h"

/* The length of the text in a block of size bytes: up to its first NUL; -1
   when there is none inside the block (not text). */
static SSIZE_T TextLength(const char *bytes, SIZE_T size)
{
    SIZE_T i;
    for (i = 0; i < size; ++i) {
        if (bytes[i] == '\0') {
            return (SSIZE_T)i;
        }
    }
    return -1;
}

static int GetText(lua_State *L)
{
    int ok = 0;
    lua_settop(L, 0);
    if (OpenClipboard(NULL)) {
        HANDLE data = GetClipboardData(CF_TEXT);
        if (data) {
            const char *bytes = (const char *)GlobalLock(data);
            if (bytes) {
                /* A block another program left without a NUL is read no
                   further than its size. */
                if (TextLength(bytes, GlobalSize(data)) >= 0) {
                    lua_pushstring(L, bytes);
                    ok = 1;
                }
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    lua_pushboolean(L, ok);
    if (ok) {
        lua_insert(L, -2);
    }
    return lua_gettop(L);
}

static int SetText(lua_State *L)
{
    HGLOBAL block;
    char *bytes;
    const char *text;
    size_t n;
    int ok = 0;
    /* Null for anything but a string or a number (made a string in place). */
    text = lua_tolstring(L, 1, NULL);
    if (!text) {
        lua_pushboolean(L, 0);
        return 1;
    }
    /* The block is made whole before the clipboard is touched: when it
       cannot be, the clipboard keeps what it held. */
    n = lua_objlen(L, 1);
    block = GlobalAlloc(GMEM_MOVEABLE, n + 1);
    if (!block) {
        lua_pushboolean(L, 0);
        return 1;
    }
    bytes = (char *)GlobalLock(block);
    if (!bytes) {
        GlobalFree(block);
        lua_pushboolean(L, 0);
        return 1;
    }
    memcpy(bytes, text, n + 1);
    GlobalUnlock(block);
    if (OpenClipboard(NULL)) {
        if (EmptyClipboard()) {
            ok = SetClipboardData(CF_TEXT, block) != NULL;
        }
        CloseClipboard();
    }
    /* Handed over, the block is the clipboard's; else it is still ours. */
    if (!ok) {
        GlobalFree(block);
    }
    lua_pushboolean(L, ok);
    return 1;
}

static const luaL_Reg kFunctions[] = {
    {"GetText", GetText},
    {"SetText", SetText},
    {NULL, NULL},
};

__declspec(dllexport) int luaopen_plugin_winpaste(lua_State *L)
{
    lua_createtable(L, 0, 0);
    luaL_register(L, NULL, kFunctions);
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}

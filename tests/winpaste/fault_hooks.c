/* The stand-ins of fault_hooks.h, calling the real functions. */
#include "fault_hooks.h"

#undef GlobalAlloc
#undef GetClipboardData

#include <string.h>

static const char *Fault(void)
{
    static char value[4096];
    const DWORD n = GetEnvironmentVariableA("PLAYSHELL_WINPASTE_FAULT", value, sizeof value);
    return n > 0 && n < sizeof value ? value : "";
}

static int Hex(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
}

HGLOBAL TestGlobalAlloc(UINT flags, SIZE_T size)
{
    return strstr(Fault(), "alloc") ? NULL : GlobalAlloc(flags, size);
}

HANDLE TestGetClipboardData(UINT format)
{
    static HGLOBAL block;
    static int calls;
    const char *hex = strstr(Fault(), "blocks:");
    size_t n, i;
    int k;
    unsigned char *bytes;
    if (format != CF_TEXT || !hex) {
        return GetClipboardData(format);
    }
    /* The next block of the comma-separated list, the last one again past its end. */
    hex += 7;
    for (k = 0; k < calls && strchr(hex, ','); ++k) {
        hex = strchr(hex, ',') + 1;
    }
    ++calls;
    n = strcspn(hex, ", ") / 2;
    /* Owned here, as the clipboard owns its blocks. */
    if (block) {
        GlobalFree(block);
    }
    block = GlobalAlloc(GMEM_MOVEABLE, n);
    bytes = block ? (unsigned char *)GlobalLock(block) : NULL;
    if (!bytes) {
        return NULL;
    }
    for (i = 0; i < n; ++i) {
        bytes[i] = (unsigned char)(Hex(hex[2 * i]) * 16 + Hex(hex[2 * i + 1]));
    }
    GlobalUnlock(block);
    return block;
}

/*
 * Test build of plugin.winpaste (included before its source): the clipboard
 * and memory calls go through stand-ins that the environment variable
 * PLAYSHELL_WINPASTE_FAULT can turn into faults, which the real clipboard
 * (wine's included) cannot be made to show:
 *   "alloc"                  GlobalAlloc fails
 *   "blocks:HEX,HEX..."      each GetClipboardData(CF_TEXT) gives the next
 *                            block of exactly these bytes (wine's own
 *                            clipboard ends every CF_TEXT block with a NUL)
 * (both may be given, separated by a blank).
 */
#ifndef PLAYSHELL_WINPASTE_FAULT_HOOKS_H
#define PLAYSHELL_WINPASTE_FAULT_HOOKS_H

#include <windows.h>

HGLOBAL TestGlobalAlloc(UINT flags, SIZE_T size);
HANDLE TestGetClipboardData(UINT format);

#define GlobalAlloc TestGlobalAlloc
#define GetClipboardData TestGetClipboardData

#endif

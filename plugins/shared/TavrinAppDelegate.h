/* Application-delegate callbacks for native plug-ins. A plug-in named in the
 * "TavrinDelegates" array of the game's property-list values (the "plist"
 * table of build.settings) exports
 *
 *     const TavrinAppDelegate* TavrinAppDelegate_<name>(void);
 *
 * (the plug-in's name with every "." made "_"), found like a plug-in's entry
 * point: among the program's symbols, then in the game's Frameworks folder.
 * Every callback is optional (null: the plug-in does not take that message).
 */
#ifndef TavrinAppDelegate_H
#define TavrinAppDelegate_H

#include "lua.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TavrinAppDelegate {
    /* The application finished launching, opened with url (null: none). */
    int (*didFinishLaunching)(void* delegate, const char* url);
    /* The application was asked to open url. */
    int (*openURL)(void* delegate, const char* url);
    /* The supported interface orientations (a mask): the answer replaces it. */
    int (*supportedInterfaceOrientations)(void* delegate, int mask);
    /* Launch arguments: push a string key and answer 1 to add one, then push
     * its value (given the launch URL, or null) and answer 1. */
    int (*pushLaunchArgKey)(void* delegate, lua_State* L);
    int (*pushLaunchArgValue)(void* delegate, lua_State* L, const char* url);
    /* Any other message ("willLoadMain", "didLoadMain", "applicationDidEnterBackground",
     * "applicationWillEnterForeground", "applicationWillTerminate"): answer
     * non-zero when taken, with the answer in *answer. */
    int (*message)(void* delegate, const char* name, int* answer);
    /* Passed back as the first argument of every callback. */
    void* delegate;
} TavrinAppDelegate;

typedef const TavrinAppDelegate* (*TavrinAppDelegateEntry)(void);

#ifdef __cplusplus
}
#endif

#endif

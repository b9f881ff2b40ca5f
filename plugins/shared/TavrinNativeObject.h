/* Views a plug-in shows as display objects. The plug-in describes its view
 * with a record of callbacks and pushes a display object for it; the engine
 * places the view like its own native views (over the scene, moved, rotated,
 * faded and hidden with its groups) and asks the plug-in for its pixels every
 * frame the view is shown. Lua keys of the object reach the plug-in first,
 * then the view's own ("isVisible", "alpha", "hasBackground"), then those of
 * every display object. */
#ifndef TavrinNativeObject_H
#define TavrinNativeObject_H

#include "TavrinMacros.h"

#include "lua.h"

#include <stdint.h>

TAVRIN_EXTERN_C_BEGIN

/* Copied by the engine when the object is pushed. Every callback gets the
 * record's userData, which stays the plug-in's. */
typedef struct TavrinNativeObject {
    /* sizeof(TavrinNativeObject), 56: any other value is refused as a
     * different binary version. */
    uint64_t size;
    void* userData;
    /* Optional: paints the view. rgba holds width x height pixels, four bytes
     * each (not premultiplied), rows top first and tightly packed, as the
     * last call left them (all transparent at first and after a change of
     * size, which follows the object's size on the screen). Without it the
     * object has no view and nothing is shown. */
    void (*onDraw)(void* userData, unsigned char* rgba, unsigned int width, unsigned int height);
    /* Optional: pushes the value of a Lua key and returns how many values it
     * pushed; 0 leaves the key to the engine. */
    int (*onIndex)(lua_State* L, const char* key, void* userData);
    /* Optional: takes the Lua value at valueIndex for key; non-zero when it
     * took it, 0 leaves the key to the engine. */
    int (*onNewIndex)(lua_State* L, const char* key, int valueIndex, void* userData);
    /* Optional: a press (touch or left click) inside the shown view, at (x, y)
     * pixels from its top-left corner; the game does not hear it. */
    void (*onPress)(void* userData, float x, float y);
    /* Optional: called once, when the display object goes or the display
     * tears down; no callback is made afterwards. */
    void (*onFinalize)(void* userData);
} TavrinNativeObject;

/* Pushes a display object showing the plug-in's view (1), placed in the
 * current stage by the rectangle's left-top corner (x, y) and size in content
 * units whatever the graphics compatibility mode; 0 with nothing pushed when
 * the width or the height is not above 0 or the record is refused. */
TAVRIN_API int TavrinPushNativeObject(lua_State* L, const TavrinNativeObject* object, double x, double y,
                                      double width, double height);

TAVRIN_EXTERN_C_END

#endif /* TavrinNativeObject_H */

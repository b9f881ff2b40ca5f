/* Textures whose pixels a plug-in supplies. The plug-in fills the callback
 * record and pushes a texture object; display.newImageRect(tex.filename,
 * tex.baseDir, w, h) shows it, and tex:invalidate() makes the engine ask for
 * the pixels again at the next frame. */
#ifndef TavrinExternal_H
#define TavrinExternal_H

#include "TavrinMacros.h"

#include "lua.h"

#include <stdint.h>

TAVRIN_EXTERN_C_BEGIN

typedef enum {
    kTavrinExternalBitmapFormat_Undefined = 0, /* treated as RGBA */
    kTavrinExternalBitmapFormat_Mask = 1,      /* one byte per pixel */
    kTavrinExternalBitmapFormat_RGB = 2,       /* three bytes per pixel */
    kTavrinExternalBitmapFormat_RGBA = 3,      /* four bytes per pixel */
} TavrinExternalBitmapFormat;

/* Copied by the engine when the texture is pushed. Every callback gets the
 * user data given to TavrinExternalPushTexture, which stays the plug-in's. */
typedef struct TavrinExternalTextureCallbacks {
    /* sizeof(TavrinExternalTextureCallbacks), 64: any other value is refused
     * as a different binary version. */
    uint64_t size;
    /* Required: the size in pixels. */
    unsigned int (*onGetWidth)(void* userData);
    unsigned int (*onGetHeight)(void* userData);
    /* Required: tightly packed rows, top row first, in the bitmap format.
     * Asked for when the texture is (re)loaded. */
    const void* (*onRequestBitmap)(void* userData);
    /* Optional: the engine is done with the pointer it last obtained. */
    void (*onReleaseBitmap)(void* userData);
    /* Optional: absent means RGBA. */
    TavrinExternalBitmapFormat (*onGetFormat)(void* userData);
    /* Optional: called once, when the texture goes or the display tears down;
     * no callback is made afterwards. */
    void (*onFinalize)(void* userData);
    /* Optional: pushes the value of a key the texture object does not know
     * and returns how many values it pushed. */
    int (*onGetField)(lua_State* L, const char* field, void* userData);
} TavrinExternalTextureCallbacks;

/* Pushes a new texture object (1), or reports why not and pushes nothing (0).
 * The texture lives until tex:releaseSelf() and the last image using it go. */
TAVRIN_API int TavrinExternalPushTexture(lua_State* L, const TavrinExternalTextureCallbacks* callbacks,
                                         void* userData);
/* The user data of the texture object at stack index 1 (the object whose
 * method was called), or null when that is not an external texture. */
TAVRIN_API void* TavrinExternalGetUserData(lua_State* L);
/* 1 for a mask, 3 for RGB, 4 for everything else. */
TAVRIN_API int TavrinExternalFormatBPP(TavrinExternalBitmapFormat format);

TAVRIN_EXTERN_C_END

#endif /* TavrinExternal_H */

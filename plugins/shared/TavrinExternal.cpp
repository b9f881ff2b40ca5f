// Plug-in textures: the callback record becomes an external texture resource
// of the runtime display's texture factory, pushed as its Lua object.
#include "TavrinExternal.h"
#include "TavrinThread.h"
#include "TavrinLua.h"

#include "Vex_Display.h"
#include "Vex_LuaContext.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_Runtime.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"
#include "Vex_TextureResourceAdapter.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

// Turns a plug-in's record of callbacks into an external texture and pushes its Lua object. A push
// validates the record, asks the plug-in for format and size, copies the record, and has the
// display's texture factory create and retain the texture under a fresh key. The checks on layout
// exist because that copy is made byte by byte into the engine's own type.
static_assert(sizeof(TavrinExternalTextureCallbacks) == 64, "the callback record is 64 bytes");
static_assert(sizeof(TavrinExternalTextureCallbacks) == sizeof(Vex::ExternalTextureCallbacks),
              "the engine's copy of the record has the plug-in's layout");
// onGetField is the record's last field, so a matching offset and total size catch a shift in the
// fields before it.
static_assert(offsetof(TavrinExternalTextureCallbacks, onGetField) ==
                  offsetof(Vex::ExternalTextureCallbacks, onGetField),
              "the engine's copy of the record has the plug-in's layout");

namespace {

// Process-wide: the n of every texture's key "tavrin://exTex_<n>".
unsigned int sExternalCounter = 1;

} // namespace

int TavrinExternalPushTexture(lua_State* L, const TavrinExternalTextureCallbacks* callbacks, void* userData)
{
    TAVRIN_REFUSE_OFF_THREAD(L, 0);
    // The size is tested before any other field is read, as a record with another layout could
    // hold anything at those offsets.
    if (!callbacks || callbacks->size != sizeof(TavrinExternalTextureCallbacks)) {
        TavrinLuaError(L, "TextureResourceExternal - invalid binary version for callback structure; size value "
                          "isn't valid\n");
        return 0;
    }
    if (!callbacks->onRequestBitmap || !callbacks->onGetWidth || !callbacks->onGetHeight) {
        TavrinLuaError(L, "TextureResourceExternal - bitmap, width and height callbacks are required\n");
        return 0;
    }
    Vex::Runtime* runtime = Vex::LuaContext::GetRuntime(L);
    if (!runtime) {
        return 0;
    }
    // A size that cannot be a texture is refused before a texture (or a key)
    // exists; the bitmap checks again whenever it is asked for pixels.
    const TavrinExternalBitmapFormat format =
        callbacks->onGetFormat ? callbacks->onGetFormat(userData) : kTavrinExternalBitmapFormat_RGBA;
    // These calls run the plug-in's code before a texture exists, so userData must be ready for
    // use by the time of the push.
    if (!Vex::PlatformPluginBitmap::SizeFits(callbacks->onGetWidth(userData), callbacks->onGetHeight(userData),
                                             (U32)TavrinExternalFormatBPP(format))) {
        return 0;
    }
    Vex::ExternalTextureCallbacks copy;
    memcpy(&copy, callbacks, sizeof copy);

    // The longest key fits: 15 characters of prefix, up to 10 digits and the NUL make 26 of the 30
    // bytes.
    char key[30];
    snprintf(key, sizeof key, "tavrin://exTex_%u", sExternalCounter++);
    Vex::TextureFactory& factory = runtime->GetDisplay().GetTextureFactory();
    Vex::SharedPtr<Vex::TextureResource> texture = factory.CreateExternal(key, copy, userData);
    if (texture.IsNull()) {
        return 0;
    }
    // The factory is made to hold the texture as well, since the local pointer lets go when this
    // function returns.
    factory.Retain(texture);
    texture->PushProxy(L);
    return 1;
}

void* TavrinExternalGetUserData(lua_State* L)
{
    TAVRIN_REFUSE_OFF_THREAD(L, nullptr);
    return Vex::TextureResourceExternalAdapter::GetUserData(L);
}

int TavrinExternalFormatBPP(TavrinExternalBitmapFormat format)
{
    switch (format) {
    case kTavrinExternalBitmapFormat_Mask: return 1;
    case kTavrinExternalBitmapFormat_RGB: return 3;
    // Undefined and unknown values count as RGBA, the same choice the push makes when onGetFormat
    // is absent.
    default: return 4;
    }
}

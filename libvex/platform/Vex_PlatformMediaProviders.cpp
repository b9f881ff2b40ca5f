/*
 * Turns a picker's result into fields of the completion event. Both callbacks expect the event
 * table on top of the Lua stack and leave it there; "completed" is set even when nothing was
 * picked, so a listener can rely on it.
 */
#include "Vex_PlatformMediaProviders.h"

#include "Vex_BitmapPaint.h"
#include "Vex_Display.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibDisplayImages.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_Runtime.h"

#include "lua.h"

namespace Vex {

PlatformImageProvider::Result::~Result() { delete bitmap; }

PlatformImageProvider::~PlatformImageProvider() = default;

void PlatformImageProvider::AddProperties(lua_State* L, void* data)
{
    Result* result = static_cast<Result*>(data);
    Runtime* runtime = LuaContext::GetRuntime(L);
    if (result && result->bitmap && runtime) {
        Display& display = runtime->GetDisplay();
        BitmapPaint* paint = BitmapPaint::NewFromBitmap(display.GetTextureFactory(), result->bitmap, false);
        // The paint has taken the bitmap over; clearing the pointer keeps the Result's destructor
        // from deleting it a second time.
        result->bitmap = nullptr;
        if (paint && LuaLibDisplayImages::PushImage(L, nullptr, paint, display, nullptr)) {
            lua_setfield(L, -2, "target");
        }
    }
    // Follows hasValue rather than the presence of "target", so a pick without a bitmap can still
    // count as completed.
    lua_pushboolean(L, result && result->hasValue);
    lua_setfield(L, -2, "completed");
}

PlatformVideoProvider::~PlatformVideoProvider() = default;

PlatformVideoPlayer::~PlatformVideoPlayer() = default;

void PlatformVideoProvider::AddProperties(lua_State* L, void* data)
{
    const Result* result = static_cast<const Result*>(data);
    const bool picked = result && result->url && *result->url;
    if (picked) {
        lua_pushstring(L, result->url);
        lua_setfield(L, -2, "url");
        // A duration of 0 is left out, so the script reads nil rather than a zero length.
        if (result->duration > 0) {
            lua_pushnumber(L, (lua_Number)result->duration);
            lua_setfield(L, -2, "duration");
        }
        if (result->fileSize > 0) {
            lua_pushnumber(L, (lua_Number)result->fileSize);
            lua_setfield(L, -2, "fileSize");
        }
    }
    lua_pushboolean(L, picked);
    lua_setfield(L, -2, "completed");
}

} // namespace Vex

/*
 * Answers Lua's reads, writes and method calls on texture userdata. A read looks the key up in the
 * hash of its kind's own names and switches on the index; a miss goes on to the base adapter for
 * the common keys. Method keys push plain C functions that are not bound to a texture, so each
 * takes its texture from argument 1 again. A detached proxy has no resource: reads then give no
 * value and methods do nothing.
 */
#include "Vex_TextureResourceAdapter.h"

#include "Vex_Display.h"
#include "Vex_GroupObject.h"
#include "Vex_Lua.h"
#include "Vex_LuaDisplayProxyVTable.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_RenderTypes.h"
#include "Vex_StringHash.h"
#include "Vex_Texture.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"

#include "lua.h"
#include "lauxlib.h"

#include <cstring>

namespace Vex {

namespace {

// The position of a name is its case number in ValueForKey, so a new key goes at the end and the
// count grows with it.
const char* const kBaseKeys[] = {"filename", "baseDir", "type", "releaseSelf"};
const int kNumBaseKeys = 4;
const char* const kBitmapKeys[] = {"preload", "wrapX", "wrapY"};
const int kNumBitmapKeys = 3;
// Positions 0, 1, 8 and 9 are also the writable cases of SetValueForKey; moving a name means
// changing both switches.
const char* const kCanvasKeys[] = {"width",         "height", "pixelWidth", "pixelHeight", "setBackground",
                                   "draw",          "invalidate", "cache",  "anchorX",     "anchorY"};
const int kNumCanvasKeys = 10;
const char* const kExternalKeys[] = {"width", "height", "invalidate"};
const int kNumExternalKeys = 3;

// Compares addresses, which works because each Instance() returns one static object. The base
// adapter itself is not accepted.
bool IsTextureAdapter(const MLuaUserdataAdapter* adapter)
{
    return adapter == &TextureResourceBitmapAdapter::Instance() ||
           adapter == &TextureResourceCanvasAdapter::Instance() ||
           adapter == &TextureResourceExternalAdapter::Instance();
}

// The texture of a method's argument 1; the standard argument error for a
// value that is not a texture userdata, null for a released texture.
TextureResource* CheckTexture(lua_State* L, const MLuaUserdataAdapter* adapter, const char* expected)
{
    LuaUserdataProxy* proxy = LuaUserdataProxy::CheckProxy(L, 1, adapter, expected);
    // With a null adapter the kind is tested here, so that releaseSelf accepts all three kinds.
    // luaL_typerror does not return. A proxy whose userdata is already null skips the test and
    // gives null below, so a second releaseSelf does nothing instead of raising an error.
    if (proxy && proxy->GetUserdata() && !adapter && !IsTextureAdapter(proxy->GetAdapter())) {
        luaL_typerror(L, 1, expected);
    }
    return proxy ? TextureResourceAdapter::ToResource(*proxy) : nullptr;
}

int ReleaseSelf(lua_State* L)
{
    TextureResource* resource = CheckTexture(L, nullptr, "texture");
    if (resource) {
        // The Lua references are dropped while the resource still exists; the pointer is not to be
        // used after ReleaseProxyAndSelf.
        resource->ReleaseLuaReferences(L);
        resource->ReleaseProxyAndSelf();
    }
    return 0;
}

int PreloadMethod(lua_State* L)
{
    TextureResource* resource = CheckTexture(L, &TextureResourceBitmapAdapter::Instance(), "texture");
    if (resource) {
        resource->Preload();
    }
    return 0;
}

TextureResourceCanvas* CheckCanvas(lua_State* L)
{
    return static_cast<TextureResourceCanvas*>(
        CheckTexture(L, &TextureResourceCanvasAdapter::Instance(), "canvas texture"));
}

int SetBackground(lua_State* L)
{
    if (TextureResourceCanvas* canvas = CheckCanvas(L)) {
        // The colour starts at argument 2, since argument 1 is the canvas itself.
        canvas->SetClearColor(LuaLibDisplay::ToColor(L, 2, false));
    }
    return 0;
}

// Hands the call to the group insert with the canvas's own group as the parent, and passes its
// result count back to Lua.
int Draw(lua_State* L)
{
    if (TextureResourceCanvas* canvas = CheckCanvas(L)) {
        return LuaGroupObjectProxyVTable::Insert(L, &canvas->GetCanvasGroup());
    }
    return 0;
}

// Turns argument 2 into the two flags of Invalidate. The table {source="cache"} makes fromCache
// and clear both true, adding accumulate=true turns clear off again, and {accumulate=false} alone
// sets only clear. The plain string "cache" sets both, and without an argument both stay false.
int CanvasInvalidate(lua_State* L)
{
    TextureResourceCanvas* canvas = CheckCanvas(L);
    if (!canvas) {
        return 0;
    }
    bool fromCache = false;
    bool clear = false;
    if (lua_istable(L, 2)) {
        lua_getfield(L, 2, "source");
        fromCache = lua_type(L, -1) == LUA_TSTRING && strcmp(lua_tostring(L, -1), "cache") == 0;
        lua_pop(L, 1);
        clear = fromCache;
        lua_getfield(L, 2, "accumulate");
        if (lua_type(L, -1) == LUA_TBOOLEAN) {
            clear = !lua_toboolean(L, -1);
        }
        lua_pop(L, 1);
    } else if (lua_isstring(L, 2)) {
        fromCache = clear = strcmp(lua_tostring(L, 2), "cache") == 0;
    }
    canvas->Invalidate(fromCache, clear);
    return 0;
}

int ExternalInvalidate(lua_State* L)
{
    TextureResource* resource = CheckTexture(L, &TextureResourceExternalAdapter::Instance(), "external texture");
    if (resource) {
        resource->GetFactory().GetDisplay().Invalidate();
        resource->GetTexture().Invalidate();
    }
    return 0;
}

} // namespace

// ----------------------------------------------------------------------------
// TextureResourceAdapter

const TextureResourceAdapter& TextureResourceAdapter::Instance()
{
    static const TextureResourceAdapter sAdapter;
    return sAdapter;
}

// The cast is unchecked: callers must know from the adapter that the userdata is a texture. Null
// passes through as null.
TextureResource* TextureResourceAdapter::ToResource(const LuaUserdataProxy& proxy)
{
    return static_cast<TextureResource*>(proxy.GetUserdata());
}

const StringHash& TextureResourceAdapter::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kBaseKeys, kNumBaseKeys, 0, 2);
    return sHash;
}

const char* const* TextureResourceAdapter::Keys(int& count) const
{
    count = kNumBaseKeys;
    return kBaseKeys;
}

// Returns the number of values pushed: one for a known key, zero for a null key, a detached proxy
// or an unknown name. The derived adapters end here when their own lookup misses.
int TextureResourceAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    TextureResource* resource = ToResource(proxy);
    if (!resource || !key) {
        return 0;
    }
    // The qualified call avoids virtual dispatch. On a canvas the virtual Hash would search the
    // canvas names, where "width" has index 0, and index 0 means the filename in this switch.
    switch (TextureResourceAdapter::Hash(L).Lookup(key)) {
    case 0: lua_pushstring(L, resource->GetKey().c_str()); return 1;
    case 1: LuaLibSystem::PushDirectory(L, MPlatform::kVirtualTexturesDir); return 1;
    case 2:
        switch (resource->GetType()) {
        case TextureResource::kTextureResourceBitmap: lua_pushstring(L, "image"); break;
        case TextureResource::kTextureResourceCanvas: lua_pushstring(L, "canvas"); break;
        case TextureResource::kTextureResourceExternal: lua_pushstring(L, "external"); break;
        default: lua_pushstring(L, "unknown"); break;
        }
        return 1;
    case 3: Lua::PushCachedFunction(L, ReleaseSelf); return 1;
    default: return 0;
    }
}

// False means that nothing was assigned. The image and external adapters inherit this, so their
// keys are read-only from Lua.
bool TextureResourceAdapter::SetValueForKey(LuaUserdataProxy&, lua_State*, const char*, int) const
{
    return false;
}

// Cuts the resource's link to a proxy that is about to go, so that a resource outliving its
// userdata does not keep a dangling pointer.
void TextureResourceAdapter::WillFinalize(LuaUserdataProxy& proxy) const
{
    if (TextureResource* resource = ToResource(proxy)) {
        resource->DetachProxy();
    }
}

// ----------------------------------------------------------------------------
// Image textures

const TextureResourceBitmapAdapter& TextureResourceBitmapAdapter::Instance()
{
    static const TextureResourceBitmapAdapter sAdapter;
    return sAdapter;
}

const StringHash& TextureResourceBitmapAdapter::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kBitmapKeys, kNumBitmapKeys, 0, 2);
    return sHash;
}

const char* const* TextureResourceBitmapAdapter::Keys(int& count) const
{
    count = kNumBitmapKeys;
    return kBitmapKeys;
}

int TextureResourceBitmapAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    TextureResource* resource = ToResource(proxy);
    if (!resource || !key) {
        return 0;
    }
    const Texture& texture = resource->GetTexture();
    switch (TextureResourceBitmapAdapter::Hash(L).Lookup(key)) {
    case 0: Lua::PushCachedFunction(L, PreloadMethod); return 1;
    case 1:
    case 2: {
        // Without a GPU resource no wrap is reported, and the read gives no value.
        if (!texture.GetGPUResource()) {
            return 0;
        }
        const bool x = TextureResourceBitmapAdapter::Hash(L).Lookup(key) == 1;
        lua_pushstring(L, RenderTypes::StringForTextureWrap(
                              RenderTypes::Convert(x ? texture.GetWrapX() : texture.GetWrapY())));
        return 1;
    }
    default: return TextureResourceAdapter::ValueForKey(proxy, L, key);
    }
}

// ----------------------------------------------------------------------------
// Canvas textures

const TextureResourceCanvasAdapter& TextureResourceCanvasAdapter::Instance()
{
    static const TextureResourceCanvasAdapter sAdapter;
    return sAdapter;
}

const StringHash& TextureResourceCanvasAdapter::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kCanvasKeys, kNumCanvasKeys, 0, 2);
    return sHash;
}

const char* const* TextureResourceCanvasAdapter::Keys(int& count) const
{
    count = kNumCanvasKeys;
    return kCanvasKeys;
}

int TextureResourceCanvasAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    TextureResourceCanvas* canvas = static_cast<TextureResourceCanvas*>(ToResource(proxy));
    if (!canvas || !key) {
        return 0;
    }
    switch (TextureResourceCanvasAdapter::Hash(L).Lookup(key)) {
    case 0: lua_pushnumber(L, canvas->GetContentWidth()); return 1;
    case 1: lua_pushnumber(L, canvas->GetContentHeight()); return 1;
    case 2: lua_pushinteger(L, canvas->GetPixelWidth()); return 1;
    case 3: lua_pushinteger(L, canvas->GetPixelHeight()); return 1;
    case 4: Lua::PushCachedFunction(L, SetBackground); return 1;
    case 5: Lua::PushCachedFunction(L, Draw); return 1;
    case 6: Lua::PushCachedFunction(L, CanvasInvalidate); return 1;
    case 7: {
        // The cache group gets its proxy on the first read; later reads push the one it already
        // has.
        GroupObject& cache = canvas->GetCacheGroup();
        if (!cache.GetProxy()) {
            cache.InitProxy(L);
        }
        return cache.PushProxy(L);
    }
    case 8: lua_pushnumber(L, canvas->GetAnchorX()); return 1;
    case 9: lua_pushnumber(L, canvas->GetAnchorY()); return 1;
    default: return TextureResourceAdapter::ValueForKey(proxy, L, key);
    }
}

// Takes numbers only: lua_type is strict, so the string "100" is refused although Lua could
// convert it. The pixel sizes and the method names reach the default case and return false.
bool TextureResourceCanvasAdapter::SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key,
                                                  int valueIndex) const
{
    TextureResourceCanvas* canvas = static_cast<TextureResourceCanvas*>(ToResource(proxy));
    if (!canvas || !key || lua_type(L, valueIndex) != LUA_TNUMBER) {
        return false;
    }
    const Real value = (Real)lua_tonumber(L, valueIndex);
    switch (TextureResourceCanvasAdapter::Hash(L).Lookup(key)) {
    case 0: canvas->SetContentWidth(value); return true;
    case 1: canvas->SetContentHeight(value); return true;
    case 8: canvas->SetAnchorX(value); return true;
    case 9: canvas->SetAnchorY(value); return true;
    default: return false;
    }
}

// ----------------------------------------------------------------------------
// External textures

const TextureResourceExternalAdapter& TextureResourceExternalAdapter::Instance()
{
    static const TextureResourceExternalAdapter sAdapter;
    return sAdapter;
}

const StringHash& TextureResourceExternalAdapter::Hash(lua_State*) const
{
    static const StringHash sHash(nullptr, kExternalKeys, kNumExternalKeys, 0, 2);
    return sHash;
}

const char* const* TextureResourceExternalAdapter::Keys(int& count) const
{
    count = kNumExternalKeys;
    return kExternalKeys;
}

int TextureResourceExternalAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    TextureResourceExternal* external = static_cast<TextureResourceExternal*>(ToResource(proxy));
    if (!external || !key) {
        return 0;
    }
    switch (TextureResourceExternalAdapter::Hash(L).Lookup(key)) {
    case 0: lua_pushnumber(L, external->GetTexture().GetWidth()); return 1;
    case 1: lua_pushnumber(L, external->GetTexture().GetHeight()); return 1;
    case 2: Lua::PushCachedFunction(L, ExternalInvalidate); return 1;
    // The common keys are tried first and the plug-in's fields only when they push nothing, so a
    // plug-in field called "type" is hidden by the common key.
    default: {
        const int count = TextureResourceAdapter::ValueForKey(proxy, L, key);
        return count > 0 ? count : external->GetField(L, key);
    }
    }
}

// The adapter's address is compared before the cast, because the value at index 1 may be a proxy
// of another kind. A detached external texture gives null as well.
void* TextureResourceExternalAdapter::GetUserData(lua_State* L)
{
    LuaUserdataProxy* proxy = LuaUserdataProxy::ToProxy(L, 1);
    if (!proxy || proxy->GetAdapter() != &Instance()) {
        return nullptr;
    }
    TextureResourceExternal* external = static_cast<TextureResourceExternal*>(ToResource(*proxy));
    return external ? external->GetUserData() : nullptr;
}

} // namespace Vex

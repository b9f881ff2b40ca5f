// The Lua adapters of texture userdata: the common keys of every texture
// ("filename", "baseDir", "type", "releaseSelf"), the preload and wrap keys of
// image textures, the size, drawing and invalidation keys of canvases and the
// keys of plug-in textures.
#pragma once

#include "Vex_LuaUserdataProxy.h"

namespace Vex {

class TextureResource;

class TextureResourceAdapter : public MLuaUserdataAdapter {
public:
    static const TextureResourceAdapter& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    void WillFinalize(LuaUserdataProxy& proxy) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

    static TextureResource* ToResource(const LuaUserdataProxy& proxy);

protected:
    TextureResourceAdapter() = default;
};

class TextureResourceBitmapAdapter : public TextureResourceAdapter {
public:
    static const TextureResourceBitmapAdapter& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

protected:
    TextureResourceBitmapAdapter() = default;
};

class TextureResourceCanvasAdapter : public TextureResourceAdapter {
public:
    static const TextureResourceCanvasAdapter& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

protected:
    TextureResourceCanvasAdapter() = default;
};

class TextureResourceExternalAdapter : public TextureResourceAdapter {
public:
    static const TextureResourceExternalAdapter& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

    // The plug-in user data of the external texture userdata at index 1,
    // null for any other value.
    static void* GetUserData(lua_State* L);

protected:
    TextureResourceExternalAdapter() = default;
};

} // namespace Vex

// A texture with what stands behind it: the decoded bitmap of an image file,
// a canvas that display objects are drawn into, or a plug-in's external
// pixels. Paints and Lua proxies hold resources by shared reference; the
// texture factory caches them by weak reference under their key.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_Rect.h"

#include <string>

struct lua_State;

namespace Vex {

class FrameBufferObject;
class GroupObject;
class LuaUserdataProxy;
class MLuaUserdataAdapter;
class Renderer;
class Texture;
class TextureFactory;

class TextureResource {
public:
    enum Type {
        kTextureResourceBitmap = 0,
        kTextureResourceCanvas = 1,
        kTextureResourceExternal = 2,
        kNumTextureResourceTypes = 3,  // all types (ReleaseByType)
    };

    // Adds the texture's size to the factory's texture memory while the main
    // chunk loads. The resource owns bitmap.
    TextureResource(TextureFactory& factory, Texture* texture, PlatformBitmap* bitmap, Type type);
    virtual ~TextureResource();

    TextureResource(const TextureResource&) = delete;
    TextureResource& operator=(const TextureResource&) = delete;

    virtual void Render(Renderer& renderer) {}
    virtual void Teardown() {}
    virtual void ReleaseLuaReferences(lua_State* L) {}
    virtual const MLuaUserdataAdapter& GetAdapter() const = 0;

    U32 GetWidth() const;
    U32 GetHeight() const;
    Texture& GetTexture() const { return *fTexture; }
    PlatformBitmap* GetBitmap() const { return fBitmap; }
    Type GetType() const { return fType; }
    TextureFactory& GetFactory() const { return fFactory; }
    const std::string& GetKey() const { return fKey; }
    void SetKey(const std::string& key) { fKey = key; }

    // Lua
    void PushProxy(lua_State* L);
    void DetachProxy() { fProxy = nullptr; }
    LuaUserdataProxy* GetProxy() const { return fProxy; }
    // The Lua method preload: queued for GPU creation at the next frame.
    void Preload();
    // The Lua method releaseSelf: the proxy goes, and the factory drops the
    // reference it holds under the key.
    void ReleaseProxyAndSelf();

private:
    void ReleaseProxy();

    std::string fKey;
    TextureFactory& fFactory;
    Texture* fTexture;
    PlatformBitmap* fBitmap;
    Type fType;
    LuaUserdataProxy* fProxy;
    // The bytes this texture added to the factory's texture memory.
    S32 fCountedBytes = 0;
};

class TextureResourceBitmap : public TextureResource {
public:
    TextureResourceBitmap(TextureFactory& factory, Texture* texture, PlatformBitmap* bitmap);
    // A texture over bitmap (owned).
    static TextureResourceBitmap* Create(TextureFactory& factory, PlatformBitmap* bitmap);

    const MLuaUserdataAdapter& GetAdapter() const override;
};

// Display objects drawn into a texture: draw() adds them to the canvas group;
// a render draws the canvas group (or, from cache, everything drawn so far)
// and moves what it drew into the cache group.
class TextureResourceCanvas : public TextureResource {
public:
    static TextureResourceCanvas* Create(TextureFactory& factory, int pixelWidth, int pixelHeight, bool isMask,
                                         Real contentWidth, Real contentHeight);
    ~TextureResourceCanvas() override;

    void Render(Renderer& renderer) override;
    void ReleaseLuaReferences(lua_State* L) override;
    const MLuaUserdataAdapter& GetAdapter() const override;

    // The Lua method invalidate: flags stay set until the next render.
    void Invalidate(bool fromCache, bool clear);

    GroupObject& GetCacheGroup() const { return *fCacheGroup; }
    GroupObject& GetCanvasGroup() const { return *fCanvasGroup; }
    U32 GetClearColor() const { return fClearColor; }
    void SetClearColor(U32 color) { fClearColor = color; }
    Real GetContentWidth() const { return fContentWidth; }
    Real GetContentHeight() const { return fContentHeight; }
    void SetContentWidth(Real value) { fContentWidth = value; }
    void SetContentHeight(Real value) { fContentHeight = value; }
    int GetPixelWidth() const { return fPixelWidth; }
    int GetPixelHeight() const { return fPixelHeight; }
    Real GetAnchorX() const { return fAnchorX; }
    Real GetAnchorY() const { return fAnchorY; }
    void SetAnchorX(Real value) { fAnchorX = value; }
    void SetAnchorY(Real value) { fAnchorY = value; }
    bool IsRedrawFromCache() const { return fRedrawFromCache; }
    bool IsClearBeforeDrawing() const { return fClearBeforeDrawing; }

private:
    TextureResourceCanvas(TextureFactory& factory, Texture* texture, int pixelWidth, int pixelHeight,
                          Real contentWidth, Real contentHeight);
    void DrawGroup(Renderer& renderer, GroupObject& group, bool clear);
    static void MoveChildren(GroupObject& from, GroupObject& to);

    bool fRedrawFromCache;
    bool fClearBeforeDrawing;
    U32 fClearColor;
    GroupObject* fCacheGroup;
    GroupObject* fCanvasGroup;
    FrameBufferObject* fFrameBufferObject;
    int fPixelWidth;
    int fPixelHeight;
    Real fContentWidth;
    Real fContentHeight;
    Real fAnchorX;
    Real fAnchorY;
};

class TextureResourceExternal : public TextureResource {
public:
    static TextureResourceExternal* Create(TextureFactory& factory, const ExternalTextureCallbacks& callbacks,
                                           void* userData, bool isRetina);
    ~TextureResourceExternal() override;

    void Teardown() override;
    const MLuaUserdataAdapter& GetAdapter() const override;

    int GetField(lua_State* L, const char* name) const;
    void* GetUserData() const;

private:
    TextureResourceExternal(TextureFactory& factory, Texture* texture, PlatformPluginBitmap* bitmap);
};

} // namespace Vex

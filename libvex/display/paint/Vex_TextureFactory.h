// The one place textures come from: image files (cached by full path so that
// every object showing a file shares one texture), the built-in white
// texture, the containers' clip mask and the camera texture, capture
// targets, canvases and plug-in textures. Cached entries are weak: a texture
// lives while a paint or proxy holds it, or while Lua asked the factory to
// hold it (graphics.newTexture). The display owns the factory.
#pragma once

#include "Vex_MPlatform.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_SharedPtr.h"
#include "Vex_Texture.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vex {

class Display;
class PlatformFont;
class Renderer;
class TextureResource;
class TextureResourceCanvas;

class TextureFactory {
public:
    // Image request flags (bits 1, 2, 4, 8 become bitmap properties).
    enum Flags {
        kPassThroughFlag = 0x1,
        kFullResolutionFlag = 0x2,
        kUprightFlag = 0x4,
        kDynamicSelectionFlag = 0x8,
    };

    explicit TextureFactory(Display& display);
    ~TextureFactory();

    TextureFactory(const TextureFactory&) = delete;
    TextureFactory& operator=(const TextureFactory&) = delete;

    // The texture of an image file (null with the warning "Failed to find
    // image '%s'" when the file is missing, null when it cannot be read).
    // The virtual-textures directory names canvases and external textures.
    SharedPtr<TextureResource> FindOrCreate(const char* filename, MPlatform::Directory baseDirectory, U32 flags,
                                            bool isMask);
    // A texture over bitmap (taken); keyed "%p" of the bitmap.
    SharedPtr<TextureResource> FindOrCreateFromBitmap(PlatformBitmap* bitmap, bool cached);
    // A texture over the platform's rendering of a text; never cached.
    SharedPtr<TextureResource> CreateFromTextBitmap(const char* text, const PlatformFont& font, const char* alignment,
                                                    float& baselineOffset, float width, float height);
    SharedPtr<TextureResource> CreateCaptureTexture(U32 width, U32 height, Texture::Format format,
                                                    Texture::Filter filter, Texture::Wrap wrap, bool withBitmap);
    SharedPtr<TextureResource> FindOrCreateCanvas(const std::string& key, int pixelWidth, int pixelHeight,
                                                  bool isMask, Real contentWidth, Real contentHeight);
    SharedPtr<TextureResource> CreateExternal(const std::string& key, const ExternalTextureCallbacks& callbacks,
                                              void* userData);
    // The 1 x 1 white texture.
    SharedPtr<TextureResource> GetDefault();
    // The containers' 8 x 8 clip mask.
    SharedPtr<TextureResource> GetContainerMask();
    SharedPtr<TextureResource> GetVideoTexture();
    void SetVideoTextureSource(int source);

    // Keeps the resource alive under its key (a keyless one is not kept).
    void Retain(const SharedPtr<TextureResource>& resource);
    bool Release(const std::string& key);
    // TextureResource types; 3 releases every kept texture.
    void ReleaseByType(int type);
    void AddToPreloadQueue(const std::string& key);
    // Per frame, before the scene draws.
    void Preload(Renderer& renderer);
    void QueueUpdate(const std::string& key);
    void UpdateTextures(Renderer& renderer);
    void TeardownExternal();
    void RemoveExternal(const std::string& key);
    SharedPtr<TextureResource> Find(const std::string& key);
    void ReleaseTexture(Texture* texture);

    Display& GetDisplay() const { return fDisplay; }
    Vex_Allocator* GetAllocator() const;
    S32 GetTextureMemory() const { return fTextureMemory; }
    void AddTextureMemory(S32 bytes) { fTextureMemory += bytes; }
    bool IsMainLoading() const;

    size_t GetCacheCount() const { return fCache.size(); }
    size_t GetOwnedCount() const { return fOwned.size(); }
    size_t GetPreloadCount() const { return fPreloadQueue.size(); }

private:
    SharedPtr<TextureResource> CreateAndCache(PlatformBitmap* bitmap, const std::string& key, bool cache,
                                              bool retina);
    void ApplyDefaults(PlatformBitmap& bitmap) const;
    // Caches result under key; entries of textures that are gone are swept
    // whenever the cache has doubled since the last sweep.
    void Cache(const std::string& key, const SharedPtr<TextureResource>& result);
    // Warns when a file's cached texture is reused for a request it does not
    // fit: loaded as the other kind (image or mask), or scaled down when full
    // resolution is asked for.
    void WarnAboutReuse(const TextureResource& found, const char* filename, U32 flags, bool isMask) const;

    Display& fDisplay;
    std::map<std::string, SharedPtr<TextureResource>> fOwned;
    std::set<std::string> fUpdateSet;
    std::set<std::string> fExternalSet;
    std::map<std::string, WeakPtr<TextureResource>> fCache;
    size_t fCacheSweepAt = 64;
    std::vector<std::pair<TextureResource*, WeakPtr<TextureResource>>> fPreloadQueue;
    WeakPtr<TextureResource> fDefault;
    WeakPtr<TextureResource> fContainerMask;
    WeakPtr<TextureResource> fVideoTexture;
    int fVideoSource;
    S32 fTextureMemory;
};

} // namespace Vex

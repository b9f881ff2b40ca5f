/*
 * Creates texture resources from image files, bitmaps, text, captures, canvases and plug-in
 * callbacks, and shares the keyed ones between users. The cache holds weak pointers, so it finds a
 * live resource without prolonging its life; the owned map holds strong ones and keeps a resource
 * until it is released. Most creation paths run a lookup, build the resource, then record it under
 * its key. Two work lists wait for a renderer: Preload drains the resources queued for GPU
 * creation, and UpdateTextures renders the keys collected by QueueUpdate.
 */
#include "Vex_TextureFactory.h"

#include <algorithm>

#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_Paint.h"
#include "Vex_RenderTypes.h"
#include "Vex_Renderer.h"
#include "Vex_Runtime.h"
#include "Vex_Scene.h"
#include "Vex_String.h"
#include "Vex_TextureResource.h"

#include "TavrinLua.h"

#include <cstdio>
#include <cstring>

namespace Vex {

namespace {

// Registered with Paint by the factory's constructor, so that Paint can get from a resource to its
// texture through a plain function pointer.
Texture* ResourceTexture(const TextureResource& resource)
{
    return &resource.GetTexture();
}

} // namespace

TextureFactory::TextureFactory(Display& display)
    : fDisplay(display), fVideoSource(VideoTexture::kCamera), fTextureMemory(0)
{
    Paint::SetResourceTextureAccessor(ResourceTexture);
}

TextureFactory::~TextureFactory()
{
    // Resources kept here go now; those that paints still hold go with them.
    fPreloadQueue.clear();
    fOwned.clear();
}

Vex_Allocator* TextureFactory::GetAllocator() const
{
    return fDisplay.GetAllocator();
}

bool TextureFactory::IsMainLoading() const
{
    return fDisplay.GetRuntime().IsProperty(Runtime::kIsMainLoading);
}

// Copies the display's current filter and wrap defaults into the bitmap. A later change of the
// defaults does not reach bitmaps already set up here.
void TextureFactory::ApplyDefaults(PlatformBitmap& bitmap) const
{
    const DisplayDefaults& defaults = fDisplay.GetDefaults();
    bitmap.SetMagFilter(defaults.GetMagTextureFilter());
    bitmap.SetMinFilter(defaults.GetMinTextureFilter());
    bitmap.SetWrapX(defaults.GetTextureWrapX());
    bitmap.SetWrapY(defaults.GetTextureWrapY());
}

// Resolves the name to a path and uses that path as the cache key, so different names for one file
// share a resource. The mask choice and the flags are not part of the key; on a hit they can only
// cause a warning. The result is null when the name is null, no path is found or the bitmap cannot
// be created.
SharedPtr<TextureResource> TextureFactory::FindOrCreate(const char* filename, MPlatform::Directory baseDirectory,
                                                        U32 flags, bool isMask)
{
    if (!filename) {
        return SharedPtr<TextureResource>();
    }
    // Virtual textures have no file to load: the name is itself the key, and the result is null
    // unless a live resource is cached under it.
    if (baseDirectory == MPlatform::kVirtualTexturesDir) {
        return Find(filename);
    }

    const char* name = filename;
    String suffixed(GetAllocator());
    bool retina = false;
    // A file name chosen by the display replaces the requested one and marks the texture as
    // retina. It leads to its own path, and so to a cache entry separate from the plain file's.
    // Without such a name the original is used.
    if ((flags & kDynamicSelectionFlag) && (int)baseDirectory >= 0) {
        if (fDisplay.GetImageFilename(filename, baseDirectory, suffixed) && !suffixed.IsEmpty()) {
            name = suffixed.GetString();
            retina = true;
        }
    }

    String path(GetAllocator());
    // A directory of -1 means that the name is already a path, so it is taken as it stands with no
    // test that the file exists.
    if ((int)baseDirectory == -1) {
        path.Set(name);
    } else {
        fDisplay.GetRuntime().Platform().PathForFile(name, baseDirectory, MPlatform::kTestFileExists, path);
    }
    if (path.IsEmpty()) {
        TavrinLuaWarning(fDisplay.GetL(), "Failed to find image '%s'\n", filename);
        return SharedPtr<TextureResource>();
    }

    const std::string key = path.GetString();
    SharedPtr<TextureResource> found = Find(key);
    if (found.NotNull()) {
        WarnAboutReuse(*found, filename, flags, isMask);
        return found;
    }

    PlatformBitmap* bitmap = fDisplay.GetRuntime().Platform().CreateBitmap(path.GetString(), isMask);
    if (!bitmap) {
        return SharedPtr<TextureResource>();
    }
    ApplyDefaults(*bitmap);
    // Each flag is handed on as the property mask itself, so the flag values must stay equal to
    // the bits of PlatformBitmap::PropertyMask.
    const U32 properties[] = {kPassThroughFlag, kFullResolutionFlag, kUprightFlag, kDynamicSelectionFlag};
    for (U32 p : properties) {
        if (flags & p) {
            bitmap->SetProperty(p, true);
        }
    }
    return CreateAndCache(bitmap, key, true, retina);
}

// Reports a request that the cached resource does not match; the caller returns that resource
// either way. At most one warning is given, and a mask mismatch takes precedence over resolution.
void TextureFactory::WarnAboutReuse(const TextureResource& found, const char* filename, U32 flags, bool isMask) const
{
    const PlatformBitmap* bitmap = found.GetBitmap();
    // A resource without a bitmap leaves nothing to compare.
    if (!bitmap) {
        return;
    }
    const bool wasMask = bitmap->GetFormat() == PlatformBitmap::kMask;
    if (wasMask != isMask) {
        // An unscaled image passes silently in the branch below even without the full-resolution
        // property, because it lost no pixels.
        TavrinLuaWarning(fDisplay.GetL(),
                         "'%s' was first loaded as %s: textures are cached by file, so it is not loaded again as %s\n",
                         filename, wasMask ? "a mask" : "an image", isMask ? "a mask" : "an image");
    } else if ((flags & kFullResolutionFlag) && !bitmap->IsProperty(PlatformBitmap::kIsBitsFullResolution) &&
               bitmap->WasScaled()) {
        TavrinLuaWarning(fDisplay.GetL(),
                         "'%s' was first loaded scaled down to %ux%u pixels: textures are cached by file, so it is "
                         "not loaded again at full resolution\n",
                         filename, (unsigned)bitmap->Width(), (unsigned)bitmap->Height());
    }
}

// Wraps the bitmap in a resource, queues it for preloading if the defaults ask for that, and
// records it when caching is wanted. An uncached resource gets no key here, and Retain ignores
// resources whose key is empty.
SharedPtr<TextureResource> TextureFactory::CreateAndCache(PlatformBitmap* bitmap, const std::string& key, bool cache,
                                                          bool retina)
{
    TextureResource* resource = TextureResourceBitmap::Create(*this, bitmap);
    resource->GetTexture().SetRetina(retina);
    SharedPtr<TextureResource> result(resource);
    if (fDisplay.GetDefaults().ShouldPreloadTextures()) {
        // The queue pairs a bare pointer with a weak one, so waiting there does not keep the
        // resource alive; Preload tests the weak pointer before using the bare one.
        fPreloadQueue.emplace_back(resource, WeakPtr<TextureResource>(result));
    }
    if (cache) {
        Cache(key, result);
        resource->SetKey(key);
    }
    return result;
}

// The bitmap's address, printed as text, serves as the key, so passing the same bitmap again with
// caching on finds the same live resource.
SharedPtr<TextureResource> TextureFactory::FindOrCreateFromBitmap(PlatformBitmap* bitmap, bool cached)
{
    if (!bitmap) {
        return SharedPtr<TextureResource>();
    }
    char key[32];
    snprintf(key, sizeof key, "%p", (void*)bitmap);
    if (cached) {
        SharedPtr<TextureResource> found = Find(key);
        if (found.NotNull()) {
            return found;
        }
    }
    return CreateAndCache(bitmap, key, cached, false);
}

// Makes a new resource on each successful call, with no key, no cache entry and no preloading. The
// baseline offset is passed by reference for the platform call to fill in.
SharedPtr<TextureResource> TextureFactory::CreateFromTextBitmap(const char* text, const PlatformFont& font,
                                                                const char* alignment, float& baselineOffset,
                                                                float width, float height)
{
    PlatformBitmap* bitmap =
        fDisplay.GetRuntime().Platform().CreateBitmapFromText(text, font, alignment, baselineOffset, width, height);
    if (!bitmap) {
        return SharedPtr<TextureResource>();
    }
    return SharedPtr<TextureResource>(TextureResourceBitmap::Create(*this, bitmap));
}

SharedPtr<TextureResource> TextureFactory::CreateCaptureTexture(U32 width, U32 height, Texture::Format format,
                                                                Texture::Filter filter, Texture::Wrap wrap,
                                                                bool withBitmap)
{
    Texture* texture = new TextureVolatile(GetAllocator(), width, height, format, filter, wrap, wrap);
    PlatformBitmap* bitmap = nullptr;
    if (withBitmap) {
        // The optional bitmap matches the texture's size and takes the nearest bitmap format; a
        // texture format that FormatForTexture does not list becomes kRGBA.
        bitmap = new BufferBitmap(GetAllocator(), width, height, PlatformBitmap::FormatForTexture(format),
                                  PlatformBitmap::kUp);
    }
    return SharedPtr<TextureResource>(new TextureResourceBitmap(*this, texture, bitmap));
}

// On a hit the requested sizes and mask choice are ignored, and the canvas keeps those it was
// created with.
SharedPtr<TextureResource> TextureFactory::FindOrCreateCanvas(const std::string& key, int pixelWidth, int pixelHeight,
                                                              bool isMask, Real contentWidth, Real contentHeight)
{
    SharedPtr<TextureResource> found = Find(key);
    if (found.NotNull()) {
        return found;
    }
    TextureResourceCanvas* canvas =
        TextureResourceCanvas::Create(*this, pixelWidth, pixelHeight, isMask, contentWidth, contentHeight);
    SharedPtr<TextureResource> result(canvas);
    Cache(key, result);
    canvas->SetKey(key);
    return result;
}

SharedPtr<TextureResource> TextureFactory::CreateExternal(const std::string& key,
                                                          const ExternalTextureCallbacks& callbacks, void* userData)
{
    // The lookup uses the owned map, so a resource is reused here once it has been retained. In
    // that case the given callbacks and user data are not used.
    auto owned = fOwned.find(key);
    if (owned != fOwned.end() && owned->second.NotNull()) {
        return owned->second;
    }
    TextureResourceExternal* resource = TextureResourceExternal::Create(
        *this, callbacks, userData, fDisplay.GetDefaults().IsExternalTextureRetina());
    SharedPtr<TextureResource> result(resource);
    Cache(key, result);
    resource->SetKey(key);
    // Remembered so that TeardownExternal can find this resource later.
    fExternalSet.insert(key);
    return result;
}

// Gives a single opaque white pixel, shared for as long as someone holds it. The factory keeps
// just a weak pointer, so the next request after the last holder lets go builds a new one.
SharedPtr<TextureResource> TextureFactory::GetDefault()
{
    SharedPtr<TextureResource> result = fDefault.Lock();
    if (result.IsNull()) {
        TextureBitmap* texture = new TextureBitmap(GetAllocator(), 1, 1, Texture::kRGBA, Texture::kNearest);
        if (U8* data = texture->WriteAccess()) {
            memset(data, 255, 4);
        }
        result = SharedPtr<TextureResource>(new TextureResourceBitmap(*this, texture, nullptr));
        fDefault = result;
    }
    return result;
}

SharedPtr<TextureResource> TextureFactory::GetContainerMask()
{
    SharedPtr<TextureResource> result = fContainerMask.Lock();
    if (result.IsNull()) {
        BufferBitmap* bitmap = new BufferBitmap(GetAllocator(), 8, 8, PlatformBitmap::kMask, PlatformBitmap::kUp);
        if (U8* data = bitmap->WriteAccess()) {
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // The middle 4 x 4 pixels are 255 inside a border two pixels wide of 0: pixel
                    // (2, 2), byte 18, is set, while (1, 2), byte 17, is not.
                    data[y * 8 + x] = (x >= 2 && x <= 5 && y >= 2 && y <= 5) ? 255 : 0;
                }
            }
        }
        // Nearest filtering keeps the step between 0 and 255 hard, and clamping repeats the zero
        // border outside the mask.
        bitmap->SetMagFilter(RenderTypes::kNearestTextureFilter);
        bitmap->SetMinFilter(RenderTypes::kNearestTextureFilter);
        bitmap->SetWrapX(RenderTypes::kClampToEdgeWrap);
        bitmap->SetWrapY(RenderTypes::kClampToEdgeWrap);
        result = FindOrCreateFromBitmap(bitmap, true);
        fContainerMask = result;
    }
    return result;
}

SharedPtr<TextureResource> TextureFactory::GetVideoTexture()
{
    SharedPtr<TextureResource> result = fVideoTexture.Lock();
    if (result.IsNull()) {
        VideoTexture* texture = new VideoTexture(GetAllocator());
        // The source is remembered in the factory, so a texture rebuilt after its last holder let
        // go starts with the latest choice.
        texture->SetSource((VideoTexture::Source)fVideoSource);
        result = SharedPtr<TextureResource>(new TextureResourceBitmap(*this, texture, nullptr));
        fVideoTexture = result;
    }
    return result;
}

void TextureFactory::SetVideoTextureSource(int source)
{
    fVideoSource = source;
    SharedPtr<TextureResource> video = fVideoTexture.Lock();
    if (video.NotNull()) {
        // The cast relies on fVideoTexture being assigned in GetVideoTexture alone, where the
        // resource always wraps a VideoTexture.
        static_cast<VideoTexture&>(video->GetTexture()).SetSource((VideoTexture::Source)source);
    }
}

// Adds a strong reference under the resource's key, replacing what was held under that key before.
void TextureFactory::Retain(const SharedPtr<TextureResource>& resource)
{
    if (resource.NotNull() && !resource->GetKey().empty()) {
        fOwned[resource->GetKey()] = resource;
    }
}

// Drops the factory's own reference; the resource lives on while others hold it. The result is
// false when nothing was retained under the key.
bool TextureFactory::Release(const std::string& key)
{
    auto it = fOwned.find(key);
    if (it == fOwned.end()) {
        return false;
    }
    // The entry leaves the map before the resource may die.
    SharedPtr<TextureResource> keep = it->second;
    fOwned.erase(it);
    return true;
}

void TextureFactory::ReleaseByType(int type)
{
    // Collects the references so that no resource dies while the map is being walked or cleared;
    // they are let go when the function returns. The count value kNumTextureResourceTypes stands
    // for all types.
    std::vector<SharedPtr<TextureResource>> released;
    if (type == TextureResource::kNumTextureResourceTypes) {
        for (auto& entry : fOwned) {
            released.push_back(entry.second);
        }
        fOwned.clear();
        return;
    }
    for (auto it = fOwned.begin(); it != fOwned.end();) {
        if (it->second.IsNull() || (int)it->second->GetType() == type) {
            released.push_back(it->second);
            it = fOwned.erase(it);
        } else {
            ++it;
        }
    }
}

// Unknown keys and resources that have already died are ignored.
void TextureFactory::AddToPreloadQueue(const std::string& key)
{
    auto it = fCache.find(key);
    if (it == fCache.end()) {
        return;
    }
    SharedPtr<TextureResource> resource = it->second.Lock();
    if (resource.NotNull()) {
        fPreloadQueue.emplace_back(resource.Get(), it->second);
    }
}

void TextureFactory::Preload(Renderer& renderer)
{
    for (auto& entry : fPreloadQueue) {
        // The bare pointer may be used only after this test, since the resource can have died
        // while queued. Textures that already have a GPU resource are left alone.
        if (entry.second.IsValid()) {
            Texture& texture = entry.first->GetTexture();
            if (!texture.GetGPUResource()) {
                renderer.QueueCreate(&texture);
            }
        }
    }
    fPreloadQueue.clear();
}

void TextureFactory::QueueUpdate(const std::string& key)
{
    // A set, so several requests for one key before the next UpdateTextures lead to one render.
    fUpdateSet.insert(key);
}

void TextureFactory::UpdateTextures(Renderer& renderer)
{
    // Rendering may queue further updates for the next frame.
    std::set<std::string> keys;
    keys.swap(fUpdateSet);
    for (const std::string& key : keys) {
        SharedPtr<TextureResource> resource;
        auto owned = fOwned.find(key);
        if (owned != fOwned.end()) {
            // The local strong reference keeps the resource alive through Render, even if its
            // other holders let go meanwhile.
            resource = owned->second;
        } else {
            resource = Find(key);
        }
        if (resource.NotNull()) {
            resource->Render(renderer);
        }
    }
}

void TextureFactory::TeardownExternal()
{
    // Walking a copy keeps the loop valid if a teardown leads to RemoveExternal, which erases from
    // the original set.
    const std::set<std::string> keys = fExternalSet;
    for (const std::string& key : keys) {
        SharedPtr<TextureResource> resource = Find(key);
        if (resource.NotNull()) {
            resource->Teardown();
        }
    }
    fExternalSet.clear();
}

void TextureFactory::RemoveExternal(const std::string& key)
{
    fExternalSet.erase(key);
}

// Stores or replaces the weak entry, then sweeps out dead entries once the map has reached the
// threshold.
void TextureFactory::Cache(const std::string& key, const SharedPtr<TextureResource>& result)
{
    fCache[key] = WeakPtr<TextureResource>(result);
    if (fCache.size() < fCacheSweepAt) {
        return;
    }
    for (auto it = fCache.begin(); it != fCache.end();) {
        if (it->second.IsValid()) {
            ++it;
        } else {
            it = fCache.erase(it);
        }
    }
    // Waiting for the map to double spreads the cost of sweeping over many insertions: 100
    // surviving entries set the next sweep at 200, and 10 set it at the minimum of 64.
    fCacheSweepAt = std::max<size_t>(64, 2 * fCache.size());
}

SharedPtr<TextureResource> TextureFactory::Find(const std::string& key)
{
    auto it = fCache.find(key);
    if (it == fCache.end()) {
        return SharedPtr<TextureResource>();
    }
    SharedPtr<TextureResource> result = it->second.Lock();
    // An entry whose resource has died is removed as soon as a lookup meets it, so callers see a
    // plain miss and can create anew.
    if (result.IsNull()) {
        fCache.erase(it);
    }
    return result;
}

void TextureFactory::ReleaseTexture(Texture* texture)
{
    // The texture goes to the scene's release queue and is not deleted here.
    fDisplay.GetScene().QueueRelease(texture);
}

} // namespace Vex

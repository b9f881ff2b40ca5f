/*
 * Ties a texture to what feeds it (a bitmap, groups of display objects or plug-in callbacks) and
 * settles who frees each part. The Create functions make the texture and hand it to a resource;
 * the base class counts its memory and finally gives it back to the factory. A canvas collects
 * objects in one group, Invalidate queues it with the factory, and Render draws into the texture
 * and moves the objects to a second group for later redraws. Preload, update and release requests
 * reach the factory by key, so the key must be set before them.
 */
#include "Vex_TextureResource.h"

#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_GroupObject.h"
#include "Vex_LuaUserdataProxy.h"
#include "Vex_RenderTypes.h"
#include "Vex_RenderTargetScope.h"
#include "Vex_Renderer.h"
#include "Vex_Scene.h"
#include "Vex_StageObject.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResourceAdapter.h"

namespace Vex {

// ----------------------------------------------------------------------------
// TextureResource

TextureResource::TextureResource(TextureFactory& factory, Texture* texture, PlatformBitmap* bitmap, Type type)
    : fKey(), fFactory(factory), fTexture(texture), fBitmap(bitmap), fType(type), fProxy(nullptr)
{
    // Outside main loading fCountedBytes stays 0, so the destructor's subtraction then changes
    // nothing.
    if (fTexture && fFactory.IsMainLoading()) {
        // What is added now is taken off again at the end, whatever size the
        // texture has grown to meanwhile (video and camera textures).
        fCountedBytes = (S32)fTexture->GetSizeInBytes();
        fFactory.AddTextureMemory(fCountedBytes);
    }
}

TextureResource::~TextureResource()
{
    if (fTexture) {
        fFactory.AddTextureMemory(-fCountedBytes);
        // The texture may still be drawn (or be waiting for its GPU object)
        // for a few frames: a bitmap texture keeps its bitmap until then.
        if (PlatformBitmapTexture* bitmapTexture = dynamic_cast<PlatformBitmapTexture*>(fTexture)) {
            // When the texture draws from this very bitmap, ownership passes to the texture.
            // Clearing fBitmap keeps the delete below from freeing pixels that are still in use.
            if (fBitmap == &bitmapTexture->GetBitmap()) {
                bitmapTexture->AdoptBitmap();
                fBitmap = nullptr;
            }
        }
        fFactory.ReleaseTexture(fTexture);
        fTexture = nullptr;
    }
    // Only a bitmap that the texture does not draw from, or one without a texture, is still set
    // here.
    delete fBitmap;
    fBitmap = nullptr;
    ReleaseProxy();
}

// Does nothing once fProxy is null, so the destructor can run it again after ReleaseProxyAndSelf.
void TextureResource::ReleaseProxy()
{
    if (fProxy) {
        LuaUserdataProxy* proxy = fProxy;
        fFactory.GetDisplay().GetScene().QueueReleaseProxy(proxy);
        proxy->Detach();
        fProxy = nullptr;
    }
}

// The bitmap's size wins over the texture's; canvases have no bitmap and report the texture's
// size. With neither, the result is 0.
U32 TextureResource::GetWidth() const
{
    return fBitmap ? fBitmap->Width() : (fTexture ? fTexture->GetWidth() : 0);
}

U32 TextureResource::GetHeight() const
{
    return fBitmap ? fBitmap->Height() : (fTexture ? fTexture->GetHeight() : 0);
}

// The proxy is made on the first push and reused afterwards, so Lua sees one userdata per resource
// until the proxy is released or detached. The virtual GetAdapter picks the Lua behaviour for the
// kind of resource.
void TextureResource::PushProxy(lua_State* L)
{
    if (!fProxy) {
        fProxy = LuaUserdataProxy::New(L, this);
        fProxy->SetAdapter(&GetAdapter());
    }
    fProxy->Push(L);
}

void TextureResource::Preload()
{
    fFactory.AddToPreloadQueue(fKey);
}

// The proxy goes first, while the object surely still exists. Callers must not touch the resource
// after this returns.
void TextureResource::ReleaseProxyAndSelf()
{
    ReleaseProxy();
    // May delete this resource.
    TextureFactory& factory = fFactory;
    // A copy, because fKey dies with the resource if the factory held the last reference, and
    // Release may still be reading its argument then.
    const std::string key = fKey;
    factory.Release(key);
}

// ----------------------------------------------------------------------------
// TextureResourceBitmap

TextureResourceBitmap::TextureResourceBitmap(TextureFactory& factory, Texture* texture, PlatformBitmap* bitmap)
    : TextureResource(factory, texture, bitmap, kTextureResourceBitmap)
{
}

// The texture refers to the same bitmap object that the resource owns. The destructor's address
// comparison depends on that to hand the bitmap over.
TextureResourceBitmap* TextureResourceBitmap::Create(TextureFactory& factory, PlatformBitmap* bitmap)
{
    Texture* texture = new PlatformBitmapTexture(factory.GetAllocator(), *bitmap);
    return new TextureResourceBitmap(factory, texture, bitmap);
}

const MLuaUserdataAdapter& TextureResourceBitmap::GetAdapter() const
{
    return TextureResourceBitmapAdapter::Instance();
}

// ----------------------------------------------------------------------------
// TextureResourceCanvas

TextureResourceCanvas::TextureResourceCanvas(TextureFactory& factory, Texture* texture, int pixelWidth,
                                             int pixelHeight, Real contentWidth, Real contentHeight)
    : TextureResource(factory, texture, nullptr, kTextureResourceCanvas),
      fRedrawFromCache(false),
      fClearBeforeDrawing(true),
      fClearColor(0),
      fCacheGroup(nullptr),
      fCanvasGroup(nullptr),
      fFrameBufferObject(nullptr),
      fPixelWidth(pixelWidth),
      fPixelHeight(pixelHeight),
      fContentWidth(contentWidth),
      fContentHeight(contentHeight),
      fAnchorX(0.0f),
      fAnchorY(0.0f)
{
    Display& display = factory.GetDisplay();
    Vex_Allocator* allocator = factory.GetAllocator();
    fFrameBufferObject = new FrameBufferObject(allocator, texture);
    // Both groups are made with the offscreen root, whose stage DrawGroup looks up to lend it the
    // canvas bounds.
    StageObject* root = &display.GetScene().GetOffscreenRoot();
    fCacheGroup = new GroupObject(allocator, root);
    fCacheGroup->SetProperty(DisplayObject::PropRoot, true);
    fCacheGroup->SetHitTestable(false);
    fCanvasGroup = new GroupObject(allocator, root);
    fCanvasGroup->SetProperty(DisplayObject::PropRoot, true);
    fCanvasGroup->SetHitTestable(false);
}

TextureResourceCanvas* TextureResourceCanvas::Create(TextureFactory& factory, int pixelWidth, int pixelHeight,
                                                     bool isMask, Real contentWidth, Real contentHeight)
{
    const DisplayDefaults& defaults = factory.GetDisplay().GetDefaults();
    const Texture::Filter filter = RenderTypes::Convert((RenderTypes::TextureFilter)defaults.GetMagTextureFilter());
    const Texture::Wrap wrap = RenderTypes::Convert((RenderTypes::TextureWrap)defaults.GetTextureWrapX());
    // Canvases and mask canvases alike are four-byte textures.
    (void)isMask;
    Texture* texture = new TextureVolatile(factory.GetAllocator(), (U32)pixelWidth, (U32)pixelHeight, Texture::kRGBA,
                                           filter, wrap, wrap);
    return new TextureResourceCanvas(factory, texture, pixelWidth, pixelHeight, contentWidth, contentHeight);
}

// Runs before the base destructor, so the frame buffer is given up before the texture it wraps. It
// is queued through the cache group, which therefore has to be deleted after that call.
TextureResourceCanvas::~TextureResourceCanvas()
{
    fCacheGroup->QueueRelease(fFrameBufferObject);
    fFrameBufferObject = nullptr;
    delete fCacheGroup;
    fCacheGroup = nullptr;
    delete fCanvasGroup;
    fCanvasGroup = nullptr;
}

// Covers both groups, since objects already drawn sit in the cache group and waiting ones in the
// canvas group. The destructor has no Lua state and cannot do this itself.
void TextureResourceCanvas::ReleaseLuaReferences(lua_State* L)
{
    fCacheGroup->FinalizeChildren(L);
    fCanvasGroup->FinalizeChildren(L);
}

const MLuaUserdataAdapter& TextureResourceCanvas::GetAdapter() const
{
    return TextureResourceCanvasAdapter::Instance();
}

// Requests add up: (true, false) followed by (false, true) before a render leaves both flags set,
// so everything is redrawn on a cleared texture. A later call cannot withdraw an earlier request.
void TextureResourceCanvas::Invalidate(bool fromCache, bool clear)
{
    fRedrawFromCache = fRedrawFromCache || fromCache;
    fClearBeforeDrawing = fClearBeforeDrawing || clear;
    GetFactory().QueueUpdate(GetKey());
    GetFactory().GetDisplay().Invalidate();
}

// Takes child 0 each time and relies on Insert removing it from its old group; otherwise the loop
// would not end.
void TextureResourceCanvas::MoveChildren(GroupObject& from, GroupObject& to)
{
    while (from.NumChildren() > 0) {
        DisplayObject* child = &from.ChildAt(0);
        to.Insert(-1, child, false);
    }
}

// Either way the canvas group ends up empty and the cache group holds everything drawn. If A was
// rendered earlier and B is waiting, a redraw from cache moves B first and draws A and B; a plain
// render draws only B over the existing pixels, then moves it.
void TextureResourceCanvas::Render(Renderer& renderer)
{
    if (fRedrawFromCache) {
        MoveChildren(*fCanvasGroup, *fCacheGroup);
        DrawGroup(renderer, *fCacheGroup, fClearBeforeDrawing);
    } else {
        DrawGroup(renderer, *fCanvasGroup, fClearBeforeDrawing);
        MoveChildren(*fCanvasGroup, *fCacheGroup);
    }
    // Cleared only after drawing, which still reads them. The clear flag starts out true, so the
    // first render clears the texture.
    fRedrawFromCache = false;
    fClearBeforeDrawing = false;
}

void TextureResourceCanvas::DrawGroup(Renderer& renderer, GroupObject& group, bool clear)
{
    Display& display = GetFactory().GetDisplay();
    Rect bounds;
    // The anchor shifts the centre of the visible area. Content of 200 x 100 with anchors 0.5 and
    // 0 gets its centre at (-100, 0), covering x from -200 to 0 and y from -50 to 50.
    bounds.SetCenterAndSize(fContentWidth * -fAnchorX, fContentHeight * -fAnchorY, fContentWidth, fContentHeight);

    StageObject* stage = group.GetStage();
    if (stage) {
        stage->SetCaptureBounds(&bounds);
    }
    const Matrix identity;
    group.UpdateTransform(identity);
    group.Prepare(display);
    if (stage) {
        // The stage holds a pointer to the local bounds, so it must be reset before this function
        // returns.
        stage->SetCaptureBounds(nullptr);
    }

    // Content units set the bounds and pixels set the target size, so the two may differ in scale.
    // The scope object lives to the end of the function and spans the clear and all three draw
    // steps.
    RenderTargetScope target(renderer, fFrameBufferObject, bounds, fPixelWidth, fPixelHeight);
    if (clear) {
        target.Clear(fClearColor);
    }
    group.WillDraw(renderer);
    group.Draw(renderer);
    group.DidDraw(renderer);
}

// ----------------------------------------------------------------------------
// TextureResourceExternal

TextureResourceExternal::TextureResourceExternal(TextureFactory& factory, Texture* texture,
                                                 PlatformPluginBitmap* bitmap)
    : TextureResource(factory, texture, bitmap, kTextureResourceExternal)
{
}

// Resource and texture share one plug-in bitmap, which takes its filters and wraps from the
// display defaults current at this moment.
TextureResourceExternal* TextureResourceExternal::Create(TextureFactory& factory,
                                                         const ExternalTextureCallbacks& callbacks, void* userData,
                                                         bool isRetina)
{
    PlatformPluginBitmap* bitmap = new PlatformPluginBitmap(callbacks, userData);
    const DisplayDefaults& defaults = factory.GetDisplay().GetDefaults();
    bitmap->SetMagFilter(defaults.GetMagTextureFilter());
    bitmap->SetMinFilter(defaults.GetMinTextureFilter());
    bitmap->SetWrapX(defaults.GetTextureWrapX());
    bitmap->SetWrapY(defaults.GetTextureWrapY());
    Texture* texture = new PlatformBitmapTexture(factory.GetAllocator(), *bitmap);
    texture->SetRetina(isRetina);
    return new TextureResourceExternal(factory, texture, bitmap);
}

// Takes the key off the factory's external list while the base part, which holds the key and the
// bitmap, is still intact.
TextureResourceExternal::~TextureResourceExternal()
{
    GetFactory().RemoveExternal(GetKey());
}

// The cast holds because the constructor accepts only a PlatformPluginBitmap. The bitmap object
// itself stays until the resource is destroyed.
void TextureResourceExternal::Teardown()
{
    if (PlatformPluginBitmap* bitmap = static_cast<PlatformPluginBitmap*>(GetBitmap())) {
        bitmap->Teardown();
    }
}

const MLuaUserdataAdapter& TextureResourceExternal::GetAdapter() const
{
    return TextureResourceExternalAdapter::Instance();
}

// Without a bitmap there is nothing to ask, and the result is 0.
int TextureResourceExternal::GetField(lua_State* L, const char* name) const
{
    const PlatformPluginBitmap* bitmap = static_cast<const PlatformPluginBitmap*>(GetBitmap());
    return bitmap ? bitmap->GetField(L, name) : 0;
}

void* TextureResourceExternal::GetUserData() const
{
    const PlatformPluginBitmap* bitmap = static_cast<const PlatformPluginBitmap*>(GetBitmap());
    return bitmap ? bitmap->GetUserData() : nullptr;
}

} // namespace Vex

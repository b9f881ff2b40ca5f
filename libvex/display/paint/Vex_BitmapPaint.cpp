/*
 * Builds paints from textures (whole bitmaps, rendered text, single frames of an image sheet) and
 * holds the Lua file path value and the bitmap mask. Freshly made image paints that draw the same
 * thing can be merged: Share enters one in a counted table, ReleaseShared gives a use back, and
 * Unshare trades a use for a private copy. One mutex guards the table. Display objects reach masks
 * through a table of hook functions that InstallHooks registers, together with the loader for
 * masks named from Lua.
 */
#include "Vex_BitmapPaint.h"

#include "Vex_BitmapPaintAdapter.h"
#include "Vex_Display.h"
#include "Vex_DisplayObject.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaDisplayProxyVTable.h"
#include "Vex_Runtime.h"
#include "Vex_ShaderFactory.h"
#include "Vex_Texture.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"

#include "lua.h"
#include "lauxlib.h"

#include <map>
#include <mutex>
#include <new>
#include <tuple>

namespace Vex {

// ----------------------------------------------------------------------------
// Shared paints

namespace {

// What a new bitmap or image-sheet paint draws: its texture, and its sheet and frame.
struct SharedPaintKey {
    const void* texture;
    const void* sheet;
    S32 frame;
    U8 type;

    bool operator<(const SharedPaintKey& other) const
    {
        return std::tie(texture, sheet, frame, type)
            < std::tie(other.texture, other.sheet, other.frame, other.type);
    }
};

struct SharedPaintEntry {
    Paint* paint;
    // Holders of paint; when it reaches 0 the entry is erased and the paint deleted.
    U32 uses;
};

// Keys name live objects: a shared paint holds its texture and sheet. Never
// destroyed, so that objects that go during exit still find it.
std::map<SharedPaintKey, SharedPaintEntry>& SharedPaints()
{
    static auto* sPaints = new std::map<SharedPaintKey, SharedPaintEntry>();
    return *sPaints;
}

std::mutex& SharedPaintsMutex()
{
    static auto* sMutex = new std::mutex();
    return *sMutex;
}

// Computed again from the live paint at release, so a shared paint must keep its texture, sheet
// and frame while it is in the table; otherwise ReleaseShared would not find its entry.
SharedPaintKey KeyOf(const Paint& paint)
{
    const ImageSheetPaint* sheetPaint = static_cast<const ImageSheetPaint*>(paint.AsPaint(Paint::PaintTypeImageSheet));
    SharedPaintKey key;
    key.texture = paint.GetTextureResource().Get();
    key.sheet = sheetPaint ? sheetPaint->GetSheet().Get() : nullptr;
    key.frame = sheetPaint ? sheetPaint->GetFrame() : 0;
    key.type = (U8)paint.GetType();
    return key;
}

// True for a paint as NewBitmap or ImageSheetPaint::NewWithFrame make it.
bool IsNewImagePaint(const Paint& paint)
{
    const Paint::Type type = paint.GetType();
    if (type != Paint::PaintTypeBitmap && type != Paint::PaintTypeImageSheet) {
        return false;
    }
    // A throwaway base paint on the same texture supplies the default colour, blend and alpha
    // settings to compare with.
    const Paint defaults(paint.GetTextureResource());
    const BitmapPaint& bitmap = static_cast<const BitmapPaint&>(paint);
    return !paint.IsShared() && !paint.GetObserver() && !paint.GetProxy() && !paint.GetEffect()
        && paint.GetColor() == defaults.GetColor() && paint.GetBlendMode() == defaults.GetBlendMode()
        && paint.GetBlendEquation() == defaults.GetBlendEquation()
        && paint.IsPremultipliedAlpha() == defaults.IsPremultipliedAlpha() && bitmap.HasIdentityTransform();
}

} // namespace

// The caller must go on with the returned paint, as fresh may be gone. A paint that is already
// shared, or has been altered, comes back as it is with no use counted. The first paint with a key
// is returned with 1 use; a second equal one is deleted and the first returned with 2.
Paint* BitmapPaint::Share(Paint* fresh)
{
    if (!fresh || !IsNewImagePaint(*fresh)) {
        return fresh;
    }
    const SharedPaintKey key = KeyOf(*fresh);
    std::lock_guard<std::mutex> lock(SharedPaintsMutex());
    auto found = SharedPaints().find(key);
    if (found != SharedPaints().end()) {
        ++found->second.uses;
        // Deleting under the lock frees no texture here: equal keys mean the table's paint holds
        // the same one.
        delete fresh;
        return found->second.paint;
    }
    static_cast<BitmapPaint*>(fresh)->MarkShared();
    SharedPaints().emplace(key, SharedPaintEntry{fresh, 1});
    return fresh;
}

// The pointer check covers a private paint whose key equals that of a shared one; such a call
// changes nothing.
void BitmapPaint::ReleaseShared(Paint& shared)
{
    Paint* last = nullptr;
    {
        std::lock_guard<std::mutex> lock(SharedPaintsMutex());
        auto found = SharedPaints().find(KeyOf(shared));
        if (found == SharedPaints().end() || found->second.paint != &shared) {
            return;
        }
        if (--found->second.uses == 0) {
            last = found->second.paint;
            SharedPaints().erase(found);
        }
    }
    // Deleted outside the lock: its texture may go with it.
    delete last;
}

// The copy needs only the texture, or the sheet and frame, since Share admits a paint only with
// default settings.
Paint* BitmapPaint::Unshare(Paint& shared)
{
    Paint* copy = nullptr;
    if (const Paint* sheetPaint = shared.AsPaint(PaintTypeImageSheet)) {
        const ImageSheetPaint& source = static_cast<const ImageSheetPaint&>(*sheetPaint);
        copy = new ImageSheetPaint(source.GetSheet(), source.GetFrame());
    } else {
        copy = new BitmapPaint(shared.GetTextureResource());
    }
    // Comes last because it may delete shared, from which the copy has just been read.
    ReleaseShared(shared);
    return copy;
}

// ----------------------------------------------------------------------------
// BitmapPaint

BitmapPaint::BitmapPaint(const SharedPtr<TextureResource>& texture) : Paint(texture), fTransform(nullptr)
{
    SetType(PaintTypeBitmap);
}

BitmapPaint::~BitmapPaint()
{
    delete fTransform;
}

// Creates the transform on first use; the const overload returns a common identity instead, so
// reading does not allocate.
Transform& BitmapPaint::GetTransform()
{
    if (!fTransform) {
        fTransform = new Transform();
    }
    return *fTransform;
}

const Transform& BitmapPaint::GetTransform() const
{
    static const Transform sIdentity;
    return fTransform ? *fTransform : sIdentity;
}

BitmapPaint* BitmapPaint::NewBitmap(Runtime& runtime, const char* filename, MPlatform::Directory baseDirectory,
                                    U32 flags)
{
    return NewBitmap(runtime, filename, baseDirectory, flags, false);
}

BitmapPaint* BitmapPaint::NewBitmap(Runtime& runtime, const char* filename, MPlatform::Directory baseDirectory,
                                    U32 flags, bool isMask)
{
    TextureFactory& factory = runtime.GetDisplay().GetTextureFactory();
    SharedPtr<TextureResource> texture = factory.FindOrCreate(filename, baseDirectory, flags, isMask);
    if (texture.IsNull()) {
        return nullptr;
    }
    if (PlatformBitmap* bitmap = texture->GetBitmap()) {
        // The format must match the use: a mask needs kMask and an ordinary paint refuses it. A
        // texture without a bitmap passes unchecked.
        const bool maskFormat = bitmap->GetFormat() == PlatformBitmap::kMask;
        if (maskFormat != isMask) {
            return nullptr;
        }
    }
    return new BitmapPaint(texture);
}

BitmapPaint* BitmapPaint::NewFromBitmap(TextureFactory& factory, PlatformBitmap* bitmap, bool cached)
{
    SharedPtr<TextureResource> texture = factory.FindOrCreateFromBitmap(bitmap, cached);
    return texture.NotNull() ? new BitmapPaint(texture) : nullptr;
}

// baselineOffset is filled in by the texture factory in the units of the rendered bitmap;
// TextObject::Build converts it to content units.
BitmapPaint* BitmapPaint::NewForText(Runtime& runtime, const char* text, const PlatformFont& font,
                                     const char* alignment, float& baselineOffset, float width, float height)
{
    SharedPtr<TextureResource> texture = runtime.GetDisplay().GetTextureFactory().CreateFromTextBitmap(
        text, font, alignment, baselineOffset, width, height);
    return texture.NotNull() ? new BitmapPaint(texture) : nullptr;
}

Paint* BitmapPaint::AsPaint(Type type)
{
    return type == PaintTypeBitmap ? this : nullptr;
}

const Paint* BitmapPaint::AsPaint(Type type) const
{
    return type == PaintTypeBitmap ? this : nullptr;
}

void BitmapPaint::ApplyTransform(Transform& transform) const
{
    transform = GetTransform();
}

const MLuaUserdataAdapter& BitmapPaint::GetAdapter() const
{
    return BitmapPaintAdapter::Instance();
}

PlatformBitmap* BitmapPaint::GetBitmap() const
{
    const SharedPtr<TextureResource>& texture = GetTextureResource();
    return texture.NotNull() ? texture->GetBitmap() : nullptr;
}

int BitmapPaint::DegreesToUpright() const
{
    const PlatformBitmap* bitmap = GetBitmap();
    return bitmap ? bitmap->DegreesToUpright() : 0;
}

// ----------------------------------------------------------------------------
// ImageSheetPaint

ImageSheetPaint::ImageSheetPaint(const ImageSheetRef& sheet, S32 frameIndex)
    : BitmapPaint(sheet.NotNull() ? sheet->GetTextureResource() : SharedPtr<TextureResource>()),
      fSheet(sheet),
      fFrameIndex(frameIndex)
{
    SetType(PaintTypeImageSheet);
}

// Clamps index into the sheet: with 4 frames, 9 becomes 3 and -2 becomes 0. The lower bound is
// tested last so that an empty sheet gives 0 rather than -1, which would mean no frame.
ImageSheetPaint* ImageSheetPaint::NewWithFrame(const ImageSheetRef& sheet, S32 index)
{
    if (sheet.IsNull()) {
        return nullptr;
    }
    const S32 count = sheet->GetNumFrames();
    if (index >= count) {
        index = count - 1;
    }
    if (index < 0) {
        index = 0;
    }
    return new ImageSheetPaint(sheet, index);
}

// Frame -1 means none chosen yet: GetCurrentFrame returns null and the paint covers the whole
// texture until SetFrame picks one.
ImageSheetPaint* ImageSheetPaint::NewForSprite(const ImageSheetRef& sheet)
{
    return sheet.NotNull() ? new ImageSheetPaint(sheet, -1) : nullptr;
}

// Answers to both types, so code asking for a bitmap paint also gets a sheet paint.
Paint* ImageSheetPaint::AsPaint(Type type)
{
    return type == PaintTypeImageSheet ? this : BitmapPaint::AsPaint(type);
}

const Paint* ImageSheetPaint::AsPaint(Type type) const
{
    return type == PaintTypeImageSheet ? this : BitmapPaint::AsPaint(type);
}

// Both bits are needed: the frame decides the texture coordinates and also the sample box handed
// out as vertex data. index is stored without a range check.
void ImageSheetPaint::SetFrame(S32 index)
{
    fFrameIndex = index;
    Invalidate(PaintDirtyTextureTransform | PaintDirtyVertexData);
}

S32 ImageSheetPaint::GetNumFrames() const
{
    return fSheet.NotNull() ? fSheet->GetNumFrames() : 0;
}

const ImageSheet::Frame* ImageSheetPaint::GetCurrentFrame() const
{
    return (fFrameIndex >= 0 && fSheet.NotNull()) ? fSheet->GetFrame(fFrameIndex) : nullptr;
}

void ImageSheetPaint::ApplyPaintUVTransformations(Array<Vertex2>& vertices) const
{
    const ImageSheet::Frame* frame = GetCurrentFrame();
    if (!frame) {
        return;
    }
    for (S32 i = 0; i < vertices.Length(); ++i) {
        frame->MapUV(vertices[i]);
    }
}

// dx and dy are written only when the result is true. force skips the sheet's trim-corrected
// setting but not the need for a trimmed frame.
bool ImageSheetPaint::GetTrimmedFrameOffset(Real& dx, Real& dy, bool force) const
{
    if (fSheet.IsNull() || (!force && !fSheet->IsTrimCorrected())) {
        return false;
    }
    const ImageSheet::Frame* frame = GetCurrentFrame();
    if (!frame || !frame->IsTrimmed()) {
        return false;
    }
    dx = frame->GetOffsetX();
    dy = frame->GetOffsetY();
    return true;
}

// Without a frame the box is the whole texture: 0, 0, 65536, 65536. A frame edge at 0.25 becomes
// 16384.
void ImageSheetPaint::GetDefaultVertexData(float out[4]) const
{
    if (const ImageSheet::Frame* frame = GetCurrentFrame()) {
        frame->GetSampleBox(out);
    } else {
        out[0] = out[1] = 0.0f;
        out[2] = out[3] = 1.0f;
    }
    // In 65536ths, as the frame kernel reads it (a power of two: exact).
    for (int i = 0; i < 4; ++i) {
        out[i] *= 65536.0f;
    }
}

Shader* ImageSheetPaint::GetDefaultShader(ShaderFactory& factory) const
{
    return factory.GetFrameShader();
}

const MLuaUserdataAdapter& ImageSheetPaint::GetAdapter() const
{
    return ImageSheetPaintAdapter::Instance();
}

// ----------------------------------------------------------------------------
// FilePath

const char FilePath::kMetatableName[] = "FilePath";

FilePath::FilePath(Vex_Allocator* allocator, const char* filename, MPlatform::Directory baseDirectory)
    : fFilename(allocator), fBaseDirectory(baseDirectory)
{
    if (filename) {
        fFilename.Set(filename);
    }
}

// An out-of-range directory becomes the resource directory. RegisterType must have run in this Lua
// state: otherwise there is no metatable to attach, and Finalize would not run to release the
// string. The userdata is left on the stack as the one result.
int FilePath::NewUserdata(lua_State* L, Vex_Allocator* allocator, const char* filename, int baseDirectory)
{
    if (baseDirectory < 0 || baseDirectory >= MPlatform::kNumDirs) {
        baseDirectory = MPlatform::kResourceDir;
    }
    void* memory = lua_newuserdata(L, sizeof(FilePath));
    new (memory) FilePath(allocator, filename, (MPlatform::Directory)baseDirectory);
    luaL_getmetatable(L, kMetatableName);
    lua_setmetatable(L, -2);
    return 1;
}

// Raises a Lua error when the value is not a FilePath, so it does not return in that case.
FilePath* FilePath::Check(lua_State* L, int index)
{
    return static_cast<FilePath*>(luaL_checkudata(L, index, kMetatableName));
}

// Destroyed and at once rebuilt empty, so that a second __gc call or a late use finds a valid
// object. The memory itself is Lua's to free, hence the explicit destructor call instead of
// delete.
int FilePath::Finalize(lua_State* L)
{
    FilePath* path = Check(L, 1);
    if (path) {
        path->~FilePath();
        new (path) FilePath(nullptr, nullptr, MPlatform::kResourceDir);
    }
    return 0;
}

void FilePath::RegisterType(lua_State* L)
{
    // Returns 0 when the type is already registered, and the finalizer is then left alone. The
    // metatable is on the stack either way, hence the common pop.
    if (luaL_newmetatable(L, kMetatableName)) {
        lua_pushcfunction(L, Finalize);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
}

// ----------------------------------------------------------------------------
// BitmapMask

BitmapMask::BitmapMask(BitmapPaint* paint, Real contentWidth, Real contentHeight)
    : fPaint(paint),
      fTransform(),
      fContentWidth(contentWidth > 0.0f ? contentWidth : -1.0f),
      fContentHeight(contentHeight > 0.0f ? contentHeight : -1.0f)
{
}

BitmapMask::~BitmapMask()
{
    delete fPaint;
}

BitmapMask* BitmapMask::Create(Runtime& runtime, const FilePath& path)
{
    BitmapPaint* paint = BitmapPaint::NewBitmap(runtime, path.GetFilename(), path.GetBaseDirectory(),
                                                TextureFactory::kFullResolutionFlag, true);
    return paint ? new BitmapMask(paint, -1.0f, -1.0f) : nullptr;
}

// The stored size counts only when both sides are above 0: a mask holding 80 by -1 reports the
// texture's width and height, not a mix.
void BitmapMask::GetContentSize(Real& width, Real& height) const
{
    if (fContentWidth > 0.0f && fContentHeight > 0.0f) {
        width = fContentWidth;
        height = fContentHeight;
        return;
    }
    const Texture* texture = fPaint ? fPaint->GetTexture() : nullptr;
    width = texture ? (Real)texture->GetWidth() : 0.0f;
    height = texture ? (Real)texture->GetHeight() : 0.0f;
}

// A negative side is left unchanged, so one side can be set alone.
void BitmapMask::SetContentSize(Real width, Real height)
{
    if (width >= 0.0f) {
        fContentWidth = width;
    }
    if (height >= 0.0f) {
        fContentHeight = height;
    }
}

void BitmapMask::GetSelfBounds(Rect& rect) const
{
    Real w, h;
    GetContentSize(w, h);
    rect.SetHalfSize(w * 0.5f, h * 0.5f);
    Transform transform = fTransform;
    transform.GetMatrix(nullptr, nullptr).Apply(rect);
}

// x and y are bitmap pixels, not mask space; HookHitTest converts before calling.
bool BitmapMask::HitTest(Vex_Allocator* allocator, Real x, Real y) const
{
    const PlatformBitmap* bitmap = fPaint ? fPaint->GetBitmap() : nullptr;
    if (!bitmap) {
        return false;
    }
    return bitmap->HitTest(allocator, (int)x, (int)y, 0);
}

namespace {

void HookDestroy(BitmapMask* mask)
{
    delete mask;
}

Transform& HookTransform(BitmapMask& mask)
{
    return mask.GetTransform();
}

void HookContentSize(const BitmapMask& mask, Real& width, Real& height)
{
    mask.GetContentSize(width, height);
}

void HookSelfBounds(const BitmapMask& mask, Rect& bounds)
{
    mask.GetSelfBounds(bounds);
}

Texture* HookTexture(const BitmapMask& mask)
{
    return mask.GetPaint().GetTexture();
}

// (x, y) in mask space (origin at the centre, content units) to bitmap pixels.
bool HookHitTest(const BitmapMask& mask, Vex_Allocator* allocator, Real x, Real y)
{
    const PlatformBitmap* bitmap = mask.GetPaint().GetBitmap();
    if (!bitmap) {
        return false;
    }
    Real w, h;
    mask.GetContentSize(w, h);
    if (w <= 0.0f || h <= 0.0f) {
        return false;
    }
    // Content 50 wide on a bitmap 100 wide: x -25 gives u 0 and pixel 0, x 0 gives u 0.5 and pixel
    // 50.
    const Real u = x / w + 0.5f;
    const Real v = y / h + 0.5f;
    // Must be tested before the cast in HitTest, which rounds toward zero: -0.5 would become pixel
    // 0 and could hit.
    if (u < 0.0f || v < 0.0f) {
        return false;
    }
    return mask.HitTest(allocator, u * (Real)bitmap->Width(), v * (Real)bitmap->Height());
}

// Filled by position, so the order has to match the fields of MaskHooks.
const DisplayObject::MaskHooks kHooks = {
    HookDestroy, HookTransform, HookContentSize, HookSelfBounds, HookTexture, HookHitTest,
};

// Null without a runtime or when the mask cannot be made; a wrong argument type raises the Lua
// error in Check.
BitmapMask* LoadMask(lua_State* L, int index)
{
    FilePath* path = FilePath::Check(L, index);
    Runtime* runtime = LuaContext::GetRuntime(L);
    return (path && runtime) ? BitmapMask::Create(*runtime, *path) : nullptr;
}

} // namespace

// Has to run before a mask is set on a display object; TextObject::Build calls it when no hooks
// are present. Running it again sets the same pointers.
void BitmapMask::InstallHooks()
{
    DisplayObject::SetMaskHooks(&kHooks);
    LuaDisplayObjectProxyVTable::SetMaskLoader(LoadMask);
}

} // namespace Vex

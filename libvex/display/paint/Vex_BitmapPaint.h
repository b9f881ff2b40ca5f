// Textured paints over an image: a bitmap paint (one texture with its own
// texture transform) and an image-sheet paint (one frame of a sheet); the
// bitmap mask of a display object; and the "FilePath" userdata that
// graphics.newMask returns and object:setMask consumes.
#pragma once

#include "Vex_ImageSheet.h"
#include "Vex_MPlatform.h"
#include "Vex_Paint.h"
#include "Vex_String.h"
#include "Vex_Transform.h"

struct lua_State;

namespace Vex {

class PlatformFont;
class Runtime;
class TextureFactory;

class BitmapPaint : public Paint {
public:
    // Null when the texture cannot be made, or when the image is a mask.
    static BitmapPaint* NewBitmap(Runtime& runtime, const char* filename, MPlatform::Directory baseDirectory,
                                  U32 flags);
    // With isMask, null unless the image is a mask.
    static BitmapPaint* NewBitmap(Runtime& runtime, const char* filename, MPlatform::Directory baseDirectory,
                                  U32 flags, bool isMask);
    static BitmapPaint* NewFromBitmap(TextureFactory& factory, PlatformBitmap* bitmap, bool cached);
    static BitmapPaint* NewForText(Runtime& runtime, const char* text, const PlatformFont& font,
                                   const char* alignment, float& baselineOffset, float width, float height);

    explicit BitmapPaint(const SharedPtr<TextureResource>& texture);
    ~BitmapPaint() override;

    Paint* AsPaint(Type type) override;
    const Paint* AsPaint(Type type) const override;
    void ApplyTransform(Transform& transform) const override;
    const MLuaUserdataAdapter& GetAdapter() const override;
    PlatformBitmap* GetBitmap() const override;

    // One paint per texture (or per sheet frame) for the images that show it
    // unchanged: takes fresh, a new paint of an image, and returns the shared
    // paint that draws the same (fresh itself, now shared, when there was
    // none). Only new bitmap and image-sheet paints are shared; any other
    // paint is returned as it is.
    static Paint* Share(Paint* fresh);
    // Gives up one use of a shared paint (Paint::Release).
    static void ReleaseShared(Paint& shared);
    // A private paint that draws as shared does; gives up one use of shared.
    static Paint* Unshare(Paint& shared);

    // The texture transform; the identity until it is first changed (most
    // paints never are, and keep no transform of their own).
    Transform& GetTransform();
    const Transform& GetTransform() const;
    // True until the texture transform is first changed.
    bool HasIdentityTransform() const { return !fTransform; }
    // The rotation that turns the bitmap upright.
    int DegreesToUpright() const;

private:
    Transform* fTransform;
};

class ImageSheetPaint : public BitmapPaint {
public:
    // The index is clamped to the sheet's frames (0 for an empty sheet).
    static ImageSheetPaint* NewWithFrame(const ImageSheetRef& sheet, S32 index);
    // No frame chosen (sprites before their first frame).
    static ImageSheetPaint* NewForSprite(const ImageSheetRef& sheet);

    ImageSheetPaint(const ImageSheetRef& sheet, S32 frameIndex);

    Paint* AsPaint(Type type) override;
    const Paint* AsPaint(Type type) const override;
    void ApplyPaintUVTransformations(Array<Vertex2>& vertices) const override;
    const MLuaUserdataAdapter& GetAdapter() const override;
    bool GetTrimmedFrameOffset(Real& dx, Real& dy, bool force) const override;
    // The frame's sampling box (ImageSheet::Frame::GetSampleBox; the whole
    // texture without a frame) in 65536ths of the texture.
    void GetDefaultVertexData(float out[4]) const override;
    // The frame shader, which samples inside that box.
    Shader* GetDefaultShader(ShaderFactory& factory) const override;

    void SetFrame(S32 index);
    S32 GetFrame() const { return fFrameIndex; }
    S32 GetNumFrames() const;
    // Null when no frame is chosen or the index is not a frame of the sheet.
    const ImageSheet::Frame* GetCurrentFrame() const;
    const ImageSheetRef& GetSheet() const { return fSheet; }

private:
    ImageSheetRef fSheet;
    S32 fFrameIndex;
};

// A file name and a base directory ("FilePath" userdata).
class FilePath {
public:
    static const char kMetatableName[];  // "FilePath"

    FilePath(Vex_Allocator* allocator, const char* filename, MPlatform::Directory baseDirectory);

    // Pushes a new "FilePath" userdata; returns 1.
    static int NewUserdata(lua_State* L, Vex_Allocator* allocator, const char* filename, int baseDirectory);
    static void RegisterType(lua_State* L);
    // luaL_checkudata(L, index, "FilePath").
    static FilePath* Check(lua_State* L, int index);

    const char* GetFilename() const { return fFilename.GetString(); }
    MPlatform::Directory GetBaseDirectory() const { return fBaseDirectory; }

private:
    static int Finalize(lua_State* L);

    String fFilename;
    MPlatform::Directory fBaseDirectory;
};

class BitmapMask {
public:
    // Null when the file gives no mask-format image.
    static BitmapMask* Create(Runtime& runtime, const FilePath& path);
    // Takes paint; a size that is not above 0 is stored as -1 (unset).
    BitmapMask(BitmapPaint* paint, Real contentWidth, Real contentHeight);
    ~BitmapMask();

    BitmapMask(const BitmapMask&) = delete;
    BitmapMask& operator=(const BitmapMask&) = delete;

    // The content size when both are set, else the texture's size.
    void GetContentSize(Real& width, Real& height) const;
    // Each value that is not negative replaces the stored one.
    void SetContentSize(Real width, Real height);
    void GetSelfBounds(Rect& rect) const;
    bool HitTest(Vex_Allocator* allocator, Real x, Real y) const;

    BitmapPaint& GetPaint() const { return *fPaint; }
    Transform& GetTransform() { return fTransform; }
    const Transform& GetTransform() const { return fTransform; }

    // Installs the display model's mask operations and setMask's loader.
    static void InstallHooks();

private:
    BitmapPaint* fPaint;
    Transform fTransform;
    Real fContentWidth;
    Real fContentHeight;
};

} // namespace Vex

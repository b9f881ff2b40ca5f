// The frames of a sprite or image sheet over one texture, made by
// graphics.newImageSheet and shared through a counted handle by the
// "ImageSheet" userdata, sprites and image-sheet paints.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_CountedPtr.h"
#include "Vex_Rect.h"
#include "Vex_SharedPtr.h"

#include <vector>

struct lua_State;

namespace Vex {

class TextureResource;

class ImageSheet {
public:
    class Frame {
    public:
        Frame(const ImageSheet& sheet, S32 x, S32 y, S32 width, S32 height, bool inset, Real scaleX, Real scaleY);

        // Records the untrimmed source when it is larger than the frame.
        void SetTrimData(S32 sourceX, S32 sourceY, S32 sourceWidth, S32 sourceHeight);
        // Maps a unit texture coordinate into the frame's box.
        void MapUV(Vertex2& point) const;
        // The texture coordinates (uMin, vMin, uMax, vMax) that linear
        // filtering samples only the frame's own texels within: its edges
        // half a texel inwards (a frame narrower than a texel: its centre).
        void GetSampleBox(float out[4]) const;

        const ImageSheet* GetSheet() const { return fSheet; }
        S32 GetX() const { return fX; }
        S32 GetY() const { return fY; }
        S32 GetWidth() const { return fWidth; }
        S32 GetHeight() const { return fHeight; }
        Real GetScaleX() const { return fScaleX; }
        Real GetScaleY() const { return fScaleY; }
        S32 GetSourceWidth() const { return fSourceWidth; }
        S32 GetSourceHeight() const { return fSourceHeight; }
        Real GetOffsetX() const { return fOffsetX; }
        Real GetOffsetY() const { return fOffsetY; }
        Real GetUMin() const { return fUMin; }
        Real GetVMin() const { return fVMin; }
        Real GetUMax() const { return fUMax; }
        Real GetVMax() const { return fVMax; }
        bool IsTrimmed() const { return fTrimmed; }

    private:
        const ImageSheet* fSheet;
        S32 fX, fY, fWidth, fHeight;
        Real fScaleX, fScaleY;
        S32 fSourceWidth, fSourceHeight;
        Real fOffsetX, fOffsetY;
        Real fUMin, fVMin, fUMax, fVMax;
        float fSampleBox[4];
        bool fTrimmed;
    };

    // What ReadFrameTrimData reads from one sprite-sheet frame table.
    struct TrimData {
        S32 trimX, trimY, sourceWidth, sourceHeight;
        S32 x, y, width, height;
        bool trimmed;
        bool rotated;
    };

    static const char kMetatableName[];  // "ImageSheet"

    ImageSheet(Vex_Allocator* allocator, const SharedPtr<TextureResource>& texture);
    ~ImageSheet();

    ImageSheet(const ImageSheet&) = delete;
    ImageSheet& operator=(const ImageSheet&) = delete;

    // graphics.newImageSheet(filename [, baseDir], options).
    static int CreateAndPush(lua_State* L, Vex_Allocator* allocator);
    // The sheet of an "ImageSheet" userdata (luaL_checkudata).
    static CountedPtr<ImageSheet> ToUserdata(lua_State* L, int index);
    // The same, empty for a value that is not an "ImageSheet" userdata.
    static CountedPtr<ImageSheet> TestUserdata(lua_State* L, int index);
    static void RegisterType(lua_State* L);
    // Reads the frame table on the stack top into data (absent fields keep
    // their values).
    static void ReadFrameTrimData(lua_State* L, TrimData& data);

    // Reads the frames from the options table (may raise Lua errors).
    void Initialize(lua_State* L, int optionsIndex);

    S32 GetNumFrames() const { return (S32)fFrames.size(); }
    // Null outside 0..count-1.
    const Frame* GetFrame(S32 index) const;
    bool IsTrimCorrected() const { return fIsTrimCorrected; }
    const SharedPtr<TextureResource>& GetTextureResource() const { return fTexture; }
    // The texture's pixel size.
    U32 GetTextureWidth() const;
    U32 GetTextureHeight() const;

    // Live sheets (for leak tests).
    static int GetLiveCount();

private:
    static int Finalize(lua_State* L);
    void AppendFrame(Frame* frame) { fFrames.push_back(frame); }

    SharedPtr<TextureResource> fTexture;
    std::vector<Frame*> fFrames;
    bool fIsTrimCorrected;
};

typedef CountedPtr<ImageSheet> ImageSheetRef;

} // namespace Vex

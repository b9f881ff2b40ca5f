// Blend factors and blend modes, blend equations, texture filter and wrap names,
// and the packed colour.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Texture.h"

#include <cstddef>

namespace Vex {

struct RenderTypes {
    typedef enum _BlendType {
        kNormal = 0,
        kAdditive,
        kScreen,
        kMultiply,
        kClear,
        kSrc,
        kDst,
        kSrcOver,
        kDstOver,
        kSrcIn,
        kDstIn,
        kSrcOut,
        kDstOut,
        kSrcAtop,
        kDstAtop,
        kXor,
        kCustom,

        kNumBlendTypes
    } BlendType;

    typedef enum _BlendEquation {
        kAddEquation = 0,
        kSubtractEquation,
        kReverseSubtractEquation,
        kDisabledEquation,

        kNumBlendEquations
    } BlendEquation;

    typedef enum _TextureFilter {
        kLinearTextureFilter = 0,
        kNearestTextureFilter,

        kNumTextureFilters
    } TextureFilter;

    typedef enum _TextureWrap {
        kClampToEdgeWrap = 0,
        kRepeatWrap,
        kMirroredRepeatWrap,

        kNumTextureWraps
    } TextureWrap;

    static BlendType BlendTypeForString(const char* name);
    static const char* StringForBlendType(BlendType type);
    static BlendType BlendTypeForBlendMode(const struct BlendMode& mode, bool premultiplied);

    static BlendEquation BlendEquationForString(const char* name);
    static const char* StringForBlendEquation(BlendEquation eq);

    static TextureFilter TextureFilterForString(const char* name);
    static const char* StringForTextureFilter(TextureFilter filter);
    static TextureWrap TextureWrapForString(const char* name);
    static const char* StringForTextureWrap(TextureWrap wrap);

    static TextureFilter Convert(Texture::Filter filter);
    static Texture::Filter Convert(TextureFilter filter);
    static TextureWrap Convert(Texture::Wrap wrap);
    static Texture::Wrap Convert(TextureWrap wrap);
};

struct BlendMode {
    typedef enum _Param {
        kZero = 0,
        kOne,
        kSrcColor,
        kOneMinusSrcColor,
        kDstColor,
        kOneMinusDstColor,
        kSrcAlpha,
        kOneMinusSrcAlpha,
        kDstAlpha,
        kOneMinusDstAlpha,
        kSrcAlphaSaturate,

        kNumParams,
        kUnknown = 12
    } Param;

    // (one, oneMinusSrcAlpha, one, oneMinusSrcAlpha)
    BlendMode();
    BlendMode(RenderTypes::BlendType type, bool premultiplied);
    BlendMode(int type, bool premultiplied) : BlendMode(static_cast<RenderTypes::BlendType>(type), premultiplied) {}
    BlendMode(Param srcColor, Param dstColor, Param srcAlpha, Param dstAlpha);

    bool operator==(const BlendMode& rhs) const;
    bool operator!=(const BlendMode& rhs) const { return !(*this == rhs); }

    static Param ParamForString(const char* name);
    static const char* StringForParam(Param param);
    static Param ParamForGLenum(unsigned int glEnum);
    // GL factor of a parameter; a value outside 0-10 gives GL_SRC_ALPHA.
    static unsigned int GLenumForParam(int param);

    int fSrcColor;
    int fDstColor;
    int fSrcAlpha;
    int fDstAlpha;
};

// Four bytes r, g, b, a. Packed in a U32 with r in the low byte.
struct RGBA {
    U8 r, g, b, a;

    static RGBA Make(U8 r, U8 g, U8 b, U8 a) { return RGBA{r, g, b, a}; }
    U32 Packed() const { return U32(r) | (U32(g) << 8) | (U32(b) << 16) | (U32(a) << 24); }
    static RGBA Unpack(U32 c) { return RGBA{U8(c), U8(c >> 8), U8(c >> 16), U8(c >> 24)}; }

    // Unless alpha is 255: a = (a * alpha) >> 8.
    void ModulateAlpha(U8 alpha);
    // Unless a is 255: each colour byte = (c * a) >> 8.
    void PremultiplyAlpha();
    // Unless a is 0: each colour byte = trunc((255 / a) * c), clamped to 255
    // (a colour byte above alpha cannot come from premultiplication).
    void UndoPremultipliedAlpha();

    // The same over pixelCount 4-byte pixels whose alpha is byte 3.
    static void UndoPremultipliedAlpha(U8* pixels, size_t pixelCount);
};

inline U32 ColorZero() { return 0; }
inline U32 ColorWhite() { return 0xFFFFFFFFu; }

} // namespace Vex

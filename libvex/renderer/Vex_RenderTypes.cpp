/*
 * Translates blend, filter and wrap settings between names, enums and GL factors, and does the
 * 8-bit alpha arithmetic of packed colours. The name and GL tables are indexed by enum value, so a
 * lookup by value is an array access and a lookup by name is a search. A blend type becomes four
 * factors in the BlendMode constructor, and BlendTypeForBlendMode goes back by building candidates
 * and comparing them.
 */
#include "Vex_RenderTypes.h"

#include "Vex_GL.h"

#include <cstring>

namespace Vex {

// Indexed by BlendType: a type added to the enum needs its name at the same position here.
static const char* const kBlendTypeNames[] = {
    "normal", "add", "screen", "multiply", "clear", "src", "dst", "srcOver", "dstOver",
    "srcIn", "dstIn", "srcOut", "dstOut", "srcAtop", "dstAtop", "xor", "custom",
};

RenderTypes::BlendType RenderTypes::BlendTypeForString(const char* name)
{
    if (name) {
        for (int i = 0; i < kNumBlendTypes; ++i) {
            if (0 == strcmp(name, kBlendTypeNames[i])) {
                return static_cast<BlendType>(i);
            }
        }
    }
    return kNormal;
}

const char* RenderTypes::StringForBlendType(BlendType type)
{
    // The range starts at kAdditive because kNormal and values outside the enum share the result
    // below.
    if (type >= kAdditive && type <= kCustom) {
        return kBlendTypeNames[type];
    }
    return kBlendTypeNames[kNormal];
}

// Tries normal, add, screen and multiply only; a mode built from kSrc, for example, comes back as
// kCustom. The flag must match the one the mode was built with: (one, one, one, one) is kAdditive
// when premultiplied, but kCustom otherwise, where add is (srcAlpha, one, srcAlpha, one).
RenderTypes::BlendType RenderTypes::BlendTypeForBlendMode(const BlendMode& mode, bool premultiplied)
{
    for (int type = kNormal; type <= kMultiply; ++type) {
        if (mode == BlendMode(static_cast<BlendType>(type), premultiplied)) {
            return static_cast<BlendType>(type);
        }
    }
    return kCustom;
}

RenderTypes::BlendEquation RenderTypes::BlendEquationForString(const char* name)
{
    if (name) {
        if (0 == strcmp(name, "subtract")) {
            return kSubtractEquation;
        }
        if (0 == strcmp(name, "reverseSubtract")) {
            return kReverseSubtractEquation;
        }
        if (0 == strcmp(name, "disabled")) {
            return kDisabledEquation;
        }
    }
    return kAddEquation;
}

const char* RenderTypes::StringForBlendEquation(BlendEquation eq)
{
    switch (eq) {
    case kSubtractEquation: return "subtract";
    case kReverseSubtractEquation: return "reverseSubtract";
    case kDisabledEquation: return "disabled";
    default: return "add";
    }
}

RenderTypes::TextureFilter RenderTypes::TextureFilterForString(const char* name)
{
    return (name && 0 == strcmp(name, "nearest")) ? kNearestTextureFilter : kLinearTextureFilter;
}

const char* RenderTypes::StringForTextureFilter(TextureFilter filter)
{
    return filter == kNearestTextureFilter ? "nearest" : "linear";
}

// Clamping is the result for null and for unknown names, so a misspelt wrap name does not fail.
RenderTypes::TextureWrap RenderTypes::TextureWrapForString(const char* name)
{
    if (name) {
        if (0 == strcmp(name, "repeat")) {
            return kRepeatWrap;
        }
        if (0 == strcmp(name, "mirroredRepeat")) {
            return kMirroredRepeatWrap;
        }
    }
    return kClampToEdgeWrap;
}

const char* RenderTypes::StringForTextureWrap(TextureWrap wrap)
{
    switch (wrap) {
    case kRepeatWrap: return "repeat";
    case kMirroredRepeatWrap: return "mirroredRepeat";
    default: return "clampToEdge";
    }
}

// The conversions map case by case instead of casting, so the two enums may number their values
// differently.
RenderTypes::TextureFilter RenderTypes::Convert(Texture::Filter filter)
{
    return filter == Texture::kNearest ? kNearestTextureFilter : kLinearTextureFilter;
}

Texture::Filter RenderTypes::Convert(TextureFilter filter)
{
    return filter == kNearestTextureFilter ? Texture::kNearest : Texture::kLinear;
}

RenderTypes::TextureWrap RenderTypes::Convert(Texture::Wrap wrap)
{
    switch (wrap) {
    case Texture::kRepeatWrap: return kRepeatWrap;
    case Texture::kMirroredRepeatWrap: return kMirroredRepeatWrap;
    default: return kClampToEdgeWrap;
    }
}

Texture::Wrap RenderTypes::Convert(TextureWrap wrap)
{
    switch (wrap) {
    case kRepeatWrap: return Texture::kRepeatWrap;
    case kMirroredRepeatWrap: return Texture::kMirroredRepeatWrap;
    default: return Texture::kClampToEdgeWrap;
    }
}

// ----------------------------------------------------------------------------

BlendMode::BlendMode()
    : fSrcColor(kOne), fDstColor(kOneMinusSrcAlpha), fSrcAlpha(kOne), fDstAlpha(kOneMinusSrcAlpha)
{
}

BlendMode::BlendMode(Param srcColor, Param dstColor, Param srcAlpha, Param dstAlpha)
    : fSrcColor(srcColor), fDstColor(dstColor), fSrcAlpha(srcAlpha), fDstAlpha(dstAlpha)
{
}

// Straight colours are multiplied by source alpha through the source factor, while premultiplied
// ones already carry it. Only add, screen and the default case depend on that; the others give the
// same factors for both.
BlendMode::BlendMode(RenderTypes::BlendType type, bool premultiplied)
{
    Param sc, dc, sa, da;
    switch (type) {
    case RenderTypes::kAdditive:
        if (premultiplied) {
            sc = kOne; dc = kOne; sa = kOne; da = kOne;
        } else {
            sc = kSrcAlpha; dc = kOne; sa = kSrcAlpha; da = kOne;
        }
        break;
    case RenderTypes::kScreen:
        sc = premultiplied ? kOne : kSrcAlpha;
        // Gives src + dst * (1 - src): with 0.5 on both sides and a source factor of one, 0.5 +
        // 0.25 = 0.75.
        dc = kOneMinusSrcColor;
        sa = sc;
        da = kOneMinusSrcColor;
        break;
    case RenderTypes::kMultiply: sc = kDstColor; dc = kOneMinusSrcAlpha; sa = kDstColor; da = kOneMinusSrcAlpha; break;
    case RenderTypes::kClear: sc = kZero; dc = kZero; sa = kZero; da = kZero; break;
    case RenderTypes::kSrc: sc = kOne; dc = kZero; sa = kOne; da = kZero; break;
    case RenderTypes::kDst: sc = kZero; dc = kOne; sa = kZero; da = kOne; break;
    case RenderTypes::kDstOver: sc = kOneMinusDstAlpha; dc = kOne; sa = kOneMinusDstAlpha; da = kOne; break;
    case RenderTypes::kSrcIn: sc = kDstAlpha; dc = kZero; sa = kDstAlpha; da = kZero; break;
    case RenderTypes::kDstIn: sc = kZero; dc = kSrcAlpha; sa = kZero; da = kSrcAlpha; break;
    case RenderTypes::kSrcOut: sc = kOneMinusDstAlpha; dc = kZero; sa = kOneMinusDstAlpha; da = kZero; break;
    case RenderTypes::kDstOut: sc = kZero; dc = kOneMinusSrcAlpha; sa = kZero; da = kOneMinusSrcAlpha; break;
    case RenderTypes::kSrcAtop: sc = kDstAlpha; dc = kOneMinusSrcAlpha; sa = kDstAlpha; da = kOneMinusSrcAlpha; break;
    case RenderTypes::kDstAtop: sc = kOneMinusDstAlpha; dc = kSrcAlpha; sa = kOneMinusDstAlpha; da = kSrcAlpha; break;
    case RenderTypes::kXor: sc = kOneMinusDstAlpha; dc = kOneMinusSrcAlpha; sa = kOneMinusDstAlpha; da = kOneMinusSrcAlpha; break;
    default:
        // normal, srcOver, custom and any other value
        sc = premultiplied ? kOne : kSrcAlpha;
        dc = kOneMinusSrcAlpha;
        // One even for straight colours, as kSrcAlpha here would square the alpha. Alpha 0.5 drawn
        // over alpha 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
        sa = kOne;
        da = kOneMinusSrcAlpha;
        break;
    }
    fSrcColor = sc;
    fDstColor = dc;
    fSrcAlpha = sa;
    fDstAlpha = da;
}

bool BlendMode::operator==(const BlendMode& rhs) const
{
    return fSrcColor == rhs.fSrcColor && fDstColor == rhs.fDstColor && fSrcAlpha == rhs.fSrcAlpha
        && fDstAlpha == rhs.fDstAlpha;
}

// Indexed by Param, from 0 to 10. kUnknown is 12 and has no entry, so lookups check the range
// first.
static const char* const kParamNames[] = {
    "zero", "one", "srcColor", "oneMinusSrcColor", "dstColor", "oneMinusDstColor",
    "srcAlpha", "oneMinusSrcAlpha", "dstAlpha", "oneMinusDstAlpha", "srcAlphaSaturate",
};

// Runs parallel to kParamNames: the same index must name the same factor in both.
static const GLenum kParamGL[] = {
    GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
};

BlendMode::Param BlendMode::ParamForString(const char* name)
{
    if (name) {
        for (int i = 0; i < kNumParams; ++i) {
            if (0 == strcmp(name, kParamNames[i])) {
                return static_cast<Param>(i);
            }
        }
    }
    return kUnknown;
}

const char* BlendMode::StringForParam(Param param)
{
    return (param >= 0 && param < kNumParams) ? kParamNames[param] : nullptr;
}

// The search starts at kOne because kZero is also the answer for an enum that is not found.
BlendMode::Param BlendMode::ParamForGLenum(unsigned int glEnum)
{
    for (int i = kOne; i < kNumParams; ++i) {
        if (kParamGL[i] == glEnum) {
            return static_cast<Param>(i);
        }
    }
    return kZero;
}

unsigned int BlendMode::GLenumForParam(int param)
{
    return (param >= 0 && param < kNumParams) ? kParamGL[param] : GL_SRC_ALPHA;
}

// ----------------------------------------------------------------------------

void RGBA::ModulateAlpha(U8 alpha)
{
    // The shift divides by 256, not 255, so full alpha is left out to stay exact: 255 * 255 >> 8
    // would give 254. An a of 200 with alpha 128 becomes 25600 >> 8 = 100.
    if (alpha != 255) {
        a = U8((unsigned(a) * alpha) >> 8);
    }
}

void RGBA::PremultiplyAlpha()
{
    if (a != 255) {
        r = U8((unsigned(r) * a) >> 8);
        g = U8((unsigned(g) * a) >> 8);
        b = U8((unsigned(b) * a) >> 8);
    }
}

// The caller must rule out a == 0, which would divide by zero. The result is cut, not rounded: c =
// 100 with a = 128 gives 199.2, so 199, although 200 premultiplied by 128 gave that 100.
static inline U8 Unpremultiply(U8 c, U8 a)
{
    float v = (255.0f / float(a)) * float(c);
    return v >= 255.0f ? U8(255) : U8(v);
}

void RGBA::UndoPremultipliedAlpha()
{
    if (a != 0) {
        r = Unpremultiply(r, a);
        g = Unpremultiply(g, a);
        b = Unpremultiply(b, a);
    }
}

void RGBA::UndoPremultipliedAlpha(U8* pixels, size_t pixelCount)
{
    if (!pixels) {
        return;
    }
    // Works in place, and pixels with zero alpha keep their colour bytes, since no colour can be
    // recovered from them.
    for (size_t i = 0; i < pixelCount; ++i, pixels += 4) {
        U8 a = pixels[3];
        if (a != 0) {
            pixels[0] = Unpremultiply(pixels[0], a);
            pixels[1] = Unpremultiply(pixels[1], a);
            pixels[2] = Unpremultiply(pixels[2], a);
        }
    }
}

} // namespace Vex

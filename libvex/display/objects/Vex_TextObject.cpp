/*
 * Renders text through the platform into a bitmap, wraps that in a BitmapMask and lets the
 * rectangle's fill show through it. Setters call DropBitmap when a value really changes;
 * UpdateTransform and GetSelfBounds call Build when no mask is set. The font size is kept in
 * content units and divided by sx for rendering, and the bitmap's size is multiplied by sx and sy
 * for the bounds. The embossed variant adds two shifted copies of the fill geometry: Prepare makes
 * them after the base class has run, and Draw issues them before the text.
 */
#include "Vex_TextObject.h"

#include "Vex_Shader.h"

#include "Vex_BitmapPaint.h"
#include "Vex_Display.h"
#include "Vex_Geometry.h"
#include "Vex_LuaTextProxyVTable.h"
#include "Vex_MPlatform.h"
#include "Vex_Matrix.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_PlatformMedia.h"
#include "Vex_Runtime.h"
#include "Vex_ShapePath.h"
#include "Vex_Uniform.h"

#include <cmath>
#include <cstring>

namespace Vex {

namespace {

bool Differs(Real a, Real b)
{
    return std::fabs(a - b) >= kRealEpsilon;
}

// The dirty bits of a dropped bitmap: geometry, mask and stage bounds.
const U16 kDropBits = DisplayObject::DirtyGeometry | DisplayObject::DirtyMask | DisplayObject::DirtyStageBounds;

} // namespace

// ----------------------------------------------------------------------------
// TextObject

TextObject::TextObject(Display& display, const char* text, PlatformFont* font, Real width, Real height,
                       const char* alignment)
    : RectObject(display.GetAllocator(), width, height),
      fDisplay(&display),
      fText(display.GetAllocator()),
      fFont(font),
      fScaledFont(nullptr),
      fWidth(width),
      fHeight(height),
      fBaselineOffset(0.0f),
      fAlignment(display.GetAllocator()),
      fBitmapWidth(0),
      fBitmapHeight(0),
      fBuildCount(0)
{
    // sx is content units per pixel, so a standard size of 16 pixels at sx 0.5 becomes 8 content
    // units.
    if (!fFont) {
        const MPlatform& platform = display.GetRuntime().Platform();
        fFont = platform.CreateFont(0, platform.GetStandardFontSize() * display.GetSx());
    }
    fText.Set("");
    SetText(text);
    SetAlignment(alignment);
    Invalidate(DirtyMask);
    Build();
    SetHitTestMasked(false);
    SetClassName("TextObject");
}

TextObject::~TextObject()
{
    delete fScaledFont;
    delete fFont;
}

// Leaves the object without a mask, which is the signal for UpdateTransform and GetSelfBounds to
// call Build. The scaled font goes too, since it was cloned from a font or size that may no longer
// apply.
void TextObject::DropBitmap()
{
    SetMask(fDisplay->GetAllocator(), nullptr);
    delete fScaledFont;
    fScaledFont = nullptr;
    fBitmapWidth = 0;
    fBitmapHeight = 0;
    Invalidate(kDropBits);
    GetPath().Invalidate(ClosedPath::kFillSource | ClosedPath::kStrokeSource);
}

void TextObject::SetText(const char* text)
{
    if (!text) {
        text = "";
    }
    if (std::strcmp(GetText(), text) == 0) {
        return;
    }
    fText.Set(text);
    DropBitmap();
}

void TextObject::SetAlignment(const char* alignment)
{
    if (!alignment || std::strcmp(GetAlignment(), alignment) == 0) {
        return;
    }
    fAlignment.Set(alignment);
    DropBitmap();
}

void TextObject::SetSize(Real size)
{
    if (!fFont) {
        return;
    }
    // Written as a negation so that NaN also falls back to the standard size.
    if (!(size >= 1.0f)) {
        size = fDisplay->GetRuntime().Platform().GetStandardFontSize() * fDisplay->GetSx();
    }
    if (fFont->Size() == size) {
        return;
    }
    fFont->SetSize(size);
    DropBitmap();
}

Real TextObject::GetSize() const
{
    return fFont ? fFont->Size() : 0.0f;
}

void TextObject::SetFont(PlatformFont* font)
{
    // The same pointer must be refused: the old font is deleted below, and font would then dangle.
    if (!font || font == fFont) {
        return;
    }
    delete fFont;
    fFont = font;
    DropBitmap();
}

// Compares the pixel size wanted now with the font in use. Size 12 at sx 0.5 has target 24 and
// needs a clone; at sx 1 the target is 12 and fFont itself serves. Differences below 0.1 count as
// equal, so tiny scale changes keep the bitmap. A zero, negative or non-finite sx leaves the size
// unscaled.
void TextObject::UpdateScaledFont()
{
    if (!fFont) {
        return;
    }
    const Real sx = fDisplay->GetSx();
    const Real target = (sx > 0.0f && std::isfinite(sx)) ? fFont->Size() / sx : fFont->Size();
    if (std::fabs(target - fFont->Size()) < 0.1f) {
        if (fScaledFont) {
            DropBitmap();
        }
        return;
    }
    if (fScaledFont && std::fabs(target - fScaledFont->Size()) < 0.1f) {
        return;
    }
    DropBitmap();
    fScaledFont = fFont->CloneUsing(fDisplay->GetAllocator());
    if (fScaledFont) {
        fScaledFont->SetSize(target);
    }
}

// On failure it returns before SetMask, so an object without a mask stays without one and the next
// transform update or bounds request tries again.
void TextObject::Build()
{
    const Real sx = fDisplay->GetSx();
    const Real sy = fDisplay->GetSy();
    const bool scaled = Differs(sx, 1.0f) || Differs(sy, 1.0f);
    // May drop the bitmap and replace fScaledFont, so it runs before the font is picked.
    UpdateScaledFont();
    const PlatformFont* font = fScaledFont ? fScaledFont : fFont;
    if (!font) {
        return;
    }
    Real w = fWidth;
    Real h = fHeight;
    // The box follows the font into pixels: a width of 100 at sx 0.5 wraps at 200.
    if (scaled && fWidth > 0.0f) {
        w = fWidth / sx;
        h = fHeight / sy;
    }
    const char* text = *GetText() ? GetText() : " ";
    // The display object works on masks through these hooks, HookDestroy among them, so they must
    // be in place before the first SetMask.
    if (!GetMaskHooks()) {
        BitmapMask::InstallHooks();
    }
    float baseline = 0.0f;
    BitmapPaint* paint = BitmapPaint::NewForText(fDisplay->GetRuntime(), text, *font, fAlignment.GetString(), baseline,
                                                 (float)w, (float)h);
    if (!paint) {
        return;
    }
    ++fBuildCount;
    const PlatformBitmap* bitmap = paint->GetBitmap();
    fBitmapWidth = bitmap ? bitmap->Width() : 0;
    fBitmapHeight = bitmap ? bitmap->Height() : 0;
    Real bw = (Real)fBitmapWidth;
    Real bh = (Real)fBitmapHeight;
    // Pixels back to content units: a bitmap 200 wide at sx 0.5 covers 100.
    if (scaled) {
        bw *= sx;
        bh *= sy;
        baseline *= sy;
    }
    fBaselineOffset = baseline;
    // The mask owns paint and deletes it. It is given the content size because the bitmap's pixel
    // size differs from that on a scaled screen.
    SetMask(fDisplay->GetAllocator(), new BitmapMask(paint, bw, bh));
    SetSelfBounds(bw, bh);
}

// The font check comes first: a changed content scale drops the mask there, and the test below
// then renders anew in the same update.
bool TextObject::UpdateTransform(const Matrix& parentToDst)
{
    UpdateScaledFont();
    if (!GetMask()) {
        Build();
    }
    return RectObject::UpdateTransform(parentToDst);
}

// Bounds come from the rendered bitmap, hence the build inside a const method; without a bitmap
// they are empty.
void TextObject::GetSelfBounds(Rect& rect) const
{
    if (!GetMask()) {
        const_cast<TextObject*>(this)->Build();
    }
    if (!GetMask()) {
        rect.SetEmpty();
        return;
    }
    RectObject::GetSelfBounds(rect);
}

const LuaProxyVTable& TextObject::GetProxyVTable() const
{
    return LuaTextObjectProxyVTable::Instance();
}

// ----------------------------------------------------------------------------
// EmbossedTextObject

EmbossedTextObject::EmbossedTextObject(Display& display, const char* text, PlatformFont* font, Real width,
                                       Real height, const char* alignment)
    : TextObject(display, text, font, width, height, alignment),
      fHighlightGeometry(nullptr),
      fShadowGeometry(nullptr),
      fHighlightMaskUniform(new Uniform(display.GetAllocator(), Uniform::kMat3)),
      fShadowMaskUniform(new Uniform(display.GetAllocator(), Uniform::kMat3)),
      fHighlightColor(0),
      fShadowColor(0),
      fUseDefaultHighlight(1),
      fUseDefaultShadow(1),
      fHighlightData(),
      fShadowData()
{
    SetClassName("EmbossedTextObject");
}

EmbossedTextObject::~EmbossedTextObject()
{
    QueueRelease(fHighlightGeometry);
    QueueRelease(fShadowGeometry);
    QueueRelease(fHighlightMaskUniform);
    QueueRelease(fShadowMaskUniform);
}

const LuaProxyVTable& EmbossedTextObject::GetProxyVTable() const
{
    return LuaEmbossedTextObjectProxyVTable::Instance();
}

void EmbossedTextObject::SetHighlightColor(U32 color)
{
    // Leaving the default counts as a change even for an equal value, since the stored colour was
    // not the one in use.
    const bool changed = fUseDefaultHighlight || color != fHighlightColor;
    fHighlightColor = color;
    fUseDefaultHighlight = 0;
    if (changed) {
        Invalidate(DirtyColor);
    }
}

void EmbossedTextObject::SetShadowColor(U32 color)
{
    const bool changed = fUseDefaultShadow || color != fShadowColor;
    fShadowColor = color;
    fUseDefaultShadow = 0;
    if (changed) {
        Invalidate(DirtyColor);
    }
}

void EmbossedTextObject::UseDefaultHighlightColor()
{
    if (fUseDefaultHighlight) {
        return;
    }
    fUseDefaultHighlight = 1;
    Invalidate(DirtyColor);
}

void EmbossedTextObject::UseDefaultShadowColor()
{
    if (fUseDefaultShadow) {
        return;
    }
    fUseDefaultShadow = 1;
    Invalidate(DirtyColor);
}

namespace {

// Sum of the channels, 0 to 765; the emboss defaults treat a fill as bright above 381, about half.
int Brightness(U32 color)
{
    const RGBA c = RGBA::Unpack(color);
    return c.r + c.g + c.b;
}

// Both shifts round down: an opaque fill and object with factor 140 give 255 * 140 >> 8 = 139,
// then 139 * 255 >> 8 = 138.
U32 EmbossColor(U8 gray, U32 fillColor, U8 objectAlpha, int factor)
{
    const U32 fillAlpha = fillColor >> 24;
    const U32 alpha = (((fillAlpha * (U32)factor) >> 8) * objectAlpha) >> 8;
    return RGBA::Make(gray, gray, gray, (U8)alpha).Packed();
}

} // namespace

// A bright fill gets a faint highlight and a dark one a strong highlight: opaque white gives alpha
// 18, opaque black 138. The shadow goes the other way, with 126 for white and 18 for black.
U32 EmbossedTextObject::DefaultHighlightColor(U32 fillColor, U8 objectAlpha)
{
    return EmbossColor(255, fillColor, objectAlpha, Brightness(fillColor) > 381 ? 20 : 140);
}

U32 EmbossedTextObject::DefaultShadowColor(U32 fillColor, U8 objectAlpha)
{
    return EmbossColor(0, fillColor, objectAlpha, Brightness(fillColor) > 381 ? 128 : 20);
}

U32 EmbossedTextObject::VertexColor(U32 color, U8 cumulativeAlpha)
{
    RGBA c = RGBA::Unpack(color);
    const U32 product = (U32)c.a * cumulativeAlpha;
    // Full opacity returns early because the shifts below would darken it: 255 * 255 >> 8 is 254.
    if (product == 255u * 255u) {
        return color;
    }
    const U32 alpha = product / 255;
    c.r = (U8)((c.r * alpha) >> 8);
    c.g = (U8)((c.g * alpha) >> 8);
    c.b = (U8)((c.b * alpha) >> 8);
    c.a = (U8)alpha;
    return c.Packed();
}

// Needs a fill geometry and a mask; Prepare checks both. The previous copy goes to the release
// queue, and the new one starts from the fill geometry as it stands, so shape changes carry over.
void EmbossedTextObject::PrepareCopy(Geometry*& geometry, Uniform*& uniform, U32 color, Real dx, Real dy)
{
    const Geometry* fill = GetShapePath().GetFillGeometry();
    QueueRelease(geometry);
    geometry = new Geometry(*fill);
    const RGBA c = RGBA::Unpack(VertexColor(color, GetAlphaCumulative()));
    Geometry::Vertex* vertices = geometry->GetVertexData();
    const U32 count = geometry->GetVerticesUsed();
    for (U32 i = 0; vertices && i < count; ++i) {
        vertices[i].x += dx;
        vertices[i].y += dy;
    }
    if (vertices) {
        Geometry::Vertex::SetColor4ub(count, vertices, c.r, c.g, c.b, c.a);
    }

    // The mask follows its copy: the object's mask matrix for the
    // source-to-stage matrix moved by (dx, dy).
    BitmapMask* mask = GetMask();
    Matrix m = GetSrcToDstMatrix();
    m.Translate(dx, dy);
    m.Prepend(mask->GetTransform().GetMatrix(nullptr, nullptr));
    Matrix inverse;
    m.Invert(inverse);
    Real w = 0.0f;
    Real h = 0.0f;
    mask->GetContentSize(w, h);
    // Mask space has its origin at the centre; moving by half the size and dividing by the size
    // gives 0 to 1. With w 100, x -50 becomes 0 and x 50 becomes 1.
    inverse.Translate(w * 0.5f, h * 0.5f);
    if (std::fabs(w) >= kRealEpsilon && std::fabs(h) >= kRealEpsilon) {
        inverse.Scale(1.0f / w, 1.0f / h);
    }
    inverse.ToGLMatrix3(uniform->GetData());
    uniform->Invalidate();
}

void EmbossedTextObject::Prepare(const Display& display)
{
    // Runs first, so that the copies are taken from the fill geometry as the base class leaves it.
    TextObject::Prepare(display);
    const Geometry* fill = GetShapePath().GetFillGeometry();
    if (!GetMask() || !fill) {
        return;
    }
    const Paint* paint = GetFill();
    const U32 fillColor = paint ? paint->GetColor() : 0xFFFFFFFFu;
    const U32 highlight = fUseDefaultHighlight ? DefaultHighlightColor(fillColor, GetAlpha()) : fHighlightColor;
    const U32 shadow = fUseDefaultShadow ? DefaultShadowColor(fillColor, GetAlpha()) : fShadowColor;
    // One screen pixel in content units, so the shift stays one pixel wide when the content scale
    // changes.
    const Real dx = display.GetSx();
    const Real dy = display.GetSy();
    PrepareCopy(fHighlightGeometry, fHighlightMaskUniform, highlight, dx, dy);
    PrepareCopy(fShadowGeometry, fShadowMaskUniform, shadow, -dx, -dy);
}

// The copies go first so that the text covers them. Their render data is the fill's with geometry
// and mask matrix swapped, refreshed on each draw in the mutable members.
void EmbossedTextObject::Draw(Renderer& renderer) const
{
    if (!ShouldDraw()) {
        return;
    }
    if (GetPath().IsFillVisible() && fFillData.GetProgram() && fFillShader && fHighlightGeometry && fShadowGeometry) {
        fHighlightData = fFillData.Get();
        fHighlightData.fGeometry = fHighlightGeometry;
        fHighlightData.fMaskUniform = fHighlightMaskUniform;
        fShadowData = fFillData.Get();
        fShadowData.fGeometry = fShadowGeometry;
        fShadowData.fMaskUniform = fShadowMaskUniform;
        if (fHighlightGeometry->GetStoredOnGPU()) {
            renderer.QueueUpdate(fHighlightGeometry);
            renderer.QueueUpdate(fShadowGeometry);
        }
        // The copies go through the fill's effect like the text itself.
        fFillShader->Draw(renderer, fHighlightData);
        fFillShader->Draw(renderer, fShadowData);
    }
    TextObject::Draw(renderer);
}

} // namespace Vex

// Text objects: a rectangle whose mask is the platform's rendering of a text,
// so the fill shows only where the glyphs are. The bitmap is made lazily: a
// change of text, size, alignment or font, or of the content scale that
// changes the font's pixel size, drops it, and the next transform update or
// bounds request renders a new one. On a screen with more pixels than
// content units the text is rendered with a copy of the font scaled to the
// screen (size 12 at 2 pixels per unit renders at 24) while the object keeps
// its size in content units.
//
// Embossed text draws two more copies of the text under it: a highlight one
// screen pixel right and down and a shadow one pixel left and up, in colours
// derived from the fill's brightness unless set.
#pragma once

#include "Vex_ShapeObject.h"
#include "Vex_String.h"

namespace Vex {

class Display;
class Geometry;
class PlatformFont;
class Uniform;

class TextObject : public RectObject {
public:
    // Takes font (null: the platform's standard font at its standard size
    // times the content scale). width and height are the wrapping box in
    // content units (0 leaves that side to the text).
    TextObject(Display& display, const char* text, PlatformFont* font, Real width, Real height,
               const char* alignment);
    ~TextObject() override;

    // DisplayObject
    bool UpdateTransform(const Matrix& parentToDst) override;
    void GetSelfBounds(Rect& rect) const override;
    const LuaProxyVTable& GetProxyVTable() const override;

    // A null text counts as empty; the same text changes nothing.
    void SetText(const char* text);
    const char* GetText() const { return fText.GetString() ? fText.GetString() : ""; }
    // Null or the same name changes nothing.
    void SetAlignment(const char* alignment);
    const char* GetAlignment() const { return fAlignment.GetString() ? fAlignment.GetString() : ""; }
    // Content units; below 1 the standard size times the content scale.
    void SetSize(Real size);
    Real GetSize() const;
    // Takes font (null is ignored); the text is rendered again.
    void SetFont(PlatformFont* font);
    const PlatformFont* GetFont() const { return fFont; }
    // The copy of the font at the screen's pixel size, or null.
    const PlatformFont* GetScaledFont() const { return fScaledFont; }
    Real GetBaselineOffset() const { return fBaselineOffset; }

    // Renders the text now (when the bitmap was dropped it is made again at
    // the next transform update or bounds request anyway).
    void Build();
    // Makes or drops the screen-sized copy of the font for the current content scale.
    void UpdateScaledFont();
    // The pixel size of the last rendered bitmap (0 x 0 without one).
    U32 GetBitmapWidth() const { return fBitmapWidth; }
    U32 GetBitmapHeight() const { return fBitmapHeight; }
    // How many times the text was rendered.
    U32 GetBuildCount() const { return fBuildCount; }

    Display& GetDisplay() const { return *fDisplay; }

protected:
    void DropBitmap();

private:
    Display* fDisplay;
    String fText;
    PlatformFont* fFont;
    PlatformFont* fScaledFont;
    Real fWidth;
    Real fHeight;
    Real fBaselineOffset;
    String fAlignment;
    U32 fBitmapWidth;
    U32 fBitmapHeight;
    U32 fBuildCount;
};

class EmbossedTextObject : public TextObject {
public:
    EmbossedTextObject(Display& display, const char* text, PlatformFont* font, Real width, Real height,
                       const char* alignment);
    ~EmbossedTextObject() override;

    void Prepare(const Display& display) override;
    void Draw(Renderer& renderer) const override;
    const LuaProxyVTable& GetProxyVTable() const override;

    void SetHighlightColor(U32 color);
    void SetShadowColor(U32 color);
    void UseDefaultHighlightColor();
    void UseDefaultShadowColor();
    bool IsUsingDefaultHighlight() const { return fUseDefaultHighlight != 0; }
    bool IsUsingDefaultShadow() const { return fUseDefaultShadow != 0; }
    U32 GetHighlightColor() const { return fHighlightColor; }
    U32 GetShadowColor() const { return fShadowColor; }

    // The default emboss colours for a fill colour (packed, not
    // premultiplied) and the object's own alpha.
    static U32 DefaultHighlightColor(U32 fillColor, U8 objectAlpha);
    static U32 DefaultShadowColor(U32 fillColor, U8 objectAlpha);
    // The colour written on the vertices: premultiplied by its own alpha
    // times the cumulative alpha.
    static U32 VertexColor(U32 color, U8 cumulativeAlpha);

    const Geometry* GetHighlightGeometry() const { return fHighlightGeometry; }
    const Geometry* GetShadowGeometry() const { return fShadowGeometry; }

private:
    // Replaces geometry by an offset copy of the fill geometry in color and
    // writes the mask matrix of that offset into uniform.
    void PrepareCopy(Geometry*& geometry, Uniform*& uniform, U32 color, Real dx, Real dy);

    Geometry* fHighlightGeometry;
    Geometry* fShadowGeometry;
    Uniform* fHighlightMaskUniform;
    Uniform* fShadowMaskUniform;
    U32 fHighlightColor;
    U32 fShadowColor;
    U8 fUseDefaultHighlight;
    U8 fUseDefaultShadow;
    mutable RenderData fHighlightData;
    mutable RenderData fShadowData;
};

} // namespace Vex

// Per-display default values that display.setDefault writes and
// display.getDefault reads, consulted when objects, textures, effects and
// emitters are created and when the screen is cleared. Colours are packed
// RGBA with red in the lowest byte, 0..255 per channel.
#pragma once

#include "Vex_Allocator.h"

namespace Vex {

// A plain store of values: setters keep what they are given, except the two anchor setters, which
// pass through ClampAnchor first. Changing a value affects later reads and notifies nobody.
class DisplayDefaults {
public:
    DisplayDefaults();

    // Each channel is widened to U32 before its shift, because a U8 would otherwise be promoted to
    // a signed int and an alpha of 128 or more would not fit after moving 24 bits. PackColor(255,
    // 128, 0, 255) gives 0xFF0080FF.
    static U32 PackColor(U8 r, U8 g, U8 b, U8 a) { return U32(r) | (U32(g) << 8) | (U32(b) << 16) | (U32(a) << 24); }
    // Channels 0 to 3 are red, green, blue and alpha; channel 1 of 0xFF0080FF is 0x80, or 128. A
    // channel outside that range would shift by an invalid amount, so callers must keep to 0..3.
    static U8 ColorChannel(U32 color, int channel) { return U8(color >> (8 * channel)); }

    U32 GetBackgroundColor() const { return fBackgroundColor; }
    void SetBackgroundColor(U32 color) { fBackgroundColor = color; }
    U32 GetFillColor() const { return fFillColor; }
    void SetFillColor(U32 color) { fFillColor = color; }
    U32 GetStrokeColor() const { return fStrokeColor; }
    void SetStrokeColor(U32 color) { fStrokeColor = color; }
    U32 GetLineColor() const { return fLineColor; }
    void SetLineColor(U32 color) { fLineColor = color; }

    // Clamped to [0, 1] while anchors are clamped.
    float GetAnchorX() const { return fAnchorX; }
    // The clamp runs when the value is stored, so the getter can return the field as it is.
    void SetAnchorX(float value) { fAnchorX = ClampAnchor(value); }
    float GetAnchorY() const { return fAnchorY; }
    void SetAnchorY(float value) { fAnchorY = ClampAnchor(value); }

    U8 GetMagTextureFilter() const { return fMagTextureFilter; }
    void SetMagTextureFilter(U8 value) { fMagTextureFilter = value; }
    U8 GetMinTextureFilter() const { return fMinTextureFilter; }
    void SetMinTextureFilter(U8 value) { fMinTextureFilter = value; }
    U8 GetTextureWrapX() const { return fTextureWrapX; }
    void SetTextureWrapX(U8 value) { fTextureWrapX = value; }
    U8 GetTextureWrapY() const { return fTextureWrapY; }
    void SetTextureWrapY(U8 value) { fTextureWrapY = value; }
    U8 GetEmitterMapping() const { return fEmitterMapping; }
    void SetEmitterMapping(U8 value) { fEmitterMapping = value; }

    // graphicsCompatibility 1 (also the 0..255 colour range of the Lua API).
    bool IsV1Compatibility() const { return fIsV1Compatibility; }
    // Records the flag alone; colours and anchors already stored are not converted when it
    // changes.
    void SetV1Compatibility(bool value) { fIsV1Compatibility = value; }
    bool ShouldPreloadTextures() const { return fPreloadTextures; }
    void SetPreloadTextures(bool value) { fPreloadTextures = value; }
    bool IsNativeTextFieldFontSizeScaled() const { return fIsNativeTextFieldFontSizeScaled; }
    void SetNativeTextFieldFontSizeScaled(bool value) { fIsNativeTextFieldFontSizeScaled = value; }
    bool IsNativeTextBoxFontSizeScaled() const { return fIsNativeTextBoxFontSizeScaled; }
    void SetNativeTextBoxFontSizeScaled(bool value) { fIsNativeTextBoxFontSizeScaled = value; }
    bool IsShaderCompilerVerbose() const { return fIsShaderCompilerVerbose; }
    void SetShaderCompilerVerbose(bool value) { fIsShaderCompilerVerbose = value; }
    bool IsAnchorClamped() const { return fIsAnchorClamped; }
    // Applies to anchors set from now on. An anchor of 1.5 stored while clamping was off stays 1.5
    // after it is switched on, until it is set again.
    void SetAnchorClamped(bool value) { fIsAnchorClamped = value; }
    bool IsImageSheetSampledInsideFrame() const { return fIsImageSheetSampledInsideFrame; }
    void SetImageSheetSampledInsideFrame(bool value) { fIsImageSheetSampledInsideFrame = value; }
    bool IsImageSheetFrameTrimCorrected() const { return fIsImageSheetFrameTrimCorrected; }
    void SetImageSheetFrameTrimCorrected(bool value) { fIsImageSheetFrameTrimCorrected = value; }
    bool IsExternalTextureRetina() const { return fIsExternalTextureRetina; }
    void SetExternalTextureRetina(bool value) { fIsExternalTextureRetina = value; }

private:
    // Returns the value to store and leaves the fields alone, so one function can serve both axes.
    float ClampAnchor(float value) const;

    U32 fBackgroundColor;
    U32 fFillColor;
    U32 fStrokeColor;
    U32 fLineColor;
    // 0.5 on both axes is the centre of an object. These can lie outside 0..1 if they were set
    // with clamping off.
    float fAnchorX;
    float fAnchorY;
    U8 fMagTextureFilter;
    U8 fMinTextureFilter;
    U8 fTextureWrapX;
    U8 fTextureWrapY;
    U8 fEmitterMapping;
    bool fIsV1Compatibility;
    bool fPreloadTextures;
    bool fIsNativeTextFieldFontSizeScaled;
    bool fIsNativeTextBoxFontSizeScaled;
    bool fIsShaderCompilerVerbose;
    bool fIsAnchorClamped;
    bool fIsImageSheetSampledInsideFrame;
    bool fIsImageSheetFrameTrimCorrected;
    bool fIsExternalTextureRetina;
};

} // namespace Vex

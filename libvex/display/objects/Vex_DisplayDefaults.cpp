/*
 * Holds the starting values of the per-display defaults and the anchor clamp that both anchor
 * setters go through. Colours start opaque, black for the background and white for the rest.
 */
#include "Vex_DisplayDefaults.h"

namespace Vex {

DisplayDefaults::DisplayDefaults()
    : fBackgroundColor(PackColor(0, 0, 0, 255)),
      fFillColor(PackColor(255, 255, 255, 255)),
      fStrokeColor(PackColor(255, 255, 255, 255)),
      fLineColor(PackColor(255, 255, 255, 255)),
      fAnchorX(0.5f),
      fAnchorY(0.5f),
      fMagTextureFilter(0),
      fMinTextureFilter(0),
      fTextureWrapX(0),
      fTextureWrapY(0),
      fEmitterMapping(0),
      fIsV1Compatibility(false),
      fPreloadTextures(true),
      fIsNativeTextFieldFontSizeScaled(true),
      fIsNativeTextBoxFontSizeScaled(true),
      fIsShaderCompilerVerbose(false),
      fIsAnchorClamped(true),
      fIsImageSheetSampledInsideFrame(false),
      fIsImageSheetFrameTrimCorrected(false),
      fIsExternalTextureRetina(true)
{
}

float DisplayDefaults::ClampAnchor(float value) const
{
    if (!fIsAnchorClamped) {
        return value;
    }
    // 1.7 becomes 1 and -0.2 becomes 0. NaN fails both comparisons and comes back unchanged.
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

} // namespace Vex

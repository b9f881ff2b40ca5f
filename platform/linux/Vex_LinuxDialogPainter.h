// Raw OpenGL ES 2.0 drawing of the dialogs over a finished frame, in surface
// pixels (origin top left): filled rectangles, text and the turning activity
// indicator. Begin saves the GL state the engine's renderer relies on and End
// restores it. Text is rasterised by the platform's text bitmaps and kept as
// textures while the painter lives.
#pragma once

#include "Vex_Rect.h"
#include "Vex_Allocator.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace Vex {

class LinuxTextBitmap;

class LinuxDialogPainter {
public:
    LinuxDialogPainter();
    ~LinuxDialogPainter();

    LinuxDialogPainter(const LinuxDialogPainter&) = delete;
    LinuxDialogPainter& operator=(const LinuxDialogPainter&) = delete;

    // The size of text drawn at size pixels, wrapped (and centred) in wrap
    // pixels when wrap > 0. Needs no GL context.
    void Measure(const std::string& text, bool bold, float size, float wrap, float& width, float& height);

    void Begin(int width, int height);
    void FillRect(const Rect& rect, float r, float g, float b, float a);
    // Draws the text (as Measure lays it out) with its top left corner at the
    // rectangle's, clipped to the rectangle.
    void DrawText(const std::string& text, bool bold, float size, float wrap, const Rect& rect, float r, float g,
                  float b);
    // Twelve spokes around (cx, cy); the bright one moves one step every
    // second frame drawn.
    void DrawSpinner(float cx, float cy, float radius);
    // An RGBA image (rows from the top) stretched over the quad of corners
    // (x, y pairs: top left, top right, bottom right, bottom left).
    void DrawImage(const U8* rgba, int width, int height, const float corners[8], float alpha);
    // A texture of the caller's (RGBA, rows from the top) over the quad, with
    // a texture coordinate pair per corner in the same order (null: the whole
    // texture).
    void DrawTexture(unsigned texture, const float corners[8], const float uv[8], float alpha);
    void End();

private:
    struct TextEntry;
    using Key = std::tuple<std::string, bool, float, float>;
    TextEntry& Text(const std::string& text, bool bold, float size, float wrap);
    bool EnsureProgram();
    void DrawQuad(const float* xy, const float* uv, float r, float g, float b, float a, bool textured);

    std::map<Key, std::unique_ptr<TextEntry>> fTexts;
    unsigned fProgram;
    int fPosition, fTexCoord, fScreen, fColor, fTextured, fSampler;
    int fWidth, fHeight;
    unsigned long fFrame;
    bool fFailed;
    // Saved GL state.
    int fSavedProgram, fSavedTexture, fSavedActiveTexture, fSavedArrayBuffer, fSavedUnpack;
    int fSavedViewport[4];
    int fSavedBlendSrcRGB, fSavedBlendDstRGB, fSavedBlendSrcAlpha, fSavedBlendDstAlpha;
    bool fSavedBlend, fSavedScissor;
    unsigned fImageTexture;
};

} // namespace Vex

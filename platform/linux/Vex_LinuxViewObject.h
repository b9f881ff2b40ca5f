// The base of views the engine draws itself (text fields, text boxes, plug-in
// views): each view is an RGBA image painted over the frame after the scene,
// at the object's place, so it moves, rotates and fades with its groups. A
// view shows while the game has it visible and the renderer drew its object
// in that frame (hidden groups and culling hide it). A press inside a shown
// view goes to the view, not to the game.
#pragma once

#include "Vex_LinuxDisplayObject.h"

#include <vector>

namespace Vex {

class LinuxDialogPainter;

class LinuxViewObject : public LinuxDisplayObject {
public:
    // bounds: the content rectangle; the object is placed at its centre.
    explicit LinuxViewObject(const Rect& bounds);
    ~LinuxViewObject() override;

    // Registers the view for painting.
    bool Initialize() override;
    void Draw(Renderer& renderer) const override;

    // The view's own keys: "isVisible", "alpha" and "hasBackground".
    int ValueForKey(lua_State* L, const char key[]) const override;
    bool SetValueForKey(lua_State* L, const char key[], int valueIndex) override;

    static bool HasViews();
    // Paints every view whose object the renderer drew in the last frame.
    static void PaintAll(LinuxDialogPainter& painter, int width, int height);
    // A press at surface pixel (x, y): the topmost view painted in the last
    // frame and still visible hears it; false when none is there.
    static bool Press(float x, float y);

protected:
    // Brings the view's image of width x height pixels up to date; stale when
    // it was never composed at this size or Redraw() was called since (a new
    // size arrives all transparent). False shows nothing this frame.
    virtual bool UpdateImage(std::vector<U8>& image, int width, int height, bool stale) = 0;
    // A press at (x, y) pixels from the view's top-left corner.
    virtual void Pressed(float x, float y);

    // Recomposes the image and draws the scene again for it (a still scene
    // draws no frame otherwise).
    void Redraw()
    {
        fImageDirty = true;
        InvalidateDisplay();
    }
    void DidResize() override { Redraw(); }
    bool HasBackground() const { return fHasBackground; }

private:
    // The view's corners on the surface (top left, top right, bottom right,
    // bottom left) for surface pixels per content unit and content offsets.
    void Corners(float* xy, float pixelsX, float pixelsY, float originX, float originY) const;
    // The corners on the surface; false when the object is on no stage.
    bool SurfaceCorners(float* xy) const;

    mutable unsigned long fDrawnFrame;
    unsigned long fPaintedFrame;
    std::vector<U8> fImage;
    int fImageWidth, fImageHeight;
    bool fImageDirty;
};

} // namespace Vex

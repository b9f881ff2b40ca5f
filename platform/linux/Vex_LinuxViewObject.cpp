/*
 * Paints views as images over the finished scene and hands presses to them. Initialize puts a view
 * in a shared list, and the renderer's Draw only stamps it with the current frame number. PaintAll
 * then paints the views stamped with that number, marks them as painted and advances the number.
 * Press walks the same list backwards and accepts views painted in the frame just closed. PaintAll
 * must therefore run once a frame, after the scene is drawn, or the stamps stop matching.
 */
#include "Vex_LinuxViewObject.h"

#include "Vex_Display.h"
#include "Vex_LinuxDialogPainter.h"
#include "Vex_Matrix.h"
#include "Vex_StageObject.h"

#include "lua.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vex {

namespace {

// Views in the order they were made (later ones are painted on top).
std::vector<LinuxViewObject*> sViews;
// The number of the frame being drawn; a view drawn by the renderer in it is
// painted when the frame is flushed.
unsigned long sFrame = 1;

} // namespace

LinuxViewObject::LinuxViewObject(const Rect& bounds)
    : LinuxDisplayObject(bounds),
      fDrawnFrame(0),
      fPaintedFrame(0),
      fImageWidth(0),
      fImageHeight(0),
      fImageDirty(true)
{
}

LinuxViewObject::~LinuxViewObject()
{
    // Does nothing for a view that was never registered. PaintAll relies on this removal to notice
    // views destroyed while it runs.
    sViews.erase(std::remove(sViews.begin(), sViews.end(), this), sViews.end());
}

bool LinuxViewObject::Initialize()
{
    // A second call keeps the view's place in the painting order and adds no second entry.
    if (std::find(sViews.begin(), sViews.end(), this) == sViews.end()) {
        sViews.push_back(this);
    }
    return true;
}

void LinuxViewObject::Draw(Renderer&) const
{
    // No pixels are drawn here: the stamp tells PaintAll that the renderer reached this object.
    fDrawnFrame = sFrame;
}

int LinuxViewObject::ValueForKey(lua_State* L, const char key[]) const
{
    if (!key) {
        return 0;
    }
    return PushViewKey(L, key) ? 1 : 0;
}

bool LinuxViewObject::SetValueForKey(lua_State* L, const char key[], int valueIndex)
{
    if (!key) {
        return false;
    }
    const ViewKey set = SetViewKey(L, key, valueIndex);
    // Alpha and visibility are applied by PaintAll when it paints, so only a change of background
    // makes the composed image out of date.
    if (set == kBackgroundKey) {
        fImageDirty = true;
    }
    return set != kNoViewKey;
}

void LinuxViewObject::Pressed(float, float)
{
}

bool LinuxViewObject::HasViews()
{
    return !sViews.empty();
}

void LinuxViewObject::Corners(float* xy, float pixelsX, float pixelsY, float originX, float originY) const
{
    const Matrix& m = GetSrcToDstMatrix();
    const Rect& r = fSelfBounds;
    Vertex2 p[4] = {{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMax, r.yMax}, {r.xMin, r.yMax}};
    m.Apply(p, 4);
    for (int i = 0; i < 4; ++i) {
        // The offset is in content units, so it is added before scaling: x 10 with offset 5 and 2
        // pixels a unit gives 30.
        xy[2 * i] = (p[i].x + originX) * pixelsX;
        xy[2 * i + 1] = (p[i].y + originY) * pixelsY;
    }
}

bool LinuxViewObject::SurfaceCorners(float* xy) const
{
    const StageObject* stage = GetStage();
    if (!stage) {
        return false;
    }
    const Display& display = stage->GetDisplay();
    Corners(xy, 1.0f / display.GetSx(), 1.0f / display.GetSy(), display.GetOriginX(), display.GetOriginY());
    return true;
}

void LinuxViewObject::PaintAll(LinuxDialogPainter& painter, int width, int height)
{
    bool begun = false;
    // A view's update may run plug-in code that removes views: walk a copy.
    const std::vector<LinuxViewObject*> views = sViews;
    for (LinuxViewObject* o : views) {
        // Only the pointer's value is compared, since the view behind it may already be destroyed.
        if (std::find(sViews.begin(), sViews.end(), o) == sViews.end()) {
            continue;
        }
        float xy[8];
        if (o->fDrawnFrame != sFrame || o->fHidden || o->fAlpha <= 0 || !o->SurfaceCorners(xy)) {
            continue;
        }
        // Edge lengths, not the bounding box, give the image size, so rotation does not change it:
        // a top edge of (30, 40) is 50 pixels wide.
        const int w = (int)std::lround(std::hypot(xy[2] - xy[0], xy[3] - xy[1]));
        const int h = (int)std::lround(std::hypot(xy[6] - xy[0], xy[7] - xy[1]));
        if (w < 1 || h < 1 || w > 8192 || h > 8192) {
            continue;
        }
        const bool resized = w != o->fImageWidth || h != o->fImageHeight;
        if (resized) {
            o->fImageWidth = w;
            o->fImageHeight = h;
            o->fImage.assign((size_t)w * h * 4, 0);
        }
        const bool stale = resized || o->fImageDirty;
        // Cleared before the update, so a Redraw() called from inside it still counts for the next
        // frame.
        o->fImageDirty = false;
        if (!o->UpdateImage(o->fImage, w, h, stale)) {
            continue;
        }
        // The painter is started by the first image that is really painted; a frame without one
        // never touches it.
        if (!begun) {
            painter.Begin(width, height);
            begun = true;
        }
        const float alpha = o->fAlpha * o->GetAlphaCumulative() / 255.0f;
        painter.DrawImage(o->fImage.data(), w, h, xy, alpha);
        o->fPaintedFrame = sFrame;
    }
    if (begun) {
        painter.End();
    }
    ++sFrame;
}

bool LinuxViewObject::Press(float x, float y)
{
    for (auto it = sViews.rbegin(); it != sViews.rend(); ++it) {
        LinuxViewObject* o = *it;
        float xy[8];
        // A view painted in frame 7 is accepted while the counter is 8 and refused at 9. The test
        // for 0 keeps out views never painted, which would pass while the counter is still 1.
        if (o->fPaintedFrame + 1 < sFrame || o->fPaintedFrame == 0 || o->fHidden || !o->SurfaceCorners(xy)) {
            continue;
        }
        // The view is a parallelogram: the press in the frame of its top and
        // left edges, from 0 to 1 inside.
        const float ax = xy[2] - xy[0], ay = xy[3] - xy[1];
        const float bx = xy[6] - xy[0], by = xy[7] - xy[1];
        const float det = ax * by - ay * bx;
        // The view has collapsed to a line or a point, and the divisions below need a nonzero
        // area.
        if (det == 0) {
            continue;
        }
        const float px = x - xy[0], py = y - xy[1];
        // Solves press = u * top edge + v * left edge. With edges (100, 0) and (0, 50) and a press
        // at (25, 10), det is 5000, u is 0.25 and v is 0.2.
        const float u = (px * by - py * bx) / det;
        const float v = (ax * py - ay * px) / det;
        if (u < 0 || u > 1 || v < 0 || v > 1) {
            continue;
        }
        // Scaling by the edge lengths gives pixels in the view's unrotated image. The loop ends
        // right after, so a handler that removes views cannot upset the iteration.
        o->Pressed(u * std::hypot(ax, ay), v * std::hypot(bx, by));
        return true;
    }
    return false;
}

} // namespace Vex

// The group at the root of a scene: it knows its scene and display, keeps
// the touch focus (one stage-wide focus object and a per-touch list), can
// hold a rectangle that replaces the screen bounds used for culling while a
// capture renders, and can own a stage pushed beneath it.
#pragma once

#include "Vex_GroupObject.h"

namespace Vex {

class Display;
class Scene;

class StageObject : public GroupObject {
public:
    StageObject(Vex_Allocator* allocator, Scene& scene);
    ~StageObject() override;

    Scene& GetScene() const { return fScene; }
    Display& GetDisplay() const { return fDisplay; }

    // Clears the scene's valid flag.
    void InvalidateDisplay();
    bool IsCurrentStage() const;

    // Stage-wide focus (touches go to it first), not owned.
    DisplayObject* GetFocusObject() const { return fFocusObject; }
    void SetFocusObject(DisplayObject* object) { fFocusObject = object; }
    // Per-touch focus: sets, moves or clears the focus of one touch id.
    void SetFocus(DisplayObject* object, const void* id);
    // The object holding the focus of id (null id: null). Entries without
    // an id are dropped on the way.
    DisplayObject* GetFocus(const void* id);
    // Drops object as the stage-wide focus and from the per-touch list.
    void DropFocus(DisplayObject* object);
    S32 GetFocusCount() const { return fFocusList.Length(); }

    // Links other after this stage (owned by it).
    void SetNext(StageObject* other);
    StageObject* GetNext() const { return fNext; }

    const Rect* GetCaptureBounds() const { return fCaptureBounds; }
    void SetCaptureBounds(const Rect* bounds) { fCaptureBounds = bounds; }

    // DisplayObject
    void GetSelfBounds(Rect& rect) const override;
    const LuaProxyVTable& GetProxyVTable() const override;
    StageObject* AsStageObject() override { return this; }
    const StageObject* AsStageObject() const override { return this; }
    bool ShouldOffsetWithAnchor() const override;
    void SetV1Compatibility(bool value) override;

private:
    Scene& fScene;
    Display& fDisplay;
    StageObject* fNext;
    DisplayObject* fFocusObject;
    Array<DisplayObject*> fFocusList;
    const Rect* fCaptureBounds;
};

} // namespace Vex

/*
 * Runs the root group of a scene, forwarding invalidation to the scene and taking its bounds from
 * the display. Touch focus lives in two places: the stage-wide fFocusObject, and fFocusList, whose
 * entries carry their touch id on the object itself. SetFocus, GetFocus and DropFocus keep list
 * and ids in step. Both hold borrowed pointers, so an object about to be destroyed has to leave
 * through DropFocus first.
 */
#include "Vex_StageObject.h"

#include "Vex_Display.h"
#include "Vex_Scene.h"

namespace Vex {

StageObject::StageObject(Vex_Allocator* allocator, Scene& scene)
    : GroupObject(allocator, nullptr),
      fScene(scene),
      fDisplay(scene.GetDisplay()),
      fNext(nullptr),
      fFocusObject(nullptr),
      fFocusList(allocator),
      fCaptureBounds(nullptr)
{
    SetCachedStage(this);
    // A stage is the root of its own coordinate space.
    SetProperty(PropRoot, true);
    SetClassName("StageObject");
}

// The ids are cleared while the listed objects still exist, since DeleteChildren may destroy them.
// Deleting fNext runs this destructor on the next stage, so the whole chain goes.
StageObject::~StageObject()
{
    fFocusObject = nullptr;
    for (S32 i = 0; i < fFocusList.Length(); ++i) {
        fFocusList[i]->SetFocusId(nullptr);
    }
    fFocusList.Empty();
    delete fNext;
    fNext = nullptr;
    // The children go while the stage is whole (their destructors ask it
    // to drop their focus).
    DeleteChildren();
}

void StageObject::InvalidateDisplay()
{
    fScene.Invalidate();
}

bool StageObject::IsCurrentStage() const
{
    return &fScene.GetCurrentStage() == this;
}

// An object already listed gets the new id or, with a null id, leaves the list. A null object with
// an id releases the first entry holding that id.
void StageObject::SetFocus(DisplayObject* object, const void* id)
{
    const S32 count = fFocusList.Length();
    for (S32 i = 0; object && i < count; ++i) {
        if (fFocusList[i] == object) {
            if (id) {
                object->SetFocusId(id);
            } else {
                fFocusList.Remove(i, 1);
                object->SetFocusId(nullptr);
            }
            return;
        }
    }
    if (!object) {
        if (!id) {
            return;
        }
        for (S32 i = 0; i < count; ++i) {
            if (fFocusList[i]->GetFocusId() == id) {
                fFocusList[i]->SetFocusId(nullptr);
                fFocusList.Remove(i, 1);
                return;
            }
        }
        return;
    }
    if (id) {
        fFocusList.Append(object);
        object->SetFocusId(id);
    }
}

// The scan runs to the end, so when two entries hold id the later one wins.
DisplayObject* StageObject::GetFocus(const void* id)
{
    if (!id) {
        return nullptr;
    }
    DisplayObject* result = nullptr;
    for (S32 i = 0; i < fFocusList.Length();) {
        DisplayObject* entry = fFocusList[i];
        if (!entry->GetFocusId()) {
            // The next entry slides into slot i, so i stays.
            fFocusList.Remove(i, 1);
            continue;
        }
        if (entry->GetFocusId() == id) {
            result = entry;
        }
        ++i;
    }
    return result;
}

void StageObject::DropFocus(DisplayObject* object)
{
    if (!object) {
        return;
    }
    if (fFocusObject == object) {
        fFocusObject = nullptr;
    }
    // Backwards, so a removal does not shift entries still to be visited.
    for (S32 i = fFocusList.Length() - 1; i >= 0; --i) {
        if (fFocusList[i] == object) {
            fFocusList.Remove(i, 1);
        }
    }
    object->SetFocusId(nullptr);
}

void StageObject::SetNext(StageObject* other)
{
    if (!other || other == this) {
        return;
    }
    // Inserted directly after this stage: a chain A, B becomes A, C, B after A.SetNext(C).
    other->fNext = fNext;
    fNext = other;
}

void StageObject::GetSelfBounds(Rect& rect) const
{
    fDisplay.GetContentRect(rect);
}

const LuaProxyVTable& StageObject::GetProxyVTable() const
{
    return GetRegisteredProxyVTable(kStageObjectProxy);
}

bool StageObject::ShouldOffsetWithAnchor() const
{
    return IsProperty(PropV1Compatibility) ? true : IsProperty(PropAnchorChildren);
}

void StageObject::SetV1Compatibility(bool value)
{
    GroupObject::SetV1Compatibility(value);
    if (value) {
        SetAnchorX(0.0f);
        SetAnchorY(0.0f);
    }
}

} // namespace Vex

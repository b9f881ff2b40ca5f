// The simplest shared ownership: a heap counter cell beside the object; the
// last holder deletes the object. Main thread only.
#pragma once

#include "Vex_RefCount.h"

namespace Vex {

template <typename T>
class CountedPtr {
public:
    CountedPtr() : fCell(nullptr), fObject(nullptr) {}
    // Takes ownership of object (null gives an empty handle).
    explicit CountedPtr(T* object) : fCell(nullptr), fObject(object)
    {
        if (object) {
            fCell = RefCount::New();
            RefCount::Retain(fCell);
        }
    }
    CountedPtr(const CountedPtr& other) : fCell(other.fCell), fObject(other.fObject) { RefCount::Retain(fCell); }
    CountedPtr& operator=(const CountedPtr& other)
    {
        if (fCell != other.fCell) {
            RefCount::Retain(other.fCell);
            Drop();
            fCell = other.fCell;
            fObject = other.fObject;
        }
        return *this;
    }
    ~CountedPtr() { Drop(); }

    // Releases this holder; the handle becomes empty.
    void Reset()
    {
        Drop();
        fCell = nullptr;
        fObject = nullptr;
    }

    T* Get() const { return fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }
    bool NotNull() const { return fObject != nullptr; }
    bool IsNull() const { return fObject == nullptr; }
    // Number of holders (0 for an empty handle).
    S32 GetCount() const { return fCell ? *fCell : 0; }
    bool operator==(const CountedPtr& other) const { return fObject == other.fObject; }
    bool operator!=(const CountedPtr& other) const { return fObject != other.fObject; }

private:
    void Drop()
    {
        T* object = fObject;
        if (RefCount::Release(fCell)) {
            DeleteVirtual(object);
        }
    }

    S32* fCell;
    T* fObject;
};

} // namespace Vex

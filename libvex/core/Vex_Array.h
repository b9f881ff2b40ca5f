// Growable arrays. Elements are plain bytes to the storage: growing moves them
// with memcpy, so an element type must be movable as bytes (pointers, numbers,
// plain structures). Not thread-safe; main thread only.
#pragma once

#include "Vex_Allocator.h"

#include <cstdlib>
#include <cstring>

namespace Vex {

// Untyped storage under every array. The element size is passed to each call.
class ArrayBuffer {
public:
    explicit ArrayBuffer(Vex_Allocator* allocator);
    ~ArrayBuffer();

    ArrayBuffer(const ArrayBuffer&) = delete;
    ArrayBuffer& operator=(const ArrayBuffer&) = delete;

    // Growth rule shared by every path: c = max(wanted, 4); c + min(c, 64).
    static S32 GrownCapacity(S32 wanted);

    // Allocates a block for length elements (contents undefined) on an array
    // that holds none; length 0, capacity = length.
    void Preallocate(S32 length, size_t elementSize);
    // Replaces the storage by a copy of other's elements in use; length and
    // capacity become other's length.
    void CopyFrom(const ArrayBuffer& other, size_t elementSize);
    // Allocates a larger block and makes it the storage. Returns the old block:
    // the caller copies Length() elements from it and frees it (std::free).
    void* Expand(size_t elementSize, S32 minLength);
    // Moves the elements from index to the end by shift positions (positive
    // opens a gap, negative closes one). Length is unchanged; no bounds checks.
    void ShiftMem(S32 index, S32 shift, size_t elementSize);
    // Makes length at least n; new elements are zero bytes. Returns whether
    // the storage was reallocated.
    bool PadToLength(size_t elementSize, S32 n);

    S32 Length() const { return fLength; }
    S32 Capacity() const { return fCapacity; }
    Vex_Allocator* Allocator() const { return fAllocator; }

protected:
    void* fStorage;
    S32 fLength;
    S32 fCapacity;
    Vex_Allocator* fAllocator;
};

template <typename T>
class Array : public ArrayBuffer {
public:
    explicit Array(Vex_Allocator* allocator) : ArrayBuffer(allocator) {}
    Array(const Array& other) : ArrayBuffer(other.fAllocator) { CopyFrom(other, sizeof(T)); }
    Array(Array&& other) noexcept : ArrayBuffer(other.fAllocator) { Steal(other); }
    Array& operator=(const Array& other)
    {
        if (this != &other) {
            Array::Empty();
            CopyFrom(other, sizeof(T));
        }
        return *this;
    }
    Array& operator=(Array&& other) noexcept
    {
        if (this != &other) {
            Array::Empty();
            std::free(fStorage);
            fStorage = nullptr;
            fCapacity = 0;
            Steal(other);
        }
        return *this;
    }
    virtual ~Array() { Array::Empty(); }

    // Plain elements: length becomes 0, the block is kept for reuse.
    virtual void Empty()
    {
        if (fLength > 0) {
            fLength = 0;
        }
    }

    T& operator[](S32 index) { return WriteAccess()[index]; }
    const T& operator[](S32 index) const { return ReadAccess()[index]; }
    T* WriteAccess() { return static_cast<T*>(fStorage); }
    const T* ReadAccess() const { return static_cast<const T*>(fStorage); }

    // index may equal Length() (append); no other bounds check.
    void Insert(S32 index, const T& value)
    {
        // value may live in this array's own storage: copy it before growing.
        alignas(T) unsigned char copy[sizeof(T)];
        std::memcpy(copy, static_cast<const void*>(&value), sizeof(T));
        if (fLength == fCapacity) {
            void* old = Expand(sizeof(T), 0);
            if (old) {
                std::memcpy(fStorage, old, size_t(fLength) * sizeof(T));
                std::free(old);
            }
        }
        if (index < fLength) {
            ShiftMem(index, 1, sizeof(T));
        }
        std::memcpy(static_cast<void*>(WriteAccess() + index), copy, sizeof(T));
        ++fLength;
    }
    void Append(const T& value) { Insert(fLength, value); }

    // Removes min(count, Length() - index) elements starting at index; an index
    // outside the array removes nothing. Elements are not destroyed.
    void Remove(S32 index, S32 count)
    {
        if (index < 0 || index >= fLength || count <= 0) {
            return;
        }
        if (count > fLength - index) {
            count = fLength - index;
        }
        if (index + count < fLength) {
            ShiftMem(index + count, -count, sizeof(T));
        }
        fLength -= count;
    }

    // Allocates room for n elements on an array that holds no block.
    void Reserve(S32 n)
    {
        if (!fStorage && fLength == 0) {
            Preallocate(n, sizeof(T));
        }
    }

    // Makes length at least n; new elements are zero bytes.
    bool PadToLength(S32 n) { return ArrayBuffer::PadToLength(sizeof(T), n); }

private:
    void Steal(Array& other)
    {
        fStorage = other.fStorage;
        fLength = other.fLength;
        fCapacity = other.fCapacity;
        other.fStorage = nullptr;
        other.fLength = 0;
        other.fCapacity = 0;
    }
};

// Array of object pointers that owns its elements: emptying or destroying it
// deletes every non-null element (first to last) through its virtual
// destructor. Remove() takes elements out without deleting them.
template <typename T>
class PtrArray : public Array<T*> {
public:
    explicit PtrArray(Vex_Allocator* allocator) : Array<T*>(allocator) {}
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;
    ~PtrArray() override { PtrArray::Empty(); }

    // Deletes the elements present at the start and removes them from the
    // front; elements appended by their destructors move down to index 0.
    void Empty() override
    {
        const S32 count = this->fLength;
        for (S32 i = 0; i < count && i < this->fLength; ++i) {
            // Read the slot each time: a destructor may grow the array. The slot
            // is cleared first so that re-entry never deletes an element twice.
            T* element = this->WriteAccess()[i];
            if (element) {
                this->WriteAccess()[i] = nullptr;
                delete element;
            }
        }
        this->Remove(0, count);
    }

    // Takes the element out of the array and gives it to the caller.
    T* Release(S32 index)
    {
        if (index < 0 || index >= this->fLength) {
            return nullptr;
        }
        T* element = this->WriteAccess()[index];
        this->Remove(index, 1);
        return element;
    }
};

} // namespace Vex

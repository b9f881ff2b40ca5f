// The ordered, duplicate-free list of pointers that holds a device's axes and
// a manager's devices, and the read-only view handed out over it. A
// collection never deletes what it holds. T answers GetDescriptor() (whose
// GetDescriptorName() and operator== are used) and the numeric key of its kind
// (KeyOf: a device's packed id, an axis's number).
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Array.h"

#include <cstring>

namespace Vex {

template <typename T, typename Descriptor, S64 (*KeyOf)(const T&)>
class InputCollection {
public:
    explicit InputCollection(Vex_Allocator* allocator) : fAllocator(allocator), fItems(allocator) {}
    InputCollection(const InputCollection& other) : fAllocator(other.fAllocator), fItems(other.fAllocator)
    {
        AddAll(other);
    }
    InputCollection& operator=(const InputCollection& other)
    {
        if (this != &other) {
            Clear();
            AddAll(other);
        }
        return *this;
    }
    virtual ~InputCollection() = default;

    Vex_Allocator* GetAllocator() const { return fAllocator; }
    S32 GetCount() const { return fItems.Length(); }
    // Null outside 0..count-1.
    T* GetByIndex(S32 index) const { return (index >= 0 && index < fItems.Length()) ? fItems[index] : nullptr; }
    bool Contains(const T* item) const { return item && IndexOf(item) >= 0; }

    // Appends unless null or already held; true when appended.
    bool Add(T* item)
    {
        if (!item || Contains(item)) {
            return false;
        }
        fItems.Append(item);
        return true;
    }
    void AddAll(const InputCollection& other)
    {
        for (S32 i = 0; i < other.GetCount(); ++i) {
            Add(other.GetByIndex(i));
        }
    }

    // The first match in order, or null.
    T* GetBy(const Descriptor& descriptor) const
    {
        return Find([&](const T& item) { return item.GetDescriptor() == descriptor; });
    }
    T* GetByDescriptorName(const char* name) const
    {
        return Find([&](const T& item) { return SameName(item, name); });
    }
    T* GetByKey(S64 key) const
    {
        return Find([&](const T& item) { return KeyOf(item) == key; });
    }

    bool Remove(const T* item)
    {
        const S32 index = item ? IndexOf(item) : -1;
        return RemoveAt(index);
    }
    // Every match, from the last to the first; true when any was removed.
    bool RemoveBy(const Descriptor& descriptor)
    {
        return RemoveIf([&](const T& item) { return item.GetDescriptor() == descriptor; });
    }
    bool RemoveByDescriptorName(const char* name)
    {
        return RemoveIf([&](const T& item) { return SameName(item, name); });
    }
    bool RemoveByKey(S64 key)
    {
        return RemoveIf([&](const T& item) { return KeyOf(item) == key; });
    }
    // False outside 0..count-1.
    bool RemoveAt(S32 index)
    {
        if (index < 0 || index >= fItems.Length()) {
            return false;
        }
        fItems.Remove(index, 1);
        return true;
    }
    void Clear() { fItems.Remove(0, fItems.Length()); }

private:
    static bool SameName(const T& item, const char* name)
    {
        const char* own = item.GetDescriptor().GetDescriptorName();
        return name && own && std::strcmp(own, name) == 0;
    }
    S32 IndexOf(const T* item) const
    {
        for (S32 i = 0; i < fItems.Length(); ++i) {
            if (fItems[i] == item) {
                return i;
            }
        }
        return -1;
    }
    template <typename Matches>
    T* Find(Matches matches) const
    {
        for (S32 i = 0; i < fItems.Length(); ++i) {
            if (matches(*fItems[i])) {
                return fItems[i];
            }
        }
        return nullptr;
    }
    template <typename Matches>
    bool RemoveIf(Matches matches)
    {
        bool removed = false;
        for (S32 i = fItems.Length() - 1; i >= 0; --i) {
            if (matches(*fItems[i])) {
                fItems.Remove(i, 1);
                removed = true;
            }
        }
        return removed;
    }

    Vex_Allocator* fAllocator;
    Array<T*> fItems;
};

// Read access to a collection (null, 0 or false without one).
template <typename Collection, typename T, typename Descriptor>
class ReadOnlyInputCollection {
public:
    explicit ReadOnlyInputCollection(const Collection* collection) : fCollection(collection) {}
    virtual ~ReadOnlyInputCollection() = default;

    Vex_Allocator* GetAllocator() const { return fCollection ? fCollection->GetAllocator() : nullptr; }
    S32 GetCount() const { return fCollection ? fCollection->GetCount() : 0; }
    T* GetByIndex(S32 index) const { return fCollection ? fCollection->GetByIndex(index) : nullptr; }
    bool Contains(const T* item) const { return fCollection && fCollection->Contains(item); }
    T* GetBy(const Descriptor& descriptor) const { return fCollection ? fCollection->GetBy(descriptor) : nullptr; }
    T* GetByDescriptorName(const char* name) const
    {
        return fCollection ? fCollection->GetByDescriptorName(name) : nullptr;
    }
    T* GetByKey(S64 key) const { return fCollection ? fCollection->GetByKey(key) : nullptr; }

protected:
    const Collection* fCollection;
};

} // namespace Vex

// Strong and weak shared references over a control block with plain counts.
// Main thread only: no count is atomic.
#pragma once

#include "Vex_Allocator.h"

#include <cstddef>
#include <utility>

namespace Vex {

// Control block: strong and weak counts. The strong holders together hold one
// weak reference, so a new block has strong 1 and weak 1.
class UseCount {
public:
    UseCount() : fStrong(1), fWeak(1) {}
    virtual ~UseCount() {}
    // Destroys the shared object.
    virtual void FinalizePointee() = 0;

    void AddShared() { ++fStrong; }
    void AddWeak() { ++fWeak; }
    // strong - 1; at 0 the pointee is finalized and the strong group's weak
    // reference released.
    void ReleaseShared();
    // weak - 1; at 0 the block deletes itself.
    void ReleaseWeak();
    void Log() const;

    S32 GetStrongCount() const { return fStrong; }
    S32 GetWeakCount() const { return fWeak; }

private:
    S32 fStrong;
    S32 fWeak;
};

// The block made for a raw pointer: deletes the pointee when the last strong
// reference goes.
template <typename T>
class PointeeUseCount : public UseCount {
public:
    explicit PointeeUseCount(T* pointee) : fPointee(pointee) {}
    void FinalizePointee() override
    {
        T* pointee = fPointee;
        fPointee = nullptr;
        delete pointee;
    }

private:
    T* fPointee;
};

class WeakCount;

// Holds one strong reference on a block (or none when empty).
class SharedCount {
public:
    constexpr SharedCount() : fBlock(nullptr) {}
    // Adopts the block's initial strong reference (no count is added).
    static SharedCount Adopt(UseCount* block)
    {
        SharedCount count;
        count.fBlock = block;
        return count;
    }
    SharedCount(const SharedCount& other);
    explicit SharedCount(const WeakCount& other);
    SharedCount(SharedCount&& other) noexcept : fBlock(other.fBlock) { other.fBlock = nullptr; }
    ~SharedCount();

    SharedCount& operator=(UseCount* block);
    SharedCount& operator=(const SharedCount& other) { return *this = other.fBlock; }
    SharedCount& operator=(const WeakCount& other);

    bool NotNull() const { return fBlock && fBlock->GetStrongCount() > 0; }
    UseCount* GetBlock() const { return fBlock; }
    void Log() const;

private:
    friend class WeakCount;
    UseCount* fBlock;
};

// Holds one weak reference on a block (or none when empty).
class WeakCount {
public:
    WeakCount() : fBlock(nullptr) {}
    WeakCount(const WeakCount& other);
    explicit WeakCount(const SharedCount& other);
    ~WeakCount();

    WeakCount& operator=(UseCount* block);
    WeakCount& operator=(const WeakCount& other) { return *this = other.fBlock; }
    WeakCount& operator=(const SharedCount& other) { return *this = other.fBlock; }

    bool IsValid() const { return fBlock && fBlock->GetStrongCount() > 0; }
    UseCount* GetBlock() const { return fBlock; }
    void Log() const;

private:
    friend class SharedCount;
    UseCount* fBlock;
};

template <typename T>
class WeakPtr;

template <typename T>
class SharedPtr {
public:
    constexpr SharedPtr() : fObject(nullptr), fCount() {}
    // Takes ownership of object; null gives an empty pointer.
    explicit SharedPtr(T* object) : fObject(object)
    {
        if (object) {
            fCount = SharedCount::Adopt(new PointeeUseCount<T>(object));
        }
    }
    SharedPtr(const SharedPtr& other) : fObject(other.fObject), fCount(other.fCount) {}
    // Shares a pointer to a derived type.
    template <typename U>
    SharedPtr(const SharedPtr<U>& other) : fObject(other.fObject), fCount(other.fCount)
    {
    }
    // Lock: a strong reference when the pointee still lives, else empty.
    explicit SharedPtr(const WeakPtr<T>& weak) : fObject(nullptr)
    {
        if (weak.fCount.IsValid()) {
            fCount = weak.fCount;
            fObject = weak.fObject;
        }
    }
    SharedPtr& operator=(const SharedPtr& other)
    {
        fCount = other.fCount;
        fObject = other.fObject;
        return *this;
    }
    template <typename U>
    SharedPtr& operator=(const SharedPtr<U>& other)
    {
        fCount = other.fCount;
        fObject = other.fObject;
        return *this;
    }

    void Reset() { *this = SharedPtr(); }

    bool NotNull() const { return fCount.NotNull(); }
    bool IsNull() const { return !fCount.NotNull(); }
    T* Get() const { return fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }
    const SharedCount& GetCount() const { return fCount; }
    void Log() const { fCount.Log(); }

    template <typename U>
    bool operator==(const SharedPtr<U>& other) const { return fObject == other.fObject; }
    template <typename U>
    bool operator!=(const SharedPtr<U>& other) const { return fObject != other.fObject; }

private:
    template <typename U>
    friend class SharedPtr;
    template <typename U>
    friend class WeakPtr;

    T* fObject;
    SharedCount fCount;
};

template <typename T>
class WeakPtr {
public:
    WeakPtr() : fObject(nullptr) {}
    WeakPtr(const SharedPtr<T>& shared) : fObject(shared.fObject), fCount(shared.fCount) {}
    WeakPtr(const WeakPtr& other) : fObject(other.fObject), fCount(other.fCount) {}
    WeakPtr& operator=(const WeakPtr& other)
    {
        fCount = other.fCount;
        fObject = other.fObject;
        return *this;
    }
    WeakPtr& operator=(const SharedPtr<T>& shared)
    {
        fCount = shared.fCount;
        fObject = shared.fObject;
        return *this;
    }

    void Reset() { *this = WeakPtr(); }

    // The pointee still lives.
    bool IsValid() const { return fCount.IsValid(); }
    // A strong reference when the pointee still lives, else an empty pointer.
    SharedPtr<T> Lock() const { return SharedPtr<T>(*this); }
    const WeakCount& GetCount() const { return fCount; }
    void Log() const { fCount.Log(); }

private:
    template <typename U>
    friend class SharedPtr;

    T* fObject;
    WeakCount fCount;
};

} // namespace Vex

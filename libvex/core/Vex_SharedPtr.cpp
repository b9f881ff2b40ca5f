/*
 * Moves the strong and weak counts of a control block as its holders are copied, reassigned and
 * destroyed. When the strong count reaches 0 the pointee is destroyed, and when the weak count
 * reaches 0 the block deletes itself. SharedCount and WeakCount give back the reference they hold
 * in their destructor or on assignment.
 */
#include "Vex_SharedPtr.h"

#include <cstdio>

namespace Vex {

void UseCount::ReleaseShared()
{
    if (--fStrong == 0) {
        // The strong group's weak reference is still held here, so the block survives even if the
        // pointee's destructor drops the last WeakPtr. With one WeakPtr left, weak goes from 2 to
        // 1 and the block stays.
        FinalizePointee();
        ReleaseWeak();
    }
}

void UseCount::ReleaseWeak()
{
    if (--fWeak == 0) {
        delete this;
    }
}

void UseCount::Log() const
{
    std::printf("\t[%p]\tstrong(%d)\tweak(%d)", static_cast<const void*>(this), int(fStrong), int(fWeak));
}

// --- SharedCount

SharedCount::SharedCount(const SharedCount& other) : fBlock(other.fBlock)
{
    if (fBlock) {
        fBlock->AddShared();
    }
}

SharedCount::SharedCount(const WeakCount& other) : fBlock(nullptr)
{
    // A block whose pointee is gone gives no strong reference.
    if (other.IsValid()) {
        fBlock = other.fBlock;
        fBlock->AddShared();
    }
}

SharedCount::~SharedCount()
{
    if (fBlock) {
        fBlock->ReleaseShared();
    }
}

SharedCount& SharedCount::operator=(UseCount* block)
{
    // A strong reference is never revived on a block whose pointee is gone.
    if (block && block->GetStrongCount() <= 0) {
        block = nullptr;
    }
    if (block != fBlock) {
        // Add before releasing: the old and new blocks may be tied together.
        if (block) {
            block->AddShared();
        }
        // fBlock already names the new block when the old one is released, because that release
        // can run a destructor that reaches this holder.
        UseCount* old = fBlock;
        fBlock = block;
        if (old) {
            old->ReleaseShared();
        }
    }
    return *this;
}

SharedCount& SharedCount::operator=(const WeakCount& other)
{
    // The block's pointee may be gone; the assignment from a block pointer checks its strong
    // count.
    return *this = other.fBlock;
}

void SharedCount::Log() const
{
    if (fBlock) {
        fBlock->Log();
    } else {
        std::printf("\t[SharedCount] UseCount is NULL.");
    }
}

// --- WeakCount

WeakCount::WeakCount(const WeakCount& other) : fBlock(other.fBlock)
{
    if (fBlock) {
        fBlock->AddWeak();
    }
}

WeakCount::WeakCount(const SharedCount& other) : fBlock(other.fBlock)
{
    if (fBlock) {
        fBlock->AddWeak();
    }
}

WeakCount::~WeakCount()
{
    if (fBlock) {
        fBlock->ReleaseWeak();
    }
}

WeakCount& WeakCount::operator=(UseCount* block)
{
    if (block != fBlock) {
        if (block) {
            block->AddWeak();
        }
        UseCount* old = fBlock;
        fBlock = block;
        if (old) {
            old->ReleaseWeak();
        }
    }
    return *this;
}

void WeakCount::Log() const
{
    if (fBlock) {
        fBlock->Log();
    } else {
        std::printf("\t[WeakCount] UseCount is NULL.");
    }
}

} // namespace Vex

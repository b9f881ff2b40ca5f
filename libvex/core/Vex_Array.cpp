/*
 * Manages one malloc block for typed arrays, with elements treated as raw bytes whose size arrives
 * with each call. Growth follows a single capacity rule, used by Expand and PadToLength. Expand
 * hands the old block back for the caller to copy and free, while PadToLength does its own copying
 * and freeing. ShiftMem moves elements only and leaves length and capacity to its caller.
 */
#include "Vex_Array.h"

#include <cstdlib>
#include <cstring>

namespace Vex {

ArrayBuffer::ArrayBuffer(Vex_Allocator* allocator)
    : fStorage(nullptr), fLength(0), fCapacity(0), fAllocator(allocator)
{
}

ArrayBuffer::~ArrayBuffer()
{
    std::free(fStorage);
}

S32 ArrayBuffer::GrownCapacity(S32 wanted)
{
    S32 c = wanted < 4 ? 4 : wanted;
    // Doubles up to 64, then adds 64: 0 gives 8, 10 gives 20, 100 gives 164.
    return c + (c < 64 ? c : 64);
}

void ArrayBuffer::Preallocate(S32 length, size_t elementSize)
{
    if (length < 0) {
        length = 0;
    }
    std::free(fStorage);
    fStorage = length > 0 ? std::malloc(size_t(length) * elementSize) : nullptr;
    fLength = 0;
    fCapacity = length;
}

void ArrayBuffer::CopyFrom(const ArrayBuffer& other, size_t elementSize)
{
    // Copying onto itself would free the source block before it is read.
    if (&other == this) {
        return;
    }
    std::free(fStorage);
    const S32 n = other.fLength;
    fStorage = n > 0 ? std::malloc(size_t(n) * elementSize) : nullptr;
    if (n > 0 && fStorage && other.fStorage) {
        std::memcpy(fStorage, other.fStorage, size_t(n) * elementSize);
    }
    fLength = n;
    fCapacity = n;
}

void* ArrayBuffer::Expand(size_t elementSize, S32 minLength)
{
    S32 c = fCapacity > minLength ? fCapacity : minLength;
    fCapacity = GrownCapacity(c);
    void* old = fStorage;
    fStorage = std::malloc(size_t(fCapacity) * elementSize);
    return old;
}

void ArrayBuffer::ShiftMem(S32 index, S32 shift, size_t elementSize)
{
    const S32 count = fLength - index;
    if (count <= 0 || shift == 0) {
        return;
    }
    char* base = static_cast<char*>(fStorage);
    // The ranges can overlap, hence memmove. With length 5, index 2 and shift 1, elements 2 to 4
    // land in 3 to 5, so capacity must already be 6.
    std::memmove(base + size_t(index + shift) * elementSize, base + size_t(index) * elementSize,
                 size_t(count) * elementSize);
}

bool ArrayBuffer::PadToLength(size_t elementSize, S32 n)
{
    if (n <= fLength) {
        return false;
    }
    bool reallocated = false;
    if (fCapacity < n) {
        const S32 capacity = GrownCapacity(n);
        void* block = std::malloc(size_t(capacity) * elementSize);
        if (fStorage && fLength > 0) {
            std::memcpy(block, fStorage, size_t(fLength) * elementSize);
        }
        std::free(fStorage);
        fStorage = block;
        fCapacity = capacity;
        reallocated = true;
    }
    // Clears reused slots too, since Remove leaves old bytes behind the length.
    std::memset(static_cast<char*>(fStorage) + size_t(fLength) * elementSize, 0,
                size_t(n - fLength) * elementSize);
    fLength = n;
    return reallocated;
}

} // namespace Vex

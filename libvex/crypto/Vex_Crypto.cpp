/*
 * Manages byte ranges that either borrow memory or own a malloc block, and gives the digest
 * lengths by algorithm id.
 */
#include "Vex_Crypto.h"

#include <cstdlib>
#include <cstring>

namespace Vex {

ByteBuffer::ByteBuffer(const void* bytes, S32 length)
    : fBytes(static_cast<U8*>(const_cast<void*>(bytes))), fLength(bytes && length > 0 ? length : 0),
      fAllocator(nullptr), fOwnsBytes(false)
{
}

ByteBuffer::ByteBuffer(Vex_Allocator* allocator)
    : fBytes(nullptr), fLength(0), fAllocator(allocator), fOwnsBytes(true)
{
}

ByteBuffer::~ByteBuffer()
{
    Reset();
}

void ByteBuffer::Reset()
{
    if (fOwnsBytes) {
        std::free(fBytes);
    }
    fBytes = nullptr;
    fLength = 0;
    // Even a borrowed range becomes owning here, so that Allocate can give it memory it will free.
    fOwnsBytes = true;
}

void ByteBuffer::Allocate(S32 size)
{
    if (size == fLength && fOwnsBytes) {
        return;
    }
    Reset();
    if (size > 0) {
        fBytes = static_cast<U8*>(std::malloc((size_t)size));
        fLength = fBytes ? size : 0;
    }
}

void ByteBuffer::Set(const void* bytes, S32 size)
{
    // bytes must not point into this range when the size changes, as Allocate frees the old block
    // before the copy.
    Allocate(size);
    if (fBytes && bytes && fLength == size) {
        std::memcpy(fBytes, bytes, (size_t)size);
    }
}

U32 MCrypto::StandardDigestLength(int algorithm)
{
    static const U32 kLengths[kNumAlgorithms] = {16, 16, 20, 28, 32, 48, 64};
    return (algorithm >= 0 && algorithm < kNumAlgorithms) ? kLengths[algorithm] : 0;
}

} // namespace Vex

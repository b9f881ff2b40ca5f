#include "Vex_Allocator.h"

#include <cstdlib>

namespace {
Vex_Allocator* sProcessAllocator = nullptr;
S32 sUseCount = 0;
} // namespace

Vex_Allocator* Vex_AllocatorCreate()
{
    if (sUseCount++ == 0 || !sProcessAllocator) {
        sProcessAllocator = static_cast<Vex_Allocator*>(std::calloc(1, 8));
    }
    return sProcessAllocator;
}

void Vex_AllocatorDestroy(Vex_Allocator* allocator)
{
    // Giving back a handle that is not ours (or giving back more than was taken)
    // must not free the live handle under its other users.
    if (!allocator || allocator != sProcessAllocator || sUseCount <= 0) {
        return;
    }
    if (--sUseCount == 0) {
        std::free(sProcessAllocator);
        sProcessAllocator = nullptr;
    }
}

S32 Vex_AllocatorUseCount()
{
    return sUseCount;
}

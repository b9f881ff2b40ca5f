// The process-wide allocator handle and the engine's fixed-width integer names.
// Constructors take the handle and keep it; memory itself comes from the heap.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int8_t S8;
typedef int16_t S16;
typedef int32_t S32;
typedef int64_t S64;
typedef uint8_t U8;
typedef uint16_t U16;
typedef uint32_t U32;
typedef uint64_t U64;

// Opaque: never dereferenced, never consulted for memory.
struct Vex_Allocator;

// Adds one user; the first user creates the handle. Returns the process handle.
Vex_Allocator* Vex_AllocatorCreate();
// Removes one user; the last user frees the handle. Null or a handle that is not
// the process handle is ignored.
void Vex_AllocatorDestroy(Vex_Allocator* allocator);
// Number of users of the process handle (0 when there is none).
S32 Vex_AllocatorUseCount();

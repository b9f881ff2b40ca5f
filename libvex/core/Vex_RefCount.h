// Plain (non-atomic) counter cells shared by the holders of one object.
#pragma once

#include "Vex_Allocator.h"

namespace Vex {

class RefCount {
public:
    // A new heap cell holding 0; each holder adds 1.
    static S32* New();
    static void Retain(S32* cell)
    {
        if (cell) {
            ++*cell;
        }
    }
    // Null gives false. Otherwise subtracts 1; when the value was 1 the cell is
    // freed and the result is true (the caller deletes the object).
    static bool Release(S32* cell);
};

// Deletes a non-null object through its virtual destructor.
template <typename T>
inline void DeleteVirtual(T* object)
{
    if (object) {
        delete object;
    }
}

} // namespace Vex

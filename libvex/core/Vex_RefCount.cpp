/*
 * Counter cells come from malloc and go back with free, so New returns null when memory runs out.
 */
#include "Vex_RefCount.h"

#include <cstdlib>

namespace Vex {

S32* RefCount::New()
{
    S32* cell = static_cast<S32*>(std::malloc(sizeof(S32)));
    if (cell) {
        *cell = 0;
    }
    return cell;
}

bool RefCount::Release(S32* cell)
{
    if (!cell) {
        return false;
    }
    if ((*cell)-- == 1) {
        std::free(cell);
        return true;
    }
    return false;
}

} // namespace Vex

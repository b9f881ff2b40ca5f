// A shared cell that tells whether its creator is still alive. The cell holds
// 256 x (number of tokens sharing it) + state, state 0 while valid and 0xff
// once invalidated. Main thread only.
#pragma once

#include "Vex_Allocator.h"

namespace Vex {

class ValidityToken {
public:
    ValidityToken() : fCell(nullptr) {}
    ValidityToken(const ValidityToken& other);
    ValidityToken& operator=(const ValidityToken& other);
    ~ValidityToken();

    // Gives the token a new cell (one reference, valid); a cell held before
    // is released first.
    void Create();
    bool IsValid() const { return fCell && (*fCell & 0xff) == 0; }
    // Marks every copy invalid; never undone.
    void Invalidate()
    {
        if (fCell) {
            *fCell |= 0xff;
        }
    }
    bool IsEmpty() const { return fCell == nullptr; }
    // The raw cell value (0 for an empty token).
    S32 GetCellValue() const { return fCell ? *fCell : 0; }

private:
    void Release();

    S32* fCell;
};

} // namespace Vex

#include "Vex_ValidityToken.h"

#include <cstdlib>

namespace Vex {

ValidityToken::ValidityToken(const ValidityToken& other) : fCell(other.fCell)
{
    if (fCell) {
        *fCell += 256;
    }
}

ValidityToken& ValidityToken::operator=(const ValidityToken& other)
{
    if (this != &other && fCell != other.fCell) {
        if (other.fCell) {
            *other.fCell += 256;
        }
        Release();
        fCell = other.fCell;
    }
    return *this;
}

ValidityToken::~ValidityToken()
{
    Release();
}

void ValidityToken::Create()
{
    // A token that already holds a cell lets go of it and starts a new one.
    Release();
    fCell = static_cast<S32*>(std::malloc(sizeof(S32)));
    if (fCell) {
        *fCell = 256;
    }
}

void ValidityToken::Release()
{
    if (!fCell) {
        return;
    }
    if (*fCell < 512) {
        std::free(fCell);
    } else {
        *fCell -= 256;
    }
    fCell = nullptr;
}

} // namespace Vex

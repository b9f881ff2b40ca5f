/*
 * Copies text between std::string and SDL's clipboard, freeing the buffer SDL hands out; an empty
 * clipboard and a failed read both make GetText return false.
 */
#include "Vex_LinuxClipboard.h"

#include <SDL.h>

namespace Vex {

bool LinuxClipboard::HasText() const
{
    return SDL_HasClipboardText() == SDL_TRUE;
}

bool LinuxClipboard::GetText(std::string& text) const
{
    text.clear();
    char* value = SDL_GetClipboardText();
    if (value) {
        text = value;
        SDL_free(value);
    }
    return !text.empty();
}

bool LinuxClipboard::SetText(const std::string& text)
{
    return SDL_SetClipboardText(text.c_str()) == 0;
}

} // namespace Vex

// The window's text clipboard: SDL2's, shared with the other programs of the
// display. Text only, a C string: it ends at the first zero byte.
#pragma once

#include "Vex_TextClipboard.h"

namespace Vex {

class LinuxClipboard : public Tavrin::TextClipboard {
public:
    bool HasText() const override;
    bool GetText(std::string& text) const override;
    bool SetText(const std::string& text) override;
};

} // namespace Vex

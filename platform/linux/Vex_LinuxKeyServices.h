// The fixed translation from key codes (USB HID usages of the keyboard page,
// which SDL's scancodes follow) to the engine's key names.
#pragma once

namespace Vex {

class LinuxKeyServices {
public:
    // The name of a key code ("" when it has none).
    static const char* GetNameForKey(int code);
    // The code of a name (0 when none).
    static int GetKeyForName(const char* name);
    // The key code of an SDL scancode: the scancode itself masked to 16 bits,
    // except SDL's Back key (the consumer page's "AC Back"), which is the
    // keyboard page's Back, 158, and a PC keyboard's Menu key (Application,
    // 101), which is the table's "menu", 118.
    static int GetKeyForScancode(int scancode);
};

} // namespace Vex

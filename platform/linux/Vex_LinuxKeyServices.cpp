/*
 * Translates key codes to names and back by scanning one table, so both directions agree by
 * construction. Scancodes go through a separate step that yields codes of the same table, and its
 * result can then be looked up by name.
 */
#include "Vex_LinuxKeyServices.h"

#include <cstring>

namespace Vex {

namespace {

struct KeyName {
    int code;
    const char* name;
};

// Codes and names each occur once here; a duplicate would be hidden, since both scans stop at the
// first match.
const KeyName kKeyNames[] = {
    {4, "a"}, {5, "b"}, {6, "c"}, {7, "d"}, {8, "e"}, {9, "f"}, {10, "g"}, {11, "h"}, {12, "i"}, {13, "j"},
    {14, "k"}, {15, "l"}, {16, "m"}, {17, "n"}, {18, "o"}, {19, "p"}, {20, "q"}, {21, "r"}, {22, "s"}, {23, "t"},
    {24, "u"}, {25, "v"}, {26, "w"}, {27, "x"}, {28, "y"}, {29, "z"},
    {30, "1"}, {31, "2"}, {32, "3"}, {33, "4"}, {34, "5"}, {35, "6"}, {36, "7"}, {37, "8"}, {38, "9"}, {39, "0"},
    {40, "enter"}, {41, "escape"}, {42, "deleteBack"}, {43, "tab"}, {44, "space"}, {45, "-"}, {46, "="},
    {47, "["}, {48, "]"}, {49, "\\"}, {51, ";"}, {52, "'"}, {53, "`"}, {54, ","}, {55, "."}, {56, "/"},
    {57, "capsLock"},
    {58, "f1"}, {59, "f2"}, {60, "f3"}, {61, "f4"}, {62, "f5"}, {63, "f6"}, {64, "f7"}, {65, "f8"}, {66, "f9"},
    {67, "f10"}, {68, "f11"}, {69, "f12"},
    {73, "insert"}, {74, "home"}, {75, "pageUp"}, {76, "deleteForward"}, {77, "end"}, {78, "pageDown"},
    {79, "right"}, {80, "left"}, {81, "down"}, {82, "up"},
    {83, "numLock"}, {84, "numPad/"}, {85, "numPad*"}, {86, "numPad-"}, {87, "numPad+"}, {88, "numPadEnter"},
    {89, "numPad1"}, {90, "numPad2"}, {91, "numPad3"}, {92, "numPad4"}, {93, "numPad5"}, {94, "numPad6"},
    {95, "numPad7"}, {96, "numPad8"}, {97, "numPad9"}, {98, "numPad0"}, {99, "numPad."}, {103, "numPad="},
    {104, "f13"}, {105, "f14"}, {106, "f15"}, {107, "f16"}, {108, "f17"}, {109, "f18"}, {110, "f19"},
    {111, "f20"},
    {118, "menu"}, {127, "volumeMute"}, {128, "volumeUp"}, {129, "volumeDown"}, {133, "numPad,"}, {158, "back"},
    {224, "leftControl"}, {225, "leftShift"}, {226, "leftAlt"}, {227, "leftCommand"}, {228, "rightControl"},
    {229, "rightShift"}, {230, "rightAlt"}, {231, "rightCommand"},
    {669, "function"},
};

// SDL_SCANCODE_AC_BACK.
const int kSDLBackScancode = 270;
// Must equal the code of "back" in the table.
const int kBackKey = 158;
// A PC keyboard's Menu key (SDL_SCANCODE_APPLICATION, the Application usage):
// the table's menu key.
const int kSDLApplicationScancode = 101;
// Must equal the code of "menu" in the table.
const int kMenuKey = 118;

} // namespace

const char* LinuxKeyServices::GetNameForKey(int code)
{
    // An unlisted code gives an empty string, not null, so the result can be used as text without
    // a check.
    for (const KeyName& k : kKeyNames) {
        if (k.code == code) {
            return k.name;
        }
    }
    return "";
}

int LinuxKeyServices::GetKeyForName(const char* name)
{
    for (const KeyName& k : kKeyNames) {
        // The match is exact, so "Enter" does not find "enter". A null name matches nothing and
        // gives 0, a code that the table does not use.
        if (name && std::strcmp(k.name, name) == 0) {
            return k.code;
        }
    }
    return 0;
}

int LinuxKeyServices::GetKeyForScancode(int scancode)
{
    // Handled before the mask, which would leave 270 as it is, a code without a name.
    if (scancode == kSDLBackScancode) {
        return kBackKey;
    }
    if (scancode == kSDLApplicationScancode) {
        return kMenuKey;
    }
    // Scancode 40 stays 40, "enter"; 65540 would become 4.
    return scancode & 0xffff;
}

} // namespace Vex

// The few ICU functions the platform layer calls (currency formats, character
// types), opened on first use: linked at start, ICU's libraries and its data
// would be mapped and relocated in every run.
#pragma once

#include <unicode/ucurr.h>
#include <unicode/uchar.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

namespace Vex {

struct LinuxICU {
    decltype(&::u_charType) charType;
    decltype(&::u_charsToUChars) charsToUChars;
    decltype(&::u_strToUTF8) strToUTF8;
    decltype(&::ucurr_forLocale) currencyForLocale;
    decltype(&::unum_open) numberFormatOpen;
    decltype(&::unum_close) numberFormatClose;
    decltype(&::unum_formatDoubleCurrency) formatDoubleCurrency;

    // The table, loaded on the first call; null when ICU cannot be opened.
    static const LinuxICU* Get();
};

} // namespace Vex

#include "Vex_LinuxICU.h"

#include <unicode/uvernum.h>

#include <dlfcn.h>

// ICU's exported names carry its major version (u_charType_72): the names
// are the macros' expansions.
#define VEX_ICU_NAME(name) VEX_ICU_STRING(name)
#define VEX_ICU_STRING(name) #name

namespace Vex {

namespace {

template <typename T>
bool Resolve(void* handle, const char* name, T& function)
{
    function = reinterpret_cast<T>(dlsym(handle, name));
    return function != nullptr;
}

const LinuxICU* Load()
{
    // The i18n library brings the common one; lookups through its handle
    // search both.
    void* handle = dlopen("libicui18n.so." VEX_ICU_NAME(U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        return nullptr;
    }
    static LinuxICU icu;
    const bool ok = Resolve(handle, VEX_ICU_NAME(u_charType), icu.charType)
                    && Resolve(handle, VEX_ICU_NAME(u_charsToUChars), icu.charsToUChars)
                    && Resolve(handle, VEX_ICU_NAME(u_strToUTF8), icu.strToUTF8)
                    && Resolve(handle, VEX_ICU_NAME(ucurr_forLocale), icu.currencyForLocale)
                    && Resolve(handle, VEX_ICU_NAME(unum_open), icu.numberFormatOpen)
                    && Resolve(handle, VEX_ICU_NAME(unum_close), icu.numberFormatClose)
                    && Resolve(handle, VEX_ICU_NAME(unum_formatDoubleCurrency), icu.formatDoubleCurrency);
    return ok ? &icu : nullptr;
}

} // namespace

const LinuxICU* LinuxICU::Get()
{
    static const LinuxICU* sICU = Load();
    return sICU;
}

} // namespace Vex

// The preference store's file: reads of every kind of key, and a write and a
// deletion over whatever the file holds.
#include "fuzz_support.h"

#include "Vex_LinuxPreferenceStore.h"
#include "Vex_Preference.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzSupport::WriteInput(data, size, Vex::LinuxPreferenceStore::kFileName);
    Vex::LinuxPreferenceStore store(path);
    static const char* const kKeys[] = {"a", "key", "number", "string", "", "\xff"};
    for (const char* key : kKeys) {
        store.GetPreference("app", key);
        store.GetPreference("other", key);
    }
    // Writes replace the file safely (synced), so only some inputs take them.
    if (size % 8 != 0) return 0;
    Vex::PreferenceCollection written;
    written.Add("key", Vex::PreferenceValue(int32_t(7)));
    store.SetPreferences("app", written);
    store.GetPreference("app", "key");
    const char* removed[] = {"a"};
    store.DeletePreferences("app", removed, 1);
    return 0;
}

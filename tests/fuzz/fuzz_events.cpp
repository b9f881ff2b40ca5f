// The --events script parser over any text.
#include "Vex_LinuxEventScript.h"

#include <cstdint>
#include <string>

// Parses the input as one script and, only if that succeeds, asks for the events of frames 0 to 7.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Vex::LinuxEventScript script;
    std::string error;
    if (script.Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.events", error)) {
        for (long frame = 0; frame < 8; ++frame) script.EventsAt(frame);
    }
    return 0;
}

// Resource archives: the index, every entry, extraction and listing as qov
// does them, and each chunk through the engine's loader.
#include "fuzz_support.h"

#include "Vex_Archive.h"

#include "lua.h"
#include "lauxlib.h"

#include <string>

#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzSupport::WriteInput(data, size, "input.tavrin-archive");
    const std::string out = FuzzSupport::ScratchDirectory() + "/extracted";

    int failures = 0;
    Vex_ArchiveList(path.c_str(), &failures);
    FuzzSupport::RemoveTree(out);
    mkdir(out.c_str(), 0755);
    Vex_ArchiveExtract(out.c_str(), path.c_str(), &failures);

    Vex::Archive archive(nullptr, path.c_str());
    lua_State* L = luaL_newstate();
    for (int i = 0; i < archive.GetCount() && i < 64; ++i) {
        if (const char* name = archive.GetName(i)) {
            archive.LoadResource(L, name);
            lua_settop(L, 0);
        }
    }
    archive.LoadResource(L, "main");
    lua_close(L);
    return 0;
}

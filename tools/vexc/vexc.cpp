// vexc: compiles Lua sources into chunks in the engine's format (4-byte size
// fields), stripped of debug information unless -g is given.
//
//   vexc [-g] [-n CHUNKNAME] -o OUTPUT INPUT.lua
//   vexc -p INPUT.lua          (parse only)
#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

#include "lobject.h"
#include "lstate.h"
#include "lundump.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Usage() {
    std::fprintf(stderr, "usage: vexc [-g] [-n CHUNKNAME] [-p] -o OUTPUT INPUT.lua\n");
}

// Called by luaU_dump once for each piece of the chunk, so it appends; the 0 it returns tells the
// dump to go on.
int Writer(lua_State*, const void* p, size_t size, void* ud) {
    auto* out = static_cast<std::vector<char>*>(ud);
    out->insert(out->end(), static_cast<const char*>(p), static_cast<const char*>(p) + size);
    return 0;
}

bool ReadFile(const char* path, std::string& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // fread gives 0 at the end of the file and on an error alike; only ferror tells them apart,
    // and it must be asked before fclose.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    bool strip = true, parseOnly = false;
    const char* output = nullptr;
    const char* input = nullptr;
    std::string chunkName;
    // An -o or -n that comes last has no value, fails its own test and ends in the usage error as
    // an unknown option.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-g")) strip = false;
        else if (!std::strcmp(argv[i], "-p")) parseOnly = true;
        else if (!std::strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
        else if (!std::strcmp(argv[i], "-n") && i + 1 < argc) chunkName = argv[++i];
        else if (argv[i][0] == '-') { Usage(); return 2; }
        else if (!input) input = argv[i];
        else { Usage(); return 2; }
    }
    if (!input || (!output && !parseOnly)) { Usage(); return 2; }

    std::string source;
    if (!ReadFile(input, source)) {
        std::fprintf(stderr, "vexc: cannot read %s\n", input);
        return 1;
    }
    // Lua takes a name starting with "@" as a file name in its messages: scripts/a.lua becomes
    // "@a.lua", reported as a.lua:LINE.
    if (chunkName.empty()) {
        const char* base = std::strrchr(input, '/');
        chunkName = std::string("@") + (base ? base + 1 : input);
    }

    lua_State* L = luaL_newstate();
    if (!L) { std::fprintf(stderr, "vexc: not enough memory\n"); return 1; }
    int status = luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str());
    if (status != 0) {
        std::fprintf(stderr, "vexc: %s\n", lua_tostring(L, -1));
        lua_close(L);
        return 1;
    }
    if (parseOnly) { lua_close(L); return 0; }

    // The load left the compiled function on top of the stack, and L->top is the slot after it.
    // The state owns the prototype, so it is dumped before lua_close; the bytes outlive both.
    const Proto* f = clvalue(L->top - 1)->l.p;
    std::vector<char> bytes;
    luaU_dump(L, f, Writer, &bytes, strip ? 1 : 0);
    lua_close(L);

    // Written beside the output and renamed at the end, so a failed write leaves an earlier output
    // as it was.
    std::string tmp = std::string(output) + ".tmp";
    FILE* out = std::fopen(tmp.c_str(), "wb");
    // fclose counts too, as buffered bytes may fail only when flushed.
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "vexc: cannot write %s\n", output);
        std::remove(tmp.c_str());
        return 1;
    }
    if (std::rename(tmp.c_str(), output) != 0) {
        std::fprintf(stderr, "vexc: cannot write %s\n", output);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}

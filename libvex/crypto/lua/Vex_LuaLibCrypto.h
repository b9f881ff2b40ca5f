// The Lua module "crypto": message digests and HMACs of byte strings through
// the platform's digest service. A package.preload entry, not opened at
// start-up; require("crypto") also sets the global "crypto".
#pragma once

struct lua_State;

namespace Vex {

class MCrypto;

class LuaLibCrypto {
public:
    static const char kName[];

    // Adds the preload entry; crypto may be null (every call then logs and
    // returns nothing).
    static void Initialize(lua_State* L, const MCrypto* crypto);
    // The module loader: the table with "digest", "hmac" and the seven
    // algorithm constants; the service is upvalue 1.
    static int Open(lua_State* L);
    // Base of the algorithm constants' token family (md4 .. sha512).
    static const void* AlgorithmConstantBase();
};

} // namespace Vex

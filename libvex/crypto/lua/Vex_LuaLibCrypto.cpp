/*
 * Computes digests and HMACs for Lua by handing byte strings to an MCrypto service. Initialize
 * registers Open as the loader with the service as its upvalue; Open passes it on to Digest and
 * HMAC, which read it back through ToCrypto. Scripts name an algorithm by a light userdata token
 * from the module table, and ToAlgorithm turns it into an id. A failed call reports an error and
 * returns no values.
 */
#include "Vex_LuaLibCrypto.h"

#include "Vex_Crypto.h"
#include "Vex_Lua.h"
#include "Vex_LuaHelpers.h"

#include "TavrinLua.h"

#include "lauxlib.h"
#include "lua.h"

#include <climits>
#include <vector>

namespace Vex {

namespace {

// Only the array's address matters here: it is the base from which ConstantToken makes a token for
// an id and ConstantTokenIndex finds the id again.
const char kAlgorithmConstants[MCrypto::kNumAlgorithms] = {};

// Indexed by algorithm id, so the order must follow MCrypto::Algorithm.
const char* const kAlgorithmNames[MCrypto::kNumAlgorithms] = {"md4",    "md5",    "sha1",  "sha224",
                                                               "sha256", "sha384", "sha512"};

const MCrypto* ToCrypto(lua_State* L)
{
    return static_cast<const MCrypto*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// The algorithm id of the constant at index, -1 for anything else.
int ToAlgorithm(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA) {
        return -1;
    }
    return Lua::ConstantTokenIndex(kAlgorithmConstants, lua_touserdata(L, index), MCrypto::kNumAlgorithms, -1);
}

// A byte string argument: luaL_checklstring's length counts embedded zeros.
ByteBuffer CheckBytes(lua_State* L, int index)
{
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, index, &length);
    // The range borrows Lua's string, so it is good only while the argument stays on the stack. A
    // length above INT_MAX is cut to fit S32.
    return ByteBuffer(bytes, length > (size_t)INT_MAX ? INT_MAX : (S32)length);
}

// Pushes the n bytes as raw bytes or as lower-case hexadecimal text.
void PushResult(lua_State* L, const std::vector<U8>& bytes, bool raw)
{
    if (raw) {
        lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return;
    }
    static const char kDigits[] = "0123456789abcdef";
    std::vector<char> text(bytes.size() * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The high half comes first: 0x3f gives '3' and then 'f'.
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    lua_pushlstring(L, text.data(), text.size());
}

// crypto.digest(algorithm, data [, raw])
int Digest(lua_State* L)
{
    static const char kUnknown[] = "crypto.digest() unknown message digest algorithm. No bytes returned";
    const MCrypto* crypto = ToCrypto(L);
    const int algorithm = ToAlgorithm(L, 1);
    if (algorithm < 0) {
        TavrinLuaError(L, kUnknown);
        return 0;
    }
    const ByteBuffer data = CheckBytes(L, 2);
    // Without a service the length is 0, and the test below then stops before crypto is
    // dereferenced.
    const U32 length = crypto ? crypto->GetDigestLength(algorithm) : 0;
    std::vector<U8> output(length);
    // Only bytes the service wrote ever reach Lua.
    if (length == 0 || !crypto->CalculateDigest(algorithm, data, output.data())) {
        TavrinLuaError(L, kUnknown);
        return 0;
    }
    PushResult(L, output, lua_toboolean(L, 3) != 0);
    return 1;
}

// crypto.hmac(algorithm, data, key [, raw])
int HMAC(lua_State* L)
{
    static const char kUnknown[] = "crypto.hmac() unknown HMAC digest algorithm. No bytes returned";
    const MCrypto* crypto = ToCrypto(L);
    const int algorithm = ToAlgorithm(L, 1);
    if (algorithm < 0) {
        TavrinLuaError(L, kUnknown);
        return 0;
    }
    const ByteBuffer data = CheckBytes(L, 2);
    // Lua passes the data before the key, while CalculateHMAC takes the key first.
    const ByteBuffer key = CheckBytes(L, 3);
    const U32 length = crypto ? crypto->GetDigestLength(algorithm) : 0;
    std::vector<U8> output(length);
    if (length == 0 || !crypto->CalculateHMAC(algorithm, key, data, output.data())) {
        TavrinLuaError(L, kUnknown);
        return 0;
    }
    PushResult(L, output, lua_toboolean(L, 4) != 0);
    return 1;
}

} // namespace

const char LuaLibCrypto::kName[] = "crypto";

void LuaLibCrypto::Initialize(lua_State* L, const MCrypto* crypto)
{
    // A light userdata carries no ownership, so the service must outlive the use of the module.
    lua_pushlightuserdata(L, const_cast<MCrypto*>(crypto));
    Lua::RegisterModuleLoader(L, kName, Open, 1);
}

int LuaLibCrypto::Open(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"digest", Digest},
        {"hmac", HMAC},
        {nullptr, nullptr},
    };
    // luaL_register with the service as the functions' upvalue: the table
    // goes into package.loaded and the global "crypto".
    lua_pushvalue(L, lua_upvalueindex(1));
    luaI_openlib(L, kName, functions, 1);
    // The absolute index stays right while the constants are pushed above the table.
    const int table = lua_gettop(L);
    for (int i = 0; i < MCrypto::kNumAlgorithms; ++i) {
        lua_pushlightuserdata(L, const_cast<void*>(Lua::ConstantToken(kAlgorithmConstants, i)));
        lua_setfield(L, table, kAlgorithmNames[i]);
    }
    return 1;
}

const void* LuaLibCrypto::AlgorithmConstantBase()
{
    return kAlgorithmConstants;
}

} // namespace Vex

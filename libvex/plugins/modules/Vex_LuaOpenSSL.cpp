// "plugin.openssl": lua-openssl's module names over libcrypto 3 (digest, hmac,
// cipher, bn, pkey, x509, hex, base64, random, version, error), opened together
// with LuaSec's native modules under the engine's names
// ("plugin_luasec_ssl.core", ".context", ".x509", ".config") and the preload
// entries of LuaSec's Lua parts.
//
// Lua errors travel as C++ exceptions through this file, so every OpenSSL
// object a function holds is owned by a unique_ptr until it is handed to Lua.
#include "Vex_EmbeddedModuleList.h"

#include "lauxlib.h"
#include "lua.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

VEX_DECLARE_EMBEDDED_MODULE(plugin_luasec_ssl)
VEX_DECLARE_EMBEDDED_MODULE(plugin_luasec_https)

extern "C" {
int luaopen_ssl_core(lua_State* L);
int luaopen_ssl_context(lua_State* L);
int luaopen_ssl_x509(lua_State* L);
int luaopen_ssl_config(lua_State* L);
int luaopen_bn(lua_State* L);
int luaopen_plugin_openssl(lua_State* L);
int luaopen_plugin_luasec_ssl(lua_State* L);
int luaopen_plugin_luasec_https(lua_State* L);
}

namespace {

// Version pushes this as text and the number 0x000006 beside it as the numeric form, so the two
// have to change together.
const char* const kVersion = "0.0.6";

// Registry names of the metatables that NewClass creates and luaL_checkudata compares against.
// They are named constants rather than literals at each use because Collect takes one by reference
// as a template argument, which needs an object with static storage.
const char* const kDigestType = "openssl.evp_digest";
const char* const kDigestContextType = "openssl.evp_digest_ctx";
const char* const kHMACContextType = "openssl.hmac_ctx";
const char* const kCipherType = "openssl.evp_cipher";
const char* const kCipherContextType = "openssl.evp_cipher_ctx";
const char* const kBignumType = "openssl.bn";
const char* const kKeyType = "openssl.evp_pkey";
const char* const kCertificateType = "openssl.x509";

// One deleter for the OpenSSL types held here: overload resolution picks the matching free
// function, so a new type needs its own overload before Owned can hold it. BIO_free releases a
// single BIO and not the chain behind it, which matters in Base64. The char overload is for
// strings that OpenSSL allocated, such as the result of BN_bn2dec, and not for memory from malloc
// or Lua.
struct Free {
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
    void operator()(BN_CTX* p) const { BN_CTX_free(p); }
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
    void operator()(EVP_MAC* p) const { EVP_MAC_free(p); }
    void operator()(EVP_MAC_CTX* p) const { EVP_MAC_CTX_free(p); }
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(char* p) const { OPENSSL_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

// Raises the message with OpenSSL's reason for the last failure appended.
[[noreturn]] void RaiseOpenSSLError(lua_State* L, const char* what)
{
    // ERR_get_error removes the oldest queued entry, normally the first thing that went wrong. The
    // rest are dropped so that a later, unrelated failure does not report them.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    char reason[256] = "unknown reason";
    if (code) ERR_error_string_n(code, reason, sizeof(reason));
    luaL_error(L, "%s (%s)", what, reason);
    // luaL_error is declared to return int but does not return; this tells the compiler so, as
    // [[noreturn]] demands.
    __builtin_unreachable();
}

// The nil-and-message form of a failure, for functions that report rather than raise.
int PushFailure(lua_State* L, const char* what)
{
    // As in RaiseOpenSSLError, the queue is emptied, so a script that has received nil and a
    // message finds nothing more about it through openssl.error. With no queued entry the message
    // is the bare text, without a reason in brackets.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    lua_pushnil(L);
    if (code) {
        char reason[256];
        ERR_error_string_n(code, reason, sizeof(reason));
        lua_pushfstring(L, "%s (%s)", what, reason);
    } else {
        lua_pushstring(L, what);
    }
    return 2;
}

// Wraps value in a full userdata that holds just the pointer, and leaves it on the stack. From
// then on Lua owns the object: the caller must have released it, and the type's __gc, where there
// is one, frees it. RegisterClasses must have run in this state first, since otherwise no
// metatable is found and Check would reject the box.
template <typename T>
T** NewBox(lua_State* L, const char* type, T* value)
{
    T** box = static_cast<T**>(lua_newuserdata(L, sizeof(T*)));
    *box = value;
    luaL_getmetatable(L, type);
    lua_setmetatable(L, -2);
    return box;
}

// __gc of a boxed OpenSSL object (the box is emptied, so a second call does nothing).
template <typename T, const char* const& Type>
int Collect(lua_State* L)
{
    T** box = static_cast<T**>(luaL_checkudata(L, 1, Type));
    // The OpenSSL free functions accept null, so a box that is already empty does no harm here.
    Free()(*box);
    *box = nullptr;
    return 0;
}

// Returns the pointer inside the userdata at index and raises an argument error when the type
// differs. The null test matters because a script can still hold a box after its __gc has run, for
// instance by calling the metamethod itself or from another object's finalizer. The pointer stays
// valid only while the userdata is reachable, which its stack slot ensures during a call.
template <typename T>
T* Check(lua_State* L, int index, const char* type)
{
    T** box = static_cast<T**>(luaL_checkudata(L, index, type));
    if (!*box) luaL_argerror(L, index, "object already freed");
    return *box;
}

// Each byte gives two digits, high half first: 0xAF becomes "a" (10) and then "f" (15). The result
// is lower case, unlike the upper-case text that BN_bn2hex gives for bignums and serial numbers.
std::string ToHex(const unsigned char* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 15];
    }
    return out;
}

// Pushes bytes raw, or as lower-case hex unless raw.
void PushBytes(lua_State* L, const unsigned char* data, size_t size, bool raw)
{
    if (raw) {
        lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    } else {
        const std::string hex = ToHex(data, size);
        lua_pushlstring(L, hex.data(), hex.size());
    }
}

// Pushes what a memory BIO holds (an empty one has no buffer at all).
void PushMemory(lua_State* L, BIO* bio)
{
    // The BIO keeps ownership of this buffer; lua_pushlstring copies the bytes, so the caller may
    // free the BIO straight afterwards.
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    lua_pushlstring(L, data ? data : "", data && size > 0 ? (size_t)size : 0);
}

// --- digest ------------------------------------------------------------------

// The algorithm at index: a name or an evp_digest.
const EVP_MD* CheckDigestAlgorithm(lua_State* L, int index)
{
    if (lua_isuserdata(L, index)) return Check<const EVP_MD>(L, index, kDigestType);
    const char* name = luaL_checkstring(L, index);
    // The result belongs to OpenSSL and lives as long as the library does, so callers do not free
    // it and the evp_digest class has no __gc.
    const EVP_MD* md = EVP_get_digestbyname(name);
    // lua_pushfstring leaves the message on the Lua stack, which keeps its text alive until the
    // error has been built from it.
    if (!md) luaL_argerror(L, index, lua_pushfstring(L, "unknown digest '%s'", name));
    return md;
}

// Called by OpenSSL for each registered name. It gathers into a C++ vector and leaves Lua alone,
// so that no Lua error has to unwind through OpenSSL's C frames. Aliases are left out, so an
// algorithm is not listed again under its other names.
void CollectName(const OBJ_NAME* name, void* arg)
{
    auto* names = static_cast<std::vector<std::string>*>(arg);
    if (!name->alias) names->push_back(name->name);
}

// Pushes an array of the names registered for type, in sorted order. Collecting them first also
// gives the size for the table; names[0] goes to t[1], as Lua arrays start at 1.
int PushNameList(lua_State* L, int type)
{
    std::vector<std::string> names;
    OBJ_NAME_do_all_sorted(type, CollectName, &names);
    lua_createtable(L, (int)names.size(), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        lua_pushstring(L, names[i].c_str());
        lua_rawseti(L, -2, (int)i + 1);
    }
    return 1;
}

int DigestList(lua_State* L) { return PushNameList(L, OBJ_NAME_TYPE_MD_METH); }

// Accepts a name or an existing evp_digest; in the second case the result is a new box around the
// same algorithm.
int DigestGet(lua_State* L)
{
    NewBox(L, kDigestType, CheckDigestAlgorithm(L, 1));
    return 1;
}

// One-shot digest of data with md; the digest raw or in hex.
int PushDigest(lua_State* L, const EVP_MD* md, int dataIndex, bool raw)
{
    // luaL_checklstring reports the length, so data with zero bytes inside is digested whole. With
    // SHA-256 the result is 32 raw bytes or 64 hex digits.
    size_t size = 0;
    const char* data = luaL_checklstring(L, dataIndex, &size);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outSize = 0;
    if (!EVP_Digest(data, size, out, &outSize, md, nullptr)) RaiseOpenSSLError(L, "digest failed");
    PushBytes(L, out, outSize, raw);
    return 1;
}

int DigestDigest(lua_State* L) { return PushDigest(L, CheckDigestAlgorithm(L, 1), 2, lua_toboolean(L, 3)); }

// Starts a context for md. The unique_ptr covers the set-up, which may raise, and release() passes
// ownership to the box once the context is ready.
int NewDigestContext(lua_State* L, const EVP_MD* md)
{
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx || !EVP_DigestInit_ex(ctx.get(), md, nullptr)) RaiseOpenSSLError(L, "digest set-up failed");
    NewBox(L, kDigestContextType, ctx.release());
    return 1;
}

int DigestNew(lua_State* L) { return NewDigestContext(L, CheckDigestAlgorithm(L, 1)); }

// A method of evp_digest objects only: unlike DigestNew it does not accept a name as argument 1.
// Sizes are in bytes, so SHA-256 reports size 32 and block_size 64.
int MDInfo(lua_State* L)
{
    const EVP_MD* md = Check<const EVP_MD>(L, 1, kDigestType);
    lua_createtable(L, 0, 3);
    lua_pushstring(L, EVP_MD_get0_name(md));
    lua_setfield(L, -2, "name");
    lua_pushinteger(L, EVP_MD_get_size(md));
    lua_setfield(L, -2, "size");
    lua_pushinteger(L, EVP_MD_get_block_size(md));
    lua_setfield(L, -2, "block_size");
    return 1;
}

int MDToString(lua_State* L)
{
    lua_pushfstring(L, "openssl.evp_digest: %s", EVP_MD_get0_name(Check<const EVP_MD>(L, 1, kDigestType)));
    return 1;
}

// Adds data to the running digest. Cutting the stack back to argument 1 returns the context
// itself, so calls can be chained: ctx:update(a):update(b):final().
int DigestContextUpdate(lua_State* L)
{
    EVP_MD_CTX* ctx = Check<EVP_MD_CTX>(L, 1, kDigestContextType);
    size_t size = 0;
    const char* data = luaL_checklstring(L, 2, &size);
    if (!EVP_DigestUpdate(ctx, data, size)) RaiseOpenSSLError(L, "digest update failed");
    lua_settop(L, 1);
    return 1;
}

// ctx:final([data], [raw]): the digest of everything given; the context
// starts over afterwards.
int DigestContextFinal(lua_State* L)
{
    EVP_MD_CTX* ctx = Check<EVP_MD_CTX>(L, 1, kDigestContextType);
    int rawIndex = 2;
    // The type of argument 2 decides where the flag is: ctx:final(true) reads raw from index 2,
    // while ctx:final("ab", true) first adds "ab" and reads raw from index 3.
    if (lua_type(L, 2) == LUA_TSTRING) {
        size_t size = 0;
        const char* data = lua_tolstring(L, 2, &size);
        if (!EVP_DigestUpdate(ctx, data, size)) RaiseOpenSSLError(L, "digest update failed");
        rawIndex = 3;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outSize = 0;
    // The _ex form of final keeps the algorithm in the context, which is how EVP_MD_CTX_get0_md
    // can supply it for the restart. The digest is already in out by then, so starting over does
    // not affect what is pushed.
    if (!EVP_DigestFinal_ex(ctx, out, &outSize) || !EVP_DigestInit_ex(ctx, EVP_MD_CTX_get0_md(ctx), nullptr)) {
        RaiseOpenSSLError(L, "digest failed");
    }
    PushBytes(L, out, outSize, lua_toboolean(L, rawIndex));
    return 1;
}

// Drops everything added so far and starts again with the same algorithm; returns the context for
// chaining.
int DigestContextReset(lua_State* L)
{
    EVP_MD_CTX* ctx = Check<EVP_MD_CTX>(L, 1, kDigestContextType);
    if (!EVP_DigestInit_ex(ctx, EVP_MD_CTX_get0_md(ctx), nullptr)) RaiseOpenSSLError(L, "digest reset failed");
    lua_settop(L, 1);
    return 1;
}

// Copies the running state into a second, independent context. A script can digest a shared
// beginning once, clone, and finish each copy with a different ending.
int DigestContextClone(lua_State* L)
{
    EVP_MD_CTX* ctx = Check<EVP_MD_CTX>(L, 1, kDigestContextType);
    Owned<EVP_MD_CTX> copy(EVP_MD_CTX_new());
    if (!copy || !EVP_MD_CTX_copy_ex(copy.get(), ctx)) RaiseOpenSSLError(L, "digest copy failed");
    NewBox(L, kDigestContextType, copy.release());
    return 1;
}


// --- hmac --------------------------------------------------------------------

struct HMACContext {
    EVP_MAC_CTX* ctx;
};

// Builds an HMAC context keyed and ready for data. In OpenSSL 3 the digest is chosen by name
// through the parameter list, so md only supplies its name. The fetched EVP_MAC is released on
// return, which is fine because the context holds its own reference to it.
Owned<EVP_MAC_CTX> NewMAC(lua_State* L, const EVP_MD* md, const char* key, size_t keySize)
{
    Owned<EVP_MAC> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    Owned<EVP_MAC_CTX> ctx(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string("digest", const_cast<char*>(EVP_MD_get0_name(md)), 0),
        OSSL_PARAM_construct_end(),
    };
    static const unsigned char kEmpty = 0;
    // EVP_MAC_init takes a null key to mean that no key is given, so a key of length zero still
    // gets a valid pointer.
    const unsigned char* bytes = keySize ? reinterpret_cast<const unsigned char*>(key) : &kEmpty;
    if (!ctx || !EVP_MAC_init(ctx.get(), bytes, keySize, params)) RaiseOpenSSLError(L, "hmac set-up failed");
    return ctx;
}

// Finishes the computation and pushes the result. The context cannot take more data afterwards
// until EVP_MAC_init has run on it again; HMACFinal does that through HMACReinit, while
// HMACOneShot just drops its context.
void PushMACResult(lua_State* L, EVP_MAC_CTX* ctx, bool raw)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t outSize = 0;
    if (!EVP_MAC_final(ctx, out, &outSize, sizeof(out))) RaiseOpenSSLError(L, "hmac failed");
    PushBytes(L, out, outSize, raw);
}

// hmac.hmac(alg, data, key [, raw]) (also hmac.digest).
int HMACOneShot(lua_State* L)
{
    const EVP_MD* md = CheckDigestAlgorithm(L, 1);
    size_t size = 0, keySize = 0;
    const char* data = luaL_checklstring(L, 2, &size);
    const char* key = luaL_checklstring(L, 3, &keySize);
    // From here the context is owned locally and never reaches Lua; it is freed when the function
    // returns or an error unwinds it.
    Owned<EVP_MAC_CTX> ctx = NewMAC(L, md, key, keySize);
    if (!EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char*>(data), size)) {
        RaiseOpenSSLError(L, "hmac update failed");
    }
    PushMACResult(L, ctx.get(), lua_toboolean(L, 4));
    return 1;
}

// hmac.new(alg, key): a context with update, final and reset.
int HMACNew(lua_State* L)
{
    const EVP_MD* md = CheckDigestAlgorithm(L, 1);
    size_t keySize = 0;
    const char* key = luaL_checklstring(L, 2, &keySize);
    Owned<EVP_MAC_CTX> ctx = NewMAC(L, md, key, keySize);
    NewBox(L, kHMACContextType, ctx.release());
    // The key, kept for reset.
    lua_createtable(L, 0, 1);
    // The context is already boxed, so its __gc covers an error in these steps. If the script
    // passed a number as the key, luaL_checklstring has turned slot 2 into a string in place, so a
    // string is what gets stored. The table becomes the userdata's environment, a Lua 5.1 feature,
    // and lives exactly as long as the context's box needs it.
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, "key");
    lua_setfenv(L, -2);
    return 1;
}

// Adds data and returns the context itself for chaining, as DigestContextUpdate does.
int HMACUpdate(lua_State* L)
{
    EVP_MAC_CTX* ctx = Check<EVP_MAC_CTX>(L, 1, kHMACContextType);
    size_t size = 0;
    const char* data = luaL_checklstring(L, 2, &size);
    if (!EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data), size)) RaiseOpenSSLError(L, "hmac update failed");
    lua_settop(L, 1);
    return 1;
}

// Restarts ctx with the key that HMACNew stored in the environment table. The hmac userdata must
// therefore be at stack index 1. Passing no parameters keeps the digest chosen at creation. It
// returns OpenSSL's success flag and leaves the stack as it found it.
int HMACReinit(lua_State* L, EVP_MAC_CTX* ctx)
{
    lua_getfenv(L, 1);
    lua_getfield(L, -1, "key");
    size_t keySize = 0;
    const char* key = lua_tolstring(L, -1, &keySize);
    static const unsigned char kEmpty = 0;
    const unsigned char* bytes = keySize ? reinterpret_cast<const unsigned char*>(key) : &kEmpty;
    const int ok = EVP_MAC_init(ctx, bytes, keySize, nullptr);
    lua_pop(L, 2);
    return ok;
}

// ctx:final([data], [raw]); the context starts over with the same key.
int HMACFinal(lua_State* L)
{
    EVP_MAC_CTX* ctx = Check<EVP_MAC_CTX>(L, 1, kHMACContextType);
    int rawIndex = 2;
    if (lua_type(L, 2) == LUA_TSTRING) {
        size_t size = 0;
        const char* data = lua_tolstring(L, 2, &size);
        if (!EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data), size)) RaiseOpenSSLError(L, "hmac update failed");
        rawIndex = 3;
    }
    PushMACResult(L, ctx, lua_toboolean(L, rawIndex));
    // The result is already on the stack, and HMACReinit pops exactly the two values it pushes, so
    // the result is still on top for the return.
    if (!HMACReinit(L, ctx)) RaiseOpenSSLError(L, "hmac reset failed");
    return 1;
}

// Discards the data added so far but keeps key and digest; returns the context.
int HMACReset(lua_State* L)
{
    EVP_MAC_CTX* ctx = Check<EVP_MAC_CTX>(L, 1, kHMACContextType);
    if (!HMACReinit(L, ctx)) RaiseOpenSSLError(L, "hmac reset failed");
    lua_settop(L, 1);
    return 1;
}


// --- cipher ------------------------------------------------------------------

const EVP_CIPHER* CheckCipherAlgorithm(lua_State* L, int index)
{
    // Works as CheckDigestAlgorithm does: an evp_cipher object is unwrapped, and anything else
    // must be a name that OpenSSL knows. The pointer is again owned by OpenSSL, so evp_cipher has
    // no __gc either.
    if (lua_isuserdata(L, index)) return Check<const EVP_CIPHER>(L, index, kCipherType);
    const char* name = luaL_checkstring(L, index);
    const EVP_CIPHER* cipher = EVP_get_cipherbyname(name);
    if (!cipher) luaL_argerror(L, index, lua_pushfstring(L, "unknown cipher '%s'", name));
    return cipher;
}

int CipherList(lua_State* L) { return PushNameList(L, OBJ_NAME_TYPE_CIPHER_METH); }

// Boxes the algorithm so that a script can call its methods without a name lookup each time.
int CipherGet(lua_State* L)
{
    NewBox(L, kCipherType, CheckCipherAlgorithm(L, 1));
    return 1;
}

// A context for cipher set up to encrypt or decrypt with the key and iv at
// keyIndex and keyIndex + 1 (shorter ones are filled with zero bytes, longer
// ones cut to the cipher's lengths) and padding from keyIndex + 2 (default on).
Owned<EVP_CIPHER_CTX> NewCipherContext(lua_State* L, const EVP_CIPHER* cipher, bool encrypt, int keyIndex)
{
    size_t keySize = 0, ivSize = 0;
    const char* key = luaL_checklstring(L, keyIndex, &keySize);
    const char* iv = luaL_optlstring(L, keyIndex + 1, "", &ivSize);
    // A missing or nil argument means padding on; only an explicit false turns it off.
    const bool pad = lua_isnoneornil(L, keyIndex + 2) || lua_toboolean(L, keyIndex + 2);
    unsigned char fullKey[EVP_MAX_KEY_LENGTH] = {0};
    unsigned char fullIV[EVP_MAX_IV_LENGTH] = {0};
    // The inner minimum bounds the copy by the cipher's key length and by the buffer, the outer
    // one by what the script gave. For AES-128, with a 16-byte key, a 20-byte string loses its
    // last 4 bytes and a 10-byte string is followed by 6 zero bytes. The next line treats the iv
    // the same way, and copies nothing for a cipher that has none.
    std::memcpy(fullKey, key, std::min<size_t>(keySize, std::min<size_t>(EVP_CIPHER_get_key_length(cipher), sizeof(fullKey))));
    std::memcpy(fullIV, iv, std::min<size_t>(ivSize, std::min<size_t>(EVP_CIPHER_get_iv_length(cipher), sizeof(fullIV))));
    Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !EVP_CipherInit_ex(ctx.get(), cipher, nullptr, fullKey, fullIV, encrypt ? 1 : 0)) {
        RaiseOpenSSLError(L, "cipher set-up failed");
    }
    // With padding off, a block cipher needs input whose total length is a multiple of the block
    // size; otherwise the final step fails.
    EVP_CIPHER_CTX_set_padding(ctx.get(), pad ? 1 : 0);
    return ctx;
}

// Runs the whole input through ctx; nil and a message when the final block
// does not decrypt (wrong key or padding).
int PushCipherResult(lua_State* L, EVP_CIPHER_CTX* ctx, int inputIndex)
{
    size_t size = 0;
    const char* input = luaL_checklstring(L, inputIndex, &size);
    // Padding can add up to one block, so the buffer has that much spare. With AES-CBC, 20 bytes
    // of input encrypt to 32: update writes 16, and final writes the remaining 4 bytes padded to
    // another 16.
    std::vector<unsigned char> out(size + EVP_MAX_BLOCK_LENGTH);
    int written = 0, last = 0;
    if (!EVP_CipherUpdate(ctx, out.data(), &written, reinterpret_cast<const unsigned char*>(input), (int)size)) {
        return PushFailure(L, "cipher update failed");
    }
    // The last block goes directly behind what update wrote. Bytes that update already decrypted
    // are dropped when this fails, so the script gets nil and a message and no partial text.
    if (!EVP_CipherFinal_ex(ctx, out.data() + written, &last)) return PushFailure(L, "cipher final failed");
    lua_pushlstring(L, reinterpret_cast<const char*>(out.data()), written + last);
    return 1;
}

// cipher.cipher(alg, encrypt, input, key [, iv [, pad]])
int CipherCipher(lua_State* L)
{
    // The key is argument 4 here, so NewCipherContext reads the iv from 5 and the padding flag
    // from 6, while argument 3 stays the input.
    Owned<EVP_CIPHER_CTX> ctx = NewCipherContext(L, CheckCipherAlgorithm(L, 1), lua_toboolean(L, 2), 4);
    return PushCipherResult(L, ctx.get(), 3);
}

// cipher.encrypt and cipher.decrypt, with arguments (alg, input, key [, iv [, pad]]). The
// direction is fixed by the template parameter, so the key moves forward to index 3 compared with
// CipherCipher.
template <bool Encrypt>
int CipherOneShot(lua_State* L)
{
    Owned<EVP_CIPHER_CTX> ctx = NewCipherContext(L, CheckCipherAlgorithm(L, 1), Encrypt, 3);
    return PushCipherResult(L, ctx.get(), 2);
}

// Takes the context by value, so the caller's ownership ends here and passes to the box.
void PushCipherContext(lua_State* L, Owned<EVP_CIPHER_CTX> ctx)
{
    NewBox(L, kCipherContextType, ctx.release());
}

// cipher.new(alg, encrypt, key [, iv [, pad]])
int CipherNew(lua_State* L)
{
    PushCipherContext(L, NewCipherContext(L, CheckCipherAlgorithm(L, 1), lua_toboolean(L, 2), 3));
    return 1;
}

// cipher.encrypt_new and cipher.decrypt_new, with arguments (alg, key [, iv [, pad]]): like
// CipherNew, but without the direction argument, so the key is at index 2.
template <bool Encrypt>
int CipherNewDirection(lua_State* L)
{
    PushCipherContext(L, NewCipherContext(L, CheckCipherAlgorithm(L, 1), Encrypt, 2));
    return 1;
}

// Lengths are in bytes: AES-128-CBC gives 16 for the block, the key and the iv. A script can use
// key_length and iv_length to supply strings that NewCipherContext neither fills nor cuts.
int CipherInfo(lua_State* L)
{
    const EVP_CIPHER* cipher = Check<const EVP_CIPHER>(L, 1, kCipherType);
    lua_createtable(L, 0, 4);
    lua_pushstring(L, EVP_CIPHER_get0_name(cipher));
    lua_setfield(L, -2, "name");
    lua_pushinteger(L, EVP_CIPHER_get_block_size(cipher));
    lua_setfield(L, -2, "block_size");
    lua_pushinteger(L, EVP_CIPHER_get_key_length(cipher));
    lua_setfield(L, -2, "key_length");
    lua_pushinteger(L, EVP_CIPHER_get_iv_length(cipher));
    lua_setfield(L, -2, "iv_length");
    return 1;
}

int CipherToString(lua_State* L)
{
    lua_pushfstring(L, "openssl.evp_cipher: %s", EVP_CIPHER_get0_name(Check<const EVP_CIPHER>(L, 1, kCipherType)));
    return 1;
}

// Returns the output that is ready now, which can be shorter than the input or empty, because a
// block cipher keeps an incomplete block for later. With AES-CBC encryption, a first call with 10
// bytes returns "", and a second with 10 more returns 16 bytes and keeps 4. The script has to join
// the pieces in order.
int CipherContextUpdate(lua_State* L)
{
    EVP_CIPHER_CTX* ctx = Check<EVP_CIPHER_CTX>(L, 1, kCipherContextType);
    size_t size = 0;
    const char* input = luaL_checklstring(L, 2, &size);
    // Bytes held back from earlier calls can come out together with this input, hence the extra
    // block of room.
    std::vector<unsigned char> out(size + EVP_MAX_BLOCK_LENGTH);
    int written = 0;
    if (!EVP_CipherUpdate(ctx, out.data(), &written, reinterpret_cast<const unsigned char*>(input), (int)size)) {
        return PushFailure(L, "cipher update failed");
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(out.data()), written);
    return 1;
}

// Returns the last piece, to be put after the output of the update calls. A failure gives nil and
// a message instead of an error, since wrong keys or damaged input are ordinary outcomes when
// decrypting. Unlike the digest and hmac contexts, this one is not started over, so each message
// takes a new context.
int CipherContextFinal(lua_State* L)
{
    EVP_CIPHER_CTX* ctx = Check<EVP_CIPHER_CTX>(L, 1, kCipherContextType);
    unsigned char out[EVP_MAX_BLOCK_LENGTH];
    int written = 0;
    if (!EVP_CipherFinal_ex(ctx, out, &written)) return PushFailure(L, "cipher final failed");
    lua_pushlstring(L, reinterpret_cast<const char*>(out), written);
    return 1;
}


// --- bn ----------------------------------------------------------------------

BIGNUM* PushNewBignum(lua_State* L)
{
    Owned<BIGNUM> n(BN_new());
    if (!n) RaiseOpenSSLError(L, "out of memory");
    BIGNUM* raw = n.get();
    // The number, still zero, is boxed before the caller fills it in, so a later error leaves it
    // to the garbage collector. The returned raw pointer is valid as long as the box stays on the
    // stack or is referenced elsewhere.
    NewBox(L, kBignumType, n.release());
    return raw;
}

// The number at index as a bignum: a bn, a Lua number (integral) or a decimal
// string ("0x" for hex).
const BIGNUM* ToBignum(lua_State* L, int index)
{
    // This is the script's own object and not a copy, which is why the result is const and the
    // operations below write to a new bignum.
    if (lua_isuserdata(L, index)) return Check<BIGNUM>(L, index, kBignumType);
    // A relative index would point to another slot once the new bignum is pushed, so it is made
    // absolute first: with 3 values on the stack, -1 becomes 3.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    BIGNUM* n = nullptr;
    if (lua_type(L, index) == LUA_TNUMBER) {
        const lua_Number value = lua_tonumber(L, index);
        // Converting to long long and back drops a fraction, so 3.5 turns into 3, differs from the
        // original and is refused.
        if (value != (lua_Number)(long long)value) luaL_argerror(L, index, "not an integer");
        char text[32];
        snprintf(text, sizeof(text), "%lld", (long long)value);
        n = PushNewBignum(L);
        // As n already points to a bignum, BN_dec2bn writes into that one instead of allocating,
        // so the pointer in the box remains right.
        BN_dec2bn(&n, text);
    } else {
        const char* text = luaL_checkstring(L, index);
        n = PushNewBignum(L);
        // The sign is taken off before the prefix test, which lets "-0x10" be read as hex and
        // become -16; it is put back once the digits have been parsed.
        const bool negative = text[0] == '-';
        const char* digits = text + (negative ? 1 : 0);
        int used = 0;
        if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            used = BN_hex2bn(&n, digits + 2) + 2;
        } else {
            used = BN_dec2bn(&n, digits);
        }
        // The parsers return how many characters they used, and the whole string has to be used.
        // "0x1F" gives 2 + 2 = 4 and ends there, while "12a" stops at 2, where the "a" is, and is
        // refused.
        if (used == 0 || digits[used] != '\0') luaL_argerror(L, index, "not a number");
        BN_set_negative(n, negative);
    }
    // Puts the new bignum in the argument's own slot. That keeps it reachable while the caller
    // uses the raw pointer, and leaves the other arguments at their indexes.
    lua_replace(L, index);
    return n;
}

// Makes a bignum from any form ToBignum takes. The copy means that passing a bn yields a separate
// object and not the same one.
int BnNumber(lua_State* L)
{
    const BIGNUM* n = ToBignum(L, 1);
    BIGNUM* copy = PushNewBignum(L);
    BN_copy(copy, n);
    return 1;
}

// Decimal text; serves as bn.text, as the method text and as __tostring.
int BnText(lua_State* L)
{
    Owned<char> text(BN_bn2dec(ToBignum(L, 1)));
    lua_pushstring(L, text.get());
    return 1;
}

// Upper-case hex without a prefix, two digits for each byte: 10 gives "0A" and 255 gives "FF". To
// read it back, a script has to put "0x" in front, since ToBignum otherwise takes the text as
// decimal.
int BnToHex(lua_State* L)
{
    Owned<char> text(BN_bn2hex(ToBignum(L, 1)));
    lua_pushstring(L, text.get());
    return 1;
}

// Goes through decimal text to a double, so whole numbers beyond 2^53 can lose their last digits:
// 2^53 + 1 comes back as 2^53.
int BnToNumber(lua_State* L)
{
    Owned<char> text(BN_bn2dec(ToBignum(L, 1)));
    lua_pushnumber(L, strtod(text.get(), nullptr));
    return 1;
}

enum class BnOp { Add, Sub, Mul, Div, Mod, Pow, Gcd };

// One body for all two-operand operations, used as module functions, methods and metamethods. Both
// operands go through ToBignum, so n + 1 and 1 + n work alike. The operands stay in slots 1 and 2
// while the result is pushed above them, and an error raised midway leaves the result to the
// collector and the BN_CTX to its owner.
template <BnOp Op>
int BnArithmetic(lua_State* L)
{
    const BIGNUM* a = ToBignum(L, 1);
    const BIGNUM* b = ToBignum(L, 2);
    Owned<BN_CTX> ctx(BN_CTX_new());
    BIGNUM* r = PushNewBignum(L);
    int ok = 0;
    if ((Op == BnOp::Div || Op == BnOp::Mod) && BN_is_zero(b)) luaL_error(L, "division by zero");
    // The result has to be an integer, and a power such as 2^-1 is not one.
    if (Op == BnOp::Pow && BN_is_negative(b)) luaL_error(L, "negative exponent");
    switch (Op) {
    case BnOp::Add: ok = BN_add(r, a, b); break;
    case BnOp::Sub: ok = BN_sub(r, a, b); break;
    case BnOp::Mul: ok = BN_mul(r, a, b, ctx.get()); break;
    // Division cuts towards zero, while the mod below gives a result that is not negative: for a =
    // -7 and b = 2, div gives -3 and mod gives 1.
    case BnOp::Div: ok = BN_div(r, nullptr, a, b, ctx.get()); break;
    case BnOp::Mod: ok = BN_nnmod(r, a, b, ctx.get()); break;
    case BnOp::Pow: ok = BN_exp(r, a, b, ctx.get()); break;
    case BnOp::Gcd: ok = BN_gcd(r, a, b, ctx.get()); break;
    }
    if (!ok) RaiseOpenSSLError(L, "bn operation failed");
    return 1;
}

// Computes a^p mod m without building the full power, so it copes with exponents for which pow
// followed by mod would need far too much memory. For example, 3^4 mod 5 is 81 mod 5 = 1.
int BnPowMod(lua_State* L)
{
    const BIGNUM* a = ToBignum(L, 1);
    const BIGNUM* p = ToBignum(L, 2);
    const BIGNUM* m = ToBignum(L, 3);
    if (BN_is_zero(m)) luaL_error(L, "division by zero");
    Owned<BN_CTX> ctx(BN_CTX_new());
    BIGNUM* r = PushNewBignum(L);
    if (!BN_mod_exp(r, a, p, m, ctx.get())) RaiseOpenSSLError(L, "bn operation failed");
    return 1;
}

// Works on a copy, so the operand keeps its sign. BN_set_negative leaves zero without a sign, so
// negating 0 gives plain 0.
int BnNegate(lua_State* L)
{
    const BIGNUM* a = ToBignum(L, 1);
    BIGNUM* r = PushNewBignum(L);
    BN_copy(r, a);
    BN_set_negative(r, !BN_is_negative(a));
    return 1;
}

// Gives -1, 0 or 1, with signs taken into account. It converts its arguments, so it also compares
// a bn with a Lua number or string.
int BnCompare(lua_State* L)
{
    lua_pushinteger(L, BN_cmp(ToBignum(L, 1), ToBignum(L, 2)));
    return 1;
}

// Lua 5.1 calls __eq only when both sides are userdata, so n == 5 is false without getting here;
// n:compare(5) == 0 is the way to test that.
int BnEqual(lua_State* L)
{
    lua_pushboolean(L, BN_cmp(ToBignum(L, 1), ToBignum(L, 2)) == 0);
    return 1;
}

int BnLess(lua_State* L)
{
    lua_pushboolean(L, BN_cmp(ToBignum(L, 1), ToBignum(L, 2)) < 0);
    return 1;
}

int BnLessEqual(lua_State* L)
{
    lua_pushboolean(L, BN_cmp(ToBignum(L, 1), ToBignum(L, 2)) <= 0);
    return 1;
}

// The test is probabilistic: a true answer means prime with overwhelming likelihood. OpenSSL
// returns 1 for prime, 0 for composite and -1 for an error, and only the last one raises.
int BnIsPrime(lua_State* L)
{
    Owned<BN_CTX> ctx(BN_CTX_new());
    const int result = BN_check_prime(ToBignum(L, 1), ctx.get(), nullptr);
    if (result < 0) RaiseOpenSSLError(L, "bn operation failed");
    lua_pushboolean(L, result == 1);
    return 1;
}

int BnRandom(lua_State* L)
{
    const int bits = (int)luaL_checkinteger(L, 1);
    // The lower bound rules out zero and negative counts; the upper one limits how much memory and
    // random data a single call can ask for.
    luaL_argcheck(L, bits > 0 && bits <= 65536, 1, "bits out of range");
    BIGNUM* r = PushNewBignum(L);
    // TOP_ANY leaves the highest bits free, so the number may be shorter than asked: 8 bits gives
    // a value from 0 to 255 and not only from 128 up.
    if (!BN_rand(r, bits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY)) RaiseOpenSSLError(L, "bn random failed");
    return 1;
}


// --- pkey --------------------------------------------------------------------

EVP_PKEY* CheckKey(lua_State* L, int index) { return Check<EVP_PKEY>(L, index, kKeyType); }

// Takes over the caller's reference; the box's __gc gives it up again.
void PushKey(lua_State* L, Owned<EVP_PKEY> key) { NewBox(L, kKeyType, key.release()); }

// pkey.new(["rsa" [, bits]]) or pkey.new("ec" [, curve]).
int KeyNew(lua_State* L)
{
    const char* type = luaL_optstring(L, 1, "rsa");
    EVP_PKEY* key = nullptr;
    if (std::strcmp(type, "rsa") == 0) {
        // A negative count becomes a very large unsigned value and so fails the upper bound in the
        // next line.
        const unsigned bits = (unsigned)luaL_optinteger(L, 2, 2048);
        luaL_argcheck(L, bits >= 512 && bits <= 16384, 2, "bits out of range");
        key = EVP_RSA_gen(bits);
    } else if (std::strcmp(type, "ec") == 0) {
        key = EVP_EC_gen(luaL_optstring(L, 2, "prime256v1"));
    } else {
        return luaL_argerror(L, 1, lua_pushfstring(L, "unknown key type '%s'", type));
    }
    // Also reached for a curve name that OpenSSL does not know, since EVP_EC_gen then returns
    // null.
    if (!key) RaiseOpenSSLError(L, "key generation failed");
    PushKey(L, Owned<EVP_PKEY>(key));
    return 1;
}

// pkey.read(data [, private]): a PEM or DER key; nil and a message when it
// does not parse.
int KeyRead(lua_State* L)
{
    size_t size = 0;
    const char* data = luaL_checklstring(L, 1, &size);
    const bool wantPrivate = lua_toboolean(L, 2);
    // The BIO reads straight from the Lua string without copying it; the string stays at index 1
    // for the whole call, so the memory remains valid.
    Owned<BIO> bio(BIO_new_mem_buf(data, (int)size));
    EVP_PKEY* key = nullptr;
    if (wantPrivate) {
        // With no callback, OpenSSL takes the last argument as the passphrase instead of asking
        // for one on the terminal.
        key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>(""));
        if (!key) {
            // The PEM reader has consumed the data while looking for its header line, so the BIO
            // is rewound before the same bytes are tried as DER.
            BIO_reset(bio.get());
            key = d2i_PrivateKey_bio(bio.get(), nullptr);
        }
    } else {
        key = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
        if (!key) {
            BIO_reset(bio.get());
            key = d2i_PUBKEY_bio(bio.get(), nullptr);
        }
    }
    if (!key) return PushFailure(L, "not a key");
    // A key read as DER leaves the failed PEM attempt in the error queue; it is dropped so that it
    // is not reported with some later failure.
    ERR_clear_error();
    PushKey(L, Owned<EVP_PKEY>(key));
    return 1;
}

bool IsPrivate(EVP_PKEY* key)
{
    // A private key has a private component to export.
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    // The written bytes are thrown away with the BIO, as only success counts. Failure is a normal
    // answer for a public key, so the queued error is cleared as well.
    const bool ok = i2d_PrivateKey_bio(bio.get(), key) == 1;
    ERR_clear_error();
    return ok;
}

// key:export([pem = true [, private = is private]])
int KeyExport(lua_State* L)
{
    EVP_PKEY* key = CheckKey(L, 1);
    const bool pem = lua_isnoneornil(L, 2) || lua_toboolean(L, 2);
    // With no third argument the key is exported as what it is: a private key whole, a public key
    // as public. An explicit false gives only the public part of a private key.
    const bool exportPrivate = lua_isnoneornil(L, 3) ? IsPrivate(key) : lua_toboolean(L, 3);
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    int ok = 0;
    if (exportPrivate) {
        // The null cipher and passphrase arguments mean that the private key's PEM text is not
        // encrypted.
        ok = pem ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                 : i2d_PrivateKey_bio(bio.get(), key);
    } else {
        ok = pem ? PEM_write_bio_PUBKEY(bio.get(), key) : i2d_PUBKEY_bio(bio.get(), key);
    }
    if (!ok) return PushFailure(L, "key export failed");
    PushMemory(L, bio.get());
    return 1;
}

int KeyIsPrivate(lua_State* L)
{
    lua_pushboolean(L, IsPrivate(CheckKey(L, 1)));
    return 1;
}

// Writes the public part as PEM and reads it back. The new object thus holds no private component
// and is independent of the original key.
int KeyGetPublic(lua_State* L)
{
    EVP_PKEY* key = CheckKey(L, 1);
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_PUBKEY(bio.get(), key)) RaiseOpenSSLError(L, "key export failed");
    EVP_PKEY* pub = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    if (!pub) RaiseOpenSSLError(L, "key export failed");
    PushKey(L, Owned<EVP_PKEY>(pub));
    return 1;
}

// For a 2048-bit RSA key this gives type "rsa", bits 2048 and size 256, where size is the largest
// signature in bytes. Types other than RSA and EC go by OpenSSL's short name.
int KeyParse(lua_State* L)
{
    EVP_PKEY* key = CheckKey(L, 1);
    lua_createtable(L, 0, 3);
    const int id = EVP_PKEY_get_base_id(key);
    lua_pushstring(L, id == EVP_PKEY_RSA ? "rsa" : id == EVP_PKEY_EC ? "ec" : OBJ_nid2sn(id));
    lua_setfield(L, -2, "type");
    lua_pushinteger(L, EVP_PKEY_get_bits(key));
    lua_setfield(L, -2, "bits");
    lua_pushinteger(L, EVP_PKEY_get_size(key));
    lua_setfield(L, -2, "size");
    return 1;
}

// key:sign(data [, digest = "sha256"]) -> signature
int KeySign(lua_State* L)
{
    EVP_PKEY* key = CheckKey(L, 1);
    size_t size = 0;
    const char* data = luaL_checklstring(L, 2, &size);
    const EVP_MD* md = lua_isnoneornil(L, 3) ? EVP_sha256() : CheckDigestAlgorithm(L, 3);
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    size_t signatureSize = 0;
    // EVP_DigestSign is called twice: with a null buffer it only reports the largest size the
    // signature can have, and the call further down does the signing.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &signatureSize, reinterpret_cast<const unsigned char*>(data), size) != 1) {
        return PushFailure(L, "signing failed");
    }
    std::vector<unsigned char> signature(signatureSize);
    if (EVP_DigestSign(ctx.get(), signature.data(), &signatureSize, reinterpret_cast<const unsigned char*>(data), size) != 1) {
        return PushFailure(L, "signing failed");
    }
    // The second call has set signatureSize to the length really written. ECDSA signatures vary in
    // length and can be shorter than the maximum, so the vector's own size would add stray bytes.
    lua_pushlstring(L, reinterpret_cast<const char*>(signature.data()), signatureSize);
    return 1;
}

// key:verify(data, signature [, digest = "sha256"]) -> boolean
int KeyVerify(lua_State* L)
{
    EVP_PKEY* key = CheckKey(L, 1);
    size_t size = 0, signatureSize = 0;
    const char* data = luaL_checklstring(L, 2, &size);
    const char* signature = luaL_checklstring(L, 3, &signatureSize);
    const EVP_MD* md = lua_isnoneornil(L, 4) ? EVP_sha256() : CheckDigestAlgorithm(L, 4);
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    // A failed set-up, such as a digest the key cannot be used with, gives nil and a message,
    // while a signature that does not match gives plain false.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key) != 1) return PushFailure(L, "verification failed");
    const int result = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature), signatureSize,
                                        reinterpret_cast<const unsigned char*>(data), size);
    ERR_clear_error();
    // EVP_DigestVerify returns 1 for a match, 0 for a mismatch and possibly a negative value for a
    // malformed signature. Comparing with 1 is essential, because a negative value would count as
    // true.
    lua_pushboolean(L, result == 1);
    return 1;
}


// --- x509 --------------------------------------------------------------------

X509* CheckCertificate(lua_State* L, int index) { return Check<X509>(L, index, kCertificateType); }

// x509.read(data): a PEM or DER certificate; nil and a message when it does not parse.
int CertificateRead(lua_State* L)
{
    size_t size = 0;
    const char* data = luaL_checklstring(L, 1, &size);
    Owned<BIO> bio(BIO_new_mem_buf(data, (int)size));
    X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    // The same two attempts as in KeyRead: PEM first, then the rewound bytes as DER.
    if (!certificate) {
        BIO_reset(bio.get());
        certificate = d2i_X509_bio(bio.get(), nullptr);
    }
    if (!certificate) return PushFailure(L, "not a certificate");
    ERR_clear_error();
    NewBox(L, kCertificateType, certificate);
    return 1;
}

// The RFC 2253 form is a single line that starts with the last component of the name, for example
// "CN=a,O=b" for a name stored as O and then CN.
void PushName(lua_State* L, const X509_NAME* name)
{
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253);
    PushMemory(L, bio.get());
}

// Gives readable text with the month's name and not a number, so two results cannot be ordered by
// comparing the strings.
void PushTime(lua_State* L, const ASN1_TIME* time)
{
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    ASN1_TIME_print(bio.get(), time);
    PushMemory(L, bio.get());
}

int CertificateSubject(lua_State* L)
{
    // The name is a pointer into the certificate and is not freed here; the certificate at index 1
    // keeps it alive while it is printed. The issuer, serial and time getters below borrow in the
    // same way.
    PushName(L, X509_get_subject_name(CheckCertificate(L, 1)));
    return 1;
}

int CertificateIssuer(lua_State* L)
{
    PushName(L, X509_get_issuer_name(CheckCertificate(L, 1)));
    return 1;
}

int CertificateSerial(lua_State* L)
{
    // The conversion allocates a new bignum, unlike the borrowed serial number it reads, so it
    // needs an owner. Its null result is passed on to hex, and one test below covers both steps.
    Owned<BIGNUM> serial(ASN1_INTEGER_to_BN(X509_get0_serialNumber(CheckCertificate(L, 1)), nullptr));
    Owned<char> hex(serial ? BN_bn2hex(serial.get()) : nullptr);
    if (!hex) RaiseOpenSSLError(L, "bad serial number");
    lua_pushstring(L, hex.get());
    return 1;
}

int CertificateNotBefore(lua_State* L)
{
    PushTime(L, X509_get0_notBefore(CheckCertificate(L, 1)));
    return 1;
}

int CertificateNotAfter(lua_State* L)
{
    PushTime(L, X509_get0_notAfter(CheckCertificate(L, 1)));
    return 1;
}

int CertificatePublicKey(lua_State* L)
{
    // X509_get_pubkey returns a reference of its own, so the key object stays usable after the
    // certificate has been collected.
    EVP_PKEY* key = X509_get_pubkey(CheckCertificate(L, 1));
    if (!key) RaiseOpenSSLError(L, "no public key");
    PushKey(L, Owned<EVP_PKEY>(key));
    return 1;
}

// cert:export([pem = true])
int CertificateExport(lua_State* L)
{
    X509* certificate = CheckCertificate(L, 1);
    const bool pem = lua_isnoneornil(L, 2) || lua_toboolean(L, 2);
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    if (!(pem ? PEM_write_bio_X509(bio.get(), certificate) : i2d_X509_bio(bio.get(), certificate))) {
        return PushFailure(L, "certificate export failed");
    }
    PushMemory(L, bio.get());
    return 1;
}

// cert:check_host(name): true when the certificate is for the host name, or
// for the address when name is an IP address.
int CertificateCheckHost(lua_State* L)
{
    X509* certificate = CheckCertificate(L, 1);
    size_t size = 0;
    const char* name = luaL_checklstring(L, 2, &size);
    unsigned char address[16];
    int result = 0;
    // Only the yes-or-no answer of the parsing is used, to tell an address from a host name; the
    // buffer is 16 bytes because an IPv6 address needs that many.
    if (inet_pton(AF_INET, name, address) == 1 || inet_pton(AF_INET6, name, address) == 1) {
        result = X509_check_ip_asc(certificate, name, 0);
    } else {
        // The flag accepts a wildcard only as a whole label: "*" in front of a domain can match,
        // while "www*" cannot.
        result = X509_check_host(certificate, name, size, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr);
    }
    ERR_clear_error();
    // Both checks return 1 for a match, 0 for none and a negative value for an error, so an error
    // also counts as no match.
    lua_pushboolean(L, result == 1);
    return 1;
}

int CertificateParse(lua_State* L)
{
    X509* certificate = CheckCertificate(L, 1);
    lua_createtable(L, 0, 6);
    // The getters are called as plain C++ functions. They read the certificate from index 1 and
    // push one value above the table, which lua_setfield then stores and pops.
    CertificateSubject(L);
    lua_setfield(L, -2, "subject");
    CertificateIssuer(L);
    lua_setfield(L, -2, "issuer");
    CertificateSerial(L);
    lua_setfield(L, -2, "serialNumber");
    CertificateNotBefore(L);
    lua_setfield(L, -2, "notBefore");
    CertificateNotAfter(L);
    lua_setfield(L, -2, "notAfter");
    // The stored version counts from zero, so an X.509 v3 certificate holds 2 and is reported as
    // 3.
    lua_pushinteger(L, X509_get_version(certificate) + 1);
    lua_setfield(L, -2, "version");
    return 1;
}


// --- module functions --------------------------------------------------------

// openssl.hex(data [, encode = true])
int Hex(lua_State* L)
{
    size_t size = 0;
    const char* data = luaL_checklstring(L, 1, &size);
    if (lua_isnoneornil(L, 2) || lua_toboolean(L, 2)) {
        PushBytes(L, reinterpret_cast<const unsigned char*>(data), size, false);
        return 1;
    }
    // Decoding needs two digits for each byte, so an odd length is refused before the loop reads
    // data[i + 1].
    if (size % 2) return luaL_argerror(L, 1, "odd number of hex digits");
    std::string out(size / 2, '\0');
    for (size_t i = 0; i < size; i += 2) {
        // Upper and lower case are both accepted, and other characters, spaces included, give a
        // negative value. "4a" yields 4 and 10, so the byte is 4 * 16 + 10 = 74.
        const int hi = OPENSSL_hexchar2int((unsigned char)data[i]);
        const int lo = OPENSSL_hexchar2int((unsigned char)data[i + 1]);
        if (hi < 0 || lo < 0) return luaL_argerror(L, 1, "not a hex digit");
        out[i / 2] = (char)(hi * 16 + lo);
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// openssl.base64(data [, encode = true [, nonewline = true]])
int Base64(lua_State* L)
{
    size_t size = 0;
    const char* data = luaL_checklstring(L, 1, &size);
    const bool encode = lua_isnoneornil(L, 2) || lua_toboolean(L, 2);
    const bool noNewline = lua_isnoneornil(L, 3) || lua_toboolean(L, 3);
    Owned<BIO> b64(BIO_new(BIO_f_base64()));
    Owned<BIO> mem(encode ? BIO_new(BIO_s_mem()) : BIO_new_mem_buf(data, (int)size));
    if (!b64 || !mem) RaiseOpenSSLError(L, "out of memory");
    // The flag makes the filter write, or expect, a single line. When decoding, data that contains
    // a newline is read in line mode even if nonewline was left at its default.
    if (noNewline && (encode || !std::memchr(data, '\n', size))) BIO_set_flags(b64.get(), BIO_FLAGS_BASE64_NO_NL);
    BIO* chain = BIO_push(b64.get(), mem.get());
    if (encode) {
        // The filter holds back an incomplete group of three bytes; the flush writes it with its
        // "=" padding, and without it the end of the data would be missing.
        if ((size && BIO_write(chain, data, (int)size) != (int)size) || BIO_flush(chain) != 1) {
            BIO_pop(b64.get());
            RaiseOpenSSLError(L, "base64 failed");
        }
        PushMemory(L, mem.get());
    } else {
        // Four characters decode to at most three bytes, so the input's size is room enough.
        std::string out(size, '\0');
        int n = BIO_read(chain, out.data(), (int)size);
        // A failed read gives an empty string and does not raise an error.
        if (n < 0) n = 0;
        lua_pushlstring(L, out.data(), n);
    }
    // Separates the two BIOs again before their owners free them one by one.
    BIO_pop(b64.get());
    return 1;
}

// openssl.random(count [, strong])
int Random(lua_State* L)
{
    const lua_Integer count = luaL_checkinteger(L, 1);
    // The limit is 2^24 = 16777216 bytes for one call, which also keeps the count within the int
    // that OpenSSL takes.
    luaL_argcheck(L, count >= 0 && count <= 1 << 24, 1, "count out of range");
    std::string out((size_t)count, '\0');
    const bool strong = lua_toboolean(L, 2);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(out.data());
    // The strong form draws from OpenSSL's separate generator for private values. Anything but 1
    // means the bytes must not be used, so nothing is returned.
    if ((strong ? RAND_priv_bytes(bytes, (int)count) : RAND_bytes(bytes, (int)count)) != 1) {
        RaiseOpenSSLError(L, "random failed");
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// openssl.version([numbers]): this module's, Lua's and OpenSSL's versions.
int Version(lua_State* L)
{
    if (lua_toboolean(L, 1)) {
        lua_pushinteger(L, 0x000006);
        lua_pushinteger(L, 0x501);
        // Pushed as a double, which holds this value exactly, whereas lua_Integer may be only 32
        // bits wide and signed.
        lua_pushnumber(L, (lua_Number)OpenSSL_version_num());
    } else {
        lua_pushstring(L, kVersion);
        lua_pushstring(L, LUA_VERSION);
        lua_pushstring(L, OpenSSL_version(OPENSSL_VERSION));
    }
    return 3;
}

// openssl.error([clear]): the oldest queued error's code and text, or nothing.
int Error(lua_State* L)
{
    // Takes the entry off the queue, so repeated calls walk from the oldest to the newest; a true
    // argument drops the remaining ones as well.
    const unsigned long code = ERR_get_error();
    if (lua_toboolean(L, 1)) ERR_clear_error();
    if (!code) return 0;
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    lua_pushnumber(L, (lua_Number)code);
    lua_pushstring(L, text);
    return 2;
}

// Creates the metatable for type and pops it again, as the registry keeps it. Methods go into a
// table of their own under __index, so obj.__gc and the like are not found as methods. If the type
// already exists, luaL_newmetatable pushes the existing table and the fields are simply set again,
// which makes a second run harmless.
void NewClass(lua_State* L, const char* type, const luaL_Reg* methods, const luaL_Reg* meta)
{
    luaL_newmetatable(L, type);
    if (meta) luaL_register(L, nullptr, meta);
    lua_newtable(L);
    luaL_register(L, nullptr, methods);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, type);
    lua_setfield(L, -2, "__name");
    lua_pop(L, 1);
}

// Must run in a Lua state before anything is boxed there. Both luaopen_bn and
// luaopen_plugin_openssl call it, so either can be opened alone.
void RegisterClasses(lua_State* L)
{
    // The module functions whose argument 1 is the algorithm double as the
    // algorithm objects' methods (md:digest(data), cipher:encrypt(input, key)).
    static const luaL_Reg kMD[] = {{"new", DigestNew}, {"digest", DigestDigest}, {"info", MDInfo}, {nullptr, nullptr}};
    // There is no __gc because the boxed algorithm belongs to OpenSSL; adding one would free
    // shared data. The same holds for the cipher class below.
    static const luaL_Reg kMDMeta[] = {{"__tostring", MDToString}, {nullptr, nullptr}};
    NewClass(L, kDigestType, kMD, kMDMeta);

    static const luaL_Reg kMDContext[] = {{"update", DigestContextUpdate}, {"final", DigestContextFinal},
                                          {"reset", DigestContextReset},   {"clone", DigestContextClone},
                                          {nullptr, nullptr}};
    static const luaL_Reg kMDContextMeta[] = {{"__gc", Collect<EVP_MD_CTX, kDigestContextType>}, {nullptr, nullptr}};
    NewClass(L, kDigestContextType, kMDContext, kMDContextMeta);

    static const luaL_Reg kHMAC[] = {{"update", HMACUpdate}, {"final", HMACFinal}, {"reset", HMACReset}, {nullptr, nullptr}};
    static const luaL_Reg kHMACMeta[] = {{"__gc", Collect<EVP_MAC_CTX, kHMACContextType>}, {nullptr, nullptr}};
    NewClass(L, kHMACContextType, kHMAC, kHMACMeta);

    static const luaL_Reg kCipher[] = {{"info", CipherInfo},
                                       {"new", CipherNew},
                                       {"encrypt", CipherOneShot<true>},
                                       {"decrypt", CipherOneShot<false>},
                                       {"encrypt_new", CipherNewDirection<true>},
                                       {"decrypt_new", CipherNewDirection<false>},
                                       {nullptr, nullptr}};
    static const luaL_Reg kCipherMeta[] = {{"__tostring", CipherToString}, {nullptr, nullptr}};
    NewClass(L, kCipherType, kCipher, kCipherMeta);

    static const luaL_Reg kCipherContext[] = {{"update", CipherContextUpdate}, {"final", CipherContextFinal}, {nullptr, nullptr}};
    static const luaL_Reg kCipherContextMeta[] = {{"__gc", Collect<EVP_CIPHER_CTX, kCipherContextType>}, {nullptr, nullptr}};
    NewClass(L, kCipherContextType, kCipherContext, kCipherContextMeta);

    static const luaL_Reg kBignum[] = {{"add", BnArithmetic<BnOp::Add>}, {"sub", BnArithmetic<BnOp::Sub>},
                                       {"mul", BnArithmetic<BnOp::Mul>}, {"div", BnArithmetic<BnOp::Div>},
                                       {"mod", BnArithmetic<BnOp::Mod>}, {"pow", BnArithmetic<BnOp::Pow>},
                                       {"gcd", BnArithmetic<BnOp::Gcd>}, {"powmod", BnPowMod},
                                       {"neg", BnNegate},                {"compare", BnCompare},
                                       {"isprime", BnIsPrime},           {"text", BnText},
                                       {"tohex", BnToHex},               {"tonumber", BnToNumber},
                                       {nullptr, nullptr}};
    // Lua 5.1 uses the arithmetic entries when either operand is a bn, but the order comparisons
    // only when both are: n < 5 raises an error in Lua itself, before BnLess is reached.
    static const luaL_Reg kBignumMeta[] = {{"__add", BnArithmetic<BnOp::Add>}, {"__sub", BnArithmetic<BnOp::Sub>},
                                           {"__mul", BnArithmetic<BnOp::Mul>}, {"__div", BnArithmetic<BnOp::Div>},
                                           {"__mod", BnArithmetic<BnOp::Mod>}, {"__pow", BnArithmetic<BnOp::Pow>},
                                           {"__unm", BnNegate},                {"__eq", BnEqual},
                                           {"__lt", BnLess},                   {"__le", BnLessEqual},
                                           {"__tostring", BnText},             {"__gc", Collect<BIGNUM, kBignumType>},
                                           {nullptr, nullptr}};
    NewClass(L, kBignumType, kBignum, kBignumMeta);

    static const luaL_Reg kKey[] = {{"export", KeyExport}, {"is_private", KeyIsPrivate}, {"get_public", KeyGetPublic},
                                    {"parse", KeyParse},   {"sign", KeySign},            {"verify", KeyVerify},
                                    {nullptr, nullptr}};
    static const luaL_Reg kKeyMeta[] = {{"__gc", Collect<EVP_PKEY, kKeyType>}, {nullptr, nullptr}};
    NewClass(L, kKeyType, kKey, kKeyMeta);

    static const luaL_Reg kCertificate[] = {{"subject", CertificateSubject},     {"issuer", CertificateIssuer},
                                            {"serial", CertificateSerial},       {"notbefore", CertificateNotBefore},
                                            {"notafter", CertificateNotAfter},   {"pubkey", CertificatePublicKey},
                                            {"export", CertificateExport},       {"check_host", CertificateCheckHost},
                                            {"parse", CertificateParse},         {nullptr, nullptr}};
    static const luaL_Reg kCertificateMeta[] = {{"__gc", Collect<X509, kCertificateType>}, {nullptr, nullptr}};
    NewClass(L, kCertificateType, kCertificate, kCertificateMeta);
}

// Sets t[name] to a new table of functions (t at the top).
void SetSubmodule(lua_State* L, const char* name, const luaL_Reg* functions)
{
    lua_newtable(L);
    luaL_register(L, nullptr, functions);
    lua_setfield(L, -2, name);
}

// package.loaded[name] = the value the opener returns.
void OpenAsLoaded(lua_State* L, const char* name, lua_CFunction opener)
{
    // Calls the opener with the module's name as its argument, as require does, but at once. A
    // later require then finds the value in package.loaded and does not search.
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    // The stack holds the opener's value, package and loaded, so the value is at -3; after
    // lua_setfield has popped the copy, all three are removed.
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, name);
    lua_pop(L, 3);
}

// Unlike OpenAsLoaded this does not run the opener; require does so when a script first asks for
// name.
void SetPreload(lua_State* L, const char* name, lua_CFunction opener)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, opener);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

} // namespace

extern "C" int luaopen_bn(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {{"number", BnNumber},   {"text", BnText},     {"tohex", BnToHex},
                                          {"tonumber", BnToNumber}, {"random", BnRandom}, {"compare", BnCompare},
                                          {"isprime", BnIsPrime}, {"powmod", BnPowMod},
                                          {"add", BnArithmetic<BnOp::Add>}, {"sub", BnArithmetic<BnOp::Sub>},
                                          {"mul", BnArithmetic<BnOp::Mul>}, {"div", BnArithmetic<BnOp::Div>},
                                          {"mod", BnArithmetic<BnOp::Mod>}, {"pow", BnArithmetic<BnOp::Pow>},
                                          {"gcd", BnArithmetic<BnOp::Gcd>}, {nullptr, nullptr}};
    // Registers the classes itself, so the module also works when opened without the rest of the
    // plug-in.
    RegisterClasses(L);
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    return 1;
}

extern "C" int luaopen_plugin_openssl(lua_State* L)
{
    // OpenSSL 3 initialises itself once per process; no configuration file is loaded.
    static const bool initialised = OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
    if (!initialised) RaiseOpenSSLError(L, "OpenSSL did not initialise");
    ERR_clear_error();

    RegisterClasses(L);
    static const luaL_Reg kFunctions[] = {{"hex", Hex},         {"base64", Base64}, {"random", Random},
                                          {"version", Version}, {"error", Error},   {nullptr, nullptr}};
    // Given a name, luaL_register also creates the global "openssl" and its package.loaded entry.
    // It leaves the table on the stack, where the submodules are added to it.
    luaL_register(L, "openssl", kFunctions);

    static const luaL_Reg kDigest[] = {{"list", DigestList}, {"get", DigestGet}, {"new", DigestNew},
                                       {"digest", DigestDigest}, {nullptr, nullptr}};
    SetSubmodule(L, "digest", kDigest);
    static const luaL_Reg kHMAC[] = {{"new", HMACNew}, {"hmac", HMACOneShot}, {"digest", HMACOneShot}, {nullptr, nullptr}};
    SetSubmodule(L, "hmac", kHMAC);
    static const luaL_Reg kCipher[] = {{"list", CipherList},
                                       {"get", CipherGet},
                                       {"new", CipherNew},
                                       {"cipher", CipherCipher},
                                       {"encrypt", CipherOneShot<true>},
                                       {"decrypt", CipherOneShot<false>},
                                       {"encrypt_new", CipherNewDirection<true>},
                                       {"decrypt_new", CipherNewDirection<false>},
                                       {nullptr, nullptr}};
    SetSubmodule(L, "cipher", kCipher);
    static const luaL_Reg kKey[] = {{"new", KeyNew}, {"read", KeyRead}, {nullptr, nullptr}};
    SetSubmodule(L, "pkey", kKey);
    static const luaL_Reg kCertificate[] = {{"read", CertificateRead}, {nullptr, nullptr}};
    SetSubmodule(L, "x509", kCertificate);
    // Called directly, luaopen_bn pushes its table above the openssl table, and the next line
    // stores it there as the field "bn".
    luaopen_bn(L);
    lua_setfield(L, -2, "bn");

    // LuaSec's native modules under the engine's names, and its Lua parts.
    OpenAsLoaded(L, "plugin_luasec_ssl.core", luaopen_ssl_core);
    OpenAsLoaded(L, "plugin_luasec_ssl.context", luaopen_ssl_context);
    OpenAsLoaded(L, "plugin_luasec_ssl.x509", luaopen_ssl_x509);
    OpenAsLoaded(L, "plugin_luasec_ssl.config", luaopen_ssl_config);
    SetPreload(L, "plugin_luasec_ssl", luaopen_plugin_luasec_ssl);
    SetPreload(L, "plugin_luasec_https", luaopen_plugin_luasec_https);
    return 1;
}

// Reached through the package.preload entry set above, so the embedded chunk is opened only when a
// script requires it.
extern "C" int luaopen_plugin_luasec_ssl(lua_State* L) { return Vex::OpenEmbeddedModule(L, Vex::luaload_plugin_luasec_ssl); }

extern "C" int luaopen_plugin_luasec_https(lua_State* L) { return Vex::OpenEmbeddedModule(L, Vex::luaload_plugin_luasec_https); }

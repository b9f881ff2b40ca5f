/*
 * Computes message digests and HMACs through OpenSSL into a buffer supplied by the caller. Both
 * calculations get their algorithm from Digest, which tries to fetch it on the first request and
 * remembers the outcome, success or failure, for the life of the object. The output must have room
 * for GetDigestLength bytes, and a result counts only when OpenSSL wrote exactly that many.
 */
#include "Vex_LinuxCrypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>

namespace Vex {

namespace {

// Indexed by the algorithm number, so the order here must follow the constants of MCrypto.
const char* const kDigestNames[MCrypto::kNumAlgorithms] = {"MD4",     "MD5",     "SHA1",   "SHA2-224",
                                                           "SHA2-256", "SHA2-384", "SHA2-512"};

// OpenSSL wants a pointer even for no bytes.
const unsigned char* BytesOf(const ByteBuffer& buffer)
{
    static const unsigned char kNothing = 0;
    return buffer.Bytes() && buffer.Length() > 0 ? buffer.Bytes() : &kNothing;
}

} // namespace

LinuxCrypto::LinuxCrypto() : fLegacyContext(nullptr), fLegacyProvider(nullptr), fDefaultProvider(nullptr)
{
    for (int i = 0; i < kNumAlgorithms; ++i) {
        fDigests[i] = nullptr;
        fFetched[i] = false;
    }
}

LinuxCrypto::~LinuxCrypto()
{
    // Digests go first, then the providers, and last the context they were loaded into; digests
    // never fetched are null, which EVP_MD_free accepts.
    for (const EVP_MD* digest : fDigests) {
        EVP_MD_free(const_cast<EVP_MD*>(digest));
    }
    if (fLegacyProvider) {
        OSSL_PROVIDER_unload(fLegacyProvider);
    }
    if (fDefaultProvider) {
        OSSL_PROVIDER_unload(fDefaultProvider);
    }
    OSSL_LIB_CTX_free(fLegacyContext);
}

const EVP_MD* LinuxCrypto::Digest(int algorithm) const
{
    if (algorithm < 0 || algorithm >= kNumAlgorithms) {
        return nullptr;
    }
    if (!fFetched[algorithm]) {
        // Set before the attempt, so that a failed fetch is remembered too: later calls return the
        // stored null without trying again.
        fFetched[algorithm] = true;
        OSSL_LIB_CTX* context = nullptr;
        if (algorithm == kMD4Algorithm) {
            if (!fLegacyContext && (fLegacyContext = OSSL_LIB_CTX_new()) != nullptr) {
                fLegacyProvider = OSSL_PROVIDER_load(fLegacyContext, "legacy");
                fDefaultProvider = OSSL_PROVIDER_load(fLegacyContext, "default");
            }
            if (!fLegacyContext || !fLegacyProvider) {
                return nullptr;
            }
            context = fLegacyContext;
        }
        // A null context means OpenSSL's default one; only MD4 goes to the private context.
        EVP_MD* digest = EVP_MD_fetch(context, kDigestNames[algorithm], nullptr);
        // A fetched digest of another size would write past the caller's output.
        if (digest && (U32)EVP_MD_get_size(digest) != StandardDigestLength(algorithm)) {
            EVP_MD_free(digest);
            digest = nullptr;
        }
        fDigests[algorithm] = digest;
    }
    return fDigests[algorithm];
}

U32 LinuxCrypto::GetDigestLength(int algorithm) const
{
    return StandardDigestLength(algorithm);
}

bool LinuxCrypto::CalculateDigest(int algorithm, const ByteBuffer& data, U8* output) const
{
    const EVP_MD* digest = Digest(algorithm);
    if (!digest || !output) {
        return false;
    }
    unsigned int written = 0;
    return EVP_Digest(BytesOf(data), (size_t)data.Length(), output, &written, digest, nullptr) == 1 &&
           written == StandardDigestLength(algorithm);
}

bool LinuxCrypto::CalculateHMAC(int algorithm, const ByteBuffer& key, const ByteBuffer& data, U8* output) const
{
    // MD4 is refused before Digest is asked, so an HMAC request never loads the legacy provider.
    if (algorithm == kMD4Algorithm || !output) {
        return false;
    }
    const EVP_MD* digest = Digest(algorithm);
    if (!digest) {
        return false;
    }
    unsigned int written = 0;
    return HMAC(digest, BytesOf(key), key.Length(), BytesOf(data), (size_t)data.Length(), output, &written) !=
               nullptr &&
           written == StandardDigestLength(algorithm);
}

} // namespace Vex

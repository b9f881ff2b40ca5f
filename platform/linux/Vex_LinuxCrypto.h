// The digest service over OpenSSL 3's libcrypto. Digests are fetched once,
// on first use. MD4 lives only in OpenSSL's legacy provider: it is fetched
// from a private library context with the "legacy" and "default" providers,
// owned here, so the process-wide default context (TLS, HTTP) never changes.
// Main thread only.
#pragma once

#include "Vex_Crypto.h"

struct evp_md_st;
struct ossl_lib_ctx_st;
struct ossl_provider_st;

namespace Vex {

class LinuxCrypto : public MCrypto {
public:
    LinuxCrypto();
    ~LinuxCrypto() override;
    LinuxCrypto(const LinuxCrypto&) = delete;
    LinuxCrypto& operator=(const LinuxCrypto&) = delete;

    U32 GetDigestLength(int algorithm) const override;
    bool CalculateDigest(int algorithm, const ByteBuffer& data, U8* output) const override;
    bool CalculateHMAC(int algorithm, const ByteBuffer& key, const ByteBuffer& data, U8* output) const override;

    // The digest of the algorithm, fetched on first use; null when this
    // machine's libcrypto cannot give it (MD4 without the legacy provider).
    const evp_md_st* Digest(int algorithm) const;

private:
    mutable const evp_md_st* fDigests[kNumAlgorithms];
    mutable bool fFetched[kNumAlgorithms];
    mutable ossl_lib_ctx_st* fLegacyContext;
    mutable ossl_provider_st* fLegacyProvider;
    mutable ossl_provider_st* fDefaultProvider;
};

} // namespace Vex

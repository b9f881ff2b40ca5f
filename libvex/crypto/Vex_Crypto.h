// The digest service behind the crypto library: message digests and HMACs of
// byte ranges, computed by the platform.
#pragma once

#include "Vex_Allocator.h"

#include <cstddef>

namespace Vex {

// A byte range. A borrowed range points at memory it does not free (a Lua
// string); an owning range frees its bytes when reset or destroyed.
class ByteBuffer {
public:
    // Borrowed.
    ByteBuffer(const void* bytes, S32 length);
    // Empty and owning.
    explicit ByteBuffer(Vex_Allocator* allocator);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Frees owned bytes; the range is then empty and owning.
    void Reset();
    // When size differs from the length: reset and allocate size bytes (the
    // length stays 0 when that fails; size 0 allocates nothing).
    void Allocate(S32 size);
    // Allocate(size), then copy size bytes from bytes.
    void Set(const void* bytes, S32 size);

    const U8* Bytes() const { return fBytes; }
    U8* MutableBytes() { return fOwnsBytes ? fBytes : nullptr; }
    S32 Length() const { return fLength; }
    bool OwnsBytes() const { return fOwnsBytes; }

private:
    U8* fBytes;
    S32 fLength;
    Vex_Allocator* fAllocator;
    bool fOwnsBytes;
};

class MCrypto {
public:
    // The crypto library's constants carry these ids.
    enum Algorithm {
        kMD4Algorithm = 0,
        kMD5Algorithm,
        kSHA1Algorithm,
        kSHA224Algorithm,
        kSHA256Algorithm,
        kSHA384Algorithm,
        kSHA512Algorithm,
        kNumAlgorithms
    };

    virtual ~MCrypto() = default;

    // Bytes of the algorithm's digest: 16, 16, 20, 28, 32, 48, 64; 0 for any
    // other id.
    virtual U32 GetDigestLength(int algorithm) const = 0;
    // Writes the digest of data into output (GetDigestLength bytes). False,
    // with nothing written, for an id it cannot compute.
    virtual bool CalculateDigest(int algorithm, const ByteBuffer& data, U8* output) const = 0;
    // Writes the HMAC of data under key into output. False, with nothing
    // written, for MD4 (it has no HMAC here) and any id it cannot compute.
    virtual bool CalculateHMAC(int algorithm, const ByteBuffer& key, const ByteBuffer& data, U8* output) const = 0;

    // The digest lengths of the table above (0 outside it).
    static U32 StandardDigestLength(int algorithm);
};

} // namespace Vex

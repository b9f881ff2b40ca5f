// The digest service over libcrypto (Vex::LinuxCrypto) and the exported Base64
// coder (Vex_NewBase64Encode / Vex_NewBase64Decode).
#include "Vex_Base64.h"
#include "Vex_Crypto.h"
#include "Vex_LinuxCrypto.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Vex::ByteBuffer;
using Vex::LinuxCrypto;
using Vex::MCrypto;

// Checks digests and HMACs against fixed hex strings, the ownership rules of the byte buffer, and
// the Base64 coder in both directions. Hex() makes raw digests comparable with the expected text.
// Encode() and Decode() wrap the C-style coder calls: they check the reported length, copy the
// result into a string and free the returned block, so the Base64 tests can compare plain strings.
// Algorithm ids double as indices into the expected tables, so the order of those tables must
// follow the ids.
std::string Hex(const std::vector<U8>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (U8 b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

TEST(CryptoService, DigestLengthsAndUnknownIds)
{
    LinuxCrypto crypto;
    // Indexed by algorithm id, from MD4 at 0 to SHA-512 at 6.
    const U32 expected[] = {16, 16, 20, 28, 32, 48, 64};
    for (int id = 0; id < MCrypto::kNumAlgorithms; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(expected[id], crypto.GetDigestLength(id));
        // The service fills exactly that many bytes and no more.
        std::vector<U8> out(80, 0xAB);
        const ByteBuffer data("abc", 3);
        ASSERT_TRUE(crypto.CalculateDigest(id, data, out.data()));
        // The first byte after the digest must still hold the filler. The buffer has 80 bytes, so
        // this index is valid even for the 64-byte digest.
        EXPECT_EQ(0xAB, out[expected[id]]);
    }
    // 7 is the first id past the valid range. Refusal must leave the output buffer as it was,
    // which the filler comparison below confirms.
    for (int id : {-1, 7, 100}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(0u, crypto.GetDigestLength(id));
        std::vector<U8> out(64, 0xAB);
        const ByteBuffer data("abc", 3);
        EXPECT_FALSE(crypto.CalculateDigest(id, data, out.data()));
        EXPECT_FALSE(crypto.CalculateHMAC(id, data, data, out.data()));
        EXPECT_EQ(std::vector<U8>(64, 0xAB), out);
    }
}

// Published values: RFC 1320 (MD4), RFC 1321 (MD5), FIPS 180 examples, and
// RFC 2202 / RFC 4231 for the HMACs ("Hi There" under twenty 0x0b bytes;
// the MD5 one from python's hmac module).
TEST(CryptoService, KnownValues)
{
    LinuxCrypto crypto;
    const char* abc[] = {
        "a448017aaf21d8525fc10ae87aa6729d",
        "900150983cd24fb0d6963f7d28e17f72",
        "a9993e364706816aba3e25717850c26c9cd0d89d",
        "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
        "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
        "454d4423643ce80e2a9ac94fa54ca49f",
    };
    for (int id = 0; id < MCrypto::kNumAlgorithms; ++id) {
        // The buffer has exactly the reported length, so GetDigestLength() must be right before
        // CalculateDigest() may write into it.
        std::vector<U8> out(crypto.GetDigestLength(id));
        ASSERT_TRUE(crypto.CalculateDigest(id, ByteBuffer("abc", 3), out.data()));
        EXPECT_EQ(abc[id], Hex(out)) << id;
    }

    const std::string key(20, '\x0b');
    const char* hiThere[] = {
        nullptr,
        "5ccec34ea9656392457fa1ac27f08fbc",  // RFC 2202 uses 16 key bytes for MD5
        "b617318655057264e28bc0b6fb378c8ef146be00",
        "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22",
        "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
        "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6",
        "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4"
        "be9d914eeb61f1702e696c203a126854",
    };
    // MD4 has no HMAC here: refused, its output untouched.
    std::vector<U8> untouched(16, 0x5A);
    EXPECT_FALSE(crypto.CalculateHMAC(MCrypto::kMD4Algorithm, ByteBuffer(key.data(), 20), ByteBuffer("Hi There", 8),
                                      untouched.data()));
    EXPECT_EQ(std::vector<U8>(16, 0x5A), untouched);
    // Starts at 1 because id 0 is MD4, whose table entry is a null pointer that must not be
    // compared with a string.
    for (int id = 1; id < MCrypto::kNumAlgorithms; ++id) {
        std::vector<U8> out(crypto.GetDigestLength(id));
        ASSERT_TRUE(
            crypto.CalculateHMAC(id, ByteBuffer(key.data(), 20), ByteBuffer("Hi There", 8), out.data()));
        EXPECT_EQ(hiThere[id], Hex(out)) << id;
    }
}

TEST(CryptoService, ByteBufferOwnsOnlyWhatItAllocated)
{
    const char text[] = "borrowed";
    ByteBuffer borrowed(text, 8);
    EXPECT_FALSE(borrowed.OwnsBytes());
    // The same address shows that the constructor kept the caller's pointer and made no copy, so
    // the text must outlive the buffer.
    EXPECT_EQ(reinterpret_cast<const U8*>(text), borrowed.Bytes());
    borrowed.Reset();  // must not free the borrowed bytes
    // An emptied buffer counts as owning, although it holds nothing.
    EXPECT_TRUE(borrowed.OwnsBytes());
    EXPECT_EQ(0, borrowed.Length());

    ByteBuffer owning(nullptr);
    owning.Set("abcd", 4);
    ASSERT_EQ(4, owning.Length());
    EXPECT_EQ(0, std::memcmp(owning.Bytes(), "abcd", 4));
    // Asking for zero bytes drops the four held before and leaves a null pointer, not an empty
    // block.
    owning.Allocate(0);
    EXPECT_EQ(0, owning.Length());
    EXPECT_EQ(nullptr, owning.Bytes());
}

// The odd starting length shows that the coder really writes it. The result is read up to its
// terminator, so equal sizes also prove that the terminator stands exactly at the reported length.
// The returned block belongs to the caller and is released with free().
std::string Encode(const std::string& bytes, bool lineBreaks)
{
    size_t length = 12345;
    char* text = Vex_NewBase64Encode(bytes.data(), bytes.size(), lineBreaks, &length);
    EXPECT_NE(nullptr, text);
    std::string result(text ? text : "");
    EXPECT_EQ(result.size(), length);
    std::free(text);
    return result;
}

std::string Decode(const std::string& text)
{
    size_t length = 12345;
    void* bytes = Vex_NewBase64Decode(text.data(), (long)text.size(), &length);
    EXPECT_NE(nullptr, bytes);
    // Four characters carry at most three bytes, with a partial group rounded up: 5 characters
    // allow up to 6 bytes. Skipped characters and padding only make the result shorter.
    EXPECT_LE(length, (text.size() + 3) / 4 * 3);
    std::string result(static_cast<const char*>(bytes), bytes ? length : 0);
    std::free(bytes);
    return result;
}

TEST(Base64, EncodingAndLineBreaks)
{
    EXPECT_EQ("", Encode("", true));
    EXPECT_EQ("TWFu", Encode("Man", false));
    EXPECT_EQ("TWE=", Encode("Ma", false));
    EXPECT_EQ("TQ==", Encode("M", false));
    // The bytes 00 FF 00 split into the 6-bit values 0, 15, 60, 0, which are A, P, 8, A. The
    // explicit length is needed because the text starts with a NUL.
    EXPECT_EQ("AP8A", Encode(std::string("\0\xff\0", 3), false));

    // 48 bytes fill exactly one line of 64 characters, and a full last line gets no break.
    const std::string text48 = Encode(std::string(48, 'x'), true);
    EXPECT_EQ(64u, text48.size());
    EXPECT_EQ(std::string::npos, text48.find('\r'));
    const std::string text49 = Encode(std::string(49, 'x'), true);
    // 64 characters, a two-character break and one padded group of 4 make 70.
    ASSERT_EQ(70u, text49.size());
    EXPECT_EQ("\r\n", text49.substr(64, 2));
    EXPECT_EQ(Encode(std::string(48, 'x'), false), text49.substr(0, 64));
    // Several lines: a break after each full line, none at the end.
    const std::string text96 = Encode(std::string(96, 'y'), true);
    EXPECT_EQ(128u + 2u, text96.size());
    // The last break starts at 64, and 64 + 64 = 128 = 130 - 2, so it is the only one and sits
    // between the two lines.
    EXPECT_EQ(text96.size() - 2, text96.rfind("\r\n") + 64);
}

TEST(Base64, DecodingSkipsWhatIsNotTheAlphabet)
{
    // The expected bytes are what remains after every character outside the alphabet is skipped,
    // including an "=" in the middle of the text.
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"TWFu", "Man"},
        {"TW\r\nFu", "Man"},
        {" T W F u ", "Man"},
        {"TW=Fu", "Man"},
        {"TWE=", "Ma"},
        {"TWE", "Ma"},    // three leftover characters: two bytes
        {"TQ==", "M"},
        {"TQ", "M"},      // two: one byte
        {"TWFuT", "Man"}, // one: nothing
        {"T", ""},
        {"", ""},
        {"!!**\n", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bytes, Decode(c.text)) << '"' << c.text << '"';
    }

    // Length -1: the text ends at its NUL; a null out-length is allowed.
    void* bytes = Vex_NewBase64Decode("TWFu\0TWFu", -1, nullptr);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, std::memcmp(bytes, "Man", 3));
    std::free(bytes);
    size_t length = 0;
    // The explicit length wins over the text: only the first 4 of 8 characters are decoded.
    bytes = Vex_NewBase64Decode("TWFuTWFu", 4, &length);
    EXPECT_EQ(3u, length);
    std::free(bytes);
    char* text = Vex_NewBase64Encode("M", 1, false, nullptr);
    EXPECT_STREQ("TQ==", text);
    std::free(text);
    EXPECT_EQ(nullptr, Vex_NewBase64Decode(nullptr, -1, &length));
    // The variable held 3 from the earlier call, so 0 shows that the length is written even when
    // null is returned.
    EXPECT_EQ(0u, length);
}

TEST(Base64, RandomRoundTripsMatchLibcrypto)
{
    // The fixed seed makes every run use the same data, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int n = 0; n < 300; ++n) {
        // The first 200 rounds cover each size from 0 to 199, and with it every padding case and
        // the line boundaries at multiples of 48. The rest take random sizes below 5000.
        const size_t size = n < 200 ? (size_t)n : random() % 5000;
        std::string bytes(size, '\0');
        for (char& b : bytes) {
            b = (char)(random() & 0xFF);
        }
        const std::string plain = Encode(bytes, false);
        // EVP_EncodeBlock also writes a terminator, hence the extra byte: 4 input bytes need 4 * 2
        // + 1 = 9. Its return value leaves the terminator out.
        std::vector<unsigned char> reference(4 * ((size + 2) / 3) + 1);
        const int written = EVP_EncodeBlock(reference.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                            (int)size);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(reference.data()), (size_t)written), plain) << size;
        EXPECT_EQ(bytes, Decode(plain)) << size;
        // Works only because the decoder skips the carriage returns and newlines that the encoder
        // inserted.
        EXPECT_EQ(bytes, Decode(Encode(bytes, true))) << size;
    }
}

} // namespace

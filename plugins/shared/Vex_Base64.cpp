/*
 * Converts bytes to Base64 text and back, each way into a malloc buffer that the caller frees. The
 * encoder computes the exact text size first and then emits four characters per three bytes; the
 * decoder allocates an upper bound and collects 6-bit values until four of them make three bytes.
 * Both directions rest on the same alphabet, written once as a string and once as ranges in
 * ValueOf, so the two must change together. No state outlives a call.
 */
#include "Vex_Base64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const size_t kLineLength = 64;

// The 6-bit value of an alphabet character, -1 for any other byte.
int ValueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

char* Vex_NewBase64Encode(const void* bytes, size_t length, bool lineBreaks, size_t* outLength)
{
    if (outLength) {
        *outLength = 0;
    }
    if (!bytes) {
        length = 0;
    }
    // Keeps the size arithmetic below from overflowing, with room left for line breaks and the
    // terminator.
    if (length > (SIZE_MAX - 3) / 4 * 3 / 2) {
        return nullptr;
    }
    const size_t characters = (length + 2) / 3 * 4;
    // Subtracting 1 avoids a break after a full last line: 48 bytes give 64 characters and no
    // break, 49 give 68 and one.
    const size_t breaks = (lineBreaks && characters > 0) ? (characters - 1) / kLineLength : 0;
    const size_t total = characters + breaks * 2;
    char* text = static_cast<char*>(std::malloc(total + 1));
    if (!text) {
        return nullptr;
    }
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    size_t out = 0;
    size_t written = 0;  // characters since the last line break
    auto put = [&](char c) {
        // The break is written only when another character follows, which matches the count of
        // breaks allocated above.
        if (lineBreaks && written == kLineLength) {
            text[out++] = '\r';
            text[out++] = '\n';
            written = 0;
        }
        text[out++] = c;
        ++written;
    };
    for (size_t i = 0; i < length; i += 3) {
        const size_t left = length - i;
        // Missing bytes count as zero. The single byte 0x4D gives the group 0x4D0000, whose first
        // two values are 19 and 16, hence "TQ==".
        const unsigned int group = (unsigned int)in[i] << 16 | (left > 1 ? (unsigned int)in[i + 1] << 8 : 0u) |
                                   (left > 2 ? (unsigned int)in[i + 2] : 0u);
        put(kAlphabet[(group >> 18) & 63]);
        put(kAlphabet[(group >> 12) & 63]);
        put(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
        put(left > 2 ? kAlphabet[group & 63] : '=');
    }
    text[out] = '\0';
    if (outLength) {
        *outLength = out;
    }
    return text;
}

void* Vex_NewBase64Decode(const char* text, long length, size_t* outLength)
{
    if (outLength) {
        *outLength = 0;
    }
    if (!text) {
        return nullptr;
    }
    const size_t size = length < 0 ? std::strlen(text) : (size_t)length;
    // Skipped characters only make the result smaller than this bound. The extra byte keeps the
    // request above zero for an empty text.
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc((size + 3) / 4 * 3 + 1));
    if (!bytes) {
        return nullptr;
    }
    size_t out = 0;
    unsigned int group = 0;
    int count = 0;
    for (size_t i = 0; i < size; ++i) {
        const int value = ValueOf((unsigned char)text[i]);
        if (value < 0) {
            continue;
        }
        group = group << 6 | (unsigned int)value;
        if (++count == 4) {
            bytes[out++] = (unsigned char)(group >> 16);
            bytes[out++] = (unsigned char)(group >> 8);
            bytes[out++] = (unsigned char)group;
            group = 0;
            count = 0;
        }
    }
    // Two characters hold 12 bits, of which the low 4 are filler: "TQ" gives 1232, and 1232 >> 4
    // is 77, or 0x4D. Three hold 18 bits with 2 of filler.
    if (count == 2) {
        bytes[out++] = (unsigned char)(group >> 4);
    } else if (count == 3) {
        bytes[out++] = (unsigned char)(group >> 10);
        bytes[out++] = (unsigned char)(group >> 2);
    }
    if (outLength) {
        *outLength = out;
    }
    return bytes;
}

/* Base64 (RFC 4648 alphabet, "=" padding) for native plug-ins, exported by the
 * executable. Both results are new buffers released with free(). */
#ifndef Vex_Base64_H
#define Vex_Base64_H

#include "TavrinMacros.h"

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

TAVRIN_EXTERN_C_BEGIN

/* The Base64 text of length bytes, NUL-terminated; with lineBreaks, "\r\n"
 * follows every 64 characters except at the end. outLength (may be null)
 * receives the text's length without the NUL. Null when memory runs out. */
TAVRIN_API char* Vex_NewBase64Encode(const void* bytes, size_t length, bool lineBreaks, size_t* outLength);

/* The bytes of a Base64 text of length characters (-1: NUL-terminated).
 * Characters outside the alphabet ("=", line breaks and spaces included) are
 * skipped; a last group of two characters gives one byte, of three two bytes,
 * of one nothing. outLength (may be null) receives the number of bytes. Null
 * for a null text or when memory runs out. */
TAVRIN_API void* Vex_NewBase64Decode(const char* text, long length, size_t* outLength);

TAVRIN_EXTERN_C_END

#endif /* Vex_Base64_H */

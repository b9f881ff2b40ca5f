// The character-set rules of network responses and request bodies: the
// charset parameter of a Content-Type, which MIME types are text, the charset
// a document declares in its first bytes, and conversions through iconv by
// IANA character-set names.
#pragma once

#include <cstddef>
#include <string>

namespace Vex {
namespace NetworkCharset {

// The value after "charset=" in the part of a Content-Type value (split at
// ';', trimmed) that starts with it, compared in lower case; the last such part
// wins. Empty when there is none.
std::string FromContentType(const std::string& contentType);

// The MIME type of a Content-Type value: the text before the first ';', trimmed.
std::string MimeType(const std::string& contentType);

// True for the MIME types whose bodies are decoded as text (prefix tests, case
// as given); an empty type is not text.
bool IsTextMimeType(const std::string& mimeType);

// The charset the document itself declares (XML declaration, HTML meta tags),
// looked for in the first 1000 bytes; empty when it declares none.
std::string FromContent(const std::string& mimeType, const char* bytes, size_t size);

// True when the system converts the named character set.
bool IsKnown(const std::string& charset);

// Converts between character sets; false when the input is not valid in the
// source set or a set is unknown.
bool Convert(const std::string& from, const std::string& to, const std::string& input, std::string& output);

} // namespace NetworkCharset
} // namespace Vex

/*
 * Works out which character set a body of bytes is in and converts text through iconv. A caller
 * takes the MIME type and charset parameter from a Content-Type value, falls back to searching the
 * first bytes of the document when the parameter is missing, and then checks and converts with the
 * name it found. The functions share no state beyond the compiled patterns, and each iconv
 * descriptor is closed in the call that opened it. An empty string stands for "no charset found".
 */
#include "Vex_NetworkCharset.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <regex>

namespace Vex {
namespace NetworkCharset {

namespace {

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const size_t begin = s.find_first_not_of(blanks);
    if (begin == std::string::npos) {
        return std::string();
    }
    const size_t end = s.find_last_not_of(blanks);
    return s.substr(begin, end - begin + 1);
}

std::string Lower(std::string s)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::char_traits<char>::length(suffix);
    // The size test comes first: without it s.size() - n would wrap around for a string shorter
    // than the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool IsXmlType(const std::string& mime)
{
    return StartsWith(mime, "text/xml") || StartsWith(mime, "application/xml") ||
           StartsWith(mime, "application/xhtml") || (StartsWith(mime, "application/") && EndsWith(mime, "+xml"));
}

} // namespace

std::string FromContentType(const std::string& contentType)
{
    std::string charset;
    size_t start = 0;
    // For "text/html; charset=x" the first part ends at 9 and the second starts at 10. The last
    // part sets end to the size, so start becomes size + 1 and the loop stops.
    while (start <= contentType.size()) {
        size_t end = contentType.find(';', start);
        if (end == std::string::npos) {
            end = contentType.size();
        }
        const std::string part = Trim(contentType.substr(start, end - start));
        if (StartsWith(Lower(part), "charset=")) {
            // The prefix "charset=" is 8 characters long. The value is cut from the part as given,
            // not from the lowered copy, so its case is kept.
            charset = part.substr(8);
        }
        start = end + 1;
    }
    return charset;
}

std::string MimeType(const std::string& contentType)
{
    return Trim(contentType.substr(0, contentType.find(';')));
}

bool IsTextMimeType(const std::string& mime)
{
    static const char* const kPrefixes[] = {"text/html",
                                            "text/",
                                            "application/json",
                                            "application/javascript",
                                            "application/x-javascript",
                                            "application/ecmascript",
                                            "application/x-www-form-urlencoded"};
    if (mime.empty()) {
        return false;
    }
    if (IsXmlType(mime)) {
        return true;
    }
    for (const char* prefix : kPrefixes) {
        if (StartsWith(mime, prefix)) {
            return true;
        }
    }
    return false;
}

std::string FromContent(const std::string& mime, const char* bytes, size_t size)
{
    // Read as ASCII: bytes above 127 cannot be part of a declaration.
    std::string text(bytes, std::min<size_t>(size, 1000));
    for (char& c : text) {
        // Replacing a NUL or high byte by '?' keeps the length, and '?' is outside the name class
        // of the patterns, so such a byte ends a charset name.
        if ((unsigned char)c > 127 || c == '\0') {
            c = '?';
        }
    }
    const auto icase = std::regex::ECMAScript | std::regex::icase;
    std::smatch match;
    // The XML declaration is tried first. An application/xhtml type that has none goes on to the
    // meta tags below, since it passes both type tests.
    if (IsXmlType(mime)) {
        static const std::regex xml("<\\?xml\\b[^>]*\\bencoding=(['\"])([A-Za-z0-9_-]+)\\1", icase);
        if (std::regex_search(text, match, xml)) {
            return match[2];
        }
    }
    if (StartsWith(mime, "text/html") || StartsWith(mime, "application/xhtml")) {
        static const std::regex meta("<meta\\b[^>]*\\bcharset=['\"]([A-Za-z0-9_-]+)['\"]", icase);
        if (std::regex_search(text, match, meta)) {
            return match[1];
        }
        static const std::regex equiv("<meta\\b[^>]*http-equiv=['\"]Content-Type['\"][^>]*>", icase);
        if (std::regex_search(text, match, equiv)) {
            // The tag is copied to a named string because the match results of the inner search
            // point into it and must not outlive it.
            const std::string tag = match[0];
            static const std::regex inner("charset=([A-Za-z0-9_-]+)\\b", icase);
            std::smatch name;
            if (std::regex_search(tag, name, inner)) {
                return name[1];
            }
        }
    }
    return std::string();
}

bool IsKnown(const std::string& charset)
{
    if (charset.empty()) {
        return false;
    }
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == (iconv_t)-1) {
        return false;
    }
    iconv_close(cd);
    return true;
}

bool Convert(const std::string& from, const std::string& to, const std::string& input, std::string& output)
{
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == (iconv_t)-1) {
        return false;
    }
    output.clear();
    std::string in = input;
    char* inPtr = in.empty() ? nullptr : &in[0];
    size_t inLeft = in.size();
    char buffer[4096];
    bool ok = true;
    // E2BIG means only that the 4096-byte buffer is full: what was written is appended and the
    // loop goes on from the advanced inPtr. Other errors, such as an invalid or cut-off sequence,
    // end the conversion.
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        output.append(buffer, sizeof buffer - outLeft);
        if (r == (size_t)-1 && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    // A call without input makes iconv write what it still holds, such as the closing shift
    // sequence of a stateful encoding like ISO-2022-JP.
    if (ok) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == (size_t)-1) {
            ok = false;
        }
        output.append(buffer, sizeof buffer - outLeft);
    }
    iconv_close(cd);
    if (!ok) {
        output.clear();
    }
    return ok;
}

} // namespace NetworkCharset
} // namespace Vex

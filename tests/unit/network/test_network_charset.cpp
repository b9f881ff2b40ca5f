// The charset rules of network responses: the charset parameter of a
// Content-Type, which MIME types are text, the charset a document declares in
// its first bytes, and conversions by IANA name.
#include "Vex_NetworkCharset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Vex::NetworkCharset;

// An empty expected charset stands for a header without one: empty, without parameters, or with a
// parameter whose name merely ends in charset, such as xcharset.
TEST(NetworkCharset, ContentTypeParameter)
{
    const struct {
        const char* contentType;
        const char* charset;
    } cases[] = {
        {"text/plain; charset=ISO-8859-1", "ISO-8859-1"},
        {"text/plain;charset=utf-8", "utf-8"},
        {"text/html; CHARSET=Shift_JIS ", "Shift_JIS"},
        {"text/plain; format=flowed; charset=a; charset=b", "b"},  // the last one wins
        {"text/plain;\r\n charset=windows-1252\r\n", "windows-1252"},
        {"text/plain", ""},
        {"text/plain; xcharset=no", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.charset, FromContentType(c.contentType)) << c.contentType;
    }
    // The type comes back without the spaces around it and without what follows the semicolon.
    EXPECT_EQ("text/html", MimeType(" text/html ; charset=x"));
}

TEST(NetworkCharset, TextMimeTypes)
{
    for (const char* text : {"text/plain", "text/html", "text/csv", "application/json", "application/javascript",
                             "application/x-javascript", "application/ecmascript", "application/xml",
                             "application/xhtml+xml", "application/atom+xml", "application/x-www-form-urlencoded"}) {
        EXPECT_TRUE(IsTextMimeType(text)) << text;
    }
    // The comparison is case-sensitive, so "Text/plain" counts as binary here, as does an empty
    // type.
    for (const char* binary : {"", "image/png", "application/octet-stream", "application/pdf", "Text/plain"}) {
        EXPECT_FALSE(IsTextMimeType(binary)) << binary;
    }
}

TEST(NetworkCharset, DeclaredInTheContent)
{
    // The content is a std::string because one row is built at run time: 1000 spaces put the tag's
    // first byte at offset 1000, just out of reach.
    const struct {
        const char* mime;
        std::string content;
        const char* charset;
    } cases[] = {
        {"application/xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "ISO-8859-1"},
        {"text/xml", "<?xml version='1.0' encoding='windows-1252'?>", "windows-1252"},
        {"application/xml", "<?xml version='1.0' encoding=\"mixed'?>", ""},  // quotes must match
        {"text/html", "<html><head><META CHARSET=\"koi8-r\">", "koi8-r"},
        {"text/html", "<meta http-equiv='Content-Type' content='text/html; charset=EUC-JP'>", "EUC-JP"},
        {"application/xhtml+xml", "<meta charset='utf-8'>", "utf-8"},
        {"text/plain", "<meta charset='utf-8'>", ""},  // only HTML looks for meta tags
        {"application/xml", "<meta charset='utf-8'>", ""},
        {"text/html", std::string(1000, ' ') + "<meta charset='utf-8'>", ""},  // past the first 1000 bytes
        {"text/html", "<html>no declaration</html>", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.charset, FromContent(c.mime, c.content.data(), c.content.size())) << c.content;
    }
}

TEST(NetworkCharset, ConversionsByName)
{
    // One string serves all the conversions, so each success must replace what the one before left
    // in it.
    std::string out;
    // Byte E9 is U+00E9, which UTF-8 splits into C0 + 3 = C3 and 80 + 29 = A9.
    EXPECT_TRUE(Convert("ISO-8859-1", "UTF-8", "caf\xe9", out));
    EXPECT_EQ("caf\xc3\xa9", out);
    // In windows-1252 byte 80 is the euro sign, U+20AC, which takes three bytes in UTF-8.
    EXPECT_TRUE(Convert("windows-1252", "UTF-8", "\x80", out));
    EXPECT_EQ("\xe2\x82\xac", out);
    EXPECT_TRUE(Convert("UTF-8", "ISO-8859-1", "caf\xc3\xa9", out));
    EXPECT_EQ("caf\xe9", out);
    // Converting UTF-8 to itself still validates it. The failure must also clear the output, which
    // holds the previous result at this point.
    EXPECT_FALSE(Convert("UTF-8", "UTF-8", "\xff\xfe", out));  // not UTF-8
    EXPECT_TRUE(out.empty());
    // C3 announces a second byte that never comes; the complete "ab" before it does not turn the
    // call into a success.
    EXPECT_FALSE(Convert("UTF-8", "UTF-8", "ab\xc3", out));  // cut in the middle of a character
    EXPECT_FALSE(Convert("x-no-such-charset", "UTF-8", "a", out));
    EXPECT_TRUE(IsKnown("Shift_JIS"));
    EXPECT_TRUE(IsKnown("iso-8859-15"));
    EXPECT_FALSE(IsKnown("x-no-such-charset"));
    EXPECT_FALSE(IsKnown(""));
}

} // namespace

/*
 * Keeps preferences as lines of text in one file, each value stored as a kind code and its text.
 * Every get, set or delete that passes its argument checks parses the file afresh. A change takes
 * StoreLock, reads, edits the entries in memory and calls Save, in that order, so that two
 * processes do not undo each other's changes. A get takes no lock: Save swaps in a finished file
 * by rename, so a reader meets either the old contents or the new ones.
 */
#include "Vex_LinuxPreferenceStore.h"

#include "Vex_Console.h"
#include "Vex_FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <map>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Vex {

const char LinuxPreferenceStore::kFileName[] = "playshell.preferences";
const char LinuxPreferenceStore::kCategoryApp[] = "app";

namespace {

// Written as the first line by Serialize and skipped by ParseLine wherever it stands. A file
// without it loads just the same, and a header with another number has no tabs, so it is kept as
// an unparsed line.
const char kHeader[] = "playshell-preferences 1";
const char kAccessFailed[] = "Failed to access preference storage.";
const char kKeyNameNil[] = "Preference key name cannot be nil.";
const char kSaveFailed[] = "Failed to save preferences to storage.";
const char kNotAllWritten[] = "Failed to write all preferences to storage.";
const char kNoKeys[] = "Preference key name array cannot be null or empty.";
const char kDeleteFailed[] = "Failed to delete preferences from storage.";
const char kUnsupportedType[] =
    "Preference value was found, but it cannot be returned because it is of unsupported type: ";
const char kDamaged[] = "Preference value was found, but it cannot be returned because its stored form is damaged.";

// Negative means off. Otherwise the next Save writes at most this many bytes, fails, and sets it
// back to -1. It is shared by all stores in the process.
long sCrashAfterBytes = -1;

// One stored preference: its kind code and its text (raw bytes for strings).
struct Entry {
    // Taken from the file as it stands, without unescaping. An unknown kind is still a valid
    // entry: it is written back unchanged and only reading its value fails.
    std::string kind;
    std::string text;
};

} // namespace

// The parsed file. Lines that cannot be parsed are kept verbatim, so that a
// rewrite never drops what this version does not understand.
struct LinuxPreferenceStore::Contents {
    // The map sorts by key, so the order of lines in the file does not depend on the order in
    // which preferences were set.
    std::map<std::string, Entry> entries;
    std::vector<std::string> unparsed;
    // The line numbers (from 1) of the unparsed lines.
    std::vector<size_t> unparsedLines;
};

namespace {

using Contents = LinuxPreferenceStore::Contents;

std::string CategoryMessage(const char* categoryName) {
    return std::string("Category name '") + (categoryName ? categoryName : "") + "' is not supported on this platform.";
}

// ----------------------------------------------------------------------------
// Escaping: one entry per line, fields separated by tabs.

std::string Escape(const std::string& bytes) {
    // Tabs and line ends inside a key or text must not reach the file raw, since ParseLine splits
    // on them. A key made of a, tab, b is written as a, backslash, t, b. Bytes from 0x80 up pass
    // unchanged, so UTF-8 text stays readable in the file.
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char c = (unsigned char)ch;
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // The remaining control bytes get two hex digits: 0x1b gives 1 from the high
                    // half and b from the low half, so \x1b.
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xf];
                } else {
                    out += ch;
                }
                break;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses Escape. A backslash at the very end, an unknown escape or bad hex digits give false,
// and out may then hold part of the result, so callers must not use it.
bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) {
            return false;
        }
        switch (text[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '0': out += '\0'; break;
            case 'x': {
                // Here i stands on the x, and both digits must lie inside the text. For \x1 the
                // size is 3 and i is 1, so 3 >= 3 refuses it.
                if (i + 2 >= text.size()) {
                    return false;
                }
                int high = HexDigit(text[i + 1]);
                int low = HexDigit(text[i + 2]);
                if (high < 0 || low < 0) {
                    return false;
                }
                out += (char)((high << 4) | low);
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

// Decides whether EntryForValue stores bytes as "string" or "data". The lead byte gives the
// sequence length and the first bits of the code; each following byte adds six more. For C3 A9 the
// code starts as 3 and becomes 3 * 64 + 0x29 = 0xe9.
bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    size_t n = text.size();
    while (i < n) {
        unsigned char c = (unsigned char)text[i];
        size_t length;
        uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            length = 2;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // Checked before the loop below, which would otherwise read past the end of a sequence
        // that is cut short.
        if (i + length > n) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = (unsigned char)text[i + k];
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3f);
        }
        // Indexed by length: the smallest code that needs that many bytes. It refuses overlong
        // forms, such as C0 80, whose code 0 is below 0x80. Surrogates and codes above 0x10ffff
        // are refused as well.
        static const uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += length;
    }
    return true;
}

// ----------------------------------------------------------------------------
// Numbers, independent of the process locale.

template <typename T>
std::string FormatNumber(T value) {
    // With the process locale, 1000 might be written with a grouping mark, which ParseInteger
    // would then refuse.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Writes max_digits10 digits, 9 for float and 17 for double, which is enough for the same value to
// be read back: 0.1f becomes 0.100000001. Infinities and NaN are written as words that
// ParseFloating looks for before it tries the stream.
template <typename T>
std::string FormatFloating(T value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(std::numeric_limits<T>::max_digits10);
    out << value;
    return out.str();
}

template <typename T>
bool ParseInteger(const std::string& text, T& value) {
    // Without this test an empty text would pass as 0, because strtoll stops at once on the
    // terminating zero.
    if (text.empty()) {
        return false;
    }
    // strtoll and strtoull set errno on overflow but do not clear it on success, so an older error
    // would look like a failure here.
    errno = 0;
    char* end = nullptr;
    if (std::numeric_limits<T>::is_signed) {
        long long parsed = std::strtoll(text.c_str(), &end, 10);
        // The whole text must be a number that fits T: for int8_t, "12x" fails on the x and "200"
        // because it is above 127. The value is left alone on failure.
        if (errno != 0 || *end != '\0' || parsed < (long long)std::numeric_limits<T>::min() ||
            parsed > (long long)std::numeric_limits<T>::max()) {
            return false;
        }
        value = (T)parsed;
    } else {
        // strtoull accepts a minus sign and wraps: "-1" would become 18446744073709551615, which
        // fits uint64_t and would pass the range check.
        if (text[0] == '-') {
            return false;
        }
        unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || parsed > (unsigned long long)std::numeric_limits<T>::max()) {
            return false;
        }
        value = (T)parsed;
    }
    return true;
}

template <typename T>
bool ParseFloating(const std::string& text, T& value) {
    if (text == "nan") {
        value = std::numeric_limits<T>::quiet_NaN();
        return true;
    }
    if (text == "inf" || text == "-inf") {
        value = text[0] == '-' ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        return true;
    }
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> value;
    // The peek makes sure that nothing follows the number: "1.5" is accepted and "1.5x" is not.
    return !in.fail() && in.peek() == std::char_traits<char>::eof();
}

// ----------------------------------------------------------------------------
// The file.

enum LoadStatus { kLoaded, kLoadFailed };

bool ReadWholeFile(const std::string& path, std::string& data, bool& missing) {
    missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A file that does not exist yet counts as read, with no data, so that the first save can
        // start from an empty store. Any other open error is a failure.
        missing = errno == ENOENT;
        return missing;
    }
    char buffer[8192];
    bool ok = true;
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            // An error part-way must fail the whole read: if the partial data were accepted, the
            // next save would drop the rest of the preferences.
            ok = false;
            break;
        }
        if (count == 0) {
            break;
        }
        data.append(buffer, (size_t)count);
    }
    ::close(fd);
    return ok;
}

void ParseLine(const std::string& line, size_t number, Contents& contents) {
    if (line.empty() || line == kHeader) {
        return;
    }
    size_t first = line.find('\t');
    // Splits at the first two tabs. For volume, tab, f, tab, 0.5 these are at 6 and 8, so the key
    // is the first 6 characters, the kind is the 8 - 6 - 1 = 1 character at 7, and the text starts
    // at 9.
    size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
    std::string key;
    Entry entry;
    if (second == std::string::npos || !Unescape(line.substr(0, first), key) ||
        !Unescape(line.substr(second + 1), entry.text)) {
        contents.unparsed.push_back(line);
        contents.unparsedLines.push_back(number);
        return;
    }
    entry.kind = line.substr(first + 1, second - first - 1);
    // When a key appears on several lines, the last one wins, and the next save writes just that
    // one.
    contents.entries[key] = entry;
}

// Adds to contents, so callers pass an empty one. A last line without a line end is still parsed.
// The header and blank lines are counted too, so the numbers match those in a text editor.
LoadStatus Load(const std::string& path, Contents& contents) {
    std::string data;
    bool missing = false;
    if (!ReadWholeFile(path, data, missing)) {
        return kLoadFailed;
    }
    size_t start = 0;
    size_t number = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) {
            end = data.size();
        }
        ParseLine(data.substr(start, end - start), ++number, contents);
        start = end + 1;
    }
    return kLoaded;
}

std::string Serialize(const Contents& contents) {
    std::string text(kHeader);
    text += '\n';
    for (const auto& item : contents.entries) {
        text += Escape(item.first);
        text += '\t';
        text += item.second.kind;
        text += '\t';
        text += Escape(item.second.text);
        text += '\n';
    }
    // The unparsed lines go after all entries, so their line numbers may differ at the next read.
    // They are not escaped, as they are still in the form in which they were read.
    for (const std::string& line : contents.unparsed) {
        text += line;
        text += '\n';
    }
    return text;
}

// Makes missing parents first by calling itself on the path up to the last slash; the recursion
// ends at a directory that exists, at a name without a slash or just below the root. Something at
// the path that is not a directory gives false.
bool MakeDirectories(const std::string& directory) {
    if (directory.empty()) {
        return true;
    }
    struct stat info;
    if (::stat(directory.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    size_t slash = directory.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(directory.substr(0, slash))) {
        return false;
    }
    // EEXIST is accepted because another process may have made the directory since the stat above.
    return ::mkdir(directory.c_str(), 0755) == 0 || errno == EEXIST;
}

// Gives "." for a bare name, "/" for "/store" and "/a" for "/a/store", so the result is never
// empty and can be opened as a directory.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t count = ::write(fd, data, length);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write may take fewer bytes than asked, so the rest is offered again from where it
        // stopped.
        data += count;
        length -= (size_t)count;
    }
    return true;
}

std::string BaseNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An exclusive advisory lock on "<store>.lock", held across a read, change
// and write of the store so that processes sharing the data folder take
// turns. The lock file is never followed through a symbolic link.
class StoreLock {
public:
    // Waits until the lock is free; callers must check IsHeld, since failure leaves fFd at -1. The
    // lock is on a file of its own because Save replaces the store file, and a lock on the
    // replaced file would no longer keep others out. Each object opens the file anew, so a second
    // StoreLock on the same store in the same thread would wait forever.
    explicit StoreLock(const std::string& storePath) : fFd(-1) {
        if (!MakeDirectories(DirectoryOf(storePath))) {
            return;
        }
        // O_CLOEXEC matters for the lock: a child program that inherited the descriptor would keep
        // the lock held after this object closed its own.
        fFd = ::open((storePath + ".lock").c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        while (fFd >= 0 && ::flock(fFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fFd);
                fFd = -1;
            }
        }
    }
    // Closing the descriptor gives up the lock. The lock file itself stays on disk for the next
    // user.
    ~StoreLock() {
        if (fFd >= 0) {
            ::close(fFd);
        }
    }
    // A copy would close the same descriptor a second time.
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool IsHeld() const { return fFd >= 0; }

private:
    int fFd;
};

// Removes the temporary files that interrupted writes left (regular files
// named prefix + six characters); called with the lock held, when no other
// write can be staging one.
void RemoveLeftovers(const std::string& directory, const std::string& prefix) {
    for (const std::string& path : Vex_ListDirectory(directory.c_str())) {
        // Takes each listed path to be the directory, one separator and the name.
        const std::string name = path.substr(directory.size() + 1);
        // For a store named playshell.preferences the prefix has 26 characters, so only names of
        // 32 characters that begin with it match; the store and its lock file do not.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        struct stat info;
        // lstat looks at the entry itself, so a symbolic link does not count as a regular file and
        // is left alone.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            ::unlink(path.c_str());
        }
    }
}

// Writes the contents to a new temporary file (a unique name made with
// O_EXCL, so never through an existing name or link), flushes it to the disk
// and renames it over the store file. Called with the lock held (whose
// constructor made the directory).
bool Save(const std::string& path, const std::string& temporaryPrefix, const Contents& contents) {
    const std::string directory = DirectoryOf(path);
    RemoveLeftovers(directory, BaseNameOf(temporaryPrefix));
    std::string text = Serialize(contents);

    std::vector<char> name(temporaryPrefix.begin(), temporaryPrefix.end());
    // mkostemp replaces the six X characters in place, so it needs a writable buffer that ends in
    // a zero, and the final name has to be read back from it.
    name.insert(name.end(), {'X', 'X', 'X', 'X', 'X', 'X', '\0'});
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const std::string temporaryPath(name.data());
    if (sCrashAfterBytes >= 0) {
        // The process "dies" here: part of the file written, nothing renamed.
        size_t partial = std::min(text.size(), (size_t)sCrashAfterBytes);
        sCrashAfterBytes = -1;
        WriteAll(fd, text.data(), partial);
        ::close(fd);
        return false;
    }
    // The data must be on the disk before the rename; otherwise a power cut could leave the
    // store's name on a file whose contents never arrived.
    bool ok = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    // close stands first in the condition so that it runs even when writing failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        ::unlink(temporaryPath.c_str());
        return false;
    }
    // Make the rename itself durable.
    int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open the directory does not fail the save, since the rename has already put the
    // new file in place.
    if (directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
    return true;
}

// ----------------------------------------------------------------------------
// Values.

// The stored form of a value, by its own type id; false for an unknown type.
bool EntryForValue(const PreferenceValue& value, Entry& entry) {
    // Each number type has its own code, and case matters: c is signed and C unsigned.
    // ValueForEntry must know every code written here, or the value could be saved but not read.
    switch (value.GetType()) {
        case PreferenceValue::kTypeBoolean:
            entry.kind = "B";
            entry.text = value.ToBoolean().GetValue() ? "1" : "0";
            return true;
        case PreferenceValue::kTypeSignedInt8:
            entry.kind = "c";
            // The cast makes the stream print a number; an int8_t of 65 would otherwise be written
            // as the letter A.
            entry.text = FormatNumber((int)value.ToSignedInt8().GetValue());
            return true;
        case PreferenceValue::kTypeSignedInt16:
            entry.kind = "s";
            entry.text = FormatNumber(value.ToSignedInt16().GetValue());
            return true;
        case PreferenceValue::kTypeSignedInt32:
            entry.kind = "i";
            entry.text = FormatNumber(value.ToSignedInt32().GetValue());
            return true;
        case PreferenceValue::kTypeSignedInt64:
            entry.kind = "q";
            entry.text = FormatNumber(value.ToSignedInt64().GetValue());
            return true;
        case PreferenceValue::kTypeUnsignedInt8:
            entry.kind = "C";
            entry.text = FormatNumber((unsigned)value.ToUnsignedInt8().GetValue());
            return true;
        case PreferenceValue::kTypeUnsignedInt16:
            entry.kind = "S";
            entry.text = FormatNumber(value.ToUnsignedInt16().GetValue());
            return true;
        case PreferenceValue::kTypeUnsignedInt32:
            entry.kind = "I";
            entry.text = FormatNumber(value.ToUnsignedInt32().GetValue());
            return true;
        case PreferenceValue::kTypeUnsignedInt64:
            entry.kind = "Q";
            entry.text = FormatNumber(value.ToUnsignedInt64().GetValue());
            return true;
        case PreferenceValue::kTypeFloatSingle:
            entry.kind = "f";
            entry.text = FormatFloating(value.ToFloat().GetValue());
            return true;
        case PreferenceValue::kTypeFloatDouble:
            entry.kind = "d";
            entry.text = FormatFloating(value.ToDouble().GetValue());
            return true;
        case PreferenceValue::kTypeString: {
            auto text = value.ToString();
            // A null string has no stored form, so it is refused and SetPreferences counts it as
            // not written.
            if (text.HasFailed() || text.GetValue().IsNull()) {
                return false;
            }
            const std::string& bytes = *text.GetValue();
            size_t zero = bytes.find('\0');
            // A single zero as the last byte does not make a value binary: a, b, zero has the zero
            // at 2, and 3 < 3 is false. With a, zero, b it is at 1, and 2 < 3 makes it "data".
            bool binary = (zero != std::string::npos && zero + 1 < bytes.size()) || !IsValidUtf8(bytes);
            entry.kind = binary ? "data" : "string";
            entry.text = bytes;
            return true;
        }
        default:
            return false;
    }
}

template <typename T>
PreferenceReadResult ReadInteger(const Entry& entry) {
    // Text that is no number or does not fit the kind is reported as damaged instead of being cut
    // down: "300" under C is above 255 and fails.
    T value = 0;
    if (!ParseInteger<T>(entry.text, value)) {
        return PreferenceReadResult::FailedWith(kDamaged);
    }
    return PreferenceReadResult::SucceededWith(PreferenceValue(value));
}

PreferenceReadResult ValueForEntry(const Entry& entry) {
    const std::string& kind = entry.kind;
    if (kind == "string" || kind == "data") {
        // The size is passed along because the bytes may contain zeros, where a plain C string
        // would end.
        return PreferenceReadResult::SucceededWith(PreferenceValue(entry.text.data(), entry.text.size()));
    }
    if (kind == "B") {
        // EntryForValue writes just these two texts, so anything else, even "true", is damage.
        if (entry.text != "0" && entry.text != "1") {
            return PreferenceReadResult::FailedWith(kDamaged);
        }
        return PreferenceReadResult::SucceededWith(PreferenceValue(entry.text == "1"));
    }
    if (kind == "c") {
        // A char number reads back as a 32-bit signed integer.
        int8_t value = 0;
        if (!ParseInteger<int8_t>(entry.text, value)) {
            return PreferenceReadResult::FailedWith(kDamaged);
        }
        return PreferenceReadResult::SucceededWith(PreferenceValue((int32_t)value));
    }
    if (kind == "s") return ReadInteger<int16_t>(entry);
    if (kind == "i") return ReadInteger<int32_t>(entry);
    if (kind == "q") return ReadInteger<int64_t>(entry);
    if (kind == "C") return ReadInteger<uint8_t>(entry);
    if (kind == "S") return ReadInteger<uint16_t>(entry);
    if (kind == "I") return ReadInteger<uint32_t>(entry);
    if (kind == "Q") return ReadInteger<uint64_t>(entry);
    if (kind == "f") {
        float value = 0;
        return ParseFloating(entry.text, value) ? PreferenceReadResult::SucceededWith(PreferenceValue(value))
                                                : PreferenceReadResult::FailedWith(kDamaged);
    }
    if (kind == "d") {
        double value = 0;
        return ParseFloating(entry.text, value) ? PreferenceReadResult::SucceededWith(PreferenceValue(value))
                                                : PreferenceReadResult::FailedWith(kDamaged);
    }
    // The kind is named in the message, or "unknown" when the field is empty. The entry itself
    // stays in the file.
    return PreferenceReadResult::FailedWith((std::string(kUnsupportedType) + (kind.empty() ? "unknown" : kind)).c_str());
}

} // namespace

// ----------------------------------------------------------------------------

LinuxPreferenceStore::LinuxPreferenceStore(const std::string& filePath) : fFilePath(filePath) {}

// The prefix extends the store's own path, which keeps the temporary file in the same directory;
// rename cannot move a file to another file system.
std::string LinuxPreferenceStore::GetTemporaryPrefix() const {
    return fFilePath + ".tmp-";
}

void LinuxPreferenceStore::NoteDamage(const std::vector<size_t>& lines) const {
    std::string numbers;
    for (size_t line : lines) {
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(line);
    }
    // Once for each damage seen, not on every read.
    if (numbers.empty() || numbers == fReportedDamage) {
        return;
    }
    fReportedDamage = numbers;
    Vex_SystemLog("WARNING: preferences file '%s': line%s %s could not be read (kept as %s)\n", fFilePath.c_str(),
                  lines.size() > 1 ? "s" : "", numbers.c_str(), lines.size() > 1 ? "they are" : "it is");
}

// False for an empty path or a file that cannot be read. A missing file gives true and no entries,
// so callers see an empty store and not an error.
bool LinuxPreferenceStore::Read(Contents& contents) const {
    if (fFilePath.empty() || Load(fFilePath, contents) != kLoaded) {
        return false;
    }
    NoteDamage(contents.unparsedLines);
    return true;
}

void LinuxPreferenceStore::SimulateCrashDuringNextWrite(long bytesWritten) {
    sCrashAfterBytes = bytesWritten;
}

PreferenceReadResult LinuxPreferenceStore::GetPreference(const char* categoryName, const char* keyName) const {
    if (!categoryName || std::strcmp(categoryName, kCategoryApp) != 0) {
        return PreferenceReadResult::FailedWith(CategoryMessage(categoryName).c_str());
    }
    Contents contents;
    // The file is read before the key is checked, so a store that cannot be read reports the
    // access failure even when the key is null.
    if (!Read(contents)) {
        return PreferenceReadResult::FailedWith(kAccessFailed);
    }
    if (!keyName) {
        return PreferenceReadResult::FailedWith(kKeyNameNil);
    }
    auto it = contents.entries.find(keyName);
    if (it == contents.entries.end()) {
        return PreferenceReadResult::kPreferenceNotFound;
    }
    return ValueForEntry(it->second);
}

// Saves what can be stored even when some values cannot, and then reports failure. With three
// values of which one has no stored form, two are written to disk and 2 < 3 returns
// kNotAllWritten. A failure therefore does not mean that nothing changed.
OperationResult LinuxPreferenceStore::SetPreferences(const char* categoryName,
                                                     const PreferenceCollection& collection) const {
    if (!categoryName || std::strcmp(categoryName, kCategoryApp) != 0) {
        return OperationResult::FailedWith(CategoryMessage(categoryName).c_str());
    }
    // What is saved already is read first, under the lock: a store that
    // cannot be read is not overwritten.
    if (fFilePath.empty()) {
        return OperationResult::FailedWith(kAccessFailed);
    }
    // Held until the method returns, so it covers the read, the change and the save. Taking it
    // also makes the directory that Save needs.
    StoreLock lock(fFilePath);
    if (!lock.IsHeld()) {
        return OperationResult::FailedWith(kSaveFailed);
    }
    Contents contents;
    if (!Read(contents)) {
        return OperationResult::FailedWith(kAccessFailed);
    }
    int written = 0;
    for (int i = 0; i < collection.GetCount(); ++i) {
        const Preference* preference = collection.GetByIndex(i);
        if (!preference) {
            continue;
        }
        Entry entry;
        if (EntryForValue(preference->GetValue(), entry)) {
            // Replaces an earlier value of the key together with its kind, so a preference may
            // change type. If the collection names a key twice, the later one stays and both count
            // as written.
            contents.entries[preference->GetKeyName()] = entry;
            ++written;
        }
    }
    if (!Save(fFilePath, GetTemporaryPrefix(), contents)) {
        return OperationResult::FailedWith(kSaveFailed);
    }
    if (written < collection.GetCount()) {
        return OperationResult::FailedWith(kNotAllWritten);
    }
    return OperationResult::kSucceeded;
}

// Keys that are null or not in the store are passed over and still count as success, so deleting
// the same key twice is no error.
OperationResult LinuxPreferenceStore::DeletePreferences(const char* categoryName, const char** keyNames,
                                                        U32 keyNameCount) const {
    if (!categoryName || std::strcmp(categoryName, kCategoryApp) != 0) {
        return OperationResult::FailedWith(CategoryMessage(categoryName).c_str());
    }
    // Checked before the lock is taken, so a call without keys makes neither the directory nor the
    // lock file.
    if (!keyNames || keyNameCount == 0) {
        return OperationResult::FailedWith(kNoKeys);
    }
    if (fFilePath.empty()) {
        return OperationResult::FailedWith(kAccessFailed);
    }
    StoreLock lock(fFilePath);
    if (!lock.IsHeld()) {
        return OperationResult::FailedWith(kDeleteFailed);
    }
    Contents contents;
    if (!Read(contents)) {
        return OperationResult::FailedWith(kAccessFailed);
    }
    bool changed = false;
    for (U32 i = 0; i < keyNameCount; ++i) {
        if (keyNames[i] && contents.entries.erase(keyNames[i]) > 0) {
            changed = true;
        }
    }
    // The file is rewritten only if an entry was really removed; otherwise it stays untouched on
    // disk.
    if (changed && !Save(fFilePath, GetTemporaryPrefix(), contents)) {
        return OperationResult::FailedWith(kDeleteFailed);
    }
    return OperationResult::kSucceeded;
}

} // namespace Vex

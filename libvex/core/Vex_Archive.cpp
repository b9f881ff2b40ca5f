/*
 * Reads, writes and lists archives that hold a magic, an index of named entries, one data block
 * per entry and an end marker. ParseArchive checks a mapped file with ArchiveReader's cursor and
 * yields entries that point into the mapping. Archive keeps those pointers for its lifetime and
 * hands block bytes to Lua, while the offline extract and list tools go through MappedArchive.
 * Vex_ArchiveCreate measures its inputs first, since the index with its block offsets is written
 * ahead of the data. It then streams through ArchiveWriter, whose failure flag is sticky, into a
 * temporary file that is renamed over the target only on success.
 */
#include "Vex_Archive.h"

#include "Vex_FileUtils.h"
#include "Vex_String.h"

#include "lua.h"
#include "lauxlib.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const unsigned char kMagic[4] = {'v', 'o', 'q', 0x01};
const uint32_t kIndexTag = 1;
// Written for each entry by Vex_ArchiveCreate; ParseArchive carries over whatever kind it finds
// without testing it.
const uint32_t kEntryKind = 1;
const uint32_t kDataTag = 2;
const uint32_t kEndMarker = 0xFFFFFFFFu;
// Top bit of an entry's offset. Vex_ArchiveCreate writes real offsets and refuses layouts that
// reach this value, so it never sets the bit by accident.
const uint32_t kOffsetUnresolved = 0x80000000u;
const size_t kEndMarkerSize = 8;
// LoadResource returns this with a message on the Lua stack; being nonzero, it makes DoResource
// stop before calling anything.
const int kStatusFileError = 6;

// Assembles the value from single bytes, so it works at unaligned addresses and on hosts of either
// byte order. The caller must have checked that 4 bytes are there.
uint32_t GetU32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8 and 0 stays 0. The 64-bit type keeps a 32-bit
// size near the maximum from wrapping to 0.
uint64_t Padded(uint64_t size) { return (size + 3) & ~(uint64_t)3; }

// One entry of a checked archive.
struct Entry {
    uint32_t kind;
    uint32_t offset; // resolved block offset
    // Points into the parsed bytes, as data does, so an Entry must not outlive the mapping it came
    // from.
    const char* name;
    uint32_t tag;
    const unsigned char* data; // tag 2 only
    uint32_t size;             // tag 2 only
};

enum ParseResult { kParseOk, kParseNotArchive, kParseBadIndexTag, kParseDamaged };

// Checks the whole layout against the file's length before anything is used:
// the end marker, the entry count, every entry and every block must lie inside
// the file. Blocks whose tag is not 2 are kept (as corrupted entries).
ParseResult ParseArchive(const unsigned char* base, size_t length, std::vector<Entry>& entries)
{
    entries.clear();
    // The magic alone, with nothing after it, also counts as not an archive; a file of 5 to 7
    // bytes that starts with the magic is reported as damaged instead.
    if (!base || length <= 4 || memcmp(base, kMagic, 4) != 0) {
        return kParseNotArchive;
    }
    if (length < 8) {
        return kParseDamaged;
    }
    if (GetU32(base + 4) != kIndexTag) {
        return kParseBadIndexTag;
    }
    // The smallest archive has no entries: 16 bytes of magic, index tag, index length and count,
    // then the 8-byte end marker. All fields are 4 bytes or padded to 4, so any other remainder
    // means lost or added bytes. This test also keeps the later subtraction of 16 from going below
    // zero.
    if (length < 16 + kEndMarkerSize || (length & 3) != 0) {
        return kParseDamaged;
    }
    const unsigned char* marker = base + length - kEndMarkerSize;
    if (GetU32(marker) != kEndMarker || GetU32(marker + 4) != 0) {
        return kParseDamaged;
    }

    // The cursor ends where the end marker starts.
    Vex::ArchiveReader reader;
    // Attach leaves the cursor at 4, after the magic; byte 12 is the entry count, past the index
    // tag and index length.
    if (!reader.Attach(base, length - kEndMarkerSize) || !reader.Seek(12)) {
        return kParseDamaged;
    }
    uint32_t count = 0;
    if (!reader.ReadU32(&count)) {
        return kParseDamaged;
    }
    // Every entry takes at least 16 bytes and every block 12.
    if ((uint64_t)count * 28 > reader.GetLength() - 16) {
        return kParseDamaged;
    }

    entries.reserve(count);
    for (uint32_t i = 0; i < count; i++) {
        Entry entry = {};
        unsigned int nameLength = 0;
        if (!reader.ReadU32(&entry.kind) || !reader.ReadU32(&entry.offset) ||
            !(entry.name = reader.ReadString(&nameLength))) {
            entries.clear();
            return kParseDamaged;
        }
        entries.push_back(entry);
    }

    // An offset with the top bit set means the block that directly follows
    // the previous one (the first follows the index).
    uint64_t next = reader.GetPosition();
    for (Entry& entry : entries) {
        // Resolving depends on index order, because next comes from the entry handled just before.
        // An explicit offset also resets the chain for an unresolved entry that follows it.
        uint64_t offset = (entry.offset & kOffsetUnresolved) ? next : entry.offset;
        unsigned int tag = 0, blockLength = 0;
        // The offset is compared in 64 bits before the cast to size_t, which could cut it short
        // where size_t is 32 bits.
        if (offset > reader.GetLength() || !reader.Seek((size_t)offset) ||
            !reader.ReadTag(&tag, &blockLength)) {
            entries.clear();
            return kParseDamaged;
        }
        entry.offset = (uint32_t)offset;
        entry.tag = tag;
        if (tag == kDataTag) {
            unsigned int size = 0;
            const unsigned char* data = reader.ReadData(&size);
            if (!data) {
                entries.clear();
                return kParseDamaged;
            }
            entry.data = data;
            entry.size = size;
        }
        // The block length counts what follows the 8-byte tag and length pair: a block at 36 with
        // length 12 puts the next one at 36 + 8 + 12 = 56.
        next = offset + 8 + (uint64_t)blockLength;
    }
    return kParseOk;
}

// A plain file name: not empty, not "." or "..", no separator.
bool IsPlainFileName(const char* name)
{
    return name[0] != '\0' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && !strchr(name, '/');
}

const char* LastPathComponent(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string JoinPath(const char* directory, const char* name)
{
    // The String's buffer may be null, and building a std::string from a null pointer is
    // undefined, hence the fallback to an empty path.
    Vex::String path(directory);
    path.AppendPathComponent(name);
    return path.GetString() ? path.GetString() : "";
}

// A read-only mapping of a whole archive file for the offline tools.
struct MappedArchive {
    const unsigned char* base = nullptr;
    size_t length = 0;
    std::vector<Entry> entries;

    ~MappedArchive() { Vex_UnmapFile((void*)base, length); }

    // Prints the tool message for what went wrong and returns false.
    bool Load(const char* path)
    {
        int fd = Vex_Open(path, O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) {
            fprintf(stderr, "qov: cannot open archive '%s'\n", path);
            return false;
        }
        struct stat info;
        if (fstat(fd, &info) != 0) {
            fprintf(stderr, "qov: cannot stat archive '%s'\n", path);
            Vex_Close(fd);
            return false;
        }
        // Anything but a regular file gets length 0 and is not mapped; ParseArchive then sees a
        // null base and the file is reported as not an archive.
        length = S_ISREG(info.st_mode) ? (size_t)info.st_size : 0;
        base = length > 4 ? (const unsigned char*)Vex_MapFile(fd, 0, length, false) : nullptr;
        Vex_Close(fd);
        if (!base) {
            length = 0;
        }
        // A wrong index tag and a damaged layout share the default case and so the same message.
        switch (ParseArchive(base, length, entries)) {
        case kParseOk:
            return true;
        case kParseNotArchive:
            fprintf(stderr, "qov: file '%s' is not a qov archive\n", path);
            return false;
        default:
            fprintf(stderr, "qov: archive '%s' is damaged\n", path);
            return false;
        }
    }
};

// Returns the number of data blocks found, including those that could not be written; callers must
// look at failures to know whether everything was extracted. A bad entry is counted and skipped,
// and the rest still go out. If names is given, it receives each extracted name once, in index
// order.
int ExtractArchive(const char* directory, const char* archivePath, int* failures,
                   std::vector<std::string>* names)
{
    int problems = 0;
    int blocks = 0;
    MappedArchive archive;
    if (!archive.Load(archivePath)) {
        problems++;
    } else {
        for (const Entry& entry : archive.entries) {
            if (entry.tag != kDataTag) {
                fprintf(stderr, "qov: entry '%s' of archive '%s' is corrupted\n", entry.name, archivePath);
                problems++;
                continue;
            }
            blocks++;
            if (!IsPlainFileName(entry.name)) {
                fprintf(stderr, "qov: entry '%s' of archive '%s' is not a plain file name; not extracted\n",
                        entry.name, archivePath);
                problems++;
                continue;
            }
            std::string path = JoinPath(directory, entry.name);
            // Mapping a file for shared writing needs a descriptor open for reading too, hence
            // O_RDWR. O_NOFOLLOW makes the open fail if the last path component is a symbolic
            // link. A repeated entry name truncates the earlier file, so the last one wins.
            int fd = Vex_Open(path.c_str(), O_TRUNC | O_CREAT | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                fprintf(stderr, "qov: cannot open '%s' for writing\n", path.c_str());
                problems++;
                continue;
            }
            // An empty range cannot be mapped, so for a zero-size entry creating the file is
            // enough.
            if (entry.size > 0) {
                void* target = nullptr;
                // The file is empty after O_TRUNC and must get its full length first, since
                // touching mapped pages beyond the end of a file raises a bus error.
                if (ftruncate(fd, (off_t)entry.size) == 0) {
                    target = Vex_MapFile(fd, 0, entry.size, true);
                }
                if (!target) {
                    fprintf(stderr, "qov: cannot map '%s' for writing\n", path.c_str());
                    problems++;
                    Vex_Close(fd);
                    continue;
                }
                memcpy(target, entry.data, entry.size);
                Vex_UnmapFile(target, entry.size);
            }
            Vex_Close(fd);
            if (names) {
                bool known = false;
                for (const std::string& n : *names) {
                    known = known || n == entry.name;
                }
                // A repeated name keeps its first position in the list, matching the single file
                // it left on disk.
                if (!known) {
                    names->push_back(entry.name);
                }
            }
        }
    }
    if (failures) {
        *failures = problems;
    }
    return blocks;
}

// Deletes the working directory of a create when it goes out of scope.
struct WorkingDirectory {
    std::string path;
    ~WorkingDirectory()
    {
        if (!path.empty()) {
            Vex_DeleteDirectory(path.c_str());
        }
    }
};

// Fills *size with the size of a regular file, or prints why it cannot be archived.
bool SizeOfInput(const char* path, uint64_t* size)
{
    // stat follows symbolic links, so a link to a regular file is accepted with the target's size.
    struct stat info;
    if (stat(path, &info) != 0) {
        fprintf(stderr, "qov: cannot stat file '%s'\n", path);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        fprintf(stderr, "qov: cannot serialize file '%s' (%s)\n", path,
                strerror(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
        return false;
    }
    *size = (uint64_t)info.st_size;
    return true;
}

// A new file beside path for the archive being written, with the mode "wb"
// would give it.
FILE* OpenTemporaryBeside(const char* path, std::string& temporary)
{
    // Being in the same directory keeps the temporary file on the same file system, which rename
    // needs to replace the archive in one step.
    temporary = std::string(path) + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    // mkostemp writes the chosen name over the X's, so it needs a writable, terminated buffer
    // rather than the string itself.
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        temporary.clear();
        return nullptr;
    }
    temporary = name.data();
    // The mask can only be read by setting it, so it is set to 0 and put back at once. mkostemp
    // creates files as 0600; with a mask of 022 the next call widens that to 0644.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        close(fd);
        // On failure the file is removed and the name cleared, which tells the caller there is
        // nothing left to unlink.
        unlink(temporary.c_str());
        temporary.clear();
    }
    return stream;
}

} // namespace

namespace Vex {

// ----------------------------------------------------------------------------
// Archive

namespace {

// Process-wide fallback for LuaLoader when its closure carries no archive; null means there is no
// fallback.
Archive::LoaderLookup sLoaderLookup = nullptr;

// Calls the function with debug.traceback as the error handler when the state has one, and with a
// plain lua_pcall otherwise. Either way the stack ends up as lua_pcall would leave it.
int DefaultProtectedCall(lua_State* L, int nargs, int nresults)
{
    // Absolute index of the function below its arguments: with 5 values on the stack and nargs 2
    // it is 3.
    int function = lua_gettop(L) - nargs;
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "traceback");
        lua_remove(L, -2);
    }
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return lua_pcall(L, nargs, nresults, 0);
    }
    // The handler takes the function's slot and pushes function and arguments up by one, so the
    // same index now names the handler. It sits below the results and is removed after the call.
    lua_insert(L, function);
    int status = lua_pcall(L, nargs, nresults, function);
    lua_remove(L, function);
    return status;
}

Archive::ProtectedCall sProtectedCall = DefaultProtectedCall;

} // namespace

// Never reports failure directly: a file that cannot be opened, mapped or parsed leaves fCount at
// 0, so lookups simply find nothing. The mapping is kept even if parsing fails, and the destructor
// releases it.
Archive::Archive(Vex_Allocator* allocator, const char* path)
    : fAllocator(allocator), fIndex(nullptr), fCount(0), fMapping(nullptr), fMappingLength(0)
{
    int fd = path ? Vex_Open(path, O_RDONLY | O_CLOEXEC, 0) : -1;
    if (fd < 0) {
        return;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 4) {
        fMappingLength = (size_t)info.st_size;
        fMapping = (const unsigned char*)Vex_MapFile(fd, 0, fMappingLength, false);
    }
    Vex_Close(fd);
    if (!fMapping) {
        fMappingLength = 0;
        return;
    }

    std::vector<Entry> entries;
    if (ParseArchive(fMapping, fMappingLength, entries) != kParseOk || entries.empty()) {
        return;
    }
    fIndex = (Record*)calloc(entries.size(), sizeof(Record));
    if (!fIndex) {
        return;
    }
    for (const Entry& entry : entries) {
        fIndex[fCount].kind = entry.kind;
        fIndex[fCount].offset = entry.offset;
        // Not a copy: the name lies in the mapping, which therefore has to stay in place as long
        // as fIndex is used.
        fIndex[fCount].name = entry.name;
        fCount++;
    }
}

Archive::~Archive()
{
    Vex_UnmapFile((void*)fMapping, fMappingLength);
    free(fIndex);
}

const char* Archive::GetName(int index) const
{
    return index >= 0 && index < fCount ? fIndex[index].name : nullptr;
}

// Looks only at names. An entry whose block is corrupted still counts as present, although
// LoadResource will fail on it.
bool Archive::HasResource(const char* name) const
{
    for (int i = 0; name && i < fCount; ++i) {
        const char* entry = GetName(i);
        if (entry && Vex_StringCompare(entry, name) == 0) {
            return true;
        }
    }
    return false;
}

// Leaves exactly one value on the stack: the compiled chunk with status 0, or an error message
// with a nonzero status. Syntax errors come back as the status of luaL_loadbuffer.
int Archive::LoadResource(lua_State* L, const char* name)
{
    if (!fMapping) {
        lua_pushfstring(L, "resource (%s) does not exist in archive", name);
        return kStatusFileError;
    }

    bool corrupted = false;
    for (int i = 0; i < fCount; i++) {
        const Record& record = fIndex[i];
        if (Vex_StringCompare(record.name, name) != 0) {
            continue;
        }
        // The layout was checked when the archive was opened; the bounds are
        // tested again so that no lookup can read outside the mapping.
        uint64_t offset = record.offset;
        // The offset is widened to 64 bits, so adding 12 and a size near 2^32 cannot wrap round
        // and pass the bounds test.
        if (offset + 12 <= fMappingLength && GetU32(fMapping + offset) == kDataTag) {
            uint32_t size = GetU32(fMapping + offset + 8);
            if (offset + 12 + size <= fMappingLength) {
                return luaL_loadbuffer(L, (const char*)fMapping + offset + 12, size, name);
            }
        }
        // The search goes on after a corrupted match, so a later entry of the same name can still
        // serve the request. The flag only picks the message if none does.
        corrupted = true;
    }

    if (corrupted) {
        lua_pushfstring(L, "archive is corrupted. could not resolve resource (%s)", name);
    } else {
        lua_pushfstring(L, "resource (%s) does not exist in archive", name);
    }
    return kStatusFileError;
}

// Expects the nargs arguments on top of the stack already. If loading fails they stay there, with
// the error message above them.
int Archive::DoResource(lua_State* L, const char* name, int nargs)
{
    int status = LoadResource(L, name);
    if (status != 0) {
        return status;
    }
    // Lua wants the function below its arguments: with nargs 2, "a b chunk" becomes "chunk a b".
    lua_insert(L, -(nargs + 1));
    return sProtectedCall(L, nargs, 0);
}

int Archive::LuaLoader(lua_State* L)
{
    std::string name = luaL_checkstring(L, 1);
    name += ".lu";

    Archive* archive = (Archive*)lua_touserdata(L, lua_upvalueindex(1));
    if (!archive && sLoaderLookup) {
        archive = sLoaderLookup(L);
    }
    if (!archive) {
        lua_pushfstring(L, "resource (%s) does not exist in archive", name.c_str());
        return 1;
    }
    // The status is not needed: a Lua package loader returns either the chunk or a string saying
    // why there is none, and LoadResource leaves one or the other on top.
    archive->LoadResource(L, name.c_str());
    return 1;
}

void Archive::SetLoaderLookup(LoaderLookup lookup) { sLoaderLookup = lookup; }

// Null restores the default, so DoResource can call through the pointer without a test.
void Archive::SetProtectedCall(ProtectedCall call) { sProtectedCall = call ? call : DefaultProtectedCall; }

// ----------------------------------------------------------------------------
// ArchiveWriter

ArchiveWriter::ArchiveWriter() : fStream(nullptr), fFailed(false) {}

ArchiveWriter::~ArchiveWriter()
{
    if (fStream) {
        fclose(fStream);
    }
}

bool ArchiveWriter::Open(const char* path)
{
    FILE* stream = Vex_FileOpen(path, "wb");
    return stream && Attach(stream);
}

// Takes ownership of the stream, even when writing the magic fails, and closes any earlier one.
// The failure flag starts afresh, so one writer can be used for several archives in turn.
bool ArchiveWriter::Attach(FILE* stream)
{
    if (fStream) {
        fclose(fStream);
    }
    fStream = stream;
    fFailed = stream == nullptr;
    WriteBytes(kMagic, sizeof(kMagic));
    return !fFailed;
}

// A short write only sets the flag, which stays set until the next Attach. Callers can therefore
// write a whole archive and test once, at Close.
void ArchiveWriter::WriteBytes(const void* data, size_t length)
{
    if (!fStream || fwrite(data, 1, length, fStream) != length) {
        fFailed = true;
    }
}

// Emits the low byte first whatever the host's order, matching GetU32: 0x01020304 is stored as 04
// 03 02 01.
void ArchiveWriter::WriteU32(unsigned int value)
{
    unsigned char bytes[4];
    for (int i = 0; i < 4; i++) {
        bytes[i] = (unsigned char)(value & 0xFF);
        value >>= 8;
    }
    WriteBytes(bytes, 4);
}

void ArchiveWriter::WriteTag(unsigned int tag, unsigned int length)
{
    WriteU32(tag);
    WriteU32(length);
}

void ArchiveWriter::WriteString(const char* text, unsigned int length)
{
    static const unsigned char kZeros[4] = {0, 0, 0, 0};
    WriteU32(length);
    WriteBytes(text, length);
    // Adds 1 to 4 zeros, never none, so the text is always terminated in the file: 7 characters
    // get 1 zero and 8 get 4. ReadString relies on that terminator.
    WriteBytes(kZeros, ((length & ~3u) + 4) - length);
}

// Returns the number of bytes including padding, or -1 if the input cannot be opened or read.
// Failed writes do not show here; they are kept in fFailed.
long long ArchiveWriter::WriteFile(const char* path)
{
    FILE* in = Vex_FileOpen(path, "rb");
    if (!in) {
        fprintf(stderr, "qov: cannot serialize file '%s' (%s)\n", path, strerror(errno));
        return -1;
    }
    long long total = 0;
    char buffer[4096];
    size_t n;
    while ((n = Vex_FileRead(buffer, 1, sizeof(buffer), in)) > 0) {
        WriteBytes(buffer, n);
        total += (long long)n;
    }
    bool readFailed = Vex_FileError(in) != 0;
    // Saved before the close, which may change errno.
    int readError = errno;
    Vex_FileClose(in);
    if (readFailed) {
        fprintf(stderr, "qov: cannot serialize file '%s' (%s)\n", path, strerror(readError));
        return -1;
    }
    static const unsigned char kZeros[4] = {0, 0, 0, 0};
    long long padded = (long long)Padded((uint64_t)total);
    WriteBytes(kZeros, (size_t)(padded - total));
    return padded;
}

// fclose flushes what is still buffered, so a full disk may show only here. Clearing fStream keeps
// the destructor from closing it again.
bool ArchiveWriter::Close()
{
    if (fStream && fclose(fStream) != 0) {
        fFailed = true;
    }
    fStream = nullptr;
    return !fFailed;
}

// ----------------------------------------------------------------------------
// ArchiveReader

ArchiveReader::ArchiveReader() : fBase(nullptr), fLength(0), fPosition(0), fOwnsMapping(false) {}

ArchiveReader::~ArchiveReader() { Close(); }

void ArchiveReader::Close()
{
    // Memory handed in through Attach still belongs to the caller; only a mapping made by Open is
    // released.
    if (fOwnsMapping) {
        Vex_UnmapFile((void*)fBase, fLength);
    }
    fBase = nullptr;
    fLength = 0;
    fPosition = 0;
    fOwnsMapping = false;
}

bool ArchiveReader::Open(const char* path)
{
    Close();
    int fd = Vex_Open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    size_t length = 0;
    void* mapping = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        length = (size_t)info.st_size;
        mapping = Vex_MapFile(fd, 0, length, false);
    }
    Vex_Close(fd);
    if (!mapping) {
        return false;
    }
    if (!Attach(mapping, length)) {
        Vex_UnmapFile(mapping, length);
        return false;
    }
    // Has to come after Attach, which calls Close and so resets the flag.
    fOwnsMapping = true;
    return true;
}

bool ArchiveReader::Attach(const void* base, size_t length)
{
    Close();
    if (!base || length < 4 || memcmp(base, kMagic, 4) != 0) {
        return false;
    }
    fBase = (const unsigned char*)base;
    fLength = length;
    fPosition = 4;
    return true;
}

bool ArchiveReader::ReadU32(unsigned int* value)
{
    // The cursor never passes fLength, so the subtraction cannot wrap. A failed read leaves the
    // cursor where it was.
    if (!fBase || fLength - fPosition < 4) {
        return false;
    }
    *value = GetU32(fBase + fPosition);
    fPosition += 4;
    return true;
}

bool ArchiveReader::ReadTag(unsigned int* tag, unsigned int* length)
{
    if (!fBase || fLength - fPosition < 8) {
        return false;
    }
    *tag = GetU32(fBase + fPosition);
    *length = GetU32(fBase + fPosition + 4);
    fPosition += 8;
    return true;
}

// Returns a pointer into the attached bytes, valid only while they are. On failure the cursor goes
// back to the length field.
const char* ArchiveReader::ReadString(unsigned int* length)
{
    size_t start = fPosition;
    unsigned int n = 0;
    if (!ReadU32(&n)) {
        return nullptr;
    }
    // Computed in 64 bits: a length of 0xFFFFFFFF gives 2^32, which fails the next test, whereas
    // 32-bit arithmetic would give 0 and pass.
    uint64_t field = ((uint64_t)n & ~(uint64_t)3) + 4;
    if (field > fLength - fPosition) {
        fPosition = start;
        return nullptr;
    }
    const char* text = (const char*)fBase + fPosition;
    // The field is always longer than n, so text[n] is inside it. Requiring the first zero exactly
    // there makes strlen agree with the stored length.
    if (text[n] != '\0' || memchr(text, '\0', n) != nullptr) {
        fPosition = start;
        return nullptr;
    }
    fPosition += (size_t)field;
    *length = n;
    return text;
}

const unsigned char* ArchiveReader::ReadData(unsigned int* size)
{
    size_t start = fPosition;
    unsigned int n = 0;
    if (!ReadU32(&n)) {
        return nullptr;
    }
    uint64_t field = Padded(n);
    if (field > fLength - fPosition) {
        fPosition = start;
        return nullptr;
    }
    // For size 0 this may be the very end of the attached range; it is still non-null, so an empty
    // block is not mistaken for a failure.
    const unsigned char* data = fBase + fPosition;
    fPosition += (size_t)field;
    *size = n;
    return data;
}

bool ArchiveReader::Seek(size_t offset)
{
    // The end itself is a valid position; reads from there fail.
    if (!fBase || offset > fLength) {
        return false;
    }
    fPosition = offset;
    return true;
}

bool ArchiveReader::SeekRelative(long long delta)
{
    long long target = (long long)fPosition + delta;
    // The sign is tested before the cast, which would turn a negative target into a huge offset.
    return target >= 0 && Seek((size_t)target);
}

} // namespace Vex

// ----------------------------------------------------------------------------
// Offline tools

int Vex_ArchiveExtract(const char* directory, const char* archivePath, int* failures)
{
    return ExtractArchive(directory, archivePath, failures, nullptr);
}

// Returns the number of lines printed, or -1 if the archive cannot be loaded, which sets it apart
// from an archive with no entries (0). Sizes are the stored ones, without padding.
int Vex_ArchiveList(const char* archivePath, int* failures)
{
    MappedArchive archive;
    if (!archive.Load(archivePath)) {
        if (failures) {
            *failures = 1;
        }
        return -1;
    }
    int problems = 0;
    int lines = 0;
    for (const Entry& entry : archive.entries) {
        if (entry.tag != kDataTag) {
            fprintf(stderr, "qov: entry '%s' of archive '%s' is corrupted\n", entry.name, archivePath);
            problems++;
            continue;
        }
        fprintf(stdout, "%7d %s\n", (int)entry.size, entry.name);
        lines++;
    }
    fflush(stdout);
    if (failures) {
        *failures = problems;
    }
    return lines;
}

// If the archive already exists, its entries are kept and merged with the given files, so a count
// of 0 rewrites it unchanged in content. Until the final rename the existing archive is only read,
// and a failure at any step leaves it as it was.
bool Vex_ArchiveCreate(const char* archivePath, int count, const char* const* files)
{
    if (!archivePath || count < 0 || (count > 0 && !files)) {
        return false;
    }

    // Every given file must be a readable regular file before anything is written.
    for (int i = 0; i < count; i++) {
        uint64_t size;
        if (!SizeOfInput(files[i], &size)) {
            return false;
        }
    }

    // Has to live to the end of the function, because in a merge the inputs are paths inside this
    // directory.
    WorkingDirectory work;
    std::vector<std::string> inputs;
    if (Vex_FileExists(archivePath)) {
        // Merge: the archive's entries, then the given files, which replace an
        // entry of the same name in place.
        std::string pathTemplate = std::string(Vex_GetTempDirectory()) + "/CBXXXXXX";
        std::vector<char> buffer(pathTemplate.begin(), pathTemplate.end());
        buffer.push_back('\0');
        if (!Vex_MakeTempDirectory(buffer.data())) {
            fprintf(stderr, "qov: cannot create a working directory (%s)\n", strerror(errno));
            return false;
        }
        work.path = buffer.data();

        std::vector<std::string> names;
        int problems = 0;
        ExtractArchive(work.path.c_str(), archivePath, &problems, &names);
        // One entry that cannot be extracted stops the merge; going on would drop it from the new
        // archive.
        if (problems > 0) {
            return false;
        }
        for (int i = 0; i < count; i++) {
            const char* name = LastPathComponent(files[i]);
            std::string target = JoinPath(work.path.c_str(), name);
            if (!IsPlainFileName(name) || !Vex_CopyFile(files[i], target.c_str())) {
                fprintf(stderr, "qov: cannot open '%s' for reading\n", files[i]);
                return false;
            }
            bool known = false;
            for (const std::string& n : names) {
                known = known || n == name;
            }
            if (!known) {
                names.push_back(name);
            }
        }
        for (const std::string& name : names) {
            inputs.push_back(JoinPath(work.path.c_str(), name.c_str()));
        }
    } else {
        for (int i = 0; i < count; i++) {
            inputs.push_back(files[i]);
        }
    }

    // Sizes and the layout; every offset must stay below 2^31.
    std::vector<uint64_t> sizes(inputs.size());
    uint64_t entriesSize = 0;
    for (size_t i = 0; i < inputs.size(); i++) {
        if (!SizeOfInput(inputs[i].c_str(), &sizes[i])) {
            return false;
        }
        uint64_t nameLength = strlen(LastPathComponent(inputs[i].c_str()));
        // Kind, offset and name length take 12 bytes and the padded name the rest: "main.lu" has 7
        // characters, so 4 + 16 = 20.
        entriesSize += (nameLength & ~(uint64_t)3) + 16;
    }
    // With that one name and 5 bytes of data, the index ends at 16 + 20 = 36, the block takes 12 +
    // 8 = 20, and the end marker at 56 brings the file to 64 bytes.
    uint64_t end = 16 + entriesSize;
    for (size_t i = 0; i < inputs.size(); i++) {
        end += 12 + Padded(sizes[i]);
        if (end + kEndMarkerSize >= kOffsetUnresolved) {
            fprintf(stderr, "qov: file '%s' does not fit in the archive\n", inputs[i].c_str());
            return false;
        }
    }

    std::string temporary;
    FILE* stream = OpenTemporaryBeside(archivePath, temporary);
    Vex::ArchiveWriter writer;
    // Once attached, the stream belongs to the writer, whose destructor closes it on the early
    // return.
    if (!stream || !writer.Attach(stream)) {
        fprintf(stderr, "qov: cannot open archive '%s' for writing\n", archivePath);
        if (!temporary.empty()) {
            unlink(temporary.c_str());
        }
        return false;
    }

    // The length covers the count and the entries, 4 + 20 = 24 in the example, but not the tag and
    // length themselves.
    writer.WriteTag(kIndexTag, (uint32_t)(4 + entriesSize));
    writer.WriteU32((uint32_t)inputs.size());
    uint64_t offset = 16 + entriesSize;
    for (size_t i = 0; i < inputs.size(); i++) {
        const char* name = LastPathComponent(inputs[i].c_str());
        writer.WriteU32(kEntryKind);
        writer.WriteU32((uint32_t)offset);
        writer.WriteString(name, (unsigned int)strlen(name));
        // Must advance by exactly what the block loop below writes, or the index would point at
        // the wrong places.
        offset += 12 + Padded(sizes[i]);
    }
    bool ok = true;
    for (size_t i = 0; i < inputs.size() && ok; i++) {
        // Covers the size field and the padded data, so that a reader adding 8 and this length
        // lands on the next block.
        writer.WriteTag(kDataTag, (uint32_t)(Padded(sizes[i]) + 4));
        writer.WriteU32((uint32_t)sizes[i]);
        long long written = writer.WriteFile(inputs[i].c_str());
        if (written < 0) {
            ok = false;
        } else if ((uint64_t)written != Padded(sizes[i])) {
            // WriteFile reads the input anew, after its size has gone into the index and block
            // header; a different padded length would shift every later block.
            fprintf(stderr, "qov: file '%s' changed while it was archived\n", inputs[i].c_str());
            ok = false;
        }
    }
    writer.WriteTag(kEndMarker, 0);
    // Close comes first in the condition so that the stream is closed even when an earlier step
    // has failed.
    if (!writer.Close() && ok) {
        fprintf(stderr, "qov: cannot write archive '%s' (%s)\n", archivePath, strerror(errno));
        ok = false;
    }
    if (ok && rename(temporary.c_str(), archivePath) != 0) {
        fprintf(stderr, "qov: cannot write archive '%s' (%s)\n", archivePath, strerror(errno));
        ok = false;
    }
    if (!ok) {
        unlink(temporary.c_str());
    }
    return ok;
}

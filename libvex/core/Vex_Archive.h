// The resource archive: one read-only mapped file holding the game's compiled
// chunks by name, and the offline tools that create, extract and list archives.
//
// Format (every integer unsigned 32-bit little-endian, every entry and block
// at a multiple of 4):
//   'v' 'o' 'q' 0x01 | index tag 1 | index size | entry count N
//   N entries: kind 1 | block offset | name length L | name, NUL, zero filling
//              (the name field takes (L & ~3) + 4 bytes)
//   N blocks:  tag 2 | ((S + 3) & ~3) + 4 | data size S | data, zero filling
//   end marker: 0xFFFFFFFF 0
// Readers check every count, length and offset against the file's size: a
// damaged archive has no entries, so every lookup fails.
#pragma once

#include "Vex_Allocator.h"

#include <cstddef>
#include <cstdio>

struct lua_State;

namespace Vex {

class Archive {
public:
    // Maps the file at path. A missing, unreadable or damaged file gives an
    // archive without entries.
    Archive(Vex_Allocator* allocator, const char* path);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Pushes the named chunk, compiled, and returns 0; or pushes an error
    // message and returns the loader's status or 6 (LUA_ERRFILE) for a missing
    // or corrupted resource. Never raises.
    int LoadResource(lua_State* L, const char* name);
    // LoadResource, then calls the chunk with the nargs values on top of the
    // stack (no results) through the protected call; returns its status.
    int DoResource(lua_State* L, const char* name, int nargs);

    // The package loader: the module name (argument 1) with ".lu" appended is
    // looked up in the archive; returns the chunk or the message string. The
    // archive is the closure's light-userdata upvalue 1 when it has one, else
    // the one the loader lookup gives.
    static int LuaLoader(lua_State* L);

    // How LuaLoader finds the Runtime's archive when it has no upvalue.
    typedef Archive* (*LoaderLookup)(lua_State* L);
    static void SetLoaderLookup(LoaderLookup lookup);
    // The protected call of DoResource (nargs arguments above the function,
    // nresults results). The default is lua_pcall with debug.traceback as the
    // message handler; the Lua context installs its own. Null restores it.
    typedef int (*ProtectedCall)(lua_State* L, int nargs, int nresults);
    static void SetProtectedCall(ProtectedCall call);

    int GetCount() const { return fCount; }
    // Name of entry index (null outside 0..count-1).
    const char* GetName(int index) const;
    // True when an entry has that name.
    bool HasResource(const char* name) const;
    bool IsMapped() const { return fMapping != nullptr; }

private:
    struct Record {
        unsigned int kind;
        unsigned int offset;
        const char* name;
    };

    Vex_Allocator* fAllocator;
    Record* fIndex;
    int fCount;
    const unsigned char* fMapping;
    size_t fMappingLength;
};

// Writes an archive one primitive at a time; integers go least significant
// byte first. Every write is checked: Close reports whether all succeeded.
class ArchiveWriter {
public:
    ArchiveWriter();
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Opens path "wb" and writes the magic.
    bool Open(const char* path);
    // Takes over an open stream and writes the magic.
    bool Attach(FILE* stream);
    void WriteTag(unsigned int tag, unsigned int length);
    void WriteU32(unsigned int value);
    // The length, the bytes, a NUL and zero filling to a multiple of 4.
    void WriteString(const char* text, unsigned int length);
    // Copies the file's bytes and 0 to 3 zero bytes; returns the padded size,
    // or -1 after printing why when the file cannot be read.
    long long WriteFile(const char* path);
    // Closes the stream; true when every write (and the close) succeeded.
    bool Close();
    bool HasFailed() const { return fFailed; }

private:
    void WriteBytes(const void* data, size_t length);

    FILE* fStream;
    bool fFailed;
};

// A bounded reading cursor over an archive in memory. Every read checks the
// cursor's length and fails (false / null) instead of reading past it.
class ArchiveReader {
public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Maps the file read-only and tests the magic; the cursor is then past it.
    bool Open(const char* path);
    // The same over length bytes at base, which the caller keeps alive.
    bool Attach(const void* base, size_t length);
    void Close();

    bool ReadTag(unsigned int* tag, unsigned int* length);
    bool ReadU32(unsigned int* value);
    // A counted string: its length, its bytes (with no NUL among them), a NUL
    // and the filling. Null when it does not fit or is not terminated.
    const char* ReadString(unsigned int* length);
    // A counted data item with its filling; null when it does not fit.
    const unsigned char* ReadData(unsigned int* size);
    bool Seek(size_t offset);
    bool SeekRelative(long long delta);

    size_t GetPosition() const { return fPosition; }
    size_t GetLength() const { return fLength; }
    const unsigned char* GetBase() const { return fBase; }

private:
    const unsigned char* fBase;
    size_t fLength;
    size_t fPosition;
    bool fOwnsMapping;
};

} // namespace Vex

// Writes an archive of the given files, each entry named after the file's last
// path component. When archivePath exists, its entries are kept (in their
// order) and the given files replace or follow them. The archive is written
// beside archivePath and renamed over it only when complete, so a failure never
// damages an existing archive. Messages go to standard error; false on failure.
bool Vex_ArchiveCreate(const char* archivePath, int count, const char* const* files);
// Writes every data block into directory under its entry's name; returns the
// number of data blocks met. Entries whose names are not plain file names are
// not written. *failures (when given) is set to the number of problems met
// (0 on complete success).
int Vex_ArchiveExtract(const char* directory, const char* archivePath, int* failures = nullptr);
// Prints "%7d %s\n" (data size, name) per data block to standard output;
// returns the number of lines, or -1 when the archive cannot be read.
// *failures as for Vex_ArchiveExtract.
int Vex_ArchiveList(const char* archivePath, int* failures = nullptr);

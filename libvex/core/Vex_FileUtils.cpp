/*
 * Wraps the C and POSIX file calls and builds larger operations from them: copying a file,
 * creating a chain of directories, deleting a tree and resolving paths whose last parts may not
 * exist yet. The wrappers pass on the result of the wrapped call, with errno as it was left.
 * Deleting a tree works from the list that Vex_ListDirectory returns, and the containment test
 * compares paths resolved by Vex_RealPath. No state is kept between calls.
 */
#include "Vex_FileUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

FILE* Vex_FileOpen(const char* path, const char* mode) { return fopen(path, mode); }
int Vex_FileFlush(FILE* stream) { return fflush(stream); }
int Vex_FileClose(FILE* stream) { return fclose(stream); }
int Vex_FileEOF(FILE* stream) { return feof(stream); }
int Vex_FileError(FILE* stream) { return ferror(stream); }
void Vex_FileClearError(FILE* stream) { clearerr(stream); }
long Vex_FileTell(FILE* stream) { return ftell(stream); }
void Vex_FileRewind(FILE* stream) { rewind(stream); }
size_t Vex_FileRead(void* buffer, size_t size, size_t count, FILE* stream)
{
    return fread(buffer, size, count, stream);
}
int Vex_FileGetChar(FILE* stream) { return getc(stream); }
int Vex_FileUngetChar(int c, FILE* stream) { return ungetc(c, stream); }
int Vex_FileSeek(FILE* stream, long offset, int whence) { return fseek(stream, offset, whence); }

int Vex_Open(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
int Vex_Close(int fd) { return close(fd); }
int Vex_LStat(const char* path, struct stat* info) { return lstat(path, info); }

bool Vex_FileExists(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0;
}

// The offset must be a multiple of the page size, or mmap fails and the result is null. A writable
// mapping needs a descriptor opened for both reading and writing.
void* Vex_MapFile(int fd, size_t offset, size_t length, bool writable)
{
    if (length == 0) {
        return nullptr;
    }
    int protection = writable ? (PROT_READ | PROT_WRITE) : PROT_READ;
    void* address = mmap(nullptr, length, protection, MAP_SHARED, fd, (off_t)offset);
    // MAP_FAILED is not null, so it is translated here; the null tests in Vex_UnmapFile and
    // Vex_SyncMappedFile depend on that.
    return address == MAP_FAILED ? nullptr : address;
}

void Vex_UnmapFile(void* address, size_t length)
{
    if (address) {
        munmap(address, length);
    }
}

void Vex_SyncMappedFile(void* address, size_t length)
{
    if (address) {
        msync(address, length, MS_SYNC);
    }
}

bool Vex_DeleteFile(const char* path) { return unlink(path) == 0; }

// Opening needs read permission, so a directory that cannot be read gives false here, while
// IsDirectoryPath below only asks stat.
bool Vex_IsDirectory(const char* path)
{
    DIR* dir = path ? opendir(path) : nullptr;
    if (!dir) {
        return false;
    }
    closedir(dir);
    return true;
}

// The template must be writable memory ending in XXXXXX; a string literal will not do.
char* Vex_MakeTempDirectory(char* pathTemplate) { return mkdtemp(pathTemplate); }

const char* Vex_GetTempDirectory() { return "/tmp"; }

namespace {

int DescriptorOf(FILE* stream) { return fileno(stream); }

// Repeats a read that a signal interrupted. It may return fewer bytes than asked for, so callers
// loop until 0, the end of the file.
ssize_t ReadNoInterrupt(int fd, void* buffer, size_t length)
{
    ssize_t n;
    do {
        n = read(fd, buffer, length);
    } while (n < 0 && errno == EINTR);
    return n;
}

// write may take only part of the data: if 600 of 1024 bytes are accepted, the next round sends
// the other 424 from data + 600.
bool WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= (size_t)n;
    }
    return true;
}

} // namespace

bool Vex_CopyFile(const char* source, const char* destination)
{
    FILE* in = fopen(source, "rb");
    if (!in) {
        fprintf(stdout, "Vex_CopyFile: failed to open '%s' for reading\n", source);
        return false;
    }

    // Opening the destination "wb" truncates it: when it is the source itself
    // (same path, a hard link or a symbolic link to it) the data would be lost.
    struct stat sourceInfo, destinationInfo;
    if (fstat(fileno(in), &sourceInfo) == 0 && stat(destination, &destinationInfo) == 0 &&
        sourceInfo.st_dev == destinationInfo.st_dev && sourceInfo.st_ino == destinationInfo.st_ino) {
        fprintf(stdout, "Vex_CopyFile: '%s' and '%s' are the same file\n", source, destination);
        fclose(in);
        return false;
    }

    FILE* out = fopen(destination, "wb");
    if (!out) {
        fprintf(stdout, "Vex_CopyFile: failed to open '%s' for writing\n", destination);
        fclose(in);
        return false;
    }

    // The copy goes through the raw descriptors. This is in order because nothing has been read or
    // written through the two streams, so their buffers are empty.
    int inFd = DescriptorOf(in);
    int outFd = DescriptorOf(out);
    bool ok = true;
    char buffer[1024];
    for (;;) {
        ssize_t n = ReadNoInterrupt(inFd, buffer, sizeof(buffer));
        if (n == 0) {
            break;
        }
        if (n < 0 || !WriteAll(outFd, buffer, (size_t)n)) {
            ok = false;
            break;
        }
    }
    fclose(in);
    // Some file systems report a failed write only on close, so the close counts towards the
    // result.
    if (fclose(out) != 0) {
        ok = false;
    }
    return ok;
}

namespace {

// stat follows symbolic links, so a link to a directory counts as a directory.
bool IsDirectoryPath(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir, counting an existing directory (not any existing file) as success.
bool MakeOne(const char* path, int* error)
{
    if (mkdir(path, 0755) == 0) {
        return true;
    }
    *error = errno;
    return errno == EEXIST && IsDirectoryPath(path);
}

} // namespace

// Tries the path itself first and climbs only when a parent is missing. For "a/b/c" with only "a"
// present, the first mkdir fails with ENOENT, the recursive call makes "a/b", and the last line
// then makes "a/b/c".
bool Vex_MakeDirectory(const char* path)
{
    if (!path || !*path) {
        return false;
    }
    int error = 0;
    if (MakeOne(path, &error)) {
        return true;
    }
    // Only ENOENT can be cured by creating parents; with another error, such as missing
    // permission, climbing would not help.
    if (error != ENOENT) {
        return false;
    }

    // Trailing slashes go first: "a/b//" must become "a/b" so that cutting at the last slash gives
    // the parent "a" and not "a/b" again.
    std::string parent(path);
    while (parent.size() > 1 && parent.back() == '/') {
        parent.pop_back();
    }
    size_t slash = parent.rfind('/');
    // A bare name, or a name directly below the root, has no parent left to create.
    if (slash == std::string::npos || slash == 0) {
        return false;
    }
    parent.resize(slash);
    if (!Vex_MakeDirectory(parent.c_str())) {
        return false;
    }
    return MakeOne(path, &error);
}

std::vector<std::string> Vex_ListDirectory(const char* path)
{
    std::vector<std::string> result;
    DIR* dir = path ? opendir(path) : nullptr;
    if (!dir) {
        return result;
    }
    while (struct dirent* entry = readdir(dir)) {
        // Without this test Vex_DeleteDirectory would descend into the directory itself and its
        // parent.
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        std::string full(path);
        full += '/';
        full += entry->d_name;
        result.push_back(std::move(full));
    }
    closedir(dir);
    return result;
}

bool Vex_DeleteDirectory(const char* path)
{
    // Only a real directory is walked: a symbolic link to a directory elsewhere
    // must never lead the delete out of the tree.
    struct stat info;
    if (!path || lstat(path, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }

    // The list is complete before the first deletion, so no directory is changed while readdir is
    // walking it.
    for (const std::string& entry : Vex_ListDirectory(path)) {
        struct stat entryInfo;
        bool ok;
        if (lstat(entry.c_str(), &entryInfo) == 0 && S_ISDIR(entryInfo.st_mode)) {
            ok = Vex_DeleteDirectory(entry.c_str());
        } else {
            ok = unlink(entry.c_str()) == 0;
        }
        // One entry that stays is enough to make the rmdir below fail, so the walk stops and the
        // result becomes false.
        if (!ok) {
            fprintf(stderr, "Vex_DeleteDirectory: failed for '%s'\n", entry.c_str());
            break;
        }
    }
    return rmdir(path) == 0;
}

size_t Vex_WriteFile(const char* path, const void* data, size_t length)
{
    FILE* out = fopen(path, "wb");
    if (!out) {
        return 0;
    }
    size_t written = length > 0 ? fwrite(data, 1, length, out) : 0;
    // fwrite may only have filled the buffer; fclose writes it out, so a failure there cancels the
    // count.
    if (fclose(out) != 0) {
        written = 0;
    }
    return written;
}

// Each round moves the last name from head to tail until head exists. With only "/data" present,
// "/data/new/x" gives tail "x", then "new/x", and the result is "/data/new/x".
std::string Vex_RealPath(const char* path)
{
    if (!path || !*path) {
        return std::string();
    }
    // The longest part of the path that exists is resolved; the names after
    // it (not made yet) are added as they are.
    std::string head(path);
    std::string tail;
    char resolved[PATH_MAX];
    for (;;) {
        if (realpath(head.c_str(), resolved)) {
            break;
        }
        struct stat info;
        // When lstat finds the name although realpath reports ENOENT, head is a link whose target
        // is missing.
        if (errno != ENOENT || lstat(head.c_str(), &info) == 0) {
            return std::string();  // unreadable, or a link to nowhere
        }
        while (head.size() > 1 && head.back() == '/') {
            head.pop_back();
        }
        const size_t slash = head.find_last_of('/');
        const std::string name = slash == std::string::npos ? head : head.substr(slash + 1);
        // A "." or ".." after a missing name cannot be resolved by adding text, so the path is
        // refused.
        if (name.empty() || name == "." || name == "..") {
            return std::string();
        }
        tail = tail.empty() ? name : name + "/" + tail;
        head = slash == std::string::npos ? "." : (slash == 0 ? "/" : head.substr(0, slash));
    }
    std::string result(resolved);
    if (!tail.empty()) {
        result += (result.back() == '/' ? "" : "/") + tail;
    }
    return result;
}

bool Vex_IsInsideDirectories(const char* path, const std::vector<std::string>& directories)
{
    const std::string real = Vex_RealPath(path);
    if (real.empty()) {
        return false;
    }
    char resolved[PATH_MAX];
    for (const std::string& directory : directories) {
        if (directory.empty() || !realpath(directory.c_str(), resolved)) {
            continue;
        }
        std::string root(resolved);
        // The closing slash keeps the comparison to whole names: "/data/ab/f" does not match
        // "/data/a/". The size test also excludes the directory itself.
        if (root.back() != '/') {
            root += '/';
        }
        if (real.size() > root.size() && real.compare(0, root.size(), root) == 0) {
            return true;
        }
    }
    return false;
}

// Thin file-system layer: one named wrapper per standard call, plus a few
// composite operations (copy a file, make a directory path, delete a directory
// tree, list a directory). Wrappers report failure exactly as the wrapped call.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

FILE* Vex_FileOpen(const char* path, const char* mode);
int Vex_FileFlush(FILE* stream);
int Vex_FileClose(FILE* stream);
int Vex_FileEOF(FILE* stream);
int Vex_FileError(FILE* stream);
void Vex_FileClearError(FILE* stream);
long Vex_FileTell(FILE* stream);
void Vex_FileRewind(FILE* stream);
size_t Vex_FileRead(void* buffer, size_t size, size_t count, FILE* stream);
int Vex_FileGetChar(FILE* stream);
int Vex_FileUngetChar(int c, FILE* stream);
int Vex_FileSeek(FILE* stream, long offset, int whence);

int Vex_Open(const char* path, int flags, mode_t mode);
int Vex_Close(int fd);
int Vex_LStat(const char* path, struct stat* info);
// True when stat succeeds.
bool Vex_FileExists(const char* path);

// Shared mapping of length bytes at offset; null when length is 0 or mmap fails.
void* Vex_MapFile(int fd, size_t offset, size_t length, bool writable);
// Nothing for null.
void Vex_UnmapFile(void* address, size_t length);
// Synchronous write-back; nothing for null.
void Vex_SyncMappedFile(void* address, size_t length);

bool Vex_DeleteFile(const char* path);
// True when the path opens as a directory (symbolic links are followed).
bool Vex_IsDirectory(const char* path);
// mkdtemp: the template is changed in place; returns it, or null on failure.
char* Vex_MakeTempDirectory(char* pathTemplate);
const char* Vex_GetTempDirectory();

// Copies source to destination ("rb" to "wb", 1024 bytes at a time). Refuses to
// copy a file onto itself (which would truncate it) and returns false then.
bool Vex_CopyFile(const char* source, const char* destination);
// Creates path and any missing parents (mode 0755). True when path is then a
// directory; false when something that is not a directory is in the way.
bool Vex_MakeDirectory(const char* path);
// Deletes a directory tree, depth first. Symbolic links are removed, never
// followed; a path that is not a real directory is left alone (false).
bool Vex_DeleteDirectory(const char* path);
// Full paths ("path/name") of a directory's entries in readdir order, without
// "." and ".."; empty when the directory cannot be opened.
std::vector<std::string> Vex_ListDirectory(const char* path);
// Writes length bytes to a new file ("wb"); the number of bytes written, 0 when
// the file cannot be created.
size_t Vex_WriteFile(const char* path, const void* data, size_t length);
// The real path of path (every symbolic link and "." or ".." resolved). Of a
// path that does not exist (yet), the longest part that exists is resolved
// and the names after it are added as they are. Empty when it cannot be
// resolved: a symbolic link that leads nowhere, a folder that cannot be read.
std::string Vex_RealPath(const char* path);
// True when the real path of path lies inside (below) the real path of one of
// the directories.
bool Vex_IsInsideDirectories(const char* path, const std::vector<std::string>& directories);

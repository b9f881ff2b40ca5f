// The application's preferences in one file under its application-support
// directory. Every write replaces the file atomically (temporary file, fsync,
// rename, fsync of the directory), so an interrupted write leaves the
// preferences saved before it intact.
#ifndef Vex_LinuxPreferenceStore_H
#define Vex_LinuxPreferenceStore_H

#include "Vex_Allocator.h"
#include "Vex_OperationResult.h"
#include "Vex_Preference.h"

#include <string>

namespace Vex {

class LinuxPreferenceStore {
public:
    // Name of the store file inside the application-support directory.
    static const char kFileName[];
    // The only category this store supports.
    static const char kCategoryApp[];

    // filePath: the store file; its directory is created on the first write.
    explicit LinuxPreferenceStore(const std::string& filePath);

    const std::string& GetFilePath() const { return fFilePath; }
    // The file the next write is staged in before it replaces the store file.
    std::string GetTemporaryPath() const;

    PreferenceReadResult GetPreference(const char* categoryName, const char* keyName) const;
    OperationResult SetPreferences(const char* categoryName, const PreferenceCollection& collection) const;
    OperationResult DeletePreferences(const char* categoryName, const char** keyNames, U32 keyNameCount) const;

    // Tests only: the next write stops after this many bytes of the temporary
    // file, as if the process died there (the temporary file stays behind and
    // the store file is not touched). A negative value turns it off.
    static void SimulateCrashDuringNextWrite(long bytesWritten);

private:
    std::string fFilePath;
};

} // namespace Vex

#endif // Vex_LinuxPreferenceStore_H

// The application's preferences in one file under its application-support
// directory. Every write replaces the file atomically (a new temporary file,
// fsync, rename, fsync of the directory), so an interrupted write leaves the
// preferences saved before it intact. Writes and deletions hold an advisory
// lock (flock on "<file>.lock") from reading the file to replacing it, so
// processes sharing the data folder lose none of each other's preferences.
// Lines that cannot be read are kept, and reported once in a warning.
#ifndef Vex_LinuxPreferenceStore_H
#define Vex_LinuxPreferenceStore_H

#include "Vex_Allocator.h"
#include "Vex_OperationResult.h"
#include "Vex_Preference.h"

#include <string>
#include <vector>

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
    // Writes are staged in a new file named this prefix and six characters
    // before it replaces the store file; leftovers of interrupted writes are
    // removed by the next write.
    std::string GetTemporaryPrefix() const;

    PreferenceReadResult GetPreference(const char* categoryName, const char* keyName) const;
    OperationResult SetPreferences(const char* categoryName, const PreferenceCollection& collection) const;
    OperationResult DeletePreferences(const char* categoryName, const char** keyNames, U32 keyNameCount) const;

    // Tests only: the next write stops after this many bytes of the temporary
    // file, as if the process died there (the temporary file stays behind and
    // the store file is not touched). A negative value turns it off.
    static void SimulateCrashDuringNextWrite(long bytesWritten);

    struct Contents;

private:
    bool Read(Contents& contents) const;
    void NoteDamage(const std::vector<size_t>& lines) const;

    std::string fFilePath;
    // The damaged lines last reported.
    mutable std::string fReportedDamage;
};

} // namespace Vex

#endif // Vex_LinuxPreferenceStore_H

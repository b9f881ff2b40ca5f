// qov: creates, extracts and lists resource archives.
//   qov create ARCHIVE FILE...     add FILEs (replacing entries of the same name)
//   qov extract ARCHIVE [DIR]      write every entry into DIR (default ".")
//   qov list ARCHIVE               print "size name" per entry
// Exit status: 0 on success, 1 when anything failed, 2 for a usage error.
#include "Vex_Archive.h"
#include "Vex_FileUtils.h"

#include <cstdio>
#include <cstring>

namespace {

int Usage()
{
    fprintf(stderr,
            "qov: usage: qov create ARCHIVE FILE...\n"
            "            qov extract ARCHIVE [DIRECTORY]\n"
            "            qov list ARCHIVE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return Usage();
    }
    const char* command = argv[1];
    const char* archive = argv[2];

    if (strcmp(command, "create") == 0) {
        if (argc < 4) {
            return Usage();
        }
        return Vex_ArchiveCreate(archive, argc - 3, argv + 3) ? 0 : 1;
    }

    if (strcmp(command, "extract") == 0) {
        if (argc > 4) {
            return Usage();
        }
        const char* directory = argc == 4 ? argv[3] : ".";
        if (!Vex_MakeDirectory(directory)) {
            fprintf(stderr, "qov: cannot create directory '%s'\n", directory);
            return 1;
        }
        int failures = 0;
        Vex_ArchiveExtract(directory, archive, &failures);
        return failures == 0 ? 0 : 1;
    }

    if (strcmp(command, "list") == 0) {
        if (argc != 3) {
            return Usage();
        }
        int failures = 0;
        int lines = Vex_ArchiveList(archive, &failures);
        return lines >= 0 && failures == 0 ? 0 : 1;
    }

    return Usage();
}

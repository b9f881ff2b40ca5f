/*
 * Plants a shell script that records its arguments in a file, then polls for that file and splits
 * it into lines.
 */
#include "mailer_test_support.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace MailerTestSupport {

void WriteRecordingMailer(const std::string& dir, const std::string& record)
{
    mkdir(dir.c_str(), 0755);
    // An old record would end the wait before the script has run.
    std::remove(record.c_str());
    const std::string script = dir + "/xdg-email";
    // The arguments go to a .part file first; the rename then shows the reader only a complete
    // record.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << record
                          << ".part\"\nmv \"" << record << ".part\" \"" << record << "\"\n";
    chmod(script.c_str(), 0755);
}

std::vector<std::string> WaitForRecord(const std::string& record)
{
    for (int i = 0; i < 200 && access(record.c_str(), F_OK) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace MailerTestSupport

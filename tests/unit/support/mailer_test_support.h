// A stand-in xdg-email for the tests of mail popups: put first on PATH, it
// writes the arguments it gets, one per line, to a record file.
#pragma once

#include <string>
#include <vector>

namespace MailerTestSupport {

// Writes dir/xdg-email (dir is made when missing); the record appears whole
// once the stand-in has run.
void WriteRecordingMailer(const std::string& dir, const std::string& record);

// The recorded arguments, waiting up to five seconds for the record to
// appear (the mailer runs on its own); empty when it does not.
std::vector<std::string> WaitForRecord(const std::string& record);

} // namespace MailerTestSupport

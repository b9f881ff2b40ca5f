/*
 * Plays a small game in the real playshell program, records its sound to a WAV file and measures
 * that with sox and plain arithmetic. A GameFolder is filled through Write, Run plays it and
 * returns the samples, and Envelope followed by Bursts turns those into loudness windows and
 * stretches of sound. Stat works on a WAV file on disk, such as the out.wav that Run leaves in the
 * folder, so it has to be called before the GameFolder is destroyed.
 */
#include "audio_output_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace AudioOutputSupport {

// A command that cannot be started gives an empty text, just like one that prints nothing.
// Standard error is not caught, so callers add 2>&1 where they want it.
std::string Capture(const std::string& command)
{
    std::string text;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        return text;
    }
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), p)) {
        text += buffer;
    }
    pclose(p);
    return text;
}

bool HaveSox()
{
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

GameFolder::GameFolder()
{
    char dir[] = "/tmp/psaudioout-XXXXXX";
    if (mkdtemp(dir)) {
        fPath = dir;
    }
    std::ifstream in(std::string(PLAYSHELL_SOURCE_DIR) + "/samples/drumpad/wav.lua");
    std::ofstream(fPath + "/wav.lua") << in.rdbuf();
}

GameFolder::~GameFolder()
{
    if (!fPath.empty()) {
        std::system(("rm -rf '" + fPath + "'").c_str());
    }
}

void GameFolder::Write(const std::string& name, const std::string& contents) const
{
    std::ofstream(fPath + "/" + name, std::ios::binary) << contents;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Mix Run(const std::string& dir, int frames, const GameTestSupport::Environment& env,
        const std::vector<std::string>& extra)
{
    const std::string wav = dir + "/out.wav";
    Mix mix;
    std::vector<std::string> argv = {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell",
                                     "--headless",
                                     "--frames",
                                     std::to_string(frames),
                                     "--data",
                                     dir + "/data",
                                     "--audio-out",
                                     wav};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(dir);
    const int status = GameTestSupport::RunProgram(argv, dir, env, mix.output);
    EXPECT_EQ(0, status) << mix.output;
    mix.rate = std::atoi(Capture("soxi -r '" + wav + "'").c_str());
    const std::string raw = dir + "/out.raw";
    // -D turns dithering off, so no random noise is added to the samples.
    Capture("sox -D '" + wav + "' -t raw -e signed -b 16 -c 1 '" + raw + "' 2>&1");
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mix.samples.resize(bytes.size() / 2);
    std::memcpy(mix.samples.data(), bytes.data(), mix.samples.size() * 2);
    return mix;
}

double Stat(const std::string& wav, const std::string& name, double from, double length)
{
    char trim[64];
    // The second number is a duration: from 0.5 with length 0.25 measures 0.5 s to 0.75 s.
    std::snprintf(trim, sizeof(trim), "trim %.3f %.3f", from, length);
    const std::string text = Capture("sox -D '" + wav + "' -n remix - " + trim + " stat 2>&1 | grep '^" + name + "'");
    const size_t colon = text.find(':');
    // Comparisons such as < and > are false for NAN, so a missing value fails a range check
    // instead of passing as 0.
    return colon == std::string::npos ? NAN : std::atof(text.c_str() + colon + 1);
}

std::vector<double> Envelope(const Mix& mix, int ms)
{
    // At 44100 Hz a 10 ms window has 441 samples; an incomplete last window is dropped. A rate of
    // 0 gives n = 0, which the loop condition must catch because start would not advance.
    const size_t n = (size_t)mix.rate * ms / 1000;
    std::vector<double> env;
    for (size_t start = 0; n > 0 && start + n <= mix.samples.size(); start += n) {
        double sum = 0;
        for (size_t i = start; i < start + n; ++i) {
            sum += (double)mix.samples[i] * mix.samples[i];
        }
        env.push_back(std::sqrt(sum / n));
    }
    return env;
}

std::vector<std::pair<size_t, size_t>> Bursts(const std::vector<double>& env, double threshold)
{
    std::vector<std::pair<size_t, size_t>> bursts;
    for (size_t i = 0; i < env.size(); ++i) {
        if (env[i] > threshold) {
            // A gap since the last burst starts a new one. With threshold 1, the windows 0, 5, 6,
            // 0, 7 give (1, 2) and (4, 1).
            if (bursts.empty() || bursts.back().first + bursts.back().second != i) {
                bursts.emplace_back(i, 0);
            }
            ++bursts.back().second;
        }
    }
    return bursts;
}

// The steps must be in ascending order of time, since a step that is not yet due holds back those
// after it. Several due steps run in the same frame.
const char* const kScheduleLua = R"(
    function schedule(steps)
        local start, i = system.getTimer(), 1
        Runtime:addEventListener("enterFrame", function()
            while steps[i] and system.getTimer() - start >= steps[i][1] do
                steps[i][2]()
                i = i + 1
            end
        end)
    end
)";

} // namespace AudioOutputSupport

// What playshell really plays, measured: a game run headless in real time
// with --audio-out (OpenAL Soft's file back end), and sox turning the file
// into numbers.
#pragma once

#include "game_test_support.h"

#include <string>
#include <utility>
#include <vector>

namespace AudioOutputSupport {

// Mono 16-bit samples of the mix, as sox converts the output file.
struct Mix {
    int rate = 0;
    std::vector<short> samples;
    std::string output;  // the program's messages
};

// The standard output of a shell command.
std::string Capture(const std::string& command);

// True when sox is installed.
bool HaveSox();

// A fresh folder under /tmp with samples/drumpad/wav.lua in it; removed by
// the destructor.
class GameFolder {
public:
    GameFolder();
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::string& Path() const { return fPath; }
    // Writes a file of the game.
    void Write(const std::string& name, const std::string& contents) const;

private:
    std::string fPath;
};

// Runs the game in dir headless for frames real-time frames (or as extra
// options say), writing the mix to dir/out.wav, with env added; reads the mix.
// Lua defining schedule(steps): calls steps[i][2] once system time passes
// steps[i][1] ms after the call.
extern const char* const kScheduleLua;

Mix Run(const std::string& dir, int frames, const GameTestSupport::Environment& env = {},
        const std::vector<std::string>& extra = {});

// The bytes of a file.
std::string ReadFile(const std::string& path);

// A value of sox's "stat" for the mono mix of wav between two times (s).
double Stat(const std::string& wav, const std::string& name, double from, double length);

// RMS of each window of ms milliseconds.
std::vector<double> Envelope(const Mix& mix, int ms);

// Runs of windows above threshold: (first window, length) each.
std::vector<std::pair<size_t, size_t>> Bursts(const std::vector<double>& env, double threshold);

} // namespace AudioOutputSupport

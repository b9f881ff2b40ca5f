// Input and redrawing in a real window under Xvfb, driven by xdotool: the
// window_input game prints what it receives; an idle scene is read back from
// the X server's own picture of the screen (xwd).
#include "game_test_support.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kPlayshell = std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell";
const std::string kGame = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/window_input";

bool HasPrograms(const char* names)
{
    const std::string command = std::string("for p in ") + names + "; do command -v $p >/dev/null 2>&1 || exit 1; done";
    return std::system(command.c_str()) == 0;
}

std::string WorkDir(const char* name)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/window-input-" + name;
    Vex_MakeDirectory(dir.c_str());
    return dir;
}

// Runs script with sh under a new Xvfb screen: "$0" is playshell, "$1" the
// game, "$2" a work folder; the game runs with WINDOW_GAME=scene, and the
// script starts once it printed "ready" ("wait_for TEXT" waits for a line
// the game printed, at most 30 seconds). Returns what was printed.
std::string RunInWindow(const char* scene, const std::string& script)
{
    const std::string dir = WorkDir(scene);
    const std::string log = dir + "/log.txt";
    std::remove(log.c_str());
    const std::string head =
        "wait_for() { for i in $(seq 1 300); do grep -q \"$1\" \"$2/log.txt\" 2>/dev/null && return 0; sleep 0.1; "
        "done; echo \"timed out waiting for $1\"; }; "
        "\"$0\" --size 320x480 --data \"$2/data\" \"$1\" & pid=$!; "
        "wid=$(xdotool search --sync --onlyvisible --name 'playshell - window_input' | head -n 1); "
        "wait_for 'T: ready' \"$2\"; ";
    std::string output;
    GameTestSupport::RunProgram({"/usr/bin/timeout", "120", "xvfb-run", "-a", "-s", "-screen 0 640x600x24", "sh", "-c",
                                 head + script, kPlayshell, kGame, dir},
                                dir, {{"WINDOW_GAME", scene}, {"WINDOW_LOG", log}}, output);
    return output;
}

// The position of text in output (npos when absent).
size_t Find(const std::string& output, const std::string& text)
{
    return output.find(text);
}

TEST(WindowInput, KeysCarryTheirOwnModifiersAndAHeldKeyIsReleasedWhenAFieldTakesTheFocus)
{
    if (!HasPrograms("xvfb-run xdotool")) {
        GTEST_SKIP() << "xvfb-run or xdotool not found";
    }
    // shift+a and ctrl+b; w held while a click focuses the field, long enough
    // for the key to repeat; tab in the field reaches the game, which drops
    // the focus; F12 then ends the game.
    const std::string output = RunInWindow(
        "keys",
        "xdotool windowfocus --sync $wid; xdotool key shift+a ctrl+b; wait_for 'key up b' \"$2\"; "
        "xdotool keydown w; wait_for 'key down w' \"$2\"; xdotool mousemove --window $wid 160 400 click 1; "
        "wait_for 'userInput began' \"$2\"; sleep 1.5; xdotool keyup w; sleep 0.3; xdotool key Tab; "
        "wait_for 'userInput ended' \"$2\"; xdotool key F12; wait_for 'key down f12' \"$2\"; "
        "sleep 1; kill $pid 2>/dev/null; wait $pid");
    for (const char* line : {"T: key down a shift=true ctrl=false", "T: character A", "T: key down b shift=false ctrl=true",
                             "T: key down w shift=false", "T: key up w shift=false", "T: userInput began",
                             "T: key down tab", "T: key up tab", "T: userInput ended", "T: key down f12"}) {
        EXPECT_NE(std::string::npos, Find(output, line)) << line << "\n" << output;
    }
    EXPECT_LT(Find(output, "T: key up w"), Find(output, "T: userInput began")) << output;
    EXPECT_EQ(std::string::npos, Find(output, "T: userInput editing")) << "w repeated into the field\n" << output;
    EXPECT_EQ(Find(output, "T: key up w"), output.rfind("T: key up w")) << "one release of w\n" << output;
}

TEST(WindowInput, AClickOnTheGameAfterOneOnAWebViewLandsWhereItWasMade)
{
    if (!HasPrograms("xvfb-run xdotool")) {
        GTEST_SKIP() << "xvfb-run or xdotool not found";
    }
    // The pointer jumps out of the page without motion the game sees.
    const std::string output =
        RunInWindow("web", "wait_for 'page loaded' \"$2\"; sleep 1; xdotool mousemove --window $wid 160 60 click 1; "
                           "sleep 1; xdotool mousemove --window $wid 60 300 click 1; "
                           "wait_for 'touch ended' \"$2\"; xdotool mousemove --window $wid 200 400 click 1; "
                           "wait_for 'touch ended 200' \"$2\"; kill $pid; wait $pid");
    if (output.find("T: web view true") == std::string::npos) {
        GTEST_SKIP() << "no web view in this build or display\n" << output;
    }
    EXPECT_NE(std::string::npos, Find(output, "T: touch began 60 300")) << output;
    EXPECT_NE(std::string::npos, Find(output, "T: touch ended 60 300")) << output;
    EXPECT_NE(std::string::npos, Find(output, "T: touch began 200 400")) << output;
    EXPECT_EQ(std::string::npos, Find(output, "T: touch began 160 60")) << "the page's click reached the game\n"
                                                                          << output;
}

// An XWD file of the screen (X's own dump format, big-endian header).
struct ScreenDump {
    std::vector<unsigned char> bytes;
    uint32_t header[25] = {};

    bool Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.size() < 100) {
            return false;
        }
        for (int i = 0; i < 25; ++i) {
            const unsigned char* p = &bytes[(size_t)i * 4];
            header[i] = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
        }
        // 24 or 32 bits a pixel; rows of bytes-per-line bytes.
        return (header[11] == 24 || header[11] == 32) && header[12] >= header[4] * (header[11] / 8) &&
               bytes.size() >= Offset() + (size_t)header[12] * header[5];
    }
    // Image data after the header and the colour map.
    size_t Offset() const { return header[0] + (size_t)header[19] * 12; }
    // {r, g, b} of pixel (x, y).
    std::vector<int> At(int x, int y) const
    {
        const size_t size = header[11] / 8;
        const unsigned char* p = &bytes[Offset() + (size_t)y * header[12] + (size_t)x * size];
        uint32_t v = 0;
        for (size_t i = 0; i < size; ++i) {
            // byte_order 1: most significant byte first.
            v |= (uint32_t)p[header[7] ? i : size - 1 - i] << (8 * (size - 1 - i));
        }
        std::vector<int> rgb;
        for (int i = 14; i <= 16; ++i) {
            uint32_t mask = header[i];
            uint32_t value = v & mask;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                value >>= 1;
            }
            rgb.push_back((int)value);
        }
        return rgb;
    }
};

bool IsRed(const std::vector<int>& c) { return c[0] > 200 && c[1] < 40 && c[2] < 40; }

TEST(WindowInput, AnIdleWindowShowsItsSceneAgainWhenShownMovedOrUncovered)
{
    if (!HasPrograms("xvfb-run xdotool xwd xmessage")) {
        GTEST_SKIP() << "xvfb-run, xdotool, xwd or xmessage not found";
    }
    // The window is moved to (100, 100) and dumped; then another client's
    // window covers its top left part and goes, and it is dumped again. No
    // input reaches the game in between.
    const std::string dir = WorkDir("idle");
    const std::string moved = dir + "/moved.xwd";
    const std::string uncovered = dir + "/uncovered.xwd";
    std::remove(moved.c_str());
    std::remove(uncovered.c_str());
    const std::string output = RunInWindow(
        "idle", "xdotool windowmove --sync $wid 100 100; sleep 3; xwd -root -silent > \"$2/moved.xwd\"; "
                "xmessage -geometry 300x300+0+0 cover & xm=$!; sleep 2; kill $xm; wait $xm; sleep 3; "
                "xwd -root -silent > \"$2/uncovered.xwd\"; kill $pid; wait $pid");
    ASSERT_NE(std::string::npos, Find(output, "T: ready")) << output;
    for (const std::string& path : {moved, uncovered}) {
        ScreenDump dump;
        ASSERT_TRUE(dump.Read(path)) << path << "\n" << output;
        // Inside the window, in the part that was covered and out of it.
        for (const auto& at : {std::vector<int>{110, 110}, {250, 250}, {390, 560}}) {
            EXPECT_TRUE(IsRed(dump.At(at[0], at[1])))
                << path << " at " << at[0] << "," << at[1] << ": " << dump.At(at[0], at[1])[0] << " "
                << dump.At(at[0], at[1])[1] << " " << dump.At(at[0], at[1])[2];
        }
    }
}

} // namespace

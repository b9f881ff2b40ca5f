/*
 * Runs a small game in a child process as its expect.txt describes and turns mismatches into gtest
 * failures. RunGame parses the file, prepares the folder the game runs from, and then starts the
 * program for each run of each "@each" value. The child's merged output goes through Normalize to
 * CheckRun, while CheckPixels and CheckAreas read the pictures it left on disk. The runs of one
 * pass share a data directory that is deleted before the pass starts, so a later run sees what an
 * earlier one saved.
 */
#include "game_test_support.h"
#include "png_test_support.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace GameTestSupport {

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string Trim(const std::string& s)
{
    const size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::string();
    }
    const size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

// The search goes on behind the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty: an empty string is found at every position and the loop would not
// end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The caller owns the reading end in output and must close it, and must also wait for the process.
// output is left untouched when -1 is returned.
pid_t StartProgram(const std::vector<std::string>& argv, const std::string& cwd, const Environment& env, int& output)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        if (chdir(cwd.c_str()) != 0) {
            // The child leaves through _exit, so it does not run the test program's exit handlers
            // or flush its copied stdio buffers a second time. The codes 126 and 127 follow the
            // shell's habit for a command that could not be run.
            _exit(126);
        }
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("GTK_THEME");
        // The variables are set after the removals above, so env can put a display back on
        // purpose. The last argument 1 overwrites, so the later of two entries with one name wins.
        for (const auto& e : env) {
            setenv(e.first.c_str(), e.second.c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        // execv needs a null pointer at the end of the list. It does not search PATH, so argv[0]
        // must be a path, and a relative one is taken from cwd because chdir has already happened.
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent must give up its writing end: read reports the end of the output only once no
    // process holds that end open.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    output = fds[0];
    return pid;
}

int RunProgram(const std::vector<std::string>& argv, const std::string& cwd, const Environment& env,
               std::string& output, long* peakKilobytes)
{
    int fd = -1;
    const pid_t pid = StartProgram(argv, cwd, env, fd);
    if (pid < 0) {
        return -1;
    }
    char buffer[4096];
    ssize_t n;
    // The pipe is drained before the wait. The other way round, a child that fills the pipe would
    // block in its write while the parent waits for it to exit.
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        output.append(buffer, (size_t)n);
    }
    close(fd);
    int status = 0;
    struct rusage usage = {};
    // wait4 gives the resource usage of this one child, where getrusage would mix in the children
    // of earlier runs. Linux reports ru_maxrss in kilobytes.
    wait4(pid, &status, 0, &usage);
    if (peakKilobytes) {
        *peakKilobytes = usage.ru_maxrss;
    }
    // A child killed by a signal gives -1, the same as one that could not be started, so a crash
    // never matches an expected status of 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lua shortens long chunk names to "..." plus their tail, so on a deep checkout
// a message reads "...tests/games/x/main.lua:4:": drop that tail of the game folder too.
std::string StripTruncatedDir(std::string text, const std::string& dir)
{
    size_t at = 0;
    while ((at = text.find("...", at)) != std::string::npos) {
        const size_t from = at + 3;
        size_t best = 0;
        // The longest tail of dir is tried first, so that as much of the path as possible goes.
        // With dir "/a/games/x/" the text "...games/x/main.lua:4:" matches at n = 8 ("games/x/"),
        // and 3 + 8 characters are erased, leaving "main.lua:4:".
        for (size_t n = dir.size(); n > 0; --n) {
            if (text.compare(from, n, dir, dir.size() - n, n) == 0) {
                best = n;
                break;
            }
        }
        // Normalize passes a dir that ends in a slash, so a match of one character is just that
        // slash and says nothing about the folder. Such dots stay, and the search moves past them
        // so that the loop advances.
        if (best > 1) {
            text.erase(at, 3 + best);
        } else {
            at = from;
        }
    }
    return text;
}

std::vector<std::string> Normalize(const std::string& output, const std::string& gameDir)
{
    std::vector<std::string> lines;
    std::string line;
    // Finishes the line gathered so far and empties it for the next one. For "playshell[12] T:ok"
    // at moves from 9 to 13 behind the bracket and to 14 behind the blank, which leaves "T:ok".
    auto flush = [&]() {
        std::string text = line;
        line.clear();
        if (text.compare(0, 9, "playshell") == 0) {
            size_t at = 9;
            if (at < text.size() && text[at] == '[') {
                const size_t close = text.find(']', at);
                if (close != std::string::npos) {
                    at = close + 1;
                }
            } else if (at < text.size() && text[at] == ':') {
                ++at;
            }
            if (at < text.size() && text[at] == ' ') {
                ++at;
            }
            text.erase(0, at);
        }
        // Whole paths go first, and then the shortened ones that Lua prints. Trimming comes last,
        // since removing a path can leave blanks at the start.
        text = Trim(StripTruncatedDir(ReplaceAll(text, gameDir + "/", ""), gameDir + "/"));
        if (!text.empty()) {
            lines.push_back(text);
        }
    };
    for (char c : output) {
        // "\r\n" ends a line twice, but the second one is empty and flush drops it.
        if (c == '\n' || c == '\r') {
            flush();
        } else {
            line += c;
        }
    }
    // The output may end without a line break; this keeps its last line.
    flush();
    return lines;
}

bool IsGameLine(const std::string& line)
{
    return line.compare(0, 2, "T:") == 0;
}

const RunExpectation& GameExpectation::ForRun(int run) const
{
    // The result is a reference, so the empty expectation has to outlive the call. find is used
    // because operator[] would insert an entry and is not available on a const map.
    static const RunExpectation kNone;
    const auto found = byRun.find(run);
    return found == byRun.end() ? kNone : found->second;
}

// The lines are read in order, and current holds the run that output lines, "!" lines, pixels and
// areas are filed under. The other directives apply to the whole game wherever they stand. On
// failure out keeps what was read before the bad line.
bool ParseExpectation(std::istream& in, GameExpectation& out, std::string& error)
{
    int current = 1;
    for (std::string raw; std::getline(in, raw);) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.compare(0, 6, "@args ") == 0) {
            std::istringstream words(line.substr(6));
            for (std::string w; words >> w;) {
                out.args.push_back(w);
            }
        } else if (line == "@realtime") {
            out.realTime = true;
        } else if (line.compare(0, 8, "@status ") == 0) {
            out.status = std::atoi(line.c_str() + 8);
        } else if (line.compare(0, 13, "@peak-memory ") == 0) {
            out.peakMegabytes = std::atol(line.c_str() + 13);
            // 0 means "not checked" in GameExpectation, so a limit of 0, or text that atol reads
            // as 0, is refused instead of silently switching the check off.
            if (out.peakMegabytes <= 0) {
                error = line;
                return false;
            }
        } else if (line.compare(0, 5, "@env ") == 0) {
            const std::string assignment = Trim(line.substr(5));
            // Only the first "=" divides, so "A=b=c" sets A to "b=c".
            const size_t equals = assignment.find('=');
            if (equals == std::string::npos) {
                error = line;
                return false;
            }
            out.env.emplace_back(assignment.substr(0, equals), assignment.substr(equals + 1));
        } else if (line.compare(0, 6, "@font ") == 0) {
            out.fonts.push_back(Trim(line.substr(6)));
        } else if (line.compare(0, 6, "@runs ") == 0) {
            out.runs = std::atoi(line.c_str() + 6);
        } else if (line.compare(0, 5, "@run ") == 0) {
            current = std::atoi(line.c_str() + 5);
        } else if (line.compare(0, 7, "@pixel ") == 0 || line.compare(0, 5, "@png ") == 0) {
            // The third character tells the two apart: "@png" has an n there and "@pixel" an i.
            const bool file = line[2] == 'n';
            std::istringstream words(line.substr(file ? 5 : 7));
            PixelExpectation pixel;
            if (file) {
                words >> pixel.file;
            }
            // "@pixel" gives no alpha, so rgba[3] keeps its default 255, and a screenshot with an
            // alpha channel must be opaque at that point.
            if (!(words >> pixel.x >> pixel.y >> pixel.rgba[0] >> pixel.rgba[1] >> pixel.rgba[2]) ||
                (file && !(words >> pixel.rgba[3]))) {
                error = line;
                return false;
            }
            std::getline(words, pixel.what);
            pixel.what = Trim(pixel.what);
            out.byRun[current].pixels.push_back(pixel);
        } else if (line.compare(0, 6, "@area ") == 0) {
            std::istringstream words(line.substr(6));
            AreaExpectation area;
            if (!(words >> area.x0 >> area.y0 >> area.x1 >> area.y1)) {
                error = line;
                return false;
            }
            std::string word;
            std::array<int, 3> c;
            char comma1 = 0, comma2 = 0;
            // Words are taken as colours until one does not read as R,G,B. In "0 0 9 9 255,0,0
            // 0,0,0 red on black" the loop stops at "red", which stays in word and is put back in
            // front of " on black" below.
            while (words >> word) {
                std::istringstream colour(word);
                if (!(colour >> c[0] >> comma1 >> c[1] >> comma2 >> c[2]) || comma1 != ',' || comma2 != ',') {
                    break;
                }
                area.colours.push_back(c);
                // At the end of the line the next read fails and leaves word as it was; without
                // this the last colour would turn up in the description.
                word.clear();
            }
            if (area.colours.empty()) {
                error = line;
                return false;
            }
            std::getline(words, area.what);
            area.what = Trim(word + area.what);
            out.byRun[current].areas.push_back(area);
        } else if (line.compare(0, 6, "@each ") == 0) {
            std::istringstream words(line.substr(6));
            words >> out.eachName;
            for (std::string w; words >> w;) {
                out.eachValues.push_back(w);
            }
            if (out.eachValues.empty()) {
                error = line;
                return false;
            }
        } else if (line.compare(0, 8, "@shared ") == 0) {
            out.shared.push_back(Trim(line.substr(8)));
        } else if (line[0] == '!') {
            // Only the "!" is cut off, so a blank behind it is part of the forbidden text.
            out.byRun[current].forbidden.push_back(line.substr(1));
        } else {
            out.byRun[current].expected.push_back(line);
        }
    }
    return true;
}

void CheckRun(const std::vector<std::string>& lines, int status, int expectedStatus, const RunExpectation& expected)
{
    std::string shown;
    for (const std::string& l : lines) {
        shown += "  | " + l + "\n";
    }
    EXPECT_EQ(expectedStatus, status) << shown;

    std::vector<std::string> gameLines, expectedGameLines;
    for (const std::string& l : lines) {
        if (IsGameLine(l)) {
            gameLines.push_back(l);
        }
    }
    for (const std::string& l : expected.expected) {
        if (IsGameLine(l)) {
            expectedGameLines.push_back(l);
        }
    }
    // The game's own lines must agree in number, order and wording, so an extra "T:" line fails
    // even if every expected one is there.
    EXPECT_EQ(expectedGameLines, gameLines) << shown;

    size_t at = 0;
    for (const std::string& e : expected.expected) {
        // Other output may stand between the expected lines, but at only moves forward. With
        // output A, C, B and expected A, B, C, B is found at index 2 and C is then reported,
        // although it stands at index 1.
        while (at < lines.size() && lines[at] != e) {
            ++at;
        }
        EXPECT_LT(at, lines.size()) << "missing, or out of order: " << e << "\n" << shown;
        if (at == lines.size()) {
            // The search has used up all lines, so going on would report every later expectation
            // as missing too.
            break;
        }
        // Steps over the matched line, so a line expected twice must also be printed twice.
        ++at;
    }
    for (const std::string& f : expected.forbidden) {
        for (const std::string& l : lines) {
            // Forbidden text is looked for anywhere in a line, whereas an expected line must match
            // in full.
            EXPECT_EQ(std::string::npos, l.find(f)) << "unexpected: " << l << "\n" << shown;
        }
    }
}

void CheckPixels(const std::string& path, const std::vector<PixelExpectation>& pixels)
{
    PngTestSupport::Image image;
    // A failed ASSERT returns from this function only; RunGame carries on with its other checks.
    ASSERT_TRUE(PngTestSupport::ReadPng(path, image)) << path;
    for (const PixelExpectation& pixel : pixels) {
        if (pixel.x < 0 || pixel.y < 0 || pixel.x >= image.width || pixel.y >= image.height) {
            ADD_FAILURE() << "pixel (" << pixel.x << ", " << pixel.y << ") outside the screenshot: " << pixel.what;
            continue;
        }
        // Samples lie row by row without gaps: in an image 100 wide with 4 channels, pixel (5, 2)
        // starts at (2 * 100 + 5) * 4 = 820. The cast makes the product a size_t before it can
        // overflow an int.
        const unsigned char* p = &image.pixels[((size_t)pixel.y * image.width + pixel.x) * image.channels];
        const int channels = image.channels == 4 ? 4 : 3;
        std::string seen;
        for (int i = 0; i < channels; ++i) {
            seen += " " + std::to_string(p[i]);
        }
        for (int i = 0; i < channels; ++i) {
            EXPECT_NEAR(pixel.rgba[i], p[i], 3)
                << path << ": pixel (" << pixel.x << ", " << pixel.y << ") is" << seen << ": " << pixel.what;
        }
    }
}

void CheckAreas(const std::string& path, const std::vector<AreaExpectation>& areas)
{
    PngTestSupport::Image image;
    ASSERT_TRUE(PngTestSupport::ReadPng(path, image)) << path;
    for (const AreaExpectation& area : areas) {
        // Both corners belong to the box, so x1 may be at most width - 1. In a box with x0 above
        // x1 no pixel is visited, and each colour is then reported as not seen.
        if (area.x0 < 0 || area.y0 < 0 || area.x1 >= image.width || area.y1 >= image.height) {
            ADD_FAILURE() << "area outside the screenshot: " << area.what;
            continue;
        }
        std::vector<bool> seen(area.colours.size(), false);
        int wrong = 0;
        std::string shown;
        for (int y = area.y0; y <= area.y1; ++y) {
            for (int x = area.x0; x <= area.x1; ++x) {
                const unsigned char* p = &image.pixels[((size_t)y * image.width + x) * image.channels];
                size_t match = 0;
                // The first colour within 3 in all three samples takes the pixel. Two colours that
                // lie close together should therefore not share an area: with 10,10,10 listed
                // before 12,12,12, a pixel of 12,12,12 counts for the first. Alpha is ignored.
                while (match < area.colours.size() && (std::abs(area.colours[match][0] - p[0]) > 3
                    || std::abs(area.colours[match][1] - p[1]) > 3 || std::abs(area.colours[match][2] - p[2]) > 3)) {
                    ++match;
                }
                if (match < area.colours.size()) {
                    // Every wrong pixel is counted, but just the first five are described, which
                    // keeps the message readable for a large area.
                    seen[match] = true;
                } else if (++wrong <= 5) {
                    shown += " (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(p[0])
                        + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + ";";
                }
            }
        }
        EXPECT_EQ(0, wrong) << path << ": " << wrong << " pixels of another colour, first" << shown << " " << area.what;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_TRUE(seen[i]) << path << ": no pixel of colour " << area.colours[i][0] << ","
                                 << area.colours[i][1] << "," << area.colours[i][2] << ": " << area.what;
        }
    }
}

// Uses ASSERT for the preparation, so a missing file ends the game's test at once, and mostly
// EXPECT for the results, so one mismatch does not hide the next. expect.txt is read from the
// source folder even when the archive is run.
void RunGame(const std::string& name, const GameRunOptions& options)
{
    const std::string sourceDir = RealPath(std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/" + name);
    std::string gameDir = sourceDir;
    if (options.fromArchive) {
        gameDir = RealPath(std::string(PLAYSHELL_BINARY_DIR) + "/tests/games/" + name);
        ASSERT_TRUE(Vex_FileExists((gameDir + "/resource.tavrin-archive").c_str())) << gameDir;
    }
    for (const auto& companion : options.companions) {
        ASSERT_TRUE(Vex_FileExists(companion.first.c_str())) << companion.first;
    }

    // A copy of the game (with its companions beside main.lua) in a folder
    // whose path is short enough for Lua to show chunk names whole.
    struct Remove {
        std::string path;
        // A failed ASSERT leaves RunGame by a return, so the copy is removed in a destructor. path
        // stays empty until the temporary folder exists, and then nothing is deleted.
        ~Remove()
        {
            if (!path.empty()) {
                Vex_DeleteDirectory(path.c_str());
            }
        }
    } remove;
    std::ifstream in(sourceDir + "/expect.txt");
    ASSERT_TRUE(in.good()) << "no expect.txt in " << sourceDir;
    GameExpectation expect;
    std::string error;
    ASSERT_TRUE(ParseExpectation(in, expect, error)) << "malformed line in expect.txt: " << error;
    ASSERT_FALSE(options.fromArchive && !expect.shared.empty()) << "\"@shared\" needs the game's folder";

    std::string copyTemplate = options.copyTemplate;
    if (copyTemplate.empty() && !expect.shared.empty()) {
        copyTemplate = "/tmp/psgame-XXXXXX";
    }
    if (!copyTemplate.empty()) {
        // The call writes the folder's final name over the X characters, so it needs a writable
        // buffer with a terminating zero, not the string itself.
        std::vector<char> folder(copyTemplate.begin(), copyTemplate.end());
        folder.push_back('\0');
        ASSERT_NE(nullptr, Vex_MakeTempDirectory(folder.data()));
        remove.path = folder.data();
        gameDir = remove.path + "/" + name;
        ASSERT_TRUE(Vex_MakeDirectory(gameDir.c_str()));
        for (const std::string& path : Vex_ListDirectory(sourceDir.c_str())) {
            const std::string file = path.substr(path.find_last_of('/') + 1);
            ASSERT_TRUE(Vex_CopyFile(path.c_str(), (gameDir + "/" + file).c_str())) << path;
        }
        for (const auto& companion : options.companions) {
            // A destination in sub-folders gets them made.
            for (size_t slash = companion.second.find('/'); slash != std::string::npos;
                 slash = companion.second.find('/', slash + 1)) {
                // For "a/b/c.lua" this makes a and then a/b, parents first. A folder that already
                // exists is accepted, so two companions can share one.
                const std::string dir = gameDir + "/" + companion.second.substr(0, slash);
                ASSERT_TRUE(Vex_IsDirectory(dir.c_str()) || Vex_MakeDirectory(dir.c_str())) << dir;
            }
            ASSERT_TRUE(Vex_CopyFile(companion.first.c_str(), (gameDir + "/" + companion.second).c_str()))
                << companion.first;
        }
        for (const std::string& file : expect.shared) {
            const std::string from = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/shared/" + file;
            ASSERT_TRUE(Vex_CopyFile(from.c_str(), (gameDir + "/" + file).c_str())) << from;
        }
    }
    // A copy runs in its own folder; the source folder and the archive run
    // from the source folder.
    const std::string cwd = copyTemplate.empty() ? sourceDir : gameDir;

    if (!expect.fonts.empty()) {
        // Calling an empty std::function throws, so a missing fontFile is reported here first.
        ASSERT_TRUE(bool(options.fontFile)) << "\"@font\" is not supported for " << name;
        for (const std::string& font : expect.fonts) {
            const std::string data = options.fontFile();
            ASSERT_GT(data.size(), 1000u);
            const std::string path = gameDir + "/" + font;
            ASSERT_TRUE(Vex_WriteFile(path.c_str(), data.data(), data.size())) << path;
        }
    }

    // Entries added later win in StartProgram: expect.txt overrides the options, and the "@each"
    // variable overrides both. "{game}" can be replaced only now, after gameDir has its final
    // value.
    Environment env = options.env;
    for (const auto& e : expect.env) {
        env.emplace_back(e.first, ReplaceAll(e.second, "{game}", gameDir));
    }

    const std::string dataDir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/games-data/" + options.dataPrefix + name +
                                (options.fromArchive ? "-archive" : "");
    // Without "@each" one pass with the environment as it is.
    std::vector<std::string> values = expect.eachValues;
    // One empty value makes the loop below run once. eachName is empty then, so no variable is
    // added, and "{each}" would be replaced by nothing.
    if (values.empty()) {
        values.push_back(std::string());
    }
    for (const std::string& value : values) {
        Environment passEnv = env;
        std::string pass;
        if (!expect.eachName.empty()) {
            passEnv.emplace_back(expect.eachName, value);
            pass = " with " + expect.eachName + "=" + value;
        }
        // Deleted once per pass and not per run: with "@runs 2" the second run must find what the
        // first one stored, as after a restart, while the next value starts afresh.
        Vex_DeleteDirectory(dataDir.c_str());
        for (int run = 1; run <= expect.runs; ++run) {
            std::vector<std::string> argv = {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell",
                                             "--headless", "--data", dataDir};
            if (!expect.realTime) {
                argv.push_back("--fixed-step");
            }
            for (const std::string& arg : expect.args) {
                argv.push_back(ReplaceAll(arg, "{each}", value));
            }
            const RunExpectation& expected = expect.ForRun(run);
            const std::string shot = dataDir + "-screenshot.png";
            std::vector<PixelExpectation> shown;
            // Grouped by file, so each PNG is read once however many of its pixels are checked.
            std::map<std::string, std::vector<PixelExpectation>> written;
            for (const PixelExpectation& pixel : expected.pixels) {
                if (pixel.file.empty()) {
                    shown.push_back(pixel);
                } else {
                    written[pixel.file].push_back(pixel);
                }
            }
            if (!shown.empty() || !expected.areas.empty()) {
                // Removes the picture of an earlier run. If this run then writes none, reading it
                // fails, instead of the old picture being checked.
                unlink(shot.c_str());
                argv.push_back("--screenshot");
                argv.push_back(shot);
            }
            argv.push_back(gameDir);

            std::string output;
            long peak = 0;
            const int status = RunProgram(argv, cwd, passEnv, output, &peak);
            // Names the run and the "@each" value in the failures reported from here to the end of
            // this loop step.
            SCOPED_TRACE("run " + std::to_string(run) + " of " + name + pass);
            CheckRun(Normalize(output, gameDir), status, expect.status, expected);
#ifndef __SANITIZE_ADDRESS__
            // (The address sanitizer's own bookkeeping would dwarf the figure.)
            if (expect.peakMegabytes > 0) {
                // The limit is in megabytes and peak in kilobytes: "@peak-memory 64" requires less
                // than 65536.
                EXPECT_LT(peak, expect.peakMegabytes * 1024) << "peak resident memory in kilobytes";
            }
#endif
            if (!shown.empty()) {
                CheckPixels(shot, shown);
            }
            if (!expected.areas.empty()) {
                CheckAreas(shot, expected.areas);
            }
            for (const auto& file : written) {
                CheckPixels(dataDir + "/" + file.first, file.second);
            }
        }
    }
}

} // namespace GameTestSupport

// playshell: runs a game folder in a window, or headless.
#include "Vex_LinuxEventScript.h"
#include "Vex_LinuxGLContext.h"
#include "Vex_LinuxAudio.h"
#include "Vex_LinuxAudioRecorder.h"
#include "Vex_LinuxVersion.h"
#include "Vex_LinuxView.h"

#include "Vex_FileUtils.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// Printed on stdout for --help, and on stderr under the message of UsageError. main matches the
// options by hand in its own chain of comparisons, so an option added or changed there has to be
// changed here too.
const char kUsage[] =
    "usage: playshell [options] GAME\n"
    "  GAME             a folder holding resource.tavrin-archive, or config.lua and main.lua\n"
    "  --headless       run without a window, on an offscreen EGL surface\n"
    "                   (the default when DISPLAY and WAYLAND_DISPLAY are unset)\n"
    "  --frames N       run N frames, then shut down in order and exit\n"
    "  --fixed-step     advance the clock by exactly one frame interval per frame,\n"
    "                   running frames back to back\n"
    "  --render-thread on|off  execute and present each frame on a second thread\n"
    "                   while the next one is prepared (default on; the\n"
    "                   environment variable PLAYSHELL_RENDER_THREAD=off also\n"
    "                   turns it off)\n"
    "  --size WxH       window or surface size in pixels (default: a window\n"
    "                   takes the game's content size times F of --scale, fitted\n"
    "                   to the desktop; headless 320x480)\n"
    "  --scale F        device pixels per point, from 1 to 8 (default 1): the\n"
    "                   surface's size in points is its pixel size divided by F\n"
    "  --data DIR       root of the documents, temporary, caches and application\n"
    "                   support directories (default under the XDG data directory)\n"
    "  --events FILE    deliver the platform events scripted in FILE\n"
    "  --screenshot FILE  write the last frame drawn as a PNG file FILE when the\n"
    "                   game ends\n"
    "  --audio-out FILE.wav  write the sound mix to FILE.wav (16-bit stereo WAV)\n"
    "                   instead of playing it, from the game's start; under\n"
    "                   --fixed-step the mix is rendered in step with game time\n"
    "                   (the same run gives the same file)\n"
    "  --audio-in FILE.wav  the microphone hears FILE.wav, from the game's start\n"
    "                   in game time (then silence): recordings hold its signal\n"
    "  --launch-arg KEY=VALUE  add KEY to the launch arguments the main chunk gets\n"
    "                   (a number when VALUE is one; repeatable); \"orientation\",\n"
    "                   \"contentWidth\" and \"contentHeight\" also set how the game loads\n"
    "  --open-url URL   launch the game as if opened with URL (launch argument \"url\")\n"
    "  --store FILE     offer the sandbox store \"sandbox\" with the products of the\n"
    "                   JSON file FILE (see docs/store.md)\n"
    "  --photos DIR     the folder standing for the photo library and saved album:\n"
    "                   pickers offer its files (\"pick\" lines of --events), and\n"
    "                   media.save copies images into it\n"
    "  --camera INPUT   what the back camera opens: a V4L2 device such as\n"
    "                   /dev/video0, or a video file played in a loop (default\n"
    "                   /dev/video0 when present; none: camera fills stay empty)\n"
    "  --front-camera INPUT  the same for the front camera, whose frames are\n"
    "                   mirrored (default /dev/video1 when present)\n"
    "  --version        show the version of playshell and of its libraries\n"
    "  --help           show this text\n";

// Returns the exit status, so main can report and leave in one statement. Status 2 stands for a
// bad command line, event script or --audio-in file; main uses 1 when the game folder, the data
// directory or the sound output cannot be used.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "playshell: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// The whole text has to be a number above 0: "60" gives 60, "60x" fails because end stops at the
// x, "" fails because end stays at text, and "0" and "-5" fail the last test. strtol caps a number
// too large for long at LONG_MAX, which passes. value is written even on failure, so callers must
// go by the result.
bool ParseCount(const char* text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && *end == '\0' && end != text && value > 0;
}

// Reads two numbers around an x of either case. For "320x480" the first strtol stops at the x,
// rest points at "480", and the second has to end at the end of the text. width and height are
// written only on success.
bool ParseSize(const char* text, int& width, int& height)
{
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (!end || (*end != 'x' && *end != 'X')) {
        return false;
    }
    const char* rest = end + 1;
    const long h = std::strtol(rest, &end, 10);
    // A missing height ("320x") is caught by end == rest, a missing width ("x480") by w being 0.
    // The upper bound also catches numbers that strtol capped, so the casts to int below cannot
    // lose digits.
    if (!end || *end != '\0' || end == rest || w < 1 || h < 1 || w > 16384 || h > 16384) {
        return false;
    }
    width = (int)w;
    height = (int)h;
    return true;
}

// realpath follows symbolic links, removes "." and ".." and drops a trailing slash, but fails for
// a path that does not exist. That failure comes back as an empty string, which main takes as "not
// a folder".
std::string AbsolutePath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) {
        return resolved;
    }
    return std::string();
}

// path made absolute against the working directory (the file need not exist).
std::string OutputPath(const std::string& path)
{
    // An empty path stays empty instead of turning into the working directory, so "not given" can
    // still be told apart after the call.
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char cwd[PATH_MAX];
    // With the working directory /work, "out/mix.wav" becomes "/work/out/mix.wav". If getcwd
    // fails, the relative path is returned as it was.
    return getcwd(cwd, sizeof(cwd)) ? std::string(cwd) + "/" + path : path;
}

// "/games/pong" gives "pong", and a path without a slash is its own name. A trailing slash would
// give an empty name, so main passes a path that has been through AbsolutePath.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A relative XDG_DATA_HOME or HOME is ignored, since the data would then move with the working
// directory. With neither usable, the user id in the /tmp name keeps the users of one machine
// apart.
std::string DefaultDataRoot()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return std::string(home) + "/.local/share";
    }
    return "/tmp/playshell-" + std::to_string((unsigned)getuid());
}

} // namespace

// Works in a fixed order: the options are parsed, the game folder is resolved, the data directory
// is made, events and audio are set up, and only then is the view built from the filled options
// and run. Every failure before the view returns straight away with a message.
int main(int argc, char** argv)
{
    Vex::LinuxView::Options options;
    std::string game;
    std::string data;
    const char* eventsPath = nullptr;
    bool headless = false;
    std::string audioOut;
    std::string audioIn;
    bool backCameraGiven = false;
    bool frontCameraGiven = false;
    if (const char* thread = std::getenv("PLAYSHELL_RENDER_THREAD")) {
        // Read before the arguments so that --render-thread overrides the environment. Only the
        // exact text "off" turns the thread off; any other value leaves it on.
        options.renderThread = std::strcmp(thread, "off") != 0;
    }

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves the loop's i past it, so it must be called
        // once per option. It gives null at the end of the list. The next argument is taken
        // whatever it looks like: "--data --headless" names a directory "--headless".
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                return nullptr;
            }
            (void)name;
            return argv[++i];
        };
        // Acts as soon as it is reached: later arguments are not looked at, while an error in an
        // earlier one has already ended the run.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::fputs(Vex::LinuxVersionText().c_str(), stdout);
            return 0;
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--fixed-step") {
            options.fixedStep = true;
        } else if (arg == "--render-thread") {
            const char* v = value("--render-thread");
            if (!v || (std::strcmp(v, "on") != 0 && std::strcmp(v, "off") != 0)) {
                return UsageError("--render-thread needs on or off");
            }
            options.renderThread = std::strcmp(v, "on") == 0;
        } else if (arg == "--frames") {
            const char* v = value("--frames");
            if (!v || !ParseCount(v, options.frames)) {
                return UsageError("--frames needs a whole number greater than 0");
            }
        } else if (arg == "--size") {
            const char* v = value("--size");
            if (!v || !ParseSize(v, options.width, options.height)) {
                return UsageError("--size needs WIDTHxHEIGHT in pixels, such as 320x480");
            }
            options.sizeGiven = true;
        } else if (arg == "--scale") {
            const char* v = value("--scale");
            char* end = nullptr;
            const double scale = v ? std::strtod(v, &end) : 0.0;
            // The range is written as a negated "inside" test so that "nan", which strtod accepts,
            // is refused too: every comparison with it is false. The test of v comes first, since
            // end is still null when no value was given.
            if (!v || !end || *end != '\0' || end == v || !(scale >= 1.0 && scale <= 8.0)) {
                return UsageError("--scale needs a number from 1 to 8, such as 2");
            }
            options.scale = (float)scale;
        } else if (arg == "--data") {
            const char* v = value("--data");
            if (!v || !*v) {
                return UsageError("--data needs a directory");
            }
            data = v;
        } else if (arg == "--events") {
            eventsPath = value("--events");
            if (!eventsPath) {
                return UsageError("--events needs a file");
            }
        } else if (arg == "--audio-out") {
            const char* v = value("--audio-out");
            if (!v || !*v) {
                return UsageError("--audio-out needs a file");
            }
            audioOut = v;
        } else if (arg == "--audio-in") {
            const char* v = value("--audio-in");
            if (!v || !*v) {
                return UsageError("--audio-in needs a file");
            }
            audioIn = v;
        } else if (arg == "--launch-arg") {
            const char* v = value("--launch-arg");
            const char* equals = v ? std::strchr(v, '=') : nullptr;
            // Splits at the first equals sign, so "path=a=b" gives the key "path" and the value
            // "a=b". "=3" is refused for its empty key, while "level=" passes with an empty value.
            if (!equals || equals == v) {
                return UsageError("--launch-arg needs KEY=VALUE");
            }
            options.launchArgs.emplace_back(std::string(v, equals), std::string(equals + 1));
        } else if (arg == "--open-url") {
            const char* v = value("--open-url");
            if (!v || !*v) {
                return UsageError("--open-url needs a URL");
            }
            options.openURL = v;
        } else if (arg == "--store") {
            const char* v = value("--store");
            if (!v || !*v) {
                return UsageError("--store needs a file");
            }
            options.storeFile = OutputPath(v);
        } else if (arg == "--photos") {
            const char* v = value("--photos");
            if (!v || !*v) {
                return UsageError("--photos needs a folder");
            }
            options.photosDir = OutputPath(v);
        } else if (arg == "--camera" || arg == "--front-camera") {
            const char* v = value(arg.c_str());
            if (!v || !*v) {
                return UsageError(arg + " needs a device or a video file");
            }
            (arg == "--camera" ? options.backCamera : options.frontCamera) = OutputPath(v);
            (arg == "--camera" ? backCameraGiven : frontCameraGiven) = true;
        } else if (arg == "--screenshot") {
            const char* v = value("--screenshot");
            if (!v || !*v) {
                return UsageError("--screenshot needs a file");
            }
            options.screenshotPath = v;
        } else if (!arg.empty() && arg[0] == '-') {
            // Options may stand before or after GAME, but a folder whose name starts with a dash
            // has to be written as "./-name" to get past this test.
            return UsageError("unknown option " + arg);
        } else if (game.empty()) {
            game = arg;
        } else {
            return UsageError("only one GAME may be given");
        }
    }
    if (game.empty()) {
        return UsageError("no GAME given");
    }
    // Without the options, the first two video devices are the cameras.
    if (!backCameraGiven && access("/dev/video0", R_OK) == 0) {
        options.backCamera = "/dev/video0";
    }
    // Each camera is decided on its own, and the flag keeps a given input from being replaced. A
    // device that this user cannot read counts as absent.
    if (!frontCameraGiven && access("/dev/video1", R_OK) == 0) {
        options.frontCamera = "/dev/video1";
    }

    options.gameDir = AbsolutePath(game);
    if (options.gameDir.empty() || !Vex_IsDirectory(options.gameDir.c_str())) {
        std::fprintf(stderr, "playshell: %s is not a folder\n", game.c_str());
        return 1;
    }
    const bool hasArchive = Vex_FileExists((options.gameDir + "/resource.tavrin-archive").c_str());
    const bool hasMain = Vex_FileExists((options.gameDir + "/main.lua").c_str());
    if (!hasArchive && !hasMain) {
        std::fprintf(stderr, "playshell: %s holds neither resource.tavrin-archive nor main.lua\n", game.c_str());
        return 1;
    }
    // The archive wins when the folder holds both; main.lua is used only without one.
    options.loadFromFileSystem = !hasArchive;
    // The folder's name also names the default data directory, so a renamed game folder starts
    // with a new one, while a moved folder keeps its data.
    options.appId = BaseName(options.gameDir);

    if (data.empty()) {
        // With HOME=/home/me, no XDG_DATA_HOME and the game /games/pong, this is
        // /home/me/.local/share/playshell/pong. A directory given with --data is used as it is,
        // without the game's name added.
        data = DefaultDataRoot() + "/playshell/" + options.appId;
    }
    if (!Vex_MakeDirectory(data.c_str())) {
        std::fprintf(stderr, "playshell: cannot create the data directory %s\n", data.c_str());
        return 1;
    }
    // Has to come after the directory is made, because AbsolutePath fails for a missing one.
    options.dataDir = AbsolutePath(data);

    // options keeps only a pointer to this object, so it is declared outside the view's block and
    // outlives the view.
    Vex::LinuxEventScript events;
    if (eventsPath) {
        std::string error;
        if (!events.Load(eventsPath, error)) {
            std::fprintf(stderr, "playshell: %s\n", error.c_str());
            return 2;
        }
        options.events = &events;
    }

    options.headless = headless || !Vex::LinuxGLContext::HasDisplay();

    if (!audioIn.empty()) {
        std::string error;
        if (!Vex::LinuxAudioRecorder::SetInputFile(OutputPath(audioIn), error)) {
            std::fprintf(stderr, "playshell: --audio-in: %s\n", error.c_str());
            return 2;
        }
    }
    Vex::LinuxChooseAudioOutput(options.headless, !audioOut.empty(), options.fixedStep);
    std::unique_ptr<Vex::LinuxAudioFile> audioFile;
    // --fixed-step needs this object even without --audio-out; its path is then empty. main owns
    // it and options borrows the pointer, so it too must outlive the view.
    if (!audioOut.empty() || options.fixedStep) {
        audioFile.reset(new Vex::LinuxAudioFile(OutputPath(audioOut), options.fixedStep));
        std::string error;
        if (!audioFile->Open(error)) {
            std::fprintf(stderr, "playshell: --audio-out: %s\n", error.c_str());
            return 1;
        }
        options.audioFile = audioFile.get();
    }
#if !defined(__SANITIZE_ADDRESS__)
    // Tearing down the GL driver (its threads, its shader compiler's state)
    // and every library's static objects costs a start-to-exit run a good
    // part of its time: the process's exit frees them. Sanitizer builds keep
    // the whole teardown, so it stays checked.
    options.leaveContextToExit = true;
#endif
    // Declared outside the block so that the status survives it. The block ends the view's life
    // before the exit below, which would otherwise skip its destructor.
    int status;
    {
        Vex::LinuxView view(options);
        status = view.Run();
    }
    if (options.leaveContextToExit) {
        // _exit runs no static destructors or exit handlers and does not flush stdio, so buffered
        // output has to be written out first. The destructors of audioFile and events are skipped
        // here as well, so work that must be finished belongs in Run or in the view's destructor.
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}

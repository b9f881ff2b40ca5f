// Inline and full-screen video end to end: headless games over clips made by
// ffmpeg at test time (a second each of red, green and blue), screenshots
// read back at known frames, and a clip served by a local HTTP server.
#include "game_test_support.h"
#include "network_test_server.h"
#include "png_test_support.h"
#include "video_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string& Clip()
{
    static const VideoTestSupport::ScopedFile clip(
        VideoTestSupport::MakeClip(VideoTestSupport::ProcessTempPath("video-clip.mp4")));
    return clip.path;
}

GameTestSupport::GameRunOptions WithClip(const std::string& name)
{
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/ps" + name + "-XXXXXX";
    options.companions = {{Clip(), "clip.mp4"}};
    return options;
}

TEST(VideoGames, InlineVideoEventsAndControls)
{
    ASSERT_FALSE(Clip().empty()) << "ffmpeg could not make the clip";
    const VideoTestSupport::ScopedFile damaged(VideoTestSupport::ProcessTempPath("video-damaged.mp4"));
    ASSERT_TRUE(VideoTestSupport::WriteScrambledCopy(Clip(), damaged.path));
    GameTestSupport::GameRunOptions options = WithClip("videoinline");
    options.companions.push_back({damaged.path, "damaged.mp4"});
    GameTestSupport::RunGame("video_inline", options);
}

// A still image fails with a warning; a file with sound alone is ready, plays
// for its length and ends.
TEST(VideoGames, StillImagesFailSoundAlonePlays)
{
    GameTestSupport::RunGame("video_kinds");
}

TEST(VideoGames, FullScreenCompletions)
{
    ASSERT_FALSE(Clip().empty()) << "ffmpeg could not make the clip";
    GameTestSupport::RunGame("video_fullscreen", WithClip("videofull"));
}

TEST(VideoGames, ReplacedVideosHoldMemorySteady)
{
    const VideoTestSupport::ScopedFile clip(
        VideoTestSupport::MakeClip(VideoTestSupport::ProcessTempPath("video-memory.mp4"), 320, 240));
    ASSERT_FALSE(clip.path.empty()) << "ffmpeg could not make the clip";
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/psvideomemory-XXXXXX";
    options.companions = {{clip.path, "a.mp4"}, {clip.path, "b.mp4"}};
    // The game measures its resident size: in sanitizer builds freed blocks
    // would wait in the quarantine and count as growth.
    options.env = {{"ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=0"}};
    GameTestSupport::RunGame("video_memory", options);
}

TEST(VideoGames, RemoteSourceFromALocalServer)
{
    NetworkTestServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const std::string name = std::to_string(getpid()) + "-remote-clip.mp4";
    // The header first: the test server does not serve byte ranges. Every
    // picture a key frame, so the clip (about 100 KB) outgrows the reader's
    // buffer and going back means reading the stream again.
    const VideoTestSupport::ScopedFile clip(VideoTestSupport::MakeClip(
        server.Directory() + "/" + name, 640, 480, "-c:v mpeg4 -q:v 1 -g 1 -movflags +faststart"));
    ASSERT_FALSE(clip.path.empty()) << "ffmpeg could not make the clip";
    GameTestSupport::GameRunOptions options;
    options.env = {{"PS_HTTP", server.HttpURL()}, {"PS_SERVER_DIR", server.Directory()}, {"PS_VIDEO_NAME", name}};
    GameTestSupport::RunGame("video_remote", options);
}

} // namespace

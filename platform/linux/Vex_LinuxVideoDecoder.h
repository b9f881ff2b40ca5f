// Video input read by FFmpeg (libavformat, libavcodec, libswscale): a file,
// a device or an http/https URL decoded picture by picture into RGBA pixels
// for a time the caller gives, so the caller's clock decides what is shown.
// Holds no GL state; the caller uploads Pixels() into its own texture.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace Vex {

class LinuxVideoDecoder {
public:
    struct Options {
        // The input is a remote URL: only http:// and https:// open.
        bool remote = false;
        // FrameAt(t) wraps t into [0, duration).
        bool loop = false;
        // An input format by name ("v4l2"); empty: probed from the input.
        std::string format;
        // Further options for the input (avformat_open_input).
        std::map<std::string, std::string> inputOptions;
    };

    enum Result { kFrame, kSame, kEnded, kError };

    LinuxVideoDecoder();
    ~LinuxVideoDecoder();

    LinuxVideoDecoder(const LinuxVideoDecoder&) = delete;
    LinuxVideoDecoder& operator=(const LinuxVideoDecoder&) = delete;

    // Opens a path or URL (closing what was open); false with the reason in
    // error when given. A local input may use the file protocol only, a
    // remote one http and https (and what they run over).
    bool Open(const std::string& url, const Options& options, std::string* error = nullptr);
    // Releases the input, the codec, the scaler and the pixels.
    void Close();
    bool IsOpen() const { return fFormat != nullptr; }

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    // Seconds; NaN when unknown or closed.
    double Duration() const;
    // An input without a known duration (a device, a live stream).
    bool IsLive() const;
    bool HasAudio() const { return fHasAudio; }
    // An input with sound and no picture (opened for its sound and duration).
    bool IsAudioOnly() const { return fAudioOnly; }

    // Makes Pixels() the picture shown at the time (the last frame whose time
    // is not after it), seeking back, or far ahead, when needed. kFrame: the
    // pixels changed; kSame: the picture is the one already there; kEnded:
    // the time is past the last frame (the last picture stays); kError: the
    // input could not be read or decoded.
    Result FrameAt(double seconds);
    // The next picture in stream order (live inputs); kEnded at the end.
    Result NextFrame();

    // Width() * Height() * 4 bytes, rows from the top; null before the first
    // picture.
    const unsigned char* Pixels() const { return fPixels.empty() ? nullptr : fPixels.data(); }
    // The time of Pixels() in seconds (NaN before the first picture).
    double FrameTime() const { return fShownTime; }
    // Counts the pictures put into Pixels() since the decoder was made.
    unsigned long Generation() const { return fGeneration; }

    // True when the URL's scheme is http or https.
    static bool IsRemoteURL(const std::string& url);

private:
    // Decodes the next frame into fFrame; false at the end or on an error
    // (fError set).
    bool DecodeNext();
    bool Seek(double seconds);
    // Opens the input again at its start (an input that cannot seek); the
    // pixels stay.
    bool Reopen();
    void Convert(const AVFrame* frame);
    double TimeOf(const AVFrame* frame) const;

    AVFormatContext* fFormat;
    AVCodecContext* fCodec;
    SwsContext* fScaler;
    AVPacket* fPacket;
    AVFrame* fFrame;      // decoded, not yet shown (fHasPending)
    AVFrame* fShown;      // the frame in fPixels
    int fStream;
    int fWidth, fHeight;
    bool fLoop;
    bool fHasAudio;
    bool fAudioOnly;
    bool fHasPending;
    bool fAtEnd;          // the decoder gave its last frame
    bool fError;
    bool fDraining;
    double fShownTime;
    double fValidFrom;    // the earliest time the shown picture stands for
    unsigned long fGeneration;
    std::vector<unsigned char> fPixels;
    std::string fURL;
    Options fOptions;
};

// The sound of a video: its best audio stream decoded on an input of its own
// (so it can be read on another thread than the pictures) into interleaved
// 16-bit native-order samples, mono or stereo, at the stream's rate.
class LinuxVideoAudio {
public:
    LinuxVideoAudio();
    ~LinuxVideoAudio();

    LinuxVideoAudio(const LinuxVideoAudio&) = delete;
    LinuxVideoAudio& operator=(const LinuxVideoAudio&) = delete;

    // False when the input cannot be opened or has no audio to decode.
    bool Open(const std::string& url, const LinuxVideoDecoder::Options& options);
    void Close();
    bool IsOpen() const { return fFormat != nullptr; }
    int Channels() const { return fChannels; }
    int Rate() const { return fRate; }

    // The next samples read start at seconds.
    bool Seek(double seconds);
    // Decodes up to maxFrames frames into out; 0 at the end (or on an error).
    size_t Read(std::vector<int16_t>& out, size_t maxFrames);

private:
    bool DecodeFrame();

    AVFormatContext* fFormat;
    AVCodecContext* fCodec;
    SwrContext* fResampler;
    AVPacket* fPacket;
    AVFrame* fFrame;
    int fStream;
    int fChannels;
    int fRate;
    bool fDraining;
    bool fEnded;
    double fSkipTo;                 // samples before this time are dropped
    std::vector<int16_t> fPending;  // converted, not yet read
    std::string fURL;
    LinuxVideoDecoder::Options fOptions;
};

} // namespace Vex

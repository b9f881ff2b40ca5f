/*
 * Decodes video into RGBA pictures and sound into 16-bit samples through FFmpeg, whose functions
 * are called through a table filled on first use. Both classes pull: a request takes what the
 * codec has ready, feeds it packets only when it asks for input, and converts what comes out. A
 * seek aims at or before the wanted time, and decoding then runs forward, passing over pictures or
 * dropping samples until it gets there. Inputs that refuse to seek are opened again with the saved
 * URL and options. A null fFormat means closed, and the reading methods test it first.
 */
#include "Vex_LinuxVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
#include <libswresample/swresample.h>
#include <libswresample/version.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Vex {

namespace {

// FFmpeg's libraries are opened on first use: linked at start they would
// bring their codec libraries into every run.
#define VEX_AV_FUNCTIONS(X) \
    X(avformat, avformat_open_input) \
    X(avformat, avformat_find_stream_info) \
    X(avformat, avformat_close_input) \
    X(avformat, avformat_seek_file) \
    X(avformat, av_find_best_stream) \
    X(avformat, av_find_input_format) \
    X(avformat, av_read_frame) \
    X(avformat, av_seek_frame) \
    X(avcodec, avcodec_alloc_context3) \
    X(avcodec, avcodec_flush_buffers) \
    X(avcodec, avcodec_free_context) \
    X(avcodec, avcodec_open2) \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_receive_frame) \
    X(avcodec, avcodec_send_packet) \
    X(avcodec, av_packet_alloc) \
    X(avcodec, av_packet_free) \
    X(avcodec, av_packet_unref) \
    X(avutil, av_dict_free) \
    X(avutil, av_dict_get) \
    X(avutil, av_dict_set) \
    X(avutil, av_frame_alloc) \
    X(avutil, av_frame_free) \
    X(avutil, av_frame_move_ref) \
    X(avutil, av_frame_unref) \
    X(avutil, av_strerror) \
    X(avutil, av_log_set_level) \
    X(avutil, av_channel_layout_default) \
    X(avutil, av_channel_layout_uninit) \
    X(swresample, swr_alloc_set_opts2) \
    X(swresample, swr_init) \
    X(swresample, swr_free) \
    X(swresample, swr_convert) \
    X(swresample, swr_get_out_samples) \
    X(swscale, sws_freeContext) \
    X(swscale, sws_getCachedContext) \
    X(swscale, sws_scale)

// Each listed function becomes a pointer of the same name, with its type taken from the headers,
// so calls through the table are checked like direct ones. Pointers may be null while loaded is
// false, so loaded must be tested before anything is called; Open and Close do that.
struct AvLibrary {
#define VEX_AV_FIELD(lib, name) decltype(&::name) name = nullptr;
    VEX_AV_FUNCTIONS(VEX_AV_FIELD)
#undef VEX_AV_FIELD
    bool loaded = false;
};

void* OpenLibrary(const char* soname)
{
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

// The first column of the list names one of the handle variables below, which is how dlsym looks
// in the right library; renaming a handle breaks the macro. A single missing symbol leaves loaded
// false for the whole table.
AvLibrary LoadAvLibrary()
{
    AvLibrary library;
    // The major version comes from the headers used to compile this code. Fields of FFmpeg's
    // structs are read directly here, and their layout may differ between major versions, so no
    // other major will do.
    void* avformat = OpenLibrary("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR));
    void* avcodec = OpenLibrary("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR));
    void* avutil = OpenLibrary("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR));
    void* swscale = OpenLibrary("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR));
    void* swresample = OpenLibrary("libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR));
    if (!avformat || !avcodec || !avutil || !swscale || !swresample) {
        return library;
    }
    bool complete = true;
#define VEX_AV_LOAD(lib, name)                                                   \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));       \
    complete = complete && library.name != nullptr;
    VEX_AV_FUNCTIONS(VEX_AV_LOAD)
#undef VEX_AV_LOAD
    library.loaded = complete;
    if (complete) {
        // Damaged inputs are reported to the caller, not on the console.
        library.av_log_set_level(AV_LOG_QUIET);
    }
    return library;
}

// Loads once per process. The static's initialisation is thread-safe, so pictures and sound on
// different threads may both make the first call. A failed load is kept too and is not tried
// again.
const AvLibrary& Av()
{
    static const AvLibrary sLibrary = LoadAvLibrary();
    return sLibrary;
}

// A jump ahead by more than this seeks rather than decoding every frame.
const double kSeekAhead = 2.0;
// Frame times within this of the wanted time count as due.
const double kEpsilon = 1e-4;
// Undecodable packets in a row before the input counts as damaged.
const int kMaxBadPackets = 64;

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(code, text, sizeof(text));
    return text;
}

void SetError(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
    }
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

// Opens url's input with its protocols limited: remote inputs to the web
// ones, local ones to plain files, so that a name never reaches pipes,
// concatenation or the network. Null (and error set) on failure.
AVFormatContext* OpenInput(const std::string& url, const LinuxVideoDecoder::Options& options, std::string* error)
{
    AVDictionary* dict = nullptr;
    for (const auto& entry : options.inputOptions) {
        Av().av_dict_set(&dict, entry.first.c_str(), entry.second.c_str(), 0);
    }
    std::string target = url;
    const AVInputFormat* format = nullptr;
    if (!options.format.empty()) {
        format = Av().av_find_input_format(options.format.c_str());
        if (!format) {
            Av().av_dict_free(&dict);
            SetError(error, "unknown input format '" + options.format + "'");
            return nullptr;
        }
    }
    // A whitelist given in inputOptions wins, and the default is set only when there is none. The
    // remote default names tcp and tls as well, because http and https run over them.
    if (!Av().av_dict_get(dict, "protocol_whitelist", nullptr, 0)) {
        Av().av_dict_set(&dict, "protocol_whitelist", options.remote ? "http,https,tcp,tls" : "file", 0);
    }
    // The prefix makes FFmpeg take the whole name as a path; a file called "a:b.mp4" could
    // otherwise be read as having a protocol "a". With an explicit format the name, perhaps a
    // device, passes unchanged.
    if (!options.remote && !format && !StartsWithNoCase(target, "file:")) {
        target = "file:" + target;
    }
    AVFormatContext* context = nullptr;
    // On failure avformat_open_input frees the context itself, so only the dictionary is left to
    // release. On success the dictionary holds the options that were not recognised, and these are
    // dropped without an error.
    int r = Av().avformat_open_input(&context, target.c_str(), format, &dict);
    Av().av_dict_free(&dict);
    if (r < 0) {
        SetError(error, "cannot open '" + url + "': " + ErrorText(r));
        return nullptr;
    }
    return context;
}

// Makes the demuxer read only the chosen stream's packets.
void KeepOnlyStream(AVFormatContext* format, int stream)
{
    // The mark is a request to the demuxer, so the read loops still compare each packet's
    // stream_index.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        format->streams[i]->discard = (int)i == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
}

// Seeks stream to the key frame at or before seconds; false when the input
// cannot seek.
bool SeekStream(AVFormatContext* format, int stream, double seconds)
{
    // Turns seconds into the stream's own ticks. With a time base of 1/16384 and a start_time of
    // 512, 2.0 s becomes 32768 + 512 = 33280. Adding start_time mirrors TimeOf, which subtracts
    // it.
    const AVStream* s = format->streams[stream];
    int64_t ts = (int64_t)std::floor(seconds / av_q2d(s->time_base));
    if (s->start_time != AV_NOPTS_VALUE) {
        ts += s->start_time;
    }
    // The second try gives ts as the upper end of a range, so it too asks for a place no later
    // than the wanted time. Landing early only costs decoding; landing late would miss the picture
    // that is due.
    return Av().av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD) >= 0 ||
           Av().avformat_seek_file(format, stream, INT64_MIN, ts, ts, 0) >= 0;
}

// Frees a decoding chain's frame, packet, codec and input (each may be null).
void FreeChain(AVFrame** frame, AVPacket** packet, AVCodecContext** codec, AVFormatContext** format)
{
    Av().av_frame_free(frame);
    Av().av_packet_free(packet);
    Av().avcodec_free_context(codec);
    if (*format) {
        Av().avformat_close_input(format);
    }
}

} // namespace

LinuxVideoDecoder::LinuxVideoDecoder()
    : fFormat(nullptr),
      fCodec(nullptr),
      fScaler(nullptr),
      fPacket(nullptr),
      fFrame(nullptr),
      fShown(nullptr),
      fStream(-1),
      fWidth(0),
      fHeight(0),
      fLoop(false),
      fHasAudio(false),
      fAudioOnly(false),
      fHasPending(false),
      fAtEnd(false),
      fError(false),
      fDraining(false),
      fShownTime(std::numeric_limits<double>::quiet_NaN()),
      fValidFrom(0),
      fGeneration(0)
{
}

LinuxVideoDecoder::~LinuxVideoDecoder()
{
    Close();
}

bool LinuxVideoDecoder::IsRemoteURL(const std::string& url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool LinuxVideoDecoder::Open(const std::string& url, const Options& options, std::string* error)
{
    // Closing first means that a failed Open leaves the decoder closed, not on its former input.
    Close();
    if (!Av().loaded) {
        SetError(error, "video decoding is not available (FFmpeg's libraries did not load)");
        return false;
    }
    if (url.empty()) {
        SetError(error, "no input");
        return false;
    }
    if (options.remote && !IsRemoteURL(url)) {
        SetError(error, "only http and https sources can be played");
        return false;
    }
    AVFormatContext* context = OpenInput(url, options, error);
    if (!context) {
        return false;
    }
    fFormat = context;
    int r = Av().avformat_find_stream_info(fFormat, nullptr);
    if (r < 0) {
        SetError(error, "cannot read '" + url + "': " + ErrorText(r));
        Close();
        return false;
    }
    // Still pictures open as one-frame videos of no duration: refused.
    const std::string demuxer = fFormat->iformat && fFormat->iformat->name ? fFormat->iformat->name : "";
    // Besides image2, FFmpeg has picture demuxers named by type: "png_pipe" has 8 characters, and
    // its last 5 are "_pipe".
    if (demuxer == "image2" || (demuxer.size() > 5 && demuxer.compare(demuxer.size() - 5, 5, "_pipe") == 0)) {
        SetError(error, "'" + url + "' is a still image, not a video");
        Close();
        return false;
    }
    const AVCodec* codec = nullptr;
    fStream = Av().av_find_best_stream(fFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (fStream < 0 || !codec) {
        // Sound alone plays as sound, with no picture.
        const int audio = Av().av_find_best_stream(fFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        // The codec, the packet and both frames stay null on this path, so FrameAt and NextFrame
        // must return on fAudioOnly before they decode. Duration() still works, because fStream is
        // then the audio stream.
        if (audio >= 0 && !options.remote) {
            fStream = audio;
            fHasAudio = fAudioOnly = true;
            fLoop = options.loop;
            fURL = url;
            fOptions = options;
            return true;
        }
        SetError(error, "'" + url + "' has no video that can be decoded");
        Close();
        return false;
    }
    fHasAudio = Av().av_find_best_stream(fFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    KeepOnlyStream(fFormat, fStream);
    const AVCodecParameters* parameters = fFormat->streams[fStream]->codecpar;
    fCodec = Av().avcodec_alloc_context3(codec);
    if (!fCodec || Av().avcodec_parameters_to_context(fCodec, parameters) < 0) {
        SetError(error, "cannot decode '" + url + "'");
        Close();
        return false;
    }
    // Slices only: frame threads would hold pictures back.
    fCodec->thread_count = 0;
    fCodec->thread_type = FF_THREAD_SLICE;
    r = Av().avcodec_open2(fCodec, codec, nullptr);
    if (r < 0) {
        SetError(error, "cannot decode '" + url + "': " + ErrorText(r));
        Close();
        return false;
    }
    // This stays the size of Pixels() while the input is open. Convert scales every frame to it,
    // even when the stream changes its picture size midway.
    fWidth = parameters->width;
    fHeight = parameters->height;
    // With both sides from 1 to 16384, a row is at most 65536 bytes and the whole picture at most
    // 1 GiB, so both counts fit an int.
    if (fWidth <= 0 || fHeight <= 0 || fWidth > 16384 || fHeight > 16384) {
        SetError(error, "'" + url + "' has no picture size");
        Close();
        return false;
    }
    fPacket = Av().av_packet_alloc();
    fFrame = Av().av_frame_alloc();
    fShown = Av().av_frame_alloc();
    if (!fPacket || !fFrame || !fShown) {
        SetError(error, "out of memory");
        Close();
        return false;
    }
    fLoop = options.loop;
    fURL = url;
    fOptions = options;
    return true;
}

// Open begins by closing, which empties fPixels, so the picture is set aside first and put back at
// the end. A new picture size would not match the saved buffer and counts as a failure. After a
// failure the decoder is closed, which FrameAt notices by the null fFormat.
bool LinuxVideoDecoder::Reopen()
{
    std::vector<unsigned char> pixels;
    pixels.swap(fPixels);
    const std::string url = fURL;
    const Options options = fOptions;
    const int width = fWidth, height = fHeight;
    if (!Open(url, options) || fWidth != width || fHeight != height) {
        Close();
        return false;
    }
    fPixels.swap(pixels);
    return true;
}

// If the libraries did not load, nothing was allocated and the function pointers may be null,
// hence the early return. fURL, fOptions and fGeneration keep their values. fValidFrom needs no
// reset, because it is read only while fShownTime is not NaN.
void LinuxVideoDecoder::Close()
{
    if (!Av().loaded) {
        return;
    }
    if (fScaler) {
        Av().sws_freeContext(fScaler);
        fScaler = nullptr;
    }
    Av().av_frame_free(&fShown);
    FreeChain(&fFrame, &fPacket, &fCodec, &fFormat);
    fStream = -1;
    fWidth = fHeight = 0;
    fLoop = fHasAudio = fAudioOnly = fHasPending = fAtEnd = fError = fDraining = false;
    fShownTime = std::numeric_limits<double>::quiet_NaN();
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<unsigned char>().swap(fPixels);
}

double LinuxVideoDecoder::Duration() const
{
    if (!fFormat) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The container's duration is in microseconds, so 5000000 is 5.0 s. The stream's own duration,
    // in its time base, is the fallback. Zero or less counts as unknown, which makes IsLive()
    // true.
    if (fFormat->duration != AV_NOPTS_VALUE && fFormat->duration > 0) {
        return fFormat->duration / (double)AV_TIME_BASE;
    }
    const AVStream* stream = fFormat->streams[fStream];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        return stream->duration * av_q2d(stream->time_base);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

bool LinuxVideoDecoder::IsLive() const
{
    return fFormat && std::isnan(Duration());
}

// Gives the time from the start of the stream: timestamp 33280 with a start_time of 512 and a time
// base of 1/16384 is 32768 ticks, or 2.0 s. A frame with no timestamp at all counts as time 0.
double LinuxVideoDecoder::TimeOf(const AVFrame* frame) const
{
    const AVStream* stream = fFormat->streams[fStream];
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        pts = frame->pts;
    }
    if (pts == AV_NOPTS_VALUE) {
        return 0.0;
    }
    if (stream->start_time != AV_NOPTS_VALUE) {
        pts -= stream->start_time;
    }
    return pts * av_q2d(stream->time_base);
}

// Asks the codec for a frame before reading more input, since one packet may yield several frames
// or none. At the end of the input a null packet makes the codec hand out the frames it still
// holds, and fAtEnd is set once they are gone. The frame is left in fFrame; it is FrameAt that
// marks it as pending.
bool LinuxVideoDecoder::DecodeNext()
{
    int badPackets = 0;
    for (;;) {
        int r = Av().avcodec_receive_frame(fCodec, fFrame);
        if (r == 0) {
            return true;
        }
        if (r == AVERROR_EOF) {
            fAtEnd = true;
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            fError = true;
            return false;
        }
        if (fDraining) {
            fAtEnd = true;
            return false;
        }
        r = Av().av_read_frame(fFormat, fPacket);
        if (r == AVERROR_EOF) {
            Av().avcodec_send_packet(fCodec, nullptr);
            fDraining = true;
            continue;
        }
        if (r < 0) {
            fError = true;
            return false;
        }
        if (fPacket->stream_index != fStream) {
            Av().av_packet_unref(fPacket);
            continue;
        }
        r = Av().avcodec_send_packet(fCodec, fPacket);
        Av().av_packet_unref(fPacket);
        // The count starts from zero in each call, so it takes 65 rejected packets with no picture
        // in between to set fError.
        if (r < 0 && r != AVERROR(EAGAIN)) {
            // A damaged packet: skip it, unless nothing decodes any more.
            if (++badPackets > kMaxBadPackets) {
                fError = true;
                return false;
            }
        }
    }
}

bool LinuxVideoDecoder::Seek(double seconds)
{
    if (!SeekStream(fFormat, fStream, seconds)) {
        return false;
    }
    // The codec may still hold frames from the old position, or be draining and refuse new
    // packets; the flush ends both. Setting fShownTime to NaN lets FrameAt accept the first
    // picture it decodes, while Pixels() goes on holding the former one.
    Av().avcodec_flush_buffers(fCodec);
    fHasPending = fAtEnd = fDraining = fError = false;
    fShownTime = std::numeric_limits<double>::quiet_NaN();
    return true;
}

void LinuxVideoDecoder::Convert(const AVFrame* frame)
{
    // The given context comes back if sizes and formats are unchanged; otherwise it is freed and a
    // new one made. The result must therefore replace fScaler. If it is null, the pixels and
    // fGeneration stay as they were.
    fScaler = Av().sws_getCachedContext(fScaler, frame->width, frame->height, (AVPixelFormat)frame->format, fWidth,
                                   fHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!fScaler) {
        return;
    }
    fPixels.resize((size_t)fWidth * fHeight * 4);
    uint8_t* planes[4] = {fPixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {fWidth * 4, 0, 0, 0};
    Av().sws_scale(fScaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    ++fGeneration;
}

// Takes each frame that is due, keeps the first one that is not as pending, and converts only the
// last one taken. With pictures at 0.00, 0.04, 0.08 and 0.12, a first request for 0.10 takes
// three, shows 0.08 and leaves 0.12 pending. A request for 0.11 then finds 0.12 still early and
// returns kSame without decoding.
LinuxVideoDecoder::Result LinuxVideoDecoder::FrameAt(double seconds)
{
    if (!fFormat) {
        return kError;
    }
    if (fAudioOnly) {
        return kSame;
    }
    const double duration = Duration();
    // Written as a negation so that NaN becomes 0 as well as negative times.
    if (!(seconds >= 0)) {
        seconds = 0;
    }
    // With a duration of 10 s, 23 s becomes 3 s. When the clock passes the end, the wrapped time
    // falls before the shown picture, so the loop restarts through the ordinary step back. An
    // unknown duration is NaN, fails the test and is not wrapped.
    if (fLoop && duration > 0 && seconds >= duration) {
        seconds = std::fmod(seconds, duration);
    }
    const bool shown = !std::isnan(fShownTime);
    const bool behind = shown && seconds < fValidFrom - kEpsilon;
    // A pending frame near the wanted time cancels the jump. With pictures at 0 and 10 s, a
    // request for 9 s would otherwise seek back to the picture at 0 again and again.
    const bool farAhead = shown && seconds > fShownTime + kSeekAhead &&
                          (!fHasPending || TimeOf(fFrame) < seconds - kSeekAhead);
    // An input that cannot seek back (a stream without byte ranges: the seek
    // or the first read after it fails) is read again from its start.
    bool reopened = false;
    // A jump ahead that fails is ignored, since decoding on can reach the time as well. Only a
    // step back needs the input reopened.
    if ((behind || farAhead) && !Seek(seconds) && behind) {
        if (!Reopen()) {
            return kError;
        }
        reopened = true;
    }
    bool changed = false;
    for (;;) {
        if (!fHasPending) {
            if (DecodeNext()) {
                fHasPending = true;
            } else if (fError && behind && !changed && !reopened && Reopen()) {
                // Here the backward seek seemed to work but the read after it failed. The flag
                // allows one restart per call, so an input that fails again ends the loop instead
                // of repeating it.
                reopened = true;
                continue;
            } else {
                break;
            }
        }
        const double t = TimeOf(fFrame);
        // With nothing shown, the first picture is taken even when it starts
        // a little after the time.
        const bool early = t > seconds + kEpsilon;
        if (early && (changed || !std::isnan(fShownTime))) {
            break;
        }
        Av().av_frame_unref(fShown);
        Av().av_frame_move_ref(fShown, fFrame);
        fHasPending = false;
        fShownTime = t;
        // If the first picture starts at 0.04 and was taken for time 0, it stands for 0 too. With
        // fValidFrom at 0.04, each further request for 0 would count as behind and seek again.
        fValidFrom = early ? seconds : t;
        changed = true;
    }
    if (!fFormat) {
        return kError;  // reopening failed
    }
    if (changed) {
        Convert(fShown);
    }
    // An error met after a new picture was taken is passed over, so that picture still reaches the
    // caller.
    if (fError && !changed) {
        return kError;
    }
    // With a known duration the last picture holds until that time: if it starts at 9.96 of 10 s
    // and is already shown, 9.98 gives kSame and 10 gives kEnded. This test comes before the one
    // for kFrame, so the call that converts the last picture may itself return kEnded;
    // Generation() shows the change.
    if (fAtEnd && !fHasPending && (std::isnan(duration) || seconds >= duration - kEpsilon)) {
        return kEnded;
    }
    return changed ? kFrame : kSame;
}

// Uses a frame left pending by FrameAt before decoding another, so changing from one method to the
// other skips no picture. No clock is involved, and each successful call moves on by one frame.
LinuxVideoDecoder::Result LinuxVideoDecoder::NextFrame()
{
    if (!fFormat) {
        return kError;
    }
    if (fAudioOnly) {
        return kEnded;
    }
    if (!fHasPending && !DecodeNext()) {
        return fError ? kError : kEnded;
    }
    Av().av_frame_unref(fShown);
    Av().av_frame_move_ref(fShown, fFrame);
    fHasPending = false;
    fShownTime = fValidFrom = TimeOf(fShown);
    Convert(fShown);
    return kFrame;
}

// ----------------------------------------------------------------------------
// LinuxVideoAudio

LinuxVideoAudio::LinuxVideoAudio()
    : fFormat(nullptr), fCodec(nullptr), fResampler(nullptr), fPacket(nullptr), fFrame(nullptr), fStream(-1),
      fChannels(0), fRate(0), fDraining(false), fEnded(false), fSkipTo(0)
{
}

LinuxVideoAudio::~LinuxVideoAudio()
{
    Close();
}

bool LinuxVideoAudio::Open(const std::string& url, const LinuxVideoDecoder::Options& options)
{
    Close();
    if (!Av().loaded || url.empty() || (options.remote && !LinuxVideoDecoder::IsRemoteURL(url))) {
        return false;
    }
    fFormat = OpenInput(url, options, nullptr);
    const AVCodec* codec = nullptr;
    // The conditions depend on their order: each needs the one before it to have succeeded, and
    // fStream is set on the way. Close resets it after a failure.
    if (!fFormat || Av().avformat_find_stream_info(fFormat, nullptr) < 0 ||
        (fStream = Av().av_find_best_stream(fFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)) < 0 || !codec) {
        Close();
        return false;
    }
    KeepOnlyStream(fFormat, fStream);
    fCodec = Av().avcodec_alloc_context3(codec);
    if (!fCodec || Av().avcodec_parameters_to_context(fCodec, fFormat->streams[fStream]->codecpar) < 0 ||
        Av().avcodec_open2(fCodec, codec, nullptr) < 0 || fCodec->sample_rate <= 0 ||
        fCodec->ch_layout.nb_channels <= 0) {
        Close();
        return false;
    }
    // Mono stays mono; anything wider is mixed down to stereo.
    fChannels = fCodec->ch_layout.nb_channels == 1 ? 1 : 2;
    fRate = fCodec->sample_rate;
    AVChannelLayout in = {}, out = {};
    // A codec that knows only its channel count gets FFmpeg's default layout for that count.
    // Otherwise in is a plain copy that still shares the codec's data, so only the first case is
    // released below.
    if (fCodec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        Av().av_channel_layout_default(&in, fCodec->ch_layout.nb_channels);
    } else {
        in = fCodec->ch_layout;
    }
    Av().av_channel_layout_default(&out, fChannels);
    // Input and output rates are equal, so the resampler changes only the sample format, to
    // interleaved 16-bit, and the channel mix.
    const bool ok = Av().swr_alloc_set_opts2(&fResampler, &out, AV_SAMPLE_FMT_S16, fRate, &in, fCodec->sample_fmt,
                                             fCodec->sample_rate, 0, nullptr) >= 0 &&
                    Av().swr_init(fResampler) >= 0;
    if (fCodec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        Av().av_channel_layout_uninit(&in);
    }
    fPacket = Av().av_packet_alloc();
    fFrame = Av().av_frame_alloc();
    if (!ok || !fPacket || !fFrame) {
        Close();
        return false;
    }
    fURL = url;
    fOptions = options;
    return true;
}

void LinuxVideoAudio::Close()
{
    if (!Av().loaded) {
        return;
    }
    Av().swr_free(&fResampler);
    FreeChain(&fFrame, &fPacket, &fCodec, &fFormat);
    fStream = -1;
    fChannels = fRate = 0;
    fDraining = fEnded = false;
    fSkipTo = 0;
    fPending.clear();
}

bool LinuxVideoAudio::Seek(double seconds)
{
    if (!fFormat) {
        return false;
    }
    if (!(seconds >= 0)) {
        seconds = 0;
    }
    if (!SeekStream(fFormat, fStream, seconds)) {
        // An input that cannot seek is read again from its start.
        const std::string url = fURL;
        const LinuxVideoDecoder::Options options = fOptions;
        if (!Open(url, options)) {
            return false;
        }
    } else {
        Av().avcodec_flush_buffers(fCodec);
    }
    // These must follow the reopening above, because Open sets fSkipTo to 0 through Close. After a
    // seek or a reopening, Read drops what lies before fSkipTo; after a reopening that is
    // everything from the start of the stream.
    fPending.clear();
    fDraining = fEnded = false;
    fSkipTo = seconds;
    return true;
}

// Feeds the codec as DecodeNext does, but gives the same false for the end and for an error. Read
// then sets fEnded, and no more is decoded until Seek or Open clears it.
bool LinuxVideoAudio::DecodeFrame()
{
    int badPackets = 0;
    for (;;) {
        int r = Av().avcodec_receive_frame(fCodec, fFrame);
        if (r == 0) {
            return true;
        }
        if (r != AVERROR(EAGAIN) || fDraining) {
            return false;
        }
        r = Av().av_read_frame(fFormat, fPacket);
        if (r == AVERROR_EOF) {
            Av().avcodec_send_packet(fCodec, nullptr);
            fDraining = true;
            continue;
        }
        if (r < 0) {
            return false;
        }
        if (fPacket->stream_index == fStream) {
            r = Av().avcodec_send_packet(fCodec, fPacket);
            if (r < 0 && r != AVERROR(EAGAIN) && ++badPackets > kMaxBadPackets) {
                Av().av_packet_unref(fPacket);
                return false;
            }
        }
        Av().av_packet_unref(fPacket);
    }
}

// Decodes until fPending holds maxFrames frames or decoding stops, so a result shorter than
// maxFrames means that nothing more follows.
size_t LinuxVideoAudio::Read(std::vector<int16_t>& out, size_t maxFrames)
{
    out.clear();
    if (!fFormat) {
        return 0;
    }
    while (!fEnded && fPending.size() < maxFrames * fChannels) {
        if (!DecodeFrame()) {
            fEnded = true;
            break;
        }
        const AVStream* stream = fFormat->streams[fStream];
        int64_t pts = fFrame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) {
            pts = fFrame->pts;
        }
        // A frame without a timestamp is taken to start at fSkipTo, so nothing is cut from it.
        double t = fSkipTo;
        if (pts != AV_NOPTS_VALUE) {
            if (stream->start_time != AV_NOPTS_VALUE) {
                pts -= stream->start_time;
            }
            t = pts * av_q2d(stream->time_base);
        }
        // This is an upper bound used to size the buffer; the n returned by swr_convert is the
        // true number of frames.
        const int room = Av().swr_get_out_samples(fResampler, fFrame->nb_samples);
        if (room > 0) {
            std::vector<int16_t> converted((size_t)room * fChannels);
            uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(converted.data())};
            const int n = Av().swr_convert(fResampler, planes, room, (const uint8_t**)fFrame->extended_data,
                                           fFrame->nb_samples);
            if (n > 0) {
                // After a seek, the frames before the wanted time are dropped.
                size_t skip = 0;
                // After a seek to 1.0 s at 48000 Hz, a block of 1024 frames starting at 0.984375 s
                // loses 0.015625 * 48000 = 750 and keeps 274. A block that ends before the wanted
                // time is dropped whole, as the minimum caps skip at n.
                if (t < fSkipTo) {
                    skip = std::min((size_t)n, (size_t)((fSkipTo - t) * fRate));
                }
                fPending.insert(fPending.end(), converted.begin() + skip * fChannels,
                                converted.begin() + (size_t)n * fChannels);
            }
        }
        Av().av_frame_unref(fFrame);
    }
    // fPending counts samples, not frames. With 2048 stereo samples pending, a read of 1000 frames
    // hands out 2000 samples and keeps 48 for the next call.
    const size_t frames = std::min(maxFrames, fPending.size() / (fChannels ? fChannels : 1));
    out.assign(fPending.begin(), fPending.begin() + frames * fChannels);
    fPending.erase(fPending.begin(), fPending.begin() + frames * fChannels);
    return frames;
}

} // namespace Vex

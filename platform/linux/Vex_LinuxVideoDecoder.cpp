#include "Vex_LinuxVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}

#include <dlfcn.h>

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
    X(swscale, sws_freeContext) \
    X(swscale, sws_getCachedContext) \
    X(swscale, sws_scale)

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

AvLibrary LoadAvLibrary()
{
    AvLibrary library;
    void* avformat = OpenLibrary("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR));
    void* avcodec = OpenLibrary("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR));
    void* avutil = OpenLibrary("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR));
    void* swscale = OpenLibrary("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR));
    if (!avformat || !avcodec || !avutil || !swscale) {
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
            return false;
        }
    }
    if (!Av().av_dict_get(dict, "protocol_whitelist", nullptr, 0)) {
        // Remote: the web protocols only; local: plain files only, so that a
        // name never reaches pipes, concatenation or the network.
        Av().av_dict_set(&dict, "protocol_whitelist", options.remote ? "http,https,tcp,tls" : "file", 0);
    }
    if (!options.remote && !format && !StartsWithNoCase(target, "file:")) {
        target = "file:" + target;
    }
    AVFormatContext* context = nullptr;
    int r = Av().avformat_open_input(&context, target.c_str(), format, &dict);
    Av().av_dict_free(&dict);
    if (r < 0) {
        SetError(error, "cannot open '" + url + "': " + ErrorText(r));
        return false;
    }
    fFormat = context;
    r = Av().avformat_find_stream_info(fFormat, nullptr);
    if (r < 0) {
        SetError(error, "cannot read '" + url + "': " + ErrorText(r));
        Close();
        return false;
    }
    const AVCodec* codec = nullptr;
    fStream = Av().av_find_best_stream(fFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (fStream < 0 || !codec) {
        SetError(error, "'" + url + "' has no video that can be decoded");
        Close();
        return false;
    }
    fHasAudio = Av().av_find_best_stream(fFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    for (unsigned i = 0; i < fFormat->nb_streams; ++i) {
        fFormat->streams[i]->discard = (int)i == fStream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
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
    fWidth = parameters->width;
    fHeight = parameters->height;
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

void LinuxVideoDecoder::Close()
{
    if (!Av().loaded) {
        return;
    }
    if (fScaler) {
        Av().sws_freeContext(fScaler);
        fScaler = nullptr;
    }
    Av().av_frame_free(&fFrame);
    Av().av_frame_free(&fShown);
    Av().av_packet_free(&fPacket);
    Av().avcodec_free_context(&fCodec);
    if (fFormat) {
        Av().avformat_close_input(&fFormat);
    }
    fStream = -1;
    fWidth = fHeight = 0;
    fLoop = fHasAudio = fHasPending = fAtEnd = fError = fDraining = false;
    fShownTime = std::numeric_limits<double>::quiet_NaN();
    std::vector<unsigned char>().swap(fPixels);
}

double LinuxVideoDecoder::Duration() const
{
    if (!fFormat) {
        return std::numeric_limits<double>::quiet_NaN();
    }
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
    const AVStream* stream = fFormat->streams[fStream];
    int64_t ts = (int64_t)std::floor(seconds / av_q2d(stream->time_base));
    if (stream->start_time != AV_NOPTS_VALUE) {
        ts += stream->start_time;
    }
    if (Av().av_seek_frame(fFormat, fStream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        Av().avformat_seek_file(fFormat, fStream, INT64_MIN, ts, ts, 0) < 0) {
        return false;
    }
    Av().avcodec_flush_buffers(fCodec);
    fHasPending = fAtEnd = fDraining = fError = false;
    fShownTime = std::numeric_limits<double>::quiet_NaN();
    return true;
}

void LinuxVideoDecoder::Convert(const AVFrame* frame)
{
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

LinuxVideoDecoder::Result LinuxVideoDecoder::FrameAt(double seconds)
{
    if (!fFormat) {
        return kError;
    }
    const double duration = Duration();
    if (!(seconds >= 0)) {
        seconds = 0;
    }
    if (fLoop && duration > 0 && seconds >= duration) {
        seconds = std::fmod(seconds, duration);
    }
    const bool shown = !std::isnan(fShownTime);
    const bool behind = shown && seconds < fValidFrom - kEpsilon;
    const bool farAhead = shown && seconds > fShownTime + kSeekAhead &&
                          (!fHasPending || TimeOf(fFrame) < seconds - kSeekAhead);
    // An input that cannot seek back (a stream without byte ranges: the seek
    // or the first read after it fails) is read again from its start.
    bool reopened = false;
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
        fValidFrom = early ? seconds : t;
        changed = true;
    }
    if (!fFormat) {
        return kError;  // reopening failed
    }
    if (changed) {
        Convert(fShown);
    }
    if (fError && !changed) {
        return kError;
    }
    if (fAtEnd && !fHasPending && (std::isnan(duration) || seconds >= duration - kEpsilon)) {
        return kEnded;
    }
    return changed ? kFrame : kSame;
}

LinuxVideoDecoder::Result LinuxVideoDecoder::NextFrame()
{
    if (!fFormat) {
        return kError;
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

} // namespace Vex

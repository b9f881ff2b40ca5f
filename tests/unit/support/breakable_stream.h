// A decoder stream over a file whose seeks fail while `broken` is set: the
// way to make a rewind or seek fail in the middle of playback.
#pragma once

#include "Vex_SoundDecoder.h"

struct BreakableStream {
    SoundDecoder_Stream base;
    SoundDecoder_Stream* inner;
    bool broken;

    // A new stream over path (closed and freed by the decoder), or null.
    static BreakableStream* Open(const char* path)
    {
        SoundDecoder_Stream* inner = SoundDecoder_StreamFromFile(path, "rb");
        if (!inner) {
            return nullptr;
        }
        BreakableStream* stream = new BreakableStream();
        stream->inner = inner;
        stream->broken = false;
        stream->base.seek = [](SoundDecoder_Stream* s, long offset, int whence) -> long {
            BreakableStream* b = (BreakableStream*)s;
            return b->broken ? -1 : b->inner->seek(b->inner, offset, whence);
        };
        stream->base.read = [](SoundDecoder_Stream* s, void* buffer, size_t size, size_t count) {
            BreakableStream* b = (BreakableStream*)s;
            return b->inner->read(b->inner, buffer, size, count);
        };
        stream->base.write = [](SoundDecoder_Stream*, const void*, size_t, size_t) -> size_t { return 0; };
        stream->base.close = [](SoundDecoder_Stream* s) {
            BreakableStream* b = (BreakableStream*)s;
            const int status = b->inner->close(b->inner);
            delete b;
            return status;
        };
        return stream;
    }
};

#pragma once
#include <string>

#include "Core/CrossPlat/Sound/IStream.h"
#include "Core/CrossPlat/Sound/VorbisCallbacks.h"

struct OggVorbis_File;

namespace QZCore {
namespace Metrics {
class Metric;
}
namespace Sound {

// An Ogg Vorbis decoding stream (vorbisfile). Built on a seekable reader it can seek and knows its length;
// on a plain reader it reads forward only. Data that is not Ogg Vorbis, a decode error and a chained file
// stop the program on a fatal assertion (the disc's content is trusted).
class StreamOggVorbis : public IStream {
public:
    explicit StreamOggVorbis(ByteStream::IReaderSeekable& input);
    explicit StreamOggVorbis(ByteStream::IReader& input);
    ~StreamOggVorbis() override;
    StreamOggVorbis(const StreamOggVorbis&) = delete;
    StreamOggVorbis& operator=(const StreamOggVorbis&) = delete;

    int GetLength(u32& frames) override;
    u32 GetNumChannels() const override { return numChannels_; }
    u32 GetSampleRate() const override { return sampleRate_; }
    u32 Read(s16* out, u32 frames) override;
    const char* GetSubtitle() const override { return nullptr; }
    ByteStream::IReader& GetInputStream() const { return *inputStream_; }

    // The decoder without the fatal stops, for data that is not trusted: each step answers false with the
    // reason. Read answers the frames delivered (0 at the end) or -1.
    class Decoder {
    public:
        Decoder();
        ~Decoder();
        Decoder(const Decoder&) = delete;
        Decoder& operator=(const Decoder&) = delete;
        bool Open(ByteStream::IReader& input, ByteStream::IReaderSeekable* seekable, std::string* error);
        // 0 with the length, 1 unknown, -1 refused (error set).
        int GetLength(u32& frames, std::string* error);
        s64 Read(s16* out, u32 frames, std::string* error);
        u32 GetNumChannels() const { return numChannels_; }
        u32 GetSampleRate() const { return sampleRate_; }

    private:
        VorbisDataSource source_;
        OggVorbis_File* vorbisFile_;
        bool open_;
        int currentSection_;
        u32 numChannels_;
        u32 sampleRate_;
    };

private:
    void Open(ByteStream::IReaderSeekable* seekable);

    ByteStream::IReader* inputStream_;
    Decoder* vorbisFile_;
    [[maybe_unused]] int currentSection_;
    u32 numChannels_;
    u32 sampleRate_;
    [[maybe_unused]] Metrics::Metric* metrics_;  // a decode-time meter; never created here
};

}  // namespace Sound
}  // namespace QZCore

#pragma once
#include <ogg/ogg.h>
#include <speex/speex_bits.h>

#include <string>

#include "Core/CrossPlat/Sound/IStream.h"

namespace QZCore {
namespace ByteStream {
class IReader;
class IReaderSeekable;
}  // namespace ByteStream
namespace Metrics {
class Metric;
}
namespace Sound {

// An Ogg Speex voice line (always mono). The first comment of its comment header, whole ("SUBTITLE=" and
// the text), is its subtitle. Built on a seekable reader it measures its length from the last page's
// granule position. Malformed or unsupported data stops the program on a fatal assertion.
class StreamOggSpeex : public IStream {
public:
    // libogg page and packet reading and the Speex decoder, with the samples the pages' granule positions
    // say to trim at the start and the end. Errors are answered, not fatal: `failed` with the reason.
    class SpeexFile {
    public:
        explicit SpeexFile(ByteStream::IReader& input);
        ~SpeexFile();
        SpeexFile(const SpeexFile&) = delete;
        SpeexFile& operator=(const SpeexFile&) = delete;

        // Reads the headers; false when the data is refused.
        bool InitSpeex();
        // Reads every remaining page for the last granule position, then starts up again from `start`, where
        // the stream began.
        bool MeasureLength(ByteStream::IReaderSeekable& seekable, u64 start);
        // Frames copied out (0 at the end, or on an error: see Failed).
        u32 Read(s16* out, u32 frames);

        bool Failed() const { return failed_; }
        const std::string& GetError() const { return error_; }
        u32 GetSampleRate() const { return sampleRate_; }
        u32 GetLength() const { return pcmLength_; }
        const std::string& GetComment() const { return comment_; }
        // Stretches of bytes skipped because they held no intact page (damage, or a cut).
        u32 GetDamagedStretches() const { return damagedStretches_; }

    private:
        void Teardown();
        bool Fail(const std::string& why);
        // The next packet; with `anyStream` from whatever logical stream a page belongs to (the header search).
        bool ReadNextPacket(ogg_packet* packet, bool anyStream);
        bool FeedSync();
        void DecodeNextPacket();
        bool ReadComments(const ogg_packet& packet);

        ByteStream::IReader& inputStream_;
        ogg_sync_state oggSync_;
        ogg_stream_state oggStream_;
        SpeexBits speexBits_;
        void* speexState_;
        u32 sampleRate_;
        u32 pcmLength_;
        s32 speexSerialNo_;
        bool streamInitialised_;
        s32 samplesPerFrame_;
        s32 framesPerPacket_;
        s64 lastGranule_;
        s16* decodeBuffer_;
        u32 decodeBufferReadPos_;
        u32 decodeBufferWritePos_;
        bool processingPage_;
        int skipSamples_;
        int numPacketsInPage_;
        int packetNum_;
        bool eos_;
        std::string comment_;
        bool syncInitialised_;
        bool failed_;
        std::string error_;
        u32 damagedStretches_;
    };

    explicit StreamOggSpeex(ByteStream::IReaderSeekable& input);
    explicit StreamOggSpeex(ByteStream::IReader& input);
    ~StreamOggSpeex() override;
    StreamOggSpeex(const StreamOggSpeex&) = delete;
    StreamOggSpeex& operator=(const StreamOggSpeex&) = delete;

    int GetLength(u32& frames) override;
    u32 GetNumChannels() const override { return 1; }
    u32 GetSampleRate() const override { return speexFile_->GetSampleRate(); }
    u32 Read(s16* out, u32 frames) override;
    const char* GetSubtitle() const override;
    ByteStream::IReader& GetInputStream() const { return inputStream_; }

private:
    void Check() const;

    ByteStream::IReader& inputStream_;
    SpeexFile* speexFile_;
    [[maybe_unused]] Metrics::Metric* metrics_;  // never created here
};

}  // namespace Sound
}  // namespace QZCore

/*
 * Decodes mono Ogg Speex into 16-bit samples on demand. InitSpeex must succeed first: it finds the
 * Speex stream, checks its header, creates the decoder and reads the comments. After that, Read
 * drains a buffer of one decoded packet, and DecodeNextPacket refills it through ReadNextPacket,
 * which pulls pages from the input by way of FeedSync. Errors inside SpeexFile are recorded by
 * Fail and end the decoding quietly; the outer StreamOggSpeex turns them into a fatal stop in
 * Check.
 */
#include "Core/CrossPlat/Sound/StreamOggSpeex.h"

#include <speex/speex.h>
#include <speex/speex_header.h>

#include <cstring>

#include "Core/CrossPlat/ByteStream/IReader.h"
#include "Core/CrossPlat/Debug/Assert.h"

namespace QZCore {
namespace Sound {

namespace {

const u32 kFeedBytes = 4096;
const u32 kMinRate = 63;
const u32 kMaxRate = 128000;
// Speex packs a handful of frames a packet; more would make the decode buffer a matter of trust.
const s32 kMaxFramesPerPacket = 64;

}  // namespace

// ---- SpeexFile ------------------------------------------------------------------------------------------

StreamOggSpeex::SpeexFile::SpeexFile(ByteStream::IReader& input)
    : inputStream_(input),
      speexState_(nullptr),
      sampleRate_(0),
      pcmLength_(0),
      speexSerialNo_(-1),
      streamInitialised_(false),
      samplesPerFrame_(0),
      framesPerPacket_(0),
      lastGranule_(0),
      decodeBuffer_(nullptr),
      decodeBufferReadPos_(0),
      decodeBufferWritePos_(0),
      processingPage_(false),
      skipSamples_(0),
      numPacketsInPage_(0),
      packetNum_(0),
      eos_(false),
      syncInitialised_(false),
      failed_(false),
      damagedStretches_(0) {
    std::memset(&oggSync_, 0, sizeof(oggSync_));
    std::memset(&oggStream_, 0, sizeof(oggStream_));
    std::memset(&speexBits_, 0, sizeof(speexBits_));
}

StreamOggSpeex::SpeexFile::~SpeexFile() { Teardown(); }

// Keeps the first reason, so a caller that fails in turn does not hide the cause. It returns false
// so that callers can return its result directly, and sets eos_ so that reading ends.
bool StreamOggSpeex::SpeexFile::Fail(const std::string& why) {
    if (!failed_) {
        failed_ = true;
        error_ = "Ogg Speex: " + why;
    }
    eos_ = true;
    return false;
}

// Can run repeatedly: InitSpeex calls it before each set-up and the destructor once more. The two
// flags tell which library structures are live, as clearing them uninitialised is not allowed.
void StreamOggSpeex::SpeexFile::Teardown() {
    delete[] decodeBuffer_;
    decodeBuffer_ = nullptr;
    if (speexState_) speex_decoder_destroy(speexState_);
    speexState_ = nullptr;
    if (syncInitialised_) {
        speex_bits_destroy(&speexBits_);
        if (streamInitialised_) ogg_stream_clear(&oggStream_);
        ogg_sync_clear(&oggSync_);
    }
    syncInitialised_ = false;
    streamInitialised_ = false;
}

// Moves up to 4096 bytes into the page finder. An input of 10000 bytes is fed as 4096, 4096 and
// 1808, and the next call returns false. False also covers failed memory, which failed_ sets
// apart.
bool StreamOggSpeex::SpeexFile::FeedSync() {
    u64 available = inputStream_.GetAvailableBytes();
    const u32 n = available < kFeedBytes ? static_cast<u32>(available) : kFeedBytes;
    if (n == 0) return false;
    char* buffer = ogg_sync_buffer(&oggSync_, n);
    if (!buffer) return Fail("out of sync memory");
    inputStream_.Read(buffer, n);
    ogg_sync_wrote(&oggSync_, n);
    return true;
}

// Hands out the remaining packets of the current page before it looks for another page. With
// anyStream, used while the header is sought, it follows whichever stream the next page belongs
// to; otherwise pages of other streams are passed over.
bool StreamOggSpeex::SpeexFile::ReadNextPacket(ogg_packet* packet, bool anyStream) {
    for (;;) {
        if (failed_) return false;
        if (processingPage_) {
            const int got = ogg_stream_packetout(&oggStream_, packet);
            if (got == 1) {
                // Counts from 1 within the page; DecodeNextPacket uses it to recognise the page's
                // first and last packets.
                ++packetNum_;
                return true;
            }
            if (got < 0) continue;  // a gap in the stream: the packet after it
            processingPage_ = false;
        }
        ogg_page page;
        const int found = ogg_sync_pageout(&oggSync_, &page);
        if (found == 0) {
            if (!FeedSync()) {
                eos_ = true;
                return false;
            }
            continue;
        }
        if (found < 0) {
            ++damagedStretches_;  // bytes skipped to the next intact page
            continue;
        }
        const int serial = ogg_page_serialno(&page);
        if (!anyStream && serial != speexSerialNo_) continue;
        if (!streamInitialised_) {
            ogg_stream_init(&oggStream_, serial);
            streamInitialised_ = true;
        } else if (anyStream && serial != oggStream_.serialno) {
            // The header search moved on to another stream, whose pages would be rejected under
            // the old serial number.
            ogg_stream_reset_serialno(&oggStream_, serial);
        }
        if (ogg_stream_pagein(&oggStream_, &page) != 0) continue;
        numPacketsInPage_ = ogg_page_packets(&page);
        const s64 granule = ogg_page_granulepos(&page);
        // samplesPerFrame_ is still 0 while the header is sought, so no trimming is worked out for
        // that page.
        if (granule > 0 && samplesPerFrame_ > 0) {
            // The samples the page's packets decode to, less those its granule position accounts
            // for. With 50 packets of 160 samples, a previous position of 0 and a granule of 7840,
            // the skip is 160, dropped at the page's start.
            s64 skip =
                static_cast<s64>(numPacketsInPage_) * samplesPerFrame_ * framesPerPacket_ + lastGranule_ - granule;
            // On the last page the surplus lies at the end, which a negative value marks: from
            // 8000, 50 packets reach 16000, so a granule of 15900 gives -100 and cuts the last 100
            // samples.
            if (ogg_page_eos(&page)) skip = -skip;
            // Damaged granule positions cannot ask for more than a packet's worth either way.
            const s64 limit = static_cast<s64>(samplesPerFrame_) * framesPerPacket_;
            skipSamples_ = static_cast<int>(skip > limit ? limit : (skip < -limit ? -limit : skip));
        } else {
            skipSamples_ = 0;
        }
        lastGranule_ = granule;
        packetNum_ = 0;
        processingPage_ = true;
    }
}

// Keeps the first comment in comment_ and walks through the others just to check their lengths.
bool StreamOggSpeex::SpeexFile::ReadComments(const ogg_packet& packet) {
    // The layout of a Vorbis comment header: vendor length and vendor, comment count, each comment's length
    // and text. Every length must fit in what is left of the packet.
    oggpack_buffer bits;
    oggpack_readinit(&bits, packet.packet, static_cast<int>(packet.bytes));
    const long total = packet.bytes;
    auto left = [&]() { return total - oggpack_bytes(&bits); };
    const long vendorLength = oggpack_read(&bits, 32);
    // oggpack_read gives -1 once the packet is used up, so the negative test catches a missing
    // length as well.
    if (vendorLength < 0 || vendorLength > left()) return Fail("comment header: vendor string longer than its packet");
    for (long i = 0; i < vendorLength; ++i) oggpack_read(&bits, 8);
    // An empty vendor string does not hide the comments after it.
    const long count = oggpack_read(&bits, 32);
    if (count < 0) return Fail("comment header: no comment count");
    // A count larger than the packet can hold does no harm: the first length read past the end is
    // -1 and refuses the file.
    for (long c = 0; c < count; ++c) {
        const long length = oggpack_read(&bits, 32);
        // Checked before any memory is reserved, since the length comes from the file and could
        // ask for gigabytes.
        if (length < 0 || length > left()) return Fail("comment header: a comment longer than its packet");
        std::string text;
        if (c == 0) text.reserve(static_cast<size_t>(length));
        for (long i = 0; i < length; ++i) {
            const long byte = oggpack_read(&bits, 8);
            if (c == 0) text.push_back(static_cast<char>(byte));
        }
        if (c == 0) comment_ = text;
    }
    return true;
}

// Sets up from the input's current position and may be called again after a rewind, so it resets
// the decoding state first. An earlier failure is not cleared.
bool StreamOggSpeex::SpeexFile::InitSpeex() {
    Teardown();
    speexSerialNo_ = -1;
    samplesPerFrame_ = framesPerPacket_ = 0;
    lastGranule_ = 0;
    decodeBufferReadPos_ = decodeBufferWritePos_ = 0;
    processingPage_ = false;
    skipSamples_ = numPacketsInPage_ = packetNum_ = 0;
    eos_ = false;
    comment_.clear();
    ogg_sync_init(&oggSync_);
    speex_bits_init(&speexBits_);
    syncInitialised_ = true;

    ogg_packet packet;
    SpeexHeader* header = nullptr;
    // Tries the first packet of each logical stream until one parses as a Speex header; for other
    // codecs the library returns null and the search goes on.
    while (!header) {
        if (!ReadNextPacket(&packet, true)) return Fail("no Speex header");
        if (packet.b_o_s)
            header = speex_packet_to_header(reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
    }
    // From here on, ReadNextPacket with anyStream false accepts pages of this stream alone.
    speexSerialNo_ = oggStream_.serialno;
    const bool headerEnds = packet.e_o_s != 0;
    const SpeexMode* mode = nullptr;
    // The range is checked before the lookup because the mode number comes from the file.
    if (header->mode >= 0 && header->mode < SPEEX_NB_MODES)
        mode = header->mode == 0 ? &speex_nb_mode : speex_lib_get_mode(header->mode);
    // The checks collect their reason here so that a single place frees the header before failing.
    std::string refusal;
    if (header->speex_version_id != 1) {
        refusal = "unsupported header version " + std::to_string(header->speex_version_id);
    } else if (header->nb_channels != 1) {
        refusal = std::to_string(header->nb_channels) + " channels (voice lines are mono)";
    } else if (!mode) {
        refusal = "unknown mode " + std::to_string(header->mode);
    } else if (mode->bitstream_version != header->mode_bitstream_version) {
        refusal = "bitstream version " + std::to_string(header->mode_bitstream_version) + " of another mode version";
    } else if (header->frames_per_packet <= 0 || header->frames_per_packet > kMaxFramesPerPacket) {
        refusal = std::to_string(header->frames_per_packet) + " frames a packet";
    } else if (header->rate < static_cast<spx_int32_t>(kMinRate) || header->rate > static_cast<spx_int32_t>(kMaxRate)) {
        refusal = "unsupported rate " + std::to_string(header->rate);
    } else if (headerEnds) {
        refusal = "the stream ends with its header";
    } else if (header->extra_headers < 0) {
        refusal = "a negative count of extra headers";
    }
    if (!refusal.empty()) {
        speex_header_free(header);
        return Fail(refusal);
    }
    speexState_ = speex_decoder_init(mode);
    if (!speexState_) {
        speex_header_free(header);
        return Fail("no decoder for the mode");
    }
    framesPerPacket_ = header->frames_per_packet;
    sampleRate_ = static_cast<u32>(header->rate);
    const int extraHeaders = header->extra_headers;
    speex_header_free(header);
    spx_int32_t frameSize = 0;
    speex_decoder_ctl(speexState_, SPEEX_GET_FRAME_SIZE, &frameSize);
    // Together with the limit of 64 frames a packet, this bounds the decode buffer to 131072
    // samples.
    if (frameSize <= 0 || frameSize > 2048) return Fail("unexpected frame size");
    samplesPerFrame_ = frameSize;
    spx_int32_t rate = static_cast<spx_int32_t>(sampleRate_);
    speex_decoder_ctl(speexState_, SPEEX_SET_SAMPLING_RATE, &rate);
    spx_int32_t enhance = 1;
    speex_decoder_ctl(speexState_, SPEEX_SET_ENH, &enhance);

    if (!ReadNextPacket(&packet, false) || packet.e_o_s) return Fail("the stream ends before its comment header");
    if (!ReadComments(packet)) return false;
    for (int i = 0; i < extraHeaders; ++i) {
        if (!ReadNextPacket(&packet, false) || packet.e_o_s) return Fail("the stream ends in its extra headers");
    }
    // Room for one full packet, the most that DecodeNextPacket writes before Read has emptied it.
    decodeBuffer_ = new s16[static_cast<size_t>(samplesPerFrame_) * framesPerPacket_];
    return true;
}

// Finds the length without decoding, as the last positive granule position among the pages left
// after the headers. This uses up the input, so it then rewinds and sets up everything anew.
bool StreamOggSpeex::SpeexFile::MeasureLength(ByteStream::IReaderSeekable& seekable, u64 start) {
    s64 last = 0;
    for (;;) {
        ogg_page page;
        const int found = ogg_sync_pageout(&oggSync_, &page);
        if (found == 0) {
            if (!FeedSync()) break;
            continue;
        }
        if (found < 0 || ogg_page_serialno(&page) != speexSerialNo_) continue;
        if (ogg_page_granulepos(&page) > 0) last = ogg_page_granulepos(&page);
    }
    if (failed_) return false;
    if (last > 0xFFFFFFFFll) return Fail("length does not fit 32 bits");
    // The position must be restored before InitSpeex, which reads the headers from wherever the
    // input stands.
    seekable.SetPosition(start);
    const u32 length = static_cast<u32>(last);
    if (!InitSpeex()) return false;
    pcmLength_ = length;
    return true;
}

void StreamOggSpeex::SpeexFile::DecodeNextPacket() {
    ogg_packet packet;
    // Nothing was decoded, but ReadNextPacket has then set eos_ or failed_, so the loop in Read
    // ends.
    if (!ReadNextPacket(&packet, false)) return;
    // Set before this packet is decoded; Read looks at eos_ only once the buffer is empty, so the
    // last samples still come out.
    if (packet.e_o_s) eos_ = true;
    decodeBufferReadPos_ = decodeBufferWritePos_ = 0;
    speex_bits_read_from(&speexBits_, reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
    const int frameSize = samplesPerFrame_;
    for (int j = 0; j < framesPerPacket_; ++j) {
        const int result = speex_decode_int(speexState_, &speexBits_, decodeBuffer_ + decodeBufferWritePos_);
        if (result == -1) break;  // the end marker
        if (result != 0) {
            Fail("a corrupt frame (decoder result " + std::to_string(result) + ")");
            return;
        }
        // The decoder can run beyond a short packet without reporting it; a negative remainder
        // shows that it did.
        if (speex_bits_remaining(&speexBits_) < 0) {
            Fail("a frame reads past its packet");
            return;
        }
        int usable = frameSize;
        int dropped = 0;
        // Only the first frame of a page's first packet is trimmed at its front. With a frame of
        // 160 and a skip of 40, reading starts at 40 and writing ends at 160.
        if (j == 0 && packetNum_ == 1 && skipSamples_ > 0) {
            dropped = skipSamples_;
            usable = frameSize - skipSamples_;
        }
        if (packetNum_ == numPacketsInPage_ && skipSamples_ < 0) {
            // What is left of the packet from this frame on after the cut. With 2 frames of 160
            // and a skip of -200, frame 0 keeps 120 samples and frame 1 gets -40, so none of it is
            // kept.
            const int tail = framesPerPacket_ * frameSize + skipSamples_ - j * frameSize;
            usable = tail < frameSize ? tail : frameSize;
        }
        if (usable > 0) {
            decodeBufferReadPos_ += static_cast<u32>(dropped);
            decodeBufferWritePos_ += static_cast<u32>(dropped + usable);
        }
    }
}

// Gives fewer frames than asked for only at the end of the stream. A packet may yield no samples
// at all, so the loop tries the next one instead of taking an empty buffer for the end.
u32 StreamOggSpeex::SpeexFile::Read(s16* out, u32 frames) {
    u32 done = 0;
    while (done < frames && !failed_) {
        if (decodeBufferReadPos_ == decodeBufferWritePos_) {
            if (eos_) break;
            DecodeNextPacket();
            continue;
        }
        u32 n = decodeBufferWritePos_ - decodeBufferReadPos_;
        if (n > frames - done) n = frames - done;
        std::memcpy(out + done, decodeBuffer_ + decodeBufferReadPos_, n * sizeof(s16));
        decodeBufferReadPos_ += n;
        done += n;
    }
    // After a failure even the samples already copied are reported as 0, so callers do not use
    // them.
    return failed_ ? 0 : done;
}

// ---- StreamOggSpeex -------------------------------------------------------------------------------------

StreamOggSpeex::StreamOggSpeex(ByteStream::IReaderSeekable& input)
    : inputStream_(input), speexFile_(new SpeexFile(input)), metrics_(nullptr) {
    inputStream_.IncRefCount();
    // Remembered before InitSpeex consumes the headers, so that MeasureLength can come back to it.
    const u64 start = input.GetPosition();
    if (speexFile_->InitSpeex()) speexFile_->MeasureLength(input, start);
    Check();
}

// A plain reader cannot be rewound, so the length is not measured and GetLength reports it as
// unknown.
StreamOggSpeex::StreamOggSpeex(ByteStream::IReader& input)
    : inputStream_(input), speexFile_(new SpeexFile(input)), metrics_(nullptr) {
    inputStream_.IncRefCount();
    speexFile_->InitSpeex();
    Check();
}

StreamOggSpeex::~StreamOggSpeex() {
    // The SpeexFile refers to the reader, so it goes before the reference is given up.
    delete speexFile_;
    inputStream_.DecRefCount();
}

void StreamOggSpeex::Check() const {
    if (speexFile_->Failed()) QZ_FATAL("Sound: %s", speexFile_->GetError().c_str());
}

// Returns 0 on success. On 1 the length is unknown or zero, and frames is left untouched.
int StreamOggSpeex::GetLength(u32& frames) {
    if (speexFile_->GetLength() == 0) return 1;
    frames = speexFile_->GetLength();
    return 0;
}

u32 StreamOggSpeex::Read(s16* out, u32 frames) {
    u32 done = 0;
    while (done < frames) {
        const u32 got = speexFile_->Read(out + done, frames - done);
        // Checked before the count is looked at, since a failure also reads as 0 and would pass
        // for a normal end.
        Check();
        if (got == 0) break;
        done += got;
    }
    return done;
}

// The pointer belongs to the stream and is valid only while the stream exists.
const char* StreamOggSpeex::GetSubtitle() const {
    return speexFile_->GetComment().empty() ? nullptr : speexFile_->GetComment().c_str();
}

}  // namespace Sound
}  // namespace QZCore

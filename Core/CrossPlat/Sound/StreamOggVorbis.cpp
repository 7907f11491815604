#include "Core/CrossPlat/Sound/StreamOggVorbis.h"

#include <vorbis/vorbisfile.h>

#include "Core/CrossPlat/ByteStream/IReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Util/Endianness.h"

namespace QZCore {
namespace Sound {

namespace {

// Rates the sound device plays.
const u32 kMinRate = 63;
const u32 kMaxRate = 128000;

size_t ReadCallback(void* buffer, size_t size, size_t count, void* datasource) {
    return VorbisCallbacks::Read(buffer, size, count, datasource);
}
int SeekCallback(void* datasource, ogg_int64_t offset, int origin) {
    return VorbisCallbacks::Seek(datasource, offset, origin);
}
long TellCallback(void* datasource) { return VorbisCallbacks::Tell(datasource); }

std::string Describe(const char* what, long code) {
    const char* name = "error";
    switch (code) {
        case OV_HOLE:
            name = "a page is missing or damaged";
            break;
        case OV_EREAD:
            name = "read error";
            break;
        case OV_EFAULT:
            name = "internal error";
            break;
        case OV_EIMPL:
            name = "unsupported feature";
            break;
        case OV_EINVAL:
            name = "invalid argument";
            break;
        case OV_ENOTVORBIS:
            name = "not Vorbis data";
            break;
        case OV_EBADHEADER:
            name = "bad header";
            break;
        case OV_EVERSION:
            name = "unsupported Vorbis version";
            break;
        case OV_EBADLINK:
            name = "bad link";
            break;
        case OV_ENOSEEK:
            name = "not seekable";
            break;
        default:
            break;
    }
    return std::string(what) + ": " + name + " (" + std::to_string(code) + ")";
}

}  // namespace

StreamOggVorbis::Decoder::Decoder()
    : source_{nullptr, nullptr},
      vorbisFile_(new OggVorbis_File),
      open_(false),
      currentSection_(0),
      numChannels_(0),
      sampleRate_(0) {}

StreamOggVorbis::Decoder::~Decoder() {
    if (open_) ov_clear(vorbisFile_);
    delete vorbisFile_;
}

bool StreamOggVorbis::Decoder::Open(ByteStream::IReader& input, ByteStream::IReaderSeekable* seekable,
                                    std::string* error) {
    source_.reader = &input;
    source_.seekable = seekable;
    ov_callbacks callbacks;
    callbacks.read_func = &ReadCallback;
    callbacks.seek_func = seekable ? &SeekCallback : nullptr;
    callbacks.close_func = nullptr;
    callbacks.tell_func = seekable ? &TellCallback : nullptr;
    const int result = ov_open_callbacks(&source_, vorbisFile_, nullptr, 0, callbacks);
    if (result != 0) {
        *error = Describe("Ogg Vorbis open", result);
        return false;
    }
    open_ = true;
    vorbis_info* info = ov_info(vorbisFile_, -1);
    if (!info) {
        *error = "Ogg Vorbis: no stream information";
        return false;
    }
    if (info->channels < 1 || info->rate < static_cast<long>(kMinRate) || info->rate > static_cast<long>(kMaxRate)) {
        *error = "Ogg Vorbis: unsupported format (" + std::to_string(info->channels) + " channels at " +
                 std::to_string(info->rate) + " Hz)";
        return false;
    }
    numChannels_ = static_cast<u32>(info->channels);
    sampleRate_ = static_cast<u32>(info->rate);
    return true;
}

int StreamOggVorbis::Decoder::GetLength(u32& frames, std::string* error) {
    const ogg_int64_t total = ov_pcm_total(vorbisFile_, -1);
    if (total == OV_EINVAL) return 1;
    if (total < 0 || total > 0xFFFFFFFFll) {
        *error = "Ogg Vorbis: length does not fit 32 bits (" + std::to_string(total) + ")";
        return -1;
    }
    frames = static_cast<u32>(total);
    return 0;
}

s64 StreamOggVorbis::Decoder::Read(s16* out, u32 frames, std::string* error) {
    const u64 frameBytes = static_cast<u64>(numChannels_) * 2;
    const u64 total = frames * frameBytes;
    u64 done = 0;
    char* bytes = reinterpret_cast<char*>(out);
    const int bigEndian = Util::Endianness::IsBigEndian ? 1 : 0;
    while (done < total) {
        const u64 want = total - done > 0x40000000u ? 0x40000000u : total - done;
        const long got = ov_read(vorbisFile_, bytes + done, static_cast<int>(want), bigEndian, 2, 1, &currentSection_);
        if (got == 0) break;
        if (got < 0) {
            *error = Describe("Ogg Vorbis decode", got);
            return -1;
        }
        if (currentSection_ != 0) {
            *error = "Ogg Vorbis: chained streams are not supported";
            return -1;
        }
        done += static_cast<u64>(got);
    }
    return static_cast<s64>(done / frameBytes);
}

StreamOggVorbis::StreamOggVorbis(ByteStream::IReaderSeekable& input)
    : inputStream_(&input),
      vorbisFile_(nullptr),
      currentSection_(0),
      numChannels_(0),
      sampleRate_(0),
      metrics_(nullptr) {
    Open(&input);
}

StreamOggVorbis::StreamOggVorbis(ByteStream::IReader& input)
    : inputStream_(&input),
      vorbisFile_(nullptr),
      currentSection_(0),
      numChannels_(0),
      sampleRate_(0),
      metrics_(nullptr) {
    Open(nullptr);
}

void StreamOggVorbis::Open(ByteStream::IReaderSeekable* seekable) {
    inputStream_->IncRefCount();
    vorbisFile_ = new Decoder();
    std::string error;
    if (!vorbisFile_->Open(*inputStream_, seekable, &error)) QZ_FATAL("Sound: %s", error.c_str());
    numChannels_ = vorbisFile_->GetNumChannels();
    sampleRate_ = vorbisFile_->GetSampleRate();
}

StreamOggVorbis::~StreamOggVorbis() {
    delete vorbisFile_;
    inputStream_->DecRefCount();
}

int StreamOggVorbis::GetLength(u32& frames) {
    std::string error;
    const int result = vorbisFile_->GetLength(frames, &error);
    if (result < 0) QZ_FATAL("Sound: %s", error.c_str());
    return result;
}

u32 StreamOggVorbis::Read(s16* out, u32 frames) {
    std::string error;
    const s64 got = vorbisFile_->Read(out, frames, &error);
    if (got < 0) QZ_FATAL("Sound: %s", error.c_str());
    return static_cast<u32>(got);
}

}  // namespace Sound
}  // namespace QZCore

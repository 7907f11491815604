#include "tools/oggplay/OggPlay.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ConsoleSdk/AXHost.h"
#include "ConsoleSdk/ControllerHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/OS.h"
#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/Sound/IStream.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"
#include "Core/CrossPlat/Sound/SourceTemplate.h"
#include "Core/CrossPlat/Sound/SpeakerLevels.h"
#include "Core/CrossPlat/Sound/StreamOggSpeex.h"
#include "Core/CrossPlat/Sound/StreamOggVorbis.h"
#include "Core/Plat/Sound/Wii/Tests/SoundConsole.h"

namespace OggPlay {

namespace {

using namespace QZCore;

// The file's source, whose first stream starts `skipFrames` into the sound (a seek); later ones (loops)
// start from the beginning.
class SeekingSource : public Sound::ISource {
public:
    SeekingSource(Sound::ISource& inner, u32 skipFrames) : inner_(inner), skipFrames_(skipFrames) {}
    int AcquireStream(Sound::IStream*& stream) override {
        const int result = inner_.AcquireStream(stream);
        if (stream && skipFrames_ > 0) {
            std::vector<s16> scratch(4096 * stream->GetNumChannels());
            u32 left = skipFrames_;
            while (left > 0) {
                const u32 got = stream->Read(scratch.data(), left < 4096 ? left : 4096);
                if (got == 0) break;
                left -= got;
            }
            skipFrames_ = 0;
        }
        return result;
    }
    void ReleaseStream(Sound::IStream* stream) override { inner_.ReleaseStream(stream); }
    bool IsReady() const override { return inner_.IsReady(); }

private:
    Sound::ISource& inner_;
    u32 skipFrames_;
};

bool IsSpeex(const std::vector<u8>& b) {
    if (b.size() < 27) return false;
    const size_t body = 27 + b[26];
    return b.size() >= body + 8 && std::memcmp(&b[body], "Speex   ", 8) == 0;
}

double Now(int64_t start) { return PlayCommon::SecondsSince(start); }

}  // namespace

bool ParseArguments(int argc, char** argv, Options* o, std::string* error) {
    auto own = [o](const std::string& a, const PlayCommon::TakeValue& take, std::string* error) {
        if (a == "--realtime") {
            o->realtime = true;
            return 1;
        }
        if (a != "--seek") return 0;
        std::string v;
        if (!take(&v)) return -1;
        if (!PlayCommon::ParseNumber(v, &o->seek)) {
            *error = a + ": not a number: " + v;
            return -1;
        }
        return 1;
    };
    if (!PlayCommon::ParseArguments(argc, argv, o, own, error)) return false;
    if (o->seek < 0) *error = "times are not negative";
    return error->empty();
}

int Run(const Options& o, std::FILE* out) {
    std::vector<u8> bytes;
    std::string unread;
    if (!PlayCommon::ReadFile(o.file, &bytes, &unread)) {
        std::fprintf(out, "oggplay: %s\n", unread.c_str());
        return 1;
    }
    Host::SetClockVirtual(!o.realtime);
    PlayCommon::WriteTvOutputTo(o.wav);

    // The console: a scheduler, the remote driver's input devices and the sound device.
    std::unique_ptr<SoundConsole> console(new SoundConsole());
    Sound::IDevice& device = console->Device();
    Thread::IScheduler& scheduler = console->scheduler;

    ByteStream::MemoryReader reader(bytes.data(), static_cast<u32>(bytes.size()));
    const bool speex = IsSpeex(bytes);
    std::unique_ptr<Sound::ISource> file;
    if (speex) {
        file.reset(new Sound::SourceOggSpeex(&reader, false));
    } else {
        file.reset(new Sound::SourceOggVorbis(&reader, false));
    }
    u32 channels = 0, rate = 0, length = 0;
    int lengthKnown = 1;
    std::string subtitle;
    {
        Sound::IStream* stream = nullptr;
        file->AcquireStream(stream);
        channels = stream->GetNumChannels();
        rate = stream->GetSampleRate();
        lengthKnown = stream->GetLength(length);
        if (stream->GetSubtitle()) subtitle = stream->GetSubtitle();
        file->ReleaseStream(stream);
    }
    std::fprintf(out, "oggplay: %s: %s, %u channel%s at %u Hz", o.file.c_str(), speex ? "Ogg Speex" : "Ogg Vorbis",
                 channels, channels == 1 ? "" : "s", rate);
    if (lengthKnown == 0) std::fprintf(out, ", %u frames (%.3f s)", length, static_cast<double>(length) / rate);
    std::fprintf(out, "\n");
    if (!subtitle.empty()) std::fprintf(out, "oggplay: subtitle comment \"%s\"\n", subtitle.c_str());

    const u32 skip = static_cast<u32>(o.seek * rate);
    SeekingSource source(*file, skip);
    Sound::SourcePlayer player(device, scheduler, Thread::PRIORITY_BELOW_NORMAL, 0);
    player.SetSource(source, channels == 1 ? Sound::SpeakerLevels::MASK_MONO : Sound::SpeakerLevels::MASK_STEREO);
    // Mono to both front speakers; stereo left to left, right to right; each at full intensity.
    Sound::SpeakerLevels levels[2];
    levels[0].SetLevel(Sound::SpeakerLevels::FRONT_LEFT, 1.0f);
    if (channels == 1) {
        levels[0].SetLevel(Sound::SpeakerLevels::FRONT_RIGHT, 1.0f);
    } else {
        levels[1].SetLevel(Sound::SpeakerLevels::FRONT_RIGHT, 1.0f);
    }
    player.SetSpeakerLevels(levels, channels == 1 ? 1 : 2);
    player.SetMasterLevel(o.level);
    player.SetLooping(o.loop);
    const Sound::DBToLinear table;
    std::fprintf(out,
                 "oggplay: level %.1f dB: volume gain %u, speaker gain %u (of 32768): each sample plays as "
                 "((s * %u) >> 15) * %u >> 15\n",
                 o.level, table(o.level), table.FromIntensity(1.0f), table(o.level), table.FromIntensity(1.0f));
    if (skip > 0) std::fprintf(out, "oggplay: starts %.3f s (%u frames) into the sound\n", o.seek, skip);

    const int64_t start = Host::ClockTicks();
    player.Start();
    std::fprintf(out, "oggplay: %.3f s: started%s\n", Now(start), o.loop ? ", looping" : "");
    const double limit = o.seconds > 0 ? o.seconds : (o.loop ? 60.0 : 3600.0);
    bool paused = false, unpaused = false;
    const uint64_t firstFrame = AXHost::FramesMixed();
    while (Now(start) < limit && (player.IsPlaying() || o.loop)) {
        if (o.pauseFrom >= 0 && !paused && Now(start) >= o.pauseFrom) {
            player.Pause();
            paused = true;
            std::fprintf(out, "oggplay: %.3f s: paused (silence is fed)\n", Now(start));
        }
        if (paused && !unpaused && Now(start) >= o.pauseTo) {
            player.Unpause();
            unpaused = true;
            std::fprintf(out, "oggplay: %.3f s: unpaused\n", Now(start));
        }
        AXHost::StepFrames(1);
    }
    if (player.IsPlaying()) {
        std::fprintf(out, "oggplay: %.3f s: stopped\n", Now(start));
        player.Stop();
        while (player.IsPlaying()) AXHost::StepFrames(1);
    } else {
        std::fprintf(out, "oggplay: %.3f s: the sound ended\n", Now(start));
    }
    const uint64_t frames = (AXHost::FramesMixed() - firstFrame) * AX_SAMPLES_PER_FRAME;
    player.ClearSource();
    console.reset();  // ends the WAV file
    PlayCommon::ReportWav(out, "oggplay", o.wav, ", from the start");
    std::fprintf(out, "oggplay: %llu output frames played\n", static_cast<unsigned long long>(frames));
    return 0;
}

}  // namespace OggPlay

#pragma once
// A platform application over the console's sound device on the virtual clock and an in-memory disc, for
// the game's global services in the sound and music tests and the game audio benchmark; and tones to play.
#include <cmath>
#include <memory>
#include <vector>

#include "Core/CrossPlat/Core/Tests/MinimalPlatApp.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/Plat/Sound/Wii/Tests/SoundConsole.h"
#include "tools/oggmake/OggMake.h"

namespace TestSupport {

// The application owns the console, so both go before the engine's heaps do.
class AudioApp : public MinimalPlatApp {
public:
    AudioApp() : console_(new SoundConsole()), locale(QZCore::Locale::LANGUAGE_ENGLISH_US) {}
    QZCore::Thread::IScheduler* GetThreadScheduler() const override { return &console_->scheduler; }
    QZCore::File::IFileSystem* GetFileSystem() const override { return &files; }
    QZCore::Sound::ISoundDevices* GetSoundDevices() const override { return console_->devices.get(); }
    QZCore::Locale::ILocale* GetLocale() const override { return &locale; }

    std::unique_ptr<SoundConsole> console_;
    mutable MemoryFileSystem files;
    mutable FixedLocale locale;
};

// A mono Vorbis tone (effects) or a stereo one with a tone per side (music), 32 kHz.
inline std::vector<u8> Tone(u32 channels, double seconds, double leftHz, double rightHz = 0) {
    const u32 rate = 32000;
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        for (u32 c = 0; c < channels; ++c) {
            const double hz = c == 0 || rightHz == 0 ? leftHz : rightHz;
            samples[i * channels + c] = static_cast<int16_t>(std::lrint(10000 * std::sin(2 * M_PI * hz * i / rate)));
        }
    }
    OggMake::VorbisOptions o;
    o.rate = rate;
    o.channels = channels;
    return OggMake::EncodeVorbis(samples, o);
}

}  // namespace TestSupport

#pragma once
// A console for video tests: the scheduler, the sound device (SoundFixture), a display whose video renderer
// is the console's with no GPU sync queue (fences pass at once, so no frame loop is needed), a file system
// over byte vectors and a read-ahead manager for streamed movies. Videos are made by bikmake.
#include <memory>
#include <string>
#include <vector>

#include "ConsoleSdk/GXHost.h"
#include "Core/CrossPlat/Bink/MoviePlayer.h"
#include "Core/CrossPlat/Bink/Tests/VideoDevice.h"
#include "Core/CrossPlat/ByteStream/ReadAheadManager.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/Plat/Bink/Wii/WiiBink.h"
#include "Core/Plat/Bink/Wii/WiiTextureSet.h"
#include "Core/Plat/Sound/Wii/Tests/SoundFixture.h"
#include "VideoKit/BinkFile.h"
#include "VideoKit/BinkHost.h"
#include "tools/bikmake/BikMake.h"

class VideoFixture : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        bink_.reset(new QZCore::Bink::WiiBink());
        readAhead_.reset(
            new QZCore::ByteStream::ReadAheadManager(*scheduler_, 0x10000, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0));
        GXHost::Reset();
        BinkHost::Reset();
    }
    void TearDown() override {
        player_.reset();
        movie_.reset();
        readAhead_.reset();
        bink_.reset();
        GXHost::SetRecording(false);
        BinkHost::SetRecording(false);
        SoundFixture::TearDown();
    }

    static BikMake::Options Video(uint32_t frames, uint32_t keyEvery = 10, uint32_t width = 64, uint32_t height = 48) {
        BikMake::Options o;
        o.width = width;
        o.height = height;
        o.frames = frames;
        o.keyEvery = keyEvery;
        o.audioRate = 0;
        return o;
    }
    void AddFile(const std::string& name, const std::vector<uint8_t>& bytes) { files_.files[name] = bytes; }
    // Loads `name` (streamed or whole) at once on this thread and binds a player (sound device optional).
    QZCore::Bink::MoviePlayer& Play(const std::string& name, bool streamed, bool looping = false,
                                    bool withSound = false) {
        player_.reset();  // owners let go of a movie before it goes
        movie_.reset(new QZCore::Bink::Movie(files_, name, nullptr, streamed ? readAhead_.get() : nullptr));
        player_.reset(new QZCore::Bink::MoviePlayer(device_display_, withSound ? device_ : nullptr, *scheduler_,
                                                    QZCore::Thread::PRIORITY_BELOW_NORMAL, 0));
        player_->SetLooping(looping);
        player_->SetMovie(movie_.get(), 1, nullptr, 0);
        return *player_;
    }
    // The frame number the planes on screen carry.
    u32 Shown() const {
        QZCore::Bink::ITextureSet* set = player_->GetTextureSet();
        const u32 num = player_->GetLastDecodedTexture();
        if (!set || num >= BINKMAXFRAMEBUFFERS) return 0;
        return BinkFile::ReadStamp(static_cast<const u8*>(set->GetBinkFrameBuffers()->Frames[num].YPlane.Buffer));
    }
    float Period() const { return 1.0f / player_->GetFrameRate(); }

    MemoryFileSystem files_;
    VideoDevice device_display_;
    std::unique_ptr<QZCore::Bink::WiiBink> bink_;
    std::unique_ptr<QZCore::ByteStream::ReadAheadManager> readAhead_;
    std::unique_ptr<QZCore::Bink::Movie> movie_;
    std::unique_ptr<QZCore::Bink::MoviePlayer> player_;
};

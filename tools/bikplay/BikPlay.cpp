#include "tools/bikplay/BikPlay.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "ConsoleSdk/AXHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/OS.h"
#include "Core/CrossPlat/Bink/MoviePlayer.h"
#include "Core/CrossPlat/ByteStream/ReadAheadManager.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/Plat/Bink/Wii/WiiBink.h"
#include "Core/Plat/Display/Wii/WiiDevice.h"
#include "Core/Plat/Graphics/Wii/WiiBinkToBitmapPlayer.h"
#include "Core/Plat/Graphics/Wii/WiiGraphics.h"
#include "Core/Plat/Sound/Wii/Tests/SoundConsole.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"
#include "VideoKit/BinkFile.h"

namespace BikPlay {

namespace {

using namespace QZCore;

double Now(int64_t start) { return PlayCommon::SecondsSince(start); }

// The frame number the decoded planes on screen carry (0: none).
u32 ShownStamp(Bink::MoviePlayer& player) {
    Bink::ITextureSet* set = player.GetTextureSet();
    const u32 num = player.GetLastDecodedTexture();
    if (!set || num >= BINKMAXFRAMEBUFFERS) return 0;
    const void* y = set->GetBinkFrameBuffers()->Frames[num].YPlane.Buffer;
    return y ? BinkFile::ReadStamp(static_cast<const u8*>(y)) : 0;
}

}  // namespace

bool ParseArguments(int argc, char** argv, Options* o, std::string* error) {
    auto own = [o](const std::string& a, const PlayCommon::TakeValue& take, std::string* error) {
        if (a == "--whole") {
            o->whole = true;
            return 1;
        }
        if (a != "--seek") return 0;
        std::string v;
        double frame = 0;
        if (!take(&v)) return -1;
        if (!PlayCommon::ParsePair(v, &o->seekAt, &frame) || frame < 1 || frame != static_cast<int>(frame)) {
            *error = "--seek takes SECONDS:FRAME";
            return -1;
        }
        o->seekFrame = static_cast<int>(frame);
        return 1;
    };
    return PlayCommon::ParseArguments(argc, argv, o, own, error);
}

int Run(const Options& o, std::FILE* out) {
    MemoryFileSystem files;
    const std::string name = o.file.substr(o.file.find_last_of('/') + 1);
    std::string unread;
    if (!PlayCommon::ReadFile(o.file, &files.files[name], &unread)) {
        std::fprintf(out, "bikplay: %s\n", unread.c_str());
        return 1;
    }
    Host::SetClockVirtual(true);
    PlayCommon::WriteTvOutputTo(o.wav);

    // The console: the sound console (scheduler, remote driver, sound device), the display with the video
    // service's renderer, the graphics factory and the read-ahead manager, whose thread is also the loader queue.
    std::unique_ptr<SoundConsole> console(new SoundConsole());
    Thread::WiiScheduler& scheduler = console->scheduler;
    std::unique_ptr<Display::WiiDevice> device(new Display::WiiDevice(Display::WiiDisplayConfig(), scheduler));
    std::unique_ptr<Bink::WiiBink> bink(new Bink::WiiBink());
    device->CreateBinkRenderer(*bink);
    std::unique_ptr<Graphics::WiiGraphics> graphics(new Graphics::WiiGraphics(*device, &console->Device(), scheduler));
    std::unique_ptr<ByteStream::ReadAheadManager> readAhead(
        new ByteStream::ReadAheadManager(scheduler, 0x10000, Thread::PRIORITY_BELOW_NORMAL, 0));

    Graphics::WiiBinkToBitmapPlayer* player = static_cast<Graphics::WiiBinkToBitmapPlayer*>(
        graphics->CreateBinkToBitmapPlayer(Thread::PRIORITY_BELOW_NORMAL, 0));
    player->SetLooping(o.loop);
    player->SetMovie(files, name, &readAhead->GetLoaderQueue(), o.whole ? nullptr : readAhead.get(), nullptr);
    player->SetLevel(o.level);

    const int64_t start = Host::ClockTicks();
    while (!player->IsLoaded()) device->Present();
    Bink::MoviePlayer& movie = *player->GetPlayer();
    std::fprintf(out, "bikplay: %s: %ux%u, %u frames at %.3f fps, %s, loaded at %.3f s\n", o.file.c_str(),
                 player->GetWidth(), player->GetHeight(), player->GetTotalFrames(), player->GetFrameRate(),
                 o.whole ? "whole file in memory" : "streamed", Now(start));
    if (Sound::IBufferStream* stream = movie.GetDecodeTask()->GetSoundStream()) {
        std::fprintf(out, "bikplay: soundtrack: %u channel%s at %u Hz, %.1f dB\n", stream->GetNumChannels(),
                     stream->GetNumChannels() == 1 ? "" : "s", stream->GetSampleRate(), o.level);
    } else {
        std::fprintf(out, "bikplay: no soundtrack\n");
    }

    const double limit = o.seconds > 0 ? o.seconds : (o.loop ? 10.0 : 3600.0);
    bool paused = false, unpaused = false, sought = false;
    u32 lastPosition = 0, lastLoop = 0, lastStamp = 0, shown = 0, mismatches = 0;
    const double playStart = Now(start);
    while (Now(start) - playStart < limit && !player->IsFinished()) {
        const double t = Now(start) - playStart;
        if (o.seekAt >= 0 && !sought && t >= o.seekAt) {
            player->GotoFrame(o.seekFrame, false);
            sought = true;
            std::fprintf(out, "bikplay: %.3f s: jump to frame %d asked for\n", t, o.seekFrame);
        }
        if (o.pauseFrom >= 0 && !paused && t >= o.pauseFrom) {
            player->Pause();
            paused = true;
            std::fprintf(out, "bikplay: %.3f s: pause asked for\n", t);
        }
        if (paused && !unpaused && t >= o.pauseTo) {
            player->UnPause();
            unpaused = true;
            std::fprintf(out, "bikplay: %.3f s: going on\n", t);
        }
        player->Advance(device->GetDeltaT());
        player->GetBitmap();
        const u32 position = player->GetCurrentFrame(), loop = movie.GetCurrentLoop(), stamp = ShownStamp(movie);
        if (position != lastPosition || loop != lastLoop || stamp != lastStamp) {
            std::fprintf(out, "bikplay: %.3f s: position %u, frame %u, loop %u%s\n", t, position, stamp, loop,
                         player->IsPaused() ? ", paused" : "");
            ++shown;
            if (stamp != position) ++mismatches;
            lastPosition = position, lastLoop = loop, lastStamp = stamp;
        }
        device->Present();
    }
    std::fprintf(out, "bikplay: %.3f s: %s\n", Now(start) - playStart,
                 player->IsFinished() ? "the video ended" : "stopped");
    // The soundtrack's last blocks play out.
    for (int i = 0; i < 30; ++i) device->Present();
    graphics->DestroyBinkToBitmapPlayer(player);
    readAhead.reset();
    graphics.reset();
    device->DestroyBinkRenderer(*bink);
    bink.reset();
    device.reset();
    console.reset();  // ends the WAV file
    std::fprintf(out, "bikplay: %u frames shown, %u of them not the frame their position names\n", shown, mismatches);
    PlayCommon::ReportWav(out, "bikplay", o.wav, "");
    return 0;
}

}  // namespace BikPlay

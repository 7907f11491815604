#include "motion2replay/MotionConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "ConsoleSdk/ControllerHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/OSReset.h"
#include "Core/Plat/Core/Wii/ResetPowerOff.h"
#include "Core/Plat/Input/Wii/WiiInputDevices.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"
#include "Core/Plat/Timer/Wii/WiiTimer.h"
#include "TextFormats/BoundedFile.h"

namespace Motion2Replay {

namespace {

const double kTicksPerSecond = 59.94;
const double kFramesPerSecond = 25.0;
// A motion file's frames run from 1 to the end of the dance timeline, 16,777,216: the longest recording it holds
// ends on its last frame.
const double kMaxSeconds = (16777216.0 - 1.0) / kFramesPerSecond;

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Number(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.9g", v);
    return buffer;
}

// The input devices of the console, stepped one display frame at a time on the virtual clock.
class Console {
public:
    // The display frame the next one to start on the virtual clock: the base of a console made next.
    static int64_t NextFrame() {
        Host::SetClockVirtual(true);
        return Host::FrameAtTicks(Host::ClockTicks()) + 1;
    }

    explicit Console(int64_t base) : base_(base) {
        Host::SetClockVirtual(true);
        Host::ScriptPlayer::Instance().Clear();
        Host::Controllers::Reset();
        scheduler_.reset(new QZCore::Thread::WiiScheduler());
        resetPowerOff_.reset(new QZCore::Core::ResetPowerOff(false, 0));
        QZCore::Input::WiiInputDevices::PreallocWPADBuffer();
        QZCore::Input::WiiInputDevices::Settings settings;
        settings.supportMotionPlus = QZCore::Input::WiiInputDevices::MPLUS_SUPPORTED;
        devices_.reset(new QZCore::Input::WiiInputDevices(settings, *resetPowerOff_, 640, 456, *scheduler_, timer_));
    }
    ~Console() {
        devices_.reset();
        resetPowerOff_.reset();
        scheduler_.reset();
        Host::ScriptPlayer::Instance().Clear();
    }

    int64_t Base() const { return base_; }
    // Runs the hardware and the input devices up to the start of display frame base + n.
    void RunTo(int64_t n) {
        const int64_t target = Host::FrameStartTicks(base_ + n);
        while (Host::ClockTicks() < target) {
            const int64_t next = Host::FrameStartTicks(Host::FrameAtTicks(Host::ClockTicks()) + 1);
            Host::AdvanceClock((next < target ? next : target) - Host::ClockTicks());
            Host::Controllers::Update();
            devices_->Tick();
        }
    }
    QZCore::Input::IWiiRemote* Remote(u32 port) const { return devices_->GetWiiRemote(port); }

private:
    std::unique_ptr<QZCore::Thread::WiiScheduler> scheduler_;
    QZCore::Timer::WiiTimer timer_;
    std::unique_ptr<QZCore::Core::ResetPowerOff> resetPowerOff_;
    std::unique_ptr<QZCore::Input::WiiInputDevices> devices_;
    int64_t base_;
};

}  // namespace

bool Convert(const std::vector<std::string>& recordings, const Options& options, std::ostream& motionFile,
             std::string* error) {
    if (recordings.empty() || recordings.size() > 2) {
        *error = "one or two recordings are needed";
        return false;
    }
    // Each recording is read first, so that what is wrong with one is told with its name: a file that cannot
    // be read or is beyond a recording's bound, one without samples (empty, or only a header and comments), a
    // malformed row, times that go backwards, or a recording longer than a motion file's frames can hold.
    for (const std::string& recording : recordings) {
        std::string text;
        std::string reason =
            TextFormats::ReadTextFile(recording, Host::MotionRecording::kMaxBytes, "a motion recording", &text);
        if (!reason.empty()) {
            *error = recording + ": " + reason;
            return false;
        }
        Host::MotionRecording motion;
        if (!motion.Parse(text, &reason)) {
            *error = recording + ": " + reason;
            return false;
        }
        if (motion.Duration() > kMaxSeconds) {
            char seconds[64];
            std::snprintf(seconds, sizeof(seconds), "%.9g", motion.Duration());
            *error = recording + ": lasts " + seconds +
                     " s, beyond the 671,088.6 s a motion file holds (16,777,216 frames of 25 a second)";
            return false;
        }
    }
    // The script, and the recordings it reads, are read before the console's devices are made: the input
    // devices bring up the game's memory, and a recording is the host's (up to 64 MiB, as large as the game's
    // second arena), not the game's.
    const int64_t base = Console::NextFrame();
    std::string script;
    const int64_t start = static_cast<int64_t>(options.warmupFrames);
    for (size_t slot = 0; slot < recordings.size(); ++slot) {
        script += "@" + std::to_string(base) + " remote " + std::to_string(slot) + " connect" +
                  (options.motionPlus ? " mpls" : "") + "\n";
        script += "@" + std::to_string(base + start) + " remote " + std::to_string(slot) + " motion " +
                  Quoted(recordings[slot]) + "\n";
    }
    Host::HostScript parsed;
    std::string reason;
    if (!parsed.Parse(script, "", &reason)) {
        *error = reason;
        return false;
    }
    double duration = 0.0;
    for (const std::string& recording : recordings) {
        const std::shared_ptr<const Host::MotionRecording> motion = parsed.Motion(recording);
        if (motion) duration = std::max(duration, motion->Duration());
    }
    Console console(base);
    Host::ScriptPlayer::Instance().Load(parsed);

    // Warm-up: the game asks for MotionPlus every frame, which keeps it switched on.
    for (int64_t n = 0; n < start; ++n) {
        console.RunTo(n);
        for (size_t slot = 0; slot < recordings.size(); ++slot) {
            if (QZCore::Input::IWiiRemote* remote = console.Remote(static_cast<u32>(slot))) remote->GetMotionPlus();
        }
    }

    const s32 lastFrame =
        options.frames > 0 ? options.frames : static_cast<s32>(std::ceil(duration * kFramesPerSecond)) + 1;
    // The file is written a line at a time as it is made, counted as it goes: only the line at hand is held.
    std::string head = "# Converted from";
    for (const std::string& recording : recordings) head += " " + recording;
    head += "\n#! tick_dt " + Number(static_cast<float>(1.0 / kTicksPerSecond)) + "\n";
    u64 written = 0;
    if (head.size() > options.maxBytes) {
        *error = "the motion file would be beyond the " + std::to_string(options.maxBytes) + " bytes a motion file may be";
        return false;
    }
    motionFile << head;
    written += head.size();
    std::string line;
    s32 lineFrame = 0;
    std::string slotText[2];
    for (int64_t k = 0;; ++k) {
        const s32 frame = 1 + static_cast<s32>(std::floor(kFramesPerSecond * static_cast<double>(k) / kTicksPerSecond));
        if (frame != lineFrame) {
            if (lineFrame != 0) {
                line = std::to_string(lineFrame) + slotText[0];
                if (recordings.size() > 1) line += " |" + slotText[1];
                line += "\n";
                // Nothing the replay would refuse unread is written.
                if (written + line.size() > options.maxBytes) {
                    *error = "the motion file would be beyond the " + std::to_string(options.maxBytes) +
                             " bytes a motion file may be by frame " + std::to_string(lineFrame);
                    return false;
                }
                motionFile << line;
                written += line.size();
                if (!motionFile) {
                    *error = "the motion file cannot be written";
                    return false;
                }
            }
            if (frame > lastFrame) break;
            lineFrame = frame;
            slotText[0].clear();
            slotText[1].clear();
        }
        console.RunTo(start + k);
        for (size_t slot = 0; slot < recordings.size(); ++slot) {
            const QZCore::Input::IWiiRemote* remote = console.Remote(static_cast<u32>(slot));
            std::string reading = "-";
            if (remote != nullptr) {
                const QZCore::Math::Vector3<float> a = remote->GetAccelerometer()->GetValue();
                reading = Number(a.x) + "," + Number(a.y) + "," + Number(a.z);
                if (const QZCore::Input::IGyroscope* gyro = remote->GetMotionPlus()) {
                    const QZCore::Math::Vector3<float> w = gyro->GetValue();
                    reading += "," + Number(w.x) + "," + Number(w.y) + "," + Number(w.z);
                }
            }
            slotText[slot] += " " + reading;
        }
    }
    return true;
}

bool Convert(const std::vector<std::string>& recordings, const Options& options, std::string* motionFile,
             std::string* error) {
    std::ostringstream out;
    if (!Convert(recordings, options, out, error)) return false;
    *motionFile = out.str();
    return true;
}

}  // namespace Motion2Replay

#include "motion2script/MotionToScript.h"

#include <cstdio>
#include <sstream>

#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/OS.h"

namespace Motion2Script {

namespace {

std::string Number(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.6g", v);
    return buffer;
}

}  // namespace

bool Convert(const std::string& csv, const Options& options, const std::string& motionFileName, std::string* script,
             std::string* motionCsv, std::string* error) {
    if (options.port < 0 || options.port > 3) {
        *error = "port must be 0..3";
        return false;
    }
    if (options.startFrame < 0 || options.startFrame > Host::kMaxFrame) {
        *error = "start frame must be 0.." + std::to_string(Host::kMaxFrame);
        return false;
    }
    double gyroScale;
    if (options.gyroUnit == "turn") {
        gyroScale = 1.0;
    } else if (options.gyroUnit == "deg") {
        gyroScale = 1.0 / 360.0;
    } else if (options.gyroUnit == "rad") {
        gyroScale = 1.0 / 6.283185307179586;
    } else {
        *error = "gyro unit must be turn, deg or rad";
        return false;
    }
    Host::MotionRecording recording;
    if (!recording.Parse(csv, error)) return false;
    // The last line goes one second past the recording (power off) or on its last frame: it must still be a
    // frame a script can name.
    const double lastFrame = options.startFrame + (recording.Duration() + 1.0) * 60000.0 / 1001.0 + 1.0;
    if (lastFrame > static_cast<double>(Host::kMaxFrame)) {
        *error = "the recording is too long for a script starting at frame " + std::to_string(options.startFrame);
        return false;
    }
    // Every row has the columns of the first (the reader refuses a recording that mixes them).
    const auto& samples = recording.Samples();
    const bool gyro = samples.front().hasGyro;

    std::ostringstream out;
    std::string remote = "remote " + std::to_string(options.port);
    long long start = options.startFrame;
    out << "# converted from a motion recording: " << samples.size() << " samples, " << Number(recording.Duration())
        << " s\n";
    if (options.connect) out << '@' << start << ' ' << remote << " connect" << (gyro ? " mpls" : "") << '\n';
    if (options.inlineSamples) {
        long long frames = Host::FrameAtTicks(static_cast<int64_t>(recording.Duration() * OS_TIMER_CLOCK)) + 1;
        size_t i = 0;
        for (long long f = 0; f < frames; ++f) {
            double end = static_cast<double>(Host::FrameStartTicks(f + 1)) / OS_TIMER_CLOCK;
            double sum[6] = {0, 0, 0, 0, 0, 0};
            int n = 0;
            while (i < samples.size() && (samples[i].time < end || f == frames - 1)) {
                for (int k = 0; k < 3; ++k) {
                    sum[k] += samples[i].acc[k];
                    sum[3 + k] += samples[i].gyro[k];
                }
                ++n;
                ++i;
            }
            if (n == 0) continue;  // a frame without a sample keeps the previous values
            out << '@' << start + f << ' ' << remote << " accel " << Number(sum[0] / n) << ' ' << Number(sum[1] / n)
                << ' ' << Number(sum[2] / n) << '\n';
            if (gyro)
                out << '@' << start + f << ' ' << remote << " gyro " << Number(sum[3] / n * gyroScale) << ' '
                    << Number(sum[4] / n * gyroScale) << ' ' << Number(sum[5] / n * gyroScale) << '\n';
        }
        motionCsv->clear();
    } else {
        std::ostringstream m;
        m << (gyro ? "time_s,ax,ay,az,gx,gy,gz\n" : "time_s,ax,ay,az\n");
        for (const auto& s : samples) {
            m << Number(s.time) << ',' << Number(s.acc[0]) << ',' << Number(s.acc[1]) << ',' << Number(s.acc[2]);
            if (gyro)
                m << ',' << Number(s.gyro[0] * gyroScale) << ',' << Number(s.gyro[1] * gyroScale) << ','
                  << Number(s.gyro[2] * gyroScale);
            m << '\n';
        }
        *motionCsv = m.str();
        out << '@' << start << ' ' << remote << " motion " << motionFileName << '\n';
    }
    if (options.powerOff) {
        long long end = start + Host::FrameAtTicks(static_cast<int64_t>((recording.Duration() + 1.0) * OS_TIMER_CLOCK));
        out << '@' << end << " console power\n";
    }
    *script = out.str();
    return true;
}

}  // namespace Motion2Script

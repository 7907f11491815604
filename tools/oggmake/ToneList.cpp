#include "tools/oggmake/ToneList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "TextFormats/BoundedFile.h"
#include "TextFormats/ListLines.h"
#include "tools/oggmake/OggMake.h"

namespace OggMake {

namespace {

const double kPi = 3.14159265358979323846;
const double kAmplitude = 10000.0;

bool MakeFolders(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string dir = path.substr(0, at);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

bool ReadToneList(const std::string& text, std::vector<ToneSound>& sounds, std::string* error) {
    return TextFormats::ForEachListLine(text, [&](int number, const std::string& line, std::istringstream& words) {
        ToneSound s;
        std::string layout, shape, seconds, left, right, extra;
        words >> s.path >> layout >> seconds >> shape >> left >> right >> extra;
        char* end = nullptr;
        s.seconds = std::strtod(seconds.c_str(), &end);
        const bool secondsOk = !seconds.empty() && *end == '\0' && s.seconds > 0 && s.seconds < 600;
        s.leftHz = std::strtod(left.c_str(), &end);
        const bool leftOk = !left.empty() && *end == '\0' && s.leftHz > 0;
        s.rightHz = right.empty() ? s.leftHz : std::strtod(right.c_str(), &end);
        const bool rightOk = right.empty() || (*end == '\0' && s.rightHz > 0);
        if ((layout != "mono" && layout != "stereo") || (shape != "tone" && shape != "burst") || !secondsOk ||
            !leftOk || !rightOk || !extra.empty() || s.path[0] == '/' || s.path.find("..") != std::string::npos) {
            if (error) *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        s.channels = layout == "stereo" ? 2 : 1;
        s.burst = shape == "burst";
        sounds.push_back(s);
        return true;
    });
}

std::vector<int16_t> MakeToneSound(const ToneSound& sound, uint32_t rate) {
    const size_t frames = static_cast<size_t>(sound.seconds * rate);
    std::vector<int16_t> out(frames * sound.channels);
    // 5 ms ramps at both ends, so the sound starts and ends without a click of its own.
    const double ramp = 0.005 * rate;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double envelope = std::min(1.0, std::min(i / ramp, (frames - i) / ramp));
        if (sound.burst) envelope *= std::exp(-6.0 * t / sound.seconds);
        for (uint32_t c = 0; c < sound.channels; ++c) {
            const double hz = c == 0 ? sound.leftHz : sound.rightHz;
            out[i * sound.channels + c] =
                static_cast<int16_t>(std::lrint(kAmplitude * envelope * std::sin(2 * kPi * hz * t)));
        }
    }
    return out;
}

bool WriteToneList(const std::string& listPath, const std::string& outDir, uint32_t rate, std::string* error) {
    std::vector<ToneSound> sounds;
    if (!TextFormats::ParseTextFile(
            listPath, kMaxToneListBytes, "a tone list", error,
            [&sounds](const std::string& text, std::string* why) { return ReadToneList(text, sounds, why); }))
        return false;
    for (const ToneSound& s : sounds) {
        const std::string path = outDir + "/" + s.path;
        VorbisOptions options;
        options.rate = rate;
        options.channels = s.channels;
        const std::vector<uint8_t> bytes = EncodeVorbis(MakeToneSound(s, rate), options);
        if (bytes.empty() || !MakeFolders(path) || !WriteFile(path, bytes)) {
            if (error) *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace OggMake

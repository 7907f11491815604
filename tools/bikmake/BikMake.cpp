#include "tools/bikmake/BikMake.h"

#include <cstdlib>

#include "VideoKit/BinkFile.h"

namespace BikMake {

namespace {
bool Number(const std::string& text, uint32_t* value) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end || v > 0xFFFFFFFFul) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}
}  // namespace

bool ParseArguments(int argc, char** argv, Options* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string* v) {
            if (i + 1 >= argc) {
                *error = a + " needs a value";
                return false;
            }
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--alpha") {
            o->alpha = true;
        } else if (a == "--no-audio") {
            o->audioRate = 0;
        } else if (a == "--dancers") {
            if (!next(&v)) return false;
            if (!Number(v, &o->dancers) || o->dancers > 16) {
                *error = "--dancers takes 0 to 16";
                return false;
            }
        } else if (a == "--width" || a == "--height" || a == "--frames" || a == "--key-every") {
            uint32_t n = 0;
            if (!next(&v)) return false;
            if (!Number(v, &n) || n == 0) {
                *error = a + ": not a positive number: " + v;
                return false;
            }
            if (a == "--width") o->width = n;
            if (a == "--height") o->height = n;
            if (a == "--frames") o->frames = n;
            if (a == "--key-every") o->keyEvery = n;
        } else if (a == "--rate") {
            if (!next(&v)) return false;
            const size_t slash = v.find('/');
            if (!Number(v.substr(0, slash), &o->rateNum) ||
                (slash != std::string::npos && !Number(v.substr(slash + 1), &o->rateDen)) || o->rateNum == 0 ||
                o->rateDen == 0) {
                *error = "--rate takes FPS or NUM/DEN";
                return false;
            }
        } else if (a == "--audio") {
            if (!next(&v)) return false;
            const size_t colon = v.find(':');
            if (colon == std::string::npos || !Number(v.substr(0, colon), &o->audioRate) ||
                !Number(v.substr(colon + 1), &o->audioChannels) || o->audioRate == 0 || o->audioChannels < 1 ||
                o->audioChannels > 2) {
                *error = "--audio takes RATE:CHANNELS (1 or 2 channels)";
                return false;
            }
        } else if (!a.empty() && a[0] == '-') {
            *error = "unknown option " + a;
            return false;
        } else if (o->out.empty()) {
            o->out = a;
        } else {
            *error = "one output file only";
            return false;
        }
    }
    if (o->out.empty()) *error = "no output file";
    if (o->width < 8 || o->width > BinkFile::kMaxDimension || o->height > BinkFile::kMaxDimension)
        *error = "the picture is 8 to 4096 pixels wide and at most 4096 high";
    return error->empty();
}

namespace {

// Whether pixel (c, r) of frame n is on a dancer, and which dancer's column it is in.
bool OnDancer(uint32_t w, uint32_t h, uint32_t dancers, uint32_t n, uint32_t r, uint32_t c, uint32_t* dancer) {
    const uint32_t column = w / dancers;
    const uint32_t d = c / column < dancers ? c / column : dancers - 1;
    // Each dancer sways by up to a sixth of its column, a step a frame, each out of step with the next.
    const int32_t period = 40;
    const int32_t phase = static_cast<int32_t>((n + d * 10) % period);
    const int32_t sway = (phase < period / 2 ? phase : period - phase) - period / 4;  // -10 .. 10
    const int32_t centre = static_cast<int32_t>(d * column + column / 2) + sway * static_cast<int32_t>(column) / 60;
    const int32_t dx = static_cast<int32_t>(c) - centre;
    const uint32_t half = column / 12 + 1;
    const uint32_t ax = static_cast<uint32_t>(dx < 0 ? -dx : dx);
    *dancer = d;
    const bool head = r >= h / 8 && r < h / 4 && ax < half;
    const bool body = r >= h / 4 && r < h * 7 / 8 && ax < 2 * half;
    return head || body;
}

}  // namespace

void DrawDancers(uint32_t w, uint32_t h, uint32_t dancers, uint32_t n, bool alpha, BinkFile::Frame* f) {
    const uint32_t cw = (w + 1) / 2;
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            const size_t at = size_t(r) * w + c;
            // The stamp's bytes at the start of the first row stay as they are, opaque.
            if (r == 0 && c < 8) {
                if (alpha) f->a[at] = 255;
                continue;
            }
            uint32_t d = 0;
            const bool on = OnDancer(w, h, dancers, n, r, c, &d);
            if (!alpha) {
                f->y[at] = on ? static_cast<uint8_t>(200 + 20 * (d % 2)) : 24;
                continue;
            }
            // Around the figures the picture is transparent black (Y 16, no colour), so that drawn with its
            // alpha, premultiplied, it adds nothing to what is under it; a chroma sample that covers any of
            // it carries no colour either, so no figure leaves a coloured fringe.
            f->y[at] = on ? static_cast<uint8_t>(200 + 20 * (d % 2)) : 16;
            f->a[at] = on ? 255 : 0;
            if (!on) {
                const size_t chroma = size_t(r / 2) * cw + c / 2;
                f->cr[chroma] = f->cb[chroma] = 128;
            }
        }
    }
}

std::vector<uint8_t> Make(const Options& o) {
    BinkFile::Movie movie;
    movie.width = o.width;
    movie.height = o.height;
    movie.rateNum = o.rateNum;
    movie.rateDen = o.rateDen;
    movie.alpha = o.alpha;
    if (o.audioRate) movie.tracks.push_back(BinkFile::Track{0, o.audioRate, o.audioChannels});
    movie.frames.resize(o.frames);
    for (uint32_t i = 0; i < o.frames; ++i) {
        BinkFile::Frame& f = movie.frames[i];
        BinkFile::MakePicture(o.width, o.height, o.alpha, i + 1, &f);
        if (o.dancers > 0) DrawDancers(o.width, o.height, o.dancers, i + 1, o.alpha, &f);
        f.key = i % o.keyEvery == 0;
        if (o.audioRate)
            f.audio.push_back(BinkFile::MakeTone(o.audioRate, o.audioChannels, o.rateNum, o.rateDen, i + 1));
    }
    return BinkFile::Write(movie);
}

}  // namespace BikMake

#include "tools/oggmake/OggMake.h"

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace OggMake {

namespace {

const double kPi = 3.14159265358979323846;

void Append(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> EncodeVorbis(const std::vector<int16_t>& samples, const VorbisOptions& options) {
    std::vector<uint8_t> out;
    const int channels = static_cast<int>(options.channels);
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, static_cast<long>(options.rate), options.quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    for (const std::string& c : options.comments) vorbis_comment_add(&vc, c.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x54415631);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) Append(out, page);

    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t chunk = 1024;
    bool eos = false;
    size_t done = 0;
    while (!eos) {
        const size_t n = frames - done < chunk ? frames - done : chunk;
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page)) Append(out, page);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<uint8_t> EncodeSpeex(const std::vector<int16_t>& samples, const SpeexOptions& options) {
    std::vector<uint8_t> out;
    const int modeId =
        options.rate > 25000 ? SPEEX_MODEID_UWB : (options.rate > 12500 ? SPEEX_MODEID_WB : SPEEX_MODEID_NB);
    const SpeexMode* mode = speex_lib_get_mode(modeId);
    SpeexHeader header;
    speex_init_header(&header, static_cast<int>(options.rate), 1, mode);
    header.frames_per_packet = options.framesPerPacket;
    header.vbr = 0;
    int headerBytes = 0;
    char* headerPacket = speex_header_to_packet(&header, &headerBytes);

    ogg_stream_state os;
    ogg_stream_init(&os, 0x54415632);
    ogg_page page;
    ogg_packet op;
    op.packet = reinterpret_cast<unsigned char*>(headerPacket);
    op.bytes = headerBytes;
    op.b_o_s = 1;
    op.e_o_s = 0;
    op.granulepos = 0;
    op.packetno = 0;
    ogg_stream_packetin(&os, &op);
    speex_header_free(headerPacket);
    while (ogg_stream_flush(&os, &page)) Append(out, page);

    // The comment header: the layout of a Vorbis comment header.
    std::vector<uint8_t> commentPacket;
    Put32(commentPacket, static_cast<uint32_t>(options.vendor.size()));
    commentPacket.insert(commentPacket.end(), options.vendor.begin(), options.vendor.end());
    Put32(commentPacket, static_cast<uint32_t>(options.comments.size()));
    for (const std::string& c : options.comments) {
        Put32(commentPacket, static_cast<uint32_t>(c.size()));
        commentPacket.insert(commentPacket.end(), c.begin(), c.end());
    }
    op.packet = commentPacket.data();
    op.bytes = static_cast<long>(commentPacket.size());
    op.b_o_s = 0;
    op.packetno = 1;
    ogg_stream_packetin(&os, &op);
    while (ogg_stream_flush(&os, &page)) Append(out, page);

    void* state = speex_encoder_init(mode);
    int quality = options.quality;
    speex_encoder_ctl(state, SPEEX_SET_QUALITY, &quality);
    spx_int32_t rate = static_cast<spx_int32_t>(options.rate);
    speex_encoder_ctl(state, SPEEX_SET_SAMPLING_RATE, &rate);
    int frameSize = 0, lookahead = 0;
    speex_encoder_ctl(state, SPEEX_GET_FRAME_SIZE, &frameSize);
    speex_encoder_ctl(state, SPEEX_GET_LOOKAHEAD, &lookahead);
    SpeexBits bits;
    speex_bits_init(&bits);

    // Enough frames that the decoder's output, less the look-ahead, covers every sample; whole packets.
    const int64_t total = static_cast<int64_t>(samples.size());
    const int fpp = options.framesPerPacket;
    int64_t frames = (total + lookahead + frameSize - 1) / frameSize;
    if (frames < 1) frames = 1;
    frames = (frames + fpp - 1) / fpp * fpp;
    std::vector<spx_int16_t> input(static_cast<size_t>(frameSize));
    std::vector<char> coded(4096);
    int64_t packetNo = 2;
    for (int64_t f = 0; f < frames; ++f) {
        for (int i = 0; i < frameSize; ++i) {
            const int64_t at = f * frameSize + i;
            input[static_cast<size_t>(i)] = at < total ? samples[static_cast<size_t>(at)] : 0;
        }
        speex_encode_int(state, input.data(), &bits);
        if ((f + 1) % fpp != 0) continue;
        speex_bits_insert_terminator(&bits);
        // A packet of many frames may hold more than the last one did: never cut it to the buffer's size.
        const size_t need = static_cast<size_t>(speex_bits_nbytes(&bits));
        if (coded.size() < need) coded.resize(need);
        const int n = speex_bits_write(&bits, coded.data(), static_cast<int>(coded.size()));
        speex_bits_reset(&bits);
        op.packet = reinterpret_cast<unsigned char*>(coded.data());
        op.bytes = n;
        op.b_o_s = 0;
        op.e_o_s = f + 1 == frames ? 1 : 0;
        int64_t granule = (f + 1) * frameSize - lookahead;
        if (granule > total) granule = total;
        if (granule < 0) granule = 0;
        op.granulepos = granule;
        op.packetno = packetNo++;
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &page)) Append(out, page);
    }
    while (ogg_stream_flush(&os, &page)) Append(out, page);
    speex_bits_destroy(&bits);
    speex_encoder_destroy(state);
    ogg_stream_clear(&os);
    return out;
}

std::vector<int16_t> MusicLoop(uint32_t rate, uint32_t channels, double seconds) {
    // A bar of 0.5 s: a bass note and a chord, four chords in turn. Every partial's frequency is a multiple
    // of 0.5 Hz and the bars repeat every 2 s, so a loop of a whole number of 2 s ends as it began.
    const double roots[4] = {110.0, 146.0, 130.0, 98.0};
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> out(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const int bar = static_cast<int>(t / 0.5) % 4;
        const double inBar = std::fmod(t, 0.5);
        const double envelope = std::exp(-4.0 * inBar) * 0.8 + 0.2;
        const double root = roots[bar];
        const double bass = std::sin(2 * kPi * root * t);
        const double chord =
            (std::sin(2 * kPi * root * 2 * t) + std::sin(2 * kPi * root * 2.5 * t) + std::sin(2 * kPi * root * 3 * t)) /
            3.0;
        for (uint32_t c = 0; c < channels; ++c) {
            const double pan = channels > 1 ? (c == 0 ? 0.7 : 0.3) : 0.5;
            const double v = 0.35 * bass + 0.3 * envelope * (pan * chord + (1 - pan) * chord * 0.8);
            out[i * channels + c] = static_cast<int16_t>(std::lrint(v * 20000.0));
        }
    }
    return out;
}

std::vector<int16_t> VoiceLine(uint32_t rate, double seconds) {
    // A buzz whose pitch glides like speech, shaped by two formants, in syllables of 0.25 s.
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> out(frames);
    double phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double pitch = 140.0 + 30.0 * std::sin(2 * kPi * 0.8 * t);
        phase += pitch / rate;
        const double syllable = std::sin(kPi * std::fmod(t, 0.25) / 0.25);
        double v = 0;
        for (int h = 1; h <= 12; ++h) {
            const double f = h * pitch;
            const double formants =
                std::exp(-std::pow((f - 700.0) / 250.0, 2)) + 0.6 * std::exp(-std::pow((f - 1200.0) / 300.0, 2));
            v += (0.15 + formants) / h * std::sin(2 * kPi * h * phase);
        }
        out[i] = static_cast<int16_t>(std::lrint(v * syllable * 9000.0));
    }
    return out;
}

std::vector<int16_t> Sine(uint32_t rate, uint32_t channels, double seconds, double frequency, double amplitude) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> out(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const int16_t v = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * kPi * frequency * i / rate)));
        for (uint32_t c = 0; c < channels; ++c) out[i * channels + c] = v;
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace OggMake

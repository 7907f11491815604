// The Speex writer's packets: however many frames a packet holds, every frame is in it whole.
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <speex/speex.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tools/oggmake/OggMake.h"

namespace {

// Every frame of a wide band Ogg Speex file decoded with Debian's decoder, `framesPerPacket` a packet after
// the two header packets; a frame the decoder refuses ends the decoding.
std::vector<spx_int16_t> Decode(const std::vector<uint8_t>& file, int framesPerPacket) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    ogg_stream_state stream;
    bool streamStarted = false;
    void* decoder = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    int frameSize = 0;
    speex_decoder_ctl(decoder, SPEEX_GET_FRAME_SIZE, &frameSize);
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<spx_int16_t> out, frame(static_cast<size_t>(frameSize));
    long packetNo = 0;
    bool refused = false;
    ogg_page page;
    while (!refused && ogg_sync_pageout(&sync, &page) == 1) {
        if (!streamStarted) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamStarted = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (!refused && ogg_stream_packetout(&stream, &packet) == 1) {
            if (packetNo++ < 2) continue;
            speex_bits_read_from(&bits, reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
            for (int i = 0; i < framesPerPacket && !refused; ++i) {
                refused = speex_decode_int(decoder, &bits, frame.data()) != 0;
                if (!refused) out.insert(out.end(), frame.begin(), frame.end());
            }
        }
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(decoder);
    if (streamStarted) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return out;
}

// The same voice line packed one frame a packet and many (up to the 64 the game plays) decodes to the same
// samples: a packet larger than any one frame's is written whole.
TEST(SpeexPacketTest, APacketOfManyFramesHoldsEveryFrameWhole) {
    const std::vector<int16_t> voice = OggMake::VoiceLine(16000, 2.0);
    OggMake::SpeexOptions options;
    const std::vector<spx_int16_t> single = Decode(OggMake::EncodeSpeex(voice, options), 1);
    ASSERT_GE(single.size(), voice.size());
    for (int framesPerPacket : {8, 64}) {
        options.framesPerPacket = framesPerPacket;
        const std::vector<spx_int16_t> packed = Decode(OggMake::EncodeSpeex(voice, options), framesPerPacket);
        ASSERT_GE(packed.size(), voice.size()) << framesPerPacket << " frames a packet: a frame refused";
        EXPECT_TRUE(std::equal(single.begin(), single.begin() + static_cast<long>(voice.size()), packed.begin()))
            << framesPerPacket << " frames a packet";
    }
}

}  // namespace

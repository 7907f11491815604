#pragma once
// Stand-in for the video codec kit: opens our own video container (BinkFile.h describes it) from a memory
// image or through the caller's I/O callbacks, decodes frames into the caller's frame buffers (planes Y, Cr,
// Cb and an optional A, row-major) and hands out each frame's soundtrack as 16-bit PCM.
//
// Nothing here trusts the file: a damaged header makes the open fail, a damaged frame makes BinkDoFrame
// fail, and BinkGetError says why. The stand-in's own buffers are host memory; frame buffers it allocates
// itself (without BINK_OPEN_NO_FRAME_BUFFERS) come from the allocator given to BinkSetMemory.
#include <cstdint>

// Open flags.
#define BINK_OPEN_NO_IO_THREAD 0x08000000u      // the kit starts no reading thread of its own
#define BINK_OPEN_FROM_MEMORY 0x04000000u       // the name is the file image in memory
#define BINK_OPEN_USER_IO 0x02000000u           // the name goes to the options' UserOpen, which fills the BINKIO
#define BINK_OPEN_NO_FRAME_BUFFERS 0x00000400u  // the caller registers the frame buffers

// Goto flags.
#define BINK_GOTO_STEP 1u   // a target up to four frames after the decoded one is reached from it
#define BINK_GOTO_QUICK 2u  // the soundtrack delivers the target frame's block only

typedef struct BINK BINK;
typedef BINK* HBINK;
typedef struct BINKTRACK BINKTRACK;
typedef BINKTRACK* HBINKTRACK;

typedef struct BINKPLANE {
    int32_t Allocate;  // the kit wants this plane
    void* Buffer;
    uint32_t BufferPitch;
} BINKPLANE;

typedef struct BINKFRAMEPLANESET {
    BINKPLANE YPlane;
    BINKPLANE cRPlane;
    BINKPLANE cBPlane;
    BINKPLANE APlane;
} BINKFRAMEPLANESET;

#define BINKMAXFRAMEBUFFERS 2

// The frame-buffer layout: TotalFrames sets of planes; FrameNum is the set last decoded into.
typedef struct BINKFRAMEBUFFERS {
    int32_t TotalFrames;
    uint32_t YABufferWidth;
    uint32_t YABufferHeight;
    uint32_t cRcBBufferWidth;
    uint32_t cRcBBufferHeight;
    uint32_t FrameNum;
    BINKFRAMEPLANESET Frames[BINKMAXFRAMEBUFFERS];
} BINKFRAMEBUFFERS;

typedef struct BINKIO BINKIO;
// Reads `size` bytes at `offset` (-1: where the last read ended); answers the bytes delivered.
typedef uint32_t (*BINKIOREADHEADER)(BINKIO* bio, int64_t offset, void* dest, uint32_t size);
typedef uint32_t (*BINKIOREADFRAME)(BINKIO* bio, uint32_t frame, int64_t offset, void* dest, uint32_t size);
typedef uint32_t (*BINKIOGETBUFFERSIZE)(BINKIO* bio, uint32_t size);
typedef void (*BINKIOSETINFO)(BINKIO* bio, void* buffer, uint32_t size, uint32_t fileSize, uint32_t simulate);
typedef uint32_t (*BINKIOIDLE)(BINKIO* bio);
typedef void (*BINKIOCLOSE)(BINKIO* bio);
typedef int32_t (*BINKIOBGCONTROL)(BINKIO* bio, uint32_t control);

struct BINKIO {
    BINKIOREADHEADER ReadHeader;
    BINKIOREADFRAME ReadFrame;
    BINKIOGETBUFFERSIZE GetBufferSize;
    BINKIOSETINFO SetInfo;
    BINKIOIDLE Idle;
    BINKIOCLOSE Close;
    BINKIOBGCONTROL BGControl;
    HBINK bink;
    uint8_t iodata[128];  // the opener's own
};

// Fills the BINKIO for `name`; non-zero on success.
typedef int32_t (*BINKIOOPEN)(BINKIO* bio, const char* name, uint32_t flags);

typedef struct BINK_OPEN_OPTIONS {
    uint32_t reserved[8];
    BINKIOOPEN UserOpen;
} BINK_OPEN_OPTIONS;

struct BINK {
    uint32_t Width;
    uint32_t Height;
    uint32_t Frames;
    uint32_t FrameNum;  // the frame the last goto moved to (1-based)
    uint32_t FrameRate;
    uint32_t FrameRateDiv;
    uint32_t NumTracks;
    uint32_t lastdecompframe;  // the frame whose picture the frame buffers hold; 0 for none
    uint32_t OpenFlags;
    void* internal;
};

struct BINKTRACK {
    uint32_t Frequency;
    uint32_t Bits;
    uint32_t Channels;
    uint32_t MaxSize;  // the largest block of one frame, in bytes
    HBINK bink;
    uint32_t index;
};

typedef void* (*BINKMEMALLOC)(uint32_t bytes);
typedef void (*BINKMEMFREE)(void* block);

extern "C" {

void BinkSetMemory(BINKMEMALLOC alloc, BINKMEMFREE free);
// Null when the file cannot be opened (BinkGetError says why).
HBINK BinkOpen(const char* name, uint32_t flags);
HBINK BinkOpenWithOptions(const char* name, const BINK_OPEN_OPTIONS* options, uint32_t flags);
void BinkClose(HBINK bink);
void BinkGetFrameBuffersInfo(HBINK bink, BINKFRAMEBUFFERS* buffers);
// The kit decodes into these buffers from now on and writes the set it decoded into to buffers->FrameNum.
void BinkRegisterFrameBuffers(HBINK bink, BINKFRAMEBUFFERS* buffers);
// Moves to `frame` (1-based); the next BinkDoFrame decodes it. 0 when the frame does not exist.
int32_t BinkGoto(HBINK bink, uint32_t frame, int32_t flags);
// Decodes the frame moved to into the next buffer set. 0 on success; non-zero when the frame's data is
// damaged or cannot be read (BinkGetError says why), the buffers then keep what they held.
int32_t BinkDoFrame(HBINK bink);
HBINKTRACK BinkOpenTrack(HBINK bink, uint32_t trackIndex);
void BinkCloseTrack(HBINKTRACK track);
// Copies the decoded frame's block of the track (interleaved 16-bit PCM) and answers its bytes; 0 once taken.
uint32_t BinkGetTrackData(HBINKTRACK track, void* dest);
// The last failure of the calling thread, in words.
const char* BinkGetError(void);

}  // extern "C"

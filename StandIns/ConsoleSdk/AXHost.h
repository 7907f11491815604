#pragma once
// Host side of the audio stand-in: stepping the mixer from tests, capturing what the TV speakers play, and
// TAVIMO_AUDIO_WAV (the TV output written as a 16-bit stereo 32 kHz WAV file while AX runs).
#include <cstdint>
#include <vector>

#include "ConsoleSdk/AX.h"

namespace AXHost {

// Console-clock ticks of one audio frame (3 ms).
int64_t FrameTicks();
// Audio frames mixed since the process started.
uint64_t FramesMixed();
// Blocks the calling thread until `count` more audio frames have been mixed (the clock moves as usual, so
// every other console thread runs meanwhile). Fatal while AX is not running.
void StepFrames(uint32_t count);

// For benchmarks: while manual, no frame falls due on the clock and MixFramesHere runs audio frames (the
// callback and the mix) for the calling thread, at interrupt time, as fast as it can.
void SetManualFrames(bool manual);
void MixFramesHere(uint32_t count);

// While capturing, every mixed frame's TV output (what the speakers play: left and right interleaved)
// is kept; TakeCapture hands it over and empties it.
void StartCapture();
void StopCapture();
std::vector<int16_t> TakeCapture();
// The same for the four TV outputs before they reach the speakers (L, R, S, RS interleaved per sample).
std::vector<int16_t> TakeCaptureOutputs();

// The voice of that index (0 .. AX_MAX_VOICES - 1), for tests to read with interrupts disabled.
AXVoice* Voice(uint32_t index);
uint32_t VoicesInUse();
// The library takes the voice back from its owner, as it would under overload: calls its dropped callback
// (at interrupt time) and frees it.
void DropVoice(AXVoice* voice);
bool IsCompressorOn();

// Ends the WAV file (its header then holds the final length); the program's leaving does it too.
void FinishWav();

}  // namespace AXHost

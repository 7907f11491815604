#pragma once
// libjpeg's system memory manager, on the engine's Normal policy, without a backing store. The system's
// libjpeg keeps its own manager; these serve code that brings its own libjpeg build or calls them directly.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>  // needs size_t and FILE first
// clang-format on

void* jGetSmall(j_common_ptr cinfo, std::size_t size);
void jFreeSmall(j_common_ptr cinfo, void* object, std::size_t size);
void* jGetLarge(j_common_ptr cinfo, std::size_t size);
void jFreeLarge(j_common_ptr cinfo, void* object, std::size_t size);
// The whole requested maximum is always available.
long jMemAvail(j_common_ptr cinfo, long minBytesNeeded, long maxBytesNeeded, long alreadyAllocated);
// Stops the decoder with "Backing store not supported" through its error handler.
void jOpenBackStore(j_common_ptr cinfo, void* info, long totalBytesNeeded);
long jMemInit(j_common_ptr cinfo);
void jMemTerm(j_common_ptr cinfo);

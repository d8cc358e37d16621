#pragma once
// Which fisheye sets the engine takes. The panorama is 2N x N for pictures N
// high and all its buffers are made when the first picture is loaded, so a set
// is refused, with its reason, before they are made.

#include <cstdint>
#include <string>

struct Stitcher;

// N of every real camera's pictures; also keeps the panorama's width within
// what JPEG files can hold.
constexpr int32_t kMaxPartWidth = 16384;
// Below this a picture holds no image circle worth finding.
constexpr int32_t kMinPictureSide = 16;
// A fisheye frame is near square; beyond 4:1 either way a picture is none.
constexpr int32_t kMaxPictureAspect = 4;

// Bytes of the engine's buffers for pictures N high.
uint64_t panoramaBufferBytes(int32_t partWidth);

// Bytes the save of that panorama takes beside the buffers: the JPEG
// encoder's coefficients and the file.
uint64_t panoramaSaveBytes(int32_t partWidth);

// Both: what a set of pictures N high needs beside its pictures.
uint64_t setBytesNeeded(int32_t partWidth);

// Bytes the machine can give a new set now: available memory and swap,
// within the process's and its control group's limits, plus what the buffers
// of the current set hold (they are released first).
uint64_t memoryAvailableForSet(Stitcher& stitcher);

// "" when a set of width x height pictures can be made and saved within
// available bytes (its buffers and its save), else the reason it is refused.
std::string setSizeRefusal(int32_t width, int32_t height, uint64_t available);

#pragma once
// Writing a synthetic fisheye set: three pictures named by the set-naming
// rule, the ground-truth panorama beside them and a text file that records
// how they were made.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/synth/synth_photometry.h"
#include "tools/synth/synth_render.h"

struct SynthSetOptions {
    SynthCamera camera;
    SynthQuality quality;
    std::array<double, 3> exposure{}; // EV per picture
    SynthPhotometry photometry;       // gains, white balance and fall-off on the code values
    std::string folder = ".";
    std::string firstName = "synth0001.jpg";
    bool writeTruth = true;
    std::string truthName;   // empty: the first name's stem followed by "_truth.jpg"
    int32_t truthHeight = 0; // 0: the picture height
    int32_t jpegQuality = 90;
    bool chroma420 = true; // else 4:4:4
    std::string sceneName; // for the parameter file; empty: the built-in interior
};

struct SynthSetFiles {
    std::array<std::string, 3> pictures; // paths
    std::string truth;                   // empty when none was written
    std::string parameters;
};

// Largest side of a rendered picture or ground truth.
constexpr int32_t kMaxSynthSide = 16384;

// Member k (1 to 3) of the set whose first picture is named first: the number
// in the four characters before the extension goes up by one per member,
// written with at least four digits (name0041.jpg, name0042.jpg, ...;
// name9999.jpg, name10000.jpg, ...).
std::string synthMemberName(const std::string& first, int k);

// A first name the set numbering continues: one ".jpg" at the end, four
// digits right before it, more than four characters before the dot.
bool isSynthFirstName(const std::string& name);

// Empty when the options can be rendered, else what is wrong with them.
std::string checkSynthSetOptions(const SynthSetOptions& options);

// Renders and writes the set into options.folder (created when missing).
// Returns an empty text on success, else the reason of the failure.
std::string writeSynthSet(const SynthScene& scene, const SynthSetOptions& options,
                          SynthSetFiles* files = nullptr);

// Steps that both kinds of synthetic set take. The folder is created when
// missing; the truth is written as BMP for a .bmp name, else as JPEG. Each
// returns an empty text on success, else the reason of the failure.
std::string makeSynthFolder(const std::string& folder, std::filesystem::path& path);
std::string writeSynthTruthFile(const SynthScene& scene, int32_t height, const SynthQuality& quality,
                                int32_t jpegQuality, bool chroma420, const std::string& path);
// Empty when a truth of that name and height can be written beside a set of
// that many members, else what is wrong.
std::string checkSynthTruth(const std::string& firstName, const std::string& truthName, int32_t height,
                            int32_t members);
// The truth's name: the given one, or the first name's stem and "_truth.jpg".
std::string synthTruthName(const std::string& firstName, const std::string& truthName);

// JPEG through libjpeg-turbo, from a bottom-up buffer. False, with the
// reason, when the file could not be written.
bool writeSynthJpeg(const std::string& path, const PixelBuffer& picture, int32_t quality, bool chroma420,
                    std::string& reason);

/*
 * Turns a set of options into files on disk: three fisheye JPEGs, an optional panorama of the true
 * scene and a text record of the settings. writeSynthSet leads the work. It has
 * checkSynthSetOptions refuse bad input, makes the folder, then renders, tints and encodes the
 * pictures in turn, and writes the text file last, when the names it lists are known. Names come
 * from synthMemberName and synthTruthName, which the checks use too, so a clash is found before
 * anything is written. Failures travel up as text, and an empty text means success.
 */
#include "tools/synth/synth_set.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include <turbojpeg.h>

#include "imaging/decode_picture.h"
#include "imaging/atomic_file.h"
#include "output/bmp_writer.h"

namespace {

std::string lowerCase(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a signed char above 127 would give.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string ending(const std::string& name)
{
    // A name shorter than four characters is compared whole, which keeps size() - 4 from wrapping
    // round.
    return lowerCase(name.size() >= 4 ? name.substr(name.size() - 4) : name);
}

bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

bool isSynthFirstName(const std::string& name)
{
    // Nine is the shortest length that fits: one leading character, four digits and ".jpg". The
    // ending is compared in lower case, so ".JPG" passes as well.
    if (!isPlainFileName(name) || name.size() < 9 || ending(name) != ".jpg")
        return false;
    // The first dot must be the one of the extension, so "a.b0001.jpg" is refused.
    if (name.find('.') != name.size() - 4)
        return false;
    return std::all_of(name.end() - 8, name.end() - 4, [](unsigned char c) { return std::isdigit(c); });
}

namespace {

std::string stemOf(const std::string& name) { return name.substr(0, name.size() - 4); }

bool writeTextFile(const std::string& path, const std::string& text, std::string& reason)
{
    return writeFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &reason);
}

// Builds the whole parameter text in memory. It takes the names from files, so the paths of the
// pictures and of the truth must be filled in before the call.
std::string describe(const SynthSetOptions& o, const SynthSetFiles& files, int32_t truthHeight)
{
    const SynthCamera& c = o.camera;
    // The picture height is the side N of the square frame used for the offsets at the end. A 3000
    // x 2000 picture with its centre at 1500, 1000 and a circle of 1800 gives offsets 500 and 0
    // and focus 0.900. Halves round to even, as in placeTrueCircle, so both give the same offsets.
    const int32_t n = c.height;
    std::ostringstream t;
    t << std::fixed << std::setprecision(3);
    t << "# Synthetic fisheye set made by velmora-cli synth\n";
    t << "scene = " << (o.sceneName.empty() ? std::string("built-in interior") : o.sceneName) << "\n";
    t << "lens = equidistant, axis in the horizon, zenith up\n";
    t << "picture_size = " << c.width << " x " << c.height << "\n";
    t << "circle_centre = " << c.centreX << " " << c.centreY
      << "   (pixels from the top-left corner; pixel k spans k to k + 1)\n";
    t << "circle_diameter = " << c.diameter << "\n";
    t << "field_of_view = " << c.fieldOfView << " degrees across the circle\n";
    for (int k = 0; k < 3; ++k)
        t << "picture" << k + 1 << " = " << std::filesystem::path(files.pictures[k]).filename().string()
          << "   heading " << kSynthHeadings[k] << " degrees, exposure " << o.exposure[k] << " EV\n";
    if (o.photometry.any()) {
        for (int k = 0; k < 3; ++k) {
            const ShotGains g = synthShotGains(o.photometry, k);
            t << "picture" << k + 1 << "_gains = exposure " << g.exposure << ", white balance red "
              << g.whiteBalance[0] << " blue " << g.whiteBalance[2] << "   (on the code values)\n";
        }
        const Vignetting v = synthVignetting(o.photometry.vignetting);
        t << "vignetting = " << o.photometry.vignetting << "   (fall-off 1 + " << v.k1 << " r^2 + " << v.k2
          << " r^4, r = 1 on the circle's rim)\n";
    }
    t << "noise = " << o.quality.noise << " (standard deviation, 8-bit levels), seed " << o.quality.seed << "\n";
    t << "supersampling = " << o.quality.supersampling << " x " << o.quality.supersampling << "\n";
    t << "jpeg_quality = " << o.jpegQuality << ", chroma " << (o.chroma420 ? "4:2:0" : "4:4:4") << "\n";
    // An empty path means that no truth was written, and the line is left out.
    if (!files.truth.empty())
        t << "truth = " << std::filesystem::path(files.truth).filename().string() << "   " << 2 * truthHeight
          << " x " << truthHeight
          << ", equirectangular; column x (from the left edge) is heading 360 x / width degrees, the "
             "bottom row is the nadir, exposure 0 EV, no noise\n";
    // What the stitcher needs to cut this circle: a frame of side N around it.
    t << "stitch_offsets = savedOffsetX " << std::lround(std::nearbyint(c.centreX - n / 2.0)) << ", savedOffsetY "
      << std::lround(std::nearbyint(c.centreY - n / 2.0)) << ", savedFocus " << c.diameter / n << "\n";
    return t.str();
}

} // namespace

std::string synthMemberName(const std::string& first, int k)
{
    // Too short for four digits and an extension, so the name comes back unchanged.
    // checkSynthSetOptions refuses such names before writeSynthSet asks for one.
    if (first.size() < 8)
        return first;
    const std::string base = first.substr(0, first.size() - 8);
    const std::string digits = first.substr(first.size() - 8, 4);
    long number = 0;
    // Reading stops at the first character that is not a digit, so "00a1" counts as 0 if the
    // caller did not check the name first.
    for (size_t i = 0; i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i])); ++i)
        number = number * 10 + (digits[i] - '0');
    char formatted[24];
    // k counts from 1, so member 1 keeps the number it was given: synth0009.jpg with k = 3 gives 9
    // + 3 - 1 = 11, hence synth0011.jpg.
    std::snprintf(formatted, sizeof formatted, "%04ld", number + k - 1);
    return base + formatted + first.substr(first.size() - 4);
}

std::string checkSynthSetOptions(const SynthSetOptions& o)
{
    const SynthCamera& c = o.camera;
    if (c.width < 16 || c.height < 16 || c.width > kMaxSynthSide || c.height > kMaxSynthSide)
        return "picture size must be 16 to " + std::to_string(kMaxSynthSide) + " pixels each way";
    // Both sides can pass the limit above while their product is still too large, so the area has
    // a limit of its own.
    if (uint64_t(c.width) * uint64_t(c.height) > kMaxPicturePixels)
        return "picture size is too large";
    // The range is written as a negated condition so that NaN, for which every comparison is
    // false, is refused too. The floating-point checks below keep the same form.
    if (!(c.diameter > 0 && c.diameter <= 4.0 * kMaxSynthSide))
        return "circle diameter must be above 0";
    if (!(std::fabs(c.centreX) <= 4.0 * kMaxSynthSide && std::fabs(c.centreY) <= 4.0 * kMaxSynthSide))
        return "circle centre is too far outside the picture";
    if (!(c.fieldOfView > 0 && c.fieldOfView <= 360))
        return "field of view must be above 0 and at most 360 degrees";
    if (o.quality.supersampling < 1 || o.quality.supersampling > 8)
        return "supersampling must be 1 to 8";
    if (!(o.quality.noise >= 0 && o.quality.noise <= 100))
        return "noise must be 0 to 100";
    for (double e : o.exposure)
        if (!(std::fabs(e) <= 10))
            return "exposure must be -10 to 10 EV";
    const std::string photometry = checkSynthPhotometry(o.photometry);
    if (!photometry.empty())
        return photometry;
    if (o.jpegQuality < 1 || o.jpegQuality > 100)
        return "JPEG quality must be 1 to 100";
    if (!isSynthFirstName(o.firstName))
        return "first name must be a file name like name0001.jpg: more than four characters before "
               "\".jpg\", the last four of them digits";
    // The name check above has to come first, because the default truth name is cut from the first
    // name. A height of 0 is resolved as in writeSynthSet, so a picture 10000 pixels tall is
    // refused unless a smaller truth height is given.
    if (o.writeTruth)
        return checkSynthTruth(o.firstName, o.truthName, o.truthHeight ? o.truthHeight : c.height, 3);
    return "";
}

std::string checkSynthTruth(const std::string& firstName, const std::string& truthName, int32_t height,
                            int32_t members)
{
    // The panorama is twice as wide as it is high, so its width meets the side limit first: 8192
    // rows make 16384 columns, the largest allowed.
    if (height < 2 || 2 * height > kMaxSynthSide)
        return "ground-truth height must be 2 to " + std::to_string(kMaxSynthSide / 2);
    const std::string truth = synthTruthName(firstName, truthName);
    if (!isPlainFileName(truth) || (ending(truth) != ".jpg" && ending(truth) != ".bmp"))
        return "ground-truth name must be a file name ending in .jpg or .bmp";
    // Letter case is ignored because on some file systems "Synth0002.JPG" and "synth0002.jpg" are
    // one file, and the truth, written after the pictures, would replace that member.
    for (int k = 1; k <= members; ++k)
        if (lowerCase(truth) == lowerCase(synthMemberName(firstName, k)))
            return "ground-truth name is the name of a picture of the set";
    return "";
}

bool writeSynthJpeg(const std::string& path, const PixelBuffer& picture, int32_t quality, bool chroma420,
                    std::string& reason)
{
    // Preset for a failed tjInitCompress, which leaves no handle to ask for an error text. The
    // reason has a meaning for the caller only when the result is false.
    reason = "out of memory";
    tjhandle handle = tjInitCompress();
    if (!handle)
        return false;
    // With a null pointer and size 0, TurboJPEG allocates the output buffer itself, and it must be
    // released with tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The pixels are read as blue, green, red and an ignored fourth byte. The bottom-up flag
    // matches the row order of the buffer; without it the JPEG would be upside down.
    const bool encoded =
        tjCompress2(handle, reinterpret_cast<const unsigned char*>(picture.data()), picture.width,
                    static_cast<int>(picture.rowBytes()), picture.height, TJPF_BGRX, &jpeg, &size,
                    chroma420 ? TJSAMP_420 : TJSAMP_444, quality, TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT) == 0;
    // The error text is copied while the handle still exists.
    if (!encoded)
        reason = tjGetErrorStr2(handle);
    const bool written = encoded && writeFileAtomically(path, jpeg, size, &reason);
    tjFree(jpeg);
    tjDestroy(handle);
    return written;
}

std::string makeSynthFolder(const std::string& folder, std::filesystem::path& path)
{
    std::error_code error;
    path = folder.empty() ? "." : folder;
    std::filesystem::create_directories(path, error);
    // The result is judged by whether a directory is there now, so an existing folder counts as
    // success. This call also resets error: when a plain file has the name, the query itself
    // succeeds, error is clear and the fixed text is used.
    if (!std::filesystem::is_directory(path, error))
        return "cannot create folder " + path.string() + ": " +
               (error ? error.message() : std::string("a file of that name is in the way"));
    return "";
}

std::string writeSynthTruthFile(const SynthScene& scene, int32_t height, const SynthQuality& quality,
                                int32_t jpegQuality, bool chroma420, const std::string& path)
{
    PixelBuffer truth;
    renderSynthTruth(scene, height, quality, truth);
    std::string reason;
    // The extension picks the format in any letter case. The JPEG quality and chroma settings have
    // no effect on a BMP.
    const bool written = ending(path) == ".bmp"
                             ? writeBmpFile(path, truth.data(), truth.width, truth.height, &reason)
                             : writeSynthJpeg(path, truth, jpegQuality, chroma420, reason);
    return written ? "" : "cannot write " + path + ": " + reason;
}

std::string synthTruthName(const std::string& firstName, const std::string& truthName)
{
    return truthName.empty() ? stemOf(firstName) + "_truth.jpg" : truthName;
}

std::string writeSynthSet(const SynthScene& scene, const SynthSetOptions& o, SynthSetFiles* filesOut)
{
    // Checked before the folder is made, so refused options leave nothing on disk.
    const std::string problem = checkSynthSetOptions(o);
    if (!problem.empty())
        return problem;
    std::filesystem::path folder;
    const std::string unmade = makeSynthFolder(o.folder, folder);
    if (!unmade.empty())
        return unmade;
    std::string reason;

    SynthSetFiles files;
    PixelBuffer picture;
    for (int k = 1; k <= 3; ++k) {
        files.pictures[k - 1] = (folder / synthMemberName(o.firstName, k)).string();
        renderSynthPicture(scene, o.camera, k, o.exposure[k - 1], o.quality, picture);
        // The photometry call counts shots from 0, while the renderer and the naming rule count
        // from 1. It changes the rendered pixels in place, so it must run between rendering and
        // encoding.
        applySynthPhotometry(o.photometry, k - 1, o.camera, picture);
        // The first failure ends the set, and pictures already written stay in the folder.
        if (!writeSynthJpeg(files.pictures[k - 1], picture, o.jpegQuality, o.chroma420, reason))
            return "cannot write " + files.pictures[k - 1] + ": " + reason;
    }
    const int32_t truthHeight = o.truthHeight ? o.truthHeight : o.camera.height;
    if (o.writeTruth) {
        files.truth = (folder / synthTruthName(o.firstName, o.truthName)).string();
        const std::string unwritten =
            writeSynthTruthFile(scene, truthHeight, o.quality, o.jpegQuality, o.chroma420, files.truth);
        if (!unwritten.empty())
            return unwritten;
    }
    files.parameters = (folder / (stemOf(o.firstName) + "_params.txt")).string();
    if (!writeTextFile(files.parameters, describe(o, files, truthHeight), reason))
        return "cannot write " + files.parameters + ": " + reason;
    // Reached only after every write succeeded; on failure the caller's structure is left as it
    // was.
    if (filesOut)
        *filesOut = files;
    return "";
}

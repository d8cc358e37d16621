// velmora-cli view PANORAMA -o VIEW [--yaw D] [--pitch D] [--fov D] [--size WxH]:
// one frame of the [360] viewer's renderer, starting from an all-zero image.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "acquisition/bmp_reader.h"
#include "acquisition/current_picture.h"
#include "engine/panorama_project.h"
#include "output/atomic_file.h"
#include "output/bmp_writer.h"
#include "output/jpeg_encoder.h"
#include "output/png_writer.h"
#include "tools/velmora_cli/cli_support.h"
#include "views/viewer_render.h"

namespace {

constexpr const char* kUsage =
    "usage: velmora-cli view PANORAMA.jpg|.bmp -o VIEW.png|.jpg|.bmp [--yaw D] [--pitch D] [--fov D] [--size WxH]";
constexpr int kLargestSide = 4096;
constexpr int kViewJpegQuality = 95;

bool parseReal(const std::string& text, float& value)
{
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(parsed))
        return false;
    value = static_cast<float>(parsed);
    return true;
}

bool parseSize(const std::string& text, int32_t& width, int32_t& height)
{
    const size_t x = text.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !parseInteger(text.substr(0, x), w) || !parseInteger(text.substr(x + 1), h))
        return false;
    if (w < 1 || h < 1 || w > kLargestSide || h > kLargestSide)
        return false;
    width = w;
    height = h;
    return true;
}

// The panorama with the spare rows above its last row that the renderer reads.
bool loadPanorama(const std::string& path, PixelBuffer& panorama, std::string& reason)
{
    PixelBuffer picture;
    if (fileEnding(path) == ".bmp") {
        if (!readBmpFile(path, picture, &reason))
            return false;
    } else {
        if (!loadPictureFile(path, &reason))
            return false;
        picture = std::move(currentPicture);
        currentPicture.release();
    }
    if (picture.width > kWidestViewerPanorama) {
        reason = "a panorama " + std::to_string(picture.width) + " pixels wide is wider than the viewer takes (" +
                 std::to_string(kWidestViewerPanorama) + " pixels)";
        return false;
    }
    panorama.allocate(picture.width, picture.height, kSpareRows);
    std::copy(picture.pixels.begin(), picture.pixels.end(), panorama.pixels.begin());
    return true;
}

} // namespace

int viewCommand(const Arguments& args)
{
    std::string input, output;
    ViewerState state;
    int32_t width = 400, height = 300;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        const bool hasValue = i + 1 < args.size();
        if (option == "-o" && hasValue) {
            output = args[++i];
        } else if (option == "--yaw" && hasValue) {
            if (!parseReal(args[++i], state.yawDegrees))
                return failWith("--yaw needs a number of degrees");
        } else if (option == "--pitch" && hasValue) {
            if (!parseReal(args[++i], state.pitchDegrees))
                return failWith("--pitch needs a number of degrees");
        } else if (option == "--fov" && hasValue) {
            if (!parseReal(args[++i], state.fovDegrees))
                return failWith("--fov needs a number of degrees");
        } else if (option == "--size" && hasValue) {
            if (!parseSize(args[++i], width, height))
                return failWith("--size needs WxH, each 1 to 4096");
        } else if (option.rfind("-", 0) == 0 || !input.empty()) {
            return failWith(kUsage);
        } else {
            input = option;
        }
    }
    if (input.empty() || output.empty())
        return failWith(kUsage);
    const std::string ending = fileEnding(output);
    if (ending != ".png" && ending != ".jpg" && ending != ".bmp")
        return failWith("the output name must end in .png, .jpg or .bmp: " + output);
    if (!(state.pitchDegrees >= -90 && state.pitchDegrees <= 90))
        return failWith("--pitch must lie between -90 and 90");
    if (!viewerRaysFit(state.fovDegrees, width, height))
        return failWith("this field of view is too wide for the image size");

    if (const std::string refusal = atomicWriteRefusal(output); !refusal.empty())
        return failWith("cannot write " + output + ": " + refusal);
    PixelBuffer panorama;
    std::string reason;
    if (!loadPanorama(input, panorama, reason))
        return failWith("cannot read the panorama " + input + ": " + reason);
    ViewerTables tables;
    buildViewerTables(tables, panorama.width);
    ViewerImage image;
    setViewerImageSize(image, width, height);
    image.pixels.assign(static_cast<size_t>(image.pixelCount), 0u);
    renderViewer(state, image, tables, panorama);

    const uint32_t* pixels = image.pixels.data();
    const bool written =
        ending == ".png"   ? writePngFile(output, pixels, width, height, &reason) == 1
        : ending == ".bmp" ? writeBmpFile(output, pixels, width, height, &reason) == 1
                           : writeJpegFile(output.c_str(), pixels, width, height, 32, kViewJpegQuality, &reason) == 0;
    if (!written)
        return failWith("cannot write " + output + ": " + reason);
    return 0;
}

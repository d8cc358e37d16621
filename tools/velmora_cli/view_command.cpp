// velmora-cli view PANORAMA -o VIEW [--yaw D] [--pitch D] [--fov D] [--size WxH]:
// one frame of the [360] viewer's renderer, starting from an all-zero image.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "acquisition/bmp_reader.h"
#include "acquisition/current_picture.h"
#include "imaging/atomic_file.h"
#include "imaging/jpeg_encoder.h"
#include "output/bmp_writer.h"
#include "output/png_writer.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"
#include "views/viewer_render.h"

namespace {

// Renders a single frame of the [360] viewer from a panorama file and writes it as PNG, BMP or
// JPEG, without a window. Parsing fills a shared request, which the returned closure hands to the
// run. The run first makes the cheap checks, the field of view and the output path, and only then
// loads the panorama. The lookup tables come next, since they depend on the panorama's width, then
// the rendering into a zeroed image and the encoding.
constexpr int kLargestSide = 4096;
constexpr int kViewJpegQuality = 95;

// The size defaults stand here; the heading, pitch and field of view start from what ViewerState
// itself sets.
struct ViewRequest {
    std::string input;
    std::string output;
    ViewerState state;
    int32_t width = 400, height = 300;
};

// Takes whole numbers only, each side from 1 to kLargestSide, and writes the results only when
// both are good, so a refused text leaves the earlier size in place. At most this gives 4096 x
// 4096 = 16777216 pixels.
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
    // Only .bmp goes to the BMP reader; every other ending is left to loadPictureFile, which fills
    // in the reason if it fails.
    if (fileEnding(path) == ".bmp") {
        if (!readBmpFile(path, picture, &reason))
            return false;
    } else {
        if (!loadPictureFile(picture, path, &reason))
            return false;
    }
    // Tested before the allocation and before the tables are built for this width. A panorama of
    // exactly kWidestViewerPanorama pixels still passes.
    if (picture.width > kWidestViewerPanorama) {
        reason = "a panorama " + std::to_string(picture.width) + " pixels wide is wider than the viewer takes (" +
                 std::to_string(kWidestViewerPanorama) + " pixels)";
        return false;
    }
    // The buffer is larger than the picture by the spare rows. The copy fills it from the start,
    // so the extra space stays behind the picture's own pixels; the width must stay the same for
    // the rows to line up.
    panorama.allocate(picture.width, picture.height, kViewerSpareRows);
    std::copy(picture.pixels.begin(), picture.pixels.end(), panorama.pixels.begin());
    return true;
}

int runView(const ViewRequest& request)
{
    const std::string& input = request.input;
    const std::string& output = request.output;
    // A working copy, so the request keeps the values from the command line.
    ViewerState state = request.state;
    const int32_t width = request.width, height = request.height;
    const std::string ending = fileEnding(output);
    if (!viewerRaysFit(state.fovDegrees, width, height))
        return refuseUsage("--fov: this field of view is too wide for the image size");

    // Asked before the loading and rendering, so that an output path that cannot be written costs
    // no work.
    if (const std::string refusal = atomicWriteRefusal(output); !refusal.empty())
        return failWith("cannot write " + output + ": " + refusal);
    PixelBuffer panorama;
    std::string reason;
    if (!loadPanorama(input, panorama, reason))
        return failWith("cannot read the panorama " + input + ": " + reason);
    ViewerTables tables;
    buildViewerTables(tables, panorama.width);
    ViewerImage image;
    // Has to come before the assign, which takes its length from the pixelCount set here. The
    // zeros matter: a pixel the renderer does not write keeps the value 0.
    setViewerImageSize(image, width, height);
    image.pixels.assign(static_cast<size_t>(image.pixelCount), 0u);
    renderViewer(state, image, tables, panorama);

    const uint32_t* pixels = image.pixels.data();
    // The check on -o admits three endings only, so the last branch is the .jpg case.
    const bool written =
        ending == ".png"   ? writePngFile(output, pixels, width, height, &reason)
        : ending == ".bmp" ? writeBmpFile(output, pixels, width, height, &reason)
                           : writeJpegFile(output.c_str(), pixels, width, height, 32, kViewJpegQuality, &reason);
    if (!written)
        return failWith("cannot write " + output + ": " + reason);
    return 0;
}

} // namespace

CommandRun addViewCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "view", "one frame of the [360] viewer");
    // The options write straight into the fields of this object while parsing. The closure
    // returned at the end shares its ownership and so keeps it alive until the run.
    const auto request = std::make_shared<ViewRequest>();
    command->add_option("PANORAMA", request->input, "panorama to look at")->type_name("PANORAMA.jpg|.bmp")->required();
    command->add_option("-o", request->output, "frame to write")
        ->type_name("VIEW.png|.jpg|.bmp")
        ->required()
        ->check(fileEndingIn({".png", ".jpg", ".bmp"}));
    command->add_option("--yaw", request->state.yawDegrees, "heading of the view in degrees (-90)")
        ->type_name("D")
        ->check(finiteNumber());
    command->add_option("--pitch", request->state.pitchDegrees, "pitch of the view in degrees, -90 to 90 (0)")
        ->type_name("D")
        ->check(CLI::Range(-90.0f, 90.0f));
    command->add_option("--fov", request->state.fovDegrees, "field of view in degrees (65)")
        ->type_name("D")
        ->check(finiteNumber());
    command->add_option_function<std::string>(
               "--size",
               [request](const std::string& text) {
                   // A bad size throws out of the parsing, so runView sees either the default
                   // 400x300 or a size that passed the limits.
                   if (!parseSize(text, request->width, request->height))
                       throw CLI::ValidationError("--size", "needs WxH, each 1 to 4096, not \"" + text + "\"");
               },
               "size of the frame (400x300)")
        ->type_name("WxH");
    return [request] { return runView(*request); };
}

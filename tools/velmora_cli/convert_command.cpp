// velmora-cli convert IN OUT [--quality Q]: reads a picture with the stitcher's
// readers and writes it with its JPEG encoder or BMP writer.

#include <memory>

#include "acquisition/current_picture.h"
#include "output/bmp_writer.h"
#include "output/camera_metadata.h"
#include "imaging/jpeg_encoder.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"

namespace {

// The parser fills these fields and the run reads them. The initial quality holds when --quality
// is absent, so it must itself lie in the range the option checks.
struct ConvertRequest {
    std::string input;
    std::string output;
    int quality = 95;
};

int runConvert(const ConvertRequest& request)
{
    const std::string& input = request.input;
    const std::string& output = request.output;
    std::string reason;
    PixelBuffer picture;
    if (!loadPictureFile(picture, input, &reason))
        return failWith("cannot read the picture " + input + ": " + reason);

    // A JPEG keeps the input's camera data and colour profile as they are.
    const bool written = fileEnding(output) == ".jpg"
        ? writeJpegFile(output.c_str(), picture.data(), picture.width, picture.height, 32, request.quality, &reason,
                        JpegMetadata::none,
                        readCarriedMetadata(input, picture.width, picture.height, CarriedOrientation::keep))
        : writeBmpFile(output, picture.data(), picture.width, picture.height, &reason);
    // Both writers fill the same reason, so one message serves either format.
    if (!written)
        return failWith("cannot write " + output + ": " + reason);
    return kExitDone;
}

} // namespace

CommandRun addConvertCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "convert", "read a JPEG or TIFF picture, write it as JPEG (.jpg) or BMP (.bmp)");
    // The request is shared with the returned run because the parser writes into its fields after
    // this function has returned; a local object would be gone by then.
    const auto request = std::make_shared<ConvertRequest>();
    command->add_option("IN", request->input, "picture to read (.jpg, .tif)")->required();
    command->add_option("OUT", request->output, "picture to write")
        ->type_name("OUT.jpg|OUT.bmp")
        ->required()
        ->check(fileEndingIn({".jpg", ".bmp"}));
    command->add_option("--quality", request->quality, "JPEG quality, 50 to 100 (95)")
        ->type_name("Q")
        ->check(CLI::Range(kLeastJpegQuality, kMostJpegQuality));
    return [request] { return runConvert(*request); };
}

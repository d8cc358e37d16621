// velmora-cli convert IN OUT [--quality Q]: reads a picture with the stitcher's
// readers and writes it with its JPEG encoder or BMP writer.

#include "acquisition/current_picture.h"
#include "output/bmp_writer.h"
#include "imaging/jpeg_encoder.h"
#include "tools/velmora_cli/cli_support.h"

int convertCommand(const Arguments& args)
{
    std::string input, output;
    int quality = 95;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--quality") {
            if (i + 1 >= args.size() || !parseInteger(args[i + 1], quality))
                return failWith("--quality needs a whole number");
            ++i;
        } else if (input.empty()) {
            input = args[i];
        } else if (output.empty()) {
            output = args[i];
        } else {
            return failWith("convert takes one input and one output file");
        }
    }
    if (output.empty())
        return failWith("usage: velmora-cli convert IN OUT [--quality Q]");
    const std::string ending = fileEnding(output);
    if (ending != ".jpg" && ending != ".bmp")
        return failWith("the output name must end in .jpg or .bmp: " + output);
    std::string reason;
    if (!loadPictureFile(input, &reason))
        return failWith("cannot read the picture " + input + ": " + reason);

    const bool written = ending == ".jpg"
        ? writeJpegFile(output.c_str(), currentPicture.data(), currentPicture.width, currentPicture.height, 32,
                        quality, &reason) == 0
        : writeBmpFile(output, currentPicture.data(), currentPicture.width, currentPicture.height, &reason) == 1;
    if (!written)
        return failWith("cannot write " + output + ": " + reason);
    return 0;
}

// velmora-cli logo IN.jpg OUT.jpg: the logo converter's strip of a 500 x 500 logo.

#include <memory>

#include "imaging/decode_picture.h"
#include "logo_converter/logo_strip.h"
#include "tools/velmora_cli/cli_commands.h"
#include "tools/velmora_cli/cli_parser.h"
#include "tools/velmora_cli/cli_support.h"

namespace {

// Filled by the parser and kept alive by the run that addLogoCommand returns.
struct LogoRequest {
    std::string input;
    std::string output;
};

int runLogo(const LogoRequest& request)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    // The file is read into memory and decoded from there, and the output is not written before
    // both checks on the logo have passed.
    if (!readFileBytes(request.input.c_str(), bytes, &reason))
        return failWith("cannot read " + request.input + ": " + reason);
    LogoSource logoSource;
    // The load reports in two ways: reason says why the picture could not be read, and status
    // carries a message about a logo it does not accept. Both must be empty before the conversion.
    const std::string status = loadLogoPicture(logoSource, bytes, &reason);
    if (!reason.empty())
        return failWith("cannot read the picture " + request.input + ": " + reason);
    if (!status.empty())
        return failWith(request.input + ":" + status);
    if (!convertLogo(logoSource, request.output, &reason))
        return failWith("cannot write " + request.output + ": " + reason);
    return kExitDone;
}

} // namespace

CommandRun addLogoCommand(CLI::App& cli)
{
    CLI::App* command = addCommand(cli, "logo", "unwrap a 500 x 500 logo into the strip laid over the nadir");
    const auto request = std::make_shared<LogoRequest>();
    command->add_option("IN", request->input, "500 x 500 logo picture")->type_name("IN.jpg")->required();
    // The type names appear only in the help text; unlike convert, this command checks no file
    // ending.
    command->add_option("OUT", request->output, "strip to write")->type_name("OUT.jpg")->required();
    return [request] { return runLogo(*request); };
}

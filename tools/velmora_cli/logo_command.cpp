// velmora-cli logo IN.jpg OUT.jpg: the logo converter's strip of a 500 x 500 logo.

#include "imaging/decode_picture.h"
#include "logo_converter/logo_strip.h"
#include "tools/velmora_cli/cli_support.h"

int logoCommand(const Arguments& args)
{
    if (args.size() != 2)
        return failWith("usage: velmora-cli logo IN.jpg OUT.jpg");
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!readFileBytes(args[0].c_str(), bytes, &reason))
        return failWith("cannot read " + args[0] + ": " + reason);
    logoSource.width = logoSource.height = 0;
    const std::string status = loadLogoPicture(bytes, &reason);
    if (!reason.empty())
        return failWith("cannot read the picture " + args[0] + ": " + reason);
    if (!status.empty())
        return failWith(args[0] + ":" + status);
    if (convertLogo(args[1], &reason) != 0)
        return failWith("cannot write " + args[1] + ": " + reason);
    return 0;
}

/*
 * Stores the blend mode as one word in a small file and reads it back. Both directions build the
 * path with pathIn, so they agree on the file.
 */
#include "shell/blend_choice.h"

#include <fstream>

#include "imaging/atomic_file.h"

namespace {

constexpr const char* kCrossFadeWord = "crossfade";
constexpr const char* kMultiBandWord = "multiband";

std::string pathIn(const std::string& folder)
{
    // An empty folder gives the bare file name, which is relative to the current directory.
    if (folder.empty())
        return kBlendChoiceFileName;
    return folder.back() == '/' ? folder + kBlendChoiceFileName : folder + "/" + kBlendChoiceFileName;
}

} // namespace

const std::vector<std::string>& blendModeItems()
{
    static const std::vector<std::string> items = {"Cross-fade", "Multi-band"};
    return items;
}

BlendMode readBlendChoice(const std::string& folder)
{
    std::ifstream file(pathIn(folder));
    std::string word;
    // A missing or empty file leaves the word empty, which falls through to the cross-fade.
    file >> word;
    return word == kMultiBandWord ? kBlendMultiBand : kBlendCrossFade;
}

bool writeBlendChoice(const std::string& folder, BlendMode mode)
{
    const std::string text = std::string(mode == kBlendMultiBand ? kMultiBandWord : kCrossFadeWord) + "\n";
    return writeFileAtomically(pathIn(folder), reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

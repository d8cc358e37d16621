#pragma once
// The blend of the overlaps as the options dialog offers it. The choice is
// kept apart from the 608-byte settings record, whose layout stays as it is:
// in its own small file beside the settings file, holding one word.

#include <string>
#include <vector>

#include "engine/engine_codes.h"

constexpr const char* kBlendChoiceFileName = "Velmora.blend";

// Items of the options dialog's blend list, in the order of the modes.
const std::vector<std::string>& blendModeItems();

// The choice kept in the folder; the cross-fade when there is none or the
// file holds anything else.
BlendMode readBlendChoice(const std::string& folder);

// Writes the choice into the folder; false when the file cannot be written.
bool writeBlendChoice(const std::string& folder, BlendMode mode);

#include "acquisition/current_picture.h"

#include <algorithm>
#include <cctype>

#include "acquisition/decode_picture.h"
#include "common/settings_record.h"

PixelBuffer currentPicture;

bool decodePicture(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    if (!decodePictureBytes(bytes.data(), bytes.size(), RowOrder::bottomUp, pixels, width, height))
        return false;
    currentPicture.width = width;
    currentPicture.height = height;
    currentPicture.spareRows = 0;
    currentPicture.pixels.swap(pixels);
    return true;
}

bool loadPictureFile(const std::string& path)
{
    const std::string trimmed = trimBlanks(path);
    std::string ending = trimmed.size() >= 4 ? trimmed.substr(trimmed.size() - 4) : trimmed;
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == ".tif")
        return readTiffPicture(trimmed) == 1;
    std::vector<uint8_t> bytes;
    return readFileBytes(trimmed.c_str(), bytes) && decodePicture(bytes);
}

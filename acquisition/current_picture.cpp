#include "acquisition/current_picture.h"

#include <algorithm>
#include <cctype>

#include "acquisition/decode_picture.h"
#include "acquisition/tiff_reader.h"
#include "common/settings_record.h"

PixelBuffer currentPicture;

bool decodePicture(const std::vector<uint8_t>& bytes, std::string* reason)
{
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    if (!decodePictureBytes(bytes.data(), bytes.size(), RowOrder::bottomUp, pixels, width, height, reason))
        return false;
    currentPicture.width = width;
    currentPicture.height = height;
    currentPicture.spareRows = 0;
    currentPicture.pixels.swap(pixels);
    return true;
}

int readTiffPicture(const std::string& path, std::string* reason)
{
    std::vector<uint8_t> file;
    std::string why;
    const bool read = readFileBytes(path.c_str(), file, &why) && readTiffBytes(file, currentPicture, why);
    if (reason)
        *reason = why;
    return read ? 1 : 0;
}

bool loadPictureFile(const std::string& path, std::string* reason)
{
    const std::string trimmed = trimBlanks(path);
    std::string ending = trimmed.size() >= 4 ? trimmed.substr(trimmed.size() - 4) : trimmed;
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == ".tif")
        return readTiffPicture(trimmed, reason) == 1;
    std::vector<uint8_t> bytes;
    return readFileBytes(trimmed.c_str(), bytes, reason) && decodePicture(bytes, reason);
}

/*
 * Turns picture files into pixels in a caller's slot, choosing between the TIFF reader and the
 * JPEG decoder by the ending of the name. For a set of three, decodeSetPictures may decode ahead
 * on the worker threads; loadSetPicture then moves each result into the slot, or falls back to
 * loadPictureFile when no entry matches the path. The set is therefore filled first and taken from
 * afterwards, and releaseSetPictures drops whatever was not taken.
 */
#include "acquisition/current_picture.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "acquisition/tiff_library_reader.h"
#include "imaging/decode_picture.h"
#include "acquisition/tiff_reader.h"
#include "common/settings_record.h"
#include "common/thread_pool.h"

namespace {

bool isTiffName(const std::string& trimmed)
{
    // Names under four characters are compared whole, as the subtraction would wrap and substr
    // would throw. "a.TIF" matches; "a.tiff" does not, because its last four characters are
    // "tiff".
    std::string ending = trimmed.size() >= 4 ? trimmed.substr(trimmed.size() - 4) : trimmed;
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending == ".tif";
}

} // namespace

bool decodePicture(PixelBuffer& currentPicture, const std::vector<uint8_t>& bytes, std::string* reason)
{
    // Decoding goes into a local store that is swapped in at the end, so a refused file costs the
    // slot neither its pixels nor its size.
    PixelStore pixels;
    int32_t width = 0, height = 0;
    if (!decodePictureBytes(bytes.data(), bytes.size(), RowOrder::bottomUp, pixels, width, height, reason))
        return false;
    currentPicture.width = width;
    currentPicture.height = height;
    currentPicture.spareRows = 0;
    currentPicture.pixels.swap(pixels);
    return true;
}

bool readTiffPicture(PixelBuffer& currentPicture, const std::string& path, std::string* reason)
{
    std::vector<uint8_t> file;
    std::string why;
    const bool read = readFileBytes(path.c_str(), file, &why) && readTiffBytes(file, currentPicture, why);
    if (reason)
        *reason = why;
    return read;
}

bool loadPictureFile(PixelBuffer& currentPicture, const std::string& path, std::string* reason)
{
    const std::string trimmed = trimBlanks(path);
    if (isTiffName(trimmed))
        return readTiffPicture(currentPicture, trimmed, reason);
    std::vector<uint8_t> bytes;
    return readFileBytes(trimmed.c_str(), bytes, reason) && decodePicture(currentPicture, bytes, reason);
}

bool readDeclaredSize(const std::string& path, int32_t& width, int32_t& height)
{
    const std::string trimmed = trimBlanks(path);
    std::vector<uint8_t> bytes;
    if (isTiffName(trimmed)) // its directory may lie at the end
        return readFileBytes(trimmed.c_str(), bytes) && readTiffSize(bytes, width, height);
    // A JPEG's frame header comes after its metadata, which rarely takes
    // more than the first part; the whole file is read only when it does.
    constexpr size_t kHeaderPart = size_t(1) << 20;
    if (!readFileStart(trimmed.c_str(), kHeaderPart, bytes))
        return false;
    if (readJpegSize(bytes.data(), bytes.size(), width, height))
        return true;
    // A part shorter than the limit was already the whole file, so reading again could not help; a
    // full part may have been cut off before the frame header.
    return bytes.size() == kHeaderPart && readFileBytes(trimmed.c_str(), bytes) &&
           readJpegSize(bytes.data(), bytes.size(), width, height);
}

bool decodeSetPictures(SetPictures& setPictures, const std::array<std::string, 3>& paths,
                       uint64_t memoryForPictures)
{
    // Released ahead of the checks, so that a refusal below leaves empty entries and
    // loadSetPicture reads the files itself.
    releaseSetPictures(setPictures);
    uint64_t pictureBytes = 0;
    for (const std::string& path : paths) {
        int32_t width = 0, height = 0;
        if (isTiffName(trimBlanks(path)))
            return false;
        // A file whose header cannot be read adds nothing to the sum and is still tried below,
        // where its entry keeps the reason. The product is formed in 64 bits: 6000 x 4000 pixels
        // take 96,000,000 bytes, three such pictures 288,000,000.
        if (readDeclaredSize(path, width, height))
            pictureBytes += uint64_t(width) * uint64_t(height) * sizeof(uint32_t);
    }
    // Otherwise they are decoded one after the other, one held at a time.
    if (pictureBytes > memoryForPictures)
        return false;
    // Each index touches its own entry alone, so the threads need no lock.
    parallelFor(3, 1, [&](int64_t begin, int64_t end) {
        for (int64_t k = begin; k < end; ++k) {
            SetPicture& entry = setPictures[static_cast<size_t>(k)];
            entry.path = trimBlanks(paths[static_cast<size_t>(k)]);
            entry.decoded = loadPictureFile(entry.picture, entry.path, &entry.reason);
        }
    });
    return true;
}

bool loadSetPicture(SetPictures& setPictures, PixelBuffer& currentPicture, const std::string& path,
                    std::string* reason)
{
    const std::string trimmed = trimBlanks(path);
    for (SetPicture& entry : setPictures) {
        if (entry.path.empty() || entry.path != trimmed)
            continue;
        const bool decoded = entry.decoded;
        if (decoded)
            currentPicture = std::move(entry.picture);
        else if (reason)
            *reason = entry.reason;
        // The entry is emptied after a failure too, so a second request for the same path goes
        // back to the file.
        entry = SetPicture{};
        return decoded;
    }
    return loadPictureFile(currentPicture, trimmed, reason);
}

void releaseSetPictures(SetPictures& setPictures)
{
    for (SetPicture& entry : setPictures)
        entry = SetPicture{};
}

/*
 * Splits a JPEG file's header into its marker segments and searches that list for the XMP packet,
 * so bytes the splitter rejects give an empty packet too.
 */
#include "tests/jpeg_segments.h"

#include <cstring>

#include "imaging/photo_sphere_xmp.h"

std::vector<JpegSegment> jpegSegmentsBeforeScan(const std::vector<uint8_t>& file)
{
    std::vector<JpegSegment> segments;
    if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xD8)
        return segments;
    segments.push_back({0xD8, {}});
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const uint8_t marker = file[at + 1];
        // The length is big-endian and counts its own two bytes but not the marker: 00 10 means
        // 16, so 14 bytes of payload and the next marker 18 bytes on.
        const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
        if (length < 2 || at + 2 + length > file.size())
            return {};
        segments.push_back({marker, std::vector<uint8_t>(file.begin() + long(at + 4), file.begin() + long(at + 2 + length))});
        // Compressed data without a length field follows SOS, so the walk cannot go on.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return segments;
}

std::string xmpPacketOf(const std::vector<uint8_t>& file)
{
    for (const JpegSegment& segment : jpegSegmentsBeforeScan(file))
        if (segment.marker == 0xE1 && segment.payload.size() >= kXmpSignatureBytes &&
            std::memcmp(segment.payload.data(), kXmpSignature, kXmpSignatureBytes) == 0)
            return std::string(segment.payload.begin() + kXmpSignatureBytes, segment.payload.end());
    return std::string();
}

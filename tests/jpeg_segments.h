#pragma once
// Reading the marker segments of a JPEG file back, for tests of what the
// writers put before the scan.

#include <cstdint>
#include <string>
#include <vector>

struct JpegSegment {
    uint8_t marker = 0;
    std::vector<uint8_t> payload; // after the length field
};

// The segments from SOI up to and including SOS (SOI without payload).
// Empty when the bytes do not start as a JPEG file or a length runs past the end.
std::vector<JpegSegment> jpegSegmentsBeforeScan(const std::vector<uint8_t>& file);

// The XMP packet of the file's APP1 segment with the XMP signature, "" when none.
std::string xmpPacketOf(const std::vector<uint8_t>& file);

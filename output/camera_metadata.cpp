/*
 * Reads a picture's metadata through Exiv2 and repacks it as ready-made JPEG segments, with the
 * XMP rights as a piece of text. readCarriedMetadata holds the library's lock while it opens the
 * file, then collects Exif, the ICC profile, IPTC and the rights properties one after another.
 * Each helper leaves out its own part when that is empty or too large, so the other parts still
 * come through. An exception from the library drops everything collected so far.
 */
#include "output/camera_metadata.h"

#include <algorithm>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "output/exiv2_lock.h"

namespace {

// The largest payload of one JPEG segment: 65535 less its length field.
constexpr size_t kSegmentPayload = 65533;
// An ICC profile goes in APP2 chunks of at most this many bytes after the
// 14-byte header ("ICC_PROFILE", zero byte, chunk number, chunk count).
constexpr size_t kIccHeader = 14;
constexpr size_t kIccChunk = kSegmentPayload - kIccHeader;
// The chunk number and the chunk count are one byte each.
constexpr size_t kMostIccChunks = 255;

// XMP properties that say who owns a picture and how it may be used.
const char* const kRightsPrefixes[] = {"Xmp.dc.rights", "Xmp.dc.creator", "Xmp.xmpRights.", "Xmp.photoshop.Credit",
                                       "Xmp.photoshop.Source"};

void appendSegment(std::vector<uint8_t>& out, uint8_t marker, const std::string& header, const uint8_t* data,
                   size_t size)
{
    // The length counts its own two bytes but not the marker: a full payload of 65533 gives 65535,
    // the most two bytes hold. Callers keep header and data within that.
    const size_t length = 2 + header.size() + size;
    out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length & 0xFF)});
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), data, data + size);
}

void eraseKey(Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end())
        exif.erase(it);
}

// Takes exif by value: the edits below stay in this copy, and readCarriedMetadata can still find
// the colour profile tag that is erased here.
std::vector<uint8_t> exifSegment(Exiv2::ExifData exif, int32_t width, int32_t height, CarriedOrientation orientation)
{
    if (exif.empty())
        return {};
    Exiv2::ExifThumb(exif).erase();
    eraseKey(exif, "Exif.Image.InterColorProfile"); // the profile goes in its own segments
    // operator[] would add a missing tag, so the value is set only where one exists; 1 means
    // upright.
    if (orientation == CarriedOrientation::normal && exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != exif.end())
        exif["Exif.Image.Orientation"] = uint16_t(1);
    if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != exif.end()) {
        exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
        exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    const std::string header("Exif\0\0", 6);
    if (blob.empty() || blob.size() + header.size() > kSegmentPayload)
        return {};
    std::vector<uint8_t> segment;
    appendSegment(segment, 0xE1, header, blob.data(), blob.size());
    return segment;
}

void appendIccSegments(std::vector<uint8_t>& out, const uint8_t* profile, size_t size)
{
    // Rounded up: 70000 bytes make 2 chunks, of 65519 and 4481 bytes.
    const size_t chunks = (size + kIccChunk - 1) / kIccChunk;
    if (size == 0 || chunks > kMostIccChunks)
        return;
    for (size_t k = 0; k < chunks; ++k) {
        const size_t start = k * kIccChunk;
        std::string header("ICC_PROFILE\0", 12);
        // Chunks are numbered from 1.
        header += char(k + 1);
        header += char(chunks);
        appendSegment(out, 0xE2, header, profile + start, std::min(kIccChunk, size - start));
    }
}

void appendIptcSegment(std::vector<uint8_t>& out, const Exiv2::IptcData& iptc)
{
    if (iptc.empty())
        return;
    // With no existing block passed in, this builds a fresh one holding just the IPTC data.
    const Exiv2::DataBuf resources = Exiv2::Photoshop::setIptcIrb(nullptr, 0, iptc);
    const std::string header("Photoshop 3.0\0", 14);
    if (resources.size_ <= 0 || size_t(resources.size_) + header.size() > kSegmentPayload)
        return;
    appendSegment(out, 0xED, header, resources.pData_, size_t(resources.size_));
}

bool isRightsKey(const std::string& key)
{
    // Searching back from position 0 tests the start of the key only, so the prefix
    // "Xmp.xmpRights." takes in its whole namespace.
    return std::any_of(std::begin(kRightsPrefixes), std::end(kRightsPrefixes),
                       [&key](const char* prefix) { return key.rfind(prefix, 0) == 0; });
}

// The rights properties as rdf:Description elements, without the packet around them.
std::string rightsDescriptions(const Exiv2::XmpData& xmp)
{
    Exiv2::XmpData rights;
    for (const Exiv2::Xmpdatum& datum : xmp)
        if (isRightsKey(datum.key()))
            rights.add(datum);
    std::string packet;
    if (rights.empty() ||
        Exiv2::XmpParser::encode(packet, rights, Exiv2::XmpParser::omitPacketWrapper | Exiv2::XmpParser::useCompactFormat) != 0)
        return std::string();
    // The encoder wraps the descriptions in outer elements; only what lies between those is kept,
    // for use inside another packet.
    const size_t first = packet.find("<rdf:Description");
    const size_t end = packet.rfind("</rdf:RDF>");
    if (first == std::string::npos || end == std::string::npos || end < first)
        return std::string();
    std::string descriptions = packet.substr(first, end - first);
    // Room for the photo-sphere description beside them in one segment.
    constexpr size_t kMostRightsBytes = 32768;
    return descriptions.size() > kMostRightsBytes ? std::string() : "  " + descriptions;
}

} // namespace

CarriedMetadata readCarriedMetadata(const std::string& path, int32_t width, int32_t height,
                                    CarriedOrientation orientation)
{
    CarriedMetadata carried;
    const std::lock_guard<std::mutex> hold(exiv2Lock());
    // This level is process-wide and stays muted afterwards.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        if (!image.get())
            return carried;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        carried.exifSegment = exifSegment(exif, width, height, orientation);

        // A TIFF keeps its profile in an Exif tag, a JPEG in APP2 segments.
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* profile = image->iccProfile();
            appendIccSegments(carried.otherSegments, profile->pData_, size_t(profile->size_));
        } else {
            const auto tag = exif.findKey(Exiv2::ExifKey("Exif.Image.InterColorProfile"));
            if (tag != exif.end() && tag->size() > 0) {
                std::vector<uint8_t> profile(tag->size());
                tag->copy(profile.data(), Exiv2::littleEndian);
                appendIccSegments(carried.otherSegments, profile.data(), profile.size());
            }
        }
        appendIptcSegment(carried.otherSegments, image->iptcData());
        carried.xmpDescriptions = rightsDescriptions(image->xmpData());
    } catch (const std::exception&) {
        // A new object, so no half-read set is returned.
        return CarriedMetadata{};
    }
    return carried;
}

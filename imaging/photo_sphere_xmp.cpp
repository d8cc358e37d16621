/*
 * Builds XMP packets as text and wraps them into JPEG APP1 segments. Both packet functions put
 * their rdf:Description elements between the same opening and closing text, and xmpSegmentOf puts
 * the segment header in front of a finished packet. photoSphereXmpSegment chains the two steps for
 * a panorama without further descriptions.
 */
#include "imaging/photo_sphere_xmp.h"

const char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";
// 28 characters and the terminating zero make 29.
static_assert(sizeof kXmpSignature == kXmpSignatureBytes, "signature and its zero byte");

namespace {

// The escaped bytes are the UTF-8 byte order mark. The two elements opened here are closed by
// kPacketEnd, so both texts must change together.
const char* const kPacketStart = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                                 " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
const char* const kPacketEnd = " </rdf:RDF>\n"
                               "</x:xmpmeta>\n"
                               "<?xpacket end=\"w\"?>";

} // namespace

std::string xmpPacketOf(const std::string& descriptions)
{
    return kPacketStart + descriptions + kPacketEnd;
}

std::string photoSphereXmpPacket(int32_t width, int32_t height, const std::string& moreDescriptions)
{
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    // Cropped and full sizes are equal and the offsets 0, so the picture covers the whole sphere:
    // 4096 x 2048 gives 4096 for both widths and 2048 for both heights.
    return kPacketStart + std::string(
           "  <rdf:Description rdf:about=\"\" xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\">\n"
           "   <GPano:ProjectionType>equirectangular</GPano:ProjectionType>\n"
           "   <GPano:UsePanoramaViewer>True</GPano:UsePanoramaViewer>\n"
           "   <GPano:CroppedAreaImageWidthPixels>" + w + "</GPano:CroppedAreaImageWidthPixels>\n"
           "   <GPano:CroppedAreaImageHeightPixels>" + h + "</GPano:CroppedAreaImageHeightPixels>\n"
           "   <GPano:FullPanoWidthPixels>" + w + "</GPano:FullPanoWidthPixels>\n"
           "   <GPano:FullPanoHeightPixels>" + h + "</GPano:FullPanoHeightPixels>\n"
           "   <GPano:CroppedAreaLeftPixels>0</GPano:CroppedAreaLeftPixels>\n"
           "   <GPano:CroppedAreaTopPixels>0</GPano:CroppedAreaTopPixels>\n"
           "  </rdf:Description>\n") + moreDescriptions + kPacketEnd;
}

std::vector<uint8_t> photoSphereXmpSegment(int32_t width, int32_t height)
{
    return xmpSegmentOf(photoSphereXmpPacket(width, height));
}

std::vector<uint8_t> xmpSegmentOf(const std::string& packet)
{
    const size_t length = 2 + kXmpSignatureBytes + packet.size(); // the length field counts itself
    // High byte first: a 1000-byte packet gives 1031, stored as 04 07. The two marker bytes are
    // not counted.
    std::string segment = {'\xFF', '\xE1', char(length >> 8), char(length & 0xFF)};
    // The explicit count takes the zero byte along; appending the plain C string would drop it.
    segment.append(kXmpSignature, kXmpSignatureBytes);
    segment += packet;
    return std::vector<uint8_t>(segment.begin(), segment.end());
}

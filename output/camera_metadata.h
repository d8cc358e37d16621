#pragma once
// The camera data of a photograph (Exif with GPS, IPTC, the XMP rights and
// the ICC colour profile), read so that a picture made from it carries it on.

#include <cstdint>
#include <string>

#include "imaging/jpeg_encoder.h"

// Whether the Exif orientation is taken over or set to normal (a picture made
// of the photograph's pixels in another orientation, such as a panorama).
enum class CarriedOrientation { keep, normal };

// The camera data of the picture at path, for a JPEG of width x height pixels:
// Exif without its thumbnail and with the new pixel size, all of the IPTC
// data, the XMP rights fields (dc:rights, dc:creator, xmpRights, photoshop
// credit and source) and the ICC profile. Empty when the file holds none or
// cannot be read; a part too large for a JPEG segment is left out.
CarriedMetadata readCarriedMetadata(const std::string& path, int32_t width, int32_t height,
                                    CarriedOrientation orientation);

#pragma once
// The XMP packet that marks a JPEG as a 360-degree equirectangular panorama
// (the GPano properties photo-sphere viewers, photo sites and phone galleries
// look for), and the APP1 segment that carries it.

#include <cstdint>
#include <string>
#include <vector>

// Namespace signature at the start of an XMP APP1 segment, zero byte included.
extern const char kXmpSignature[];
constexpr size_t kXmpSignatureBytes = 29;

// The packet for a whole-sphere panorama of width x height pixels; further
// rdf:Description elements (rights taken over from a photograph) follow the
// panorama's own when they are given.
std::string photoSphereXmpPacket(int32_t width, int32_t height, const std::string& moreDescriptions = "");

// A packet of the given rdf:Description elements alone.
std::string xmpPacketOf(const std::string& descriptions);

// The whole APP1 segment: marker, length, signature, packet.
std::vector<uint8_t> photoSphereXmpSegment(int32_t width, int32_t height);
std::vector<uint8_t> xmpSegmentOf(const std::string& packet);

#pragma once
// Control ids of the about boxes, the stitcher's and the logo converter's.

namespace AboutId {
constexpr int title = 2001;
constexpr int mailLink = 2002;
constexpr int contactCaption = 2003;
constexpr int webLink = 2004;
constexpr int copyright = 2005;
} // namespace AboutId
